// SPDX-License-Identifier: MIT
// How a shape block's two masks become the colours of an X cursor, and how a theme cursor
// is drawn down into a shape block.
#pragma once

#include <array>
#include <cstdint>

#include "platform/Host.h"

namespace platform::theme {

constexpr int kCursorSize = 32;

// A 32x32 cursor picture as X wants it: premultiplied ARGB, top row first.
using CursorPixels = std::array<uint32_t, kCursorSize * kCursorSize>;

// The colour of one pixel with these mask bits. Black and white are themselves and a
// transparent pixel shows the screen. An X cursor cannot invert the screen under it, so an
// inverted pixel becomes a 50 % checker of black and white (black where x + y is even):
// whatever the background, half of such a stroke contrasts with it, so thin inverted lines
// such as an I-beam's stem stay visible on light, dark and busy backgrounds alike.
uint32_t ink(bool and_bit, bool xor_bit, int x, int y);

// The picture of a 32x32 AND mask and XOR mask (4 bytes a row, top row first).
CursorPixels pixels_from_masks(const uint8_t* and_mask, const uint8_t* xor_mask);

// A theme cursor's picture: premultiplied ARGB, top row first.
struct ArgbImage {
    int width = 0;
    int height = 0;
    int hot_x = 0;
    int hot_y = 0;
    const uint32_t* pixels = nullptr;
};

// A picture drawn into a shape block as a 32x32 monochrome cursor: pictures larger than 32
// pixels are scaled down (averaging the pixels each target pixel covers) and placed at the
// top left; a pixel at least half opaque becomes white when its colour is light and black
// when it is dark; the rest is transparent.
ShapeBlock block_from_image(const ArgbImage& image);

}  // namespace platform::theme
