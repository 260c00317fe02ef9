// SPDX-License-Identifier: MIT
// Pixel sets, shape rasterising and four-ink painting for the cursor pictures.
#include "canvas.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

namespace framegen {

namespace {

// Turns geometric shapes into sets of pixels on the 32×32 grid and paints those sets onto a canvas
// in four inks. Most shape functions hand a yes-or-no test on a point to mask_where or
// mask_covered, which sample it in each pixel and return a Mask; lines and text set their pixels
// directly. Canvas then lays masks down in layers, and since paint replaces what is already there,
// the order of calls decides the picture. Mask and Canvas both keep pixel (x, y) at y * kSize + x,
// and a position off the grid reads as unset or transparent and is ignored when written.
bool on_grid(int x, int y) {
    return x >= 0 && x < kSize && y >= 0 && y < kSize;
}

double to_radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

// Whether p lies inside the polygon, by the even-odd rule.
bool polygon_contains(std::span<const Point> points, Point p) {
    bool inside = false;
    // j trails i by one and starts at the last point, so the closing edge from last to first is
    // tested too.
    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        const Point a = points[i];
        const Point b = points[j];
        // One end of the edge must be strictly below p and the other not, so a vertex level with p
        // counts for one of two edges that pass through it. Horizontal edges fail the test, which
        // keeps the division below from being by zero.
        if ((a.y > p.y) != (b.y > p.y)) {
            // Where the edge meets p's row: from (0, 0) to (4, 8) with p.y = 2 it is 0 + 2 * 4 / 8
            // = 1. Each crossing to the right of p flips the answer.
            const double x_cross = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (p.x < x_cross) {
                inside = !inside;
            }
        }
    }
    return inside;
}

// Projects p onto the line through a and b, holds the foot within the segment, and measures from
// there. When a equals b the length is zero, t stays 0 and the result is the distance to that one
// point.
double distance_to_segment(Point p, Point a, Point b) {
    const Point ab = b - a;
    const double len2 = ab.x * ab.x + ab.y * ab.y;
    double t = len2 > 0 ? ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / len2 : 0.0;
    // Without the clamp the distance would be to the endless line; holding t to 0..1 is what gives
    // stroke its round ends.
    t = std::clamp(t, 0.0, 1.0);
    const Point d = p - (a + ab * t);
    return std::hypot(d.x, d.y);
}

}  // namespace

Point operator+(Point a, Point b) {
    return {a.x + b.x, a.y + b.y};
}
Point operator-(Point a, Point b) {
    return {a.x - b.x, a.y - b.y};
}
Point operator*(Point a, double k) {
    return {a.x * k, a.y * k};
}

// With y growing downwards, (1, 0) turned by 90 degrees becomes (0, 1), which points down the
// screen.
Point rotated(Point p, double degrees) {
    const double c = std::cos(to_radians(degrees));
    const double s = std::sin(to_radians(degrees));
    return {p.x * c - p.y * s, p.x * s + p.y * c};
}

bool Mask::test(int x, int y) const {
    return on_grid(x, y) && m_bits.test(y * kSize + x);
}

void Mask::set(int x, int y, bool on) {
    if (on_grid(x, y)) {
        m_bits.set(y * kSize + x, on);
    }
}

Mask& Mask::operator|=(const Mask& other) {
    m_bits |= other.m_bits;
    return *this;
}

Mask& Mask::operator&=(const Mask& other) {
    m_bits &= other.m_bits;
    return *this;
}

Mask& Mask::operator-=(const Mask& other) {
    m_bits &= ~other.m_bits;
    return *this;
}

// The bitset holds exactly the grid's pixels, so flipping it cannot bring in pixels from outside.
Mask Mask::complement() const {
    Mask result;
    result.m_bits = ~m_bits;
    return result;
}

// Pixels moved past an edge are dropped by set and do not wrap round, so shifting there and back
// can lose some.
Mask Mask::shifted(int dx, int dy) const {
    Mask result;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            if (test(x, y)) {
                result.set(x + dx, y + dy);
            }
        }
    }
    return result;
}

Mask Mask::grown4() const {
    return *this | shifted(1, 0) | shifted(-1, 0) | shifted(0, 1) | shifted(0, -1);
}

// Widens sideways first and then copies that widened row up and down, so one pixel becomes a full
// 3×3 block; the corners come from shifting the row instead of the original set.
Mask Mask::grown8() const {
    const Mask row = *this | shifted(1, 0) | shifted(-1, 0);
    return row | row.shifted(0, 1) | row.shifted(0, -1);
}

// Neighbours off the grid test as unset, so a pixel on the grid's border never survives, and rim()
// counts it as outline.
Mask Mask::shrunk4() const {
    Mask result;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            if (test(x, y) && test(x - 1, y) && test(x + 1, y) && test(x, y - 1) &&
                test(x, y + 1)) {
                result.set(x, y);
            }
        }
    }
    return result;
}

// Counts neighbours in the unchanged set and writes to a copy, so a pixel filled in this pass does
// not help to fill the next one.
Mask Mask::notches_filled() const {
    Mask result = *this;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const int inside = test(x - 1, y) + test(x + 1, y) + test(x, y - 1) + test(x, y + 1);
            if (inside >= 3) {
                result.set(x, y);
            }
        }
    }
    return result;
}

Mask mask_where(const std::function<bool(double, double)>& inside) {
    Mask result;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            if (inside(x + 0.5, y + 0.5)) {
                result.set(x, y);
            }
        }
    }
    return result;
}

// Samples sit at the centres of the sub-squares: with 5 a side they are at 0.1, 0.3, 0.5, 0.7 and
// 0.9 of the pixel.
Mask mask_covered(const std::function<bool(double, double)>& inside, int samples) {
    Mask result;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            int hits = 0;
            for (int j = 0; j < samples; ++j) {
                for (int i = 0; i < samples; ++i) {
                    if (inside(x + (i + 0.5) / samples, y + (j + 0.5) / samples)) {
                        ++hits;
                    }
                }
            }
            // Doubling the hits avoids rounding half of an odd total: 5 × 5 samples need 13 hits,
            // while 4 × 4 need 8, so an exact half counts as covered.
            if (2 * hits >= samples * samples) {
                result.set(x, y);
            }
        }
    }
    return result;
}

Mask polygon(std::span<const Point> points) {
    assert(points.size() >= 3);
    return mask_where([&](double x, double y) { return polygon_contains(points, {x, y}); });
}

Mask polygon_covered(std::span<const Point> points, int samples) {
    assert(points.size() >= 3);
    return mask_covered(
        [&](double x, double y) {
            return polygon_contains(points, {x, y});
        },
        samples);
}

Mask polygon(std::initializer_list<Point> points) {
    return polygon(std::span<const Point>(points.begin(), points.size()));
}

Mask disc(Point centre, double radius) {
    return ellipse(centre, radius, radius);
}

// The boundary belongs to the shape. A circle of radius 1 round (16.5, 16.5) takes that pixel and
// its four edge neighbours, whose centres lie exactly 1 away.
Mask ellipse(Point centre, double rx, double ry) {
    return mask_where([&](double x, double y) {
        const double u = (x - centre.x) / rx;
        const double v = (y - centre.y) / ry;
        return u * u + v * v <= 1.0;
    });
}

Mask stroke(Point a, Point b, double half_width) {
    return mask_where([&](double x, double y) {
        return distance_to_segment({x, y}, a, b) <= half_width;
    });
}

// Bresenham's line with one error term for both axes; dy is kept negative so that the same sum
// serves every direction. From (0, 0) to (3, 1) it sets (0, 0), (1, 0), (2, 1) and (3, 1). Pixels
// off the grid are skipped while the walk goes on.
Mask pixel_line(int x0, int y0, int x1, int y1) {
    Mask result;
    const int dx = std::abs(x1 - x0);
    const int dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        result.set(x0, y0);
        if (x0 == x1 && y0 == y1) {
            break;
        }
        // Taken once before either step, so both tests judge the same error. When both pass, x and
        // y move together and the line goes on by a corner.
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
    return result;
}

// Floor, unlike a plain cast, sends -0.5 to pixel -1 and so off the grid, not onto pixel 0. The
// joints are drawn twice, which a union of sets absorbs. An empty chain gives an empty mask.
Mask pixel_path(std::span<const Point> points) {
    Mask result;
    for (size_t i = 1; i < points.size(); ++i) {
        result |= pixel_line(static_cast<int>(std::floor(points[i - 1].x)),
                             static_cast<int>(std::floor(points[i - 1].y)),
                             static_cast<int>(std::floor(points[i].x)),
                             static_cast<int>(std::floor(points[i].y)));
    }
    // A single point forms no segment, so the loop above has drawn nothing for it.
    if (points.size() == 1) {
        result.set(static_cast<int>(std::floor(points[0].x)),
                   static_cast<int>(std::floor(points[0].y)));
    }
    return result;
}

// Characters other than `on` still take up a column, and rows may differ in length.
Mask text_mask(std::initializer_list<std::string_view> rows, int x0, int y0, char on) {
    Mask result;
    int y = y0;
    for (std::string_view row : rows) {
        for (size_t i = 0; i < row.size(); ++i) {
            if (row[i] == on) {
                result.set(x0 + static_cast<int>(i), y);
            }
        }
        ++y;
    }
    return result;
}

Mask trefoil(Point c, double inner, double outer, double dot_radius, double degrees) {
    constexpr int kSamples = 5;
    return mask_covered(
        [&](double x, double y) {
            const double dx = x - c.x;
            const double dy = y - c.y;
            const double r = std::hypot(dx, dy);
            // Tested before the ring, since the dot usually lies inside `inner`, where the next
            // test would reject it.
            if (r <= dot_radius) {
                return true;
            }
            if (r < inner || r > outer) {
                return false;
            }
            // Angle from the first blade's axis, folded into one 120° sector of the sign.
            double a = std::atan2(dy, dx) * 180.0 / std::numbers::pi - degrees;
            // fmod keeps the sign of its first argument, so 120 is added and the remainder taken
            // again: -10 becomes 110, never a negative angle.
            a = std::fmod(std::fmod(a, 120.0) + 120.0, 120.0);
            // Each blade reaches 30° to either side of its axis. After folding, the half before
            // the axis shows up as 90..120, so 110 is in a blade and 45 is in a gap.
            return a <= 30.0 || a >= 90.0;
        },
        kSamples);
}

Ink Canvas::at(int x, int y) const {
    return on_grid(x, y) ? m_ink[y * kSize + x] : Ink::Transparent;
}

void Canvas::put(int x, int y, Ink ink) {
    if (on_grid(x, y)) {
        m_ink[y * kSize + x] = ink;
    }
}

void Canvas::paint(const Mask& mask, Ink ink) {
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            if (mask.test(x, y)) {
                put(x, y, ink);
            }
        }
    }
}

// The transparent pixels are collected before painting starts, so the paint cannot affect its own
// choice.
void Canvas::underpaint(const Mask& mask, Ink ink) {
    paint(mask & pixels_of(Ink::Transparent), ink);
}

// White covers the whole shape first and the rim goes over it; in the other order the white would
// wipe out the outline.
void Canvas::fill_outlined(const Mask& silhouette) {
    paint(silhouette, Ink::White);
    paint(silhouette.rim(), Ink::Black);
}

void Canvas::line_haloed(const Mask& line) {
    paint(line.grown8(), Ink::White);
    paint(line, Ink::Black);
}

// Clears whatever was painted beneath the shape before drawing the two rings. A 6×6 square gets a
// black ring of 20 pixels, a white ring of 12 and a clear 2×2 middle.
void Canvas::fill_hollow(const Mask& silhouette) {
    const Mask inner = silhouette.shrunk4();
    paint(silhouette, Ink::Transparent);
    paint(silhouette.rim(), Ink::Black);
    paint(inner.rim(), Ink::White);
}

// Shrinking twice removes the pixels of both rings, so the checker falls on the clear middle
// alone.
void Canvas::fill_frosted(const Mask& silhouette) {
    fill_hollow(silhouette);
    paint(silhouette.shrunk4().shrunk4() & checker_mask(), Ink::White);
}

Mask Canvas::pixels_of(Ink ink) const {
    Mask result;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            if (at(x, y) == ink) {
                result.set(x, y);
            }
        }
    }
    return result;
}

// An odd parity picks the other half of the squares, those where x + y is odd.
Mask checker_mask(int parity) {
    Mask result;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            if ((x + y + parity) % 2 == 0) {
                result.set(x, y);
            }
        }
    }
    return result;
}

std::vector<std::pair<int, int>> trace_rim(const Mask& silhouette, int start_x, int start_y) {
    // Moore-neighbour tracing: the eight neighbours clockwise, starting west.
    static constexpr int kDx[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    static constexpr int kDy[8] = {0, -1, -1, -1, 0, 1, 1, 1};
    assert(silhouette.test(start_x, start_y));

    // Enter the start pixel from a neighbour outside the shape.
    int back = 0;
    // Finds an outside neighbour to start searching from. A start on the rim has one; an interior
    // pixel would leave `back` at 8, past the end of the tables.
    while (back < 8 && silhouette.test(start_x + kDx[back], start_y + kDy[back])) {
        ++back;
    }
    std::vector<std::pair<int, int>> path;
    int x = start_x;
    int y = start_y;
    // Jacob's stopping rule: the walk is closed when it is back at the start and about to take
    // the same step it took first.
    for (int guard = 0; guard < 4 * kSize * kSize; ++guard) {
        int d = back;
        int found = -1;
        for (int i = 1; i <= 8; ++i) {
            const int n = (back + i) % 8;
            if (silhouette.test(x + kDx[n], y + kDy[n])) {
                found = n;
                break;
            }
            // Remembers the outside neighbour just before the found one. The two are next to each
            // other on the ring, so this one also touches the new pixel.
            d = n;
        }
        if (found < 0) {
            path.emplace_back(x, y);  // a lone pixel
            break;
        }
        const int nx = x + kDx[found];
        const int ny = y + kDy[found];
        // Being at the start is not enough, because a walk along a thin part may pass through it
        // midway. For two pixels side by side the path is just those two: the second visit to the
        // start would repeat the first step, and the start is not added again.
        if (x == start_x && y == start_y && path.size() >= 2 && path[1] == std::pair{nx, ny}) {
            break;
        }
        path.emplace_back(x, y);
        // The last outside neighbour seen becomes the way back into the new pixel.
        const int bx = x + kDx[d];
        const int by = y + kDy[d];
        x = nx;
        y = ny;
        back = 0;
        // Turns the remembered position into a direction seen from the new pixel; it is one of the
        // eight neighbours, so the search ends within the tables.
        while (x + kDx[back] != bx || y + kDy[back] != by) {
            ++back;
        }
    }
    return path;
}

}  // namespace framegen
