// SPDX-License-Identifier: MIT
/* The catalogue of animations and the frame images they are made of. */
#pragma once

#include <cstdint>

#include "platform/win16.h"
#include "res/resource.h"

typedef struct tagANIMENTRY {
    uint16_t idFirstFrame;  /* resource id of frame 0; frame k is idFirstFrame + k */
    int16_t nTicksPerFrame; /* timer ticks each frame stays on screen */
    int16_t nFrames;        /* number of frames, never more than MAX_FRAMES */
    LPCSTR lpszName;        /* the name the replacement list shows */
} ANIMENTRY;

#define NUM_ANIMS 38

/* The four animations that follow the mouse buttons, known by their first frame: the tick
   steps them by the buttons, and without a button held they rest on frame 0. */
#define ID_SYRINGE 13600
#define ID_DRILL 13900
#define ID_HOLLOW_DASH 14000
#define ID_FROSTED_DASH 14100

BOOL FollowsButtons(uint16_t idFirstFrame);

extern const ANIMENTRY AnimTable[NUM_ANIMS];

/* A picture of each standard cursor, for when its shape block cannot be reached. */
extern const uint16_t FallbackShapeIds[7];

/* Offsets inside a frame image (a complete 32x32 monochrome cursor file). */
#define FRAME_HOTSPOT_X 10
#define FRAME_HOTSPOT_Y 12
#define FRAME_WIDTH 6
#define FRAME_HEIGHT 7
#define FRAME_XOR_MASK 70
#define FRAME_AND_MASK 198
#define FRAME_IMAGE_SIZE 326

void FlipPlane(BYTE FAR* lpPlane);
/* Loads frame image id, turned top-down once per loaded copy; returns its resource handle
   and puts the pointer to its bytes in *lplpImage. */
HGLOBAL OpenFrameImage(uint16_t id, BYTE FAR** lplpImage);
HCURSOR MakeFrameCursor(const BYTE FAR* lpImage);
