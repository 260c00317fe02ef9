// SPDX-License-Identifier: MIT
// USER's default handling of window messages: hit testing, cursors, the system commands,
// closing, erasing, the menu bar and the keyboard's Alt combinations.
#include <algorithm>
#include <cstring>

#include "platform/Host.h"
#include "platform/controls/Controls.h"
#include "platform/user/Cursors.h"
#include "platform/user/User.h"

namespace platform::user {

namespace {

// The right and bottom edges lie outside: a rectangle from 0 to 10 holds 0 to 9, so adjoining
// rectangles do not both claim a point.
bool in(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Takes p relative to the window. Only points within the frame's thickness count, but a corner
// reaches 16 pixels along each side. With a frame of 4 in a 200 by 100 window, (2, 10) is
// HTTOPLEFT, (2, 50) is HTLEFT and (50, 50) is HTNOWHERE.
LRESULT sizing_hit(const Window* w, POINT p) {
    int width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
    int f = frame_width(w);
    constexpr int kCorner = 16;
    bool left = p.x < f, right = p.x >= width - f, top = p.y < f, bottom = p.y >= height - f;
    if (!(left || right || top || bottom))
        return HTNOWHERE;
    bool near_left = p.x < kCorner, near_right = p.x >= width - kCorner;
    bool near_top = p.y < kCorner, near_bottom = p.y >= height - kCorner;
    // Corners are tested before sides, because a corner point also satisfies the test for a side.
    if ((top && near_left) || (left && near_top))
        return HTTOPLEFT;
    if ((top && near_right) || (right && near_top))
        return HTTOPRIGHT;
    if ((bottom && near_left) || (left && near_bottom))
        return HTBOTTOMLEFT;
    if ((bottom && near_right) || (right && near_bottom))
        return HTBOTTOMRIGHT;
    if (left)
        return HTLEFT;
    if (right)
        return HTRIGHT;
    if (top)
        return HTTOP;
    return HTBOTTOM;
}

// The arrows scroll a line, the track either side of the thumb a page, and the thumb is
// dragged; a bar with nothing to scroll has no thumb and its halves page.
void scroll_click(HWND hwnd, Window* w, LRESULT hit, POINT screen) {
    RECT wr = window_rect_on_screen(w);
    RECT rc = client_rect_in_window(w);
    bool vertical = hit == HTVSCROLL;
    int bar = vertical ? SB_VERT : SB_HORZ;
    // Distance along the bar from where the client area starts, as the bar runs beside the client
    // area and has its length.
    int pos = vertical ? screen.y - wr.top - rc.top : screen.x - wr.left - rc.left;
    int length = vertical ? rc.bottom - rc.top : rc.right - rc.left;
    int thumb = length / 2, size = 0;
    bool has_thumb = controls::thumb_extent(hwnd, bar, length, &thumb, &size);
    // The arrows take the first and last 16 pixels even where the thumb's extent would overlap
    // them.
    if (has_thumb && pos >= thumb && pos < thumb + size && pos >= 16 && pos < length - 16) {
        controls::track_thumb(hwnd, bar, length, pos);
        return;
    }
    // The tests run in order. With length 100 and a thumb covering 40 to 55, position 10 scrolls a
    // line up, 90 a line down, 20 a page up and 60 a page down.
    int code = pos < 16             ? SB_LINEUP
               : pos >= length - 16 ? SB_LINEDOWN
               : pos < thumb        ? SB_PAGEUP
                                    : SB_PAGEDOWN;
    // The SB_ codes have the same values for both directions, so only the message differs.
    SendMessage(hwnd, vertical ? WM_VSCROLL : WM_HSCROLL, static_cast<WPARAM>(code), 0);
}

// Opposite sides and opposite corners share a double arrow. Other codes, such as the caption, the
// menu bar or HTERROR, get the plain arrow.
HCURSOR cursor_for_hit(LRESULT hit) {
    switch (hit) {
        case HTLEFT:
        case HTRIGHT:
            return LoadCursor(0, IDC_SIZEWE);
        case HTTOP:
        case HTBOTTOM:
            return LoadCursor(0, IDC_SIZENS);
        case HTTOPLEFT:
        case HTBOTTOMRIGHT:
            return LoadCursor(0, IDC_SIZENWSE);
        case HTTOPRIGHT:
        case HTBOTTOMLEFT:
            return LoadCursor(0, IDC_SIZENESW);
        default:
            return LoadCursor(0, IDC_ARROW);
    }
}

}  // namespace

// Works from the special cases inward: icon, outside, client area, then the parts of the frame.
// Each test relies on the earlier ones having returned.
LRESULT default_hit_test(Window* w, POINT screen) {
    RECT wr = window_rect_on_screen(w);
    // A minimised top-level window answers HTCAPTION for every point, before its rectangle is
    // looked at; WM_NCLBUTTONUP below opens the system menu on that code.
    if (w->parent == 0 && w->minimized)
        return HTCAPTION;
    if (!in(wr, screen))
        return HTNOWHERE;
    POINT p{screen.x - wr.left, screen.y - wr.top};
    RECT client = client_rect_in_window(w);
    if (in(client, p))
        return HTCLIENT;
    // A child's scroll bars lie to the right of and below its client area. The square where both
    // meet belongs to neither and counts as border, and children get no caption or sizing codes.
    if (w->parent != 0) {
        if ((w->style & WS_VSCROLL) && p.x >= client.right && p.y < client.bottom)
            return HTVSCROLL;
        if ((w->style & WS_HSCROLL) && p.y >= client.bottom && p.x < client.right)
            return HTHSCROLL;
        return HTBORDER;
    }
    // Sizing comes before the caption, so the sides of a resizable window keep their codes along
    // the caption's ends.
    if (w->style & WS_THICKFRAME) {
        LRESULT hit = sizing_hit(w, p);
        if (hit != HTNOWHERE)
            return hit;
    }
    int f = frame_width(w);
    int cap = caption_height(w);
    int width = wr.right - wr.left;
    if (cap > 0 && p.y >= f && p.y < f + cap) {
        if ((w->style & WS_SYSMENU) && p.x >= f && p.x < f + cap - 1)
            return HTSYSMENU;
        // The boxes are placed from the right edge inward. With a frame of 4, a caption of 20 and
        // a width of 200, the maximise box covers x 177 to 195 and the minimise box 157 to 175;
        // without a maximise box the minimise box moves into its place.
        int boxes_right = width - f;
        if (w->style & WS_MAXIMIZEBOX) {
            if (p.x >= boxes_right - (cap - 1) && p.x < boxes_right)
                return 9;  // the maximise box, which nothing here acts on
            boxes_right -= cap;
        }
        if ((w->style & WS_MINIMIZEBOX) && p.x >= boxes_right - (cap - 1) && p.x < boxes_right)
            return HTREDUCE;
        return HTCAPTION;
    }
    // The menu bar starts directly below the caption, the same place that menu_item_rect uses.
    if (menu_bar_height(w) > 0 && p.y >= f + cap && p.y < f + cap + menu_bar_height(w))
        return HTMENU;
    return HTBORDER;
}

}  // namespace platform::user

using namespace platform;
using namespace platform::user;

LRESULT WINAPI DefWindowProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    Window* w = window(hwnd);
    if (w == nullptr)
        return 0;
    // Coordinates are signed, as points left of or above the screen's origin are negative: 0xFFFF
    // must become -1. The value is worked out for every message but used only by those that carry
    // a point.
    POINT screen{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
    switch (uMsg) {
        case WM_NCCREATE:
            return TRUE;
        case WM_NCHITTEST:
            return default_hit_test(w, screen);
        case WM_NCPAINT:
            paint_nonclient(w);
            return 0;
        case WM_NCACTIVATE:
            // Only marks the frame for repainting; TRUE lets the activation change go ahead.
            w->nc_invalid = true;
            return TRUE;
        case WM_ERASEBKGND: {
            HBRUSH brush = w->cls->wc.hbrBackground;
            // Returning 0 tells the sender that the background was not erased.
            if (brush == 0)
                return 0;
            RECT rc;
            GetClientRect(hwnd, &rc);
            FillRect(static_cast<HDC>(wParam), &rc, brush);
            return 1;
        }
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // The empty pair validates the update region; without it the window would be asked to
            // paint again and again.
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_SETCURSOR: {
            // A child lets its parent choose first; a parent asked about a child leaves the child
            // its own class cursor.
            if (static_cast<HWND>(wParam) != hwnd)
                return FALSE;
            if (w->parent != 0 && send(w->parent, WM_SETCURSOR, wParam, lParam))
                return TRUE;
            // Sign-extended because HTERROR is negative and would not match as an unsigned word.
            int16_t hit = static_cast<int16_t>(LOWORD(lParam));
            if (hit == HTCLIENT) {
                // A class without a cursor leaves the choice to the window's own code, so the
                // current cursor stays.
                if (w->cls->wc.hCursor == 0)
                    return FALSE;
                SetCursor(w->cls->wc.hCursor);
                return TRUE;
            }
            if (hit == HTERROR) {
                UINT mouse = HIWORD(lParam);
                if (mouse == WM_LBUTTONDOWN || mouse == WM_RBUTTONDOWN)
                    MessageBeep(0);
            }
            SetCursor(cursor_for_hit(hit));
            return TRUE;
        }
        case WM_MOUSEACTIVATE:
            // The value 1 activates the window and lets the mouse message through.
            return 1;
        case WM_ACTIVATE:
            // A zero low word means deactivation. A minimised window does not take the focus.
            if (LOWORD(wParam) != 0 && !w->minimized)
                SetFocus(hwnd);
            return 0;
        case WM_CLOSE:
            // Returns straight afterwards, since w may no longer exist.
            DestroyWindow(hwnd);
            return 0;
        case WM_QUERYENDSESSION:
            return TRUE;
        case WM_SYSCOMMAND:
            // The low four bits of a system command are reserved for the system, so 0xF012 is
            // handled as 0xF010.
            switch (wParam & 0xFFF0) {
                case SC_MINIMIZE:
                    if (w->style & WS_MINIMIZEBOX)
                        CloseWindow(hwnd);
                    return 0;
                case SC_RESTORE:
                    if (w->minimized)
                        OpenIcon(hwnd);
                    return 0;
                case SC_CLOSE:
                    // Goes through WM_CLOSE, so the window's own procedure can ask the user or
                    // refuse.
                    SendMessage(hwnd, WM_CLOSE, 0, 0);
                    return 0;
                case 0xF100:  // the system menu asked for from the keyboard
                    // The command may arrive at a child, but the system menu belongs to its
                    // top-level window.
                    open_system_menu(top_level_of(w));
                    return 0;
                default:
                    return 0;
            }
        case WM_NCLBUTTONDOWN:
            switch (static_cast<int16_t>(wParam)) {
                case HTSYSMENU:
                    open_system_menu(w);
                    return 0;
                case HTREDUCE:
                    // Posted rather than sent, so this mouse message is finished before the window
                    // is minimised.
                    PostMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, lParam);
                    return 0;
                case HTMENU: {
                    int index = menu_item_at(w, screen);
                    Menu* m = menu(w->menu);
                    // A click between items gives -1, and one on a greyed item or a separator is
                    // swallowed. The zero lParam marks the command as coming from a menu.
                    if (m != nullptr && index >= 0 &&
                        !(m->items[index].flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR)))
                        PostMessage(hwnd, WM_COMMAND, static_cast<WPARAM>(m->items[index].id), 0);
                    return 0;
                }
                case HTVSCROLL:
                case HTHSCROLL:
                    scroll_click(hwnd, w, static_cast<int16_t>(wParam), screen);
                    return 0;
                default:
                    return 0;
            }
        case WM_NCLBUTTONUP:
            // An icon opens its menu when the button is released; default_hit_test reports
            // HTCAPTION for it.
            if (w->parent == 0 && w->minimized && static_cast<int16_t>(wParam) == HTCAPTION)
                open_system_menu(w);
            return 0;
        case WM_NCLBUTTONDBLCLK:
            // Quick clicks on a scroll bar are clicks, each one scrolling.
            if (static_cast<int16_t>(wParam) == HTVSCROLL ||
                static_cast<int16_t>(wParam) == HTHSCROLL)
                return DefWindowProc(hwnd, WM_NCLBUTTONDOWN, wParam, lParam);
            // A double click restores an icon; on an open window it closes through the system menu
            // box.
            if (w->parent == 0 && w->minimized)
                PostMessage(hwnd, WM_SYSCOMMAND, SC_RESTORE, lParam);
            else if (static_cast<int16_t>(wParam) == HTSYSMENU)
                PostMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
            return 0;
        case WM_NCRBUTTONDOWN:
            if (static_cast<int16_t>(wParam) == HTMENU || static_cast<int16_t>(wParam) == HTCAPTION)
                open_system_menu(top_level_of(w));
            return 0;
        case WM_SYSKEYDOWN: {
            // Alt keys act on the top-level window even when a child has the focus.
            Window* top = top_level_of(w);
            if (wParam == VK_F4) {
                PostMessage(top->hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
            } else if (wParam == VK_SPACE) {
                // 0xF100 comes back through WM_SYSCOMMAND above, which opens the system menu from
                // the message queue.
                PostMessage(top->hwnd, WM_SYSCOMMAND, 0xF100, VK_SPACE);
            } else if (wParam >= 'A' && wParam <= 'Z' && top->menu != 0) {
                // find_mnemonic passes over disabled items, so the flags need no check here.
                int index = find_mnemonic(menu(top->menu), static_cast<char>(wParam));
                if (index >= 0)
                    PostMessage(top->hwnd, WM_COMMAND,
                                static_cast<WPARAM>(menu(top->menu)->items[index].id), 0);
            }
            return 0;
        }
        case WM_SYSCHAR:
        case WM_SYSKEYUP:
            return 0;
        case WM_SETTEXT:
            w->title = lParam ? reinterpret_cast<const char*>(lParam) : "";
            // A top-level window shows its title in the frame, and the host must hear of it; a
            // child's text is part of its content, so all of it is redrawn.
            if (w->parent == 0) {
                w->nc_invalid = true;
                host().window_changed(hwnd);
            } else {
                invalidate_all(w);
            }
            return TRUE;
        case WM_GETTEXT: {
            char* out = reinterpret_cast<char*>(lParam);
            // A zero size has to stop here, because the subtraction below would wrap round to a
            // huge count.
            if (out == nullptr || wParam == 0)
                return 0;
            // wParam counts the terminator: with a title of Hello and a size of 4, the buffer gets
            // Hel and the result is 3.
            size_t n = std::min(w->title.size(), static_cast<size_t>(wParam) - 1);
            std::memcpy(out, w->title.data(), n);
            out[n] = '\0';
            return static_cast<LRESULT>(n);
        }
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(w->title.size());
        case WM_CTLCOLOR:
            SetBkColor(static_cast<HDC>(wParam), RGB(255, 255, 255));
            SetTextColor(static_cast<HDC>(wParam), RGB(0, 0, 0));
            // The caller fills the control's background with the returned brush, which matches the
            // white text background set above.
            return static_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
        default:
            return 0;
    }
}

// Makes no sound, so the HTERROR branch of WM_SETCURSOR has no audible effect.
void WINAPI MessageBeep(UINT) {}
