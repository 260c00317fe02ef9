// SPDX-License-Identifier: MIT
/* The cursor half of each timer tick: find the standard cursor on screen and step its frames. */
#include "engine/tick.h"

#include "engine/catalogue.h"
#include "engine/shapes.h"
#include "engine/slots.h"

int16_t iActiveStd;
int16_t iFrame;
int16_t nFrameCountdown;

/* A press since the last query counts too, so a quick click between two frames is not lost. */
static BOOL IsButtonPressed(void) {
    return GetAsyncKeyState(VK_LBUTTON) != 0 || GetAsyncKeyState(VK_RBUTTON) != 0;
}

/* The next frame number by the rule of the active cursor's animation. */
static int16_t NextFrame(uint16_t idFirstFrame, int16_t nFrames) {
    int16_t iNext;

    switch (idFirstFrame) {
        case ID_SYRINGE:
            if (IsButtonPressed())
                return iFrame + 1 < nFrames - 1 ? iFrame + 1 : nFrames - 1;
            return iFrame - 1 > 0 ? iFrame - 1 : 0;

        case ID_DRILL:
            if (IsButtonPressed()) {
                iNext = iFrame + 1;
                return iNext >= nFrames ? 1 : iNext;
            }
            /* Released: finish the turn and rest on frame 0. */
            if (iFrame == 0)
                return 0;
            iNext = iFrame + 1;
            return iNext >= nFrames ? 0 : iNext;

        case ID_HOLLOW_DASH:
        case ID_FROSTED_DASH:
            if (IsButtonPressed()) {
                iNext = iFrame + 1;
                return iNext >= nFrames ? 1 : iNext;
            }
            return 0;

        default:
            iNext = iFrame + 1;
            return iNext >= nFrames ? 0 : iNext;
    }
}

/* Other windows change the current cursor between ticks, so each tick first checks that the
   cursor on screen is still the one it last showed, or that cursor's system handle. */
void AnimateCursor(void) {
    HCURSOR hcur;
    CURSORSLOT* pSlot;

    hcur = GetCursor();
    if (iActiveStd == -1 || (hcur != Slots[iActiveStd].ahcurFrame[iFrame] &&
                             hcur != LoadCursor(0, StdCursorIds[iActiveStd]))) {
        /* The frame number carries over: the next cursor steps on from it. */
        iActiveStd = FindStdCursor(hcur);
        nFrameCountdown = 0;
    }

    if (--nFrameCountdown > 0) {
        /* Without shape blocks only SetCursor carries the picture, and any window may have
           set the system handle since the last tick. */
        if (fShapesUnavailable && Slots[iActiveStd].iAnim != 0)
            ShowFrame(iActiveStd);
        return;
    }

    nFrameCountdown = 1;
    if (iActiveStd == -1)
        return;

    pSlot = &Slots[iActiveStd];
    nFrameCountdown = AnimTable[pSlot->iAnim].nTicksPerFrame;
    iFrame = NextFrame(AnimTable[pSlot->iAnim].idFirstFrame, pSlot->nFrames);

    if (!fShapesUnavailable || pSlot->iAnim != 0)
        ShowFrame(iActiveStd);
}

void ShowFrame(int16_t iStd) {
    if (iFrame >= Slots[iStd].nFrames)
        iFrame = 0;
    WriteShape(iStd);
    SetCursor(Slots[iStd].ahcurFrame[iFrame]);
}
