// SPDX-License-Identifier: MIT
// The animations whose pictures the generator makes. Names, frame ids, counts and speeds are the
// program's own table (engine/catalogue.h); what the generator adds to each row is its art: how
// the frames are drawn and where their hot spots are.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "cursor_file.h"
#include "drawing.h"

namespace framegen {

// The pictures of one run of frame images, found by the id of its first frame.
struct Art {
    std::uint16_t first_id;
    HotSpot hot;
    Frames (*draw)();
    // A hot spot that takes over from frame `later_from` on (the bomb's burst); 0 when none.
    int later_from = 0;
    HotSpot later_hot = {};

    HotSpot hot_of(int frame) const {
        return later_from > 0 && frame >= later_from ? later_hot : hot;
    }
};

// A row of the program's catalogue with the art that draws it.
struct CatalogueRow {
    std::string_view name;
    std::uint16_t first_id;
    int frame_count;
    const Art* art;
};

// The program's catalogue, row by row in its order. Throws std::logic_error when a row has no
// art, or when some art belongs to no row.
std::vector<CatalogueRow> catalogue();

// The art of the fallback pictures that are no frame of any row (the I-beam's), in the order
// of the program's fallback table. Throws std::logic_error when one of them has no art.
std::vector<const Art*> fallbacks_outside_rows();

}  // namespace framegen
