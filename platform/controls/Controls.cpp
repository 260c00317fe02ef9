// SPDX-License-Identifier: MIT
// The built-in control classes: each control's file registers its own class from here.
#include "platform/controls/Controls.h"

#include <algorithm>

namespace platform::controls {

// The id travels in wParam, the control's handle and the code in lParam. SendMessage returns only
// after the parent has handled it, by which time the control may be gone.
void notify_parent(HWND hwnd, WORD code) {
    HWND parent = GetParent(hwnd);
    if (parent == 0)
        return;
    SendMessage(parent, WM_COMMAND, GetWindowWord(hwnd, GWW_ID), MAKELPARAM(hwnd, code));
}

// The default colours are set first so that the parent's WM_CTLCOLOR handler can replace them. A
// result of 0 means there is no brush to fill with, and the caller must allow for it.
HBRUSH ask_colours(HWND hwnd, HDC hdc, int type) {
    SetTextColor(hdc, kBlack);
    SetBkColor(hdc, kWhite);
    HWND parent = GetParent(hwnd);
    if (parent == 0)
        return 0;
    return static_cast<HBRUSH>(SendMessage(parent, WM_CTLCOLOR, hdc, MAKELPARAM(hwnd, type)));
}

FontSize measure_font(HFONT font) {
    HDC hdc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(hdc, font_or_system(font));
    TEXTMETRIC tm{};
    GetTextMetrics(hdc, &tm);
    SelectObject(hdc, old);
    DeleteDC(hdc);
    // Neither size is ever below 1, so callers can divide by them.
    return FontSize{std::max(1, tm.tmHeight), std::max(1, tm.tmAveCharWidth)};
}

HFONT font_or_system(HFONT font) {
    return font != 0 ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

void fill_rect(HDC hdc, const RECT& r, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(hdc, &r, brush);
    DeleteObject(brush);
}

void draw_line(HDC hdc, int x1, int y1, int x2, int y2, COLORREF colour) {
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = SelectObject(hdc, pen);
    MoveTo(hdc, x1, y1);
    LineTo(hdc, x2, y2);
    // The pen must be out of the device context before it is deleted.
    SelectObject(hdc, old);
    DeleteObject(pen);
}

}  // namespace platform::controls

namespace platform::user {

void register_control_classes() {
    controls::reset_scroll_bars();
    controls::register_list_box_class();
    controls::register_button_class();
    controls::register_static_class();
    controls::register_dialog_class();
}

}  // namespace platform::user

// The focus rectangle is a frame of every other pixel, inverted, so that drawing it twice
// takes it away again whatever lies beneath.
void WINAPI DrawFocusRect(HDC hdc, const RECT* lprc) {
    if (lprc == nullptr || lprc->right <= lprc->left || lprc->bottom <= lprc->top)
        return;
    auto invert = [hdc](int x, int y) {
        COLORREF c = GetPixel(hdc, x, y);
        // GetPixel answers -1 for a point it cannot read, such as one outside the clipping region;
        // there is nothing to invert there.
        if (c != static_cast<COLORREF>(-1))
            SetPixel(hdc, x, y, c ^ 0x00FFFFFF);
    };
    const RECT& r = *lprc;
    auto dot = [&](int x, int y) {
        // Counting from the rectangle's own corner makes a second call with the same rectangle hit
        // the same pixels: a top row from x = 10 to 13 inverts 10 and 12.
        if ((x - r.left + y - r.top) % 2 == 0)
            invert(x, y);
    };
    for (int x = r.left; x < r.right; ++x) {
        dot(x, r.top);
        // In a rectangle one pixel high both edges are the same row, and a second inversion would
        // undo the first.
        if (r.bottom - 1 > r.top)
            dot(x, r.bottom - 1);
    }
    // The corner rows are already done, so the sides leave them out and no pixel is inverted
    // twice.
    for (int y = r.top + 1; y < r.bottom - 1; ++y) {
        dot(r.left, y);
        if (r.right - 1 > r.left)
            dot(r.right - 1, y);
    }
}
