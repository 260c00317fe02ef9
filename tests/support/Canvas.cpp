// SPDX-License-Identifier: MIT
// A memory DC with its own bitmap.
#include "tests/support/Canvas.h"

#include "platform/gdi/gdi_internal.h"

namespace tavirune::test {

using platform::gdi::Surface;

// Pairs a memory DC with a bitmap selected into it, so that GDI calls on the DC paint pixels which
// surface() then reaches directly. The object the DC held before is kept for the destructor.
// Filling and reading back both go through that surface.
Canvas::Canvas(int width, int height, Surface::Format format) {
    m_dc = CreateCompatibleDC(0);
    m_bitmap = format == Surface::Format::Mono ? CreateBitmap(width, height, 1, 1, nullptr)
                                               : CreateCompatibleBitmap(0, width, height);
    m_previous = SelectObject(m_dc, m_bitmap);
}

Canvas::~Canvas() {
    // The bitmap has to leave the DC first, since GDI does not delete a bitmap that is still
    // selected.
    SelectObject(m_dc, m_previous);
    DeleteDC(m_dc);
    DeleteObject(m_bitmap);
}

Surface& Canvas::surface() const {
    return *platform::gdi::surface_of_bitmap(m_bitmap);
}

void Canvas::fill(uint32_t value) const {
    for (int y = 0; y < surface().height(); ++y)
        for (int x = 0; x < surface().width(); ++x)
            surface().set_pixel(x, y, value);
}

std::vector<std::string> Canvas::picture(uint32_t ink) const {
    std::vector<std::string> rows;
    for (int y = 0; y < surface().height(); ++y) {
        std::string row;
        for (int x = 0; x < surface().width(); ++x)
            row.push_back(surface().pixel(x, y) == ink ? '#' : '.');
        rows.push_back(row);
    }
    return rows;
}

}  // namespace tavirune::test
