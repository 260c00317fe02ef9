// The images of a catalogue row as a cursor theme holds them: every frame at each size a
// desktop asks for.
#pragma once

#include <cstdint>
#include <vector>

namespace platform::cursortheme {

// One image of a theme cursor file: a frame at one size, with its hot spot and the row's frame
// delay in milliseconds.
struct ThemeFrame {
    int size = 0;
    int hot_x = 0;
    int hot_y = 0;
    unsigned delay_ms = 0;
    std::vector<uint32_t> pixels;  // premultiplied ARGB, size x size, top row first
};

// The images of a row, size by size (32 first, then 64), each size with every frame in order.
// A row that moves only while a button is held has its resting frame alone. Empty for
// "(default)" and rows out of range.
std::vector<ThemeFrame> theme_frames(int row);

}  // namespace platform::cursortheme
