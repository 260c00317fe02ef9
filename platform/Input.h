// SPDX-License-Identifier: MIT
// What a host feeds into the core (pointer, buttons, keys and window-manager requests) and
// what it asks the core (how its windows look and where their parts are). With
// platform/Host.h, all a host sees of the core (docs/ARCHITECTURE.md).
#pragma once

#include <optional>
#include <vector>

#include "platform/Host.h"
#include "platform/win16.h"

namespace platform::input {

// The pointer moved to a point on the screen.
void pointer_moved(int x, int y);
// A pointer button (VK_LBUTTON, VK_RBUTTON) went down or up at the pointer's position.
void button_changed(int vkey, bool down);
// A button went down or up somewhere on the desktop, over our windows or not: only what
// GetAsyncKeyState reports follows it, no window hears of it.
void button_sampled(int vkey, bool down);
// A key went down or up; VK_MENU is the Alt key.
void key_changed(int vkey, bool down);
// The desktop's window manager asks a top-level window to close, minimise or restore.
void close_requested(HWND hwnd);
void minimize_requested(HWND hwnd);
void restore_requested(HWND hwnd);
// The desktop's window manager moved a top-level window: its surface's top-left pixel is now
// at this point on the screen. The window's rectangle follows, so that its menus and boxes
// open where the user sees it.
void window_moved(HWND hwnd, POINT surface_origin);
// The cursor on screen changed by someone else's doing (a real desktop reports this).
void screen_cursor_changed(HCURSOR hcur);

POINT pointer();

}  // namespace platform::input

namespace platform::query {

// How a top-level window looks now; nothing for a handle that is no top-level window.
std::optional<WindowView> top_level(HWND hwnd);
// The top-level windows, bottom of the stack first.
std::vector<HWND> top_levels();
// The top-level window of the window that has the pointer (the one under it, or the one
// that captured it), or 0.
HWND pointer_top_level();

// The standard cursor with this index (StdCursor, up to kStandardCursorCount), or 0; and
// which one a handle is, or -1.
HCURSOR standard_cursor(int index);
int standard_cursor_index(HCURSOR hcur);
// The picture that a cursor or icon handle shows: a standard cursor's from its shape block.
bool cursor_picture(HCURSOR hcur, CursorPicture* out);

// Where the parts that a user clicks are, on the screen; empty rectangles where there is
// no such part.
// An item of a window's menu bar, by position.
RECT menu_bar_item_rect(HWND hwnd, int index);
// The popup menu that is open, its menu, and the row of one of its items, by position.
HWND open_popup_menu();
HMENU popup_menu(HWND popup);
RECT popup_item_rect(HWND popup, int index);
// The push button of a message box that answers with this id.
RECT box_button_rect(HWND box, int id);

}  // namespace platform::query
