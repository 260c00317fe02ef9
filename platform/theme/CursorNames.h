// SPDX-License-Identifier: MIT
// The X cursor names under which each standard cursor appears on an X desktop.
#pragma once

#include <span>
#include <string_view>

namespace platform::theme {

// As many standard cursors as the platform has; the first seven are the ones the program
// animates, in the platform's order (Arrow, Hourglass, I-Beam, the four sizing arrows).
constexpr int kNamedCursorCount = 11;

// Every name that clients ask the cursor theme for when they mean this standard cursor: the
// core cursor-font name first, then the CSS name and the aliases that themes commonly carry.
// Empty for an index out of range.
std::span<const char* const> cursor_names(int std_index);

// The standard cursor a cursor name stands for, or -1 when it is none of them.
int std_index_for_name(std::string_view name);

}  // namespace platform::theme
