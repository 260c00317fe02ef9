// SPDX-License-Identifier: MIT
/* The cursor pictures of the settings window: the cursor list's items and the sample. */
#pragma once

#include <cstdint>

#include "platform/win16.h"

extern int16_t iSampleFrame;
extern int16_t nSampleCountdown;
extern int16_t nSampleRefresh;

extern const int16_t PictureOffsetX[7];
extern const int16_t PictureOffsetY[7];

void DrawCursorPicture(HDC hdc, int16_t iStd, int16_t fFrames, int16_t x, int16_t y, DWORD rop);
void DrawSample(HWND hwnd, HDC hdc);
void AnimateSample(HWND hwnd);
void DrawCursorItem(const DRAWITEMSTRUCT FAR* lpdis);
void MeasureCursorItem(MEASUREITEMSTRUCT FAR* lpmis);
