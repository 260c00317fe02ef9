// SPDX-License-Identifier: MIT
/* The seven standard cursors' shape blocks: captured at start, released at the end. */
#pragma once

#include <cstdint>

#include "platform/win16.h"

#define NUM_STD_CURSORS 7
#define SHAPE_BLOCK_SIZE 268
#define SHAPE_AND_MASK 12
#define SHAPE_XOR_MASK 140

extern LPCSTR const StdCursorIds[NUM_STD_CURSORS];
extern LPCSTR const StdCursorNames[NUM_STD_CURSORS];

extern BYTE FAR* lpShape[NUM_STD_CURSORS];
extern BYTE SavedShapes[NUM_STD_CURSORS][SHAPE_BLOCK_SIZE];
extern int16_t fShapesUnavailable;

void CaptureShapes(void);
void ReleaseShapes(void);
int16_t FindStdCursor(HCURSOR hcur);
