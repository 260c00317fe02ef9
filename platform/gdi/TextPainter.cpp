// SPDX-License-Identifier: MIT
// Measures and draws one line of text in a realised font.
#include "platform/gdi/TextPainter.h"

#include <algorithm>

namespace platform::gdi {

namespace {

// Measures a line of text and paints it through the raster calls. The walk helper is the single
// source of character positions, so the measured width and the drawn glyphs agree, tabs included.
// Drawing measures first, because the width sets the box that is filled and that clips the glyphs
// and rules painted over it.
constexpr uint8_t kPatCopy = rop_index(PATCOPY);
constexpr int kTabColumns = 8;

// Walks a line, giving each character's left edge and advance.
template <typename Visit>
int walk(FontFace& face, std::string_view text, bool expand_tabs, Visit visit) {
    // At least 1, since the tab arithmetic divides by it.
    const int tab_stop = std::max(1, face.average_width() * kTabColumns);
    int pen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        // With stops every 56 pixels, a tab at 60 advances 52 to reach 112; one exactly at 56
        // moves on a full 56.
        int advance = c == '\t' && expand_tabs ? (pen / tab_stop + 1) * tab_stop - pen
                                               : face.glyph(c).advance;
        visit(i, c, pen, advance);
        pen += advance;
    }
    return pen;
}

}  // namespace

int text_width(FontFace& face, std::string_view text, bool expand_tabs) {
    return walk(face, text, expand_tabs, [](size_t, unsigned char, int, int) {});
}

void draw_text(const Target& target, FontFace& face, int x, int y, std::string_view text,
               const TextStyle& style) {
    const int width = text_width(face, text, style.expand_tabs);
    const RECT box{x, y, x + width, y + face.height()};
    // Narrows a copy, leaving the caller's clip alone. Glyph parts that overhang the box are cut
    // off.
    Target clipped = target;
    clipped.restrict_to(box);
    if (style.background)
        fill(clipped, box, kPatCopy, *style.background);

    const int baseline = y + face.ascent();
    auto rule = [&](int row, int from, int to) {
        for (int px = from; px < to; ++px)
            plot(clipped, px, y + row, style.ink);
    };
    walk(face, text, style.expand_tabs, [&](size_t i, unsigned char c, int pen, int advance) {
        if (!(c == '\t' && style.expand_tabs)) {
            const Glyph& glyph = face.glyph(c);
            const int left = x + pen + glyph.left;
            const int top = baseline - glyph.top;
            for (int row = 0; row < glyph.rows; ++row) {
                const uint8_t* bits = &glyph.coverage[static_cast<size_t>(row * glyph.width)];
                for (int col = 0; col < glyph.width; ++col) {
                    // Any nonzero coverage paints full ink; there is no blending.
                    if (bits[col])
                        plot(clipped, left + col, top + row, style.ink);
                }
            }
        }
        // The rule spans the character's whole advance, so neighbouring underlined characters join
        // up.
        if (style.underlined && std::find(style.underlined->begin(), style.underlined->end(), i) !=
                                    style.underlined->end())
            rule(face.underline_row(), x + pen, x + pen + advance);
    });
    if (face.underline())
        rule(face.underline_row(), x, x + width);
    if (face.strike_out())
        rule(face.strike_out_row(), x, x + width);
}

FontFace* face_of_dc(const DeviceContext& dc) {
    auto* font = ObjectTable::the().get<Font>(dc.font);
    if (!font)
        return nullptr;
    // The face is kept in the font object, so later calls with that font skip the lookup.
    if (!font->face)
        font->face = FontEngine::the().face_for(font->request);
    return font->face;
}

}  // namespace platform::gdi
