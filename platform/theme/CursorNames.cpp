// SPDX-License-Identifier: MIT
// The X cursor names under which each standard cursor appears on an X desktop.
#include "platform/theme/CursorNames.h"

#include <array>
#include <vector>

namespace platform::theme {

namespace {

// Indexed like the platform's standard cursors: the seven with shape tables, then the
// cross, the up arrow, the four-way arrow and the empty-icon cursor. One list for both uses:
// the X11 host pushes each picture under every name here, and the theme writer writes it
// under every name here, so that whatever name a program, toolkit or compositor asks for,
// it gets the same picture.
//
// Which name means which cursor, where it is a judgement:
// - X core names first (left_ptr, watch, xterm, sb_h_double_arrow, ...), then the CSS names
//   that GTK, Qt and the Wayland cursor-shape protocol use, then the aliases of older
//   toolkits and themes (size_hor, h_double_arrow, ...).
// - The busy cursors with an arrow (progress, left_ptr_watch, half-busy) count as the
//   Hourglass: there is one busy cursor to choose, and a program that is busy in the
//   background still means "wait".
// - Single-headed edge and corner arrows (n-resize, e-resize, ..., nw-resize) and the window
//   edges a window manager asks for (top_side, bottom_side as N/S; left_side, right_side as
//   W/E; top_left_corner, bottom_right_corner as NW/SE; top_right_corner, bottom_left_corner
//   as NE/SW) are the sizing arrow of their axis: sizing a window there moves its edge along
//   that axis.
// - col-resize and row-resize (dragging a column or row border) are W/E and N/S sizing.
// - Not taken: pointer/hand2 (a link), context-menu, help, copy, alias, no-drop,
//   not-allowed, grab/grabbing, vertical-text, cell, all-scroll/fleur (the four-way arrow is
//   index 9, which the program does not animate): each is a picture of its own that no
//   catalogue row stands for.
const std::array<std::vector<const char*>, kNamedCursorCount>& name_table() {
    static const std::array<std::vector<const char*>, kNamedCursorCount> table = {{
        {"left_ptr", "default", "arrow", "top_left_arrow"},
        {"watch", "wait", "progress", "left_ptr_watch", "half-busy"},
        {"xterm", "text", "ibeam"},
        {"sb_h_double_arrow", "ew-resize", "size_hor", "h_double_arrow", "col-resize", "e-resize",
         "w-resize", "left_side", "right_side", "split_h"},
        {"sb_v_double_arrow", "ns-resize", "size_ver", "v_double_arrow", "double_arrow",
         "row-resize", "n-resize", "s-resize", "top_side", "bottom_side", "split_v"},
        {"top_left_corner", "bottom_right_corner", "nwse-resize", "size_fdiag", "bd_double_arrow",
         "nw-resize", "se-resize"},
        {"top_right_corner", "bottom_left_corner", "nesw-resize", "size_bdiag", "fd_double_arrow",
         "ne-resize", "sw-resize"},
        {"crosshair", "cross", "tcross"},
        {"center_ptr", "up-arrow", "up_arrow"},
        {"fleur", "move", "all-scroll", "size_all"},
        {"icon"},
    }};
    return table;
}

}  // namespace

std::span<const char* const> cursor_names(int std_index) {
    if (std_index < 0 || std_index >= kNamedCursorCount)
        return {};
    const auto& names = name_table()[static_cast<size_t>(std_index)];
    return {names.data(), names.size()};
}

int std_index_for_name(std::string_view name) {
    for (int i = 0; i < kNamedCursorCount; ++i) {
        for (const char* candidate : cursor_names(i)) {
            if (name == candidate)
                return i;
        }
    }
    return -1;
}

}  // namespace platform::theme
