// SPDX-License-Identifier: MIT
// BUTTON and STATIC: clicks and the space bar, the pressed and default looks, colours asked of
// the parent, text alignment and wrapping, icons, and repainting on new text.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/kernel/Kernel.h"
#include "platform/user/Cursors.h"
#include "tests/platform/controls_harness.h"

namespace {

using namespace controls_test;
using tavirune::test::RunInChild;

// The pixel checks compare exact values. This grey is expected of the parent, of a button's face
// and of the light grey brush, so a grey pixel alone does not tell which of them painted it.
constexpr COLORREF kGrey = RGB(192, 192, 192);
constexpr COLORREF kDarkGrey = RGB(128, 128, 128);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

TEST(ControlsButton, ReleaseInsideSendsClickedAndReleaseOutsideDoesNot) {
    RunInChild([] {
        platform::sim::SimDesktop sim;
        HWND parent = StartWithParent(sim);
        HWND ok = MakeControl("BUTTON", "OK", BS_PUSHBUTTON, 262, 26, 74, 34, parent, 116);
        // Each step makes its input last and leaves the checking of the outcome to the next step.
        // The steps capture sim and ok by reference, so both must outlive RunScript below.
        sim.then([&] { Click(sim, ok, 30, 15); })
            .then([&] {
                // A failed ASSERT returns from this lambda only, which is enough to keep
                // g_notices[0] from being read when the list is empty.
                ASSERT_EQ(g_notices.size(), 1u);
                EXPECT_EQ(g_notices[0].id, 116);
                EXPECT_EQ(g_notices[0].from, ok);
                EXPECT_EQ(g_notices[0].code, BN_CLICKED);
                EXPECT_EQ(GetFocus(), ok);
                // Emptied so that the check after the second press sees only what that press sent,
                // not the first click.
                g_notices.clear();
                POINT p = OnScreen(ok, 30, 15);
                sim.move_pointer(p.x, p.y);
                sim.press();
            })
            .then([&] {
                EXPECT_TRUE(SendMessage(ok, BM_GETSTATE, 0, 0) & 0x0004) << "pushed while held";
                // The button is 74 wide, so x = 200 lies outside it. The pointer leaves with the
                // mouse button still down, which must undo the pushed look before the release.
                POINT away = OnScreen(ok, 200, 15);
                sim.move_pointer(away.x, away.y);
            })
            .then([&] {
                EXPECT_FALSE(SendMessage(ok, BM_GETSTATE, 0, 0) & 0x0004) << "out when left";
                sim.release();
            })
            .then([&] {
                EXPECT_TRUE(g_notices.empty());
                // No click comes before this. The key reaches the button through the focus it took
                // from the first click, so that earlier step cannot be dropped.
                sim.key(VK_SPACE);  // the button has the focus
            })
            .then([&] {
                ASSERT_EQ(g_notices.size(), 1u);
                EXPECT_EQ(g_notices[0].code, BN_CLICKED);
            });
        RunScript(sim);
    });
}

TEST(ControlsButton, DrawsRaisedPressedAndDefaultLooks) {
    RunInChild([] {
        platform::sim::SimDesktop sim;
        HWND parent = StartWithParent(sim);
        HWND plain = MakeControl("BUTTON", "OK", BS_PUSHBUTTON, 20, 20, 74, 34, parent, 116);
        HWND def = MakeControl("BUTTON", "Go", BS_DEFPUSHBUTTON, 120, 20, 74, 34, parent, 1);
        g_colour_requests.clear();
        UpdateWindow(parent);
        ASSERT_FALSE(g_colour_requests.empty());
        EXPECT_EQ(g_colour_requests[0].type, CTLCOLOR_BTN);
        EXPECT_EQ(SendMessage(plain, WM_GETFONT, 0, 0), 0) << "no font sent: the system font";

        // Raised: black border with rounded corners, white top-left, dark grey bottom-right.
        EXPECT_EQ(PixelOf(plain, 0, 0), kGrey) << "the corner shows the parent";
        EXPECT_EQ(PixelOf(plain, 10, 0), kBlack);
        EXPECT_EQ(PixelOf(plain, 0, 10), kBlack);
        EXPECT_EQ(PixelOf(plain, 10, 1), kWhite);
        EXPECT_EQ(PixelOf(plain, 1, 10), kWhite);
        // The button covers x 0 to 73 and y 0 to 33. Row 33 and column 73 are the black border, so
        // the shading is looked for one pixel further in, at row 32 and column 72.
        EXPECT_EQ(PixelOf(plain, 10, 32), kDarkGrey);
        EXPECT_EQ(PixelOf(plain, 72, 10), kDarkGrey);
        EXPECT_EQ(PixelOf(plain, 5, 5), kGrey);
        // The default button's border is two pixels thick.
        EXPECT_EQ(PixelOf(def, 10, 1), kBlack);
        EXPECT_EQ(PixelOf(def, 10, 2), kWhite);

        // Pressed: dark grey along the top and left, no white.
        SendMessage(plain, BM_SETSTATE, TRUE, 0);
        // The same three spots as in the raised look, now with the other colours; setting the
        // state back to FALSE must bring the white edge back.
        EXPECT_EQ(PixelOf(plain, 10, 1), kDarkGrey);
        EXPECT_EQ(PixelOf(plain, 1, 10), kDarkGrey);
        EXPECT_EQ(PixelOf(plain, 10, 32), kGrey);
        SendMessage(plain, BM_SETSTATE, FALSE, 0);
        EXPECT_EQ(PixelOf(plain, 10, 1), kWhite);

        // The focus is a dotted frame around the label: some pixels near the text turn dark.
        auto dark_pixels = [&](HWND b) {
            // Counts whatever is not the face's grey, label included, so a count means something
            // only next to another of the same button in the same state. The range stops short of
            // the border and shading, which would add to it.
            int n = 0;
            for (int y = 4; y < 30; ++y)
                for (int x = 4; x < 70; ++x)
                    n += PixelOf(b, x, y) != kGrey;
            return n;
        };
        int unfocused = dark_pixels(plain);
        SetFocus(plain);
        UpdateWindow(plain);
        // The label's own ink is in both counts, so the rise comes from the focus frame. More than
        // 10 extra pixels are asked for, not an exact number.
        EXPECT_GT(dark_pixels(plain), unfocused + 10);
    });
}

struct AlignCase {
    DWORD style;
    const char* name;
};

// The columns where a static's text has ink.
void InkColumns(HWND s, int* first, int* last, int* rows_with_ink) {
    // Columns are client coordinates. With no ink, first is the width, last is -1 and the row
    // count is 0, so callers check the rows before they trust the columns.
    RECT rc{};
    GetClientRect(s, &rc);
    *first = rc.right;
    *last = -1;
    *rows_with_ink = 0;
    for (int y = 0; y < rc.bottom; ++y) {
        bool row = false;
        for (int x = 0; x < rc.right; ++x) {
            // Only pure black counts as ink; a blended edge pixel would be passed over.
            if (PixelOf(s, x, y) == kBlack) {
                *first = std::min(*first, x);
                *last = std::max(*last, x);
                row = true;
            }
        }
        *rows_with_ink += row;
    }
}

TEST(ControlsStatic, AlignsItsTextAndAnswersColours) {
    // Static, so the lambda below can use the array without capturing it. The order matters: the
    // checks at the end take index 0 as left, 1 as centred and 2 as right.
    static const AlignCase cases[] = {
        {SS_LEFT, "left"}, {SS_CENTER, "centre"}, {SS_RIGHT, "right"}};
    RunInChild([] {
        platform::sim::SimDesktop sim;
        HWND parent = StartWithParent(sim);
        // Set before the first paint, because the controls ask the parent for colours while
        // painting. This stock brush is the same grey as kGrey.
        g_answer_brush = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
        g_answer_background = kGrey;
        std::vector<HWND> statics;
        int y = 10;
        for (const AlignCase& c : cases) {
            statics.push_back(
                MakeControl("STATIC", "Sample:", c.style, 10, y, 200, 20, parent, 114));
            y += 30;
        }
        g_colour_requests.clear();
        UpdateWindow(parent);
        ASSERT_EQ(g_colour_requests.size(), 3u);
        for (const ColourRequest& r : g_colour_requests)
            EXPECT_EQ(r.type, CTLCOLOR_STATIC);
        int firsts[3], lasts[3], rows;
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(cases[i].name);
            InkColumns(statics[i], &firsts[i], &lasts[i], &rows);
            ASSERT_GT(rows, 0);
            EXPECT_EQ(PixelOf(statics[i], 199, 19), kGrey) << "the parent's brush paints";
        }
        EXPECT_LT(firsts[0], 3);
        EXPECT_GT(lasts[2], 195);
        // Both gaps count empty columns in a control 200 wide. With ink from column 75 to 122, the
        // left gap is 75 and the right is 199 - 122 = 77; they differ by 2, which passes.
        int left_gap = firsts[1], right_gap = 199 - lasts[1];
        // Glyphs have side bearings, so the ink is centred to within a few pixels.
        EXPECT_GT(left_gap, 50);
        EXPECT_LE(std::abs(left_gap - right_gap), 4) << "centred";

        // Without a brush from the parent, the window colour.
        g_answer_brush = 0;
        // Changing the answer repaints nothing by itself. Without this call UpdateWindow would
        // find nothing to paint and the old grey would stay.
        InvalidateRect(statics[0], nullptr, TRUE);
        UpdateWindow(statics[0]);
        EXPECT_EQ(PixelOf(statics[0], 199, 19), kWhite);
    });
}

TEST(ControlsStatic, WrapsLongTextAndRepaintsNewText) {
    RunInChild([] {
        platform::sim::SimDesktop sim;
        HWND parent = StartWithParent(sim);
        HWND notice = MakeControl("STATIC", "short", SS_LEFT, 12, 218, 230, 89, parent, 101);
        UpdateWindow(parent);
        int first, last, one_line;
        InkColumns(notice, &first, &last, &one_line);
        ASSERT_GT(one_line, 0);
        SetWindowText(notice,
                      "A choice takes effect at once and is kept when the window is "
                      "minimised; nothing else needs to be applied.");
        // There is no InvalidateRect here on purpose of the check: setting the text must itself
        // mark the control for painting.
        UpdateWindow(parent);
        int rows;
        InkColumns(notice, &first, &last, &rows);
        // Rows without ink between lines are not counted. If "short" inks 9 rows, the long text
        // must ink at least 27.
        EXPECT_GE(rows, 3 * one_line) << "the words wrap onto several lines";
        EXPECT_LT(last, 230);
        char text[16] = {};
        // The buffer holds 15 characters and the closing null, so the copy is cut after the space
        // that follows "takes".
        GetWindowText(notice, text, sizeof text);
        EXPECT_STREQ(text, "A choice takes ");
    });
}

TEST(ControlsStatic, IconStaticDrawsTheNamedIconByTheMaskRule) {
    RunInChild([] {
        platform::sim::SimDesktop sim;
        HWND parent = StartWithParent(sim);
        HINSTANCE program = platform::kernel::program_instance();
        // For an SS_ICON static the title names an icon resource, looked up in the given instance.
        // The size of 5 by 5 is deliberately wrong: the control must take the icon's 32 by 32.
        HWND icon = CreateWindow("STATIC", "TaviRune", WS_CHILD | WS_VISIBLE | SS_ICON, 20, 20, 5,
                                 5, parent, static_cast<HMENU>(0xFFFF), program, nullptr);
        g_answer_brush = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
        UpdateWindow(parent);
        RECT rc{};
        GetClientRect(icon, &rc);
        EXPECT_EQ(rc.right, 32);
        EXPECT_EQ(rc.bottom, 32);
        platform::user::CursorPicture picture;
        ASSERT_TRUE(platform::user::icon_picture(LoadIcon(program, "TaviRune"), &picture));
        int checked = 0, mismatches = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                // A row of 32 pixels takes 4 bytes, with the leftmost pixel in the highest bit.
                // For x = 10, y = 2 that is byte 2 * 4 + 1 = 9 and bit 0x80 >> 2 = 0x20.
                int byte = y * 4 + x / 8, bit = 0x80 >> (x % 8);
                bool a = picture.and_mask[byte] & bit, xr = picture.xor_mask[byte] & bit;
                // Where the AND bit is clear the XOR bit picks white or black. Where it is set,
                // the background stays, or is inverted if the XOR bit is set too: 255 - 192 = 63.
                COLORREF expected = a ? (xr ? RGB(63, 63, 63) : kGrey) : (xr ? kWhite : kBlack);
                // Counted rather than expected pixel by pixel, so a badly drawn icon gives one
                // failure and not up to 1024.
                mismatches += PixelOf(icon, x, y) != expected;
                ++checked;
            }
        EXPECT_EQ(checked, 1024);
        EXPECT_EQ(mismatches, 0);
    });
}

}  // namespace
