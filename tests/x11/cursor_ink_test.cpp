// SPDX-License-Identifier: MIT
// The ink rule that turns masks into X cursor colours, and the drawing of theme cursors down
// into 32x32 monochrome shape blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/win16.h"
#include "platform/theme/CursorInk.h"

namespace {

using platform::theme::ArgbImage;
using platform::theme::block_from_image;
using platform::theme::ink;
using platform::theme::pixels_from_masks;

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

bool bit(const uint8_t* mask, int x, int y) {
    return (mask[y * 4 + x / 8] >> (7 - x % 8)) & 1;
}

TEST(CursorInk, EachMaskPairHasItsColour) {
    struct Case {
        bool and_bit, xor_bit;
        int x, y;
        uint32_t expected;
    };
    const Case cases[] = {
        {false, false, 5, 7, kBlack},
        {false, true, 5, 7, kWhite},
        {true, false, 5, 7, 0u},
        // Inverted ink is a checker: black where x + y is even, white where it is odd.
        {true, true, 4, 6, kBlack},
        {true, true, 5, 6, kWhite},
        {true, true, 0, 0, kBlack},
        {true, true, 31, 0, kWhite},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ink(c.and_bit, c.xor_bit, c.x, c.y), c.expected)
            << "AND " << c.and_bit << " XOR " << c.xor_bit << " at " << c.x << "," << c.y;
}

TEST(CursorInk, MasksAreReadTopRowFirstHighBitLeftmost) {
    uint8_t and_mask[128], xor_mask[128] = {};
    std::memset(and_mask, 0xFF, sizeof and_mask);
    and_mask[3 * 4 + 1] &= static_cast<uint8_t>(~0x40);   // x 9, y 3: opaque
    xor_mask[3 * 4 + 1] |= 0x40;                          // ... and white
    and_mask[31 * 4 + 3] &= static_cast<uint8_t>(~0x01);  // x 31, y 31: black
    xor_mask[0] |= 0x80;                                  // x 0, y 0: inverted
    auto pixels = pixels_from_masks(and_mask, xor_mask);
    EXPECT_EQ(pixels[3 * 32 + 9], kWhite);
    EXPECT_EQ(pixels[31 * 32 + 31], kBlack);
    EXPECT_EQ(pixels[0], kBlack);
    int shown = 0;
    for (uint32_t p : pixels)
        shown += p != 0;
    EXPECT_EQ(shown, 3);
}

struct Picture {
    int width, height;
    std::vector<uint32_t> pixels;
    uint32_t& at(int x, int y) { return pixels[static_cast<size_t>(y * width + x)]; }
};

Picture blank(int width, int height) {
    return Picture{width, height, std::vector<uint32_t>(static_cast<size_t>(width * height), 0)};
}

TEST(ThemeToBlock, ThresholdsAlphaAndColour) {
    Picture p = blank(24, 24);
    p.at(1, 1) = 0xFFE0E0E0u;  // light, opaque: white
    p.at(2, 1) = 0xFF202020u;  // dark, opaque: black
    p.at(3, 1) = 0x60303030u;  // under half opaque: transparent
    p.at(4, 1) = 0x80808080u;  // exactly half opaque, white before premultiplying: white
    p.at(5, 1) = 0x7F7F7F7Fu;  // just under half: transparent
    p.at(6, 1) = 0xFF0000FFu;  // pure blue is dark
    p.at(7, 1) = 0xFFFFFF00u;  // yellow is light
    const platform::ShapeBlock block = block_from_image(ArgbImage{24, 24, 3, 2, p.pixels.data()});
    const uint8_t* and_mask = block.and_mask.data();
    const uint8_t* xor_mask = block.xor_mask.data();
    struct Expect {
        int x;
        bool opaque, white;
    };
    for (Expect e : {Expect{1, true, true}, Expect{2, true, false}, Expect{3, false, false},
                     Expect{4, true, true}, Expect{5, false, false}, Expect{6, true, false},
                     Expect{7, true, true}, Expect{0, false, false}}) {
        EXPECT_EQ(!bit(and_mask, e.x, 1), e.opaque) << "x " << e.x;
        EXPECT_EQ(bit(xor_mask, e.x, 1), e.white) << "x " << e.x;
    }
    CURSORSHAPE header = block.header;
    EXPECT_EQ(header.xHotSpot, 3);
    EXPECT_EQ(header.yHotSpot, 2);
    EXPECT_EQ(header.cx, 32);
    EXPECT_EQ(header.cy, 32);
    EXPECT_EQ(header.cbWidth, 4);
    EXPECT_EQ(header.Planes, 1);
    EXPECT_EQ(header.BitsPixel, 1);
    // Outside the 24x24 picture everything is transparent.
    for (int y = 0; y < 32; ++y)
        for (int x = 24; x < 32; ++x)
            ASSERT_TRUE(bit(and_mask, x, y) && !bit(xor_mask, x, y)) << x << "," << y;
}

TEST(ThemeToBlock, LargePicturesAreScaledDownByAveraging) {
    // 64x64: each target pixel covers a 2x2 square.
    Picture p = blank(64, 64);
    for (int k = 0; k < 3; ++k)  // three of four opaque white: opaque
        p.at(2 * 5 + (k & 1), 2 * 7 + (k >> 1)) = 0xFFFFFFFFu;
    p.at(2 * 9, 2 * 7) = 0xFFFFFFFFu;  // one of four: transparent
    for (int k = 0; k < 4; ++k)        // a black square: black
        p.at(2 * 30 + (k & 1), 2 * 31 + (k >> 1)) = 0xFF000000u;
    platform::ShapeBlock block = block_from_image(ArgbImage{64, 64, 20, 41, p.pixels.data()});
    const uint8_t* and_mask = block.and_mask.data();
    const uint8_t* xor_mask = block.xor_mask.data();
    EXPECT_FALSE(bit(and_mask, 5, 7));
    EXPECT_TRUE(bit(xor_mask, 5, 7));
    EXPECT_TRUE(bit(and_mask, 9, 7));
    EXPECT_FALSE(bit(and_mask, 30, 31));
    EXPECT_FALSE(bit(xor_mask, 30, 31));
    EXPECT_EQ(block.header.xHotSpot, 10);
    EXPECT_EQ(block.header.yHotSpot, 20);

    // 48x24 keeps its proportions: 32x16, the rows below stay transparent.
    Picture wide = blank(48, 24);
    for (auto& px : wide.pixels)
        px = 0xFF000000u;
    block = block_from_image(ArgbImage{48, 24, 47, 23, wide.pixels.data()});
    EXPECT_FALSE(bit(and_mask, 31, 15));
    EXPECT_TRUE(bit(and_mask, 0, 16));
    EXPECT_EQ(block.header.xHotSpot, 31);
    EXPECT_EQ(block.header.yHotSpot, 15);
}

TEST(ThemeToBlock, NoPictureGivesAnEmptyCursor) {
    const platform::ShapeBlock block = block_from_image(ArgbImage{});
    for (int i = 0; i < 128; ++i) {
        ASSERT_EQ(block.and_mask[i], 0xFF);
        ASSERT_EQ(block.xor_mask[i], 0x00);
    }
    EXPECT_EQ(block.header.cx, 32);
}

}  // namespace
