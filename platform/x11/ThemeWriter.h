// The current choices as an Xcursor theme, for desktops whose compositor draws the pointer
// from a cursor theme (Wayland sessions) and for people who want the pictures as a theme.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/theme/ThemeCatalogue.h"

namespace platform::x11 {

using theme::ThemeChoices;

// What a theme file of a standard cursor holds: each frame at 32 pixels, then each frame
// pixel-doubled at 64, with its hot spot and the row's frame delay in milliseconds.
struct ThemeFrame {
    int size = 0;
    int hot_x = 0;
    int hot_y = 0;
    unsigned delay_ms = 0;
    std::vector<uint32_t> pixels;  // premultiplied ARGB, size x size, top row first
};
std::vector<ThemeFrame> theme_frames(int row);

// Writes the theme into dir (dir/index.theme, dir/cursors/): every standard cursor whose row
// is not "(default)" under each of its X names (the first a file, the others symlinks to
// it); index.theme names the theme and inherits `inherits`, so every other cursor stays the
// user's. Fills *written with the paths it made, in order; false with *error on a failure.
bool write_theme(const std::string& dir, const std::string& name, const std::string& inherits,
                 const ThemeChoices& choices, std::vector<std::string>* written,
                 std::string* error);

// The theme a plain X client would use now: $XCURSOR_THEME, or "default".
std::string environment_theme();

}  // namespace platform::x11

namespace platform::x11 {

// `tavirune --export-theme DIR`: the saved choices as a theme in DIR, what was written on
// standard output. The exit code: 0, or 1 with the reason on standard error.
int export_theme(const std::string& dir);

}  // namespace platform::x11
