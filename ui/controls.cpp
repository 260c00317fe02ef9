// SPDX-License-Identifier: MIT
/* The settings window's controls: their creation, the lists kept in step, colours and lines. */
#include "ui/controls.h"

#include "app/winapp.h"
#include "engine/catalogue.h"
#include "engine/shapes.h"
#include "engine/slots.h"
#include "res/resource.h"
#include "ui/pictures.h"

HWND hwndCursorList;
HWND hwndOK;
HWND hwndCursorLabel;
HWND hwndAnimList;
HWND hwndAnimLabel;
HWND hwndSampleLabel;
HWND hwndNotice;
HFONT hFont;
int16_t iSelStd;
int16_t iSelAnim;

#define CURSORLIST_STYLE                                                             \
    (WS_CHILD | WS_VISIBLE | WS_BORDER | WS_HSCROLL | WS_TABSTOP | LBS_MULTICOLUMN | \
     LBS_OWNERDRAWFIXED | LBS_NOTIFY)
#define ANIMLIST_STYLE (WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY)
#define BUTTON_STYLE (WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON)
#define LABEL_STYLE (WS_CHILD | WS_VISIBLE | SS_LEFT)

/* The static wraps this at its own width; it has room for five lines of the bold font. */
static const char szNotice[] =
    "Tavirune gives the seven standard cursors new, often animated pictures. "
    "Pick a cursor, then its picture. OK keeps Tavirune running as an icon.";

static const char szListBox[] = "LISTBOX";
static const char szButton[] = "BUTTON";
static const char szStatic[] = "STATIC";

void CreateControls(HWND hwnd) {
    int16_t i;

    hwndCursorList = CreateWindow(szListBox, "", CURSORLIST_STYLE, 12, 27, 238, 40, hwnd,
                                  (HMENU)ID_CURSORLIST, hInst, NULL);
    hwndOK = CreateWindow(szButton, "OK", BUTTON_STYLE, 262, 26, 74, 34, hwnd, (HMENU)ID_OKBUTTON,
                          hInst, NULL);
    hwndCursorLabel = CreateWindow(szStatic, "Cursor:", LABEL_STYLE, 12, 11, 90, 14, hwnd,
                                   (HMENU)ID_LABEL, hInst, NULL);
    hwndAnimList = CreateWindow(szListBox, "", ANIMLIST_STYLE, 12, 81, 323, 140, hwnd,
                                (HMENU)ID_ANIMLIST, hInst, NULL);
    hwndAnimLabel = CreateWindow(szStatic, "Replacement:", LABEL_STYLE, 12, 65, 90, 14, hwnd,
                                 (HMENU)ID_LABEL, hInst, NULL);
    hwndSampleLabel = CreateWindow(szStatic, "Sample:", LABEL_STYLE, 252, 217, 83, 14, hwnd,
                                   (HMENU)ID_LABEL, hInst, NULL);
    hwndNotice = CreateWindow(szStatic, szNotice, LABEL_STYLE, 12, 218, 230, 89, hwnd,
                              (HMENU)ID_NOTICE, hInst, NULL);

    hFont =
        CreateFont(14, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                   CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_ROMAN, "MS Sans Serif");

    /* The OK button keeps the system font, as the classic dialog buttons did. */
    SendMessage(hwndCursorList, WM_SETFONT, (WPARAM)hFont, 0L);
    SendMessage(hwndAnimList, WM_SETFONT, (WPARAM)hFont, 0L);
    SendMessage(hwndNotice, WM_SETFONT, (WPARAM)hFont, 0L);
    SendMessage(hwndSampleLabel, WM_SETFONT, (WPARAM)hFont, 0L);
    SendMessage(hwndCursorLabel, WM_SETFONT, (WPARAM)hFont, 0L);
    SendMessage(hwndAnimLabel, WM_SETFONT, (WPARAM)hFont, 0L);

    /* The cursor list holds no text: each row's item data is the cursor's name pointer,
       which is also how SelectInitialRows finds the Arrow again. */
    for (i = 0; i < NUM_STD_CURSORS; i++)
        SendMessage(hwndCursorList, LB_ADDSTRING, 0, (LPARAM)StdCursorNames[i]);

    /* Row i is catalogue entry i: the list's positions are the catalogue's indices. */
    for (i = 0; i < NUM_ANIMS; i++)
        SendMessage(hwndAnimList, LB_ADDSTRING, 0, (LPARAM)AnimTable[i].lpszName);
}

void SelectInitialRows(void) {
    iSelStd = 0;
    SendMessage(hwndCursorList, LB_SELECTSTRING, 0, (LPARAM)StdCursorNames[0]);
    iSelAnim = Slots[0].iAnim;
    SelectAnimInList(iSelAnim);
}

void SelectAnimInList(int16_t iAnim) {
    /* No catalogue name is a prefix of a later one, so the search stops at row iAnim. */
    SendMessage(hwndAnimList, LB_SELECTSTRING, 0, (LPARAM)AnimTable[iAnim].lpszName);
}

void ApplyReplacement(void) {
    /* Every notification lands here, focus changes included, so the pair on show is always
       the pair in effect. */
    iSelStd = (int16_t)SendMessage(hwndCursorList, LB_GETCURSEL, 0, 0L);
    iSelAnim = (int16_t)SendMessage(hwndAnimList, LB_GETCURSEL, 0, 0L);
    AssignAnimation(iSelStd, iSelAnim);
    nSampleRefresh = 1;
}

void ShowCursorChoice(HWND hwnd) {
    iSelStd = (int16_t)SendMessage(hwndCursorList, LB_GETCURSEL, 0, 0L);
    iSelAnim = Slots[iSelStd].iAnim;
    SelectAnimInList(iSelAnim);
    DrawSample(hwnd, 0);
    /* The replacement list answers with LBN_SETFOCUS, which assigns the pair just shown. */
    SetFocus(hwndAnimList);
}

HBRUSH SetControlColors(HDC hdc, UINT type) {
    /* Only the statics sit on the window's grey; the lists and the button keep their own. */
    if (type == CTLCOLOR_STATIC) {
        SetBkColor(hdc, RGB(192, 192, 192));
        return (HBRUSH)GetStockObject(LTGRAY_BRUSH);
    }
    return 0;
}

void PaintSettingsWindow(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC hdc;
    HPEN hpen;

    hdc = BeginPaint(hwnd, &ps);
    DrawSample(hwnd, hdc);

    hpen = CreatePen(PS_SOLID, 0, RGB(127, 127, 127));
    SelectObject(hdc, hpen);
    /* Dark along the sample box's top and left and the client area's right and bottom... */
    MoveTo(hdc, 252, 282);
    LineTo(hdc, 252, 232);
    LineTo(hdc, 336, 232);
    MoveTo(hdc, 347, 0);
    LineTo(hdc, 347, 308);
    LineTo(hdc, 0, 308);
    SelectObject(hdc, GetStockObject(WHITE_PEN));
    DeleteObject(hpen);

    /* ...and light on the other sides, so the box is sunk and the window raised. */
    MoveTo(hdc, 335, 233);
    LineTo(hdc, 335, 282);
    LineTo(hdc, 252, 282);
    MoveTo(hdc, 0, 0);
    LineTo(hdc, 0, 309);

    EndPaint(hwnd, &ps);
}
