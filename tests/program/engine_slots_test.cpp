// SPDX-License-Identifier: MIT
// The cursor slots: assigning animations, what each assignment resets, and writing a slot's
// picture into its shape block.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <set>
#include <vector>

#include "app/winapp.h"
#include "engine/catalogue.h"
#include "engine/shapes.h"
#include "engine/slots.h"
#include "engine/tick.h"
#include "platform/kernel/Kernel.h"
#include "platform/user/Cursors.h"
#include "tests/support/Program.h"
#include "tests/support/Scenario.h"
#include "ui/pictures.h"

namespace {

using namespace tavirune::test;

int16_t Field(const std::vector<uint8_t>& block, size_t offset) {
    int16_t value;
    std::memcpy(&value, &block[offset], sizeof value);
    return value;
}

// Checks that the block holds the header fields and masks of the opened frame image.
void ExpectFrameInBlock(int iStd, const BYTE* image) {
    std::vector<uint8_t> block = ShapeBlock(iStd);
    EXPECT_EQ(Field(block, offsetof(CURSORSHAPE, xHotSpot)), image[10] | (image[11] << 8));
    EXPECT_EQ(Field(block, offsetof(CURSORSHAPE, yHotSpot)), image[12] | (image[13] << 8));
    EXPECT_EQ(Field(block, offsetof(CURSORSHAPE, cx)), image[6]);
    EXPECT_EQ(Field(block, offsetof(CURSORSHAPE, cy)), image[7]);
    EXPECT_EQ(0, std::memcmp(&block[SHAPE_AND_MASK], image + FRAME_AND_MASK, 128));
    EXPECT_EQ(0, std::memcmp(&block[SHAPE_XOR_MASK], image + FRAME_XOR_MASK, 128));
}

}  // namespace

TEST(Slots, StartUpResetGivesEveryCursorItsSystemHandleAndTheArrowTheProgramsCursor) {
    RunInChild([] {
        Engine engine;
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(Slots[i].iAnim, 0) << "cursor " << i;
            EXPECT_EQ(Slots[i].nFrames, 1) << "cursor " << i;
            EXPECT_EQ(Slots[i].ahcurFrame[0], LoadCursor(0, StdCursorIds[i])) << "cursor " << i;
            EXPECT_EQ(Slots[i].alpFrame[0], nullptr) << "cursor " << i;
            EXPECT_EQ(ShapeBlock(i), SavedShape(i)) << "cursor " << i;
        }
        EXPECT_NE(hcurRefresh, 0);
        EXPECT_EQ(hcurRefresh, LoadCursor(hInst, MAKEINTRESOURCE(ID_REFRESHCURSOR)));
        EXPECT_EQ(GetCursor(), hcurRefresh);
        // "(default)" opens no frame image.
        EXPECT_EQ(platform::kernel::loaded_resource_count(), 0u);
        EXPECT_EQ(platform::user::live_created_cursors(), 0u);
    });
}

TEST(Slots, AnimationOnTheArrowLoadsEveryFrameAndShowsFrameZero) {
    RunInChild([] {
        Engine engine;
        iFrame = 7;
        nFrameCountdown = 3;
        iSampleFrame = 5;
        nSampleCountdown = 2;
        AssignAnimation(0, 13);  // "Tetris", 46 frames

        EXPECT_EQ(Slots[0].iAnim, 13);
        EXPECT_EQ(Slots[0].nFrames, 46);
        std::set<HCURSOR> cursors;
        for (int k = 0; k < 46; ++k) {
            ASSERT_NE(Slots[0].alpFrame[k], nullptr) << "frame " << k;
            EXPECT_NE(Slots[0].ahresFrame[k], 0) << "frame " << k;
            EXPECT_EQ(Slots[0].alpFrame[k][0], 1) << "frame " << k << " is not turned top-down";
            cursors.insert(Slots[0].ahcurFrame[k]);
        }
        EXPECT_EQ(cursors.size(), 46u);
        EXPECT_EQ(cursors.count(0), 0u);
        EXPECT_EQ(platform::user::live_created_cursors(), 46u);
        EXPECT_EQ(iFrame, 0);
        EXPECT_EQ(nFrameCountdown, 0);
        EXPECT_EQ(iSampleFrame, 0);
        EXPECT_EQ(nSampleCountdown, 0);
        EXPECT_EQ(GetCursor(), Slots[0].ahcurFrame[0]);
        ExpectFrameInBlock(0, Slots[0].alpFrame[0]);

        // Giving it again frees everything and loads it afresh, with nothing left over.
        AssignAnimation(0, 13);
        EXPECT_EQ(platform::user::live_created_cursors(), 46u);
        EXPECT_EQ(platform::kernel::loaded_resource_count(), 46u);
        ExpectFrameInBlock(0, Slots[0].alpFrame[0]);

        // Back to "(default)": every frame let go, the saved shape and the program's cursor back.
        AssignAnimation(0, 0);
        EXPECT_EQ(platform::user::live_created_cursors(), 0u);
        EXPECT_EQ(platform::kernel::loaded_resource_count(), 0u);
        for (int k = 0; k < 46; ++k) {
            EXPECT_EQ(Slots[0].alpFrame[k], nullptr) << "frame " << k;
            EXPECT_EQ(Slots[0].ahresFrame[k], 0) << "frame " << k;
        }
        EXPECT_EQ(Slots[0].ahcurFrame[0], LoadCursor(0, IDC_ARROW));
        EXPECT_EQ(ShapeBlock(0), SavedShape(0));
        EXPECT_EQ(GetCursor(), hcurRefresh);
    });
}

// Only the Arrow's assignment touches the tick's state; for the others the shared frame number
// changes only when it is past the new animation's last frame.
TEST(Slots, AssignmentsToOtherCursorsLeaveTheTickAloneExceptAFrameNumberOutOfRange) {
    struct Case {
        int iAnim;
        int16_t iFrameBefore;
        int16_t iFrameAfter;
        int16_t iFrameWritten;
    };
    const Case cases[] = {
        {24, 5, 5, 5},     // 8 frames: frame 5 is in range and is the one written
        {24, 8, 0, 0},     // 8 frames: frame 8 is not, so frame 0 is written
        {13, 45, 45, 45},  // Tetris' last frame
        {0, 1, 0, 0},      // "(default)" has one frame
        {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        RunInChild([&] {
            Engine engine;
            HCURSOR current = GetCursor();
            iFrame = c.iFrameBefore;
            nFrameCountdown = 17;
            iSampleFrame = 3;
            nSampleCountdown = 9;
            AssignAnimation(4, static_cast<int16_t>(c.iAnim));
            EXPECT_EQ(iFrame, c.iFrameAfter) << "animation " << c.iAnim;
            EXPECT_EQ(nFrameCountdown, 17);
            EXPECT_EQ(GetCursor(), current);
            EXPECT_EQ(iSampleFrame, 0);
            EXPECT_EQ(nSampleCountdown, 0);
            if (c.iAnim == 0) {
                EXPECT_EQ(ShapeBlock(4), SavedShape(4));
            } else {
                ExpectFrameInBlock(4, Slots[4].alpFrame[c.iFrameWritten]);
            }
        });
    }
}

// The system handle that a "(default)" slot holds is the window manager's, not the slot's.
TEST(Slots, LeavingDefaultNeverDestroysTheSystemHandle) {
    RunInChild([] {
        Engine engine;
        HCURSOR ibeam = LoadCursor(0, IDC_IBEAM);
        AssignAnimation(2, 14);
        AssignAnimation(2, 0);
        AssignAnimation(2, 14);
        EXPECT_EQ(LoadCursor(0, IDC_IBEAM), ibeam);
        platform::user::CursorPicture picture;
        EXPECT_TRUE(platform::user::cursor_picture(ibeam, &picture));
        SetCursor(ibeam);
        EXPECT_EQ(FindStdCursor(GetCursor()), 2);
    });
}

TEST(Slots, FallbackModeLoadsFramesButWritesNoBlock) {
    RunInChild([] {
        Engine engine(platform::user::kSizeWE);
        std::vector<std::vector<uint8_t>> before;
        for (int i = 0; i < 7; ++i)
            before.push_back(ShapeBlock(i));
        iFrame = 30;
        AssignAnimation(0, 12);
        AssignAnimation(3, 19);
        EXPECT_EQ(Slots[3].nFrames, 6);
        EXPECT_NE(Slots[3].ahcurFrame[5], 0);
        EXPECT_EQ(GetCursor(), Slots[0].ahcurFrame[0]);
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(ShapeBlock(i), before[i]) << "cursor " << i;

        // WriteShape returns before anything, the frame number included.
        iFrame = 40;
        WriteShape(3);
        EXPECT_EQ(iFrame, 40);
        EXPECT_EQ(ShapeBlock(3), before[3]);
    });
}

TEST(Slots, WriteShapeRestoresTheWholeBlockForDefaultAndOnlyItsOwnFieldsForAFrame) {
    RunInChild([] {
        Engine engine;
        // Scribble over the Hourglass's block, header and all; "(default)" puts back every byte.
        std::memset(lpShape[1], 0x5A, SHAPE_BLOCK_SIZE);
        WriteShape(1);
        EXPECT_EQ(ShapeBlock(1), SavedShape(1));

        AssignAnimation(5, 12);  // "Bomb": the hot spot moves at frame 16
        const int16_t cbWidth = 0x1234;
        std::memcpy(lpShape[5] + offsetof(CURSORSHAPE, cbWidth), &cbWidth, 2);
        lpShape[5][offsetof(CURSORSHAPE, Planes)] = 0x77;
        lpShape[5][offsetof(CURSORSHAPE, BitsPixel)] = 0x66;
        for (int16_t k : {3, 16, 20}) {
            iFrame = k;
            WriteShape(5);
            EXPECT_EQ(iFrame, k);
            ExpectFrameInBlock(5, Slots[5].alpFrame[k]);
        }
        std::vector<uint8_t> block = ShapeBlock(5);
        EXPECT_EQ(Field(block, offsetof(CURSORSHAPE, cbWidth)), cbWidth);
        EXPECT_EQ(block[offsetof(CURSORSHAPE, Planes)], 0x77);
        EXPECT_EQ(block[offsetof(CURSORSHAPE, BitsPixel)], 0x66);
        EXPECT_EQ(Field(block, offsetof(CURSORSHAPE, xHotSpot)), 14);
        EXPECT_EQ(Field(block, offsetof(CURSORSHAPE, yHotSpot)), 14);

        // A frame number at or past the slot's frame count writes frame 0 and stays at 0.
        iFrame = 21;
        WriteShape(5);
        EXPECT_EQ(iFrame, 0);
        ExpectFrameInBlock(5, Slots[5].alpFrame[0]);
        block = ShapeBlock(5);
        EXPECT_EQ(Field(block, offsetof(CURSORSHAPE, xHotSpot)), 17);
        EXPECT_EQ(Field(block, offsetof(CURSORSHAPE, yHotSpot)), 20);
    });
}
