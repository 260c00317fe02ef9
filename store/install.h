// SPDX-License-Identifier: MIT
// Installation of the program into Program Manager's Startup group.
#pragma once

#include "platform/win16.h"

void InstallInStartup(HWND hwnd, HINSTANCE hInstance);
HDDEDATA CALLBACK DdeCallback(UINT wType, UINT wFmt, HCONV hConv, HSZ hsz1, HSZ hsz2,
                              HDDEDATA hData, DWORD dwData1, DWORD dwData2);
