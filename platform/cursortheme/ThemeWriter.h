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

// Writes the theme into dir (dir/index.theme, dir/cursors/): every standard cursor whose row
// is not "(default)" under each of its X names (the first a file, the others symlinks to
// it); index.theme names the theme and inherits `inherits`, so every other cursor stays the
// user's. Fills *written with the paths it made, in order; false with *error on a failure.
bool write_theme(const std::string& dir, const std::string& name, const std::string& inherits,
                 const ThemeChoices& choices, std::vector<std::string>* written,
                 std::string* error);

// The theme a plain X client would use now: $XCURSOR_THEME, or "default".
std::string environment_theme();

}  // namespace platform::cursortheme
