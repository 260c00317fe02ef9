// SPDX-License-Identifier: MIT
// The animation tick, driven one tick at a time: identifying the cursor on screen, counting
// down, the frame rules of the button-driven animations, and the fallback mode.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/winapp.h"
#include "engine/catalogue.h"
#include "engine/shapes.h"
#include "engine/slots.h"
#include "engine/tick.h"
#include "platform/user/Cursors.h"
#include "tests/support/Program.h"
#include "tests/support/Scenario.h"

namespace {

using tavirune::test::RunInChild;
using tavirune::test::ShapeBlock;

// The engine as WM_CREATE leaves it, with the Arrow's system handle on screen as a window under
// the pointer would set it.
struct Engine : tavirune::test::Engine {
    explicit Engine(int refused_block = -1) : tavirune::test::Engine(refused_block) {
        SetCursor(LoadCursor(0, IDC_ARROW));
    }
};

enum Anim : int16_t {
    kKnot = 1,
    kTwoTails = 3,
    kTetris = 13,
    kPacman = 14,
    kPulsatingWE = 23,
    kSyringe = 31,
    kDrill = 34,
    kHollowDash = 35,
    kFrostedDash = 36,
};

void Button(bool down) {
    platform::user::note_button(VK_LBUTTON, down);
}

// The frame number after each of n ticks.
std::vector<int> Ticks(int n) {
    std::vector<int> frames;
    for (int i = 0; i < n; ++i) {
        AnimateCursor();
        frames.push_back(iFrame);
    }
    return frames;
}

bool BlockShowsFrame(int iStd, int k) {
    const uint8_t* block = platform::user::shape_block(iStd);
    const BYTE* image = Slots[iStd].alpFrame[k];
    return std::memcmp(block + SHAPE_AND_MASK, image + FRAME_AND_MASK, 128) == 0 &&
           std::memcmp(block + SHAPE_XOR_MASK, image + FRAME_XOR_MASK, 128) == 0;
}

}  // namespace

// The first tick finds the Arrow with its countdown at 0 and shows a frame at once; from then
// on a frame lasts exactly its row's number of ticks, and the cycle wraps to 0.
TEST(Tick, FramesCycleAtTheirRowsPace) {
    RunInChild([] {
        Engine engine;
        AssignAnimation(0, kKnot);  // 17 frames, 3 ticks each
        SetCursor(LoadCursor(0, IDC_ARROW));
        std::vector<int> frames = Ticks(3 * 17 + 1);
        EXPECT_EQ(iActiveStd, 0);
        for (int t = 0; t < 3 * 17 + 1; ++t)
            ASSERT_EQ(frames[t], (t / 3 + 1) % 17) << "tick " << t + 1;
        EXPECT_TRUE(BlockShowsFrame(0, iFrame));
        EXPECT_EQ(GetCursor(), Slots[0].ahcurFrame[iFrame]);
    });
}

// A still picture is written again when its 99 ticks run out, and not before.
TEST(Tick, AStillPictureIsWrittenAgainEvery99Ticks) {
    RunInChild([] {
        Engine engine;
        AssignAnimation(0, kTwoTails);
        Ticks(1);
        ASSERT_TRUE(BlockShowsFrame(0, 0));
        std::memset(platform::user::shape_block(0) + SHAPE_XOR_MASK, 0xA5, 128);
        Ticks(98);
        EXPECT_FALSE(BlockShowsFrame(0, 0));
        Ticks(1);
        EXPECT_TRUE(BlockShowsFrame(0, 0));
    });
}

// The pointer moves from the Arrow's window to a text field: the next tick re-identifies and
// steps the I-Beam on from the Arrow's frame number.
TEST(Tick, TheFrameNumberCarriesOverToTheNextCursor) {
    struct Case {
        int16_t ibeam_anim;
        int shown;
    };
    for (Case c : {Case{kPulsatingWE, 0}, Case{kPacman, 11}}) {
        RunInChild([&] {
            Engine engine;
            AssignAnimation(0, kKnot);
            AssignAnimation(2, c.ibeam_anim);
            SetCursor(LoadCursor(0, IDC_ARROW));
            while (iFrame != 10)
                AnimateCursor();
            SetCursor(LoadCursor(0, IDC_IBEAM));
            AnimateCursor();
            EXPECT_EQ(iActiveStd, 2);
            EXPECT_EQ(iFrame, c.shown);
            EXPECT_TRUE(BlockShowsFrame(2, c.shown));
            EXPECT_EQ(GetCursor(), Slots[2].ahcurFrame[c.shown]);
            EXPECT_EQ(nFrameCountdown, AnimTable[c.ibeam_anim].nTicksPerFrame);
        });
    }
}

TEST(Tick, ButtonRules) {
    struct Case {
        const char* what;
        int16_t anim;
        int16_t start;            // frame the button sequence starts from
        std::vector<bool> held;   // the button at each due frame
        std::vector<int> frames;  // the frame shown at each due frame
    };
    const std::vector<Case> cases = {
        {"syringe held from rest, then released",
         kSyringe,
         0,
         {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0},
         {1, 2, 3, 4, 5, 6, 6, 6, 5, 4, 3, 2, 1, 0, 0, 0}},
        {"drill held, released on frame 2",
         kDrill,
         0,
         {1, 1, 1, 1, 1, 0, 0, 0},
         {1, 2, 3, 1, 2, 3, 0, 0}},
        {"drill at rest stays on frame 0", kDrill, 0, {0, 0, 0}, {0, 0, 0}},
        {"hollow dashed arrow", kHollowDash, 0, {1, 1, 1, 1, 1, 1, 0, 0}, {1, 2, 3, 4, 1, 2, 0, 0}},
        {"frosted dashed arrow", kFrostedDash, 0, {1, 1, 1, 1, 1, 0, 1}, {1, 2, 3, 4, 1, 0, 1}},
        {"other animations ignore the buttons",
         kPulsatingWE,
         0,
         {1, 0, 1, 1, 0, 0, 1, 1, 1, 0},
         {1, 2, 3, 4, 5, 6, 7, 0, 1, 2}},
    };
    for (const Case& c : cases) {
        RunInChild([&] {
            Engine engine;
            AssignAnimation(0, c.anim);
            SetCursor(LoadCursor(0, IDC_ARROW));
            const int period = AnimTable[c.anim].nTicksPerFrame;
            std::vector<int> shown;
            for (bool held : c.held) {
                Button(held);
                AnimateCursor();
                shown.push_back(iFrame);
                EXPECT_TRUE(BlockShowsFrame(0, iFrame)) << c.what;
                Ticks(period - 1);
                EXPECT_EQ(iFrame, shown.back()) << c.what << ": stepped between due frames";
            }
            EXPECT_EQ(shown, c.frames) << c.what;
        });
    }
}

// A click that starts and ends between two due frames still counts as a press.
TEST(Tick, AQuickClickBetweenFramesCountsAsPressed) {
    RunInChild([] {
        Engine engine;
        AssignAnimation(0, kSyringe);
        SetCursor(LoadCursor(0, IDC_ARROW));
        EXPECT_EQ(Ticks(3), (std::vector<int>{0, 0, 0}));
        Button(true);
        Button(false);
        EXPECT_EQ(Ticks(3), (std::vector<int>{1, 1, 1}));
        EXPECT_EQ(Ticks(3), (std::vector<int>{0, 0, 0}));
    });
}

// The right button works as well as the left.
TEST(Tick, TheRightButtonCountsToo) {
    RunInChild([] {
        Engine engine;
        AssignAnimation(0, kDrill);
        SetCursor(LoadCursor(0, IDC_ARROW));
        platform::user::note_button(VK_RBUTTON, true);
        EXPECT_EQ(Ticks(4), (std::vector<int>{1, 2, 3, 1}));
        platform::user::note_button(VK_RBUTTON, false);
        EXPECT_EQ(Ticks(3), (std::vector<int>{2, 3, 0}));
    });
}

// Whatever cursor is on screen that is not one of the seven (the program's own cursor, another
// program's) stops the animation: nothing is written and nothing is set.
TEST(Tick, ACursorThatIsNoneOfTheSevenIsLeftAlone) {
    RunInChild([] {
        Engine engine;
        AssignAnimation(3, kPulsatingWE);
        AssignAnimation(0, 0);  // puts the program's own cursor on screen
        EXPECT_EQ(GetCursor(), hcurRefresh);
        std::vector<std::vector<uint8_t>> before;
        for (int i = 0; i < 7; ++i)
            before.push_back(ShapeBlock(i));

        Ticks(5);
        EXPECT_EQ(iActiveStd, -1);
        EXPECT_EQ(GetCursor(), hcurRefresh);
        HCURSOR other = LoadCursor(0, IDC_CROSS);
        SetCursor(other);
        Ticks(5);
        EXPECT_EQ(iActiveStd, -1);
        EXPECT_EQ(GetCursor(), other);
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(ShapeBlock(i), before[i]) << "cursor " << i;

        // A window shows a sizing arrow again: the very next tick animates it.
        SetCursor(LoadCursor(0, IDC_SIZEWE));
        Ticks(1);
        EXPECT_EQ(iActiveStd, 3);
        EXPECT_EQ(GetCursor(), Slots[3].ahcurFrame[iFrame]);
        EXPECT_TRUE(BlockShowsFrame(3, iFrame));
    });
}

// A standard cursor on "(default)" is shown on every tick: its saved shape written back and its
// system handle made current.
TEST(Tick, ADefaultCursorIsRewrittenOnEveryTick) {
    RunInChild([] {
        Engine engine;
        SetCursor(LoadCursor(0, IDC_WAIT));
        for (int t = 0; t < 3; ++t) {
            std::memset(platform::user::shape_block(1), 0, SHAPE_BLOCK_SIZE);
            AnimateCursor();
            EXPECT_EQ(iActiveStd, 1);
            EXPECT_EQ(0,
                      std::memcmp(platform::user::shape_block(1), SavedShapes[1], SHAPE_BLOCK_SIZE))
                << "tick " << t;
            EXPECT_EQ(GetCursor(), LoadCursor(0, IDC_WAIT));
        }
    });
}

// Without shape blocks, SetCursor alone carries the picture: the frame's cursor is set on every
// tick, stepping only when a frame is due; a cursor on "(default)" is never touched.
TEST(Tick, FallbackModeSetsTheFramesCursorOnEveryTick) {
    RunInChild([] {
        Engine engine(platform::user::kSizeNWSE);
        AssignAnimation(0, kTetris);  // 4 ticks a frame
        std::vector<std::vector<uint8_t>> before;
        for (int i = 0; i < 7; ++i)
            before.push_back(ShapeBlock(i));
        HCURSOR arrow = LoadCursor(0, IDC_ARROW);
        for (int t = 0; t < 12; ++t) {
            SetCursor(arrow);  // a window sets the class cursor as the pointer moves
            AnimateCursor();
            EXPECT_EQ(iFrame, t / 4 + 1) << "tick " << t + 1;
            EXPECT_EQ(GetCursor(), Slots[0].ahcurFrame[iFrame]) << "tick " << t + 1;
        }
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(ShapeBlock(i), before[i]) << "cursor " << i;

        HCURSOR wait = LoadCursor(0, IDC_WAIT);
        SetCursor(wait);
        Ticks(3);
        EXPECT_EQ(iActiveStd, 1);
        EXPECT_EQ(GetCursor(), wait);
        EXPECT_EQ(ShapeBlock(1), before[1]);
    });
}
