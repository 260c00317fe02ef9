// SPDX-License-Identifier: MIT
// Image headers over 32-bit pixels that we own, for XPutImage.
#include "platform/x11/PixelImage.h"

namespace platform::x11 {

namespace {

int host_byte_order() {
    const uint16_t probe = 1;
    // The first byte in memory of a 16-bit 1 is 1 only on a little-endian machine.
    return *reinterpret_cast<const uint8_t*>(&probe) == 1 ? LSBFirst : MSBFirst;
}

}  // namespace

XImage pixel_image(uint32_t* pixels, int width, int height, int stride, int depth) {
    XImage image{};
    image.width = width;
    image.height = height;
    image.format = ZPixmap;
    // The header borrows the pixels: they must outlive its use, and XDestroyImage must not be
    // called on it, as that would free them.
    image.data = reinterpret_cast<char*>(pixels);
    image.byte_order = host_byte_order();
    image.bitmap_unit = 32;
    image.bitmap_bit_order = host_byte_order();
    image.bitmap_pad = 32;
    image.depth = depth;
    image.bytes_per_line = stride * 4;
    image.bits_per_pixel = 32;
    image.red_mask = 0x00FF0000;
    image.green_mask = 0x0000FF00;
    image.blue_mask = 0x000000FF;
    // Fills in the function pointers that Xlib works through, from the fields set above.
    XInitImage(&image);
    return image;
}

}  // namespace platform::x11
