// SPDX-License-Identifier: MIT
// Fonts for the GDI: fontconfig picks the files, FreeType renders monochrome glyphs, all cached.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/gdi/ObjectTable.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct _FcConfig;

namespace platform::gdi {

// One character's picture: coverage holds width × rows values of 0 or 1, top row first,
// placed with its left edge at left and its top row at top pixels above the baseline.
struct Glyph {
    int left = 0;
    int top = 0;
    int width = 0;
    int rows = 0;
    int advance = 0;
    std::vector<uint8_t> coverage;
};

// A font realised at one size: its metrics and its glyphs, rendered once each.
class FontFace {
public:
    FontFace() = default;
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;
    ~FontFace();

    int height() const { return m_height; }
    int ascent() const { return m_ascent; }
    int descent() const { return m_height - m_ascent; }
    int internal_leading() const { return m_internal_leading; }
    int average_width() const { return m_average_width; }
    int max_width() const { return m_max_width; }
    int weight() const { return m_weight; }
    bool underline() const { return m_underline; }
    bool strike_out() const { return m_strike_out; }
    // Rows below the top of the cell of the underline and the strike-out line.
    int underline_row() const { return m_underline_row; }
    int strike_out_row() const { return m_strike_out_row; }

    // Glyphs are indexed by the program's single-byte (Windows ANSI) characters.
    const Glyph& glyph(unsigned char c);

private:
    friend class FontEngine;

    void measure_widths();

    FT_FaceRec_* m_face = nullptr;
    int m_height = 0;
    int m_ascent = 0;
    int m_internal_leading = 0;
    int m_average_width = 0;
    int m_max_width = 0;
    int m_weight = FW_NORMAL;
    int m_fallback_advance = 0;
    bool m_underline = false;
    bool m_strike_out = false;
    int m_underline_row = 0;
    int m_strike_out_row = 0;
    std::array<std::unique_ptr<Glyph>, 256> m_glyphs;
};

// Finds and keeps the realised fonts. Every face the program asks for maps onto one of the
// DejaVu families, chosen by name through fontconfig, so that pictures stay the same from one
// machine to the next.
class FontEngine {
public:
    static FontEngine& the();

    // The realised face for a logical font; it lives until shutdown().
    FontFace* face_for(const FontRequest& request);
    void shutdown();

private:
    enum class Family { Sans, Mono };
    using FaceKey = std::tuple<Family, bool, bool, int, int, bool, bool>;
    using FileKey = std::tuple<Family, bool, bool>;
    struct FontFile {
        std::string path;
        int index = 0;
    };

    FontEngine() = default;
    // Also at exit, because fontconfig keeps some of its pointers in a form that leak
    // checkers cannot follow.
    ~FontEngine();
    static Family family_for(const FontRequest& request);
    const FontFile& file_for(Family family, bool bold, bool italic);
    std::unique_ptr<FontFace> realise(const FontRequest& request, Family family, bool bold);

    FT_LibraryRec_* m_library = nullptr;
    _FcConfig* m_config = nullptr;
    std::map<FileKey, FontFile> m_files;
    std::map<FaceKey, std::unique_ptr<FontFace>> m_faces;
};

// The Unicode character that a Windows ANSI byte stands for.
char32_t unicode_of_ansi(unsigned char c);

}  // namespace platform::gdi
