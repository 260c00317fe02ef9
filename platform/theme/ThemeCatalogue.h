// SPDX-License-Identifier: MIT
// The program's catalogue and frame pictures as a host sees them when it writes them as a
// cursor theme: plain values, read from the program's own table and resources.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "platform/Host.h"

namespace platform::theme {

// One row of the catalogue, as a theme needs it.
struct ThemeRow {
    std::string name;
    int frames = 0;              // pictures in the row
    unsigned delay_ms = 0;       // how long each stays on screen: its ticks x 50 ms
    bool button_driven = false;  // moves only while a button is held
};

// How many rows the catalogue has; row 0 is "(default)".
int row_count();
// A row, or nothing for an index out of range.
std::optional<ThemeRow> row(int index);
// Frame k of a row, masks top row first; nothing out of range.
std::optional<CursorPicture> frame_picture(int row, int frame);

// The catalogue row chosen for each of the seven standard cursors; 0 is "(default)".
using ThemeChoices = std::array<int, 7>;
// The choices kept in the settings file in this folder: a row past the catalogue counts as
// "(default)"; all "(default)" when the file is missing or short, and when it is no regular
// file (a FIFO, a folder) or cannot be read, which problem then tells in a line that starts
// with the file's path ("/home/u/.config/tavirune/TAVIRUNE.DAT is a FIFO, not a regular
// file"); problem is empty otherwise.
ThemeChoices read_saved_choices(const std::string& settings_dir, std::string* problem = nullptr);

}  // namespace platform::theme
