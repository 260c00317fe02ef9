// SPDX-License-Identifier: MIT
/* The About box's dialog procedure: the box is all template, so the procedure only closes it. */
#include "ui/about.h"

BOOL CALLBACK AboutDlgProc(HWND hdlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    (void)lParam;

    switch (msg) {
        case WM_INITDIALOG:
            /* TRUE lets the dialog manager put the focus on the OK button. */
            return TRUE;

        case WM_COMMAND:
            /* OK, or Esc and Close, which the dialog manager sends as IDCANCEL. */
            if (wParam == IDOK || wParam == IDCANCEL) {
                EndDialog(hdlg, 0);
                return TRUE;
            }
            break;
    }
    return FALSE;
}
