// The X cursor names under which each standard cursor appears on an X desktop.
#include "platform/x11/CursorNames.h"

#include <array>
#include <vector>

namespace platform::x11 {

namespace {

// Indexed like the platform's standard cursors: the seven with shape tables, then the
// cross, the up arrow, the four-way arrow and the empty-icon cursor.
const std::array<std::vector<const char*>, kNamedCursorCount>& name_table() {
    static const std::array<std::vector<const char*>, kNamedCursorCount> table = {{
        {"left_ptr", "default", "arrow", "top_left_arrow"},
        {"watch", "wait"},
        {"xterm", "text", "ibeam"},
        {"sb_h_double_arrow", "ew-resize", "size_hor", "h_double_arrow"},
        {"sb_v_double_arrow", "ns-resize", "size_ver", "v_double_arrow", "double_arrow"},
        {"top_left_corner", "bottom_right_corner", "nwse-resize", "size_fdiag", "bd_double_arrow"},
        {"top_right_corner", "bottom_left_corner", "nesw-resize", "size_bdiag", "fd_double_arrow"},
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

}  // namespace platform::x11
