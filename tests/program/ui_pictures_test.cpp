// SPDX-License-Identifier: MIT
// Pixel tests of the settings window's cursor pictures, its sample and its own lines.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <cstring>
#include <string>
#include <vector>

#include "engine/catalogue.h"
#include "engine/shapes.h"
#include "engine/slots.h"
#include "platform/HandleSpace.h"
#include "platform/Platform.h"
#include "platform/gdi/Surface.h"
#include "platform/kernel/Kernel.h"
#include "platform/sim/SimDesktop.h"
#include "tests/support/Canvas.h"
#include "tests/support/Scenario.h"
#include "ui/controls.h"
#include "ui/pictures.h"

namespace {

using platform::gdi::Surface;
using namespace tavirune::test;

constexpr uint32_t kMidGrey = 0x808080;

size_t live_gdi_handles() {
    return platform::HandleSpace::the().live_count(platform::HandleKind::Gdi);
}

// A cursor picture as its two masks: 32 rows of 4 bytes, top row first, high bit leftmost.
struct Masks {
    std::array<uint8_t, 128> and_mask;
    std::array<uint8_t, 128> xor_mask;

    // Everything transparent.
    Masks() {
        and_mask.fill(0xFF);
        xor_mask.fill(0x00);
    }
    void set(int x, int y, bool and_bit, bool xor_bit) {
        const uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
        uint8_t& a = and_mask[static_cast<size_t>(y * 4 + x / 8)];
        uint8_t& o = xor_mask[static_cast<size_t>(y * 4 + x / 8)];
        a = and_bit ? (a | bit) : (a & ~bit);
        o = xor_bit ? (o | bit) : (o & ~bit);
    }
};

// The four inks in eight-column bands, left to right: transparent, black, white, inverting.
// With reverse, the bands run the other way, so two sources can be told apart.
Masks Bands(bool reverse = false) {
    static const bool kAnd[4] = {true, false, false, true};
    static const bool kXor[4] = {false, false, true, true};
    Masks m;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            int band = reverse ? 3 - x / 8 : x / 8;
            m.set(x, y, kAnd[band], kXor[band]);
        }
    return m;
}

// A single black pixel at (x, y), everything else transparent.
Masks Dot(int x, int y) {
    Masks m;
    m.set(x, y, false, false);
    return m;
}

void PutSavedShape(int iStd, const Masks& m) {
    std::memcpy(SavedShapes[iStd] + SHAPE_AND_MASK, m.and_mask.data(), 128);
    std::memcpy(SavedShapes[iStd] + SHAPE_XOR_MASK, m.xor_mask.data(), 128);
}

// A frame image as the engine holds it once loaded: masks already top row first.
std::vector<BYTE> FrameImage(const Masks& m) {
    std::vector<BYTE> image(FRAME_IMAGE_SIZE, 0);
    std::memcpy(image.data() + FRAME_AND_MASK, m.and_mask.data(), 128);
    std::memcpy(image.data() + FRAME_XOR_MASK, m.xor_mask.data(), 128);
    return image;
}

// ---------------------------------------------------------------------------------------
// DrawCursorPicture: every ink, both sources, both compositing paths.

struct PictureCase {
    const char* name;
    bool from_frame;
    DWORD rop;
    uint32_t background;
    uint32_t expected[4];  // transparent, black, white, inverting
};

void PrintTo(const PictureCase& c, std::ostream* os) {
    *os << c.name;
}

class CursorPictureInks : public ::testing::TestWithParam<PictureCase> {};

TEST_P(CursorPictureInks, EachInkBecomesWhatTheRasterOperationMakesOfIt) {
    const PictureCase c = GetParam();
    RunInChild([&] {
        const int iStd = 3;
        // The saved shape and the frame hold mirror images, so a wrong source shows.
        PutSavedShape(iStd, c.from_frame ? Bands(true) : Bands());
        std::vector<BYTE> frame = FrameImage(c.from_frame ? Bands() : Bands(true));
        iSampleFrame = 2;
        Slots[iStd].alpFrame[2] = frame.data();

        GetStockObject(LTGRAY_BRUSH);  // stock objects are made once, on first use
        Canvas canvas(48, 48, Surface::Format::Rgb);
        canvas.fill(c.background);
        const size_t before = live_gdi_handles();
        DrawCursorPicture(canvas.dc(), iStd, c.from_frame ? 1 : 0, 5, 7, c.rop);
        EXPECT_EQ(live_gdi_handles(), before) << "every bitmap and DC is deleted";

        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x) {
                const bool inside = x >= 5 && x < 37 && y >= 7 && y < 39;
                const uint32_t expected = inside ? c.expected[(x - 5) / 8] : c.background;
                ASSERT_EQ(canvas.at(x, y), expected) << c.name << " at " << x << "," << y;
            }
    });
}

INSTANTIATE_TEST_SUITE_P(
    Ui, CursorPictureInks,
    ::testing::Values(
        // The sample: light grey under the transparent parts, the inverse of that grey under
        // the inverting ones, whatever was there before.
        PictureCase{"SampleFromSavedShape",
                    false,
                    SRCCOPY,
                    0x102030,
                    {kLightGrey, kBlack, kWhite, kInvertedGrey}},
        PictureCase{"SampleFromFrame",
                    true,
                    SRCCOPY,
                    0x102030,
                    {kLightGrey, kBlack, kWhite, kInvertedGrey}},
        // Any other operation works on a picture that is white where transparent and black
        // where inverting: on white through SRCAND that picture shows as it is...
        PictureCase{"ListItemOnWhite", false, SRCAND, kWhite, {kWhite, kBlack, kWhite, kBlack}},
        // ...and on grey only its black parts show.
        PictureCase{
            "ListItemOnGrey", false, SRCAND, kMidGrey, {kMidGrey, kBlack, kMidGrey, kBlack}},
        PictureCase{
            "InvertedFrame", true, SRCINVERT, kMidGrey, {0x7F7F7F, kMidGrey, 0x7F7F7F, kMidGrey}}),
    [](const ::testing::TestParamInfo<PictureCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------
// DrawCursorItem: the white square, the offsets, the inversion of the selected item.

struct ItemFixture {
    static constexpr int kLeft = 20;
    static constexpr int kTop = 14;

    // A list item 40 pixels wide (wider than the square) on a mid-grey list.
    Canvas canvas{80, 64, Surface::Format::Rgb};
    ItemFixture() { canvas.fill(kMidGrey); }

    void draw(int iStd, UINT action, UINT state) {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_LISTBOX;
        dis.CtlID = 115;
        dis.itemID = static_cast<UINT>(iStd);
        dis.itemAction = action;
        dis.itemState = state;
        dis.hDC = canvas.dc();
        dis.rcItem = RECT{kLeft, kTop, kLeft + 40, kTop + 32};
        DrawCursorItem(&dis);
    }
    static bool in_square(int x, int y) {
        return x >= kLeft && x < kLeft + 32 && y >= kTop && y < kTop + 32;
    }
    // Checks every pixel: inside the square paper (white, or black when inverted) except the
    // dot, outside the list's grey except the dot when it fell outside.
    void expect_dot_at(int dot_x, int dot_y, bool inverted) const {
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 80; ++x) {
                uint32_t expected = in_square(x, y) ? kWhite : kMidGrey;
                if (x == dot_x && y == dot_y)
                    expected = kBlack;
                if (inverted && in_square(x, y))
                    expected ^= 0xFFFFFF;
                ASSERT_EQ(canvas.at(x, y), expected) << "at " << x << "," << y;
            }
    }
};

TEST(CursorItem, EachCursorSitsAtItsOwnOffsetAndMayReachPastItsSquare) {
    // Where the picture's top-left corner goes, relative to the item's corner.
    const int kOffsets[7][2] = {{9, 5}, {-1, -1}, {0, 0}, {-2, 9}, {0, 6}, {7, 9}, {-9, 9}};
    for (int iStd = 0; iStd < 7; ++iStd) {
        SCOPED_TRACE(iStd);
        RunInChild([&] {
            // A dot at the picture's corner and one at its far corner, which lands beyond the
            // square for every positive offset: outside it, SRCAND darkens only the dot.
            Masks m = Dot(0, 0);
            m.set(31, 31, false, false);
            PutSavedShape(iStd, m);
            ItemFixture item;
            item.draw(iStd, ODA_DRAWENTIRE, 0);
            const int x0 = ItemFixture::kLeft + kOffsets[iStd][0];
            const int y0 = ItemFixture::kTop + kOffsets[iStd][1];
            EXPECT_EQ(item.canvas.at(x0, y0), kBlack);
            EXPECT_EQ(item.canvas.at(x0 + 31, y0 + 31), kBlack);
            int black = 0;
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 80; ++x) {
                    const uint32_t p = item.canvas.at(x, y);
                    black += p == kBlack;
                    if (p != kBlack) {
                        ASSERT_EQ(p, ItemFixture::in_square(x, y) ? kWhite : kMidGrey)
                            << "at " << x << "," << y;
                    }
                }
            EXPECT_EQ(black, 2);
        });
    }
}

TEST(CursorItem, WithoutShapeBlocksOnlyTheArrowIsMovedRight) {
    for (int iStd = 0; iStd < 7; ++iStd) {
        SCOPED_TRACE(iStd);
        RunInChild([&] {
            fShapesUnavailable = 1;
            PutSavedShape(iStd, Dot(0, 0));
            ItemFixture item;
            item.draw(iStd, ODA_DRAWENTIRE, 0);
            item.expect_dot_at(ItemFixture::kLeft + (iStd == 0 ? 7 : 0), ItemFixture::kTop, false);
        });
    }
}

TEST(CursorItem, OnlyExactlySelectedIsInvertedAndFocusAloneDrawsNothing) {
    struct Case {
        UINT action;
        UINT state;
        bool drawn;
        bool inverted;
    };
    const Case cases[] = {
        {ODA_DRAWENTIRE, 0, true, false},
        {ODA_DRAWENTIRE, ODS_SELECTED, true, true},
        {ODA_SELECT, ODS_SELECTED, true, true},
        {ODA_SELECT, 0, true, false},
        // Selected and focused is not "selected": the focused row keeps its paper.
        {ODA_DRAWENTIRE, ODS_SELECTED | ODS_FOCUS, true, false},
        {ODA_SELECT, ODS_SELECTED | ODS_FOCUS, true, false},
        // A focus change alone is ignored: no focus rectangle, nothing at all.
        {ODA_FOCUS, ODS_SELECTED | ODS_FOCUS, false, false},
        {ODA_FOCUS, ODS_FOCUS, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "action " << c.action << " state " << c.state);
        RunInChild([&] {
            // The I-beam has no offset, so its dot sits at the square's corner.
            PutSavedShape(2, Dot(4, 3));
            ItemFixture item;
            GetStockObject(LTGRAY_BRUSH);
            const size_t before = live_gdi_handles();
            item.draw(2, c.action, c.state);
            EXPECT_EQ(live_gdi_handles(), before);
            if (!c.drawn) {
                for (int y = 0; y < 64; ++y)
                    for (int x = 0; x < 80; ++x)
                        ASSERT_EQ(item.canvas.at(x, y), kMidGrey) << "at " << x << "," << y;
                return;
            }
            item.expect_dot_at(ItemFixture::kLeft + 4, ItemFixture::kTop + 3, c.inverted);
        });
    }
}

// ---------------------------------------------------------------------------------------
// The sample and the window's lines, in a real window on the simulated desktop.

LRESULT CALLBACK SettingsLikeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) {
        PaintSettingsWindow(hwnd);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// A window with the settings window's class background and paint code, and frames whose
// pictures tell their numbers: frame k has one black pixel in column k of its top row.
class SampleWindow {
public:
    SampleWindow() {
        platform::start(m_sim);
        WNDCLASS wc{};
        wc.lpfnWndProc = SettingsLikeProc;
        wc.hInstance = platform::kernel::program_instance();
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
        wc.lpszClassName = "SampleTest";
        RegisterClass(&wc);
        hwnd = CreateWindow("SampleTest", "Sample", WS_CAPTION | WS_SYSMENU, 0, 0, 350, 349, 0, 0,
                            wc.hInstance, nullptr);
        for (int k = 0; k < MAX_FRAMES; ++k)
            m_frames.push_back(FrameImage(Dot(k % 32, 0)));
        // Shown and painted once (which draws a sample of its own), then the sample's place
        // wiped back to the background so that only what a test draws is seen there.
        ShowWindow(hwnd, SW_SHOWNORMAL);
        UpdateWindow(hwnd);
        HDC hdc = GetDC(hwnd);
        RECT sample{252, 232, 336, 283};
        FillRect(hdc, &sample, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
        ReleaseDC(hwnd, hdc);
        iSampleFrame = 0;
    }
    ~SampleWindow() { platform::stop(); }

    // Gives standard cursor iStd the animation iAnim with the numbered frames.
    void give(int iStd, int iAnim) {
        Slots[iStd].iAnim = static_cast<int16_t>(iAnim);
        Slots[iStd].nFrames = AnimTable[iAnim].nFrames;
        for (int k = 0; k < MAX_FRAMES; ++k)
            Slots[iStd].alpFrame[k] = iAnim ? m_frames[static_cast<size_t>(k)].data() : nullptr;
    }
    void select(int iStd) {
        iSelStd = static_cast<int16_t>(iStd);
        iSelAnim = Slots[iStd].iAnim;
    }
    COLORREF pixel(int x, int y) const {
        HDC hdc = GetDC(hwnd);
        COLORREF c = GetPixel(hdc, x, y);
        ReleaseDC(hwnd, hdc);
        return c;
    }
    // The frame the sample shows, read from its top row, or -1 when none is black there.
    int frame_shown() const {
        for (int x = 0; x < 32; ++x)
            if (pixel(277 + x, 241) == RGB(0, 0, 0))
                return x;
        return -1;
    }

    HWND hwnd = 0;

private:
    platform::sim::SimDesktop m_sim;
    std::vector<std::vector<BYTE>> m_frames;
};

TEST(Sample, AdvancesBeforeDrawingAndWrapsAtTheAnimationsLength) {
    RunInChild([] {
        SampleWindow w;
        w.give(4, 24);  // "Size - Pulsating - N/S", 8 frames
        w.select(4);
        // Right after an assignment the first frame drawn is frame 1; frame 0 follows the wrap.
        iSampleFrame = 0;
        std::vector<int> shown;
        for (int i = 0; i < 9; ++i) {
            DrawSample(w.hwnd, 0);
            shown.push_back(w.frame_shown());
            EXPECT_EQ(iSampleFrame, shown.back());
        }
        EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 0, 1}));

        // Each repaint of the window moves the sample on as well.
        for (int expected : {2, 3}) {
            InvalidateRect(w.hwnd, nullptr, TRUE);
            UpdateWindow(w.hwnd);
            EXPECT_EQ(w.frame_shown(), expected);
        }

        // A frame number left over from a longer animation comes back to 0.
        w.give(2, 4);  // "Arrow - Dash", 4 frames
        w.select(2);
        iSampleFrame = 6;
        DrawSample(w.hwnd, 0);
        EXPECT_EQ(w.frame_shown(), 0);

        // One frame: always frame 0.
        w.give(1, 2);  // "Arrow - Knot"
        w.select(1);
        for (int i = 0; i < 3; ++i) {
            DrawSample(w.hwnd, 0);
            EXPECT_EQ(iSampleFrame, 0);
            EXPECT_EQ(w.frame_shown(), 0);
        }
    });
}

TEST(Sample, DefaultShowsTheSavedShapeOnTheWindowsGrey) {
    RunInChild([] {
        SampleWindow w;
        PutSavedShape(5, Bands());
        w.give(5, 0);
        w.select(5);
        GetStockObject(LTGRAY_BRUSH);
        const size_t before = live_gdi_handles();
        DrawSample(w.hwnd, 0);
        EXPECT_EQ(live_gdi_handles(), before) << "the window DC is given back";
        EXPECT_EQ(iSampleFrame, 0);
        const COLORREF inks[4] = {RGB(192, 192, 192), RGB(0, 0, 0), RGB(255, 255, 255),
                                  RGB(63, 63, 63)};
        for (int band = 0; band < 4; ++band)
            for (int y : {0, 31})
                for (int x : {band * 8, band * 8 + 7})
                    EXPECT_EQ(w.pixel(277 + x, 241 + y), inks[band]) << x << "," << y;
        // Nothing around the 32 x 32 square is touched.
        EXPECT_EQ(w.pixel(276, 241), RGB(192, 192, 192));
        EXPECT_EQ(w.pixel(277 + 32, 241), RGB(192, 192, 192));
    });
}

TEST(Sample, TimerRedrawsWhenDueAfterASlowerAnimationOrWhenARedrawIsOwed) {
    struct Case {
        const char* what;
        int iAnim;
        int countdown;
        int refresh;
        bool redrawn;
        int countdown_after;
        int refresh_after;
    };
    // Periods: "Bomb" (12) 6 ticks, "Size - Pulsating - N/S" (24) 1 tick, "Arrow - Knot" (2) 99.
    const Case cases[] = {
        {"not yet due", 12, 3, 0, false, 2, 0},
        {"due", 12, 1, 0, true, 6, 0},
        {"restarted after an assignment", 12, 0, 0, true, 6, 0},
        {"exactly the period is kept", 12, 7, 0, false, 6, 0},
        {"left over from a still picture", 24, 80, 0, true, 1, 0},
        {"still picture counts down", 2, 80, 0, false, 79, 0},
        {"a redraw owed", 12, 4, 1, true, 6, 0},
        {"two redraws owed", 12, 4, 2, true, 6, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunInChild([&] {
            SampleWindow w;
            w.give(0, c.iAnim);
            w.select(0);
            iSampleFrame = 0;
            nSampleCountdown = static_cast<int16_t>(c.countdown);
            nSampleRefresh = static_cast<int16_t>(c.refresh);
            AnimateSample(w.hwnd);
            EXPECT_EQ(nSampleCountdown, c.countdown_after);
            EXPECT_EQ(nSampleRefresh, c.refresh_after);
            const int frames = AnimTable[c.iAnim].nFrames;
            EXPECT_EQ(iSampleFrame, c.redrawn ? 1 % frames : 0);
            EXPECT_EQ(w.frame_shown(), c.redrawn ? 1 % frames : -1);
        });
    }
}

TEST(SettingsWindowPaint, SunkenSampleBoxAndRaisedEdgesWithoutTheirEndPoints) {
    RunInChild([] {
        SampleWindow w;
        PutSavedShape(0, Dot(0, 0));
        w.give(0, 0);
        w.select(0);
        GetStockObject(WHITE_PEN);
        GetStockObject(LTGRAY_BRUSH);
        const size_t before = live_gdi_handles();
        InvalidateRect(w.hwnd, nullptr, TRUE);
        UpdateWindow(w.hwnd);
        EXPECT_EQ(live_gdi_handles(), before) << "the pen is deleted";

        const COLORREF dark = RGB(127, 127, 127), white = RGB(255, 255, 255),
                       grey = RGB(192, 192, 192);
        struct Point {
            int x, y;
            COLORREF colour;
        };
        const Point points[] = {
            // The sample box: dark left and top sides, the top stopping short of x 336...
            {252, 281, dark},
            {252, 240, dark},
            {252, 233, dark},
            {252, 232, dark},
            {300, 232, dark},
            {335, 232, dark},
            {336, 232, grey},
            {336, 233, grey},
            // ...white right and bottom sides, which leave the dark corner at (252, 282).
            {335, 233, white},
            {335, 260, white},
            {335, 281, white},
            {335, 282, white},
            {300, 282, white},
            {253, 282, white},
            {252, 282, dark},
            {335, 283, grey},
            {251, 282, grey},
            // The client area's dark right and bottom edges and its white left edge.
            {347, 0, dark},
            {347, 150, dark},
            {347, 307, dark},
            {347, 308, dark},
            {200, 308, dark},
            {1, 308, dark},
            {0, 308, white},
            {0, 0, white},
            {0, 150, white},
            // Nothing along the top, nothing inside the box but the sample.
            {1, 0, grey},
            {200, 0, grey},
            {346, 0, grey},
            {260, 240, grey},
            {320, 275, grey},
            {346, 307, grey},
        };
        for (const Point& p : points)
            EXPECT_EQ(w.pixel(p.x, p.y), p.colour) << p.x << "," << p.y;
        // The paint drew the sample first.
        EXPECT_EQ(w.pixel(277, 241), RGB(0, 0, 0));
        EXPECT_EQ(w.pixel(278, 241), grey);
    });
}

}  // namespace
