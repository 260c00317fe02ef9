// SPDX-License-Identifier: MIT
// The cursor theme's images at every size: sharp, with their hot spots in place and their
// strokes whole, drawn on small pictures written as text and on every frame of the catalogue,
// and read back through libXcursor from a written theme.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/cursortheme/InkPicture.h"
#include "platform/cursortheme/ThemeImages.h"
#include "platform/cursortheme/ThemeWriter.h"
#include "platform/theme/CursorInk.h"
#include "platform/theme/CursorNames.h"
#include "platform/theme/ThemeCatalogue.h"
#include "tests/support/Scenario.h"

#include <X11/Xcursor/Xcursor.h>

namespace {

using platform::CursorPicture;
using platform::cursortheme::argb_pixels;
using platform::cursortheme::Ink;
using platform::cursortheme::ink_picture;
using platform::cursortheme::InkPicture;
using platform::cursortheme::kThemeSizes;
using platform::cursortheme::scaled_picture;
using platform::cursortheme::theme_frames;
using platform::cursortheme::ThemeFrame;

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// A picture drawn as text: '#' black, 'o' white, '~' inverted, anything else transparent.
InkPicture picture_of(const std::vector<std::string>& rows, int hot_x = 0, int hot_y = 0) {
    InkPicture picture;
    picture.size = static_cast<int>(rows.size());
    picture.hot_x = hot_x;
    picture.hot_y = hot_y;
    for (const std::string& row : rows) {
        EXPECT_EQ(row.size(), rows.size()) << "a picture is square";
        for (char c : row)
            picture.inks.push_back(c == '#'   ? Ink::Black
                                   : c == 'o' ? Ink::White
                                   : c == '~' ? Ink::Inverted
                                              : Ink::Transparent);
    }
    return picture;
}

// An empty picture of this size with ink drawn where `drawn` says.
template <typename Drawn>
InkPicture drawn_picture(int size, Drawn drawn) {
    InkPicture picture;
    picture.size = size;
    picture.inks.resize(static_cast<size_t>(size * size), Ink::Transparent);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x)
            picture.inks[static_cast<size_t>(y * size + x)] = drawn(x, y);
    }
    return picture;
}

std::string text_of(const InkPicture& picture) {
    std::string text;
    for (int y = 0; y < picture.size; ++y) {
        for (int x = 0; x < picture.size; ++x) {
            Ink ink = picture.at(x, y);
            text += ink == Ink::Black      ? '#'
                    : ink == Ink::White    ? 'o'
                    : ink == Ink::Inverted ? '~'
                                           : '.';
        }
        text += '\n';
    }
    return text;
}

// The pixels of one ink, as a list of places.
std::vector<std::pair<int, int>> places_of(const InkPicture& picture, Ink ink) {
    std::vector<std::pair<int, int>> places;
    for (int y = 0; y < picture.size; ++y) {
        for (int x = 0; x < picture.size; ++x) {
            if (picture.at(x, y) == ink)
                places.push_back({x, y});
        }
    }
    return places;
}

// The regions of one ink, each a list of places; pixels that touch at a corner are joined.
std::vector<std::vector<std::pair<int, int>>> regions_of(const InkPicture& picture, Ink ink) {
    std::vector<std::vector<std::pair<int, int>>> regions;
    std::vector<char> seen(picture.inks.size(), 0);
    for (auto [x0, y0] : places_of(picture, ink)) {
        if (seen[static_cast<size_t>(y0 * picture.size + x0)])
            continue;
        std::vector<std::pair<int, int>> region{{x0, y0}};
        seen[static_cast<size_t>(y0 * picture.size + x0)] = 1;
        for (size_t i = 0; i < region.size(); ++i) {
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    int x = region[i].first + dx, y = region[i].second + dy;
                    if (x < 0 || y < 0 || x >= picture.size || y >= picture.size ||
                        seen[static_cast<size_t>(y * picture.size + x)] || picture.at(x, y) != ink)
                        continue;
                    seen[static_cast<size_t>(y * picture.size + x)] = 1;
                    region.push_back({x, y});
                }
            }
        }
        regions.push_back(std::move(region));
    }
    return regions;
}

// The first and one past the last pixel of a picture `size` wide that the exact image of
// source pixels [first, last) at this scale touches.
std::pair<int, int> image_span(int first, int last, int source_size, int size) {
    return {first * size / source_size, (last * size + source_size - 1) / source_size};
}

// --- The method, on small pictures ----------------------------------------------------------

// A one-pixel line on every row (and column) of a group of four, and a boxed white body at every
// offset: taking the nearest pixel at three quarters drops one row and column in four, and every
// line or side of the outline that lies on one with it.
TEST(ThemeImageScaling, ThreeQuartersKeepsEveryOnePixelLineAndOutline) {
    for (int line = 0; line < 16; ++line) {
        SCOPED_TRACE("line at " + std::to_string(line));
        InkPicture across = drawn_picture(16, [&](int, int y) {
            return y == line ? Ink::Black : y == line + 1 ? Ink::White : Ink::Transparent;
        });
        InkPicture scaled = scaled_picture(across, 12);
        // Still one black line across the whole picture, one pixel thick.
        std::vector<std::pair<int, int>> black = places_of(scaled, Ink::Black);
        ASSERT_EQ(black.size(), 12u) << text_of(scaled);
        for (auto [x, y] : black)
            EXPECT_EQ(y, black[0].second) << text_of(scaled);
        if (line < 15) {
            EXPECT_EQ(places_of(scaled, Ink::White).size(), 12u) << text_of(scaled);
        }

        InkPicture down = drawn_picture(
            16, [&](int x, int) { return x == line ? Ink::Inverted : Ink::Transparent; });
        scaled = scaled_picture(down, 12);
        std::vector<std::pair<int, int>> inverted = places_of(scaled, Ink::Inverted);
        ASSERT_EQ(inverted.size(), 12u) << text_of(scaled);
        for (auto [x, y] : inverted)
            EXPECT_EQ(x, inverted[0].first) << text_of(scaled);
    }
    for (int offset = 0; offset < 4; ++offset) {
        for (int side = 5; side <= 9; ++side) {
            SCOPED_TRACE("box of " + std::to_string(side) + " at " + std::to_string(offset));
            InkPicture box = drawn_picture(16, [&](int x, int y) {
                int last = offset + side - 1;
                if (x < offset || y < offset || x > last || y > last)
                    return Ink::Transparent;
                return x == offset || y == offset || x == last || y == last ? Ink::Black
                                                                            : Ink::White;
            });
            InkPicture scaled = scaled_picture(box, 12);
            // Still a box: a filled square whose border is black all round and whose inside
            // is white.
            std::vector<std::pair<int, int>> shown;
            for (Ink ink : {Ink::Black, Ink::White}) {
                for (auto place : places_of(scaled, ink))
                    shown.push_back(place);
            }
            ASSERT_FALSE(shown.empty());
            int left = 12, top = 12, right = -1, bottom = -1;
            for (auto [x, y] : shown) {
                left = std::min(left, x), top = std::min(top, y);
                right = std::max(right, x), bottom = std::max(bottom, y);
            }
            EXPECT_EQ(shown.size(), static_cast<size_t>((right - left + 1) * (bottom - top + 1)))
                << text_of(scaled);
            for (auto [x, y] : shown) {
                bool border = x == left || y == top || x == right || y == bottom;
                EXPECT_EQ(scaled.at(x, y), border ? Ink::Black : Ink::White)
                    << x << "," << y << "\n"
                    << text_of(scaled);
            }
        }
    }
}

// A diagonal line at every offset, both ways: neither size breaks it or smears it into a blob
// (no square of 2x2 pixels holds more than two of it).
TEST(ThemeImageScaling, DiagonalLinesStayJoinedAndThin) {
    for (int size : {12, 24}) {
        for (int offset = -3; offset <= 3; ++offset) {
            for (bool falling : {true, false}) {
                SCOPED_TRACE(std::to_string(size) + " px, offset " + std::to_string(offset) +
                             (falling ? ", falling" : ", rising"));
                InkPicture line = drawn_picture(16, [&](int x, int y) {
                    int along = falling ? y : 15 - y;
                    return x == along + offset ? Ink::Black : Ink::Transparent;
                });
                InkPicture scaled = scaled_picture(line, size);
                EXPECT_EQ(regions_of(scaled, Ink::Black).size(), 1u) << text_of(scaled);
                for (int y = 0; y + 1 < size; ++y) {
                    for (int x = 0; x + 1 < size; ++x) {
                        int black = (scaled.at(x, y) == Ink::Black) +
                                    (scaled.at(x + 1, y) == Ink::Black) +
                                    (scaled.at(x, y + 1) == Ink::Black) +
                                    (scaled.at(x + 1, y + 1) == Ink::Black);
                        EXPECT_LE(black, 2) << x << "," << y << "\n" << text_of(scaled);
                    }
                }
            }
        }
    }
}

// The frost of the frosted arrows, a checker of white and transparent pixels, is a checker
// of single pixels again at the new size, not a pattern of scaled pixels.
TEST(ThemeImageScaling, FrostIsDrawnAgainAsAChecker) {
    InkPicture frosted = drawn_picture(16, [](int x, int y) {
        if (x == 0 || y == 0 || x == 15 || y == 15)
            return Ink::Black;
        return (x + y) % 2 == 0 ? Ink::White : Ink::Transparent;
    });
    for (int size : {12, 24}) {
        SCOPED_TRACE(std::to_string(size) + " px");
        InkPicture scaled = scaled_picture(frosted, size);
        // Inside the black frame and the row or column beside it, which may meet the frame.
        for (int y = 2; y < size - 2; ++y) {
            for (int x = 2; x < size - 2; ++x) {
                Ink ink = scaled.at(x, y);
                ASSERT_TRUE(ink == Ink::White || ink == Ink::Transparent) << text_of(scaled);
                EXPECT_NE(ink, scaled.at(x + 1, y)) << x << "," << y << "\n" << text_of(scaled);
                EXPECT_NE(ink, scaled.at(x, y + 1)) << x << "," << y << "\n" << text_of(scaled);
            }
        }
    }
}

// The hot spot stays on its pixel: on the tip of an arrow whose tip row and column fold or
// widen, and on a white pixel in the middle of black.
TEST(ThemeImageScaling, TheHotSpotStaysOnItsPixel) {
    const std::vector<std::string> arrow = {
        "........", ".#......", ".##.....", ".#o#....",
        ".#oo#...", ".#ooo#..", ".####...", "........",
    };
    const std::vector<std::string> dot = {
        "########", "########", "########", "####o###",
        "########", "########", "########", "########",
    };
    struct Case {
        std::vector<std::string> rows;
        int hot_x, hot_y;
        Ink ink;
    };
    for (const Case& c : {Case{arrow, 1, 1, Ink::Black}, Case{dot, 4, 3, Ink::White}}) {
        for (int size : {6, 8, 12, 16, 24}) {
            InkPicture scaled = scaled_picture(picture_of(c.rows, c.hot_x, c.hot_y), size);
            SCOPED_TRACE(std::to_string(size) + " px\n" + text_of(scaled));
            auto [left, right] = image_span(c.hot_x, c.hot_x + 1, 8, size);
            auto [top, bottom] = image_span(c.hot_y, c.hot_y + 1, 8, size);
            EXPECT_GE(scaled.hot_x, left);
            EXPECT_LT(scaled.hot_x, right);
            EXPECT_GE(scaled.hot_y, top);
            EXPECT_LT(scaled.hot_y, bottom);
            EXPECT_EQ(scaled.at(scaled.hot_x, scaled.hot_y), c.ink);
            if (c.ink == Ink::Black) {
                // Still the tip: nothing drawn above it or to its left.
                for (int y = 0; y < size; ++y) {
                    for (int x = 0; x < size; ++x) {
                        if (scaled.at(x, y) != Ink::Transparent) {
                            EXPECT_TRUE(y >= scaled.hot_y && x >= scaled.hot_x) << x << "," << y;
                        }
                    }
                }
            }
        }
    }
}

// --- Every frame of the catalogue -----------------------------------------------------------

struct Source {
    int row = 0;
    int frame = 0;
    CursorPicture picture;
};

// The frames a theme holds of every row, as theme_frames takes them.
std::vector<Source> catalogue_frames() {
    std::vector<Source> sources;
    for (int row = 1; row < platform::theme::row_count(); ++row) {
        platform::theme::ThemeRow info = *platform::theme::row(row);
        int count = info.button_driven ? 1 : info.frames;
        for (int k = 0; k < count; ++k)
            sources.push_back({row, k, *platform::theme::frame_picture(row, k)});
    }
    return sources;
}

// The colour a theme image has at (x, y) for a source pixel of these masks.
uint32_t colour_at(const CursorPicture& picture, int sx, int sy, int x, int y) {
    return platform::theme::ink(platform::mask_bit(picture.and_mask.data(), sx, sy),
                                platform::mask_bit(picture.xor_mask.data(), sx, sy), x, y);
}

TEST(ThemeImages, EveryFrameAtEverySizeIsSharpWithItsHotSpotInPlace) {
    std::vector<Source> sources = catalogue_frames();
    ASSERT_FALSE(sources.empty());
    size_t next = 0;
    for (int row = 1; row < platform::theme::row_count(); ++row) {
        std::vector<ThemeFrame> frames = theme_frames(row);
        platform::theme::ThemeRow info = *platform::theme::row(row);
        size_t count = frames.size() / kThemeSizes.size();
        ASSERT_EQ(frames.size(), count * kThemeSizes.size()) << "row " << row;
        ASSERT_LE(next + count, sources.size());
        for (size_t s = 0; s < kThemeSizes.size(); ++s) {
            int size = kThemeSizes[s];
            for (size_t k = 0; k < count; ++k) {
                const ThemeFrame& frame = frames[s * count + k];
                const Source& source = sources[next + k];
                SCOPED_TRACE("row " + std::to_string(row) + " frame " + std::to_string(k) + " at " +
                             std::to_string(size) + " px");
                ASSERT_EQ(frame.size, size);
                ASSERT_EQ(frame.pixels.size(), static_cast<size_t>(size * size));
                EXPECT_EQ(frame.delay_ms, info.delay_ms);
                // Sharp: black, white or transparent, nothing in between.
                for (uint32_t p : frame.pixels)
                    ASSERT_TRUE(p == kBlack || p == kWhite || p == 0u) << std::hex << p;
                // The hot spot is inside, on a pixel that the exact image of the source's
                // hot-spot pixel touches, and has its colour (inverted ink its checker's).
                const CursorPicture& picture = source.picture;
                auto [left, right] = image_span(picture.hot_x, picture.hot_x + 1, 32, size);
                auto [top, bottom] = image_span(picture.hot_y, picture.hot_y + 1, 32, size);
                EXPECT_TRUE(frame.hot_x >= left && frame.hot_x < right && frame.hot_y >= top &&
                            frame.hot_y < bottom)
                    << "hot spot " << frame.hot_x << "," << frame.hot_y << " for " << picture.hot_x
                    << "," << picture.hot_y;
                ASSERT_TRUE(frame.hot_x >= 0 && frame.hot_x < size && frame.hot_y >= 0 &&
                            frame.hot_y < size);
                EXPECT_EQ(
                    frame.pixels[static_cast<size_t>(frame.hot_y * size + frame.hot_x)],
                    colour_at(picture, picture.hot_x, picture.hot_y, frame.hot_x, frame.hot_y));
                if (size % 32 != 0)
                    continue;
                // Whole multiples repeat every pixel, hot spot included; inverted ink is the
                // checker of the new pixels.
                int scale = size / 32;
                EXPECT_EQ(frame.hot_x, picture.hot_x * scale);
                EXPECT_EQ(frame.hot_y, picture.hot_y * scale);
                for (int y = 0; y < size; ++y) {
                    for (int x = 0; x < size; ++x) {
                        ASSERT_EQ(frame.pixels[static_cast<size_t>(y * size + x)],
                                  colour_at(picture, x / scale, y / scale, x, y))
                            << "at " << x << "," << y;
                    }
                }
            }
        }
        next += count;
    }
    EXPECT_EQ(next, sources.size());
}

// No stroke vanishes: every region of one ink of at least two pixels still has a pixel of that
// ink where its exact image lies. (A single pixel between two others of another ink, as in the
// alternating dots of the Bomb's smoke, may give way when four pixels become three.)
TEST(ThemeImages, EveryStrokeOfEveryFrameKeepsItsInkAtThreeQuartersAndOneAndAHalf) {
    for (const Source& source : catalogue_frames()) {
        InkPicture original = ink_picture(source.picture);
        for (int size : {24, 48}) {
            InkPicture scaled = scaled_picture(original, size);
            SCOPED_TRACE("row " + std::to_string(source.row) + " frame " +
                         std::to_string(source.frame) + " at " + std::to_string(size) + " px\n" +
                         text_of(original) + "\n" + text_of(scaled));
            for (Ink ink : {Ink::Black, Ink::White, Ink::Inverted}) {
                for (const auto& region : regions_of(original, ink)) {
                    if (region.size() < 2)
                        continue;
                    int left = 32, top = 32, right = 0, bottom = 0;
                    for (auto [x, y] : region) {
                        left = std::min(left, x), top = std::min(top, y);
                        right = std::max(right, x + 1), bottom = std::max(bottom, y + 1);
                    }
                    auto [x0, x1] = image_span(left, right, 32, size);
                    auto [y0, y1] = image_span(top, bottom, 32, size);
                    bool kept = false;
                    for (int y = y0; y < y1 && !kept; ++y) {
                        for (int x = x0; x < x1 && !kept; ++x)
                            kept = scaled.at(x, y) == ink;
                    }
                    EXPECT_TRUE(kept)
                        << "the region at " << region[0].first << "," << region[0].second << " of "
                        << region.size() << " pixels of ink " << static_cast<int>(ink);
                }
            }
        }
    }
}

// Inverted ink (the Bomb's burst, Tetris's last frame) stays a checker of single pixels at
// every size, black where x + y is even, rather than a checker of scaled squares.
TEST(ThemeImages, InvertedInkIsACheckerOfTheImagesOwnPixels) {
    int checked = 0;
    for (const Source& source : catalogue_frames()) {
        InkPicture original = ink_picture(source.picture);
        if (places_of(original, Ink::Inverted).empty())
            continue;
        for (int size : kThemeSizes) {
            SCOPED_TRACE("row " + std::to_string(source.row) + " frame " +
                         std::to_string(source.frame) + " at " + std::to_string(size) + " px");
            InkPicture scaled = scaled_picture(original, size);
            std::vector<uint32_t> pixels = argb_pixels(scaled);
            std::vector<std::pair<int, int>> inverted = places_of(scaled, Ink::Inverted);
            EXPECT_FALSE(inverted.empty());
            for (auto [x, y] : inverted)
                ASSERT_EQ(pixels[static_cast<size_t>(y * size + x)],
                          (x + y) % 2 == 0 ? kBlack : kWhite)
                    << x << "," << y;
            ++checked;
        }
    }
    EXPECT_GT(checked, 0) << "no frame of the catalogue has inverted ink";
}

// --- Read back through libXcursor -----------------------------------------------------------

struct ImagesDeleter {
    void operator()(XcursorImages* images) const { XcursorImagesDestroy(images); }
};
using Images = std::unique_ptr<XcursorImages, ImagesDeleter>;

// The theme under ~/.icons, the folder every cursor loader searches, as a user would have it.
constexpr const char* kTheme = "Sizes";
const platform::theme::ThemeChoices kChoices = {12, 13, 14, 31, 22, 36, 7};

// Loads every name of the written theme at each size as a desktop would ask for it, and exits
// 0 when each gets the images of the size it should (the nearest, the larger on a tie),
// exactly as theme_frames made them; says what differs on standard error otherwise.
[[noreturn]] void read_back(const std::string& home) {
    // libXcursor reads its search path once in a process; this is a new one, started for this
    // read-back alone.
    setenv("HOME", home.c_str(), 1);
    unsetenv("XCURSOR_PATH");
    struct Ask {
        int size, expected;
    };
    const Ask asks[] = {{24, 24}, {32, 32}, {48, 48}, {64, 64}, {96, 96}, {16, 24},
                        {28, 32}, {40, 48}, {56, 64}, {80, 96}, {128, 96}};
    bool all = true;
    for (int i = 0; i < 7; ++i) {
        std::vector<ThemeFrame> frames = theme_frames(kChoices[static_cast<size_t>(i)]);
        size_t count = frames.size() / kThemeSizes.size();
        for (const char* name : platform::theme::cursor_names(i)) {
            for (const Ask& ask : asks) {
                Images images(XcursorLibraryLoadImages(name, kTheme, ask.size));
                if (!images || static_cast<size_t>(images->nimage) != count) {
                    std::fprintf(stderr, "%s at %d: %d images, not %zu\n", name, ask.size,
                                 images ? images->nimage : 0, count);
                    all = false;
                    continue;
                }
                // The images of that size, as theme_frames lists them.
                size_t position = static_cast<size_t>(
                    std::find(kThemeSizes.begin(), kThemeSizes.end(), ask.expected) -
                    kThemeSizes.begin());
                for (size_t k = 0; k < count; ++k) {
                    const XcursorImage* image = images->images[k];
                    const ThemeFrame& expected = frames[position * count + k];
                    bool same =
                        static_cast<int>(image->width) == ask.expected &&
                        static_cast<int>(image->height) == ask.expected &&
                        static_cast<int>(image->size) == ask.expected &&
                        static_cast<int>(image->xhot) == expected.hot_x &&
                        static_cast<int>(image->yhot) == expected.hot_y &&
                        image->delay == expected.delay_ms &&
                        std::equal(expected.pixels.begin(), expected.pixels.end(), image->pixels);
                    if (!same) {
                        std::fprintf(stderr,
                                     "%s at %d: image %zu is %ux%u (size %u, hot %u,%u), not the "
                                     "%d-pixel image made\n",
                                     name, ask.size, k, image->width, image->height, image->size,
                                     image->xhot, image->yhot, ask.expected);
                        all = false;
                    }
                }
            }
        }
    }
    std::fflush(stderr);
    std::exit(all ? 0 : 1);
}

TEST(ThemeImages, ALoaderAskingForAnySizeGetsTheImagesOfTheNearestLargerOnATie) {
    std::string home = tavirune::test::TestDirectory("theme-images-read-back");
    platform::cursortheme::ThemeWritten written;
    std::string error;
    ASSERT_TRUE(platform::cursortheme::write_theme(home + "/.icons/" + kTheme, kTheme, "default",
                                                   kChoices, &written, &error))
        << error;
    // A new process of this test program, which runs this test again up to here and then the
    // read-back alone, so that libXcursor starts there with the user's search path.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(read_back(home), ::testing::ExitedWithCode(0), "");
}

// The entries under a folder, each with a link's target or a file's size.
std::vector<std::string> entries_of(const std::string& dir) {
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        std::string what = entry.path().string();
        if (entry.is_symlink())
            what += " -> " + std::filesystem::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            what += " " + std::to_string(entry.file_size());
        entries.push_back(what);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

// A theme folder of Tavirune's is removed whole, a missing one is already removed, and one that
// holds anything its list does not name is left exactly as it is.
TEST(ThemeFolder, OnlyAFolderWhollyListedIsRemoved) {
    using platform::cursortheme::check_theme_folder;
    using platform::cursortheme::remove_written_theme;
    using platform::cursortheme::ThemeFolderState;
    std::string home = tavirune::test::TestDirectory("theme-folder-removed");
    std::string ours = home + "/Ours", added = home + "/Added", users = home + "/Users";
    platform::cursortheme::ThemeWritten written;
    std::string error;
    for (const std::string& dir : {ours, added})
        ASSERT_TRUE(
            platform::cursortheme::write_theme(dir, "T", "default", kChoices, &written, &error))
            << error;
    std::ofstream(added + "/cursors/mine") << "added by hand";
    std::filesystem::create_directories(users + "/cursors");
    std::ofstream(users + "/cursors/left_ptr") << "the user's own";
    std::ofstream(users + "/index.theme") << "[Icon Theme]\nName=Users\nComment=Mine\n";

    EXPECT_EQ(check_theme_folder(ours).state, ThemeFolderState::kOurs);
    EXPECT_EQ(check_theme_folder(home + "/missing").state, ThemeFolderState::kFree);
    EXPECT_TRUE(remove_written_theme(ours, &error)) << error;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(ours)));
    EXPECT_TRUE(remove_written_theme(ours, &error)) << error;
    for (const std::string& dir : {added, users}) {
        EXPECT_EQ(check_theme_folder(dir).state, ThemeFolderState::kForeign) << dir;
        std::vector<std::string> before = entries_of(dir);
        error.clear();
        EXPECT_FALSE(remove_written_theme(dir, &error));
        EXPECT_NE(error.find(dir), std::string::npos) << error;
        EXPECT_EQ(entries_of(dir), before);
    }
}

}  // namespace
