// SPDX-License-Identifier: MIT
// The BUTTON control: push buttons with the rounded black border, grey face and bevel of the
// era, pressed while the mouse or the space bar holds them, BN_CLICKED when let go.
#include <algorithm>
#include <string>

#include "platform/controls/Controls.h"

namespace platform::controls {

namespace {

// BM_GETSTATE's bits.
constexpr UINT kStatePushed = 0x0004;
constexpr UINT kStateFocus = 0x0008;

// One of these is made per button window in WM_CREATE. The pushed flag is kept apart from
// mouse_down because a held button rises when the pointer leaves it and sinks again when it comes
// back.
struct Button {
    DWORD style = 0;
    HFONT font = 0;
    bool pushed = false;      // drawn sunken
    bool mouse_down = false;  // the left button went down on us and is still held
    bool space_down = false;
    bool focused = false;

    bool is_default() const { return (style & 0x0F) == BS_DEFPUSHBUTTON; }
};

// Gives null for a window whose state has not been stored, so callers must check.
Button* button_of(HWND hwnd) {
    return data_of<Button>(hwnd);
}

void paint(HWND hwnd, const Button& b) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT rc{};
    GetClientRect(hwnd, &rc);
    int w = rc.right, h = rc.bottom;
    HBRUSH brush = ask_colours(hwnd, hdc, CTLCOLOR_BTN);
    // The parent's brush shows only at the four rounded corners.
    if (brush != 0)
        FillRect(hdc, &rc, brush);
    // Too small for border, bevel and label. EndPaint must still be called here to match
    // BeginPaint.
    if (w < 4 || h < 4) {
        EndPaint(hwnd, &ps);
        return;
    }

    // The border: black, one pixel with the corners left out; a default button has a second
    // black frame inside it.
    draw_line(hdc, 1, 0, w - 1, 0, kBlack);
    // A line stops one pixel short of its end point: with w = 10 this one covers x = 1 to 8, which
    // leaves both corners to the parent's brush.
    draw_line(hdc, 1, h - 1, w - 1, h - 1, kBlack);
    draw_line(hdc, 0, 1, 0, h - 1, kBlack);
    draw_line(hdc, w - 1, 1, w - 1, h - 1, kBlack);
    int border = 1;
    if (b.is_default()) {
        HGDIOBJ old_pen = SelectObject(hdc, GetStockObject(BLACK_PEN));
        HGDIOBJ old_brush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
        // The null brush keeps the inside untouched, so only the frame's outline is drawn.
        Rectangle(hdc, 1, 1, w - 1, h - 1);
        SelectObject(hdc, old_pen);
        SelectObject(hdc, old_brush);
        border = 2;
    }
    // What is left inside the border: for w = 10 it spans x = 1 to 8, or 2 to 7 in a default
    // button.
    RECT face{border, border, w - border, h - border};
    fill_rect(hdc, face, kFace);
    int shift = 0;
    if (b.pushed) {
        // Sunken: a dark line along the top and left, the label one pixel down and right.
        draw_line(hdc, face.left, face.top, face.right, face.top, kShadow);
        draw_line(hdc, face.left, face.top, face.left, face.bottom, kShadow);
        shift = 1;
    } else {
        // Raised: white on the top and left, two pixels of dark grey on the bottom and right.
        draw_line(hdc, face.left, face.top, face.right - 1, face.top, kWhite);
        draw_line(hdc, face.left, face.top, face.left, face.bottom - 1, kWhite);
        draw_line(hdc, face.right - 1, face.top, face.right - 1, face.bottom, kShadow);
        // The inner shadow starts one pixel further in than the outer one, so the white line above
        // keeps its last pixel and the corner looks bevelled.
        draw_line(hdc, face.right - 2, face.top + 1, face.right - 2, face.bottom, kShadow);
        draw_line(hdc, face.left, face.bottom - 1, face.right, face.bottom - 1, kShadow);
        draw_line(hdc, face.left + 1, face.bottom - 2, face.right, face.bottom - 2, kShadow);
    }

    char text[256] = {};
    GetWindowText(hwnd, text, sizeof text);
    HGDIOBJ old_font = SelectObject(hdc, font_or_system(b.font));
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, IsWindowEnabled(hwnd) ? kBlack : kGreyText);
    RECT label{face.left + shift, face.top + shift, face.right + shift, face.bottom + shift};
    DrawText(hdc, text, -1, &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (b.focused && text[0] != '\0') {
        RECT extent{0, 0, w, h};
        // DT_CALCRECT draws nothing; it only sizes extent to the text, so that the focus frame can
        // be centred on the label.
        DrawText(hdc, text, -1, &extent, DT_CALCRECT | DT_SINGLELINE);
        int tw = extent.right - extent.left, th = extent.bottom - extent.top;
        int x = (label.left + label.right - tw) / 2, y = (label.top + label.bottom - th) / 2;
        // Two pixels around the text at the sides and one above and below, held inside the bevel
        // when the label is long. With a label rectangle from 1 to 61 and text 20 wide, x is 21
        // and the frame runs from 19 to 43.
        RECT focus{std::max(face.left + 2, x - 2), std::max(face.top + 2, y - 1),
                   std::min(face.right - 2, x + tw + 2), std::min(face.bottom - 2, y + th + 1)};
        DrawFocusRect(hdc, &focus);
    }
    SelectObject(hdc, old_font);
    EndPaint(hwnd, &ps);
}

// Repaints at once, so the user sees the change before any click is reported. The early return
// spares a repaint on each mouse move or repeated key that changes nothing.
void set_pushed(HWND hwnd, Button& b, bool pushed) {
    if (b.pushed == pushed)
        return;
    b.pushed = pushed;
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
}

bool inside(HWND hwnd, LPARAM lParam) {
    RECT rc{};
    GetClientRect(hwnd, &rc);
    // While the mouse is captured, points left of or above the button arrive as negative 16-bit
    // values; without the cast, -5 would read as 65531.
    int x = static_cast<int16_t>(LOWORD(lParam)), y = static_cast<int16_t>(HIWORD(lParam));
    return x >= 0 && y >= 0 && x < rc.right && y < rc.bottom;
}

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CREATE) {
        auto b = std::make_shared<Button>();
        b->style = static_cast<DWORD>(reinterpret_cast<const CREATESTRUCT*>(lParam)->style);
        user::set_control_data(hwnd, b);
        return 0;
    }
    Button* b = button_of(hwnd);
    if (b == nullptr)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    switch (msg) {
        case WM_PAINT:
            paint(hwnd, *b);
            return 0;
        case WM_ERASEBKGND:
            // Claims the background as erased, since painting covers the whole button itself.
            return 1;
        case WM_SETFONT:
            b->font = static_cast<HFONT>(wParam);
            if (LOWORD(lParam))
                InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_GETFONT:
            return b->font;
        case WM_GETDLGCODE:
            return DLGC_BUTTON | (b->is_default() ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            b->focused = msg == WM_SETFOCUS;
            if (!b->focused) {
                // Losing the focus drops a space press without a click, because the later WM_KEYUP
                // finds space_down clear. A press held by the mouse stays as it is until the mouse
                // moves or lets go.
                b->space_down = false;
                if (!b->mouse_down)
                    b->pushed = false;
            }
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_ENABLE:
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            // Capture brings the moves and the release here even when the pointer has left the
            // button.
            SetCapture(hwnd);
            b->mouse_down = true;
            if (GetFocus() != hwnd)
                SetFocus(hwnd);
            // SetFocus runs other windows' handlers, which may destroy this button, so its state
            // is looked up again before use.
            if ((b = button_of(hwnd)) != nullptr)
                set_pushed(hwnd, *b, true);
            return 0;
        case WM_MOUSEMOVE:
            if (b->mouse_down)
                set_pushed(hwnd, *b, inside(hwnd, lParam));
            return 0;
        case WM_LBUTTONUP: {
            // A release whose press did not begin on this button is no click.
            if (!b->mouse_down)
                return 0;
            b->mouse_down = false;
            if (GetCapture() == hwnd)
                ReleaseCapture();
            // Sliding off before letting go cancels the click. The parent is told last, as its
            // handler may destroy the button; b must not be used after that.
            bool clicked = inside(hwnd, lParam);
            set_pushed(hwnd, *b, false);
            if (clicked)
                notify_parent(hwnd, BN_CLICKED);
            return 0;
        }
        case WM_KEYDOWN:
            // The space bar is ignored while the mouse holds the button, so one press cannot be
            // reported by both.
            if (wParam == VK_SPACE && !b->mouse_down) {
                b->space_down = true;
                set_pushed(hwnd, *b, true);
            }
            return 0;
        case WM_KEYUP:
            if (wParam == VK_SPACE && b->space_down) {
                b->space_down = false;
                set_pushed(hwnd, *b, false);
                notify_parent(hwnd, BN_CLICKED);
            }
            return 0;
        case WM_CHAR:
            return 0;
        case BM_GETSTATE:
            return (b->pushed ? kStatePushed : 0) | (b->focused ? kStateFocus : 0);
        case BM_SETSTATE:
            set_pushed(hwnd, *b, wParam != 0);
            return 0;
        case BM_SETSTYLE:
            // The low four bits hold the button's type and the rest of the style is kept:
            // 0x50010000 with wParam 1 becomes 0x50010001. The window's own style is changed
            // alongside, so that the two copies agree.
            b->style = (b->style & ~0x0FUL) | (wParam & 0x0F);
            if (user::Window* w = user::window(hwnd))
                w->style = (w->style & ~0x0FUL) | (wParam & 0x0F);
            if (LOWORD(lParam))
                InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

void register_button_class() {
    user::register_system_class(kButtonClass, ButtonProc, 0, 0, 0);
}

}  // namespace platform::controls
