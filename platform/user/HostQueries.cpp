// SPDX-License-Identifier: MIT
// What a host may ask of the window manager: how its top-level windows look, which cursor is
// which, and where on the screen the parts are that a user clicks.
#include "platform/Input.h"
#include "platform/Rects.h"
#include "platform/user/Cursors.h"
#include "platform/user/User.h"

namespace platform::query {

namespace {

using user::Window;

// An empty rectangle means that the part does not exist. It stays at zero, because moving it would
// give it a position on the screen.
RECT offset(const RECT& r, POINT by) {
    if (is_empty(r))
        return RECT{0, 0, 0, 0};
    return RECT{r.left + by.x, r.top + by.y, r.right + by.x, r.bottom + by.y};
}

}  // namespace

// Fills a snapshot for one top-level window; a child or an unknown handle gives nullopt. The
// surface pointer is borrowed from the window, so it must not be kept beyond the window's life.
std::optional<WindowView> top_level(HWND hwnd) {
    Window* w = user::window(hwnd);
    if (w == nullptr || w->parent != 0)
        return std::nullopt;
    WindowView view;
    view.hwnd = hwnd;
    view.title = w->title;
    view.style = w->style;
    view.visible = w->visible;
    view.minimized = w->minimized;
    view.closing = w->destroying;
    view.enabled = w->enabled;
    // The owner may be a child window, so its top-level window is reported instead.
    const Window* owner = user::top_level_of(user::window(w->owner));
    view.owner = owner != nullptr ? owner->hwnd : 0;
    view.rect = w->rect;
    view.frame_width = user::frame_width(w);
    view.surface = w->surface.get();
    view.surface_origin = user::surface_origin_on_screen(w);
    if (w->minimized && !host().draws_own_frames())
        view.icon_rect = user::icon_rect_on_screen(w);
    CursorPicture icon;
    // A class without a usable icon leaves view.icon unset.
    if (w->cls != nullptr && user::icon_picture(w->cls->wc.hIcon, &icon))
        view.icon = icon;
    return view;
}

std::vector<HWND> top_levels() {
    return user::state().z_order;
}

HWND pointer_top_level() {
    const Window* top = user::top_level_of(user::window(user::state().pointer_window));
    return top != nullptr ? top->hwnd : 0;
}

HCURSOR standard_cursor(int index) {
    return user::std_cursor_handle(index);
}

int standard_cursor_index(HCURSOR hcur) {
    // Searches every standard slot, while user::std_index_of stops after seven, so 7 to 10 are
    // possible results here.
    for (int i = 0; i < kStandardCursorCount && hcur != 0; ++i) {
        if (user::std_cursor_handle(i) == hcur)
            return i;
    }
    return -1;
}

bool cursor_picture(HCURSOR hcur, CursorPicture* out) {
    return user::cursor_picture(hcur, out);
}

RECT menu_bar_item_rect(HWND hwnd, int index) {
    Window* w = user::window(hwnd);
    if (w == nullptr || w->parent != 0)
        return RECT{0, 0, 0, 0};
    RECT on_screen = user::window_rect_on_screen(w);
    // Menu bar items are measured from the window's corner, so the window's origin is added and
    // not the client area's.
    return offset(user::menu_item_rect(w, index), POINT{on_screen.left, on_screen.top});
}

HWND open_popup_menu() {
    return user::open_popup();
}

HMENU popup_menu(HWND popup) {
    return user::popup_menu_of(popup);
}

RECT popup_item_rect(HWND popup, int index) {
    Window* w = user::window(popup);
    if (w == nullptr)
        return RECT{0, 0, 0, 0};
    // Popup items are measured from the client area, which lies inside the popup's border.
    return offset(user::popup_item_rect(popup, index), user::client_origin_on_screen(w));
}

RECT box_button_rect(HWND box, int id) {
    Window* w = user::window(box);
    if (w == nullptr)
        return RECT{0, 0, 0, 0};
    return offset(user::box_button_rect(box, id), user::client_origin_on_screen(w));
}

}  // namespace platform::query
