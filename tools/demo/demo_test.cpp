// SPDX-License-Identifier: MIT
// Tests of the demo tool: the GIF plays back its frames exactly, and the tour runs to its end.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "GifRecorder.h"
#include "Tour.h"
#include "platform/gdi/Png.h"
#include "tests/support/Scenario.h"

namespace {

using platform::gdi::Surface;

Surface filled(int width, int height, uint32_t colour) {
    Surface s(width, height, Surface::Format::Rgb);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            s.set_pixel(x, y, colour);
    return s;
}

// A GIF read back: its screens after each frame, as the frames are meant to be shown (each
// drawn over the one before), and how long each stays.
struct Film {
    int width = 0;
    int height = 0;
    std::vector<Surface> screens;
    std::vector<int> delays;
    bool loops = false;
};

Film play(const std::string& path) {
    Film film;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr) {
        ADD_FAILURE() << "cannot open " << path << ": " << GifErrorString(error);
        return film;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        ADD_FAILURE() << "cannot read " << path << ": " << GifErrorString(gif->Error);
        DGifCloseFile(gif, &error);
        return film;
    }
    film.width = gif->SWidth;
    film.height = gif->SHeight;
    Surface screen = filled(film.width, film.height, 0xFF00FF);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        const ColorMapObject* map =
            image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        for (int e = 0; e < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& b = image.ExtensionBlocks[e];
            if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
                std::string(reinterpret_cast<const char*>(b.Bytes), 11) == "NETSCAPE2.0")
                film.loops = true;
        }
        GraphicsControlBlock gcb{};
        DGifSavedExtensionToGCB(gif, i, &gcb);
        EXPECT_EQ(gcb.DisposalMode, DISPOSE_DO_NOT);
        film.delays.push_back(gcb.DelayTime);
        const GifImageDesc& d = image.ImageDesc;
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                const GifColorType c = map->Colors[image.RasterBits[y * d.Width + x]];
                screen.set_pixel(d.Left + x, d.Top + y,
                                 (uint32_t{c.Red} << 16) | (uint32_t{c.Green} << 8) | c.Blue);
            }
        film.screens.push_back(screen);
    }
    DGifCloseFile(gif, &error);
    return film;
}

Surface cut(const Surface& s, const RECT& r) {
    Surface part(r.right - r.left, r.bottom - r.top, Surface::Format::Rgb);
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            part.set_pixel(x - r.left, y - r.top, s.pixel(x, y));
    return part;
}

void expect_same(const Surface& actual, const Surface& expected, const std::string& what) {
    ASSERT_EQ(actual.width(), expected.width()) << what;
    ASSERT_EQ(actual.height(), expected.height()) << what;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            ASSERT_EQ(actual.pixel(x, y), expected.pixel(x, y)) << what << " at " << x << "," << y;
}

TEST(GifRecorder, FramesComeBackExactlyInsideTheAreaThatChanged) {
    std::vector<Surface> screens;
    screens.push_back(filled(40, 30, 0x008080));
    // Stripes, so that a frame placed a pixel off shows.
    for (int x = 0; x < 40; x += 3)
        screens[0].set_pixel(x, 12, 0xC0C0C0);
    screens.push_back(screens[0]);
    for (int y = 5; y < 9; ++y)
        for (int x = 10; x < 13; ++x)
            screens[1].set_pixel(x, y, 0x000080);
    screens.push_back(screens[1]);  // no change: the frame before stays longer
    screens.push_back(screens[2]);
    screens[3].set_pixel(30, 20, 0xFFFFFF);
    screens[3].set_pixel(11, 6, 0x3F3F3F);

    demo::GifRecorder recorder(2);
    const uint64_t times[] = {0, 100, 200, 300};
    for (size_t i = 0; i < screens.size(); ++i)
        recorder.add(screens[i], times[i]);
    recorder.set_final_hold(1500);
    EXPECT_EQ(recorder.frame_count(), 3u);
    EXPECT_EQ(recorder.colour_count(), 5u);
    const RECT area = recorder.crop();
    EXPECT_EQ(area.left, 8);
    EXPECT_EQ(area.top, 3);
    EXPECT_EQ(area.right, 33);
    EXPECT_EQ(area.bottom, 23);

    const std::string path = ::testing::TempDir() + "gif_recorder_test.gif";
    ASSERT_FALSE(recorder.write(path).has_value());
    Film film = play(path);
    EXPECT_TRUE(film.loops);
    EXPECT_EQ(film.width, 25);
    EXPECT_EQ(film.height, 20);
    ASSERT_EQ(film.screens.size(), 3u);
    expect_same(film.screens[0], cut(screens[0], area), "first frame");
    expect_same(film.screens[1], cut(screens[1], area), "second frame");
    expect_same(film.screens[2], cut(screens[3], area), "third frame");
    EXPECT_EQ(film.delays, (std::vector<int>{10, 20, 150}));
    std::remove(path.c_str());
}

TEST(GifRecorder, NothingRecordedIsAnErrorAndOneScreenIsShownWhole) {
    demo::GifRecorder recorder;
    const std::string path = ::testing::TempDir() + "gif_recorder_single.gif";
    EXPECT_TRUE(recorder.write(path).has_value());
    Surface screen = filled(7, 5, 0x102030);
    screen.set_pixel(6, 4, 0xFFFFFF);
    recorder.add(screen, 0);
    recorder.add(screen, 100);
    ASSERT_FALSE(recorder.write(path).has_value());
    Film film = play(path);
    ASSERT_EQ(film.screens.size(), 1u);
    expect_same(film.screens[0], screen, "the one screen");
    EXPECT_FALSE(recorder.write("/nonexistent-directory/x.gif") == std::nullopt);
    std::remove(path.c_str());
}

// The whole tour, once: the program starts and ends normally, the pictures are written, the
// settings window's own lines are where they belong in its photograph, and the choices made by
// clicking reach the settings file.
TEST(DemoTour, RunsTheProgramToItsEndAndWritesThePictures) {
    tavirune::test::RunInChild([] {
        const std::string out = tavirune::test::TestDirectory("demo_tour");
        const std::string windows = tavirune::test::TestDirectory("demo_tour_windows");
        demo::TourOptions options;
        options.out_dir = out;
        options.windows_dir = windows;
        const demo::TourResult result = demo::run_tour(options);
        ASSERT_EQ(result.error, "");
        EXPECT_EQ(result.exit_code, 0);

        // Arrow, Hourglass, I-Beam, Size W/E and Size N/S were given pictures in the lists.
        std::ifstream in(windows + "/TAVIRUNE.DAT", std::ios::binary);
        std::vector<uint8_t> saved(std::istreambuf_iterator<char>(in), {});
        EXPECT_EQ(saved, (std::vector<uint8_t>{10, 0, 12, 0, 33, 0, 19, 0, 24, 0, 0, 0, 0, 0}));

        // The settings window with a 12-pixel margin: its client area starts below the border,
        // the caption and the menu bar.
        std::optional<Surface> settings = platform::gdi::read_png(out + "/settings.png");
        ASSERT_TRUE(settings.has_value());
        EXPECT_EQ(settings->width(), 350 + 24);
        EXPECT_EQ(settings->height(), 349 + 24);
        auto client = [&](int x, int y) {
            return settings->pixel(12 + 1 + x, 12 + 1 + 20 + 18 + y);
        };
        EXPECT_EQ(client(252, 250), 0x7F7F7Fu);
        EXPECT_EQ(client(300, 232), 0x7F7F7Fu);
        EXPECT_EQ(client(335, 250), 0xFFFFFFu);
        EXPECT_EQ(client(347, 100), 0x7F7F7Fu);
        EXPECT_EQ(client(0, 100), 0xFFFFFFu);
        EXPECT_EQ(client(200, 2), 0xC0C0C0u);

        // The About box lies partly beside the settings window, so its picture is wider.
        std::optional<Surface> about = platform::gdi::read_png(out + "/about.png");
        ASSERT_TRUE(about.has_value());
        EXPECT_GT(about->width(), settings->width());

        std::optional<Surface> desktop = platform::gdi::read_png(out + "/desktop.png");
        ASSERT_TRUE(desktop.has_value());
        EXPECT_EQ(desktop->width(), 640);
        EXPECT_EQ(desktop->height(), 480);

        // The film: every frame at least one tick of the film apart, small enough to show.
        Film film = play(out + "/tour.gif");
        EXPECT_EQ(film.width, result.film_area.right - result.film_area.left);
        EXPECT_EQ(film.height, result.film_area.bottom - result.film_area.top);
        EXPECT_EQ(film.screens.size(), result.frames);
        EXPECT_GT(film.screens.size(), 100u);
        for (int delay : film.delays)
            EXPECT_GE(delay, 10);
        EXPECT_LT(std::filesystem::file_size(out + "/tour.gif"), 1024u * 1024u);
    });
}

}  // namespace
