// SPDX-License-Identifier: MIT
/* Each standard cursor's slot: its animation, its loaded frames and their cursors. */
#pragma once

#include <cstdint>

#include "platform/win16.h"

#define MAX_FRAMES 50

typedef struct tagCURSORSLOT {
    int16_t iAnim;
    int16_t nFrames;
    HCURSOR ahcurFrame[MAX_FRAMES];
    BYTE FAR* alpFrame[MAX_FRAMES];
    HGLOBAL ahresFrame[MAX_FRAMES];
} CURSORSLOT;

extern CURSORSLOT Slots[7];
extern HCURSOR hcurRefresh;

void AssignAnimation(int16_t iStd, int16_t iAnim);
void ResetAllSlots(void);
void WriteShape(int16_t iStd);
