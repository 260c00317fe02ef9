// SPDX-License-Identifier: MIT
// tavirune-theme-sheet: one PNG of the images the cursor theme writer writes, every catalogue
// row at every size of the theme, magnified, with the hot spot marked.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cursortheme/ThemeImages.h"
#include "platform/gdi/FontEngine.h"
#include "platform/gdi/Png.h"
#include "platform/gdi/Surface.h"
#include "platform/theme/ThemeCatalogue.h"

namespace {

using platform::cursortheme::kThemeSizes;
using platform::cursortheme::theme_frames;
using platform::cursortheme::ThemeFrame;
using platform::gdi::FontFace;
using platform::gdi::Surface;

constexpr uint32_t kPage = 0xF8F8F6;
constexpr uint32_t kInk = 0x141414;
constexpr uint32_t kMuted = 0x6E6E6E;
constexpr uint32_t kHotSpot = 0xDC1E1E;
// The checker under each picture: mid tones, so that black, white and the screen showing
// through are three different things.
constexpr uint32_t kCheckerA = 0x9CB0C8;
constexpr uint32_t kCheckerB = 0x7E92AC;

constexpr int kZoom = 3;    // screen pixels a picture pixel is drawn as
constexpr int kSquare = 6;  // side of a square of the checker under a picture
constexpr int kMargin = 16;
constexpr int kGap = 14;      // between the pictures of a row
constexpr int kTitle = 22;    // the row's name above its pictures
constexpr int kCaption = 16;  // size and hot spot below each picture
constexpr int kRowGap = 14;
constexpr int kColumnGap = 40;  // between the two columns of rows

// The sizes left to right, smallest first.
std::vector<int> sizes_ascending() {
    std::vector<int> sizes(kThemeSizes.begin(), kThemeSizes.end());
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}

int block_width() {
    int width = 0;
    for (int size : kThemeSizes)
        width += size * kZoom + kGap;
    return width - kGap;
}

int block_height() {
    return kTitle + kThemeSizes[0] * kZoom + kCaption + kRowGap;
}

class Sheet {
public:
    Sheet(int width, int height) : m_surface(width, height, Surface::Format::Rgb) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                m_surface.set_pixel(x, y, kPage);
        }
        platform::gdi::FontRequest request;
        request.face_name = "DejaVu Sans";
        request.height = -13;
        m_font = platform::gdi::FontEngine::the().face_for(request);
    }

    const Surface& surface() const { return m_surface; }

    void put(int x, int y, uint32_t colour) {
        if (m_surface.contains(x, y))
            m_surface.set_pixel(x, y, colour);
    }

    // One line of text with its baseline at y.
    void text(int x, int y, std::string_view line, uint32_t colour) {
        if (m_font == nullptr)
            return;
        for (char c : line) {
            const platform::gdi::Glyph& glyph = m_font->glyph(static_cast<unsigned char>(c));
            for (int row = 0; row < glyph.rows; ++row) {
                for (int col = 0; col < glyph.width; ++col) {
                    if (glyph.coverage[static_cast<size_t>(row * glyph.width + col)])
                        put(x + glyph.left + col, y - glyph.top + row, colour);
                }
            }
            x += glyph.advance;
        }
    }

    // A theme image magnified over the checker, its hot-spot pixel ringed in red.
    void picture(int left, int top, const ThemeFrame& frame) {
        for (int y = 0; y < frame.size * kZoom; ++y) {
            for (int x = 0; x < frame.size * kZoom; ++x) {
                uint32_t argb =
                    frame.pixels[static_cast<size_t>((y / kZoom) * frame.size + x / kZoom)];
                uint32_t under = ((x / kSquare + y / kSquare) % 2 == 0) ? kCheckerA : kCheckerB;
                // Every pixel of a theme image is opaque or fully transparent.
                put(left + x, top + y, (argb >> 24) == 0 ? under : (argb & 0xFFFFFF));
            }
        }
        int hx = left + frame.hot_x * kZoom, hy = top + frame.hot_y * kZoom;
        for (int i = -1; i <= kZoom; ++i) {
            put(hx + i, hy - 1, kHotSpot);
            put(hx + i, hy + kZoom, kHotSpot);
            put(hx - 1, hy + i, kHotSpot);
            put(hx + kZoom, hy + i, kHotSpot);
        }
    }

private:
    Surface m_surface;
    FontFace* m_font = nullptr;
};

// The pictures of frame k of a row, one a size from the smallest, as one line of the sheet;
// `frames` are as theme_frames gives them, size by size in the order of kThemeSizes.
void draw_line(Sheet& sheet, int left, int top, const std::string& title,
               const std::vector<ThemeFrame>& frames, size_t k) {
    sheet.text(left, top + 15, title, kInk);
    size_t per_size = frames.size() / kThemeSizes.size();
    int x = left;
    int picture_top = top + kTitle;
    for (int size : sizes_ascending()) {
        size_t position = static_cast<size_t>(
            std::find(kThemeSizes.begin(), kThemeSizes.end(), size) - kThemeSizes.begin());
        const ThemeFrame& frame = frames[position * per_size + k];
        sheet.picture(x, picture_top, frame);
        sheet.text(x, picture_top + size * kZoom + 13,
                   std::to_string(size) + " px, hot " + std::to_string(frame.hot_x) + "," +
                       std::to_string(frame.hot_y),
                   kMuted);
        x += size * kZoom + kGap;
    }
}

// One line of the sheet: a frame of a row at every size.
struct Line {
    int row = 0;
    size_t frame = 0;
};

}  // namespace

int main(int argc, char** argv) {
    // tavirune-theme-sheet OUT.png [--all-frames] [FIRST-ROW LAST-ROW]
    std::vector<std::string> args(argv + 1, argv + argc);
    bool all_frames = false;
    if (args.size() >= 2 && args[1] == "--all-frames") {
        all_frames = true;
        args.erase(args.begin() + 1);
    }
    if (args.size() != 1 && args.size() != 3) {
        std::fprintf(stderr, "usage: %s <out.png> [--all-frames] [first-row last-row]\n", argv[0]);
        return 2;
    }
    int first = 1, last = platform::theme::row_count() - 1;
    if (args.size() == 3) {
        first = std::clamp(std::atoi(args[1].c_str()), 1, last);
        last = std::clamp(std::atoi(args[2].c_str()), first, last);
    }

    std::vector<Line> lines;
    std::vector<std::vector<ThemeFrame>> frames_of_row(static_cast<size_t>(last + 1));
    for (int row = first; row <= last; ++row) {
        std::vector<ThemeFrame>& frames = frames_of_row[static_cast<size_t>(row)];
        frames = theme_frames(row);
        size_t per_size = frames.size() / kThemeSizes.size();
        for (size_t k = 0; k < (all_frames ? per_size : std::min<size_t>(per_size, 1)); ++k)
            lines.push_back({row, k});
    }
    if (lines.empty()) {
        std::fprintf(stderr, "no rows to draw\n");
        return 1;
    }

    // Two columns of lines, the first one filled first.
    int per_column = static_cast<int>((lines.size() + 1) / 2);
    int columns = lines.size() > 1 ? 2 : 1;
    int width = 2 * kMargin + columns * block_width() + (columns - 1) * kColumnGap;
    int height = 2 * kMargin + kTitle + per_column * block_height();
    Sheet sheet(width, height);
    sheet.text(kMargin, kMargin + 14,
               "The cursor theme's images at 24, 32, 48, 64 and 96 pixels, each pixel drawn "
               "3x3; the red square is the hot spot",
               kInk);
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        const std::vector<ThemeFrame>& frames = frames_of_row[static_cast<size_t>(line.row)];
        size_t per_size = frames.size() / kThemeSizes.size();
        int column = static_cast<int>(i) / per_column, slot = static_cast<int>(i) % per_column;
        std::string title = std::to_string(line.row) + "   " + platform::theme::row(line.row)->name;
        if (per_size > 1)
            title +=
                "   (frame " + std::to_string(line.frame) + " of " + std::to_string(per_size) + ")";
        draw_line(sheet, kMargin + column * (block_width() + kColumnGap),
                  kMargin + kTitle + slot * block_height(), title, frames, line.frame);
    }
    if (!platform::gdi::write_png(sheet.surface(), args[0])) {
        std::fprintf(stderr, "cannot write %s\n", args[0].c_str());
        return 1;
    }
    return 0;
}
