// SPDX-License-Identifier: MIT
/* Each standard cursor's slot: assigning an animation, and writing a frame into a shape block. */
#include "engine/slots.h"

#include <cstddef>
#include <cstring>

#include "app/winapp.h"
#include "engine/catalogue.h"
#include "engine/shapes.h"
#include "engine/tick.h"
#include "res/resource.h"
#include "ui/pictures.h"

CURSORSLOT Slots[7];
HCURSOR hcurRefresh;

/* Everything an animation needs is loaded here, so that the tick only switches between ready
   cursors and copies masks already in memory. */
void AssignAnimation(int16_t iStd, int16_t iAnim) {
    CURSORSLOT* pSlot = &Slots[iStd];
    int16_t k;

    /* A "(default)" slot holds the system's own handle, which is not ours to destroy. */
    if (pSlot->iAnim != 0) {
        for (k = 0; k < pSlot->nFrames; k++) {
            if (pSlot->ahcurFrame[k]) {
                DestroyCursor(pSlot->ahcurFrame[k]);
                pSlot->ahcurFrame[k] = 0;
            }
            if (pSlot->ahresFrame[k]) {
                FreeResource(pSlot->ahresFrame[k]);
                pSlot->ahresFrame[k] = 0;
                pSlot->alpFrame[k] = NULL;
            }
        }
    }

    pSlot->iAnim = iAnim;
    pSlot->nFrames = AnimTable[iAnim].nFrames;

    for (k = 0; k < pSlot->nFrames; k++) {
        if (iAnim == 0) {
            pSlot->ahcurFrame[k] = LoadCursor(0, StdCursorIds[iStd]);
            WriteShape(iStd);
        } else {
            pSlot->ahresFrame[k] =
                OpenFrameImage((uint16_t)(AnimTable[iAnim].idFirstFrame + k), &pSlot->alpFrame[k]);
            pSlot->ahcurFrame[k] = MakeFrameCursor(pSlot->alpFrame[k]);
        }
    }

    iSampleFrame = 0;
    nSampleCountdown = 0;

    /* The Arrow is the cursor on screen while the user picks in the settings window, so its
       new picture is shown at once; the program's own cursor stands in for "(default)". */
    if (iStd == 0) {
        iFrame = 0;
        nFrameCountdown = 0;
        if (iAnim != 0) {
            SetCursor(pSlot->ahcurFrame[0]);
        } else {
            if (!hcurRefresh)
                hcurRefresh = LoadCursor(hInst, MAKEINTRESOURCE(ID_REFRESHCURSOR));
            SetCursor(hcurRefresh);
        }
    }

    WriteShape(iStd);
}

void ResetAllSlots(void) {
    int16_t i;

    for (i = 0; i < 7; i++)
        AssignAnimation(i, 0);
}

/* The block's header is the window manager's own CURSORSHAPE, in the machine's byte order;
   the image's words are little-endian. */
static void PutShapeField(BYTE FAR* lp, int16_t n) {
    memcpy(lp, &n, sizeof n);
}

static int16_t GetImageWord(const BYTE FAR* lp) {
    return (int16_t)(lp[0] | (lp[1] << 8));
}

/* The frame number is shared by all seven cursors, so it is brought back into this slot's
   range here rather than kept per slot. */
void WriteShape(int16_t iStd) {
    CURSORSLOT* pSlot = &Slots[iStd];
    BYTE FAR* lpDest;
    const BYTE FAR* lpImage;

    if (fShapesUnavailable)
        return;
    if (iFrame >= pSlot->nFrames)
        iFrame = 0;
    lpDest = lpShape[iStd];
    if (pSlot->iAnim == 0) {
        memcpy(lpDest, SavedShapes[iStd], SHAPE_BLOCK_SIZE);
        return;
    }
    lpImage = pSlot->alpFrame[iFrame];
    PutShapeField(lpDest + offsetof(CURSORSHAPE, cx), (int16_t)lpImage[FRAME_WIDTH]);
    PutShapeField(lpDest + offsetof(CURSORSHAPE, cy), (int16_t)lpImage[FRAME_HEIGHT]);
    PutShapeField(lpDest + offsetof(CURSORSHAPE, xHotSpot),
                  GetImageWord(lpImage + FRAME_HOTSPOT_X));
    PutShapeField(lpDest + offsetof(CURSORSHAPE, yHotSpot),
                  GetImageWord(lpImage + FRAME_HOTSPOT_Y));
    memcpy(lpDest + SHAPE_AND_MASK, lpImage + FRAME_AND_MASK, 128);
    memcpy(lpDest + SHAPE_XOR_MASK, lpImage + FRAME_XOR_MASK, 128);
}
