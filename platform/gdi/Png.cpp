// SPDX-License-Identifier: MIT
// Surfaces to and from PNG files, for screenshots and golden pictures.
#include "platform/gdi/Png.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace platform::gdi {

// Turns a surface into an 8-bit PNG and back through libpng's simplified png_image calls. Both
// directions go through a tightly packed byte buffer, because a surface keeps each pixel in a
// 32-bit word. Writing refuses an empty surface before touching the file and stores one gray byte
// or three RGB bytes a pixel. Reading yields an RGB surface whatever was stored, so a monochrome
// picture does not come back as monochrome.
bool write_png(const Surface& surface, const std::string& path) {
    if (surface.width() <= 0 || surface.height() <= 0)
        return false;
    const bool mono = surface.format() == Surface::Format::Mono;
    const size_t channels = mono ? 1 : 3;
    const size_t stride = channels * static_cast<size_t>(surface.width());
    std::vector<png_byte> bytes(stride * static_cast<size_t>(surface.height()));
    for (int y = 0; y < surface.height(); ++y) {
        png_byte* out = &bytes[stride * static_cast<size_t>(y)];
        const uint32_t* row = surface.row(y);
        for (int x = 0; x < surface.width(); ++x) {
            if (mono) {
                *out++ = row[x] ? 255 : 0;
            } else {
                *out++ = static_cast<png_byte>(row[x] >> 16);
                *out++ = static_cast<png_byte>(row[x] >> 8);
                *out++ = static_cast<png_byte>(row[x]);
            }
        }
    }
    png_image image;
    // libpng expects the structure zeroed, with only the version set, before its first use.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(surface.width());
    image.height = static_cast<png_uint_32>(surface.height());
    image.format = mono ? PNG_FORMAT_GRAY : PNG_FORMAT_RGB;
    int ok = png_image_write_to_file(&image, path.c_str(), 0, bytes.data(),
                                     static_cast<png_int_32>(stride), nullptr);
    png_image_free(&image);
    return ok != 0;
}

std::optional<Surface> read_png(const std::string& path) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return std::nullopt;
    // The format has to be set between the two read calls: it tells libpng what to convert to, and
    // PNG_IMAGE_SIZE works out the buffer size from it.
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
    // Transparent parts come out as if over black; pictures here are written without alpha.
    const png_color black{0, 0, 0};
    // Stride 0 asks for rows without padding, the layout that PNG_IMAGE_ROW_STRIDE describes
    // below.
    if (!png_image_finish_read(&image, &black, bytes.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    Surface surface(static_cast<int>(image.width), static_cast<int>(image.height),
                    Surface::Format::Rgb);
    const size_t stride = PNG_IMAGE_ROW_STRIDE(image);
    for (int y = 0; y < surface.height(); ++y) {
        const png_byte* in = &bytes[stride * static_cast<size_t>(y)];
        uint32_t* row = surface.row(y);
        // Bytes FF 80 00 become 0x00FF8000, undoing the shifts in write_png.
        for (int x = 0; x < surface.width(); ++x, in += 3)
            row[x] = (uint32_t{in[0]} << 16) | (uint32_t{in[1]} << 8) | in[2];
    }
    png_image_free(&image);
    return surface;
}

}  // namespace platform::gdi
