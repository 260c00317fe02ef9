// SPDX-License-Identifier: MIT
// Pixel tests of our GDI: raster operations, colour conversion, lines, fills, DCs and text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/HandleSpace.h"
#include "platform/gdi/Png.h"
#include "platform/gdi/Surface.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/win16.h"
#include "tests/support/Canvas.h"

namespace {

using platform::HandleKind;
using platform::HandleSpace;
using platform::gdi::Surface;
using namespace tavirune::test;

// What GetPixel and SetPixel return for a point outside the DC's clip area.
constexpr COLORREF kInvalidColor = 0xFFFFFFFF;

// Live GDI handles, the stock objects (made together on first use) among them.
size_t live_gdi_handles() {
    // Without this call, a test that takes the first stock object between two counts would seem to
    // leak the whole set.
    GetStockObject(WHITE_BRUSH);
    return HandleSpace::the().live_count(HandleKind::Gdi);
}

// 1-bit rows, top row first, leftmost pixel in the high bit, each row padded to 16 bits.
std::vector<uint8_t> pack_mask(int width, int height, const std::function<bool(int, int)>& bit) {
    // Rounds the width up to whole 16-bit words and gives bytes: 10 pixels make 25 / 16 * 2 = 2,
    // 17 make 32 / 16 * 2 = 4. Pixel 9 then sits in byte 1 as 0x80 >> 1 = 0x40. The buffer starts
    // as zeros, so padding bits stay 0.
    const int stride = (width + 15) / 16 * 2;
    std::vector<uint8_t> bytes(static_cast<size_t>(stride * height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (bit(x, y))
                bytes[static_cast<size_t>(y * stride + x / 8)] |= 0x80 >> (x % 8);
    return bytes;
}

// The program's way of compositing a 32×32 cursor picture from its two masks.
void draw_cursor_picture(HDC hdc, const std::vector<uint8_t>& and_mask,
                         const std::vector<uint8_t>& xor_mask, int x, int y, DWORD rop) {
    // Each mask must hold 128 bytes, 32 rows of 4, as pack_mask makes them for this size.
    HBITMAP and_bitmap = CreateBitmap(32, 32, 1, 1, and_mask.data());
    HBITMAP xor_bitmap = CreateBitmap(32, 32, 1, 1, xor_mask.data());
    // Made from hdc and not from work_dc: a new memory DC holds a monochrome bitmap, and a bitmap
    // compatible with that would lose the colours.
    HBITMAP work_bitmap = CreateCompatibleBitmap(hdc, 32, 32);
    HDC work_dc = CreateCompatibleDC(hdc);
    HDC and_dc = CreateCompatibleDC(hdc);
    HDC xor_dc = CreateCompatibleDC(hdc);
    SelectObject(work_dc, work_bitmap);
    SelectObject(and_dc, and_bitmap);
    SelectObject(xor_dc, xor_bitmap);
    // With SRCCOPY the picture is built on a light grey ground and then copied whole. With another
    // rop the AND mask itself is the ground, and the last blit combines the result with what the
    // destination already shows.
    if (rop == SRCCOPY) {
        SelectObject(work_dc, GetStockObject(LTGRAY_BRUSH));
        SelectObject(work_dc, GetStockObject(NULL_PEN));
        // With the null pen the last row and column are not painted, so 33 is needed to fill 32
        // pixels.
        Rectangle(work_dc, 0, 0, 33, 33);
        BitBlt(work_dc, 0, 0, 32, 32, and_dc, 0, 0, SRCAND);
    } else {
        // The work DC has its default colours, so mask bit 1 becomes white and 0 becomes black.
        BitBlt(work_dc, 0, 0, 32, 32, and_dc, 0, 0, SRCCOPY);
    }
    // A set XOR bit arrives as white and flips the ground under it: black turns white, and where
    // the AND bit was 1 the ground is inverted. A clear bit arrives as black and changes nothing.
    BitBlt(work_dc, 0, 0, 32, 32, xor_dc, 0, 0, SRCINVERT);
    BitBlt(hdc, x, y, 32, 32, work_dc, 0, 0, rop);
    // The DCs still hold the bitmaps, so they go first. A bitmap deleted while selected lives on
    // until its DC lets go of it.
    DeleteDC(work_dc);
    DeleteDC(and_dc);
    DeleteDC(xor_dc);
    DeleteObject(work_bitmap);
    DeleteObject(and_bitmap);
    DeleteObject(xor_bitmap);
}

// ---------------------------------------------------------------------------------------
// Cursor pictures: every kind of mask pixel, through both compositing paths.

struct CursorCase {
    // Serves as the label in failure messages and, once cleaned up, as the end of the test's name.
    const char* name;
    DWORD rop;
    // The colour the whole screen has before the picture is drawn, and must still have around it
    // afterwards.
    uint32_t background;
    // What each kind of pixel becomes: transparent, black, white, inverting.
    uint32_t expected[4];
};

class CursorPicture : public ::testing::TestWithParam<CursorCase> {};

TEST_P(CursorPicture, EveryMaskPixelBecomesWhatTheTableSays) {
    const CursorCase& c = GetParam();
    // Eight-column bands: transparent (AND 1, XOR 0), black (0, 0), white (0, 1), inverting (1, 1).
    auto band = [](int x) { return x / 8; };
    // The AND mask is set in bands 0 and 3 and the XOR mask in bands 2 and 3, so the four bands
    // cover the four possible pairs of bits.
    auto and_mask = pack_mask(32, 32, [&](int x, int) { return band(x) == 0 || band(x) == 3; });
    auto xor_mask = pack_mask(32, 32, [&](int x, int) { return band(x) == 2 || band(x) == 3; });

    // The screen is larger than the picture and the picture lies off its corner, so a blit that is
    // shifted or too large spoils a border pixel and is caught.
    Surface screen(48, 48, Surface::Format::Rgb);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            screen.set_pixel(x, y, c.background);
    HDC hdc = platform::gdi::create_window_dc(&screen, POINT{0, 0}, RECT{0, 0, 48, 48});
    draw_cursor_picture(hdc, and_mask, xor_mask, 5, 7, c.rop);
    platform::gdi::delete_window_dc(hdc);

    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 48; ++x) {
            bool inside = x >= 5 && x < 37 && y >= 7 && y < 39;
            // The band is counted from the picture's left edge: at x = 13 it is (13 - 5) / 8 = 1,
            // the black one. The same index picks the expected colour.
            uint32_t expected = inside ? c.expected[band(x - 5)] : c.background;
            ASSERT_EQ(screen.pixel(x, y), expected) << c.name << " at " << x << "," << y;
        }
    }
}

// On grey with SRCAND, the transparent and white bands both reach the last blit as white, and
// 0xFFFFFF & 0x808080 leaves 0x808080; the inverting band reaches it as white ^ white, black, and
// gives black. With SRCINVERT, white turns 0x808080 into 0x7F7F7F and black leaves it alone.
INSTANTIATE_TEST_SUITE_P(
    Gdi, CursorPicture,
    ::testing::Values(
        CursorCase{"sample", SRCCOPY, 0x102030, {kLightGrey, kBlack, kWhite, kInvertedGrey}},
        CursorCase{"list item on white", SRCAND, kWhite, {kWhite, kBlack, kWhite, kBlack}},
        CursorCase{"list item on grey", SRCAND, 0x808080, {0x808080, kBlack, 0x808080, kBlack}},
        CursorCase{"inverted", SRCINVERT, 0x808080, {0x7F7F7F, 0x808080, 0x7F7F7F, 0x808080}}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name, so "list
        // item on white" becomes list_item_on_white. Names must still differ after this. The cast
        // is needed because isalnum is undefined for negative char values.
        std::string name = info.param.name;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

// ---------------------------------------------------------------------------------------
// Raster operations: each named one against its truth table, on both kinds of surface.

struct RopCase {
    const char* name;
    DWORD rop;
    std::function<uint32_t(uint32_t p, uint32_t s, uint32_t d)> expected;
};

// The functions work on whole 32-bit words, so ~s or ~0u also sets bits that no pixel has.
// check_rops masks the result before it compares.
const RopCase kRops[] = {
    {"SRCCOPY", SRCCOPY, [](uint32_t, uint32_t s, uint32_t) { return s; }},
    {"SRCPAINT", SRCPAINT, [](uint32_t, uint32_t s, uint32_t d) { return s | d; }},
    {"SRCAND", SRCAND, [](uint32_t, uint32_t s, uint32_t d) { return s & d; }},
    {"SRCINVERT", SRCINVERT, [](uint32_t, uint32_t s, uint32_t d) { return s ^ d; }},
    {"SRCERASE", SRCERASE, [](uint32_t, uint32_t s, uint32_t d) { return s & ~d; }},
    {"NOTSRCCOPY", NOTSRCCOPY, [](uint32_t, uint32_t s, uint32_t) { return ~s; }},
    {"DSTINVERT", DSTINVERT, [](uint32_t, uint32_t, uint32_t d) { return ~d; }},
    {"PATCOPY", PATCOPY, [](uint32_t p, uint32_t, uint32_t) { return p; }},
    {"PATINVERT", PATINVERT, [](uint32_t p, uint32_t, uint32_t d) { return p ^ d; }},
    {"BLACKNESS", BLACKNESS, [](uint32_t, uint32_t, uint32_t) { return 0u; }},
    {"WHITENESS", WHITENESS, [](uint32_t, uint32_t, uint32_t) { return ~0u; }},
};

// Runs every rop on a 2×2 square holding the four source/destination pairs.
void check_rops(Surface::Format format, COLORREF brush_color, uint32_t pattern,
                const uint32_t source[2], const uint32_t dest[2]) {
    // A monochrome pixel is one bit and a colour pixel 24, so the expected ~0u for WHITENESS
    // becomes 1 or 0xFFFFFF.
    const uint32_t mask = format == Surface::Format::Mono ? 1u : 0xFFFFFFu;
    HBRUSH brush = CreateSolidBrush(brush_color);
    // Both squares are made afresh for each rop, so one operation's result is never the next one's
    // input.
    for (const RopCase& rop : kRops) {
        Canvas src(2, 2, format);
        Canvas dst(2, 2, format);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 2; ++x) {
                // The source varies by row and the destination by column, which puts the four
                // pairs on the four pixels: (1, 0) holds source[0] over dest[1].
                src.surface().set_pixel(x, y, source[y]);
                dst.surface().set_pixel(x, y, dest[x]);
            }
        }
        SelectObject(dst.dc(), brush);
        // A rop that reads no source must not need one.
        const bool reads_source = ((rop.rop >> 18) ^ (rop.rop >> 16)) & 0x33;
        ASSERT_TRUE(BitBlt(dst.dc(), 0, 0, 2, 2, reads_source ? src.dc() : 0, 0, 0, rop.rop))
            << rop.name;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                EXPECT_EQ(dst.at(x, y), rop.expected(pattern, source[y], dest[x]) & mask)
                    << rop.name << " at " << x << "," << y;
        // Takes the brush out of this DC before the canvas goes, so that the final DeleteObject
        // finds it unselected.
        SelectObject(dst.dc(), GetStockObject(WHITE_BRUSH));
    }
    DeleteObject(brush);
}

// Two source and two destination values under a black and then a white brush run through all eight
// combinations of pattern, source and destination.
TEST(GdiRop, NamedOperationsOnMonochrome) {
    const uint32_t bits[2] = {0, 1};
    check_rops(Surface::Format::Mono, RGB(0, 0, 0), 0, bits, bits);
    check_rops(Surface::Format::Mono, RGB(255, 255, 255), 1, bits, bits);
}

// The pattern is given twice because the layouts differ: a COLORREF has red in the low byte, so
// RGB(0x3C, 0x99, 0x0F) is 0x0F993C, while a surface pixel has red on top, 0x3C990F.
TEST(GdiRop, NamedOperationsOnColourAreBitwise) {
    const uint32_t source[2] = {0x123456, 0xF0E1D2};
    const uint32_t dest[2] = {0x00FF00, 0xA5A5A5};
    check_rops(Surface::Format::Rgb, RGB(0x3C, 0x99, 0x0F), 0x3C990F, source, dest);
}

TEST(GdiRop, PatBltTakesNoSourceAndHollowBrushPaintsNothing) {
    Canvas canvas(3, 1, Surface::Format::Rgb);
    canvas.fill(0x808080);
    // PatBlt has no source to offer, so a rop that reads one is refused.
    EXPECT_FALSE(PatBlt(canvas.dc(), 0, 0, 3, 1, SRCCOPY));
    EXPECT_TRUE(PatBlt(canvas.dc(), 0, 0, 1, 1, WHITENESS));
    EXPECT_TRUE(PatBlt(canvas.dc(), 1, 0, 1, 1, DSTINVERT));
    SelectObject(canvas.dc(), GetStockObject(NULL_BRUSH));
    // The hollow brush is no error: the call succeeds and pixel 2 keeps its grey.
    EXPECT_TRUE(PatBlt(canvas.dc(), 2, 0, 1, 1, PATCOPY));
    EXPECT_EQ(canvas.at(0, 0), kWhite);
    EXPECT_EQ(canvas.at(1, 0), 0x7F7F7Fu);
    EXPECT_EQ(canvas.at(2, 0), 0x808080u);
}

// ---------------------------------------------------------------------------------------
// Colour conversion between monochrome and colour surfaces.

TEST(GdiBlit, MonochromeSourceTakesTheDestinationsColours) {
    // Pixels 0 and 2 are set, 1 and 3 clear.
    auto bits = pack_mask(4, 1, [](int x, int) { return x % 2 == 0; });
    HBITMAP mono = CreateBitmap(4, 1, 1, 1, bits.data());
    HDC mono_dc = CreateCompatibleDC(0);
    SelectObject(mono_dc, mono);
    Canvas colour(4, 1, Surface::Format::Rgb);

    // A fresh DC: 1 is white (background), 0 black (text).
    BitBlt(colour.dc(), 0, 0, 4, 1, mono_dc, 0, 0, SRCCOPY);
    EXPECT_EQ(colour.at(0, 0), kWhite);
    EXPECT_EQ(colour.at(1, 0), kBlack);

    // The source DC's colours play no part.
    SetBkColor(mono_dc, RGB(0, 255, 0));
    SetBkColor(colour.dc(), RGB(255, 0, 0));
    SetTextColor(colour.dc(), RGB(0, 0, 255));
    BitBlt(colour.dc(), 0, 0, 4, 1, mono_dc, 0, 0, SRCCOPY);
    // The set bits now show the colour DC's red background and the clear ones its blue text
    // colour. Green, set on the source DC, must turn up nowhere.
    EXPECT_EQ(colour.at(0, 0), 0xFF0000u);
    EXPECT_EQ(colour.at(1, 0), 0x0000FFu);
    EXPECT_EQ(colour.at(2, 0), 0xFF0000u);
    EXPECT_EQ(colour.at(3, 0), 0x0000FFu);

    DeleteDC(mono_dc);
    DeleteObject(mono);
}

TEST(GdiBlit, ColourSourceIsWhiteOnlyWhereItMatchesItsBackground) {
    Canvas colour(4, 1, Surface::Format::Rgb);
    // 0x00FE00 is one step away from the green chosen as background below, so a conversion by
    // nearest colour or by brightness would not pass.
    const uint32_t pixels[4] = {0x00FF00, kWhite, kBlack, 0x00FE00};
    for (int x = 0; x < 4; ++x)
        colour.surface().set_pixel(x, 0, pixels[x]);
    Canvas mono(4, 1, Surface::Format::Mono);

    // The source DC still has its default white background, so just the white pixel becomes 1.
    BitBlt(mono.dc(), 0, 0, 4, 1, colour.dc(), 0, 0, SRCCOPY);
    EXPECT_EQ(mono.picture(1), std::vector<std::string>{".#.."});

    SetBkColor(colour.dc(), RGB(0, 255, 0));
    SetBkColor(mono.dc(), RGB(255, 0, 0));  // the destination's colours play no part
    BitBlt(mono.dc(), 0, 0, 4, 1, colour.dc(), 0, 0, SRCCOPY);
    EXPECT_EQ(mono.picture(1), std::vector<std::string>{"#..."});
}

TEST(GdiBlit, ClipsToBothSurfacesAndHandlesOverlap) {
    Canvas src(3, 3, Surface::Format::Rgb);
    src.fill(0x0000FF);
    Canvas dst(4, 4, Surface::Format::Rgb);
    dst.fill(kBlack);
    // Source pixels past the source's edge leave the destination alone.
    EXPECT_TRUE(BitBlt(dst.dc(), -1, 1, 10, 10, src.dc(), 0, 0, SRCCOPY));
    // With the target starting at -1, destination columns 0 and 1 take source columns 1 and 2, and
    // rows 1 to 3 take source rows 0 to 2. The rest of the 10×10 request falls outside one surface
    // or the other.
    EXPECT_EQ(dst.picture(0x0000FF), (std::vector<std::string>{"....", "##..", "##..", "##.."}));

    // Within one surface the copy reads before it writes.
    Canvas strip(5, 1, Surface::Format::Rgb);
    for (int x = 0; x < 5; ++x)
        strip.surface().set_pixel(x, 0, static_cast<uint32_t>(x));
    // Copying pixel by pixel from the left would spread the first value over the whole strip. The
    // right result is 0, 0, 1, 2, 3.
    BitBlt(strip.dc(), 1, 0, 4, 1, strip.dc(), 0, 0, SRCCOPY);
    for (int x = 1; x < 5; ++x)
        EXPECT_EQ(strip.at(x, 0), static_cast<uint32_t>(x - 1));
}

// ---------------------------------------------------------------------------------------
// DCs and bitmaps.

TEST(GdiDc, CompatibleBitmapFollowsTheDcsSelectedBitmap) {
    Surface screen(4, 4, Surface::Format::Rgb);
    HDC window = platform::gdi::create_window_dc(&screen, POINT{0, 0}, RECT{0, 0, 4, 4});
    HDC memory = CreateCompatibleDC(window);

    // A new memory DC holds a 1×1 monochrome bitmap.
    HBITMAP from_fresh = CreateCompatibleBitmap(memory, 8, 8);
    HBITMAP from_window = CreateCompatibleBitmap(window, 8, 8);
    // Keeps the DC's first bitmap, both to inspect it and to put it back before the others are
    // deleted.
    HBITMAP initial = SelectObject(memory, from_window);
    Surface* initial_surface = platform::gdi::surface_of_bitmap(initial);
    ASSERT_NE(initial_surface, nullptr);
    EXPECT_EQ(initial_surface->width(), 1);
    EXPECT_EQ(initial_surface->format(), Surface::Format::Mono);
    // The same call on the same DC as from_fresh, but a colour bitmap is selected by now, so this
    // one comes out in colour.
    HBITMAP from_colour_dc = CreateCompatibleBitmap(memory, 8, 8);

    EXPECT_EQ(platform::gdi::surface_of_bitmap(from_fresh)->format(), Surface::Format::Mono);
    EXPECT_EQ(platform::gdi::surface_of_bitmap(from_window)->format(), Surface::Format::Rgb);
    EXPECT_EQ(platform::gdi::surface_of_bitmap(from_colour_dc)->format(), Surface::Format::Rgb);
    EXPECT_EQ(platform::gdi::surface_of_dc(memory), platform::gdi::surface_of_bitmap(from_window));
    EXPECT_EQ(platform::gdi::surface_of_dc(window), &screen);
    // A window DC draws only into its window.
    EXPECT_EQ(SelectObject(window, from_fresh), 0);

    // Selecting returns what was there before, which shows that the refused select and the queries
    // in between left from_window in place. It also frees from_window for deletion.
    EXPECT_EQ(SelectObject(memory, initial), from_window);
    DeleteDC(memory);
    platform::gdi::delete_window_dc(window);
    for (HBITMAP bitmap : {from_fresh, from_window, from_colour_dc})
        EXPECT_TRUE(DeleteObject(bitmap));
}

TEST(GdiDc, CreateBitmapReadsPaddedRowsTopFirst) {
    // 10 pixels wide: two bytes a row; 17 wide: three bytes of bits and one of padding.
    for (int width : {10, 17}) {
        // The pattern shifts by one pixel from row to row, so a wrong row length or swapped rows
        // would show.
        auto bits = pack_mask(width, 2, [](int x, int y) { return (x + y) % 3 == 0; });
        // CreateBitmap is told no row length and has to arrive at the same 16-bit padding as
        // pack_mask.
        HBITMAP bitmap = CreateBitmap(width, 2, 1, 1, bits.data());
        Surface* surface = platform::gdi::surface_of_bitmap(bitmap);
        ASSERT_NE(surface, nullptr);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < width; ++x)
                EXPECT_EQ(surface->pixel(x, y), (x + y) % 3 == 0 ? 1u : 0u) << x << "," << y;
        DeleteObject(bitmap);
    }
}

TEST(GdiDc, WindowDcIsShiftedByItsOriginAndClipped) {
    Surface screen(10, 10, Surface::Format::Rgb);
    // The origin is screen point (2, 3), and the clip rectangle is in screen coordinates too. In
    // the DC's own coordinates the visible part is columns 0 to 4 and rows 0 to 2.
    HDC hdc = platform::gdi::create_window_dc(&screen, POINT{2, 3}, RECT{2, 3, 7, 6});
    RECT everything{-50, -50, 50, 50};
    FillRect(hdc, &everything, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // Lands on screen pixel (2 + 1, 3 + 1) = (3, 4), the R in the expected picture.
    SetPixel(hdc, 1, 1, RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(hdc, 1, 1), RGB(255, 0, 0));
    // Column 5 would be screen column 7, the clip rectangle's right edge, which no longer belongs
    // to it.
    EXPECT_EQ(GetPixel(hdc, 5, 0), kInvalidColor);
    // The point (-1, 0) is on the screen, at (1, 3), but left of the window, so nothing is drawn
    // and the invalid colour comes back.
    EXPECT_EQ(SetPixel(hdc, -1, 0, RGB(0, 0, 0)), kInvalidColor);
    platform::gdi::delete_window_dc(hdc);

    const std::vector<std::string> expected = {
        "..........", "..........", "..........", "..#####...", "..#R###...",
        "..#####...", "..........", "..........", "..........", "..........",
    };
    for (int y = 0; y < 10; ++y) {
        std::string row;
        for (int x = 0; x < 10; ++x) {
            uint32_t p = screen.pixel(x, y);
            row.push_back(p == kWhite ? '#' : p == 0xFF0000 ? 'R' : '.');
        }
        EXPECT_EQ(row, expected[static_cast<size_t>(y)]) << "row " << y;
    }
}

// Also pins the defaults of a new DC, on which other tests build: white background, black text and
// opaque mode.
TEST(GdiDc, ColoursAndModesReturnWhatTheyReplace) {
    Canvas canvas(1, 1, Surface::Format::Rgb);
    HDC hdc = canvas.dc();
    EXPECT_EQ(GetBkColor(hdc), RGB(255, 255, 255));
    EXPECT_EQ(GetTextColor(hdc), RGB(0, 0, 0));
    EXPECT_EQ(SetBkColor(hdc, RGB(1, 2, 3)), RGB(255, 255, 255));
    EXPECT_EQ(SetTextColor(hdc, RGB(4, 5, 6)), RGB(0, 0, 0));
    EXPECT_EQ(GetBkColor(hdc), RGB(1, 2, 3));
    EXPECT_EQ(GetTextColor(hdc), RGB(4, 5, 6));
    EXPECT_EQ(SetBkMode(hdc, TRANSPARENT), OPAQUE);
    EXPECT_EQ(SetBkMode(hdc, OPAQUE), TRANSPARENT);
}

// ---------------------------------------------------------------------------------------
// Lines, rectangles, fills.

struct LineCase {
    const char* name;
    int pen_style;
    std::vector<POINT> points;  // MoveTo the first, LineTo the rest
    std::vector<std::string> expected;
};

class Lines : public ::testing::TestWithParam<LineCase> {};

TEST_P(Lines, EndPointIsNotDrawn) {
    const LineCase& c = GetParam();
    // The canvas takes its size from the expected picture, so a case needs at least one row, and
    // rows of equal length.
    const int height = static_cast<int>(c.expected.size());
    const int width = static_cast<int>(c.expected[0].size());
    Canvas canvas(width, height, Surface::Format::Rgb);
    canvas.fill(kBlack);
    HPEN pen = CreatePen(c.pen_style, 0, RGB(255, 255, 255));
    SelectObject(canvas.dc(), pen);
    // Red is not used by the pen, so a gap painted in the background colour can be told from an
    // untouched black pixel; it prints as 'o'.
    SetBkColor(canvas.dc(), RGB(255, 0, 0));
    MoveTo(canvas.dc(), c.points[0].x, c.points[0].y);
    // Each LineTo starts where the one before ended. The end pixel that one line leaves out is
    // thus drawn by the next, and a joined corner has no hole.
    for (size_t i = 1; i < c.points.size(); ++i)
        LineTo(canvas.dc(), c.points[i].x, c.points[i].y);
    // Puts a stock pen in place of the test's own, so that the pen is not selected when it is
    // deleted.
    SelectObject(canvas.dc(), GetStockObject(BLACK_PEN));
    DeleteObject(pen);

    std::vector<std::string> actual;
    for (int y = 0; y < height; ++y) {
        std::string row;
        for (int x = 0; x < width; ++x) {
            uint32_t p = canvas.at(x, y);
            row.push_back(p == kWhite ? '#' : p == 0xFF0000 ? 'o' : '.');
        }
        actual.push_back(row);
    }
    EXPECT_EQ(actual, c.expected);
}

// In "shallow" the line falls one row in three columns, so rounding puts x = 0 and 1 in row 0, 2
// to 4 in row 1 and 5 in row 2, while the end point (6, 2) stays empty. In "dotted" three pixels
// of pen alternate with three of background over x = 0 to 8.
INSTANTIATE_TEST_SUITE_P(
    Gdi, Lines,
    ::testing::Values(
        // The sample box's corner: down the left side upwards, then along the top.
        LineCase{"corner",
                 PS_SOLID,
                 {{1, 5}, {1, 1}, {5, 1}},
                 {"......", ".####.", ".#....", ".#....", ".#....", ".#...."}},
        LineCase{"backwards", PS_SOLID, {{4, 1}, {0, 1}}, {".....", ".####", "....."}},
        LineCase{
            "diagonal", PS_SOLID, {{0, 0}, {4, 4}}, {"#....", ".#...", "..#..", "...#.", "....."}},
        LineCase{
            "shallow", PS_SOLID, {{0, 0}, {6, 2}}, {"##.....", "..###..", ".....#.", "......."}},
        LineCase{"zero length", PS_SOLID, {{1, 1}, {1, 1}}, {"...", "...", "..."}},
        LineCase{"null pen", PS_NULL, {{0, 0}, {3, 0}}, {"...."}},
        // Gaps of a styled pen take the background colour in the opaque mode.
        LineCase{"dotted", PS_DOT, {{0, 0}, {9, 0}}, {"###ooo###."}}),
    [](const auto& info) {
        // Here just spaces are replaced, so a new case's name may hold letters, digits,
        // underscores and spaces but no other punctuation.
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });

TEST(GdiLines, MoveToReturnsThePreviousPosition) {
    Canvas canvas(8, 8, Surface::Format::Mono);
    // The old position comes back packed in one DWORD, x in the low half and y in the high half. A
    // new DC starts at (0, 0).
    EXPECT_EQ(MoveTo(canvas.dc(), 3, 4), static_cast<DWORD>(MAKELONG(0, 0)));
    EXPECT_EQ(MoveTo(canvas.dc(), 5, 6), static_cast<DWORD>(MAKELONG(3, 4)));
    LineTo(canvas.dc(), 7, 1);
    // LineTo moves the position to its end point, although it leaves that pixel undrawn.
    EXPECT_EQ(MoveTo(canvas.dc(), 0, 0), static_cast<DWORD>(MAKELONG(7, 1)));
    // Negative coordinates travel in the 16-bit halves.
    MoveTo(canvas.dc(), -2, -3);
    DWORD position = MoveTo(canvas.dc(), 0, 0);
    // -2 travels as 0xFFFE; without the cast to a signed 16-bit type it would read as 65534.
    EXPECT_EQ(static_cast<int16_t>(LOWORD(position)), -2);
    EXPECT_EQ(static_cast<int16_t>(HIWORD(position)), -3);
}

// Rows and columns 0 to 31 are filled and 32 stays black, where a visible pen would have drawn the
// outline. draw_cursor_picture counts on this for its grey ground.
TEST(GdiRectangle, NullPenFillsExactlyTheSquareBelowTheCorner) {
    Canvas canvas(34, 34, Surface::Format::Rgb);
    canvas.fill(kBlack);
    SelectObject(canvas.dc(), GetStockObject(LTGRAY_BRUSH));
    SelectObject(canvas.dc(), GetStockObject(NULL_PEN));
    Rectangle(canvas.dc(), 0, 0, 33, 33);
    for (int y = 0; y < 34; ++y)
        for (int x = 0; x < 34; ++x)
            ASSERT_EQ(canvas.at(x, y), x < 32 && y < 32 ? kLightGrey : kBlack) << x << "," << y;
}

TEST(GdiRectangle, PenOutlinesAndBrushFillsTheInside) {
    Canvas canvas(7, 6, Surface::Format::Rgb);
    canvas.fill(0x0000FF);
    SelectObject(canvas.dc(), GetStockObject(BLACK_BRUSH));
    SelectObject(canvas.dc(), GetStockObject(WHITE_PEN));
    // The corners are put in order first, giving left 1, top 0, right 6, bottom 5. Right and
    // bottom lie outside the figure, so the outline runs over columns 1 to 5 and rows 0 to 4.
    Rectangle(canvas.dc(), 6, 5, 1, 0);  // corners in either order
    EXPECT_EQ(canvas.picture(kWhite), (std::vector<std::string>{".#####.", ".#...#.", ".#...#.",
                                                                ".#...#.", ".#####.", "......."}));
    EXPECT_EQ(canvas.picture(kBlack), (std::vector<std::string>{".......", "..###..", "..###..",
                                                                "..###..", ".......", "......."}));
}

TEST(GdiRectangle, FillFrameAndInvert) {
    Canvas canvas(6, 5, Surface::Format::Rgb);
    canvas.fill(kBlack);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT frame{0, 0, 5, 4};
    // The frame is one pixel wide and lies inside the rectangle, at columns 0 and 4 and rows 0 and
    // 3.
    FrameRect(canvas.dc(), &frame, red);
    EXPECT_EQ(canvas.picture(0xFF0000),
              (std::vector<std::string>{"#####.", "#...#.", "#...#.", "#####.", "......"}));
    RECT inner{1, 1, 3, 3};
    EXPECT_EQ(FillRect(canvas.dc(), &inner, red), 1);
    RECT half{0, 0, 6, 2};
    // Inverts the top two rows: red becomes 0x00FFFF and black becomes white. The lower rows stay
    // red and black, so they are blank in both pictures that follow.
    InvertRect(canvas.dc(), &half);
    EXPECT_EQ(canvas.picture(0x00FFFF),
              (std::vector<std::string>{"#####.", "###.#.", "......", "......", "......"}));
    EXPECT_EQ(canvas.picture(kWhite),
              (std::vector<std::string>{".....#", "...#.#", "......", "......", "......"}));
    DeleteObject(red);

    // On a monochrome bitmap colours are black or white by brightness, and inverting flips.
    Canvas mono(4, 1, Surface::Format::Mono);
    // A grey of 128 already counts as white and 64 as black. Pure red is too dark for white
    // although one of its channels is full.
    const COLORREF greys[4] = {RGB(64, 64, 64), RGB(128, 128, 128), RGB(192, 192, 192),
                               RGB(255, 0, 0)};
    for (int x = 0; x < 4; ++x) {
        HBRUSH brush = CreateSolidBrush(greys[x]);
        RECT pixel{x, 0, x + 1, 1};
        FillRect(mono.dc(), &pixel, brush);
        DeleteObject(brush);
    }
    EXPECT_EQ(mono.picture(1), std::vector<std::string>{".##."});
    RECT all{0, 0, 4, 1};
    InvertRect(mono.dc(), &all);
    EXPECT_EQ(mono.picture(1), std::vector<std::string>{"#..#"});
}

// ---------------------------------------------------------------------------------------
// Text.

HFONT make_font(int height, int weight, const char* face = "MS Sans Serif") {
    // A positive height asks for the cell and a negative one for the em, as the metrics test
    // shows. The caller deletes the font after selecting another in its place.
    return CreateFont(height, 0, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_ROMAN, face);
}

// The bounding box of pixels equal to ink, or an empty box when there are none.
RECT ink_box(const Canvas& canvas, uint32_t ink, int top = 0, int bottom = -1) {
    // The default of -1 stands for the canvas height. Callers pass a band of rows to look at one
    // line of text or at the part below the baseline.
    if (bottom < 0)
        bottom = canvas.surface().height();
    // The box starts inside out, so the first ink pixel sets all four edges. With no ink, right
    // stays INT32_MIN, which is what the tests compare against.
    RECT box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < canvas.surface().width(); ++x)
            if (canvas.at(x, y) == ink) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                // One past the pixel: right and bottom are exclusive, like those of the rectangles
                // given to GDI.
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
    return box;
}

TEST(GdiText, TextOutDrawsOnlyInsideItsExtent) {
    // Both modes must keep to the same box; they differ in whether the background inside it is
    // painted.
    for (int mode : {TRANSPARENT, OPAQUE}) {
        Canvas canvas(120, 40, Surface::Format::Rgb);
        canvas.fill(0x00FF00);
        HFONT font = make_font(14, FW_BOLD);
        SelectObject(canvas.dc(), font);
        SetBkMode(canvas.dc(), mode);
        SetBkColor(canvas.dc(), RGB(255, 0, 0));
        const char* text = "Wavy jig, Q!";
        DWORD extent = GetTextExtent(canvas.dc(), text, 12);
        // The extent is packed like a position, width in the low half and height in the high half.
        const int width = LOWORD(extent);
        const int height = HIWORD(extent);
        EXPECT_EQ(height, 14) << "a positive height is the cell height";
        EXPECT_GT(width, 50);
        ASSERT_TRUE(TextOut(canvas.dc(), 7, 9, text, 12));

        int ink = 0;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 120; ++x) {
                uint32_t p = canvas.at(x, y);
                bool inside = x >= 7 && x < 7 + width && y >= 9 && y < 9 + height;
                ink += p == kBlack;
                // Outside the box the green ground must be untouched. Inside it, opaque text may
                // leave no green, and transparent text may not bring in the red background colour.
                if (!inside)
                    ASSERT_EQ(p, 0x00FF00u) << "outside the extent at " << x << "," << y;
                else if (mode == OPAQUE)
                    ASSERT_NE(p, 0x00FF00u) << "opaque text fills its box at " << x << "," << y;
                else
                    ASSERT_NE(p, 0xFF0000u);
            }
        }
        // Guards against passing with nothing drawn, since in transparent mode an empty canvas
        // would meet all the checks above.
        EXPECT_GT(ink, 100);
        // The ink reaches the box's left side and its descender row, so the cell is not oversized.
        RECT box = ink_box(canvas, kBlack);
        EXPECT_LE(box.left, 8);
        // With the top at 9 and a height of 14, ink must reach at least to 20, so the tails of y,
        // j, g and Q come within 3 pixels of the cell's bottom.
        EXPECT_GE(box.bottom, 9 + height - 3);
        // The font must be out of the DC for DeleteObject to end it at once.
        SelectObject(canvas.dc(), GetStockObject(SYSTEM_FONT));
        DeleteObject(font);
    }
}

TEST(GdiText, MetricsFollowTheRequestedHeightAndWeight) {
    Canvas canvas(1, 1, Surface::Format::Rgb);
    struct Case {
        int height;
        int weight;
    };
    int regular_width = 0;
    // The order matters: the regular 14-pixel font comes first, because its width is what the bold
    // one is measured against.
    for (Case c : {Case{14, FW_NORMAL}, Case{14, FW_BOLD}, Case{-12, FW_NORMAL}}) {
        HFONT font = make_font(c.height, c.weight);
        SelectObject(canvas.dc(), font);
        TEXTMETRIC tm{};
        ASSERT_TRUE(GetTextMetrics(canvas.dc(), &tm));
        // Ascent and descent together must make up the whole cell. The underline test relies on
        // this when it looks for ink between the ascent and the cell's height.
        EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
        EXPECT_EQ(tm.tmWeight, c.weight);
        EXPECT_GT(tm.tmAveCharWidth, 3);
        EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
        const int width = LOWORD(GetTextExtent(canvas.dc(), "Replacement:", 12));
        if (c.height > 0) {
            EXPECT_EQ(tm.tmHeight, c.height);
            EXPECT_GT(tm.tmInternalLeading, 0) << "the cell holds the em and its leading";
        } else {
            // A negative height is the em: the cell is taller by the internal leading.
            EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, -c.height);
        }
        // Kept for the bold case; the -12 font has another size and cannot serve for comparison.
        if (c.height == 14 && c.weight == FW_NORMAL)
            regular_width = width;
        if (c.weight == FW_BOLD) {
            EXPECT_GT(width, regular_width) << "bold is wider";
        }
        SelectObject(canvas.dc(), GetStockObject(SYSTEM_FONT));
        DeleteObject(font);
    }

    // The stock fonts: the system font is a bold 16-pixel cell, the ANSI one a regular 13.
    TEXTMETRIC tm{};
    // The last pass of the loop left the system font selected, so these are its metrics.
    GetTextMetrics(canvas.dc(), &tm);
    EXPECT_EQ(tm.tmHeight, 16);
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
    SelectObject(canvas.dc(), GetStockObject(ANSI_VAR_FONT));
    GetTextMetrics(canvas.dc(), &tm);
    EXPECT_EQ(tm.tmHeight, 13);
    EXPECT_EQ(tm.tmWeight, FW_NORMAL);
    SelectObject(canvas.dc(), GetStockObject(ANSI_FIXED_FONT));
    // In a fixed-pitch font the narrowest and the widest letters take the same room.
    EXPECT_EQ(LOWORD(GetTextExtent(canvas.dc(), "iiii", 4)),
              LOWORD(GetTextExtent(canvas.dc(), "WWWW", 4)));
    SelectObject(canvas.dc(), GetStockObject(SYSTEM_FONT));
}

TEST(GdiDrawText, WrapsAtSpacesAndCentresEachLine) {
    Canvas canvas(100, 60, Surface::Format::Rgb);
    canvas.fill(kWhite);
    HFONT font = make_font(14, FW_BOLD);
    SelectObject(canvas.dc(), font);
    SetBkMode(canvas.dc(), TRANSPARENT);
    // Room for "Wide ok" and for "go on", but not for "Wide ok go".
    const int room = LOWORD(GetTextExtent(canvas.dc(), "Wide ok", 7)) + 2;
    const char* text = "Wide ok go on\nx";
    // Checks the assumption the expected line breaks rest on: were "go on" wider than the room,
    // there would be four lines and not three.
    ASSERT_LT(LOWORD(GetTextExtent(canvas.dc(), "go on", 5)), room);

    // The rectangle starts with no height. The text breaks into "Wide ok", "go on" and "x", so
    // DT_CALCRECT moves the bottom down by 3 * 14 = 42 and draws the right edge in to the widest
    // line.
    RECT calc{10, 5, 10 + room, 5};
    EXPECT_EQ(DrawText(canvas.dc(), text, -1, &calc, DT_WORDBREAK | DT_CENTER | DT_CALCRECT), 42);
    EXPECT_EQ(calc.bottom, 5 + 42);
    EXPECT_EQ(calc.right, 10 + LOWORD(GetTextExtent(canvas.dc(), "Wide ok", 7)));
    EXPECT_EQ(ink_box(canvas, kBlack).right, INT32_MIN) << "CALCRECT draws nothing";
    // A word wider than the rectangle gets a line of its own, leading spaces and all.
    RECT narrow{0, 0, 1, 0};
    // Two lines of 14: " Wide" with its leading space, then "ok". The right edge grows past the
    // given width of 1, because a word is not split.
    EXPECT_EQ(DrawText(canvas.dc(), " Wide ok", -1, &narrow, DT_WORDBREAK | DT_CALCRECT), 28);
    EXPECT_EQ(narrow.right, LOWORD(GetTextExtent(canvas.dc(), " Wide", 5)));

    RECT rect{10, 5, 10 + room, 55};
    EXPECT_EQ(DrawText(canvas.dc(), text, -1, &rect, DT_WORDBREAK | DT_CENTER), 42);
    // Three lines of 14 pixels, each centred on the rectangle's middle.
    for (int line = 0; line < 3; ++line) {
        // Each line has its own band of 14 rows, starting from the rectangle's top at 5.
        RECT box = ink_box(canvas, kBlack, 5 + 14 * line, 5 + 14 * (line + 1));
        ASSERT_LT(box.left, box.right) << "line " << line << " is empty";
        // The tolerance is there because ink need not fill a character's width evenly, and because
        // centring works in whole pixels.
        EXPECT_NEAR((box.left + box.right) / 2.0, 10 + room / 2.0, 2.0) << "line " << line;
    }
    EXPECT_EQ(ink_box(canvas, kBlack, 5 + 42, 60).right, INT32_MIN) << "nothing below";
    SelectObject(canvas.dc(), GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

TEST(GdiDrawText, SingleLinePlacementAndClipping) {
    Canvas canvas(80, 40, Surface::Format::Rgb);
    HFONT font = make_font(14, FW_NORMAL);
    SelectObject(canvas.dc(), font);
    SetBkMode(canvas.dc(), TRANSPARENT);
    struct Case {
        UINT format;
        int expected_return;
        // The bounds are the 14-pixel cell in canvas rows, the lower one exclusive: text starting
        // at row 12 ends before row 26.
        int ink_top_min, ink_bottom_max;  // rows the ink must stay within
    };
    // The rectangle is rows 4..33: vcentred text starts at row 12, bottom-aligned at row 20.
    for (Case c : {Case{DT_SINGLELINE, 14, 4, 18}, Case{DT_SINGLELINE | DT_VCENTER, 22, 12, 26},
                   Case{DT_SINGLELINE | DT_BOTTOM, 30, 20, 34}}) {
        canvas.fill(kWhite);
        RECT rect{5, 4, 75, 34};
        // The result is the distance from the rectangle's top to the text's bottom, not the text
        // height. The rectangle is 30 high, so centred text gives (30 - 14) / 2 + 14 = 22 and
        // bottom-aligned text gives 16 + 14 = 30.
        EXPECT_EQ(DrawText(canvas.dc(), "Hg", -1, &rect, c.format | DT_RIGHT), c.expected_return);
        RECT box = ink_box(canvas, kBlack);
        EXPECT_GE(box.top, c.ink_top_min);
        EXPECT_LE(box.bottom, c.ink_bottom_max);
        // A few pixels of slack allow for blank space at the right of the last letter.
        EXPECT_GE(box.right, 72) << "right-aligned";
        EXPECT_LE(box.right, 75);
    }
    // Clipped to the rectangle unless DT_NOCLIP.
    for (UINT clip : {0u, unsigned{DT_NOCLIP}}) {
        canvas.fill(kWhite);
        // Just 7 pixels wide, far too narrow for the text, so clipped and unclipped output differ
        // clearly.
        RECT rect{5, 4, 12, 34};
        DrawText(canvas.dc(), "Clipped text", -1, &rect, DT_SINGLELINE | clip);
        RECT box = ink_box(canvas, kBlack);
        if (clip) {
            EXPECT_GT(box.right, 30);
        } else {
            EXPECT_LE(box.right, 12);
        }
    }
    SelectObject(canvas.dc(), GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

TEST(GdiDrawText, PrefixUnderlinesTheNextCharacterAndIsNotMeasured) {
    Canvas canvas(100, 20, Surface::Format::Rgb);
    HFONT font = make_font(14, FW_NORMAL);
    SelectObject(canvas.dc(), font);
    SetBkMode(canvas.dc(), TRANSPARENT);
    TEXTMETRIC tm{};
    GetTextMetrics(canvas.dc(), &tm);
    // The underline below is to be exactly as wide as the letter it marks, so that letter is
    // measured alone.
    const int a_width = LOWORD(GetTextExtent(canvas.dc(), "A", 1));
    const int about_width = LOWORD(GetTextExtent(canvas.dc(), "About...", 8));

    RECT calc{0, 0, 100, 20};
    DrawText(canvas.dc(), "&About...", -1, &calc, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(calc.right, about_width);
    RECT amp{0, 0, 100, 20};
    // A doubled ampersand stands for one that is drawn, so the text measures as "A&B", three
    // characters.
    DrawText(canvas.dc(), "A&&B", -1, &amp, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(amp.right, LOWORD(GetTextExtent(canvas.dc(), "A&B", 3)));

    // "About..." has no descenders, so its only ink below the baseline is the underline.
    auto ink_below_baseline = [&](UINT format, const char* text) {
        canvas.fill(kWhite);
        RECT rect{0, 0, 100, 20};
        DrawText(canvas.dc(), text, -1, &rect, DT_SINGLELINE | format);
        // The rectangle's top is 0, so the font's ascent is also the first canvas row below the
        // baseline.
        return ink_box(canvas, kBlack, tm.tmAscent, tm.tmHeight);
    };
    RECT underline = ink_below_baseline(0, "&About...");
    // The underline runs over the width of the "A" and no further, and is one pixel thick.
    EXPECT_EQ(underline.left, 0);
    EXPECT_EQ(underline.right, a_width);
    EXPECT_EQ(underline.bottom - underline.top, 1);
    // The same text without a prefix leaves these rows empty, which proves that the ink found
    // before was the underline.
    EXPECT_EQ(ink_below_baseline(0, "About...").right, INT32_MIN);
    // With DT_NOPREFIX the '&' is drawn as itself and nothing is underlined.
    EXPECT_EQ(ink_below_baseline(DT_NOPREFIX, "&About...").right, INT32_MIN);
    RECT noprefix{0, 0, 100, 20};
    DrawText(canvas.dc(), "&About...", -1, &noprefix, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
    // Taken literally, the ampersand is measured as a ninth character.
    EXPECT_EQ(noprefix.right, LOWORD(GetTextExtent(canvas.dc(), "&About...", 9)));
    SelectObject(canvas.dc(), GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

// ---------------------------------------------------------------------------------------
// Object lifetimes.

TEST(GdiObjects, EveryHandleComesBackAfterDeletion) {
    // Counted after the stock objects exist, so just what this test makes can change the number.
    const size_t before = live_gdi_handles();
    Surface screen(40, 40, Surface::Format::Rgb);
    HDC hdc = platform::gdi::create_window_dc(&screen, POINT{0, 0}, RECT{0, 0, 40, 40});
    auto mask = pack_mask(32, 32, [](int x, int y) { return (x ^ y) & 1; });
    // A handle lost in draw_cursor_picture would add up over the 50 rounds, and the two rops take
    // turns so that both of its paths run.
    for (int i = 0; i < 50; ++i)
        draw_cursor_picture(hdc, mask, mask, 0, 0, i % 2 ? SRCCOPY : SRCAND);
    HPEN pen = CreatePen(PS_SOLID, 0, RGB(127, 127, 127));
    SelectObject(hdc, pen);
    SelectObject(hdc, GetStockObject(WHITE_PEN));
    EXPECT_TRUE(DeleteObject(pen));
    HFONT font = make_font(14, FW_BOLD);
    SelectObject(hdc, font);
    TextOut(hdc, 0, 0, "x", 1);
    // The window DC goes while the font is still selected in it; that must release the font, so
    // that deleting it afterwards brings the count back.
    platform::gdi::delete_window_dc(hdc);
    DeleteObject(font);
    EXPECT_EQ(live_gdi_handles(), before);
}

TEST(GdiObjects, StockObjectsAreSharedAndOutliveDeleteObject) {
    HGDIOBJ brush = GetStockObject(LTGRAY_BRUSH);
    EXPECT_EQ(GetStockObject(LTGRAY_BRUSH), brush);
    // Deleting a stock object reports success but does nothing: the same handle still paints light
    // grey below.
    EXPECT_TRUE(DeleteObject(brush));
    Canvas canvas(1, 1, Surface::Format::Rgb);
    RECT pixel{0, 0, 1, 1};
    EXPECT_EQ(FillRect(canvas.dc(), &pixel, static_cast<HBRUSH>(brush)), 1);
    EXPECT_EQ(canvas.at(0, 0), kLightGrey);
    const std::pair<int, uint32_t> brushes[] = {{WHITE_BRUSH, kWhite},
                                                {GRAY_BRUSH, 0x808080},
                                                {DKGRAY_BRUSH, 0x404040},
                                                {BLACK_BRUSH, kBlack}};
    for (auto [index, value] : brushes) {
        FillRect(canvas.dc(), &pixel, static_cast<HBRUSH>(GetStockObject(index)));
        EXPECT_EQ(canvas.at(0, 0), value) << index;
    }
}

TEST(GdiObjects, ObjectDeletedWhileSelectedLivesUntilTheDcLetsGo) {
    const size_t before = live_gdi_handles();
    // A DC made with no reference DC is enough, as the test selects its own bitmap into it.
    HDC hdc = CreateCompatibleDC(0);
    HBRUSH brush = CreateSolidBrush(RGB(255, 255, 255));
    // No bits are passed in, so the test paints both pixels before it reads one.
    HBITMAP bitmap = CreateBitmap(2, 1, 1, 1, nullptr);
    SelectObject(hdc, brush);
    SelectObject(hdc, bitmap);
    // Success means the deletion is accepted, not that the object is gone; the DC still draws with
    // it.
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_TRUE(DeleteObject(bitmap));
    // Still usable through the DC.
    EXPECT_TRUE(PatBlt(hdc, 0, 0, 2, 1, PATCOPY));
    // White in the bitmap proves that both deleted objects, the brush and the bitmap, were still
    // at work.
    EXPECT_EQ(GetPixel(hdc, 1, 0), RGB(255, 255, 255));
    // The refusal must also leave the DC alive, since the next line still has to end it properly.
    EXPECT_FALSE(DeleteObject(hdc)) << "a DC is ended with DeleteDC";
    EXPECT_TRUE(DeleteDC(hdc));
    EXPECT_EQ(live_gdi_handles(), before);
    // Once the DC is gone nothing holds the bitmap, and its handle no longer leads to a surface.
    EXPECT_EQ(platform::gdi::surface_of_bitmap(bitmap), nullptr);
}

// Shuts GDI down in the middle of use and exits 0 when every handle came back and GDI works
// again afterwards.
[[noreturn]] void shut_down_and_start_over() {
    {
        // The inner scope ends after the shutdown, so the canvas is destroyed when GDI has already
        // gone, and that must do no harm.
        Canvas canvas(4, 4, Surface::Format::Rgb);
        TextOut(canvas.dc(), 0, 0, "x", 1);
        platform::gdi::shutdown();
    }
    // Counts directly and not through live_gdi_handles, which would make the stock objects again
    // and never give 0.
    const bool freed = HandleSpace::the().live_count(HandleKind::Gdi) == 0;
    HBRUSH brush = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    Canvas again(1, 1, Surface::Format::Rgb);
    RECT pixel{0, 0, 1, 1};
    FillRect(again.dc(), &pixel, brush);
    // A black pixel from a stock brush and the system font's 16-pixel cell show that stock
    // objects, DCs and fonts all came back.
    const bool works = again.at(0, 0) == kBlack && HIWORD(GetTextExtent(again.dc(), "x", 1)) == 16;
    std::exit(freed && works ? 0 : 1);
}

// Starts the handle space over under live GDI objects and exits 0 when GDI starts over with
// it instead of handing out stale handles.
[[noreturn]] void reset_handles_under_gdi() {
    // One handle each of a stock object, a brush and a bitmap, all made before the reset and so
    // out of date after it.
    HGDIOBJ old_stock = GetStockObject(WHITE_BRUSH);
    HBRUSH old_brush = CreateSolidBrush(RGB(1, 2, 3));
    HBITMAP old_bitmap = CreateBitmap(1, 1, 1, 1, nullptr);
    HandleSpace::the().reset();
    // Windows take every old value, so no old GDI handle may still work.
    HANDLE window = 0;
    // Allocates windows until their handles reach the highest old GDI value, so that the old
    // numbers now belong to something else.
    while (window < std::max({old_stock, old_brush, old_bitmap}))
        window = HandleSpace::the().allocate(HandleKind::Window);
    const bool forgotten =
        !DeleteObject(old_brush) && platform::gdi::surface_of_bitmap(old_bitmap) == nullptr;
    // GDI must not hand out the stock handle it remembers: that number is a window's by now, and
    // the kind check would tell.
    HGDIOBJ stock = GetStockObject(WHITE_BRUSH);
    const bool fresh = HandleSpace::the().kind_of(stock) == HandleKind::Gdi;
    Canvas canvas(1, 1, Surface::Format::Rgb);
    RECT pixel{0, 0, 1, 1};
    FillRect(canvas.dc(), &pixel, static_cast<HBRUSH>(stock));
    const bool works = canvas.at(0, 0) == kWhite;
    // The exit code is the only result the parent test sees, so the three findings are joined into
    // it.
    std::exit(forgotten && fresh && works ? 0 : 1);
}

TEST(GdiObjects, StartsOverWithTheHandleSpace) {
    // The call runs in a child process, because resetting the handle space would break every
    // handle the other tests' process still holds.
    EXPECT_EXIT(reset_handles_under_gdi(), ::testing::ExitedWithCode(0), "");
}

TEST(GdiObjects, ShutdownFreesEverythingAndGdiStartsOver) {
    // In a child process, so the rest of the suite keeps its objects.
    EXPECT_EXIT(shut_down_and_start_over(), ::testing::ExitedWithCode(0), "");
}

// ---------------------------------------------------------------------------------------
// PNG files.

TEST(GdiPng, WritesAndReadsBothKindsOfSurface) {
    // Both passes write to the same file, so the second also shows that an existing file is
    // replaced.
    const std::string path = ::testing::TempDir() + "gdi_png_test.png";
    for (Surface::Format format : {Surface::Format::Rgb, Surface::Format::Mono}) {
        Surface surface(5, 3, format);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                surface.set_pixel(x, y,
                                  format == Surface::Format::Mono
                                      ? static_cast<uint32_t>((x + y) % 2)
                                      : static_cast<uint32_t>(x * 0x330000 + y * 0x5A + 0x0100));
        ASSERT_TRUE(platform::gdi::write_png(surface, path));
        std::optional<Surface> read = platform::gdi::read_png(path);
        ASSERT_TRUE(read.has_value());
        ASSERT_EQ(read->width(), 5);
        ASSERT_EQ(read->height(), 3);
        // Reading gives a colour surface whatever was written, which is why the monochrome bits
        // are compared as white and black below.
        EXPECT_EQ(read->format(), Surface::Format::Rgb);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                uint32_t expected = surface.pixel(x, y);
                if (format == Surface::Format::Mono)
                    expected = expected ? kWhite : kBlack;
                EXPECT_EQ(read->pixel(x, y), expected) << x << "," << y;
            }
    }
    std::remove(path.c_str());
    // With the file removed, reading reports failure through an empty optional.
    EXPECT_FALSE(platform::gdi::read_png(path).has_value());
    // A path that cannot be opened makes writing return false.
    EXPECT_FALSE(platform::gdi::write_png(Surface(2, 2, Surface::Format::Rgb),
                                          "/nonexistent-directory/x.png"));
}

}  // namespace
