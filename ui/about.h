// SPDX-License-Identifier: MIT
/* The About box's dialog procedure. */
#pragma once

#include "platform/win16.h"

BOOL CALLBACK AboutDlgProc(HWND hdlg, UINT msg, WPARAM wParam, LPARAM lParam);
