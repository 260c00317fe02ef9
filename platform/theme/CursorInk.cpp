// SPDX-License-Identifier: MIT
// How a shape block's two masks become the colours of an X cursor, and how a theme cursor
// is drawn down into a shape block.
#include "platform/theme/CursorInk.h"

#include <algorithm>

namespace platform::theme {

namespace {

constexpr uint32_t kOpaqueBlack = 0xFF000000u;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
constexpr uint32_t kTransparent = 0x00000000u;

// The average of the source pixels that one target pixel covers, channel by channel.
uint32_t average(const ArgbImage& image, int x0, int y0, int x1, int y1) {
    uint64_t sum[4] = {0, 0, 0, 0};
    uint64_t count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            uint32_t p = image.pixels[static_cast<size_t>(y) * image.width + x];
            for (int c = 0; c < 4; ++c)
                sum[c] += (p >> (8 * c)) & 0xFF;
            ++count;
        }
    }
    if (count == 0)
        return kTransparent;
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c)
        out |= static_cast<uint32_t>((sum[c] + count / 2) / count) << (8 * c);
    return out;
}

}  // namespace

uint32_t ink(bool and_bit, bool xor_bit, int x, int y) {
    if (!and_bit)
        return xor_bit ? kOpaqueWhite : kOpaqueBlack;
    if (!xor_bit)
        return kTransparent;
    return ((x + y) & 1) == 0 ? kOpaqueBlack : kOpaqueWhite;
}

CursorPixels pixels_from_masks(const uint8_t* and_mask, const uint8_t* xor_mask) {
    CursorPixels pixels{};
    for (int y = 0; y < kCursorSize; ++y) {
        for (int x = 0; x < kCursorSize; ++x)
            pixels[static_cast<size_t>(y * kCursorSize + x)] =
                ink(mask_bit(and_mask, x, y), mask_bit(xor_mask, x, y), x, y);
    }
    return pixels;
}

ShapeBlock block_from_image(const ArgbImage& image) {
    int width = std::max(0, image.width), height = std::max(0, image.height);
    // Scaled so that the larger side fits in 32 pixels; smaller pictures keep their size.
    int target_w = width, target_h = height;
    if (width > kCursorSize || height > kCursorSize) {
        int longer = std::max(width, height);
        target_w = std::max(1, (width * kCursorSize + longer / 2) / longer);
        target_h = std::max(1, (height * kCursorSize + longer / 2) / longer);
        target_w = std::min(target_w, kCursorSize);
        target_h = std::min(target_h, kCursorSize);
    }

    int hot_x = target_w > 0 ? image.hot_x * target_w / std::max(1, width) : 0;
    int hot_y = target_h > 0 ? image.hot_y * target_h / std::max(1, height) : 0;
    ShapeBlock block = ShapeBlock::blank(std::clamp(hot_x, 0, kCursorSize - 1),
                                         std::clamp(hot_y, 0, kCursorSize - 1));
    if (image.pixels == nullptr)
        return block;

    for (int y = 0; y < target_h; ++y) {
        int y0 = y * height / target_h, y1 = std::max(y0 + 1, (y + 1) * height / target_h);
        for (int x = 0; x < target_w; ++x) {
            int x0 = x * width / target_w, x1 = std::max(x0 + 1, (x + 1) * width / target_w);
            uint32_t p = average(image, x0, y0, x1, y1);
            uint32_t alpha = p >> 24;
            if (alpha < 128)
                continue;
            // The colour before premultiplication decides between black and white.
            uint32_t r = ((p >> 16) & 0xFF) * 255 / alpha;
            uint32_t g = ((p >> 8) & 0xFF) * 255 / alpha;
            uint32_t b = (p & 0xFF) * 255 / alpha;
            bool light = (299 * r + 587 * g + 114 * b) >= 128 * 1000;
            set_mask_bit(block.and_mask.data(), x, y, false);
            set_mask_bit(block.xor_mask.data(), x, y, light);
        }
    }
    return block;
}

}  // namespace platform::theme
