// SPDX-License-Identifier: MIT
// The sizing family: double-headed arrows, still, turning, pulsating, flowing and radioactive.
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <span>
#include <utility>
#include <vector>

#include "drawing.h"

namespace framegen {

namespace {

constexpr double kSqrt2 = std::numbers::sqrt2;

struct DoubleArrow {
    double half_length;  // centre to tip
    double head;         // head length, equal to its half width so the head's sides run at 45°
    double shaft;        // half width of the shaft
};

// The arrow's outline lies along the x axis, then turns about the centre. With the centre on a
// pixel centre and half lengths ending in .5, the unturned arrow's edges fall between pixel
// centres and its 45° head sides step one pixel a row.
Mask double_arrow(Point centre, double degrees, const DoubleArrow& a) {
    const double l = a.half_length;
    const double b = l - a.head;
    const Point local[] = {{-l, 0}, {-b, -a.head}, {-b, -a.shaft}, {b, -a.shaft}, {b, -a.head},
                           {l, 0},  {b, a.head},   {b, a.shaft},   {-b, a.shaft}, {-b, a.head}};
    std::vector<Point> points;
    for (Point p : local) {
        points.push_back(centre + rotated(p, degrees));
    }
    // Along the axes and diagonals the edges step cleanly from pixel to pixel; the turning arrow,
    // which takes other angles, is drawn as line art instead.
    return polygon(points);
}

// A diagonal arrow reaches into the corners: its half length grows by √2.
bool is_diagonal(double degrees) {
    return std::fmod(std::abs(degrees), 90.0) == 45.0;
}

Point pixel_centre(int x, int y) {
    return {x + 0.5, y + 0.5};
}

const Point kCentre15 = pixel_centre(15, 15);
const Point kCentre16 = pixel_centre(16, 16);

constexpr DoubleArrow kLarge = {15.5, 8.0, 2.5};

// The turning arrow is drawn twice, at 0° and at 30°, and the other turns are reflections, so
// that every frame has the same pixels: across the diagonal through the centre pixel (16, 16)
// 0° gives 90° and 30° gives 60°; across the vertical through it 30° gives 150° and 60° 120°.
Mask transposed_about_centre16(const Mask& m) {
    Mask result;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            result.set(y, x, m.test(x, y));
        }
    }
    return result;
}

Mask mirrored_about_centre16(const Mask& m) {
    Mask result;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            result.set(32 - x, y, m.test(x, y));
        }
    }
    return result;
}

// A polygon drawn as pixel art: each edge a 1-pixel line between its corners, snapped to
// pixels, and the inside white. A turned outline then steps evenly along every edge, where the
// rim of a rasterised shape leaves notches and stray corners.
struct LineArt {
    Mask body;     // everything the picture covers
    Mask outline;  // its black lines
};

LineArt line_art_polygon(std::span<const Point> corners) {
    LineArt art;
    for (size_t i = 0; i < corners.size(); ++i) {
        const Point a = corners[i];
        const Point b = corners[(i + 1) % corners.size()];
        art.outline |= pixel_line(
            static_cast<int>(std::lround(a.x - 0.5)), static_cast<int>(std::lround(a.y - 0.5)),
            static_cast<int>(std::lround(b.x - 0.5)), static_cast<int>(std::lround(b.y - 0.5)));
    }
    // The outside is what the border reaches without crossing a line.
    Mask outside;
    for (int i = 0; i < kSize; ++i) {
        for (auto [x, y] : {std::pair{i, 0}, {i, kSize - 1}, {0, i}, {kSize - 1, i}}) {
            outside.set(x, y, !art.outline.test(x, y));
        }
    }
    for (Mask grown = outside;; outside = grown) {
        grown = outside.grown4() - art.outline;
        if (grown == outside) {
            break;
        }
    }
    art.body = outside.complement();
    return art;
}

LineArt reflected(const LineArt& art, Mask (*reflect)(const Mask&)) {
    return {reflect(art.body), reflect(art.outline)};
}

constexpr double kBarb = 1.5;

// The turning arrow's lines run along the middle of its outline pixels, half a pixel inside
// the edges of a filled shape of the size of the still ones.
constexpr DoubleArrow kTurningLines = {15.0, 5.8, 2.0};

// The double arrow turned by `degrees`, drawn as line art about the centre pixel (16, 16), its
// barbs cut square so that no turn leaves them as one-pixel slivers.
LineArt turned_double_arrow(const DoubleArrow& a, double degrees) {
    const double l = a.half_length;
    const double b = l - a.head;
    const double c = b - kBarb;
    const Point local[] = {{-l, 0},       {-b, -a.head}, {-c, -a.head}, {-c, -a.shaft},
                           {c, -a.shaft}, {c, -a.head},  {b, -a.head},  {l, 0},
                           {b, a.head},   {c, a.head},   {c, a.shaft},  {-c, a.shaft},
                           {-c, a.head},  {-b, a.head}};
    std::vector<Point> points;
    for (Point p : local) {
        points.push_back(kCentre16 + rotated(p, degrees));
    }
    return line_art_polygon(points);
}

}  // namespace

Canvas large_sizing(double degrees, Point centre) {
    DoubleArrow a = kLarge;
    if (is_diagonal(degrees)) {
        a.half_length *= kSqrt2;
    }
    Canvas c;
    c.fill_outlined(double_arrow(centre, degrees, a));
    return c;
}

Frames rotating_sizing_frames(double start_degrees) {
    // The double arrow looks the same after half a turn, so six 30° steps close the loop.
    const LineArt at0 = turned_double_arrow(kTurningLines, 0.0);
    const LineArt at30 = turned_double_arrow(kTurningLines, 30.0);
    Frames frames;
    for (int k = 0; k < 6; ++k) {
        const int degrees = static_cast<int>(std::lround(start_degrees)) % 180 + 30 * k;
        LineArt art = degrees % 90 == 0 ? at0 : at30;
        if (degrees % 180 == 60 || degrees % 180 == 90 || degrees % 180 == 120) {
            art = reflected(art, transposed_about_centre16);
        }
        if (degrees % 180 > 90) {
            art = reflected(art, mirrored_about_centre16);
        }
        Canvas c;
        c.paint(art.body, Ink::White);
        c.paint(art.outline, Ink::Black);
        frames.push_back(c);
    }
    return frames;
}

Frames radioactive_sizing_frames(double degrees, int frame_count) {
    Frames frames;
    for (int k = 0; k < frame_count; ++k) {
        Canvas c;
        c.fill_outlined(double_arrow(kCentre15, degrees, {15.5, 7.0, 2.5}));
        c.fill_outlined(disc(kCentre15, 7.0));
        c.paint(radiation_blades(kCentre15, 5.6, -30.0 + 120.0 * k / frame_count), Ink::Black);
        frames.push_back(c);
    }
    return frames;
}

Frames pulsating_sizing_frames(double degrees) {
    // The heads move out one pixel a frame for four frames and come back the same way.
    static constexpr int kReach[8] = {0, 1, 2, 3, 4, 3, 2, 1};
    const double unit = is_diagonal(degrees) ? kSqrt2 : 1.0;
    Frames frames;
    for (int reach : kReach) {
        Canvas c;
        c.fill_outlined(double_arrow(kCentre15, degrees, {(11.5 + reach) * unit, 6.0, 1.5}));
        frames.push_back(c);
    }
    return frames;
}

Frames flowing_sizing_frames(double degrees, Point centre) {
    const bool diagonal = is_diagonal(degrees);
    DoubleArrow a = {15.5, 8.0, 4.5};
    if (diagonal) {
        a.half_length *= kSqrt2;
    }
    const Mask shape = double_arrow(centre, degrees, a);
    // The chevrons keep to the shaft, a white pixel clear of its outline.
    const double b = a.half_length - a.head;
    std::vector<Point> band;
    for (Point p :
         {Point{-b, -a.shaft}, Point{b, -a.shaft}, Point{b, a.shaft}, Point{-b, a.shaft}}) {
        band.push_back(centre + rotated(p, degrees));
    }
    const Mask shaft_inside = polygon(band) & shape.shrunk4().shrunk4();
    const int cx = static_cast<int>(centre.x);
    const int cy = static_cast<int>(centre.y);
    // Chevrons are rings of equal distance from the centre: diamonds along a straight shaft
    // give ">" shapes, squares along a diagonal one give corners. One pixel a frame outwards,
    // four pixels apart, makes a four-frame loop.
    Frames frames;
    for (int k = 0; k < 4; ++k) {
        Canvas c;
        c.fill_outlined(shape);
        Mask chevrons;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const int dx = std::abs(x - cx);
                const int dy = std::abs(y - cy);
                const int ring = diagonal ? std::max(dx, dy) : dx + dy;
                if (ring >= 3 && (ring + 4 - k) % 4 < 2 && shaft_inside.test(x, y)) {
                    chevrons.set(x, y);
                }
            }
        }
        c.paint(chevrons, Ink::Black);
        frames.push_back(c);
    }
    return frames;
}

}  // namespace framegen
