// What a host feeds into the window manager: pointer, buttons, keys and window-manager requests.
#pragma once

#include "platform/win16.h"

namespace platform::input {

// The pointer moved to a point on the screen.
void pointer_moved(int x, int y);
// A pointer button (VK_LBUTTON, VK_RBUTTON) went down or up at the pointer's position.
void button_changed(int vkey, bool down);
// A key went down or up; VK_MENU is the Alt key.
void key_changed(int vkey, bool down);
// The desktop's window manager asks a top-level window to close, minimise or restore.
void close_requested(HWND hwnd);
void minimize_requested(HWND hwnd);
void restore_requested(HWND hwnd);
// The cursor on screen changed by someone else's doing (a real desktop reports this).
void screen_cursor_changed(HCURSOR hcur);

POINT pointer();

}  // namespace platform::input
