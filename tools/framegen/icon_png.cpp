// SPDX-License-Identifier: MIT
// tavirune-icon-png: the program's icon file as a PNG for the desktop's icon theme, each pixel
// made a square of SCALE pixels, so that the larger sizes stay as sharp as the original.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "cursor_file.h"

namespace {

// Transparent pixels stay transparent. A pixel that would invert the screen has nothing to
// invert in an icon theme, so it becomes the same 50 % checker the X11 host shows for it
// (black where x + y is even).
void put_ink(png_byte* rgba, framegen::Ink ink, int x, int y) {
    const bool white =
        ink == framegen::Ink::White || (ink == framegen::Ink::Inverted && (x + y) % 2 != 0);
    const png_byte level = white ? 255 : 0;
    rgba[0] = rgba[1] = rgba[2] = level;
    rgba[3] = ink == framegen::Ink::Transparent ? 0 : 255;
}

}  // namespace

int main(int argc, char** argv) {
    const int scale = argc == 4 ? std::atoi(argv[3]) : 0;
    if (scale < 1 || scale > 16) {
        std::fprintf(stderr, "usage: %s <icon.ico> <out.png> <scale 1..16>\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    const std::optional<framegen::Canvas> icon = framegen::decode_icon(bytes);
    if (!icon) {
        std::fprintf(stderr, "tavirune-icon-png: %s is not a 32x32 two-colour icon\n", argv[1]);
        return 1;
    }

    const int size = framegen::kSize * scale;
    std::vector<png_byte> pixels(static_cast<size_t>(size) * static_cast<size_t>(size) * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            put_ink(&pixels[(static_cast<size_t>(y) * static_cast<size_t>(size) +
                             static_cast<size_t>(x)) *
                            4],
                    icon->at(x / scale, y / scale), x / scale, y / scale);
        }
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(size);
    image.height = static_cast<png_uint_32>(size);
    image.format = PNG_FORMAT_RGBA;
    const int ok = png_image_write_to_file(&image, argv[2], 0, pixels.data(), size * 4, nullptr);
    png_image_free(&image);
    if (!ok) {
        std::fprintf(stderr, "tavirune-icon-png: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
