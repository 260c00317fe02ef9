// SPDX-License-Identifier: MIT
// A 32×32 four-ink cursor picture, the pixel sets it is drawn from, and the shapes that make them.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

namespace framegen {

constexpr int kSize = 32;

// The four things a monochrome cursor pixel can do to the screen beneath it.
enum class Ink : std::uint8_t { Transparent, Black, White, Inverted };

struct Point {
    double x = 0;
    double y = 0;
};

Point operator+(Point a, Point b);
Point operator-(Point a, Point b);
Point operator*(Point a, double k);
// Turns p about the origin; positive degrees turn clockwise on the screen (y grows downwards).
Point rotated(Point p, double degrees);

// A set of pixels of the 32×32 grid. Pixels outside the grid are never in a set.
class Mask {
public:
    bool test(int x, int y) const;
    void set(int x, int y, bool on = true);
    bool empty() const { return m_bits.none(); }
    int count() const { return static_cast<int>(m_bits.count()); }

    Mask& operator|=(const Mask& other);
    Mask& operator&=(const Mask& other);
    Mask& operator-=(const Mask& other);
    friend Mask operator|(Mask a, const Mask& b) { return a |= b; }
    friend Mask operator&(Mask a, const Mask& b) { return a &= b; }
    friend Mask operator-(Mask a, const Mask& b) { return a -= b; }
    bool operator==(const Mask& other) const = default;

    Mask complement() const;
    Mask shifted(int dx, int dy) const;
    // Grown by every pixel that touches the set by an edge (4) or also by a corner (8).
    Mask grown4() const;
    Mask grown8() const;
    // The pixels whose four edge neighbours are all in the set.
    Mask shrunk4() const;
    // The 1-pixel rim of the set: its pixels that have an edge neighbour outside it. This gives
    // the thin, corner-connected outline of classic cursor art (one pixel per diagonal step).
    Mask rim() const { return *this - shrunk4(); }
    // Smooths a rasterised outline by filling one-pixel notches: outside pixels with three or
    // four edge neighbours inside.
    Mask notches_filled() const;

private:
    std::bitset<kSize * kSize> m_bits;
};

// Shapes, sampled at pixel centres (a pixel is the unit square whose top-left corner is (x, y),
// its centre at (x + 0.5, y + 0.5)).
Mask mask_where(const std::function<bool(double, double)>& inside);
// The pixels at least half covered, judged on a samples × samples grid inside each pixel: for
// small curved shapes, where one sample per pixel drops or adds whole pixels unevenly.
Mask mask_covered(const std::function<bool(double, double)>& inside, int samples);
Mask polygon(std::span<const Point> points);
Mask polygon(std::initializer_list<Point> points);
// A polygon judged by coverage, for outlines at angles where one sample per pixel leaves
// uneven steps.
Mask polygon_covered(std::span<const Point> points, int samples);
Mask disc(Point centre, double radius);
Mask ellipse(Point centre, double rx, double ry);
// A band of the given half width around the segment, with round ends.
Mask stroke(Point a, Point b, double half_width);
// A 1-pixel, corner-connected line between two pixels (both included).
Mask pixel_line(int x0, int y0, int x1, int y1);
// A 1-pixel line through a chain of pixel positions.
Mask pixel_path(std::span<const Point> points);
// Pixels drawn as text: each row a string, `on` marking a set pixel; (x0, y0) is the first
// character's pixel.
Mask text_mask(std::initializer_list<std::string_view> rows, int x0 = 0, int y0 = 0, char on = '#');

// The radiation sign's three blades (and its centre dot when dot_radius > 0), centred on c,
// the first blade pointing at `degrees` (0 is to the right, positive turns clockwise).
Mask trefoil(Point c, double inner, double outer, double dot_radius, double degrees);

// A 32×32 picture in four inks. New canvases are all transparent.
class Canvas {
public:
    Ink at(int x, int y) const;
    void put(int x, int y, Ink ink);
    void paint(const Mask& mask, Ink ink);
    // Paints only where the canvas is not transparent yet.
    void underpaint(const Mask& mask, Ink ink);
    // A solid shape in house style: its rim black, the inside white.
    void fill_outlined(const Mask& silhouette);
    // A thin line in house style: the line black with a white halo around it.
    void line_haloed(const Mask& line);
    // The inside of a silhouette left see-through, or half see-through: the rim black and a
    // white ring inside it, then nothing (hollow) or a 50 % checker of white (frosted).
    void fill_hollow(const Mask& silhouette);
    void fill_frosted(const Mask& silhouette);

    Mask pixels_of(Ink ink) const;
    // Every pixel that changes the screen.
    Mask visible() const { return pixels_of(Ink::Transparent).complement(); }
    bool operator==(const Canvas& other) const = default;

private:
    std::array<Ink, kSize * kSize> m_ink{};
};

// The 50 % dither whose white pixels sit where x + y is even.
Mask checker_mask(int parity = 0);

// The outline pixels of a silhouette in order, walking once round its outside clockwise from
// `start` (which must be on the rim); thin parts are walked on both sides, so a pixel may appear
// twice.
std::vector<std::pair<int, int>> trace_rim(const Mask& silhouette, int start_x, int start_y);

}  // namespace framegen
