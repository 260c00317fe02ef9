// Tests of the committed frame images, frames.rc, the icon and cursor 9999.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "framegen.h"
#include "tests/support/ProgramFiles.h"

namespace {

namespace fs = std::filesystem;
using tavirune::test::ReadFrameFile;

const fs::path kResDir = TAVIRUNE_RES_DIR;

// The catalogue's frame runs and hot spots, written out here on their own so that a slip in the
// generator's table shows up as a difference.
struct FrameRun {
    int first_id;
    int frames;
    int hot_x;
    int hot_y;
    bool hot_on_picture;  // the hot spot is a tip, point or centre drawn in ink
};

const FrameRun kRuns[] = {
    {10000, 1, 1, 0, true},    {11100, 17, 1, 0, true},  {11200, 1, 1, 0, true},
    {12800, 1, 1, 1, true},    {11500, 4, 0, 0, true},   {10100, 1, 1, 0, true},
    {11600, 1, 1, 0, true},    {13500, 1, 1, 0, true},   {11900, 6, 1, 0, true},
    {11800, 6, 1, 0, true},    {10300, 6, 0, 0, true},   {10600, 6, 15, 15, true},
    {11000, 16, 17, 20, true},  // the bomb before it bursts...
    {11016, 5, 14, 14, false},  // ...and the burst, centred elsewhere; its smoke may be clear
    {11300, 46, 0, 0, false},   // the blocks reach the corner only once they have landed
    {11400, 20, 2, 13, false},  // the mouth opens on the hot spot
    {12300, 1, 16, 16, true},  {12400, 1, 15, 15, true}, {12500, 1, 15, 15, true},
    {12600, 1, 15, 15, true},  {12200, 6, 16, 16, true}, {12700, 6, 16, 16, true},
    {12000, 6, 15, 15, true},  {12100, 3, 15, 15, true}, {10400, 8, 15, 15, true},
    {10500, 8, 15, 15, true},  {10700, 8, 15, 15, true}, {10800, 8, 15, 15, true},
    {13000, 4, 16, 16, true},  {13200, 4, 15, 15, true}, {13300, 4, 15, 15, true},
    {13400, 4, 15, 15, true},  {13600, 7, 0, 1, true},   {13700, 1, 5, 25, true},
    {13800, 1, 4, 30, true},   {13900, 4, 1, 9, true},   {14000, 5, 1, 0, true},
    {14100, 5, 1, 0, true},    {10002, 1, 15, 15, true}, {10001, 1, 0, 0, false},
};

// The animated rows by first id and length; the bomb is one row of 21 frames.
std::vector<std::pair<int, int>> animated_rows() {
    std::vector<std::pair<int, int>> rows;
    for (const FrameRun& run : kRuns) {
        if (run.first_id == 11016) {
            rows.back().second += run.frames;
        } else if (run.frames > 1) {
            rows.emplace_back(run.first_id, run.frames);
        }
    }
    return rows;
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

TEST(FrameImages, TheDirectoryHoldsExactlyTheCatalogueIds) {
    std::set<std::string> expected = {"frames.rc"};
    for (const FrameRun& run : kRuns) {
        for (int k = 0; k < run.frames; ++k) {
            expected.insert(std::to_string(run.first_id + k) + ".cur");
        }
    }
    ASSERT_EQ(expected.size(), 237u);  // 236 images and the script
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(kResDir / "frames")) {
        found.insert(entry.path().filename().string());
    }
    EXPECT_EQ(found, expected);
}

TEST(FrameImages, EveryImageHasTheFixedHeaderAndItsRowsHotSpot) {
    for (const FrameRun& run : kRuns) {
        for (int k = 0; k < run.frames; ++k) {
            const int id = run.first_id + k;
            SCOPED_TRACE("frame " + std::to_string(id));
            expect_cursor_header(ReadFrameFile(id), run.hot_x, run.hot_y);
        }
    }
}

TEST(FrameImages, NoFrameIsBlank) {
    for (const FrameRun& run : kRuns) {
        for (int k = 0; k < run.frames; ++k) {
            const auto b = ReadFrameFile(run.first_id + k);
            ASSERT_EQ(b.size(), 326u);
            bool drawn = false;
            for (int y = 0; y < 32 && !drawn; ++y) {
                for (int x = 0; x < 32 && !drawn; ++x) {
                    drawn = !transparent(b, x, y);
                }
            }
            EXPECT_TRUE(drawn) << "frame " << run.first_id + k << " is blank";
        }
    }
}

// The tip, point or centre the user aims with is drawn exactly on the hot spot. Reading the
// pixel top-down also catches masks stored the wrong way up.
TEST(FrameImages, TheHotSpotSitsOnThePicture) {
    for (const FrameRun& run : kRuns) {
        if (!run.hot_on_picture) {
            continue;
        }
        for (int k = 0; k < run.frames; ++k) {
            const auto b = ReadFrameFile(run.first_id + k);
            ASSERT_EQ(b.size(), 326u);
            EXPECT_FALSE(transparent(b, run.hot_x, run.hot_y))
                << "frame " << run.first_id + k << " has nothing under its hot spot";
        }
    }
}

TEST(FrameImages, EachFrameOfAnAnimationDiffersFromTheOneBefore) {
    for (const auto& [first_id, frames] : animated_rows()) {
        for (int k = 0; k < frames; ++k) {
            // The last frame leads into the first, so that pair counts too.
            const int previous = first_id + (k + frames - 1) % frames;
            const auto a = ReadFrameFile(previous);
            const auto b = ReadFrameFile(first_id + k);
            ASSERT_EQ(a.size(), 326u);
            ASSERT_EQ(b.size(), 326u);
            EXPECT_FALSE(std::equal(a.begin() + 70, a.end(), b.begin() + 70))
                << "frame " << first_id + k << " shows the same picture as " << previous;
        }
    }
}

TEST(FrameScript, NamesEveryImageOnceInAscendingOrder) {
    std::ifstream in(kResDir / "frames" / "frames.rc");
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line.rfind("/*", 0), 0u) << "the script opens with a comment";
    EXPECT_NE(line.find("*/"), std::string::npos);

    std::set<int> expected;
    for (const FrameRun& run : kRuns) {
        for (int k = 0; k < run.frames; ++k) {
            expected.insert(run.first_id + k);
        }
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
