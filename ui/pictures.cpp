// SPDX-License-Identifier: MIT
/* The cursor pictures of the settings window: the cursor list's items and the sample. */
#include "ui/pictures.h"

#include "engine/catalogue.h"
#include "engine/shapes.h"
#include "engine/slots.h"
#include "ui/controls.h"

int16_t iSampleFrame;
int16_t nSampleCountdown;
int16_t nSampleRefresh;

/* Where each standard cursor's picture sits in its list item, so the pictures, whose hot
   spots lie in different places, look centred in their squares. */
const int16_t PictureOffsetX[7] = {9, -1, 0, -2, 0, 7, -9};
const int16_t PictureOffsetY[7] = {5, -1, 0, 9, 6, 9, 9};

#define SAMPLE_X 277
#define SAMPLE_Y 241
#define PICTURE_SIZE 32

void DrawCursorPicture(HDC hdc, int16_t iStd, int16_t fFrames, int16_t x, int16_t y, DWORD rop) {
    const BYTE FAR* lpAnd;
    const BYTE FAR* lpXor;
    HBITMAP hbmAnd;
    HBITMAP hbmXor;
    HBITMAP hbmWork;
    HDC hdcWork;
    HDC hdcAnd;
    HDC hdcXor;

    if (fFrames) {
        lpAnd = Slots[iStd].alpFrame[iSampleFrame] + FRAME_AND_MASK;
        lpXor = Slots[iStd].alpFrame[iSampleFrame] + FRAME_XOR_MASK;
    } else {
        lpAnd = SavedShapes[iStd] + SHAPE_AND_MASK;
        lpXor = SavedShapes[iStd] + SHAPE_XOR_MASK;
    }

    hbmAnd = CreateBitmap(PICTURE_SIZE, PICTURE_SIZE, 1, 1, lpAnd);
    hbmXor = CreateBitmap(PICTURE_SIZE, PICTURE_SIZE, 1, 1, lpXor);
    hbmWork = CreateCompatibleBitmap(hdc, PICTURE_SIZE, PICTURE_SIZE);
    hdcWork = CreateCompatibleDC(hdc);
    hdcAnd = CreateCompatibleDC(hdc);
    hdcXor = CreateCompatibleDC(hdc);
    SelectObject(hdcWork, hbmWork);
    SelectObject(hdcAnd, hbmAnd);
    SelectObject(hdcXor, hbmXor);

    if (rop == SRCCOPY) {
        /* The sample is copied as it is, so its transparent parts must already be the
           window's grey; the inverting parts then show the inverse of that grey. */
        SelectObject(hdcWork, GetStockObject(LTGRAY_BRUSH));
        SelectObject(hdcWork, GetStockObject(NULL_PEN));
        Rectangle(hdcWork, 0, 0, PICTURE_SIZE + 1, PICTURE_SIZE + 1);
        BitBlt(hdcWork, 0, 0, PICTURE_SIZE, PICTURE_SIZE, hdcAnd, 0, 0, SRCAND);
    } else {
        /* Transparent parts white, so that the caller's rop (SRCAND for the list) leaves the
           destination alone there. */
        BitBlt(hdcWork, 0, 0, PICTURE_SIZE, PICTURE_SIZE, hdcAnd, 0, 0, SRCCOPY);
    }
    BitBlt(hdcWork, 0, 0, PICTURE_SIZE, PICTURE_SIZE, hdcXor, 0, 0, SRCINVERT);
    BitBlt(hdc, x, y, PICTURE_SIZE, PICTURE_SIZE, hdcWork, 0, 0, rop);

    DeleteDC(hdcWork);
    DeleteDC(hdcAnd);
    DeleteDC(hdcXor);
    DeleteObject(hbmWork);
    DeleteObject(hbmAnd);
    DeleteObject(hbmXor);
}

void DrawSample(HWND hwnd, HDC hdc) {
    HDC hdcSample;

    /* Advance first: every call, a repaint too, moves the sample on by one frame. */
    iSampleFrame++;
    if (iSampleFrame >= AnimTable[iSelAnim].nFrames)
        iSampleFrame = 0;

    hdcSample = hdc ? hdc : GetDC(hwnd);
    /* "(default)" has no loaded frames; it shows the cursor's own saved shape. */
    DrawCursorPicture(hdcSample, iSelStd, iSelAnim, SAMPLE_X, SAMPLE_Y, SRCCOPY);
    if (!hdc)
        ReleaseDC(hwnd, hdcSample);
}

void AnimateSample(HWND hwnd) {
    nSampleCountdown--;
    /* A countdown above the period is left over from a slower animation: start afresh. */
    if (nSampleCountdown <= 0 || nSampleCountdown > AnimTable[iSelAnim].nTicksPerFrame ||
        nSampleRefresh > 0) {
        if (nSampleRefresh > 0)
            nSampleRefresh--;
        nSampleCountdown = AnimTable[iSelAnim].nTicksPerFrame;
        DrawSample(hwnd, 0);
    }
}

void DrawCursorItem(const DRAWITEMSTRUCT FAR* lpdis) {
    int16_t iStd;
    int x;
    int y;

    /* A focus change alone is not drawn: the list shows no focus rectangle. */
    if (!(lpdis->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)))
        return;

    iStd = (int16_t)lpdis->itemID;
    BitBlt(lpdis->hDC, lpdis->rcItem.left, lpdis->rcItem.top, PICTURE_SIZE, PICTURE_SIZE, 0, 0, 0,
           WHITENESS);

    if (!fShapesUnavailable) {
        x = lpdis->rcItem.left + PictureOffsetX[iStd];
        y = lpdis->rcItem.top + PictureOffsetY[iStd];
    } else {
        /* The fallback pictures are drawn to fill their squares; only the arrow needs room. */
        x = lpdis->rcItem.left + (iStd == 0 ? 7 : 0);
        y = lpdis->rcItem.top;
    }
    DrawCursorPicture(lpdis->hDC, iStd, 0, (int16_t)x, (int16_t)y, SRCAND);

    /* Exactly "selected": a selected row that also has the focus stays uninverted. */
    if (lpdis->itemState == ODS_SELECTED)
        BitBlt(lpdis->hDC, lpdis->rcItem.left, lpdis->rcItem.top, PICTURE_SIZE, PICTURE_SIZE, 0, 0,
               0, DSTINVERT);
}

void MeasureCursorItem(MEASUREITEMSTRUCT FAR* lpmis) {
    lpmis->itemWidth = PICTURE_SIZE;
    lpmis->itemHeight = PICTURE_SIZE;
}
