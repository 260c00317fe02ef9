// SPDX-License-Identifier: MIT
// A rectangle of pixels that device contexts draw into: a window's backing store or a bitmap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::gdi {

// Colour surfaces hold 0x00RRGGBB per pixel. Monochrome surfaces hold 0 (black) or 1 (white)
// per pixel; they are expanded from and packed into 1-bit rows only at their edges.
class Surface {
public:
    enum class Format { Mono, Rgb };

    Surface(int width, int height, Format format)
        : m_width(width < 0 ? 0 : width),
          m_height(height < 0 ? 0 : height),
          m_format(format),
          m_pixels(static_cast<size_t>(m_width) * static_cast<size_t>(m_height),
                   format == Format::Mono ? 0u : 0u) {}

    int width() const { return m_width; }
    int height() const { return m_height; }
    Format format() const { return m_format; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }

    uint32_t pixel(int x, int y) const { return m_pixels[index(x, y)]; }
    void set_pixel(int x, int y, uint32_t value) { m_pixels[index(x, y)] = value; }
    const uint32_t* row(int y) const { return &m_pixels[index(0, y)]; }
    uint32_t* row(int y) { return &m_pixels[index(0, y)]; }

private:
    size_t index(int x, int y) const {
        return static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x);
    }

    int m_width = 0;
    int m_height = 0;
    Format m_format = Format::Rgb;
    std::vector<uint32_t> m_pixels;
};

}  // namespace platform::gdi
