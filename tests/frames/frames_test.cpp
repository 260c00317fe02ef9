// SPDX-License-Identifier: MIT
// Tests of the committed frame images, frames.rc, the icon and cursor 9999.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include <unistd.h>

#include "engine/catalogue.h"
#include "framegen.h"
#include "tests/support/ProgramFiles.h"

namespace {

namespace fs = std::filesystem;
using tavirune::test::ReadFrameFile;

const fs::path kResDir = TAVIRUNE_RES_DIR;

// The catalogue with the hot spots of its frames, typed out here on its own rather than taken
// from the program or the generator, so that a slip in the program's table, in the generator's
// art or in a committed image shows up as a difference. Entry i is the program's row i.
struct Hot {
    int x;
    int y;
};

struct Row {
    const char* name;
    int first_id;
    int frames;
    int ticks_per_frame;
    Hot hot;
    bool hot_on_picture;  // the hot spot is a tip, point or centre drawn in ink
    // From frame `later_from` on the hot spot is `later_hot`, which no ink needs to cover.
    int later_from = 0;
    Hot later_hot = {};
};

const Row kCatalogue[] = {
    {"(default)", 10000, 1, 1, {1, 0}, true},
    {"Arrow - Animated Knot", 11100, 17, 3, {1, 0}, true},
    {"Arrow - Knot", 11200, 1, 99, {1, 0}, true},
    {"Arrow - Two Tails", 12800, 1, 99, {1, 1}, true},
    {"Arrow - Dash", 11500, 4, 2, {0, 0}, true},
    {"Arrow - Large", 10100, 1, 99, {1, 0}, true},
    {"Arrow - Large, Hollow", 11600, 1, 99, {1, 0}, true},
    {"Arrow - Large, Hollow, Frosted", 13500, 1, 99, {1, 0}, true},
    {"Arrow - Large, Hollow, Radioactive", 11900, 6, 1, {1, 0}, true},
    {"Arrow - Large, Radioactive", 11800, 6, 1, {1, 0}, true},
    {"Arrow - Radioactive", 10300, 6, 1, {0, 0}, true},
    {"Hourglass - Radioactive", 10600, 6, 1, {15, 15}, true},
    // The burst is centred elsewhere, and its smoke may leave the hot spot clear.
    {"Bomb", 11000, 21, 6, {17, 20}, true, 16, {14, 14}},
    // The blocks reach the corner only once they have landed.
    {"Tetris", 11300, 46, 4, {0, 0}, false},
    // The mouth opens on the hot spot.
    {"Pacman", 11400, 20, 1, {2, 13}, false},
    {"Size - Large - W/E", 12300, 1, 99, {16, 16}, true},
    {"Size - Large - N/S", 12400, 1, 99, {15, 15}, true},
    {"Size - Large - NW/SE", 12500, 1, 99, {15, 15}, true},
    {"Size - Large - NE/SW", 12600, 1, 99, {15, 15}, true},
    {"Size - Rotate - W/E", 12200, 6, 2, {16, 16}, true},
    {"Size - Rotate - N/S", 12700, 6, 2, {16, 16}, true},
    {"Size - Radioactive - W/E", 12000, 6, 1, {15, 15}, true},
    {"Size - Radioactive - N/S", 12100, 3, 1, {15, 15}, true},
    {"Size - Pulsating - W/E", 10400, 8, 1, {15, 15}, true},
    {"Size - Pulsating - N/S", 10500, 8, 1, {15, 15}, true},
    {"Size - Pulsating - NW/SE", 10700, 8, 1, {15, 15}, true},
    {"Size - Pulsating - NE/SW", 10800, 8, 1, {15, 15}, true},
    {"Size - Flow - W/E", 13000, 4, 2, {16, 16}, true},
    {"Size - Flow - N/S", 13200, 4, 2, {15, 15}, true},
    {"Size - Flow - NW/SE", 13300, 4, 2, {15, 15}, true},
    {"Size - Flow - NE/SW", 13400, 4, 2, {15, 15}, true},
    {"Syringe (injects when mouse button pressed)", 13600, 7, 3, {0, 1}, true},
    {"Lightning Bolt", 13700, 1, 99, {5, 25}, true},
    {"Pencil", 13800, 1, 99, {4, 30}, true},
    {"Drill (turns while mouse button pressed)", 13900, 4, 1, {1, 9}, true},
    {"Arrow - Hollow (dashed while mouse button pressed)", 14000, 5, 2, {1, 0}, true},
    {"Arrow - Frosted (dashed while mouse button pressed)", 14100, 5, 2, {1, 0}, true},
    {"Hourglass - Large", 10002, 1, 99, {15, 15}, true},
};

// The fallback picture of each standard cursor: Arrow, Hourglass, I-Beam and the four sizing
// cursors. All but the I-beam's are frames of rows.
const int kFallbackIds[7] = {10100, 10002, 10001, 12300, 12400, 12500, 12600};

struct FrameImage {
    int id;
    Hot hot;
    bool hot_on_picture;
};

// Every frame image: each frame of each row, then the I-beam's fallback picture.
std::vector<FrameImage> frame_images() {
    std::vector<FrameImage> images;
    for (const Row& row : kCatalogue) {
        for (int k = 0; k < row.frames; ++k) {
            const bool later = row.later_from > 0 && k >= row.later_from;
            images.push_back(
                {row.first_id + k, later ? row.later_hot : row.hot, row.hot_on_picture && !later});
        }
    }
    images.push_back({10001, {0, 0}, false});
    return images;
}

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

unsigned word(const std::vector<std::uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8);
}

unsigned dword(const std::vector<std::uint8_t>& b, size_t at) {
    return word(b, at) | (word(b, at + 2) << 16);
}

// A mask bit of the pixel (x, y) counted from the top, in a plane stored bottom row first.
bool mask_bit(const std::vector<std::uint8_t>& b, size_t plane, int x, int y) {
    return b[plane + static_cast<size_t>(31 - y) * 4 + x / 8] & (0x80 >> (x % 8));
}

// The 326-byte layout shared by the frame images and cursor 9999.
void expect_cursor_header(const std::vector<std::uint8_t>& b, int hot_x, int hot_y) {
    ASSERT_EQ(b.size(), 326u);
    EXPECT_EQ(word(b, 0), 0u);  // the flip marker starts clear
    EXPECT_EQ(word(b, 2), 2u);
    EXPECT_EQ(word(b, 4), 1u);
    EXPECT_EQ(b[6], 32);
    EXPECT_EQ(b[7], 32);
    EXPECT_EQ(b[8], 0);
    EXPECT_EQ(b[9], 0);
    EXPECT_EQ(word(b, 10), static_cast<unsigned>(hot_x));
    EXPECT_EQ(word(b, 12), static_cast<unsigned>(hot_y));
    EXPECT_EQ(dword(b, 14), 304u);
    EXPECT_EQ(dword(b, 18), 22u);
    const unsigned info[] = {40, 32, 64};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(dword(b, 22 + 4 * i), info[i]) << "bitmap header field " << i;
    }
    EXPECT_EQ(word(b, 34), 1u);
    EXPECT_EQ(word(b, 36), 1u);
    const unsigned rest[] = {0, 256, 0, 0, 0, 0};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(dword(b, 38 + 4 * i), rest[i]) << "bitmap header field " << 5 + i;
    }
    EXPECT_EQ(dword(b, 62), 0x00000000u);
    EXPECT_EQ(dword(b, 66), 0x00FFFFFFu);
}

bool transparent(const std::vector<std::uint8_t>& b, int x, int y) {
    return mask_bit(b, 198, x, y) && !mask_bit(b, 70, x, y);
}

// A row is these four fields in this order and nothing more: the settings window, the tick and
// the frame generator all read it.
static_assert(std::is_same_v<decltype(ANIMENTRY::idFirstFrame), std::uint16_t>);
static_assert(std::is_same_v<decltype(ANIMENTRY::nTicksPerFrame), std::int16_t>);
static_assert(std::is_same_v<decltype(ANIMENTRY::nFrames), std::int16_t>);
static_assert(std::is_same_v<decltype(ANIMENTRY::lpszName), LPCSTR>);
static_assert(offsetof(ANIMENTRY, idFirstFrame) < offsetof(ANIMENTRY, nTicksPerFrame) &&
              offsetof(ANIMENTRY, nTicksPerFrame) < offsetof(ANIMENTRY, nFrames) &&
              offsetof(ANIMENTRY, nFrames) < offsetof(ANIMENTRY, lpszName) &&
              sizeof(ANIMENTRY) == offsetof(ANIMENTRY, lpszName) + sizeof(LPCSTR));

// The program's table, which the generator draws from too, holds the rows above in their order.
TEST(CatalogueTable, TheProgramsRowsAreTheseRows) {
    ASSERT_EQ(std::size(kCatalogue), static_cast<size_t>(NUM_ANIMS));
    for (int i = 0; i < NUM_ANIMS; ++i) {
        const Row& row = kCatalogue[i];
        const ANIMENTRY& entry = AnimTable[i];
        SCOPED_TRACE("row " + std::to_string(i) + " " + row.name);
        EXPECT_STREQ(entry.lpszName, row.name);
        EXPECT_EQ(entry.idFirstFrame, row.first_id);
        EXPECT_EQ(entry.nFrames, row.frames);
        EXPECT_EQ(entry.nTicksPerFrame, row.ticks_per_frame);
    }
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(FallbackShapeIds[i], kFallbackIds[i]) << "standard cursor " << i;
    }
}

TEST(FrameImages, TheDirectoryHoldsExactlyTheCatalogueIds) {
    std::set<std::string> expected = {"frames.rc"};
    for (const FrameImage& image : frame_images()) {
        expected.insert(std::to_string(image.id) + ".cur");
    }
    ASSERT_EQ(expected.size(), 237u);  // 236 images and the script
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(kResDir / "frames")) {
        found.insert(entry.path().filename().string());
    }
    EXPECT_EQ(found, expected);
}

TEST(FrameImages, EveryImageHasTheFixedHeaderAndItsRowsHotSpot) {
    for (const FrameImage& image : frame_images()) {
        SCOPED_TRACE("frame " + std::to_string(image.id));
        expect_cursor_header(ReadFrameFile(image.id), image.hot.x, image.hot.y);
    }
}

TEST(FrameImages, NoFrameIsBlank) {
    for (const FrameImage& image : frame_images()) {
        const auto b = ReadFrameFile(image.id);
        ASSERT_EQ(b.size(), 326u);
        bool drawn = false;
        for (int y = 0; y < 32 && !drawn; ++y) {
            for (int x = 0; x < 32 && !drawn; ++x) {
                drawn = !transparent(b, x, y);
            }
        }
        EXPECT_TRUE(drawn) << "frame " << image.id << " is blank";
    }
}

// The tip, point or centre the user aims with is drawn exactly on the hot spot. Reading the
// pixel top-down also catches masks stored the wrong way up.
TEST(FrameImages, TheHotSpotSitsOnThePicture) {
    for (const FrameImage& image : frame_images()) {
        if (!image.hot_on_picture) {
            continue;
        }
        const auto b = ReadFrameFile(image.id);
        ASSERT_EQ(b.size(), 326u);
        EXPECT_FALSE(transparent(b, image.hot.x, image.hot.y))
            << "frame " << image.id << " has nothing under its hot spot";
    }
}

TEST(FrameImages, EachFrameOfAnAnimationDiffersFromTheOneBefore) {
    for (const Row& row : kCatalogue) {
        if (row.frames == 1) {
            continue;
        }
        for (int k = 0; k < row.frames; ++k) {
            // The last frame leads into the first, so that pair counts too.
            const int previous = row.first_id + (k + row.frames - 1) % row.frames;
            const auto a = ReadFrameFile(previous);
            const auto b = ReadFrameFile(row.first_id + k);
            ASSERT_EQ(a.size(), 326u);
            ASSERT_EQ(b.size(), 326u);
            EXPECT_FALSE(std::equal(a.begin() + 70, a.end(), b.begin() + 70))
                << "frame " << row.first_id + k << " shows the same picture as " << previous;
        }
    }
}

TEST(FrameScript, NamesEveryImageOnceInAscendingOrder) {
    std::ifstream in(kResDir / "frames" / "frames.rc");
    std::string line;
    // It opens with its licence and a comment, each a line of its own.
    for (const char* opening : {"SPDX-License-Identifier: MIT", "made by tavirune-framegen"}) {
        ASSERT_TRUE(std::getline(in, line));
        EXPECT_EQ(line.rfind("/*", 0), 0u) << line;
        EXPECT_NE(line.find(opening), std::string::npos) << line;
        EXPECT_NE(line.find("*/"), std::string::npos) << line;
    }

    std::set<int> expected;
    for (const FrameImage& image : frame_images()) {
        expected.insert(image.id);
    }
    std::vector<int> listed;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        int id = 0;
        int type = 0;
        std::string file;
        fields >> id >> type >> file;
        EXPECT_EQ(type, 777) << line;
        EXPECT_EQ(file, "\"frames/" + std::to_string(id) + ".cur\"") << line;
        listed.push_back(id);
    }
    EXPECT_EQ(listed, std::vector<int>(expected.begin(), expected.end()));
}

TEST(ProgramPictures, TheIconIsOne32By32TwoColourImage) {
    const auto b = read_bytes(kResDir / "tavirune.ico");
    ASSERT_EQ(b.size(), 326u);
    EXPECT_EQ(word(b, 0), 0u);
    EXPECT_EQ(word(b, 2), 1u);  // icon
    EXPECT_EQ(word(b, 4), 1u);
    EXPECT_EQ(b[6], 32);
    EXPECT_EQ(b[7], 32);
    EXPECT_EQ(b[8], 2);          // colours
    EXPECT_EQ(word(b, 10), 1u);  // planes
    EXPECT_EQ(word(b, 12), 1u);  // bits per pixel
    EXPECT_EQ(dword(b, 14), 304u);
    EXPECT_EQ(dword(b, 18), 22u);
    EXPECT_EQ(dword(b, 22), 40u);
    EXPECT_EQ(dword(b, 26), 32u);
    EXPECT_EQ(dword(b, 30), 64u);
    EXPECT_EQ(word(b, 36), 1u);
    EXPECT_EQ(dword(b, 62), 0x00000000u);
    EXPECT_EQ(dword(b, 66), 0x00FFFFFFu);
}

TEST(ProgramPictures, TheRefreshCursorIsAnArrowWithItsTipOnTheCorner) {
    const auto b = read_bytes(kResDir / "refresh.cur");
    expect_cursor_header(b, 0, 0);
    ASSERT_EQ(b.size(), 326u);
    EXPECT_FALSE(transparent(b, 0, 0));
    EXPECT_TRUE(transparent(b, 31, 0));
    EXPECT_TRUE(transparent(b, 0, 31));
}

// The committed files must be what the generator makes now: a drawing changed without
// regenerating, or a generator that is not repeatable, fails here.
TEST(FrameGenerator, CommittedFilesMatchAFreshRunByteForByte) {
    const auto files = framegen::generate_resources();
    ASSERT_EQ(files.size(), 239u);  // 236 images, the script, the icon and the cursor
    for (const auto& file : files) {
        EXPECT_TRUE(read_bytes(kResDir / file.path) == file.bytes)
            << file.path << " differs from the generator's output; run tavirune-framegen res";
    }
    const auto again = framegen::generate_resources();
    ASSERT_EQ(again.size(), files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(again[i].path, files[i].path);
        EXPECT_TRUE(again[i].bytes == files[i].bytes) << files[i].path << " is not repeatable";
    }
}

TEST(FrameGenerator, WritesTheSameFilesToADirectory) {
    const fs::path dir =
        fs::temp_directory_path() / ("tavirune-framegen-test-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    ASSERT_EQ(framegen::write_resources(dir), "");
    for (const auto& file : framegen::generate_resources()) {
        EXPECT_TRUE(read_bytes(dir / file.path) == file.bytes) << file.path;
    }
    fs::remove_all(dir);
}

}  // namespace
