// SPDX-License-Identifier: MIT
// The standard cursors' shape blocks: capture, the fallback mode when a block cannot be locked,
// release, and finding a standard cursor by its handle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/winapp.h"
#include "engine/catalogue.h"
#include "engine/shapes.h"
#include "engine/slots.h"
#include "platform/sim/SimDesktop.h"
#include "platform/user/Cursors.h"
#include "tests/support/Program.h"
#include "tests/support/ProgramFiles.h"
#include "tests/support/Scenario.h"

namespace {

using namespace tavirune::test;

// The saved shape a cursor gets when its block cannot be locked: a zero header and the masks
// of its fallback picture, read from the file on disk and turned top-down here.
std::vector<uint8_t> FallbackShape(int iStd) {
    std::vector<uint8_t> file = ReadFrameFile(FallbackShapeIds[iStd]);
    std::vector<uint8_t> shape(SHAPE_BLOCK_SIZE, 0);
    if (file.size() != FRAME_IMAGE_SIZE) {
        ADD_FAILURE() << "fallback picture of cursor " << iStd;
        return shape;
    }
    for (int row = 0; row < 32; ++row) {
        std::memcpy(&shape[SHAPE_AND_MASK + row * 4], &file[FRAME_AND_MASK + (31 - row) * 4], 4);
        std::memcpy(&shape[SHAPE_XOR_MASK + row * 4], &file[FRAME_XOR_MASK + (31 - row) * 4], 4);
    }
    return shape;
}

}  // namespace

TEST(Shapes, CaptureSavesAnExactCopyOfEveryBlock) {
    RunInChild([] {
        ProgramDesktop desktop;
        CaptureShapes();
        EXPECT_EQ(fShapesUnavailable, 0);
        for (int i = 0; i < NUM_STD_CURSORS; ++i) {
            EXPECT_EQ(lpShape[i], platform::user::shape_block(i)) << "cursor " << i;
            EXPECT_EQ(SavedShape(i), ShapeBlock(i)) << "cursor " << i;
        }
        // The sim's own pictures differ from cursor to cursor, so a mixed-up order would show.
        EXPECT_NE(SavedShape(0), SavedShape(1));
    });
}

// One block that cannot be locked switches the whole engine to fallback mode; with all seven
// refused every saved shape is a fallback picture. Either way no block is ever written.
TEST(Shapes, FailedLocksSaveFallbackPicturesAndNoBlockIsWritten) {
    const std::vector<std::vector<int>> cases = {{platform::user::kIBeam}, {0, 1, 2, 3, 4, 5, 6}};
    for (const std::vector<int>& refused : cases) {
        RunInChild([&] {
            ProgramDesktop desktop;
            for (int i : refused)
                desktop.sim.set_shape_block_lockable(i, false);
            std::vector<std::vector<uint8_t>> before;
            for (int i = 0; i < NUM_STD_CURSORS; ++i)
                before.push_back(ShapeBlock(i));

            CaptureShapes();
            EXPECT_EQ(fShapesUnavailable, 1);
            for (int i = 0; i < NUM_STD_CURSORS; ++i) {
                bool failed = std::find(refused.begin(), refused.end(), i) != refused.end();
                EXPECT_EQ(SavedShape(i), failed ? FallbackShape(i) : before[i]) << "cursor " << i;
            }

            ResetAllSlots();
            AssignAnimation(0, 13);
            AssignAnimation(2, 24);
            ResetAllSlots();
            ReleaseShapes();
            for (int i = 0; i < NUM_STD_CURSORS; ++i)
                EXPECT_EQ(ShapeBlock(i), before[i]) << "cursor " << i;
        });
    }
}

TEST(Shapes, ReleaseUnlocksAllSevenBlocks) {
    RunInChild([] {
        ProgramDesktop desktop;
        desktop.sim.set_shape_block_lockable(platform::user::kSizeNS, false);
        CaptureShapes();
        ReleaseShapes();
        // Each block is unlocked exactly once: a further unlock finds nothing to undo.
        for (int i = 0; i < NUM_STD_CURSORS; ++i)
            EXPECT_FALSE(GlobalUnlock(LoadCursor(0, StdCursorIds[i]))) << "cursor " << i;
    });
}

TEST(Shapes, FindStdCursorKnowsOnlyTheSevenSystemHandles) {
    RunInChild([] {
        ProgramDesktop desktop;
        // The table order, not the ids' numeric order: the hourglass (32514) is 1.
        EXPECT_EQ(FindStdCursor(LoadCursor(0, IDC_ARROW)), 0);
        EXPECT_EQ(FindStdCursor(LoadCursor(0, IDC_WAIT)), 1);
        EXPECT_EQ(FindStdCursor(LoadCursor(0, IDC_IBEAM)), 2);
        EXPECT_EQ(FindStdCursor(LoadCursor(0, IDC_SIZEWE)), 3);
        EXPECT_EQ(FindStdCursor(LoadCursor(0, IDC_SIZENS)), 4);
        EXPECT_EQ(FindStdCursor(LoadCursor(0, IDC_SIZENWSE)), 5);
        EXPECT_EQ(FindStdCursor(LoadCursor(0, IDC_SIZENESW)), 6);

        BYTE* image = nullptr;
        HGLOBAL hres = OpenFrameImage(10100, &image);
        HCURSOR frame = MakeFrameCursor(image);
        EXPECT_EQ(FindStdCursor(frame), -1);
        EXPECT_EQ(FindStdCursor(LoadCursor(hInst, MAKEINTRESOURCE(9999))), -1);
        EXPECT_EQ(FindStdCursor(LoadCursor(0, IDC_CROSS)), -1);
        EXPECT_EQ(FindStdCursor(0), -1);
        DestroyCursor(frame);
        FreeResource(hres);
    });
}
