// SPDX-License-Identifier: MIT
/* The opening of frame images and the cursors made from them. */
#include "engine/catalogue.h"

#include "app/winapp.h"

/* Turns a 32-row mask upside down in place. */
void FlipPlane(BYTE FAR* lpPlane) {
    int i, j;
    BYTE b;

    for (i = 0; i < 16; i++) {
        for (j = 0; j < 4; j++) {
            b = lpPlane[4 * i + j];
            lpPlane[4 * i + j] = lpPlane[124 - 4 * i + j];
            lpPlane[124 - 4 * i + j] = b;
        }
    }
}

static WORD GetImageWord(const BYTE FAR* lp) {
    return (WORD)(lp[0] | (lp[1] << 8));
}

/* The first word of every stored image is 0, and nothing but this routine writes it: a 1 there
   says this loaded copy has already been turned top-down, by whichever holder opened it first. */
HGLOBAL OpenFrameImage(uint16_t id, BYTE FAR** lplpImage) {
    HRSRC hrsrc;
    HGLOBAL hres;
    BYTE FAR* lp;

    hrsrc = FindResource(hInst, MAKEINTRESOURCE(id), MAKEINTRESOURCE(RT_ANIMFRAME));
    hres = LoadResource(hInst, hrsrc);
    lp = (BYTE FAR*)LockResource(hres);
    if (lp != NULL && GetImageWord(lp) == 0) {
        lp[0] = 1;
        lp[1] = 0;
        FlipPlane(lp + FRAME_AND_MASK);
        FlipPlane(lp + FRAME_XOR_MASK);
    }
    *lplpImage = lp;
    return hres;
}

HCURSOR MakeFrameCursor(const BYTE FAR* lpImage) {
    return CreateCursor(hInst, (int16_t)GetImageWord(lpImage + FRAME_HOTSPOT_X),
                        (int16_t)GetImageWord(lpImage + FRAME_HOTSPOT_Y),
                        (WORD)lpImage[FRAME_WIDTH], (WORD)lpImage[FRAME_HEIGHT],
                        lpImage + FRAME_AND_MASK, lpImage + FRAME_XOR_MASK);
}
