// SPDX-License-Identifier: MIT
// Pixel work shared by the GDI calls: where a DC draws, raster operations, fills, blits, lines.
#include "platform/gdi/Raster.h"

#include <algorithm>
#include <cstdlib>

#include "platform/Rects.h"
#include "platform/gdi/Color.h"

namespace platform::gdi {

namespace {

// Resolves a DC into a Target and does the pixel work on it. Callers get a Target from target_of,
// which settles the surface, origin and clip once; fill, blit and plot then shift the caller's
// coordinates by the origin and cut them to the clip. Surface access has no bounds checks of its
// own, so memory safety rests on that clip lying inside the surface. Lines go through plot pixel
// by pixel, while fill and blit clip a whole rectangle first and then run over rows.
constexpr uint8_t kPatCopy = rop_index(PATCOPY);

// Dash lengths in pixels, on and off in turn, of the styled one-pixel pens.
struct DashPattern {
    // Even entries are drawn and odd ones are gaps, so {18, 6} repeats every 24 pixels. The count
    // must stay even, or on and off would swap meaning at each wrap.
    int lengths[6];
    int count;
};

// Returns null for a style without a pattern, which draw_line takes as a solid line.
const DashPattern* dash_pattern(int style) {
    static const DashPattern dash{{18, 6}, 2};
    static const DashPattern dot{{3, 3}, 2};
    static const DashPattern dash_dot{{9, 6, 3, 6}, 4};
    static const DashPattern dash_dot_dot{{9, 3, 3, 3, 3, 3}, 6};
    switch (style) {
        case PS_DASH:
            return &dash;
        case PS_DOT:
            return &dot;
        case 3:
            return &dash_dot;
        case 4:
            return &dash_dot_dot;
        default:
            return nullptr;
    }
}

}  // namespace

uint32_t Target::pixel_of(COLORREF color) const {
    return gdi::pixel_of(color, format());
}

// Shifts first and clips second, because the clip is already in surface coordinates. With origin
// (10, 20), the logical rectangle (0, 0, 5, 5) becomes (10, 20, 15, 25) before clipping.
RECT Target::to_device(const RECT& logical) const {
    RECT shifted{logical.left + origin.x, logical.top + origin.y, logical.right + origin.x,
                 logical.bottom + origin.y};
    return intersected(shifted, clip);
}

// Since to_device intersects with the current clip, repeated calls can only shrink it. The origin
// stays, so callers keep using the same coordinates.
void Target::restrict_to(const RECT& logical) {
    clip = to_device(logical);
}

// Gives nothing for an unknown DC or one without a surface. The Target points into the object
// table rather than owning anything, so it must not outlive the DC or its bitmap.
std::optional<Target> target_of(HDC hdc) {
    ObjectTable& table = ObjectTable::the();
    auto* dc = table.get<DeviceContext>(hdc);
    if (!dc)
        return std::nullopt;
    Target target;
    target.dc = dc;
    if (dc->kind == DeviceContext::Kind::Window) {
        target.surface = dc->window_surface;
        target.origin = dc->origin;
    } else if (auto* bitmap = table.get<Bitmap>(dc->bitmap)) {
        target.surface = &bitmap->surface;
    }
    if (!target.surface)
        return std::nullopt;
    RECT bounds{0, 0, target.surface->width(), target.surface->height()};
    // A window's clip is cut to the surface bounds here, which is what lets the drawing code index
    // rows unchecked. A memory DC may draw on its whole bitmap, with origin (0, 0).
    target.clip = dc->kind == DeviceContext::Kind::Window ? intersected(dc->clip, bounds) : bounds;
    return target;
}

std::optional<uint32_t> pattern_of(const Target& target, HBRUSH brush) {
    auto* object = ObjectTable::the().get<Brush>(brush);
    if (!object || object->hollow)
        return std::nullopt;
    return target.pixel_of(object->color);
}

void fill(const Target& target, const RECT& logical, uint8_t index, uint32_t pattern) {
    RECT area = target.to_device(logical);
    if (is_empty(area))
        return;
    const uint32_t mask = pixel_mask(target.format());
    for (int y = area.top; y < area.bottom; ++y) {
        uint32_t* row = target.surface->row(y);
        // A plain copy ignores the old pixels, so it skips the eight-term evaluation that
        // apply_rop makes for each pixel.
        if (index == kPatCopy) {
            std::fill(row + area.left, row + area.right, pattern & mask);
            continue;
        }
        // Operations that invert set bits above the pixel's own: ~1 is 0xFFFFFFFE. The mask brings
        // the result back to the surface's format.
        for (int x = area.left; x < area.right; ++x)
            row[x] = apply_rop(index, pattern, 0, row[x]) & mask;
    }
}

bool blit(const Target& dst, int x, int y, int width, int height, const Target* src, int x_src,
          int y_src, DWORD rop) {
    // A negative size extends left or up from the start point. With x = 10 and width = -4 the blit
    // covers columns 6 to 9; the source start moves by the same amount, so the pairing of pixels
    // is unchanged and nothing is mirrored.
    if (width < 0) {
        x += width;
        x_src += width;
        width = -width;
    }
    if (height < 0) {
        y += height;
        y_src += height;
        height = -height;
    }
    const uint8_t index = rop_index(rop);
    const bool uses_source = rop_uses_source(index);
    uint32_t pattern = 0;
    if (rop_uses_pattern(index)) {
        std::optional<uint32_t> brush = pattern_of(dst, dst.dc->brush);
        // A hollow or unknown brush means there is nothing to paint, which counts as success.
        if (!brush)
            return true;
        pattern = *brush;
    }
    // Without a source operand the work is a plain fill, and src is not looked at even when given.
    if (!uses_source) {
        fill(dst, RECT{x, y, x + width, y + height}, index, pattern);
        return true;
    }
    if (!src)
        return false;

    RECT area = dst.to_device(RECT{x, y, x + width, y + height});
    if (is_empty(area))
        return true;
    // Surface coordinates of the source pixel that lands on destination pixel (0, 0).
    const int shift_x = (x_src + src->origin.x) - (x + dst.origin.x);
    const int shift_y = (y_src + src->origin.y) - (y + dst.origin.y);
    // Source pixels outside the source surface cannot be read, so the matching destination pixels
    // stay untouched. The limit is the source's whole surface, not its DC's clip.
    RECT readable = intersected(
        RECT{area.left + shift_x, area.top + shift_y, area.right + shift_x, area.bottom + shift_y},
        RECT{0, 0, src->surface->width(), src->surface->height()});
    if (is_empty(readable))
        return true;
    // Maps the readable part back to the destination. It can only have shrunk, so it still lies
    // within the destination clip.
    area = RECT{readable.left - shift_x, readable.top - shift_y, readable.right - shift_x,
                readable.bottom - shift_y};

    // A monochrome source takes the destination's colours; a colour source becomes white
    // where it matches its own DC's background colour.
    const Surface::Format src_format = src->format();
    const Surface::Format dst_format = dst.format();
    const uint32_t mono_one = rgb_of(dst.dc->bk_color);
    const uint32_t mono_zero = rgb_of(dst.dc->text_color);
    const uint32_t src_background = rgb_of(src->dc->bk_color);
    auto convert = [&](uint32_t s) -> uint32_t {
        if (src_format == dst_format)
            return s;
        if (src_format == Surface::Format::Mono)
            return s ? mono_one : mono_zero;
        return (s & kRgbMask) == src_background ? 1u : 0u;
    };

    // Blitting within one surface may overlap: read everything before writing anything.
    const int area_width = area.right - area.left;
    std::optional<Surface> copy;
    // Copying down by one row in place would read row 1 after row 0 had overwritten it and smear
    // the first row over the rest. The copy holds just the area, so its rows and columns start at
    // 0.
    if (src->surface == dst.surface) {
        copy.emplace(area_width, area.bottom - area.top, src_format);
        for (int row = area.top; row < area.bottom; ++row) {
            const uint32_t* from = src->surface->row(row + shift_y) + area.left + shift_x;
            std::copy(from, from + area_width, copy->row(row - area.top));
        }
    }

    const uint32_t mask = pixel_mask(dst_format);
    for (int row = area.top; row < area.bottom; ++row) {
        const uint32_t* from = copy ? copy->row(row - area.top)
                                    : src->surface->row(row + shift_y) + area.left + shift_x;
        uint32_t* to = dst.surface->row(row) + area.left;
        for (int i = 0; i < area_width; ++i)
            to[i] = apply_rop(index, pattern, convert(from[i]), to[i]) & mask;
    }
    return true;
}

// The value is stored as it is, so it must already be in the target's format, as pixel_of gives
// it.
void plot(const Target& target, int x, int y, uint32_t value) {
    int sx = x + target.origin.x;
    int sy = y + target.origin.y;
    if (sx < target.clip.left || sx >= target.clip.right || sy < target.clip.top ||
        sy >= target.clip.bottom)
        return;
    target.surface->set_pixel(sx, sy, value);
}

void draw_line(const Target& target, const Pen& pen, POINT from, POINT to) {
    if (pen.style == PS_NULL)
        return;
    const uint32_t ink = target.pixel_of(pen.color);
    // A pen of width 0 or less draws one pixel wide and can still be dashed.
    const int width = std::max(pen.width, 1);
    // Wide pens draw solid, as on the classic display drivers.
    const DashPattern* dashes = width == 1 ? dash_pattern(pen.style) : nullptr;
    const bool fill_gaps = target.dc->bk_mode != TRANSPARENT;
    const uint32_t gap = target.pixel_of(target.dc->bk_color);
    // The dash state is local, so every line starts at the beginning of its pattern.
    int dash = 0;
    int dash_left = dashes ? dashes->lengths[0] : 0;

    auto stamp = [&](int x, int y) {
        if (dashes) {
            const bool on = dash % 2 == 0;
            if (on || fill_gaps)
                plot(target, x, y, on ? ink : gap);
            // Counts each step even if the pixel was clipped or the gap left unpainted, so
            // clipping does not shift the dashes.
            if (--dash_left == 0) {
                dash = (dash + 1) % dashes->count;
                dash_left = dashes->lengths[dash];
            }
            return;
        }
        if (width == 1) {
            plot(target, x, y, ink);
            return;
        }
        // Centres the square on the point: width 3 covers offsets -1 to 1. Even widths put the
        // extra pixel right and down, so width 2 covers 0 to 1.
        const int first = -(width - 1) / 2;
        for (int dy = first; dy < first + width; ++dy) {
            for (int dx = first; dx < first + width; ++dx)
                plot(target, x + dx, y + dy, ink);
        }
    };

    // Bresenham's walk, stopping before the end point.
    const int dx = std::abs(to.x - from.x);
    const int dy = -std::abs(to.y - from.y);
    const int step_x = from.x < to.x ? 1 : -1;
    const int step_y = from.y < to.y ? 1 : -1;
    int error = dx + dy;
    int x = from.x;
    int y = from.y;
    // From (0, 0) to (4, 2) this stamps (0, 0), (1, 1), (2, 1) and (3, 2). Equal end points draw
    // nothing.
    while (x != to.x || y != to.y) {
        stamp(x, y);
        // Both tests use the error from before either update; a step that passes both moves
        // diagonally.
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += step_x;
        }
        if (twice <= dx) {
            error += dx;
            y += step_y;
        }
    }
}

}  // namespace platform::gdi
