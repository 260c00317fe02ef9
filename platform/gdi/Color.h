// SPDX-License-Identifier: MIT
// Conversions between COLORREF values and the pixel values that surfaces hold.
#pragma once

#include <cstdint>

#include "platform/gdi/Surface.h"
#include "platform/win16.h"

namespace platform::gdi {

inline constexpr uint32_t kRgbMask = 0x00FFFFFF;

inline constexpr uint32_t rgb_of(COLORREF color) {
    return (uint32_t{GetRValue(color)} << 16) | (uint32_t{GetGValue(color)} << 8) |
           uint32_t{GetBValue(color)};
}

inline constexpr COLORREF colorref_of(uint32_t rgb) {
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// A monochrome surface has no greys: anything at least half bright is white.
inline constexpr uint32_t mono_of(uint32_t rgb) {
    uint32_t sum = ((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF);
    return sum >= 3 * 128 ? 1u : 0u;
}

inline constexpr uint32_t pixel_of(COLORREF color, Surface::Format format) {
    return format == Surface::Format::Mono ? mono_of(rgb_of(color)) : rgb_of(color);
}

inline constexpr COLORREF colorref_of_pixel(uint32_t value, Surface::Format format) {
    if (format == Surface::Format::Mono)
        return value ? RGB(255, 255, 255) : RGB(0, 0, 0);
    return colorref_of(value);
}

inline constexpr uint32_t pixel_mask(Surface::Format format) {
    return format == Surface::Format::Mono ? 1u : kRgbMask;
}

}  // namespace platform::gdi
