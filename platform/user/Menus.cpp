// SPDX-License-Identifier: MIT
// USER's menus: menu bars from resources, each window's own system menu, and popup menus.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/Host.h"
#include "platform/HandleSpace.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/kernel/Kernel.h"
#include "platform/resource_table.h"
#include "platform/user/User.h"

namespace platform::user {

namespace {

constexpr int kMenuBarItemPad = 8;
// Painting, hit testing and the popup's size all go by these two row heights.
constexpr int kPopupItemHeight = 18;
constexpr int kPopupSeparatorHeight = 8;
constexpr char kPopupClass[] = "#32768";

// Drops each & and keeps the character after it: E&xit becomes Exit and && becomes &. An & at the
// very end has nothing to mark and stays.
std::string without_prefix(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

// Measures in the system font, which the menus are drawn with, and without the prefix marks, since
// they take no room on screen.
int text_width(const std::string& text) {
    HDC hdc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(hdc, GetStockObject(SYSTEM_FONT));
    std::string plain = without_prefix(text);
    DWORD extent = GetTextExtent(hdc, plain.c_str(), static_cast<int>(plain.size()));
    // The old font goes back first, so the DC is not deleted with another object still selected.
    SelectObject(hdc, old);
    DeleteDC(hdc);
    return LOWORD(extent);
}

// Shared between track_popup_menu, which creates it and reads result, and PopupMenuProc, which
// sets done to end the modal loop. A result of 0 means that nothing was chosen.
struct PopupState {
    HMENU menu = 0;
    // Index of the lit item, or -1 for none.
    int highlighted = -1;
    bool done = false;
    UINT result = 0;
    int width = 0;
    // Set only when the owner is minimised, so that a second click on its icon can be recognised.
    HWND icon_owner = 0;
    uint64_t opened_at = 0;
};

// The cast is unchecked, so hwnd must be a popup menu window or one without control data.
PopupState* popup_state(HWND hwnd) {
    return static_cast<PopupState*>(control_data(hwnd).get());
}

// An index equal to the item count is allowed and gives the end of the last row. For item,
// separator, item the tops are 2, 20 and 28, and index 3 gives 46.
int popup_item_top(Menu* m, int index) {
    int y = 2;
    for (int i = 0; i < index; ++i)
        y += (m->items[i].flags & MF_SEPARATOR) ? kPopupSeparatorHeight : kPopupItemHeight;
    return y;
}

int popup_item_at(Menu* m, int x, int y, int width) {
    if (x < 0 || x >= width)
        return -1;
    for (size_t i = 0; i < m->items.size(); ++i) {
        int top = popup_item_top(m, static_cast<int>(i));
        int h = (m->items[i].flags & MF_SEPARATOR) ? kPopupSeparatorHeight : kPopupItemHeight;
        // Separators take up room but cannot be hit, and the 2-pixel margin above the first row
        // belongs to no item.
        if (y >= top && y < top + h)
            return (m->items[i].flags & MF_SEPARATOR) ? -1 : static_cast<int>(i);
    }
    return -1;
}

bool item_enabled(const MenuItem& item) {
    return (item.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)) == 0;
}

// Closes the menu in every case; a disabled item gives result 0, just like dismissing the menu.
void choose(HWND hwnd, PopupState* ps, int index) {
    Menu* m = menu(ps->menu);
    ps->done = true;
    ps->result =
        (m != nullptr && index >= 0 && item_enabled(m->items[index])) ? m->items[index].id : 0;
    (void)hwnd;
}

void paint_popup(HWND hwnd, PopupState* ps) {
    PAINTSTRUCT paint;
    HDC hdc = BeginPaint(hwnd, &paint);
    Menu* m = menu(ps->menu);
    RECT rc;
    GetClientRect(hwnd, &rc);
    FillRect(hdc, &rc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HGDIOBJ old_font = SelectObject(hdc, GetStockObject(SYSTEM_FONT));
    SetBkMode(hdc, TRANSPARENT);
    // The menu is tested in the loop condition, so if it is gone the popup is still painted as an
    // empty box and EndPaint still runs.
    for (size_t i = 0; m != nullptr && i < m->items.size(); ++i) {
        const MenuItem& item = m->items[i];
        int top = popup_item_top(m, static_cast<int>(i));
        if (item.flags & MF_SEPARATOR) {
            HGDIOBJ old = SelectObject(hdc, GetStockObject(BLACK_PEN));
            MoveTo(hdc, 0, top + kPopupSeparatorHeight / 2);
            LineTo(hdc, rc.right, top + kPopupSeparatorHeight / 2);
            SelectObject(hdc, old);
            continue;
        }
        bool lit = static_cast<int>(i) == ps->highlighted;
        RECT row{0, top, rc.right, top + kPopupItemHeight};
        if (lit)
            FillRect(hdc, &row, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        // Grey is decided first, so a disabled item under the highlight is grey on black, not
        // white.
        COLORREF ink = !item_enabled(item) ? RGB(128, 128, 128)
                       : lit               ? RGB(255, 255, 255)
                                           : RGB(0, 0, 0);
        SetTextColor(hdc, ink);
        std::string label = item.text;
        std::string accel;
        // A tab splits the text: the part before it is drawn at the left, the accelerator after it
        // at the right of the same row.
        size_t tab = label.find('\t');
        if (tab != std::string::npos) {
            accel = label.substr(tab + 1);
            label = label.substr(0, tab);
        }
        RECT text{16, top, rc.right - 8, top + kPopupItemHeight};
        DrawText(hdc, label.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        // DT_NOPREFIX keeps an & in the accelerator as a character instead of an underline.
        if (!accel.empty())
            DrawText(hdc, accel.c_str(), -1, &text,
                     DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    SelectObject(hdc, old_font);
    EndPaint(hwnd, &paint);
}

// Runs inside the modal loop of track_popup_menu. It ends the menu by setting done and leaves the
// window's destruction to that function.
LRESULT CALLBACK PopupMenuProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    PopupState* ps = popup_state(hwnd);
    // Messages that arrive during CreateWindow come before the state is attached and get the
    // default handling.
    if (ps == nullptr)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    Menu* m = menu(ps->menu);
    // Signed, because the popup holds the capture and sees points left of or above itself as
    // negative.
    int x = static_cast<int16_t>(LOWORD(lParam)), y = static_cast<int16_t>(HIWORD(lParam));
    switch (msg) {
        case WM_PAINT:
            paint_popup(hwnd, ps);
            return 0;
        case WM_MOUSEMOVE: {
            int index = popup_item_at(m, x, y, ps->width);
            // Repaints only when the pointer reaches another item, not on each move.
            if (index != ps->highlighted) {
                ps->highlighted = index;
                InvalidateRect(hwnd, nullptr, TRUE);
            }
            return 0;
        }
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN: {
            int index = popup_item_at(m, x, y, ps->width);
            if (index < 0) {
                // Outside the menu: it closes; a second click on the icon that opened it restores.
                ps->done = true;
                Window* owner = window(ps->icon_owner);
                POINT screen{x, y};
                ClientToScreen(hwnd, &screen);
                // The click must land on the icon within 500 ms of opening. SC_RESTORE then goes
                // back as the result, just as if the Restore item had been chosen.
                if (owner != nullptr && owner->minimized && window_at(screen) == ps->icon_owner &&
                    host().now_ms() - ps->opened_at <= 500)
                    ps->result = SC_RESTORE;
            }
            return 0;
        }
        case WM_LBUTTONUP:
        case WM_RBUTTONUP: {
            // The release chooses, so both a click and a drag onto an item work. A release
            // elsewhere is ignored; otherwise letting go of the button that opened the menu would
            // close it.
            int index = popup_item_at(m, x, y, ps->width);
            if (index >= 0)
                choose(hwnd, ps, index);
            return 0;
        }
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: {
            int n = m ? static_cast<int>(m->items.size()) : 0;
            // Escape and the Alt key close the menu with result 0.
            if (wParam == VK_ESCAPE || (wParam == VK_MENU && msg == WM_SYSKEYDOWN)) {
                ps->done = true;
            } else if (wParam == VK_RETURN) {
                if (ps->highlighted >= 0)
                    choose(hwnd, ps, ps->highlighted);
            } else if ((wParam == VK_DOWN || wParam == VK_UP) && n > 0) {
                int step = wParam == VK_DOWN ? 1 : -1;
                int i = ps->highlighted;
                // Steps past separators and wraps round: with 5 items, down from 4 reaches 0 and
                // up from 0 reaches 4. The count of tries ends the loop even if the menu holds
                // nothing but separators. Disabled items can be lit, but choose gives 0 for them.
                for (int tries = 0; tries < n; ++tries) {
                    i = (i + step + n) % n;
                    if (!(m->items[i].flags & MF_SEPARATOR))
                        break;
                }
                ps->highlighted = i;
                InvalidateRect(hwnd, nullptr, TRUE);
            } else if (wParam >= 'A' && wParam <= 'Z' && m != nullptr) {
                int index = find_mnemonic(m, static_cast<char>(wParam));
                if (index >= 0)
                    choose(hwnd, ps, index);
            }
            return 0;
        }
        // Letters were already acted on as key presses, so their characters are dropped.
        case WM_CHAR:
        case WM_SYSCHAR:
            return 0;
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

// Separators pass null, which becomes an empty text.
void append(Menu* m, const char* text, UINT id, UINT flags) {
    m->items.push_back(MenuItem{text ? text : "", id, flags});
}

}  // namespace

HMENU popup_menu_of(HWND popup) {
    PopupState* ps = popup_state(popup);
    return ps ? ps->menu : 0;
}

HWND open_popup() {
    // Finds the popup by its window class, so no separate record of the open menu is needed.
    return FindWindow(kPopupClass, nullptr);
}

RECT popup_item_rect(HWND popup, int index) {
    Window* w = window(popup);
    // The class is checked before popup_state casts the window's data, as a caller may pass some
    // other window.
    PopupState* ps = w != nullptr && w->cls->name == kPopupClass ? popup_state(popup) : nullptr;
    Menu* m = ps != nullptr ? menu(ps->menu) : nullptr;
    if (m == nullptr || index < 0 || index >= static_cast<int>(m->items.size()))
        return RECT{0, 0, 0, 0};
    int top = popup_item_top(m, index);
    int h = (m->items[index].flags & MF_SEPARATOR) ? kPopupSeparatorHeight : kPopupItemHeight;
    return RECT{0, top, ps->width, top + h};
}

void register_menu_classes() {
    register_system_class(kPopupClass, PopupMenuProc, 0, 0, 0);
}

HMENU create_menu() {
    HMENU h = HandleSpace::the().allocate(HandleKind::Menu);
    state().menus[h] = std::make_unique<Menu>();
    return h;
}

// The returned pointer belongs to state().menus and ends when the entry is erased, as
// GetSystemMenu does on a revert.
Menu* menu(HMENU hmenu) {
    auto it = state().menus.find(hmenu);
    return it == state().menus.end() ? nullptr : it->second.get();
}

HMENU load_menu(HINSTANCE hinst, const std::string& name, UINT id, bool by_id) {
    const ResourceEntry* entry =
        kernel::find_entry(hinst, by_id ? MAKEINTRESOURCE(id) : name.c_str(), kRtMenu);
    if (entry == nullptr)
        return 0;
    const auto* tmpl = static_cast<const MenuTemplate*>(entry->data);
    HMENU h = create_menu();
    // MF_END only marks the last item of the template, so it is removed from the live flags. Each
    // load builds a new menu.
    for (uint16_t i = 0; i < tmpl->count; ++i)
        append(menu(h), tmpl->items[i].text, tmpl->items[i].id, tmpl->items[i].flags & ~MF_END);
    return h;
}

// Built on first use and then kept, so items that a program appends are still there the next time.
// The ids are SC_ codes, which lets open_system_menu post a choice as WM_SYSCOMMAND unchanged.
HMENU ensure_system_menu(Window* w) {
    if (w->system_menu != 0)
        return w->system_menu;
    HMENU h = create_menu();
    Menu* m = menu(h);
    // Windows with a dialog frame get just Move and Close.
    if (w->style & DS_MODALFRAME) {
        append(m, "&Move", SC_MOVE, 0);
        append(m, "&Close\tAlt+F4", SC_CLOSE, 0);
    } else {
        append(m, "&Restore", SC_RESTORE, 0);
        append(m, "&Move", SC_MOVE, 0);
        append(m, "&Size", SC_SIZE, 0);
        append(m, "Mi&nimize", SC_MINIMIZE, 0);
        append(m, "Ma&ximize", SC_MAXIMIZE, 0);
        append(m, nullptr, 0, MF_SEPARATOR);
        append(m, "&Close\tAlt+F4", SC_CLOSE, 0);
        append(m, nullptr, 0, MF_SEPARATOR);
        append(m, "S&witch To...\tCtrl+Esc", SC_TASKLIST, 0);
    }
    w->system_menu = h;
    return h;
}

// Looks at the character after the first & and ignores case: x finds E&xit. Disabled items are
// passed over, so an enabled one further on with the same letter can still match.
int find_mnemonic(Menu* m, char key) {
    char k = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
    for (size_t i = 0; i < m->items.size(); ++i) {
        const std::string& t = m->items[i].text;
        size_t amp = t.find('&');
        if (amp != std::string::npos && amp + 1 < t.size() &&
            std::toupper(static_cast<unsigned char>(t[amp + 1])) == k && item_enabled(m->items[i]))
            return static_cast<int>(i);
    }
    return -1;
}

// Works in window coordinates and adds up the widths before the item. With a frame of 4 and texts
// 30 and 40 wide, item 0 spans 4 to 50 and item 1 spans 50 to 106. A missing item gives an empty
// rectangle.
RECT menu_item_rect(Window* w, int index) {
    Menu* m = menu(w->menu);
    int f = frame_width(w);
    int top = f + caption_height(w);
    int x = f;
    for (int i = 0; m != nullptr && i < static_cast<int>(m->items.size()); ++i) {
        int width = text_width(m->items[i].text) + 2 * kMenuBarItemPad;
        // The last pixel row is left out, since draw_menu_bar draws its dividing line there.
        if (i == index)
            return RECT{x, top, x + width, top + menu_bar_height(w) - 1};
        x += width;
    }
    return RECT{0, 0, 0, 0};
}

int menu_item_at(Window* w, POINT screen) {
    Menu* m = menu(w->menu);
    if (m == nullptr)
        return -1;
    RECT wr = window_rect_on_screen(w);
    POINT p{screen.x - wr.left, screen.y - wr.top};
    for (int i = 0; i < static_cast<int>(m->items.size()); ++i) {
        // Uses the rectangles that draw_menu_bar draws in, so a hit matches what the user sees.
        RECT r = menu_item_rect(w, i);
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom)
            return i;
    }
    return -1;
}

void draw_menu_bar(Window* w, HDC hdc) {
    Menu* m = menu(w->menu);
    int f = frame_width(w);
    int width = w->rect.right - w->rect.left;
    int top = f + caption_height(w);
    int height = menu_bar_height(w);
    RECT bar{f, top, width - f, top + height - 1};
    FillRect(hdc, &bar, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HGDIOBJ old_pen = SelectObject(hdc, GetStockObject(BLACK_PEN));
    MoveTo(hdc, f, top + height - 1);
    LineTo(hdc, width - f, top + height - 1);
    SelectObject(hdc, old_pen);
    HGDIOBJ old_font = SelectObject(hdc, GetStockObject(SYSTEM_FONT));
    SetBkMode(hdc, TRANSPARENT);
    for (int i = 0; m != nullptr && i < static_cast<int>(m->items.size()); ++i) {
        RECT r = menu_item_rect(w, i);
        SetTextColor(hdc, item_enabled(m->items[i]) ? RGB(0, 0, 0) : RGB(128, 128, 128));
        DrawText(hdc, m->items[i].text.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    SelectObject(hdc, old_font);
}

// Blocks in a modal loop until the menu closes, then returns the chosen id, or 0 when it was
// dismissed or could not be opened.
UINT track_popup_menu(HMENU hmenu, int x, int y, HWND owner) {
    Menu* m = menu(hmenu);
    if (m == nullptr)
        return 0;
    int width = 0;
    for (const MenuItem& item : m->items) {
        std::string label = item.text;
        size_t tab = label.find('\t');
        // The 40 covers the margins that paint_popup leaves, 16 left and 8 right. A label 50 wide
        // with an accelerator 40 wide needs 50 + 40 + 40 + 16 = 146.
        int w = text_width(tab == std::string::npos ? label : label.substr(0, tab)) + 40;
        if (tab != std::string::npos)
            w += text_width(label.substr(tab + 1)) + 16;
        width = std::max(width, w);
    }
    // Adds a bottom margin equal to the 2 pixels at the top: a single item gives 2 + 18 + 2 = 22.
    int height = popup_item_top(m, static_cast<int>(m->items.size())) + 2;
    int screen_w = host().screen_width(), screen_h = host().screen_height();
    // std::clamp needs an upper bound no lower than the lower one, hence the inner max; a menu
    // wider than the screen starts at 0.
    x = std::clamp(x, 0, std::max(0, screen_w - width - 2));
    y = std::clamp(y, 0, std::max(0, screen_h - height - 2));
    // Shared ownership keeps done and result alive for the loop below even if the popup window is
    // destroyed while it runs.
    auto ps = std::make_shared<PopupState>();
    ps->menu = hmenu;
    ps->width = width;
    ps->opened_at = host().now_ms();
    Window* ow = window(owner);
    if (ow != nullptr && ow->minimized)
        ps->icon_owner = owner;
    // The extra 2 pixels are the border, one on each side, so the client area keeps the measured
    // size.
    HWND popup = CreateWindow(kPopupClass, "", WS_POPUP | WS_BORDER, x, y, width + 2, height + 2,
                              owner, 0, 0, nullptr);
    if (popup == 0)
        return 0;
    // From here on PopupMenuProc handles the messages itself.
    set_control_data(popup, ps);
    Window* pw = window(popup);
    pw->visible = true;
    invalidate_all(pw);
    bring_to_top(pw);
    UserState& s = state();
    // Both the keyboard grab and the capture are saved, so a menu opened from within another modal
    // state hands them back.
    HWND old_grab = s.key_grab;
    HWND old_capture = SetCapture(popup);
    s.key_grab = popup;
    run_modal_loop(popup, &ps->done);
    // Given back before the popup is destroyed, so that neither is left pointing to a dead window.
    s.key_grab = old_grab;
    SetCapture(old_capture);
    UINT result = ps->result;
    DestroyWindow(popup);
    return result;
}

void open_system_menu(Window* w) {
    HMENU h = ensure_system_menu(w);
    Menu* m = menu(h);
    // The flags are worked out at every opening, because the menu is kept while the window may
    // have been minimised or restored since.
    for (MenuItem& item : m->items) {
        bool enabled = true;
        switch (item.id) {
            case SC_RESTORE:
                enabled = w->minimized;
                break;
            case SC_MINIMIZE:
                enabled = !w->minimized && (w->style & WS_MINIMIZEBOX);
                break;
            case SC_MAXIMIZE:
                enabled = (w->style & WS_MAXIMIZEBOX) != 0;
                break;
            case SC_SIZE:
                enabled = !w->minimized && (w->style & WS_THICKFRAME);
                break;
            default:
                // Leaves the flags of all other items as they are, including those a program has
                // appended.
                continue;
        }
        item.flags = enabled ? (item.flags & ~MF_GRAYED) : (item.flags | MF_GRAYED);
    }
    int x, y;
    if (w->minimized) {
        RECT icon = icon_rect_on_screen(w);
        x = icon.left;
        // Places the popup above the icon with its bottom edge on the icon's top: the 4 is the
        // bottom margin of 2 plus the border of 2.
        y = icon.top - (popup_item_top(m, static_cast<int>(m->items.size())) + 4);
    } else {
        x = w->rect.left + frame_width(w);
        y = w->rect.top + frame_width(w) + caption_height(w);
        if (host().draws_own_frames())
            y = w->rect.top + frame_width(w) + caption_height(w) + menu_bar_height(w);
    }
    // Copied because the window may be destroyed while the menu is open; afterwards w must not be
    // used, and the handle is looked up again.
    HWND hwnd = w->hwnd;
    UINT id = track_popup_menu(h, x, y, hwnd);
    if (id != 0 && window(hwnd) != nullptr)
        PostMessage(hwnd, WM_SYSCOMMAND, static_cast<WPARAM>(id), 0);
}

}  // namespace platform::user

using namespace platform;
using namespace platform::user;

HMENU WINAPI GetSystemMenu(HWND hwnd, BOOL fRevert) {
    Window* w = window(hwnd);
    if (w == nullptr)
        return 0;
    // Reverting discards the window's menu and returns 0; the next request builds the standard one
    // afresh. Pointers to the old Menu are invalid from here on.
    if (fRevert) {
        if (w->system_menu != 0) {
            state().menus.erase(w->system_menu);
            HandleSpace::the().release(w->system_menu);
            w->system_menu = 0;
        }
        return 0;
    }
    return ensure_system_menu(w);
}

HMENU WINAPI GetMenu(HWND hwnd) {
    Window* w = window(hwnd);
    return w ? w->menu : 0;
}

BOOL WINAPI AppendMenu(HMENU hmenu, UINT fuFlags, UINT idNewItem, LPCSTR lpNewItem) {
    Menu* m = menu(hmenu);
    if (m == nullptr)
        return FALSE;
    // The text argument is ignored for a separator, so callers need not pass a valid string there.
    append(m, (fuFlags & MF_SEPARATOR) ? nullptr : lpNewItem, idNewItem, fuFlags);
    return TRUE;
}

int WINAPI GetMenuItemCount(HMENU hmenu) {
    Menu* m = menu(hmenu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

UINT WINAPI GetMenuItemID(HMENU hmenu, int pos) {
    Menu* m = menu(hmenu);
    if (m == nullptr || pos < 0 || pos >= static_cast<int>(m->items.size()))
        return static_cast<UINT>(-1);
    return m->items[pos].id;
}

int WINAPI GetMenuString(HMENU hmenu, UINT idItem, LPSTR lpsz, int cbMax, UINT fuFlags) {
    Menu* m = menu(hmenu);
    if (m == nullptr || lpsz == nullptr || cbMax <= 0)
        return 0;
    const MenuItem* found = nullptr;
    if (fuFlags & MF_BYPOSITION) {
        // idItem is unsigned, so the upper bound alone is enough. By position a separator can be
        // found too, with its empty text.
        if (idItem < m->items.size())
            found = &m->items[idItem];
    } else {
        // Separators are skipped because their id says nothing, and with duplicate ids the first
        // item wins.
        for (const MenuItem& item : m->items)
            if (item.id == idItem && !(item.flags & MF_SEPARATOR))
                found = found ? found : &item;
    }
    if (found == nullptr)
        return 0;
    // cbMax counts the terminator: &Close with a cbMax of 5 is cut to &Clo and returns 4. The &
    // and an accelerator after a tab are copied as stored.
    size_t n = std::min(found->text.size(), static_cast<size_t>(cbMax - 1));
    std::memcpy(lpsz, found->text.data(), n);
    lpsz[n] = '\0';
    return static_cast<int>(n);
}
