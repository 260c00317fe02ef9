// SPDX-License-Identifier: MIT
// A cursor picture as a key: its hot spot and both masks in one byte layout, so that a shape
// block that the program wrote finds the frame picture that it was copied from.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/Host.h"

namespace platform {

// The hot spot's x and y as little-endian 16-bit values (as a shape block's header starts),
// then the AND mask and the XOR mask as a shape block holds them.
constexpr size_t kKeyHotSpot = 0;
constexpr size_t kKeyAndMask = 4;
constexpr size_t kKeyXorMask = kKeyAndMask + sizeof(CursorPicture::and_mask);
constexpr size_t kPictureKeySize = kKeyXorMask + sizeof(CursorPicture::xor_mask);

using PictureKey = std::array<uint8_t, kPictureKeySize>;

inline PictureKey picture_key(const CursorPicture& picture) {
    PictureKey key{};
    key[kKeyHotSpot] = static_cast<uint8_t>(picture.hot_x);
    key[kKeyHotSpot + 1] = static_cast<uint8_t>(picture.hot_x >> 8);
    key[kKeyHotSpot + 2] = static_cast<uint8_t>(picture.hot_y);
    key[kKeyHotSpot + 3] = static_cast<uint8_t>(picture.hot_y >> 8);
    std::copy(picture.and_mask.begin(), picture.and_mask.end(), key.begin() + kKeyAndMask);
    std::copy(picture.xor_mask.begin(), picture.xor_mask.end(), key.begin() + kKeyXorMask);
    return key;
}

inline PictureKey picture_key(const ShapeBlock& block) {
    return picture_key(block.picture());
}

}  // namespace platform
