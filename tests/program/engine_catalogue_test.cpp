// SPDX-License-Identifier: MIT
// The catalogue of animations and the frame images: the bounds every row keeps, the one-time flip
// of each loaded copy, and the cursors made from opened images. The rows themselves are pinned,
// one by one, by the frames test against its own copy of the table.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "app/winapp.h"
#include "engine/catalogue.h"
#include "engine/shapes.h"
#include "engine/slots.h"
#include "platform/resource_table.h"
#include "platform/sim/SimDesktop.h"
#include "platform/user/Cursors.h"
#include "tests/support/Program.h"
#include "tests/support/ProgramFiles.h"
#include "tests/support/Scenario.h"

namespace {

using namespace tavirune::test;

// What an opened image must hold: the stored bytes with the marker set and both masks turned
// top-down, worked out here row by row rather than with the engine's own routine.
std::vector<uint8_t> TopDownImage(int id) {
    std::vector<uint8_t> image = ReadFrameFile(id);
    EXPECT_EQ(image.size(), size_t(FRAME_IMAGE_SIZE)) << "frame " << id;
    if (image.size() != FRAME_IMAGE_SIZE)
        return image;
    std::vector<uint8_t> flipped = image;
    flipped[0] = 1;
    for (int mask : {FRAME_AND_MASK, FRAME_XOR_MASK})
        for (int row = 0; row < 32; ++row)
            std::memcpy(&flipped[mask + row * 4], &image[mask + (31 - row) * 4], 4);
    return flipped;
}

std::vector<uint8_t> Bytes(const BYTE* p) {
    return std::vector<uint8_t>(p, p + FRAME_IMAGE_SIZE);
}

}  // namespace

// Every frame the engine can ask for exists as a 326-byte image, no two rows share one, and the
// program carries no frame that nothing names.
TEST(Catalogue, EveryNamedFrameExistsOnceAndFitsASlot) {
    RunInChild([] {
        ProgramDesktop desktop;
        std::set<int> named;
        for (int i = 0; i < NUM_ANIMS; ++i) {
            const ANIMENTRY& entry = AnimTable[i];
            EXPECT_GE(entry.nFrames, 1) << "row " << i;
            EXPECT_LE(entry.nFrames, MAX_FRAMES) << "row " << i;
            EXPECT_GE(entry.nTicksPerFrame, 1) << "row " << i;
            if (i != 0 && entry.nFrames == 1) {
                EXPECT_EQ(entry.nTicksPerFrame, 99) << "row " << i;
            }
            for (int k = 0; k < entry.nFrames; ++k)
                EXPECT_TRUE(named.insert(entry.idFirstFrame + k).second)
                    << "frame " << entry.idFirstFrame + k << " of row " << i << " is shared";
        }
        EXPECT_EQ(named.size(), 235u);
        for (uint16_t id : FallbackShapeIds)
            named.insert(id);
        EXPECT_EQ(named.size(), 236u);

        for (int id : named) {
            HRSRC hrsrc = FindResource(hInst, MAKEINTRESOURCE(id), MAKEINTRESOURCE(RT_ANIMFRAME));
            ASSERT_NE(hrsrc, 0) << "frame " << id;
            EXPECT_EQ(SizeofResource(hInst, hrsrc), DWORD(FRAME_IMAGE_SIZE)) << "frame " << id;
        }
        const platform::ResourceTable& table = platform::program_resources();
        size_t frames = 0;
        for (size_t i = 0; i < table.count; ++i) {
            if (table.entries[i].type != RT_ANIMFRAME)
                continue;
            ++frames;
            EXPECT_TRUE(named.count(table.entries[i].id)) << "frame " << table.entries[i].id;
        }
        EXPECT_EQ(frames, 236u);
    });
}

TEST(Catalogue, FlipPlaneReversesTheRows) {
    BYTE plane[128];
    for (int i = 0; i < 128; ++i)
        plane[i] = static_cast<BYTE>(i);
    FlipPlane(plane);
    for (int row = 0; row < 32; ++row)
        for (int b = 0; b < 4; ++b)
            ASSERT_EQ(plane[row * 4 + b], (31 - row) * 4 + b) << "row " << row;
}

TEST(Catalogue, OpeningTurnsTheImageTopDownOnce) {
    RunInChild([] {
        ProgramDesktop desktop;
        BYTE* first = nullptr;
        BYTE* second = nullptr;
        HGLOBAL hFirst = OpenFrameImage(11305, &first);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(Bytes(first), TopDownImage(11305));

        // A second open while the first still holds it finds the marker and leaves it be.
        HGLOBAL hSecond = OpenFrameImage(11305, &second);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(Bytes(second), TopDownImage(11305));
        EXPECT_EQ(Bytes(first), TopDownImage(11305));

        // Once every holder let go, the next load starts from the stored bytes: turned again.
        FreeResource(hSecond);
        FreeResource(hFirst);
        BYTE* third = nullptr;
        HGLOBAL hThird = OpenFrameImage(11305, &third);
        EXPECT_EQ(Bytes(third), TopDownImage(11305));
        FreeResource(hThird);
    });
}

// Two standard cursors share an animation, and the Arrow's fallback picture is also the frame
// of "Arrow - Large": every holder sees each copy turned exactly once.
TEST(Catalogue, SharedImagesAreTurnedOnceForEveryHolder) {
    RunInChild([] {
        ProgramDesktop desktop;
        desktop.sim.set_shape_block_lockable(platform::user::kArrow, false);
        CaptureShapes();
        ResetAllSlots();
        const std::vector<uint8_t> arrow_large = TopDownImage(10100);
        EXPECT_EQ(0,
                  std::memcmp(SavedShapes[0] + SHAPE_AND_MASK, &arrow_large[FRAME_AND_MASK], 128));

        AssignAnimation(0, 5);  // "Arrow - Large", frame 10100, still open from the capture
        ASSERT_NE(Slots[0].alpFrame[0], nullptr);
        EXPECT_EQ(Bytes(Slots[0].alpFrame[0]), arrow_large);

        AssignAnimation(3, 24);
        AssignAnimation(4, 24);
        for (int k = 0; k < 8; ++k) {
            const std::vector<uint8_t> expected = TopDownImage(10500 + k);
            EXPECT_EQ(Bytes(Slots[3].alpFrame[k]), expected) << "frame " << k;
            EXPECT_EQ(Bytes(Slots[4].alpFrame[k]), expected) << "frame " << k;
        }
        // Releasing one slot leaves the other's images open and top-down...
        AssignAnimation(3, 0);
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(Bytes(Slots[4].alpFrame[k]), TopDownImage(10500 + k)) << "frame " << k;
        // ...and after both let go, a fresh load is turned again.
        AssignAnimation(4, 0);
        AssignAnimation(5, 24);
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(Bytes(Slots[5].alpFrame[k]), TopDownImage(10500 + k)) << "frame " << k;
    });
}

TEST(Catalogue, AFrameCursorHasTheImagesHotSpotAndMasks) {
    RunInChild([] {
        ProgramDesktop desktop;
        for (int id : {11000, 11016, 13800, 11402}) {
            BYTE* image = nullptr;
            HGLOBAL hres = OpenFrameImage(static_cast<uint16_t>(id), &image);
            HCURSOR hcur = MakeFrameCursor(image);
            ASSERT_NE(hcur, 0) << "frame " << id;
            // The platform's own reading of the file on disk gives the picture to expect.
            const std::vector<uint8_t> file = ReadFrameFile(id);
            platform::user::CursorPicture expected, made;
            ASSERT_TRUE(platform::user::parse_cursor_file(file.data(), file.size(), &expected));
            ASSERT_TRUE(platform::user::cursor_picture(hcur, &made));
            EXPECT_EQ(made.hot_x, expected.hot_x) << "frame " << id;
            EXPECT_EQ(made.hot_y, expected.hot_y) << "frame " << id;
            EXPECT_EQ(made.and_mask, expected.and_mask) << "frame " << id;
            EXPECT_EQ(made.xor_mask, expected.xor_mask) << "frame " << id;
            DestroyCursor(hcur);
            FreeResource(hres);
        }
    });
}
