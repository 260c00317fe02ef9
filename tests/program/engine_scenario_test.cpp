// SPDX-License-Identifier: MIT
// The cursor engine seen from the desktop: the real WinMain on the simulated desktop, the
// pointer over other programs' windows, and the pictures the screen shows tick after tick.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/winapp.h"
#include "engine/catalogue.h"
#include "engine/shapes.h"
#include "engine/slots.h"
#include "engine/tick.h"
#include "platform/sim/SimDesktop.h"
#include "platform/user/Cursors.h"
#include "res/resource.h"
#include "tests/support/Program.h"
#include "tests/support/ProgramFiles.h"
#include "tests/support/Scenario.h"

namespace {

using platform::sim::OtherWindow;
using platform::sim::SimDesktop;
using platform::user::CursorPicture;
using namespace tavirune::test;

using Block = std::vector<uint8_t>;

constexpr RECT kPlainRect{40, 40, 300, 260};
constexpr POINT kOverPlain{170, 150};
constexpr RECT kTextRect{330, 40, 600, 260};
constexpr POINT kOverText{465, 150};

void Close(SimDesktop& sim) {
    sim.then([] { PostMessage(MainWindow(), WM_CLOSE, 0, 0); });
}

// A desktop with a settings file holding these seven choices.
std::string SettingsDirectory(const std::string& name, const std::vector<int>& words) {
    std::string dir = TestDirectory(name);
    WriteSettings(dir, words);
    return dir;
}

bool SamePicture(const CursorPicture& a, const FramePicture& b) {
    return a.hot_x == b.hot_x && a.hot_y == b.hot_y && a.and_mask == b.and_mask &&
           a.xor_mask == b.xor_mask;
}

// The engine's frame number when the screen shows that frame of a catalogue row, else -1.
// (Some rows show the same picture at more than one frame, so the picture alone cannot say.)
int FrameOnScreen(const SimDesktop& sim, int iAnim) {
    CursorPicture shown;
    if (!sim.cursor_on_screen(&shown) || iFrame < 0 || iFrame >= AnimTable[iAnim].nFrames)
        return -1;
    return SamePicture(shown, ReadFramePicture(AnimTable[iAnim].idFirstFrame + iFrame)) ? iFrame
                                                                                        : -1;
}

// The desktop's own pictures of the seven cursors, as every block holds them before the
// program starts.
std::vector<Block> DesktopsOwnShapes(SimDesktop& sim) {
    std::vector<Block> blocks;
    for (int i = 0; i < 7; ++i) {
        const platform::ShapeBlock shape = sim.initial_shape(i);
        blocks.emplace_back(shape.bytes(), shape.bytes() + SHAPE_BLOCK_SIZE);
    }
    return blocks;
}

std::vector<Block> ShapeBlocks() {
    std::vector<Block> blocks;
    for (int i = 0; i < 7; ++i) {
        const uint8_t* p = platform::user::shape_block(i);
        blocks.emplace_back(p, p + SHAPE_BLOCK_SIZE);
    }
    return blocks;
}

bool BlockShowsFrame(int iStd, int id) {
    FramePicture expected = ReadFramePicture(id);
    CursorPicture shown;
    platform::user::cursor_picture(LoadCursor(0, StdCursorIds[iStd]), &shown);
    return SamePicture(shown, expected);
}

// Runs action once for each of n ticks of the 50 ms timer, after that tick.
void EveryTick(SimDesktop& sim, int n, const std::function<void()>& action) {
    for (int i = 0; i < n; ++i)
        sim.pause(50).then(action);
}

// A list of samples as runs of equal values: (value, how many samples in a row).
std::vector<std::pair<int, int>> Runs(const std::vector<int>& samples) {
    std::vector<std::pair<int, int>> runs;
    for (int s : samples) {
        if (!runs.empty() && runs.back().first == s)
            runs.back().second++;
        else
            runs.emplace_back(s, 1);
    }
    return runs;
}

std::vector<int> Values(const std::vector<std::pair<int, int>>& runs) {
    std::vector<int> values;
    for (const auto& run : runs)
        values.push_back(run.first);
    return values;
}

}  // namespace

TEST(EngineScenario, TheStoredPictureIsInTheArrowsBlockFromTheStart) {
    RunInChild([] {
        SimDesktop sim;
        sim.set_windows_directory(SettingsDirectory("engine-two-tails", {3, 0, 0, 0, 0, 0, 0}));
        const std::vector<Block> own = DesktopsOwnShapes(sim);
        sim.then([&] {
            EXPECT_TRUE(BlockShowsFrame(0, 12800));
            std::vector<Block> blocks = ShapeBlocks();
            for (int i = 1; i < 7; ++i)
                EXPECT_EQ(blocks[i], own[i]) << "cursor " << i;
        });
        Close(sim);
        ProgramRun run = RunProgram(sim);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(ShapeBlocks(), own);
    });
}

// "Tetris" on the Arrow, the pointer resting on another program's window: the screen steps
// through all 46 frames in order, each for four ticks.
TEST(EngineScenario, TetrisStepsThroughItsFramesEveryFourTicks) {
    RunInChild([] {
        SimDesktop sim;
        sim.set_windows_directory(SettingsDirectory("engine-tetris", {13, 0, 0, 0, 0, 0, 0}));
        std::vector<int> shown;
        std::vector<bool> in_block;
        sim.then([&] {
            sim.add_window(OtherWindow::Plain, kPlainRect, "Plain");
            sim.move_pointer(kOverPlain.x, kOverPlain.y);
        });
        EveryTick(sim, 4 * 46 + 8, [&] {
            shown.push_back(FrameOnScreen(sim, 13));
            in_block.push_back(shown.back() >= 0 && BlockShowsFrame(0, 11300 + shown.back()));
        });
        Close(sim);
        ProgramRun run = RunProgram(sim);
        EXPECT_EQ(run.exit_code, 0);

        std::vector<std::pair<int, int>> runs = Runs(shown);
        ASSERT_GE(runs.size(), 47u);
        for (size_t r = 0; r < runs.size(); ++r) {
            EXPECT_NE(runs[r].first, -1) << "run " << r << ": not a Tetris frame on screen";
            if (r > 0) {
                EXPECT_EQ(runs[r].first, (runs[r - 1].first + 1) % 46) << "run " << r;
            }
            if (r > 0 && r + 1 < runs.size()) {
                EXPECT_EQ(runs[r].second, 4) << "run " << r << " (frame " << runs[r].first << ")";
            }
        }
        for (size_t i = 0; i < in_block.size(); ++i)
            EXPECT_TRUE(in_block[i]) << "sample " << i << ": the Arrow's block lags the screen";
    });
}

// The pointer moves from a window with the Arrow, at frame 10 of the knot (17 frames), onto a
// text field: the very next tick shows the I-Beam's animation stepped on from frame 10.
TEST(EngineScenario, MovingOntoATextFieldStepsTheIBeamFromTheSharedFrame) {
    struct Case {
        int ibeam_anim;
        int expected_frame;
    };
    for (Case c : {Case{14, 11}, Case{23, 0}}) {  // Pacman, 20 frames; Pulsating W/E, 8
        RunInChild([&] {
            SimDesktop sim;
            sim.set_windows_directory(
                SettingsDirectory("engine-ibeam", {1, 0, c.ibeam_anim, 0, 0, 0, 0}));
            bool moved = false;
            int checks = 0;
            sim.then([&] {
                sim.add_window(OtherWindow::Plain, kPlainRect, "Plain");
                sim.add_window(OtherWindow::TextField, kTextRect, "Text");
                sim.move_pointer(kOverPlain.x, kOverPlain.y);
            });
            EveryTick(sim, 40, [&] {
                if (moved && checks++ == 0) {
                    EXPECT_EQ(iActiveStd, 2);
                    EXPECT_EQ(FrameOnScreen(sim, c.ibeam_anim), c.expected_frame);
                    EXPECT_TRUE(BlockShowsFrame(
                        2, AnimTable[c.ibeam_anim].idFirstFrame + c.expected_frame));
                } else if (!moved && iActiveStd == 0 && FrameOnScreen(sim, 1) == 10) {
                    sim.move_pointer(kOverText.x, kOverText.y);
                    moved = true;
                }
            });
            Close(sim);
            ProgramRun run = RunProgram(sim);
            EXPECT_EQ(run.exit_code, 0);
            EXPECT_GT(checks, 0) << "the Arrow never reached frame 10";
        });
    }
}

// The syringe, the drill and a dashed arrow on the Arrow, with the left button pressed and
// released over another program's window. Each sample is the frame on screen after a tick.
TEST(EngineScenario, ButtonDrivenAnimationsFollowTheButton) {
    struct Case {
        const char* what;
        int anim;
        int hold_ticks;  // the button is released after this many ticks...
        int release_on;  // ...once the screen shows this frame (-1: any)
        int after_ticks;
        std::vector<int> values;  // the frames shown, each run of equal samples counted once
        int run_length;           // the ticks each frame lasts, between the first and last
    };
    const Case cases[] = {
        {"syringe", 31, 24, -1, 24, {0, 1, 2, 3, 4, 5, 6, 5, 4, 3, 2, 1, 0}, 3},
        {"drill", 34, 7, 2, 4, {0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 0}, 1},
        {"dashed arrow", 35, 16, 2, 6, {0, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 0}, 2},
    };
    for (const Case& c : cases) {
        RunInChild([&] {
            SimDesktop sim;
            sim.set_windows_directory(
                SettingsDirectory("engine-buttons", {c.anim, 0, 0, 0, 0, 0, 0}));
            std::vector<int> shown;
            sim.then([&] {
                sim.add_window(OtherWindow::Plain, kPlainRect, "Plain");
                sim.move_pointer(kOverPlain.x, kOverPlain.y);
            });
            EveryTick(sim, 6, [&] { shown.push_back(FrameOnScreen(sim, c.anim)); });
            sim.then([&] { sim.press(VK_LBUTTON); });
            int held = 0;
            bool released = false;
            EveryTick(sim, c.hold_ticks + 12 + c.after_ticks, [&] {
                shown.push_back(FrameOnScreen(sim, c.anim));
                if (!released && ++held >= c.hold_ticks &&
                    (c.release_on < 0 || shown.back() == c.release_on)) {
                    sim.release(VK_LBUTTON);
                    released = true;
                }
            });
            Close(sim);
            ProgramRun run = RunProgram(sim);
            EXPECT_EQ(run.exit_code, 0);

            std::vector<std::pair<int, int>> runs = Runs(shown);
            EXPECT_EQ(Values(runs), c.values) << c.what;
            // The resting runs at either end, and the syringe's full one while the button is
            // held, last as long as the button; every other frame lasts the row's period.
            for (size_t r = 1; r + 1 < runs.size(); ++r) {
                if (c.anim == 31 && runs[r].first == 6)
                    continue;
                EXPECT_EQ(runs[r].second, c.run_length) << c.what << ", run " << r;
            }
        });
    }
}

// With one shape block out of reach no block is ever written, and SetCursor alone carries the
// animation: the screen still steps through the frames.
TEST(EngineScenario, WithoutShapeBlocksSetCursorCarriesTheAnimation) {
    RunInChild([] {
        SimDesktop sim;
        sim.set_windows_directory(SettingsDirectory("engine-fallback", {13, 0, 24, 0, 0, 0, 0}));
        sim.set_shape_block_lockable(platform::user::kSizeNESW, false);
        const std::vector<Block> own = DesktopsOwnShapes(sim);
        std::vector<int> shown;
        bool blocks_untouched = true;
        sim.then([&] {
            sim.add_window(OtherWindow::Plain, kPlainRect, "Plain");
            sim.move_pointer(kOverPlain.x, kOverPlain.y);
        });
        EveryTick(sim, 4 * 12, [&] {
            shown.push_back(FrameOnScreen(sim, 13));
            EXPECT_EQ(GetCursor(), Slots[0].ahcurFrame[iFrame]);
            blocks_untouched = blocks_untouched && ShapeBlocks() == own;
            // A window sets the Arrow's own handle again whenever the pointer moves.
            sim.move_pointer(kOverPlain.x + static_cast<int>(shown.size() % 2), kOverPlain.y);
        });
        Close(sim);
        ProgramRun run = RunProgram(sim);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(fShapesUnavailable, 1);
        EXPECT_TRUE(blocks_untouched);
        EXPECT_EQ(ShapeBlocks(), own);
        std::vector<std::pair<int, int>> runs = Runs(shown);
        ASSERT_GE(runs.size(), 11u);
        for (size_t r = 1; r < runs.size(); ++r)
            EXPECT_EQ(runs[r].first, runs[r - 1].first + 1) << "run " << r;
    });
}

// Close writes the choices in force, including one made in the window, and then every block
// holds again exactly what it held before the program started.
TEST(EngineScenario, CloseSavesTheChoicesThenPutsBackEveryShape) {
    RunInChild([] {
        SimDesktop sim;
        std::string dir = SettingsDirectory("engine-close", {13, 0, 0, 0, 0, 0, 26});
        sim.set_windows_directory(dir);
        const std::vector<Block> own = DesktopsOwnShapes(sim);
        sim.then([&] {
            PickAnimation(2, 24);
            EXPECT_EQ(Slots[2].iAnim, 24);
            EXPECT_TRUE(BlockShowsFrame(2, 10500 + iFrame));
            EXPECT_NE(ShapeBlocks(), own);
        });
        sim.pause(300);
        Close(sim);
        ProgramRun run = RunProgram(sim);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(ReadSettings(dir),
                  (std::vector<uint8_t>{13, 0, 0, 0, 24, 0, 0, 0, 0, 0, 0, 0, 26, 0}));
        EXPECT_EQ(ShapeBlocks(), own);
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(Slots[i].iAnim, 0) << "cursor " << i;
        EXPECT_EQ(platform::user::live_created_cursors(), 0u);
    });
}
