// SPDX-License-Identifier: MIT
// Measures and draws one line of text in a realised font.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/gdi/FontEngine.h"
#include "platform/gdi/Raster.h"

namespace platform::gdi {

struct TextStyle {
    uint32_t ink = 0;
    // Filled behind the line's cell box when set (the OPAQUE background mode).
    std::optional<uint32_t> background;
    bool expand_tabs = false;
    // Indices of characters drawn underlined (mnemonic prefixes).
    const std::vector<size_t>* underlined = nullptr;
};

// The width of a line; tabs go to the next stop of eight average characters when expanded.
int text_width(FontFace& face, std::string_view text, bool expand_tabs = false);

// Draws a line with the top-left of its cell box at (x, y), in the target's coordinates,
// touching nothing outside that box.
void draw_text(const Target& target, FontFace& face, int x, int y, std::string_view text,
               const TextStyle& style);

// The realised face of a DC's selected font.
FontFace* face_of_dc(const DeviceContext& dc);

}  // namespace platform::gdi
