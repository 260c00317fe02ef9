// SPDX-License-Identifier: MIT
// A cursor picture as the four inks of its masks, and the same picture drawn at another size
// without a colour that is not its own.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Host.h"

namespace platform::cursortheme {

// What one pixel of a monochrome cursor does to the screen beneath it.
enum class Ink : uint8_t { Transparent, Black, White, Inverted };

// A square picture of inks with its hot spot.
struct InkPicture {
    int size = 0;
    int hot_x = 0;
    int hot_y = 0;
    std::vector<Ink> inks;  // size x size, top row first

    Ink at(int x, int y) const { return inks[static_cast<size_t>(y) * size + x]; }
};

// The inks of a 32x32 cursor picture.
InkPicture ink_picture(const CursorPicture& picture);

// The picture drawn at `size` pixels. A whole multiple of the picture's size repeats every
// pixel and multiplies the hot spot. Three quarters and one and a half times its size (the
// picture's size a multiple of 4) fold or widen its rows and columns as InkPicture.cpp
// explains: no pixel gets an ink the picture does not have, no one-pixel line vanishes, and
// the hot spot stays on the pixel that the source's hot-spot pixel became. Any other size is
// a bug of the caller.
InkPicture scaled_picture(const InkPicture& picture, int size);

// The picture as a theme image: premultiplied ARGB, top row first. Inverted ink, which a
// theme image cannot show, becomes the checker of platform/theme/CursorInk.h at this
// picture's own pixels, so it is as fine at every size.
std::vector<uint32_t> argb_pixels(const InkPicture& picture);

}  // namespace platform::cursortheme
