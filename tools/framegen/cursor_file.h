// SPDX-License-Identifier: MIT
// The byte layouts of the pictures on disk: 32×32 monochrome .cur and .ico images.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "canvas.h"

namespace framegen {

// Every 32×32 monochrome image is this long: 6-byte file header, one 16-byte directory entry,
// a 40-byte bitmap header, a 2-colour table, then the XOR and AND masks of 128 bytes each.
constexpr std::size_t kImageFileSize = 326;
constexpr std::size_t kXorMaskOffset = 70;
constexpr std::size_t kAndMaskOffset = 198;

struct HotSpot {
    int x = 0;
    int y = 0;
    bool operator==(const HotSpot&) const = default;
};

// A cursor file (type 2). Transparent pixels need the AND bit, white and inverted the XOR bit.
std::vector<std::uint8_t> encode_cursor(const Canvas& picture, HotSpot hot);
// An icon file (type 1) with a 2-colour image: the colour bitmap comes first, as in a cursor.
std::vector<std::uint8_t> encode_icon(const Canvas& picture);

struct DecodedCursor {
    Canvas picture;
    HotSpot hot;
};
// Reads back a file written by encode_cursor; nothing when the bytes are not such a file.
std::optional<DecodedCursor> decode_cursor(std::span<const std::uint8_t> bytes);
// Reads back the picture of a file written by encode_icon.
std::optional<Canvas> decode_icon(std::span<const std::uint8_t> bytes);

}  // namespace framegen
