// SPDX-License-Identifier: MIT
// The images of a catalogue row as a cursor theme holds them: every frame at each size a
// desktop asks for.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace platform::cursortheme {

// The sizes of a theme cursor file, in the order the file lists them. A loader (libXcursor,
// libwayland-cursor) takes the size nearest to the one asked for, and on a tie the one listed
// first, so every common size setting finds its own images and compositors neither scale nor
// guess: 32, 64 and 96 are the pictures at 1, 2 and 3 times their pixels, 24 and 48 at three
// quarters and one and a half times (InkPicture.cpp says how). Larger sizes come first, so an
// in-between setting at equal distance gets the larger pictures: 28 gets 32, 40 gets 48, 56
// gets 64 and 80 gets 96; below 24 everything gets 24, above 96 everything 96.
inline constexpr std::array<int, 5> kThemeSizes = {96, 64, 48, 32, 24};

// One image of a theme cursor file: a frame at one size, with its hot spot and the row's frame
// delay in milliseconds.
struct ThemeFrame {
    int size = 0;
    int hot_x = 0;
    int hot_y = 0;
    unsigned delay_ms = 0;
    std::vector<uint32_t> pixels;  // premultiplied ARGB, size x size, top row first
};

// The images of a row, size by size in the order of kThemeSizes, each size with every frame in
// order: the one entry point of the theme writer. A row that moves only while a button is
// held has its resting frame alone. Empty for "(default)" and rows out of range.
std::vector<ThemeFrame> theme_frames(int row);

}  // namespace platform::cursortheme
