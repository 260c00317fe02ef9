// SPDX-License-Identifier: MIT
// tavirune-contact-sheet: one PNG showing every frame image of every catalogue row at 1× and 4×.
#include <png.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "catalogue.h"
#include "cursor_file.h"

namespace {

// Reads the cursor files of each catalogue row and fallback picture, draws them on one large image
// and writes that image as a palette PNG. main collects the rows, sums their heights with
// row_height to size the image, then goes down the page drawing each row's title, a strip at
// actual size and a grid of enlarged frames with their hot spots marked. Image holds the pixels,
// TextPainter adds FreeType text to them, and write_png runs last, so a frame that cannot be read
// or decoded ends the program before any output is written.
struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    // An ordering is needed because Rgb is the key of the std::map in write_png.
    bool operator<(const Rgb& o) const { return std::tie(r, g, b) < std::tie(o.r, o.g, o.b); }
    bool operator==(const Rgb&) const = default;
};

constexpr Rgb kPage = {248, 248, 246};
constexpr Rgb kInk = {20, 20, 20};
constexpr Rgb kMuted = {110, 110, 110};
constexpr Rgb kHotSpot = {220, 30, 30};
// The checker under each picture: mid tones, so black and white pixels both stand out and
// inverted pixels turn a clearly different (warm) colour.
constexpr Rgb kCheckerA = {156, 176, 200};
constexpr Rgb kCheckerB = {126, 146, 172};

constexpr int kZoom = 4;
constexpr int kCell = framegen::kSize * kZoom;  // 128
constexpr int kGap = 10;
constexpr int kPerLine = 12;
constexpr int kMargin = 16;
// Twelve cells of 138 pixels and two margins make 1688; the last cell in a line has its gap too.
constexpr int kWidth = kMargin * 2 + kPerLine * (kCell + kGap);

class Image {
public:
    Image(int width, int height)
        : m_width(width), m_height(height), m_pixels(width * height, kPage) {}

    int width() const { return m_width; }
    int height() const { return m_height; }
    // Has no range check, unlike put, so the caller must stay inside the image.
    Rgb at(int x, int y) const { return m_pixels[y * m_width + x]; }
    void put(int x, int y, Rgb c) {
        if (x >= 0 && x < m_width && y >= 0 && y < m_height) {
            m_pixels[y * m_width + x] = c;
        }
    }
    // Blends `c` over the pixel with a coverage of 0..15 sixteenths, so that the finished
    // image keeps few enough colours for a palette.
    void blend(int x, int y, Rgb c, int sixteenths) {
        // The range test has to come before at() below. Glyph pixels without coverage also end
        // here.
        if (x < 0 || x >= m_width || y < 0 || y >= m_height || sixteenths <= 0) {
            return;
        }
        const Rgb under = at(x, y);
        auto mix = [&](std::uint8_t a, std::uint8_t b) {
            // Works in int, so the products cannot overflow a byte. Ink 20 over page 248 at 8
            // sixteenths gives (160 + 1984) / 16 = 134; at 16 the old colour drops out altogether.
            return static_cast<std::uint8_t>((a * sixteenths + b * (16 - sixteenths)) / 16);
        };
        put(x, y, {mix(c.r, under.r), mix(c.g, under.g), mix(c.b, under.b)});
    }

private:
    int m_width;
    int m_height;
    std::vector<Rgb> m_pixels;
};

class TextPainter {
public:
    // The face is created only if the library started. After a failure the destructor still
    // releases whatever was set up, because both handles begin as null.
    bool open(const char* font_path) {
        return FT_Init_FreeType(&m_library) == 0 &&
               FT_New_Face(m_library, font_path, 0, &m_face) == 0;
    }
    // The face goes first: it belongs to the library, and closing the library would already have
    // freed it.
    ~TextPainter() {
        if (m_face) {
            FT_Done_Face(m_face);
        }
        if (m_library) {
            FT_Done_FreeType(m_library);
        }
    }

    // Draws `text` with its baseline at y, starting at x.
    void draw(Image& image, int x, int y, const std::string& text, int pixel_size, Rgb colour) {
        // A width of 0 tells FreeType to use the same size as the height.
        FT_Set_Pixel_Sizes(m_face, 0, static_cast<FT_UInt>(pixel_size));
        int pen = x;
        // Unsigned, so that bytes above 127 do not turn into negative codes.
        for (unsigned char ch : text) {
            if (FT_Load_Char(m_face, ch, FT_LOAD_RENDER) != 0) {
                // A character that fails to load is left out and takes no space.
                continue;
            }
            const FT_GlyphSlot g = m_face->glyph;
            for (unsigned row = 0; row < g->bitmap.rows; ++row) {
                for (unsigned col = 0; col < g->bitmap.width; ++col) {
                    // Rows are `pitch` bytes apart, which can be more than the glyph's width.
                    const int coverage = g->bitmap.buffer[row * g->bitmap.pitch + col];
                    // bitmap_left and bitmap_top place the bitmap relative to the pen and the
                    // baseline; top counts upwards, hence the subtraction. Coverage 0..255 is
                    // rounded to sixteenths: 7 gives 0, 8 gives 1 and 255 gives 16.
                    image.blend(pen + g->bitmap_left + static_cast<int>(col),
                                y - g->bitmap_top + static_cast<int>(row), colour,
                                (coverage * 16 + 128) / 256);
                }
            }
            // FreeType gives the advance in 64ths of a pixel. A space has no bitmap but still
            // moves the pen here.
            pen += static_cast<int>(g->advance.x >> 6);
        }
    }

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

// Over the first checker colour (156, 176, 200) this gives (99, 79, 55), a brown against the blue
// around it.
Rgb inverted(Rgb c) {
    return {static_cast<std::uint8_t>(255 - c.r), static_cast<std::uint8_t>(255 - c.g),
            static_cast<std::uint8_t>(255 - c.b)};
}

// One frame at `zoom`, over a checker whose squares are `square` screen pixels wide.
void draw_frame(Image& image, int left, int top, const framegen::DecodedCursor& frame, int zoom,
                int square, bool mark_hot_spot) {
    for (int y = 0; y < framegen::kSize * zoom; ++y) {
        for (int x = 0; x < framegen::kSize * zoom; ++x) {
            // Counted from the picture's own corner, so each frame has the checker in the same
            // place and frames can be compared. At zoom 4 with squares of 8, a square spans two
            // cursor pixels.
            const Rgb under = ((x / square + y / square) % 2 == 0) ? kCheckerA : kCheckerB;
            Rgb c = under;
            // Dividing by the zoom repeats each cursor pixel over a zoom × zoom block.
            switch (frame.picture.at(x / zoom, y / zoom)) {
                case framegen::Ink::Black:
                    c = {0, 0, 0};
                    break;
                case framegen::Ink::White:
                    c = {255, 255, 255};
                    break;
                case framegen::Ink::Inverted:
                    c = inverted(under);
                    break;
                case framegen::Ink::Transparent:
                    break;
            }
            image.put(left + x, top + y, c);
        }
    }
    // Drawn after the picture, or the pixels would cover it.
    if (mark_hot_spot) {
        // A red frame round the hot spot's pixel, drawn just outside it.
        const int hx = left + frame.hot.x * zoom;
        const int hy = top + frame.hot.y * zoom;
        // From -1 to zoom, so the four sides meet at the corners. At zoom 4 the frame is 6 × 6 and
        // leaves the 4 × 4 block of the hot spot visible. For a hot spot in column 0 it reaches
        // one pixel outside the cell, into the gap or margin.
        for (int i = -1; i <= zoom; ++i) {
            image.put(hx + i, hy - 1, kHotSpot);
            image.put(hx + i, hy + zoom, kHotSpot);
            image.put(hx - 1, hy + i, kHotSpot);
            image.put(hx + zoom, hy + i, kHotSpot);
        }
    }
}

// Owns its title, since main builds the text from the row number and name.
struct SheetRow {
    std::string title;
    std::uint16_t first_id;
    int frame_count;
};

constexpr int kTitleHeight = 24;
constexpr int kStripHeight = framegen::kSize + 8;
constexpr int kLabelHeight = 16;

// Must agree with the positions main uses, because it sets both the image height and the step to
// the next row.
int row_height(const SheetRow& row) {
    // Rounds up: 12 frames need one line and 13 need two, which makes row heights of 218 and 362.
    const int lines = (row.frame_count + kPerLine - 1) / kPerLine;
    return kTitleHeight + kStripHeight + lines * (kCell + kLabelHeight) + kGap;
}

// False means the file could not be opened. An empty file gives true with no bytes and is left for
// decode_cursor to judge.
bool read_file(const std::string& path, std::vector<std::uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Makes two passes over the pixels: the first numbers the colours in order of appearance, the
// second writes those numbers. The palette is complete before the file is opened, so too many
// colours leave an existing file untouched.
bool write_png(const Image& image, const char* path) {
    // A palette image: the sheet has few colours, and a palette keeps the file small.
    std::map<Rgb, int> index;
    std::vector<png_color> palette;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const Rgb c = image.at(x, y);
            if (!index.contains(c)) {
                // An 8-bit index can tell 256 colours apart, so the next new one has no number
                // left.
                if (palette.size() == 256) {
                    std::fprintf(stderr, "too many colours for a palette\n");
                    return false;
                }
                index[c] = static_cast<int>(palette.size());
                palette.push_back({c.r, c.g, c.b});
            }
        }
    }
    FILE* out = std::fopen(path, "wb");
    if (!out) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point, where setjmp then returns non-zero;
    // this branch frees both structures and closes the file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(out);
        return false;
    }
    png_init_io(png, out);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width()),
                 static_cast<png_uint_32>(image.height()), 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    png_write_info(png, info);
    std::vector<png_byte> line(static_cast<size_t>(image.width()));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The first pass entered each colour, so this lookup never adds one.
            line[static_cast<size_t>(x)] = static_cast<png_byte>(index[image.at(x, y)]);
        }
        png_write_row(png, line.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered data may reach the disk only at this point, so a failed close counts as a failed
    // write.
    return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Accepts the two paths alone or with both row numbers. Wrong usage exits with 2, later
    // failures with 1.
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: %s <resource directory> <out.png> [first-row last-row]\n",
                     argv[0]);
        return 2;
    }
    const std::string res_dir = argv[1];
    std::vector<SheetRow> rows;
    try {
        // Both catalogue calls can throw std::logic_error when art and program tables disagree;
        // the message is printed and nothing is drawn.
        const std::vector<framegen::CatalogueRow> catalogue = framegen::catalogue();
        for (size_t i = 0; i < catalogue.size(); ++i) {
            const framegen::CatalogueRow& r = catalogue[i];
            rows.push_back(
                {std::to_string(i) + "   " + std::string(r.name), r.first_id, r.frame_count});
        }
        for (const framegen::Art* art : framegen::fallbacks_outside_rows()) {
            // Counts as a row with one frame, so the layout below needs no special case.
            rows.push_back({"Fallback picture (no catalogue row)", art->first_id, 1});
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    // A part of the sheet, by row position (the fallback pictures follow the catalogue's rows),
    // for a closer look.
    const int first_row = argc == 5 ? std::atoi(argv[3]) : 0;
    const int last_row = argc == 5 ? std::atoi(argv[4]) : int(rows.size()) - 1;
    // The last row is included, hence the + 1: `5 7` keeps rows 5, 6 and 7. Clamping lets a last
    // row past the end mean the end. Titles keep their original numbers, as they were made before
    // this cut.
    rows = std::vector<SheetRow>(rows.begin() + std::clamp(first_row, 0, int(rows.size())),
                                 rows.begin() + std::clamp(last_row + 1, 0, int(rows.size())));

    int height = kMargin * 2;
    for (const SheetRow& row : rows) {
        height += row_height(row);
    }
    Image image(kWidth, height);
    TextPainter text;
    // Opened after the image is set up but before the first draw, which needs the face.
    if (!text.open("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")) {
        std::fprintf(stderr, "cannot open the DejaVu Sans font\n");
        return 1;
    }

    int top = kMargin;
    for (const SheetRow& row : rows) {
        // The id of the last frame itself: 6 frames from 12000 end at 12005.
        const int last = row.first_id + row.frame_count - 1;
        std::string detail = "id " + std::to_string(row.first_id);
        if (row.frame_count > 1) {
            detail +=
                "-" + std::to_string(last) + ", " + std::to_string(row.frame_count) + " frames";
        }
        // The title's baseline is 17 pixels down, within the 24 that kTitleHeight sets aside.
        text.draw(image, kMargin, top + 17, row.title, 15, kInk);
        text.draw(image, kWidth - kMargin - 220, top + 17, detail, 12, kMuted);
        int strip_left = kMargin;
        const int strip_top = top + kTitleHeight;
        // Frame k is the file named after first_id + k, so a row's files must be numbered without
        // holes; a missing one ends the program.
        for (int k = 0; k < row.frame_count; ++k) {
            const std::string path =
                res_dir + "/frames/" + std::to_string(row.first_id + k) + ".cur";
            std::vector<std::uint8_t> bytes;
            if (!read_file(path, bytes)) {
                std::fprintf(stderr, "cannot read %s\n", path.c_str());
                return 1;
            }
            const auto frame = framegen::decode_cursor(bytes);
            if (!frame) {
                std::fprintf(stderr, "%s is not a 32x32 monochrome cursor image\n", path.c_str());
                return 1;
            }
            // The hot spot is not marked here, as its frame would hide the neighbouring pixels at
            // this size.
            draw_frame(image, strip_left, strip_top, *frame, 1, 4, false);
            strip_left += framegen::kSize + 4;

            // Fills lines of twelve from the left: k = 13 lands in column 1 of the second line, at
            // x = 16 + 138 = 154.
            const int cell_left = kMargin + (k % kPerLine) * (kCell + kGap);
            const int cell_top = strip_top + kStripHeight + (k / kPerLine) * (kCell + kLabelHeight);
            draw_frame(image, cell_left, cell_top, *frame, kZoom, 8, true);
            // Frame number within the row and hot spot, on a baseline inside the 16 pixels of
            // kLabelHeight below the cell.
            text.draw(image, cell_left, cell_top + kCell + 12,
                      std::to_string(k) + "  (" + std::to_string(frame->hot.x) + "," +
                          std::to_string(frame->hot.y) + ")",
                      10, kMuted);
        }
        // The same sum that sized the image, so the last row ends exactly at the bottom margin.
        top += row_height(row);
    }
    if (!write_png(image, argv[2])) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
