// SPDX-License-Identifier: MIT
/* The seven standard cursors' shape blocks: locked and saved at start, unlocked at the end. */
#include "engine/shapes.h"

#include <cstring>

#include "engine/catalogue.h"

/* In iStd order, which is not the numeric order of the ids. */
LPCSTR const StdCursorIds[NUM_STD_CURSORS] = {
    IDC_ARROW, IDC_WAIT, IDC_IBEAM, IDC_SIZEWE, IDC_SIZENS, IDC_SIZENWSE, IDC_SIZENESW,
};

LPCSTR const StdCursorNames[NUM_STD_CURSORS] = {
    "Arrow", "Hourglass", "I-Beam", "Size W/E", "Size N/S", "Size NW/SE", "Size NE/SW",
};

BYTE FAR* lpShape[NUM_STD_CURSORS];
BYTE SavedShapes[NUM_STD_CURSORS][SHAPE_BLOCK_SIZE];
int16_t fShapesUnavailable;

/* A block that cannot be locked puts the whole engine in fallback mode, even for the blocks
   that could: their copies are kept, but no block is written from then on. The fallback
   picture stays loaded until the program ends, so its masks are never flipped back. */
void CaptureShapes(void) {
    int16_t iStd;
    HCURSOR hcur;
    BYTE FAR* lp;
    BYTE FAR* lpImage;

    for (iStd = 0; iStd < NUM_STD_CURSORS; iStd++) {
        hcur = LoadCursor(0, StdCursorIds[iStd]);
        lp = (BYTE FAR*)GlobalLock(hcur);
        lpShape[iStd] = lp;
        if (lp != NULL && SELECTOROF(lp) != 0) {
            memcpy(SavedShapes[iStd], lp, SHAPE_BLOCK_SIZE);
        } else {
            fShapesUnavailable = 1;
            OpenFrameImage(FallbackShapeIds[iStd], &lpImage);
            memcpy(SavedShapes[iStd] + SHAPE_AND_MASK, lpImage + FRAME_AND_MASK, 128);
            memcpy(SavedShapes[iStd] + SHAPE_XOR_MASK, lpImage + FRAME_XOR_MASK, 128);
        }
    }
}

/* All seven, locked or not: unlocking a block that was never locked does nothing. */
void ReleaseShapes(void) {
    int16_t iStd;

    for (iStd = 0; iStd < NUM_STD_CURSORS; iStd++)
        GlobalUnlock(LoadCursor(0, StdCursorIds[iStd]));
}

int16_t FindStdCursor(HCURSOR hcur) {
    int16_t i;

    for (i = 0; i < NUM_STD_CURSORS; i++) {
        if (LoadCursor(0, StdCursorIds[i]) == hcur)
            return i;
    }
    return -1;
}
