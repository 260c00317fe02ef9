// SPDX-License-Identifier: MIT
// The STATIC control: left, centred and right-aligned wrapped text, and icons; and DrawIcon.
#include <string>

#include "platform/controls/Controls.h"
#include "platform/user/Cursors.h"

namespace platform::controls {

// Icons are 32 by 32 pixels, and so is an icon static.
constexpr int kIconSize = 32;

namespace {

constexpr DWORD kKindMask = 0x0F;

struct Static {
    DWORD style = 0;
    HFONT font = 0;

    DWORD kind() const { return style & kKindMask; }
};

Static* static_of(HWND hwnd) {
    return data_of<Static>(hwnd);
}

UINT text_format(const Static& s) {
    UINT format = DT_WORDBREAK | DT_EXPANDTABS;
    if (s.kind() == SS_CENTER)
        format |= DT_CENTER;
    else if (s.kind() == SS_RIGHT)
        format |= DT_RIGHT;
    if (s.style & SS_NOPREFIX)
        format |= DT_NOPREFIX;
    return format;
}

void paint(HWND hwnd, const Static& s) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT rc{};
    GetClientRect(hwnd, &rc);
    HBRUSH brush = ask_colours(hwnd, hdc, CTLCOLOR_STATIC);
    // Without a brush of the parent's the static shows the window colour; with one, the text
    // stands on the background colour the parent put in the DC.
    FillRect(hdc, &rc, brush != 0 ? brush : static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    std::string text(256, '\0');
    text.resize(
        static_cast<size_t>(GetWindowText(hwnd, text.data(), static_cast<int>(text.size()))));
    if (s.kind() == SS_ICON) {
        user::Window* w = user::window(hwnd);
        HICON icon = text.empty() || w == nullptr ? 0 : LoadIcon(w->instance, text.c_str());
        if (icon != 0)
            DrawIcon(hdc, 0, 0, icon);
    } else {
        HGDIOBJ old_font = SelectObject(hdc, font_or_system(s.font));
        SetBkMode(hdc, OPAQUE);
        if (!IsWindowEnabled(hwnd))
            SetTextColor(hdc, kGreyText);
        DrawText(hdc, text.c_str(), -1, &rc, text_format(s));
        SelectObject(hdc, old_font);
    }
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CREATE) {
        auto s = std::make_shared<Static>();
        const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
        s->style = static_cast<DWORD>(cs->style);
        user::set_control_data(hwnd, s);
        // An icon static takes the icon's size, whatever size it was made with.
        if (s->kind() == SS_ICON) {
            if (user::Window* w = user::window(hwnd))
                MoveWindow(hwnd, w->rect.left, w->rect.top, kIconSize, kIconSize, FALSE);
        }
        return 0;
    }
    Static* s = static_of(hwnd);
    if (s == nullptr)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    switch (msg) {
        case WM_PAINT:
            paint(hwnd, *s);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_SETFONT:
            s->font = static_cast<HFONT>(wParam);
            if (LOWORD(lParam))
                InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_GETFONT:
            return s->font;
        case WM_GETDLGCODE:
            return DLGC_STATIC;
        case WM_ENABLE:
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        default:
            // WM_SETTEXT keeps the text and repaints the control.
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

void register_static_class() {
    user::register_system_class(kStaticClass, StaticProc, 0, 0, 0);
}

}  // namespace platform::controls

using namespace platform;

// Icons are monochrome: each pixel is ANDed with the AND mask and XORed with the XOR mask.
BOOL WINAPI DrawIcon(HDC hdc, int x, int y, HICON hicon) {
    user::CursorPicture picture;
    if (!user::icon_picture(hicon, &picture))
        return FALSE;
    for (int row = 0; row < controls::kIconSize; ++row) {
        for (int column = 0; column < controls::kIconSize; ++column) {
            int byte = row * 4 + column / 8;
            uint8_t bit = static_cast<uint8_t>(0x80 >> (column % 8));
            bool and_bit = picture.and_mask[byte] & bit;
            bool xor_bit = picture.xor_mask[byte] & bit;
            if (and_bit && !xor_bit)
                continue;  // transparent
            COLORREF pixel = 0;
            if (and_bit) {
                pixel = GetPixel(hdc, x + column, y + row);
                if (pixel == static_cast<COLORREF>(-1))
                    continue;
            }
            if (xor_bit)
                pixel ^= 0x00FFFFFF;
            SetPixel(hdc, x + column, y + row, pixel);
        }
    }
    return TRUE;
}
