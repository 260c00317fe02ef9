// SPDX-License-Identifier: MIT
/* The shell: the program's entry point, its one window procedure and its instance handle. */
#pragma once

#include "platform/win16.h"

/* The program's instance handle, set first thing in WinMain. */
extern HINSTANCE hInst;

LRESULT CALLBACK MAINWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
