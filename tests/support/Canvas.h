// SPDX-License-Identifier: MIT
// A memory DC with its own bitmap, for painting into with GDI and reading back pixel by pixel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/Surface.h"
#include "platform/win16.h"

namespace tavirune::test {

// Colours the tests paint with, as a colour canvas's pixels hold them.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kLightGrey = 0xC0C0C0;
constexpr uint32_t kInvertedGrey = 0x3F3F3F;  // light grey inverted

class Canvas {
public:
    // A colour canvas like the screen's (Rgb), or a monochrome one (Mono).
    Canvas(int width, int height, platform::gdi::Surface::Format format);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC dc() const { return m_dc; }
    platform::gdi::Surface& surface() const;
    uint32_t at(int x, int y) const { return surface().pixel(x, y); }
    void fill(uint32_t value) const;
    // The picture as text, '#' where a pixel equals ink and '.' elsewhere.
    std::vector<std::string> picture(uint32_t ink) const;

private:
    HDC m_dc = 0;
    HBITMAP m_bitmap = 0;
    HGDIOBJ m_previous = 0;
};

}  // namespace tavirune::test
