// SPDX-License-Identifier: MIT
// USER's message boxes: a modal window with an icon, wrapped text and push buttons, run by a
// nested message loop so that timers and other windows go on while it is open.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Host.h"
#include "platform/user/User.h"

namespace platform::user {

namespace {

// Lays a box out around its text, runs it until the user answers and returns the id of the chosen
// button. MessageBox works out the text and button rectangles once and keeps them in a BoxState,
// which BoxProc reads for painting and hit testing. BoxProc does not close the window on an
// answer: finish records it, and the done flag ends the loop in which MessageBox waits. MessageBox
// then enables the windows it had disabled, destroys the box and gives the focus back. The state
// is attached after the window is created, so messages that come earlier get the default handling.
constexpr char kBoxClass[] = "#MessageBox";
constexpr int kButtonWidth = 68;
constexpr int kButtonHeight = 26;
constexpr int kButtonGap = 14;
constexpr int kMargin = 16;

struct BoxButton {
    int id;
    const char* label;
    RECT rect;
};

// Rectangles are in client coordinates. focused is an index into buttons and stays in range;
// pressed is -1 unless a mouse press is being followed.
struct BoxState {
    std::string text;
    UINT style = 0;
    std::vector<BoxButton> buttons;
    int focused = 0;
    int pressed = -1;
    bool done = false;
    int result = 0;
    RECT text_rect{};
};

BoxState* box_state(HWND hwnd) {
    return static_cast<BoxState*>(control_data(hwnd).get());
}

std::vector<BoxButton> buttons_for(UINT style) {
    // The low four bits pick the buttons and the next four the icon: 0x24 gives 4 here, Yes and
    // No, and 0x20 in draw_icon, the question mark. Other values get a lone OK, so the list is
    // never empty, which the focus arithmetic in BoxProc needs.
    switch (style & 0x000F) {
        case MB_OKCANCEL:
            return {{IDOK, "OK", {}}, {IDCANCEL, "Cancel", {}}};
        case MB_ABORTRETRYIGNORE:
            return {{IDABORT, "&Abort", {}}, {IDRETRY, "&Retry", {}}, {IDIGNORE, "&Ignore", {}}};
        case MB_YESNOCANCEL:
            return {{IDYES, "&Yes", {}}, {IDNO, "&No", {}}, {IDCANCEL, "Cancel", {}}};
        case MB_YESNO:
            return {{IDYES, "&Yes", {}}, {IDNO, "&No", {}}};
        case MB_RETRYCANCEL:
            return {{IDRETRY, "&Retry", {}}, {IDCANCEL, "Cancel", {}}};
        default:
            return {{IDOK, "OK", {}}};
    }
}

// What Esc and Close answer: Cancel where there is one, the only button of a one-button box.
int escape_result(const BoxState* bs) {
    for (const BoxButton& b : bs->buttons)
        if (b.id == IDCANCEL)
            return IDCANCEL;
    // 0 stands for no answer: in a Yes/No box Esc does nothing, because finish ignores 0 and the
    // box stays open.
    return bs->buttons.size() == 1 ? bs->buttons[0].id : 0;
}

void finish(BoxState* bs, int result) {
    if (result == 0)
        return;
    bs->done = true;
    bs->result = result;
}

void disc(HDC hdc, int cx, int cy, int r, COLORREF fill_colour) {
    for (int y = -r; y <= r; ++y)
        for (int x = -r; x <= r; ++x) {
            // Squared distances, to do without a root. With r = 15, a pixel 14 from the centre
            // gives 196 = 14 * 14 and becomes black rim; one 13 away gives 169 and takes the fill
            // colour; above 225 nothing is drawn.
            int d = x * x + y * y;
            if (d <= r * r)
                SetPixel(hdc, cx + x, cy + y, d >= (r - 1) * (r - 1) ? RGB(0, 0, 0) : fill_colour);
        }
}

void draw_icon(HDC hdc, UINT style, int x, int y) {
    UINT icon = style & 0x00F0;
    if (icon == 0)
        return;
    COLORREF fill_colour = icon == MB_ICONHAND          ? RGB(255, 0, 0)
                           : icon == MB_ICONEXCLAMATION ? RGB(255, 255, 0)
                                                        : RGB(255, 255, 255);
    disc(hdc, x + 16, y + 16, 15, fill_colour);
    const char* glyph = icon == MB_ICONHAND          ? "STOP"
                        : icon == MB_ICONQUESTION    ? "?"
                        : icon == MB_ICONEXCLAMATION ? "!"
                                                     : "i";
    HFONT font = CreateFont(icon == MB_ICONHAND ? 11 : 22, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0,
                            "MS Sans Serif");
    HGDIOBJ old = SelectObject(hdc, font);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, icon == MB_ICONHAND ? RGB(255, 255, 255) : RGB(0, 0, 0));
    RECT r{x, y, x + 33, y + 33};
    DrawText(hdc, glyph, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // A font must not be deleted while it is selected, so the old one goes back first.
    SelectObject(hdc, old);
    DeleteObject(font);
}

void paint_box(HWND hwnd, BoxState* bs) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);
    FillRect(hdc, &rc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    draw_icon(hdc, bs->style, kMargin, kMargin);
    HGDIOBJ old_font = SelectObject(hdc, GetStockObject(SYSTEM_FONT));
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, RGB(0, 0, 0));
    RECT text = bs->text_rect;
    // Uses the font, width and break flags of the measurement in MessageBox, so the lines break
    // where they did there. DT_NOPREFIX shows an ampersand in the caller's text as it is; the
    // labels below are drawn without it, so "&Yes" underlines the Y.
    DrawText(hdc, bs->text.c_str(), -1, &text, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    for (size_t i = 0; i < bs->buttons.size(); ++i) {
        const BoxButton& b = bs->buttons[i];
        bool focused = static_cast<int>(i) == bs->focused;
        bool down = static_cast<int>(i) == bs->pressed;
        RECT r = b.rect;
        HGDIOBJ old_pen = SelectObject(hdc, GetStockObject(BLACK_PEN));
        HGDIOBJ old_brush = SelectObject(hdc, GetStockObject(LTGRAY_BRUSH));
        Rectangle(hdc, r.left, r.top, r.right, r.bottom);
        if (focused)
            Rectangle(hdc, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
        int inset = focused ? 2 : 1;
        HPEN grey = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
        SelectObject(hdc, down ? grey : GetStockObject(WHITE_PEN));
        MoveTo(hdc, r.left + inset, r.bottom - inset - 1);
        LineTo(hdc, r.left + inset, r.top + inset);
        LineTo(hdc, r.right - inset, r.top + inset);
        if (!down) {
            SelectObject(hdc, grey);
            MoveTo(hdc, r.right - inset - 1, r.top + inset);
            LineTo(hdc, r.right - inset - 1, r.bottom - inset - 1);
            LineTo(hdc, r.left + inset, r.bottom - inset - 1);
        }
        SelectObject(hdc, old_pen);
        SelectObject(hdc, old_brush);
        DeleteObject(grey);
        RECT label = r;
        if (down) {
            // The label is centred, so moving its left and top edges by 2 shifts it by 1: the
            // centre of a 68-pixel button goes from 34 to 35.
            label.left += 2;
            label.top += 2;
        }
        DrawText(hdc, b.label, -1, &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    SelectObject(hdc, old_font);
    EndPaint(hwnd, &ps);
}

int button_at(BoxState* bs, int x, int y) {
    for (size_t i = 0; i < bs->buttons.size(); ++i) {
        const RECT& r = bs->buttons[i].rect;
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return static_cast<int>(i);
    }
    return -1;
}

LRESULT CALLBACK BoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    BoxState* bs = box_state(hwnd);
    if (bs == nullptr)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    // Signed, because with the capture held the pointer may be left of or above the box: 0xFFFB
    // has to read as -5, not as 65531.
    int x = static_cast<int16_t>(LOWORD(lParam)), y = static_cast<int16_t>(HIWORD(lParam));
    switch (msg) {
        case WM_PAINT:
            paint_box(hwnd, bs);
            return 0;
        case WM_LBUTTONDOWN: {
            int i = button_at(bs, x, y);
            if (i >= 0) {
                bs->pressed = i;
                bs->focused = i;
                // Brings the release here even if the pointer has left the box by then.
                SetCapture(hwnd);
                InvalidateRect(hwnd, nullptr, TRUE);
            }
            return 0;
        }
        case WM_LBUTTONUP: {
            int i = button_at(bs, x, y);
            int pressed = bs->pressed;
            bs->pressed = -1;
            ReleaseCapture();
            InvalidateRect(hwnd, nullptr, TRUE);
            // A press counts when it is released over the same button; sliding off first cancels
            // it. With nothing pressed and no button under the pointer both are -1, which the
            // first test keeps away from the list.
            if (i >= 0 && i == pressed)
                finish(bs, bs->buttons[i].id);
            return 0;
        }
        case WM_KEYDOWN: {
            int n = static_cast<int>(bs->buttons.size());
            if (wParam == VK_RETURN || wParam == VK_SPACE)
                finish(bs, bs->buttons[bs->focused].id);
            else if (wParam == VK_ESCAPE)
                finish(bs, escape_result(bs));
            else if (wParam == VK_TAB || wParam == VK_RIGHT || wParam == VK_DOWN) {
                bs->focused = (bs->focused + 1) % n;
                InvalidateRect(hwnd, nullptr, TRUE);
            } else if (wParam == VK_LEFT || wParam == VK_UP) {
                // Adding n first keeps the remainder from going negative: with three buttons, 0
                // becomes (0 + 3 - 1) % 3 = 2, the last one.
                bs->focused = (bs->focused + n - 1) % n;
                InvalidateRect(hwnd, nullptr, TRUE);
            }
            return 0;
        }
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == SC_CLOSE) {
                finish(bs, escape_result(bs));
                return 0;
            }
            return DefWindowProc(hwnd, msg, wParam, lParam);
        case WM_CLOSE:
            // Not passed on to DefWindowProc, which would destroy the window before there is an
            // answer.
            finish(bs, escape_result(bs));
            return 0;
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

void register_box_classes() {
    register_system_class(kBoxClass, BoxProc, 0, 0, 0);
}

RECT box_button_rect(HWND box, int id) {
    Window* w = window(box);
    // Control data is untyped, so the class is checked before it is read as a BoxState. An unknown
    // window, another class or an id the box lacks gives an empty rectangle.
    BoxState* bs = w != nullptr && w->cls->name == kBoxClass ? box_state(box) : nullptr;
    for (size_t i = 0; bs != nullptr && i < bs->buttons.size(); ++i) {
        if (bs->buttons[i].id == id)
            return bs->buttons[i].rect;
    }
    return RECT{0, 0, 0, 0};
}

}  // namespace platform::user

using namespace platform;
using namespace platform::user;

int WINAPI MessageBox(HWND hwndParent, LPCSTR lpszText, LPCSTR lpszTitle, UINT fuStyle) {
    // This reference keeps the state alive for the whole call, so the loop can still read the done
    // flag if the box is destroyed early.
    auto bs = std::make_shared<BoxState>();
    bs->text = lpszText ? lpszText : "";
    bs->style = fuStyle;
    bs->buttons = buttons_for(fuStyle);
    std::string caption = lpszTitle ? lpszTitle : "Error";

    // Lay the box out around its text.
    HDC hdc = CreateCompatibleDC(0);
    HGDIOBJ old_font = SelectObject(hdc, GetStockObject(SYSTEM_FONT));
    int max_text = host().screen_width() * 5 / 8;
    // Text wraps at five eighths of the screen, 400 pixels of 640. DT_CALCRECT draws nothing and
    // sets the rectangle to the size the text needs.
    RECT measure{0, 0, max_text, 0};
    DrawText(hdc, bs->text.c_str(), -1, &measure,
             DT_LEFT | DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
    SelectObject(hdc, old_font);
    DeleteDC(hdc);
    int text_w = measure.right - measure.left, text_h = measure.bottom - measure.top;
    bool icon = (fuStyle & 0x00F0) != 0;
    int text_x = kMargin + (icon ? 32 + kMargin : 0);
    int n = static_cast<int>(bs->buttons.size());
    int buttons_w = n * kButtonWidth + (n - 1) * kButtonGap;
    // Wide enough for the text or the button row, whichever needs more: three buttons take 3 * 68
    // + 2 * 14 = 232, so the client area is then at least 264 wide.
    int client_w = std::max(text_x + text_w + kMargin, buttons_w + 2 * kMargin);
    int body_h = std::max(text_h, icon ? 32 : 0);
    // Centres short text beside the icon: a height of 16 gives 16 + (32 - 16) / 2 = 24. Text
    // taller than the icon starts at the margin.
    int text_y = kMargin + (body_h - text_h) / 2;
    bs->text_rect = RECT{text_x, text_y, text_x + text_w, text_y + text_h};
    int buttons_y = kMargin + body_h + kMargin;
    int client_h = buttons_y + kButtonHeight + kMargin;
    int bx = (client_w - buttons_w) / 2;
    for (BoxButton& b : bs->buttons) {
        b.rect = RECT{bx, buttons_y, bx + kButtonWidth, buttons_y + kButtonHeight};
        bx += kButtonWidth + kButtonGap;
    }
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    int width = client_w + 8, height = client_h + 8 + 20;
    int x = (host().screen_width() - width) / 2, y = (host().screen_height() - height) / 2;

    // The box is modal for its owner, or for every window of the program when it has none.
    std::vector<HWND> disabled;
    if (hwndParent != 0) {
        Window* owner = top_level_of(window(hwndParent));
        if (owner != nullptr && owner->enabled) {
            EnableWindow(owner->hwnd, FALSE);
            disabled.push_back(owner->hwnd);
        }
    } else if (fuStyle & (MB_TASKMODAL | MB_SYSTEMMODAL)) {
        for (HWND top : std::vector<HWND>(state().z_order)) {
            Window* w = window(top);
            if (w != nullptr && w->enabled && w->visible) {
                EnableWindow(top, FALSE);
                disabled.push_back(top);
            }
        }
    }
    HWND owner_top = hwndParent != 0 && top_level_of(window(hwndParent))
                         ? top_level_of(window(hwndParent))->hwnd
                         : 0;
    HWND previous_focus = GetFocus();
    HWND box = CreateWindow(kBoxClass, caption.c_str(), style, x, y, width, height, owner_top, 0, 0,
                            nullptr);
    set_control_data(box, bs);
    ShowWindow(box, SW_SHOWNORMAL);
    SetFocus(box);
    host().message_box_shown(box, hwndParent, bs->text, caption, fuStyle);
    run_modal_loop(box, &bs->done);
    // The loop also ends on WM_QUIT or when the box is destroyed; the result is then the one for
    // Esc, which is 0 in a Yes/No box.
    int result = bs->done ? bs->result : escape_result(bs.get());
    host().message_box_closed(box, result);
    // Comes before the box is destroyed: while the owner is still disabled, another window could
    // be brought forward in its place.
    for (HWND h : disabled)
        EnableWindow(h, TRUE);
    if (IsWindow(box))
        DestroyWindow(box);
    if (Window* owner = window(owner_top))
        activate(owner);
    // Comes last, since activating the owner can move the focus.
    if (previous_focus != 0 && IsWindow(previous_focus) && IsWindowEnabled(previous_focus))
        SetFocus(previous_focus);
    return result;
}
