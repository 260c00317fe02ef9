// SPDX-License-Identifier: MIT
// The GDI and USER text calls: TextOut, measuring, metrics and DrawText's layout.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/FontEngine.h"
#include "platform/gdi/ObjectTable.h"
#include "platform/gdi/Raster.h"
#include "platform/gdi/TextPainter.h"
#include "platform/win16.h"

using platform::gdi::FontFace;
using platform::gdi::Target;
using platform::gdi::TextStyle;

namespace {

// Measures and draws text in the font selected into a DC, and works out the lines for DrawText.
// The layout cuts the text at line ends, takes out the prefixes, and then breaks each paragraph by
// measured width if asked. Prefixes go first, so widths count only the characters that show, and
// the underline positions are carried along as indices. DrawText lays the lines out once, then
// either reports their size or places and draws them one by one.
struct Line {
    std::string text;
    std::vector<size_t> underlined;
};

// The indices in underlined count from the start of the paragraph in the text without its
// prefixes, and they ascend.
struct Paragraph {
    std::string text;
    std::vector<size_t> underlined;
};

// Takes the '&' prefixes out: "&x" underlines x, "&&" stands for one '&'.
Paragraph strip_prefixes(std::string_view text, bool prefixes) {
    Paragraph paragraph;
    for (size_t i = 0; i < text.size(); ++i) {
        if (prefixes && text[i] == '&') {
            // A lone '&' at the very end marks nothing and is dropped.
            if (++i == text.size())
                break;
            // The index is taken before the character is added, so it is where the character will
            // land: "a&&b&c" becomes "a&bc" with index 3 underlined.
            if (text[i] != '&')
                paragraph.underlined.push_back(paragraph.text.size());
        }
        paragraph.text.push_back(text[i]);
    }
    return paragraph;
}

// Takes the half-open range from begin to end. Underlines outside it are dropped and the rest are
// moved to the line's own start: index 8 in a slice from 6 becomes 2.
Line slice(const Paragraph& paragraph, size_t begin, size_t end) {
    Line line{paragraph.text.substr(begin, end - begin), {}};
    for (size_t index : paragraph.underlined) {
        if (index >= begin && index < end)
            line.underlined.push_back(index - begin);
    }
    return line;
}

// Greedy breaking at spaces: as many words as fit, at least one, spaces at a break dropped.
void wrap(const Paragraph& paragraph, FontFace& face, int width, bool tabs,
          std::vector<Line>& lines) {
    const std::string& text = paragraph.text;
    size_t begin = 0;
    // The body runs at least once, so an empty paragraph still gives an empty line and keeps its
    // height.
    do {
        size_t end = text.size();
        // Measures the whole stretch from begin instead of adding up words, with the same call
        // DrawText uses on a finished line.
        auto fits = [&](size_t stop) {
            return platform::gdi::text_width(
                       face, std::string_view(text).substr(begin, stop - begin), tabs) <= width;
        };
        if (!fits(end)) {
            // Spaces that open the paragraph belong to its first word.
            const size_t first_word_end = text.find(' ', text.find_first_not_of(' ', begin));
            // The first word is taken even when it is too wide, so each pass moves forward. The
            // loop then extends the line one space at a time while it fits. With room for five
            // equal characters, "aa bb cc" ends at 2, then at 5, giving "aa bb" and "cc". A
            // paragraph of spaces alone finds no word end and is taken whole.
            end = first_word_end == std::string::npos ? text.size() : first_word_end;
            for (size_t space = first_word_end; space != std::string::npos && fits(space);
                 space = text.find(' ', space + 1))
                end = space;
        }
        // Trailing spaces would otherwise count in the width and shift centred or right-aligned
        // lines.
        size_t trimmed = end;
        while (trimmed > begin && text[trimmed - 1] == ' ')
            --trimmed;
        lines.push_back(slice(paragraph, begin, trimmed));
        // Continues from the untrimmed end and skips the spaces at the break, so spaces that close
        // a paragraph add no further line.
        begin = end;
        while (begin < text.size() && text[begin] == ' ')
            ++begin;
    } while (begin < text.size());
}

std::vector<Line> lay_out(std::string_view text, UINT format, FontFace& face, int width) {
    const bool prefixes = !(format & DT_NOPREFIX);
    const bool tabs = format & DT_EXPANDTABS;
    std::vector<Line> lines;
    if (format & DT_SINGLELINE) {
        std::string flat;
        for (char c : text) {
            // Line ends are removed without a space in their place: "a\r\nb" becomes "ab".
            // DT_WORDBREAK has no effect on this path.
            if (c != '\r' && c != '\n')
                flat.push_back(c);
        }
        Paragraph paragraph = strip_prefixes(flat, prefixes);
        lines.push_back(slice(paragraph, 0, paragraph.text.size()));
        return lines;
    }
    size_t begin = 0;
    while (true) {
        size_t end = text.find_first_of("\r\n", begin);
        Paragraph paragraph = strip_prefixes(
            text.substr(begin, end == std::string_view::npos ? end : end - begin), prefixes);
        if (format & DT_WORDBREAK)
            wrap(paragraph, face, width, tabs, lines);
        else
            lines.push_back(slice(paragraph, 0, paragraph.text.size()));
        if (end == std::string_view::npos)
            break;
        // A "\r\n" pair is one line end, while either character alone is one too, so "a\r\n\r\nb"
        // gives three lines, the middle one empty.
        begin = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        // A line end that closes the text opens no further line: "a\n" is one line and "a\n\n" is
        // two.
        if (begin == text.size())
            break;
    }
    return lines;
}

}  // namespace

BOOL WINAPI TextOut(HDC hdc, int nXStart, int nYStart, LPCSTR lpszString, int cbString) {
    std::optional<Target> target = platform::gdi::target_of(hdc);
    // Null text is accepted only with a count of 0.
    if (!target || cbString < 0 || (!lpszString && cbString > 0))
        return FALSE;
    FontFace* face = platform::gdi::face_of_dc(*target->dc);
    if (!face)
        return FALSE;
    TextStyle style;
    style.ink = target->pixel_of(target->dc->text_color);
    // In transparent mode the background keeps the default of TextStyle.
    if (target->dc->bk_mode == OPAQUE)
        style.background = target->pixel_of(target->dc->bk_color);
    platform::gdi::draw_text(
        *target, *face, nXStart, nYStart,
        std::string_view(lpszString ? lpszString : "", static_cast<size_t>(cbString)), style);
    return TRUE;
}

DWORD WINAPI GetTextExtent(HDC hdc, LPCSTR lpszString, int cbString) {
    auto* dc = platform::gdi::ObjectTable::the().get<platform::gdi::DeviceContext>(hdc);
    if (!dc || cbString < 0 || (!lpszString && cbString > 0))
        return 0;
    FontFace* face = platform::gdi::face_of_dc(*dc);
    if (!face)
        return 0;
    int width = platform::gdi::text_width(
        *face, std::string_view(lpszString ? lpszString : "", static_cast<size_t>(cbString)));
    // The width goes in the low 16 bits and the height in the high 16: 50 by 16 gives 1048626.
    return static_cast<DWORD>(MAKELONG(width, face->height()));
}

BOOL WINAPI GetTextMetrics(HDC hdc, TEXTMETRIC* lptm) {
    auto* dc = platform::gdi::ObjectTable::the().get<platform::gdi::DeviceContext>(hdc);
    if (!dc || !lptm)
        return FALSE;
    FontFace* face = platform::gdi::face_of_dc(*dc);
    if (!face)
        return FALSE;
    lptm->tmHeight = face->height();
    lptm->tmAscent = face->ascent();
    lptm->tmDescent = face->descent();
    lptm->tmInternalLeading = face->internal_leading();
    // No extra gap between lines, in step with DrawText, which moves down by the face height
    // alone.
    lptm->tmExternalLeading = 0;
    lptm->tmAveCharWidth = face->average_width();
    lptm->tmMaxCharWidth = face->max_width();
    lptm->tmWeight = face->weight();
    return TRUE;
}

int WINAPI DrawText(HDC hdc, LPCSTR lpsz, int cb, RECT* lprc, UINT fuFormat) {
    std::optional<Target> target = platform::gdi::target_of(hdc);
    if (!target || !lprc || !lpsz)
        return 0;
    FontFace* face = platform::gdi::face_of_dc(*target->dc);
    if (!face)
        return 0;
    // Any negative count, not just -1, means the text ends at its zero byte.
    const size_t length = cb < 0 ? std::strlen(lpsz) : static_cast<size_t>(cb);
    RECT& rect = *lprc;
    const bool tabs = fuFormat & DT_EXPANDTABS;
    std::vector<Line> lines =
        lay_out(std::string_view(lpsz, length), fuFormat, *face, rect.right - rect.left);
    const int line_height = face->height();
    const int total = line_height * static_cast<int>(lines.size());

    // Nothing is drawn. The lines were already wrapped to the incoming width; right may then
    // shrink to the widest line, or grow if a single word is wider than the rectangle.
    if (fuFormat & DT_CALCRECT) {
        int widest = 0;
        for (const Line& line : lines)
            widest = std::max(widest, platform::gdi::text_width(*face, line.text, tabs));
        rect.right = rect.left + widest;
        rect.bottom = rect.top + total;
        return total;
    }

    // Vertical placement applies to a single line only, as it always has.
    int y = rect.top;
    if (fuFormat & DT_SINGLELINE) {
        if (fuFormat & DT_BOTTOM)
            y = rect.bottom - line_height;
        else if (fuFormat & DT_VCENTER)
            y = (rect.top + rect.bottom - line_height) / 2;
    }
    // Measured from the top of the rectangle, so it includes the gap above the text: 22 - 10 + 16
    // = 28.
    const int drawn_height = y - rect.top + total;

    // The clip is narrowed on a copy, for this call alone.
    Target clipped = *target;
    if (!(fuFormat & DT_NOCLIP))
        clipped.restrict_to(rect);
    TextStyle style;
    style.ink = target->pixel_of(target->dc->text_color);
    if (target->dc->bk_mode == OPAQUE)
        style.background = target->pixel_of(target->dc->bk_color);
    style.expand_tabs = tabs;
    for (const Line& line : lines) {
        const int width = platform::gdi::text_width(*face, line.text, tabs);
        int x = rect.left;
        // DT_CENTER wins over DT_RIGHT. A line too wide sticks out on both sides: 50 wide between
        // 0 and 40 starts at -5.
        if (fuFormat & DT_CENTER)
            x = (rect.left + rect.right - width) / 2;
        else if (fuFormat & DT_RIGHT)
            x = rect.right - width;
        // Points into the current line, so it has to be set again on each pass.
        style.underlined = &line.underlined;
        platform::gdi::draw_text(clipped, *face, x, y, line.text, style);
        y += line_height;
    }
    return drawn_height;
}
