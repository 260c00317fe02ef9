// SPDX-License-Identifier: MIT
/* The settings window's child controls, their font and their handlers. */
#pragma once

#include <cstdint>

#include "platform/win16.h"

extern HWND hwndCursorList;
extern HWND hwndOK;
extern HWND hwndCursorLabel;
extern HWND hwndAnimList;
extern HWND hwndAnimLabel;
extern HWND hwndSampleLabel;
extern HWND hwndNotice;
extern HFONT hFont;
extern int16_t iSelStd;
extern int16_t iSelAnim;

void CreateControls(HWND hwnd);
void SelectInitialRows(void);
void SelectAnimInList(int16_t iAnim);
void ApplyReplacement(void);
void ShowCursorChoice(HWND hwnd);
HBRUSH SetControlColors(HDC hdc, UINT type);
void PaintSettingsWindow(HWND hwnd);
