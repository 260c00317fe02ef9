// SPDX-License-Identifier: MIT
// Fonts for the GDI: fontconfig picks the files, FreeType renders monochrome glyphs, all cached.
#include "platform/gdi/FontEngine.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cctype>
#include <cmath>

namespace platform::gdi {

namespace {

// The cell height of a font asked for with height 0, as tall as the system font.
constexpr int kDefaultCellHeight = 16;

// Windows ANSI puts typographic characters where Latin-1 has control codes.
constexpr char16_t kAnsiHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Rounds to the nearest whole number, with halves away from zero: 1900 units at 14 pixels per em
// and 2048 units per em come to 12.99, so 13. The function is a plain ratio, and realise also uses
// it to find an em from a cell height or a character width. The last argument must not be zero.
int scaled(long units, int pixels_per_em, long units_per_em) {
    return static_cast<int>(std::lround(static_cast<double>(units) * pixels_per_em /
                                        static_cast<double>(units_per_em)));
}

std::string lower_case(const std::string& text) {
    std::string result = text;
    // The cast to unsigned char is required: tolower is undefined for negative values, which bytes
    // above 0x7F become where char is signed.
    for (char& c : result)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

}  // namespace

// Only 0x80 to 0x9F go through the table; other bytes equal their Latin-1 code points. 0x80 gives
// 0x20AC, while 0x81 gives 0, which glyph() then treats like a control character.
char32_t unicode_of_ansi(unsigned char c) {
    if (c >= 0x80 && c < 0xA0)
        return kAnsiHighControls[c - 0x80];
    return c;
}

// Must run while the FreeType library is still open, which is why shutdown() empties the face map
// before closing the library.
FontFace::~FontFace() {
    if (m_face)
        FT_Done_Face(m_face);
}

// Renders a character on first use, at whatever pixel size the FreeType face has at that moment.
// The reference stays good until the cache entry is reset, which realise does only while it is
// still building the face.
const Glyph& FontFace::glyph(unsigned char c) {
    std::unique_ptr<Glyph>& cached = m_glyphs[c];
    if (cached)
        return *cached;
    // The empty glyph enters the cache before anything can fail, so a character that cannot be
    // loaded stays blank and is not tried again.
    cached = std::make_unique<Glyph>();
    Glyph& glyph = *cached;
    char32_t code = unicode_of_ansi(c);
    // Control characters take no room and draw nothing, as in a raster font's empty cells.
    if (code < 0x20 || code == 0x7F)
        return glyph;
    if (!m_face) {
        glyph.advance = m_fallback_advance;
        return glyph;
    }
    // A character the font lacks gives index 0, the font's own missing-glyph picture, so it still
    // draws and advances.
    FT_UInt index = FT_Get_Char_Index(m_face, code);
    // The auto-hinter keeps small bold glyphs apart (an "i" keeps its dot off the stem), which
    // the font's own hints do not manage in black and white.
    if (FT_Load_Glyph(m_face, index, FT_LOAD_TARGET_MONO | FT_LOAD_FORCE_AUTOHINT) != 0)
        return glyph;
    FT_GlyphSlot slot = m_face->glyph;
    // FreeType counts advances in 64ths of a pixel, and adding 32 rounds to the nearest pixel: 544
    // (8.5 pixels) becomes 576 >> 6 = 9. It is set before rendering, so a glyph that fails to
    // render still takes up its room.
    glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0)
        return glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = static_cast<int>(bitmap.width);
    glyph.rows = static_cast<int>(bitmap.rows);
    glyph.coverage.resize(static_cast<size_t>(glyph.width) * static_cast<size_t>(glyph.rows));
    for (int row = 0; row < glyph.rows; ++row) {
        // Rows lie pitch bytes apart, which can be more than the width needs because of padding.
        const unsigned char* bits = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
        for (int col = 0; col < glyph.width; ++col) {
            // The leftmost pixel is the highest bit of each byte: column 10 is in byte 1, shifted
            // right by 7 - 2 = 5.
            glyph.coverage[static_cast<size_t>(row * glyph.width + col)] =
                (bits[col >> 3] >> (7 - (col & 7))) & 1;
        }
    }
    return glyph;
}

// Goes through glyph(), so the pixel size must be set first, and the cache is left filled with
// glyphs of that size.
void FontFace::measure_widths() {
    int letters = 0;
    for (unsigned char c = 'a'; c <= 'z'; ++c)
        letters += glyph(c).advance + glyph(static_cast<unsigned char>(c - 'a' + 'A')).advance;
    // The average is over the 52 upper and lower case letters, with 26 added to round: a sum of
    // 390 (7.5 each) gives 8.
    m_average_width = (letters + 26) / 52;
    m_max_width = 0;
    // The counter is an int because an unsigned char could never exceed 0xFF and the loop would
    // not end.
    for (int c = 0x20; c <= 0xFF; ++c)
        m_max_width = std::max(m_max_width, glyph(static_cast<unsigned char>(c)).advance);
}

FontEngine& FontEngine::the() {
    static FontEngine engine;
    return engine;
}

// A fixed pitch in the low two bits decides before the name is looked at. Otherwise only an exact
// match with the listed names, ignoring case, gives Mono; an empty or unknown name gives Sans.
FontEngine::Family FontEngine::family_for(const FontRequest& request) {
    if ((request.pitch_and_family & 0x03) == FIXED_PITCH)
        return Family::Mono;
    static const char* const kFixedFaces[] = {"courier", "courier new", "fixedsys", "terminal",
                                              "system fixed"};
    std::string face = lower_case(request.face_name);
    for (const char* fixed : kFixedFaces) {
        if (face == fixed)
            return Family::Mono;
    }
    return Family::Sans;
}

const FontEngine::FontFile& FontEngine::file_for(Family family, bool bold, bool italic) {
    FileKey key{family, bold, italic};
    auto found = m_files.find(key);
    if (found != m_files.end())
        return found->second;
    // The entry is made before the search, so a failed search is remembered as an empty path,
    // which realise takes to mean that there is no font. References into a std::map survive later
    // insertions, so the result holds until shutdown().
    FontFile& file = m_files[key];
    if (!m_config)
        m_config = FcInitLoadConfigAndFonts();
    if (!m_config)
        return file;
    // Neither the user's substitution rules nor the locale's defaults take part: the family,
    // weight, slant and width are pinned.
    FcPattern* pattern = FcPatternCreate();
    const char* name = family == Family::Mono ? "DejaVu Sans Mono" : "DejaVu Sans";
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_OBLIQUE : FC_SLANT_ROMAN);
    // The condensed cut comes closest to the narrow sans serif faces of the era, so texts
    // laid out for them fit their boxes.
    FcPatternAddInteger(pattern, FC_WIDTH,
                        family == Family::Mono ? FC_WIDTH_NORMAL : FC_WIDTH_SEMICONDENSED);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(m_config, pattern, &result);
    if (match) {
        FcChar8* path = nullptr;
        int index = 0;
        // The path belongs to the match, so it is copied into the string before the match is
        // destroyed.
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
            file.path = reinterpret_cast<const char*>(path);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch)
            file.index = index;
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return file;
}

// Always returns a face. The order matters: the em follows from the requested height, the size is
// set, the widths are measured at that size, and only then can a requested width stretch the
// glyphs.
std::unique_ptr<FontFace> FontEngine::realise(const FontRequest& request, Family family,
                                              bool bold) {
    auto face = std::make_unique<FontFace>();
    face->m_weight = bold ? FW_BOLD : FW_NORMAL;
    face->m_underline = request.underline;
    face->m_strike_out = request.strike_out;
    const int cell_request = request.height == 0 ? kDefaultCellHeight : request.height;

    if (!m_library && FT_Init_FreeType(&m_library) != 0)
        m_library = nullptr;
    const FontFile& file = file_for(family, bold, request.italic);
    if (m_library && !file.path.empty()) {
        FT_Face ft_face = nullptr;
        if (FT_New_Face(m_library, file.path.c_str(), file.index, &ft_face) == 0)
            face->m_face = ft_face;
    }

    FT_Face ft = face->m_face;
    if (!ft || !FT_IS_SCALABLE(ft)) {
        // Without a font file text takes up room but shows nothing, which keeps layouts sane.
        face->m_height = cell_request > 0 ? cell_request : -cell_request * 6 / 5;
        // A request of -20 gives a height of 24, an ascent of 19 and an advance of 12 for each
        // printable character.
        face->m_ascent = face->m_height * 4 / 5;
        face->m_fallback_advance = std::max(1, face->m_height / 2);
        face->m_average_width = face->m_fallback_advance;
        face->m_max_width = face->m_fallback_advance;
        face->m_underline_row = std::min(face->m_height - 1, face->m_ascent + 1);
        face->m_strike_out_row = face->m_ascent - face->m_ascent / 3;
        return face;
    }

    // The cell is the font's Windows ascent plus descent; a positive height asks for the cell,
    // a negative one for the em.
    const long units = ft->units_per_EM;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
    long ascender = os2 && os2->usWinAscent ? os2->usWinAscent : ft->ascender;
    // FreeType gives the descender as a negative number below the baseline, whereas usWinDescent
    // is positive, hence the sign change.
    long descender = os2 && os2->usWinAscent ? os2->usWinDescent : -ft->descender;
    int em;
    if (cell_request > 0) {
        // With 2048 units per em and 1900 + 484 for ascent and descent, a cell of 16 gives an em
        // of 13.7, rounded to 14, and an ascent of 13. Rounding may push the ascent past the cell,
        // so it is capped to keep the descent from going negative.
        em = std::max(1, scaled(cell_request, static_cast<int>(units), ascender + descender));
        face->m_height = cell_request;
        face->m_ascent = std::min(cell_request, scaled(ascender, em, units));
    } else {
        // With the same font, -16 gives an em of 16, an ascent of 15, a descent of 4 and so a cell
        // of 19.
        em = -cell_request;
        face->m_ascent = scaled(ascender, em, units);
        face->m_height = face->m_ascent + scaled(descender, em, units);
    }
    face->m_internal_leading = std::max(0, face->m_height - em);
    FT_Set_Pixel_Sizes(ft, 0, static_cast<FT_UInt>(em));
    face->measure_widths();
    // The requested width is the average character width, reached by scaling the horizontal em
    // alone: an em of 14 averaging 7 pixels, asked for 10, gets a horizontal em of 20.
    if (request.width > 0 && face->m_average_width > 0 && request.width != face->m_average_width) {
        int em_x = std::max(1, scaled(request.width, em, face->m_average_width));
        FT_Set_Pixel_Sizes(ft, static_cast<FT_UInt>(em_x), static_cast<FT_UInt>(em));
        // Measuring has already cached glyphs at the unstretched size; glyph() would go on
        // returning them if they stayed.
        for (auto& glyph : face->m_glyphs)
            glyph.reset();
        face->measure_widths();
    }

    face->m_underline_row = std::min(face->m_height - 1, face->m_ascent + 1);
    int strike_height = os2 && os2->yStrikeoutPosition > 0
                            ? scaled(os2->yStrikeoutPosition, em, units)
                            : face->m_ascent / 3;
    // The strike-out position is measured up from the baseline, so it is subtracted from the
    // ascent. The line stays at least one row above the baseline and never leaves the top of the
    // cell.
    face->m_strike_out_row = std::max(0, face->m_ascent - std::max(1, strike_height));
    return face;
}

// The key must hold everything realise reads from the request, or two different fonts would share
// a face. Names count only through their family, and weights only as below 600 or not.
FontFace* FontEngine::face_for(const FontRequest& request) {
    Family family = family_for(request);
    bool bold = request.weight >= 600;
    FaceKey key{family,
                bold,
                request.italic,
                request.height,
                request.width,
                request.underline,
                request.strike_out};
    auto found = m_faces.find(key);
    if (found != m_faces.end())
        return found->second.get();
    auto face = realise(request, family, bold);
    FontFace* result = face.get();
    m_faces.emplace(key, std::move(face));
    return result;
}

FontEngine::~FontEngine() {
    shutdown();
}

// Invalidates every pointer face_for has returned. Faces go before the library that owns their
// memory; the null pointers let a later face_for start both libraries again, and make a second
// call harmless.
void FontEngine::shutdown() {
    m_faces.clear();
    m_files.clear();
    if (m_library) {
        FT_Done_FreeType(m_library);
        m_library = nullptr;
    }
    if (m_config) {
        FcConfigDestroy(m_config);
        m_config = nullptr;
    }
}

}  // namespace platform::gdi
