// SPDX-License-Identifier: MIT
// Comparing a picture with its golden copy under tests/golden/.
#include "tests/support/Golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/gdi/Png.h"

namespace tavirune::test {

// Either rewrites the golden file from the picture, when the environment asks for it, or loads
// that file and compares it pixel by pixel while building a diff image. Nothing is written to the
// output directory unless a pixel differs. A failed ASSERT returns from this function only, so the
// calling test runs on.
void ExpectMatchesGolden(const platform::gdi::Surface& picture, const std::string& name) {
    namespace fs = std::filesystem;
    fs::path golden = fs::path(TAVIRUNE_SOURCE_DIR) / "tests" / "golden" / (name + ".png");
    const char* update = std::getenv("TAVIRUNE_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        fs::create_directories(golden.parent_path());
        ASSERT_TRUE(platform::gdi::write_png(picture, golden.string()));
        return;
    }
    std::optional<platform::gdi::Surface> expected = platform::gdi::read_png(golden.string());
    ASSERT_TRUE(expected.has_value()) << "no golden picture " << golden;

    fs::path out = fs::path(TAVIRUNE_TEST_OUTPUT_DIR) / "golden";
    fs::create_directories(out);
    bool same_size = expected->width() == picture.width() && expected->height() == picture.height();
    int differing = 0;
    platform::gdi::Surface diff(picture.width(), picture.height(),
                                platform::gdi::Surface::Format::Rgb);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            uint32_t actual = picture.pixel(x, y);
            // With unequal sizes every pixel counts as different, and the short circuit keeps
            // expected from being read outside its bounds. Only the low 24 bits, the colour, are
            // compared.
            bool differs = !same_size || !expected->contains(x, y) ||
                           (expected->pixel(x, y) & 0xFFFFFF) != (actual & 0xFFFFFF);
            differing += differs ? 1 : 0;
            // Unchanged pixels faded towards white, changed ones red.
            uint32_t faded = ((actual >> 1) & 0x7F7F7F) + 0x808080;
            // Halving each channel and adding 0x80 turns black into 0x808080 and leaves white
            // 0xFFFFFF; the mask drops bits shifted in from the neighbouring channel.
            diff.set_pixel(x, y, differs ? 0xFF0000 : faded);
        }
    }
    if (differing == 0)
        return;
    platform::gdi::write_png(picture, (out / (name + ".actual.png")).string());
    platform::gdi::write_png(diff, (out / (name + ".diff.png")).string());
    ADD_FAILURE() << name << ": " << differing << " pixels differ from " << golden
                  << "; the actual picture and a diff are in " << out;
}

}  // namespace tavirune::test
