// SPDX-License-Identifier: MIT
// The GDI and USER calls that draw: blits, lines, rectangles and single pixels.
#include <algorithm>
#include <utility>

#include "platform/gdi/Color.h"
#include "platform/gdi/ObjectTable.h"
#include "platform/gdi/Raster.h"
#include "platform/win16.h"

using platform::gdi::ObjectTable;
using platform::gdi::Pen;
using platform::gdi::Target;
using platform::gdi::target_of;

namespace {

// Implements the drawing calls as thin layers over the raster code. Each one resolves its DC with
// target_of and gives up with its failure value, or silently if it returns nothing, when that
// fails; MoveTo, which paints nothing, looks the DC up directly. Filled shapes go through
// fill_with_brush, outlines and lines through draw_line. MoveTo and LineTo share the current
// position stored in the DC, so each line starts where the previous call left it.
constexpr COLORREF kInvalidColor = 0xFFFFFFFF;

// Returns false when the brush is hollow or unknown, in which case no pixel changes.
bool fill_with_brush(const Target& target, const RECT& rect, HBRUSH brush) {
    std::optional<uint32_t> pattern = platform::gdi::pattern_of(target, brush);
    if (!pattern)
        return false;
    platform::gdi::fill(target, rect, platform::gdi::rop_index(PATCOPY), *pattern);
    return true;
}

// Makes the same half-open test as plot, which drops outside pixels without telling its caller.
bool in_clip(const Target& target, int x, int y) {
    int sx = x + target.origin.x;
    int sy = y + target.origin.y;
    return sx >= target.clip.left && sx < target.clip.right && sy >= target.clip.top &&
           sy < target.clip.bottom;
}

}  // namespace

BOOL WINAPI BitBlt(HDC hdcDest, int nXDest, int nYDest, int nWidth, int nHeight, HDC hdcSrc,
                   int nXSrc, int nYSrc, DWORD dwRop) {
    std::optional<Target> dst = target_of(hdcDest);
    if (!dst)
        return FALSE;
    std::optional<Target> src;
    // The source DC is looked up only if the operation reads it, so PATCOPY works with a null
    // hdcSrc while SRCCOPY fails.
    if (platform::gdi::rop_uses_source(platform::gdi::rop_index(dwRop))) {
        src = target_of(hdcSrc);
        if (!src)
            return FALSE;
    }
    return platform::gdi::blit(*dst, nXDest, nYDest, nWidth, nHeight, src ? &*src : nullptr, nXSrc,
                               nYSrc, dwRop);
}

BOOL WINAPI PatBlt(HDC hdc, int nX, int nY, int nWidth, int nHeight, DWORD dwRop) {
    std::optional<Target> dst = target_of(hdc);
    // There is no source DC here, so operations that need one are refused before blit.
    if (!dst || platform::gdi::rop_uses_source(platform::gdi::rop_index(dwRop)))
        return FALSE;
    return platform::gdi::blit(*dst, nX, nY, nWidth, nHeight, nullptr, 0, 0, dwRop);
}

DWORD WINAPI MoveTo(HDC hdc, int nXPos, int nYPos) {
    auto* dc = ObjectTable::the().get<platform::gdi::DeviceContext>(hdc);
    if (!dc)
        return 0;
    POINT previous = dc->position;
    dc->position = POINT{nXPos, nYPos};
    // The old position comes back with x in the low word and y in the high one: (3, 2) gives
    // 0x00020003. A result of 0 can mean either (0, 0) or an unknown DC.
    return static_cast<DWORD>(MAKELONG(previous.x, previous.y));
}

BOOL WINAPI LineTo(HDC hdc, int nXEnd, int nYEnd) {
    std::optional<Target> target = target_of(hdc);
    if (!target)
        return FALSE;
    POINT end{nXEnd, nYEnd};
    // Without a valid pen nothing is drawn, but the position still moves and the call succeeds.
    if (const Pen* pen = ObjectTable::the().get<Pen>(target->dc->pen))
        platform::gdi::draw_line(*target, *pen, target->dc->position, end);
    target->dc->position = end;
    return TRUE;
}

BOOL WINAPI Rectangle(HDC hdc, int nLeftRect, int nTopRect, int nRightRect, int nBottomRect) {
    std::optional<Target> target = target_of(hdc);
    if (!target)
        return FALSE;
    // Sorted edges are needed because the code below takes right - 1 and bottom - 1 as the last
    // column and row.
    if (nLeftRect > nRightRect)
        std::swap(nLeftRect, nRightRect);
    if (nTopRect > nBottomRect)
        std::swap(nTopRect, nBottomRect);
    const Pen* pen = ObjectTable::the().get<Pen>(target->dc->pen);
    const bool outlined = pen && pen->style != PS_NULL;
    // The outline takes the rectangle's last column and row as well as the first; without a
    // pen the interior grows by one pixel to the left and top only.
    const int inset = outlined ? 1 : 0;
    // For (0, 0, 10, 10) with a pen this fills columns 1 to 8, between outline columns 0 and 9;
    // without one it fills 0 to 8. Filling comes first so that the inner half of a wide outline is
    // not painted over. A hollow brush simply leaves the interior as it was.
    fill_with_brush(*target,
                    RECT{nLeftRect + inset, nTopRect + inset, nRightRect - 1, nBottomRect - 1},
                    target->dc->brush);
    if (outlined) {
        const POINT corners[] = {{nLeftRect, nTopRect},
                                 {nRightRect - 1, nTopRect},
                                 {nRightRect - 1, nBottomRect - 1},
                                 {nLeftRect, nBottomRect - 1},
                                 {nLeftRect, nTopRect}};
        // Each side omits its end point, which the next side draws as its start; the repeated
        // first corner closes the loop.
        for (int side = 0; side < 4; ++side)
            platform::gdi::draw_line(*target, *pen, corners[side], corners[side + 1]);
    }
    return TRUE;
}

COLORREF WINAPI SetPixel(HDC hdc, int nXPos, int nYPos, COLORREF clrref) {
    std::optional<Target> target = target_of(hdc);
    if (!target || !in_clip(*target, nXPos, nYPos))
        return kInvalidColor;
    uint32_t value = target->pixel_of(clrref);
    platform::gdi::plot(*target, nXPos, nYPos, value);
    // Converts the stored value back, so the caller learns the colour the surface really holds,
    // which on a monochrome one may differ from the request.
    return platform::gdi::colorref_of_pixel(value, target->format());
}

COLORREF WINAPI GetPixel(HDC hdc, int nXPos, int nYPos) {
    std::optional<Target> target = target_of(hdc);
    if (!target || !in_clip(*target, nXPos, nYPos))
        return kInvalidColor;
    // Surface::pixel takes surface coordinates and checks nothing, hence the added origin and the
    // clip test before it.
    uint32_t value = target->surface->pixel(nXPos + target->origin.x, nYPos + target->origin.y);
    return platform::gdi::colorref_of_pixel(value, target->format());
}

int WINAPI FillRect(HDC hdc, const RECT* lprc, HBRUSH hbr) {
    std::optional<Target> target = target_of(hdc);
    if (!target || !lprc)
        return 0;
    // Success depends on the brush alone: a rectangle clipped away entirely still returns 1.
    return fill_with_brush(*target, *lprc, hbr) ? 1 : 0;
}

void WINAPI FrameRect(HDC hdc, const RECT* lprc, HBRUSH hbr) {
    std::optional<Target> target = target_of(hdc);
    if (!target || !lprc || lprc->right <= lprc->left || lprc->bottom <= lprc->top)
        return;
    const RECT& r = *lprc;
    fill_with_brush(*target, RECT{r.left, r.top, r.right, r.top + 1}, hbr);
    fill_with_brush(*target, RECT{r.left, r.bottom - 1, r.right, r.bottom}, hbr);
    // The side strips leave out the top and bottom rows already painted. For (0, 0, 4, 3) they
    // cover only row 1; for a rectangle one or two rows high they are empty and fill skips them.
    fill_with_brush(*target, RECT{r.left, r.top + 1, r.left + 1, r.bottom - 1}, hbr);
    fill_with_brush(*target, RECT{r.right - 1, r.top + 1, r.right, r.bottom - 1}, hbr);
}

void WINAPI InvertRect(HDC hdc, const RECT* lprc) {
    std::optional<Target> target = target_of(hdc);
    if (!target || !lprc)
        return;
    // DSTINVERT reads neither pattern nor source, so the 0 has no effect. Inverting the same
    // rectangle twice restores it.
    platform::gdi::fill(*target, *lprc, platform::gdi::rop_index(DSTINVERT), 0);
}
