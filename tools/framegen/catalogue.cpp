// SPDX-License-Identifier: MIT
// The generator's art for each catalogue row, matched to the program's rows by first frame id.
#include "catalogue.h"

#include <iterator>
#include <stdexcept>
#include <string>

#include "engine/catalogue.h"

namespace framegen {

namespace {

// In the program's row order, for reading side by side; the first ids are what match them.
const Art kRowArt[] = {
    {10000, {1, 0}, [] { return Frames{plain_arrow(1, 0)}; }},
    {11100, {1, 0}, knot_arrow_frames},
    {11200, {1, 0}, [] { return Frames{knot_arrow_still()}; }},
    {12800, {1, 1}, [] { return Frames{two_tails_arrow()}; }},
    {11500, {0, 0}, dash_arrow_frames},
    {10100, {1, 0}, [] { return Frames{large_arrow_picture()}; }},
    {11600, {1, 0}, [] { return Frames{large_hollow_arrow()}; }},
    {13500, {1, 0}, [] { return Frames{large_frosted_arrow()}; }},
    {11900, {1, 0}, large_hollow_radioactive_frames},
    {11800, {1, 0}, large_radioactive_frames},
    {10300, {0, 0}, radioactive_arrow_frames},
    {10600, {15, 15}, radioactive_hourglass_frames},
    {11000, {17, 20}, bomb_frames, 16, {14, 14}},
    {11300, {0, 0}, tetris_frames},
    {11400, {2, 13}, pacman_frames},
    {12300,
     {16, 16},
     [] {
         // The point passed is the centre of the hot spot's pixel: pixel (16, 16) has its centre
         // at (16.5, 16.5). Keep the two in step when moving either.
         return Frames{large_sizing(0.0, {16.5, 16.5})};
     }},
    {12400,
     {15, 15},
     [] {
         // Here the hot spot is (15, 15), so the point is (15.5, 15.5), as in the two diagonal
         // rows that follow.
         return Frames{large_sizing(90.0, {15.5, 15.5})};
     }},
    {12500,
     {15, 15},
     [] {
         return Frames{large_sizing(45.0, {15.5, 15.5})};
     }},
    {12600,
     {15, 15},
     [] {
         return Frames{large_sizing(-45.0, {15.5, 15.5})};
     }},
    {12200, {16, 16}, [] { return rotating_sizing_frames(0.0); }},
    {12700, {16, 16}, [] { return rotating_sizing_frames(90.0); }},
    {12000, {15, 15}, [] { return radioactive_sizing_frames(0.0, 6); }},
    {12100, {15, 15}, [] { return radioactive_sizing_frames(90.0, 3); }},
    {10400, {15, 15}, [] { return pulsating_sizing_frames(0.0); }},
    {10500, {15, 15}, [] { return pulsating_sizing_frames(90.0); }},
    {10700, {15, 15}, [] { return pulsating_sizing_frames(45.0); }},
    {10800, {15, 15}, [] { return pulsating_sizing_frames(-45.0); }},
    {13000,
     {16, 16},
     [] {
         // The lambda captures nothing, which is what lets it convert to the plain function
         // pointer in Art::draw; its angle and centre must therefore be written out here.
         return flowing_sizing_frames(0.0, {16.5, 16.5});
     }},
    {13200,
     {15, 15},
     [] {
         return flowing_sizing_frames(90.0, {15.5, 15.5});
     }},
    {13300,
     {15, 15},
     [] {
         return flowing_sizing_frames(45.0, {15.5, 15.5});
     }},
    {13400,
     {15, 15},
     [] {
         return flowing_sizing_frames(-45.0, {15.5, 15.5});
     }},
    {13600, {0, 1}, syringe_frames},
    {13700, {5, 25}, [] { return Frames{lightning_bolt()}; }},
    {13800, {4, 30}, [] { return Frames{pencil()}; }},
    {13900, {1, 9}, drill_frames},
    {14000, {1, 0}, hollow_arrow_frames},
    {14100, {1, 0}, frosted_arrow_frames},
    {10002, {15, 15}, [] { return Frames{large_hourglass()}; }},
};
// With one art a row, finding art for every row (catalogue() checks that) also means that no
// art is left over.
static_assert(std::size(kRowArt) == NUM_ANIMS, "one art for each row of the catalogue");

// The fallback pictures that no row draws.
const Art kFallbackArt[] = {
    {10001, {0, 0}, [] { return Frames{ibeam()}; }},
};

// Takes the table by reference so that its length comes from its type. The pointer returned leads
// into that static table, so it stays valid for the whole run; nullptr means no match.
template <size_t N>
const Art* find_art(const Art (&table)[N], std::uint16_t first_id) {
    // The first match wins, so a second entry with the same first id would never be found.
    for (const Art& art : table) {
        if (art.first_id == first_id) {
            return &art;
        }
    }
    return nullptr;
}

// Tells whether some row's run of frames includes the id, not just whether a row starts with it.
bool is_row_frame(std::uint16_t id) {
    for (const ANIMENTRY& entry : AnimTable) {
        // The end is exclusive: a run of 6 frames from 12000 covers 12000 to 12005.
        if (id >= entry.idFirstFrame && id < entry.idFirstFrame + entry.nFrames) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Walks the program's table, so the result follows that order whatever the order of kRowArt.
// Nothing is drawn here; a caller gets the drawing function through `art`.
std::vector<CatalogueRow> catalogue() {
    std::vector<CatalogueRow> rows;
    for (const ANIMENTRY& entry : AnimTable) {
        const Art* art = find_art(kRowArt, entry.idFirstFrame);
        if (art == nullptr) {
            // Stops at the first row without art, naming it, so no partial list is returned.
            throw std::logic_error(std::string(entry.lpszName) + ": no art for frame " +
                                   std::to_string(entry.idFirstFrame));
        }
        // The name is a view of the program's own text, not a copy.
        rows.push_back({entry.lpszName, entry.idFirstFrame, entry.nFrames, art});
    }
    return rows;
}

// Goes through the program's fallback ids and keeps those that need a picture of their own.
std::vector<const Art*> fallbacks_outside_rows() {
    std::vector<const Art*> arts;
    for (std::uint16_t id : FallbackShapeIds) {
        // This id's picture is already made as a frame of some row, so listing it again would make
        // it twice.
        if (is_row_frame(id)) {
            continue;
        }
        const Art* art = find_art(kFallbackArt, id);
        if (art == nullptr) {
            throw std::logic_error("no art for fallback picture " + std::to_string(id));
        }
        arts.push_back(art);
    }
    // Each id kept above found its art, so a smaller count means that an entry of kFallbackArt was
    // not asked for. An id named twice would also make the counts differ.
    if (arts.size() != std::size(kFallbackArt)) {
        throw std::logic_error("art for a fallback picture that the program does not name");
    }
    return arts;
}

}  // namespace framegen
