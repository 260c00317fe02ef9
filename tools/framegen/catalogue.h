// The animations the program offers: names, frame ids, counts, speeds and hot spots.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "cursor_file.h"

namespace framegen {

struct CatalogueRow {
    std::string_view name;
    std::uint16_t first_id;
    int frame_count;
    int ticks_per_frame;
    HotSpot hot;
    // A hot spot that takes over from frame `later_from` on (the bomb's burst); 0 when none.
    int later_from = 0;
    HotSpot later_hot = {};

    HotSpot hot_of(int frame) const {
        return later_from > 0 && frame >= later_from ? later_hot : hot;
    }
};

constexpr int kCatalogueSize = 38;
extern const std::array<CatalogueRow, kCatalogueSize> kCatalogue;

// The I-beam's stand-in picture is a frame resource of its own that belongs to no row.
constexpr std::uint16_t kIBeamFallbackId = 10001;
constexpr HotSpot kIBeamFallbackHot = {0, 0};

}  // namespace framegen
