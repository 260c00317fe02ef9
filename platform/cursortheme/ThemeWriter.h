// The current choices as an Xcursor theme, for desktops whose compositor draws the pointer
// from a cursor theme (Wayland sessions) and for people who want the pictures as a theme.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/theme/ThemeCatalogue.h"

namespace platform::cursortheme {

using theme::ThemeChoices;

// The Comment= line of every theme Tavirune writes, by which its own folders are known.
constexpr const char* kThemeComment = "Tavirune's cursor pictures";

// What write_theme did.
struct ThemeWritten {
    std::vector<std::string> files;    // the cursor files and names of ours, then index.theme
    int inherited = 0;                 // cursors of the inherited theme linked in
    std::vector<std::string> removed;  // what an earlier write left that this one does not have
};

// Writes the theme into dir (dir/index.theme, dir/cursors/): every standard cursor whose row
// is not "(default)" under each of its names (the first a file, the others symlinks to it),
// and every other cursor of the inherited theme as a link to its file; index.theme names the
// theme and inherits `inherits` as well, so every other cursor stays the user's. Whatever an
// earlier write left in cursors/ that this one does not have is removed. False with *error
// on a failure.
bool write_theme(const std::string& dir, const std::string& name, const std::string& inherits,
                 const ThemeChoices& choices, ThemeWritten* written, std::string* error);

// The theme a plain X client would use now: $XCURSOR_THEME, or "default".
std::string environment_theme();

}  // namespace platform::cursortheme
