// SPDX-License-Identifier: MIT
// Pixel work shared by the GDI calls: where a DC draws, raster operations, fills, blits, lines.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/gdi/ObjectTable.h"
#include "platform/gdi/Surface.h"
#include "platform/win16.h"

namespace platform::gdi {

// Where a DC's drawing lands: its surface, the shift from the caller's coordinates to the
// surface's, and the part of the surface it may touch (surface coordinates, never outside it).
struct Target {
    DeviceContext* dc = nullptr;
    Surface* surface = nullptr;
    POINT origin{0, 0};
    RECT clip{0, 0, 0, 0};

    Surface::Format format() const { return surface->format(); }
    uint32_t pixel_of(COLORREF color) const;
    // The part of a rectangle in the caller's coordinates that may be drawn, in surface
    // coordinates; empty (right <= left or bottom <= top) when nothing may.
    RECT to_device(const RECT& logical) const;
    // Narrows the clip to a rectangle in the caller's coordinates.
    void restrict_to(const RECT& logical);
};

std::optional<Target> target_of(HDC hdc);

// The 8-bit index of a ternary raster operation is its truth table: bit (P << 2 | S << 1 | D)
// of the index is the result for those pattern, source and destination bits.
constexpr uint8_t rop_index(DWORD rop) {
    return static_cast<uint8_t>((rop >> 16) & 0xFF);
}
constexpr bool rop_uses_source(uint8_t index) {
    return ((index >> 2) ^ index) & 0x33;
}
constexpr bool rop_uses_pattern(uint8_t index) {
    return ((index >> 4) ^ index) & 0x0F;
}
constexpr uint32_t apply_rop(uint8_t index, uint32_t p, uint32_t s, uint32_t d) {
    uint32_t result = 0;
    for (int term = 0; term < 8; ++term) {
        if ((index >> term) & 1)
            result |= ((term & 4) ? p : ~p) & ((term & 2) ? s : ~s) & ((term & 1) ? d : ~d);
    }
    return result;
}

// The brush as a pattern value for the target, or nothing for a hollow or unknown brush.
std::optional<uint32_t> pattern_of(const Target& target, HBRUSH brush);

// Applies a raster operation that reads no source over a rectangle in the caller's
// coordinates (right and bottom excluded).
void fill(const Target& target, const RECT& logical, uint8_t index, uint32_t pattern);

// BitBlt's body; src may be null only when the operation reads no source.
bool blit(const Target& dst, int x, int y, int width, int height, const Target* src, int x_src,
          int y_src, DWORD rop);

// Sets one pixel (caller's coordinates) when the clip allows it.
void plot(const Target& target, int x, int y, uint32_t value);

// Draws from one point towards another with a pen, the end point left out.
void draw_line(const Target& target, const Pen& pen, POINT from, POINT to);

}  // namespace platform::gdi
