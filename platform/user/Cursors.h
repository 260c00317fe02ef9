// SPDX-License-Identifier: MIT
// Cursors and icons: the standard cursors with their shape blocks, made and loaded cursors,
// the desktop-wide current cursor and the pointer buttons.
#pragma once

#include <cstdint>

#include "platform/Host.h"
#include "platform/win16.h"

namespace platform::user {

// The standard cursors' indices, the pictures and the shape blocks are the values that the
// hosts see too (platform/Host.h).
using platform::CursorPicture;
using platform::kStandardCursorCount;
using platform::ShapeBlock;
using enum platform::StdCursor;

void start_cursors();
void stop_cursors();

// The standard cursor with a platform id (32512 ...), its handle and back.
HCURSOR standard_cursor(int id);
// Index 0..6 of a standard cursor handle in the order above, or -1.
int std_index_of(HCURSOR hcur);
HCURSOR std_cursor_handle(int std_index);

void* lock_shape_block(HGLOBAL h);
BOOL unlock_shape_block(HGLOBAL h);
// The bytes of a standard cursor's block, whether or not it can be locked.
uint8_t* shape_block(int std_index);

// What the display shows for a cursor handle: from the shape block for a standard cursor,
// from its own bits otherwise. False for a handle that is no cursor.
bool cursor_picture(HCURSOR hcur, CursorPicture* out);
// The icon's 32x32 picture (AND mask and XOR mask as for a cursor).
bool icon_picture(HICON hicon, CursorPicture* out);
// Parses a single-image .cur or .ico file of 32x32 at 1 bit per pixel.
bool parse_cursor_file(const uint8_t* data, size_t size, CursorPicture* out);

// Tells the host about shape blocks whose bytes changed since the last call.
void publish_shape_changes();

// The pointer buttons as input reports them, for GetAsyncKeyState.
void note_button(int vkey, bool down);
bool button_is_down(int vkey);

// The cursor on screen changed without SetCursor (a real desktop reports this).
void set_current_cursor_from_screen(HCURSOR hcur);

size_t live_created_cursors();

}  // namespace platform::user
