// SPDX-License-Identifier: MIT
// Image headers over 32-bit pixels that we own, for XPutImage.
#pragma once

#include <cstdint>

#include <X11/Xlib.h>

namespace platform::x11 {

// A header over pixels 0xAARRGGBB (depth 32) or 0x00RRGGBB (depth 24), `stride` pixels a row,
// in this machine's byte order; Xlib converts them to the server's on the way out.
XImage pixel_image(uint32_t* pixels, int width, int height, int stride, int depth);

}  // namespace platform::x11
