// SPDX-License-Identifier: MIT
// The arrow family: standard and large arrows, hollow, frosted, dashed, knotted and radioactive.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "drawing.h"

namespace framegen {

namespace {

// The dash pattern that marches round an outline: five pixels of dash, three of gap, so that
// the outline still holds the shape; it moves a quarter period a frame.
constexpr int kDashPeriod = 8;
constexpr int kDashLength = 5;
constexpr int kDashStep = kDashPeriod / 4;

// The standard arrow's head without its tail: the knotted and forked arrows grow their own.
Mask standard_head(int x0, int y0) {
    // clang-format off
    return text_mask({"#",
                      "##",
                      "###",
                      "####",
                      "#####",
                      "######",
                      "#######",
                      "########",
                      "#########",
                      "##########",
                      "###########",
                      "############",
                      "#########",
                      "####..##",
                      "###",
                      "##",
                      "#"},
                     x0, y0);
    // clang-format on
}

// Marks each rim pixel of the silhouette as lying on a dash (true) or in a gap, walking round
// from the end of the tail.
Mask dash_pixels(const Mask& silhouette, int phase) {
    const Mask rim = silhouette.rim();
    // Start at the lowest rim pixel (the end of the tail), leftmost of its row.
    int sx = 0;
    int sy = -1;
    for (int y = kSize - 1; y >= 0 && sy < 0; --y) {
        for (int x = 0; x < kSize; ++x) {
            if (rim.test(x, y)) {
                sx = x;
                sy = y;
                break;
            }
        }
    }
    // Each rim pixel once, in the order of the walk.
    std::vector<std::pair<int, int>> path;
    Mask seen;
    for (const auto& [x, y] : trace_rim(silhouette, sx, sy)) {
        if (!seen.test(x, y)) {
            seen.set(x, y);
            path.emplace_back(x, y);
        }
    }
    // The walk is stretched to a whole number of dash periods, so that the pattern closes
    // without a short dash or a long gap, and the dashes march evenly all round.
    const int n = static_cast<int>(path.size());
    const int periods = std::max(1, (n + kDashPeriod / 2) / kDashPeriod);
    Mask on;
    for (int i = 0; i < n; ++i) {
        const int position = i * periods * kDashPeriod / n;
        if ((position + kDashPeriod * 64 - phase) % kDashPeriod < kDashLength) {
            on.set(path[i].first, path[i].second);
        }
    }
    // A rim pixel the walk passed by only diagonally takes the pattern of a neighbour.
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            if (rim.test(x, y) && !seen.test(x, y)) {
                on.set(x, y,
                       on.test(x - 1, y) || on.test(x + 1, y) || on.test(x, y - 1) ||
                           on.test(x, y + 1));
            }
        }
    }
    return on;
}

// The arrow's tip, which stays drawn while the dashes march past it: it is where the user
// clicks.
Mask topmost_pixel(const Mask& silhouette) {
    Mask tip;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            if (silhouette.test(x, y)) {
                tip.set(x, y);
                return tip;
            }
        }
    }
    return tip;
}

// The rim of a solid shape in marching dashes: black dashes with white between them, so that
// the whole shape holds on any screen, the outline reads as dashed on a light one and the
// white body stands out on a dark one.
void paint_dashed_rim(Canvas& canvas, const Mask& silhouette, int phase) {
    const Mask on = dash_pixels(silhouette, phase) | topmost_pixel(silhouette);
    canvas.paint(silhouette.rim() - on, Ink::White);
    canvas.paint(on, Ink::Black);
}

// The outer ring of a hollow outline in marching dashes, black on the dashes and white in the
// gaps, over the solid white inner ring: the shape holds on any screen, and the dashes show
// marching on a light screen as black and on a dark one as white.
void paint_dashed_hollow(Canvas& canvas, const Mask& silhouette, int phase) {
    const Mask on = dash_pixels(silhouette, phase) | topmost_pixel(silhouette);
    canvas.paint(silhouette.rim() - on, Ink::White);
}

// Where a sign fits best: the point inside an arrow's head farthest from its outline. The large
// head fits a sign of radius 4 with a white gap round it, whole at every turn, centred on a
// pixel so that its dot is one pixel. The standard head is too small for blades: its glowing
// core sits on the pixel nearest the middle of its white inside.
Point standard_sign_centre(int x0, int y0) {
    return {x0 + 4.5, y0 + 8.5};
}
Point large_sign_centre(int x0, int y0) {
    return {x0 + 5.5, y0 + 13.5};
}
constexpr double kLargeSignRadius = 4.0;

// The sign's blades point down and to the two upper corners at rest, and turn 20° a frame: the
// three blades repeat every 120°, so six frames close the turn.
constexpr double kSignRestDegrees = -30.0;
constexpr int kSignFrames = 6;
double sign_degrees(int frame, int frame_count) {
    return kSignRestDegrees + 120.0 * frame / frame_count;
}

// The knotted tail: a straight rope from the arrow to its loose end with one loop in the
// middle, as two halves that meet at the top of the loop. The loop is a stretch of a prolate
// trochoid whose ends join the straight rope smoothly; `loop` is its radius, so a small value
// pulls it into a tight knot and a large one lets it hang open.
struct Rope {
    std::vector<Point> first;   // from the arrow to the top of the loop
    std::vector<Point> second;  // from there over the crossing to the loose end
};

Rope knot_rope(Point start, Point end, double loop) {
    const Point along = end - start;
    const double length = std::hypot(along.x, along.y);
    const Point d = along * (1.0 / length);
    const Point n = {d.y, -d.x};  // the loop rises to the upper right of the rope
    const Point middle = start + along * 0.5;
    constexpr double kDrift = 0.9;  // how far the loop travels along the rope per radian
    constexpr int kSteps = 64;
    auto snap = [](Point p) { return Point{std::floor(p.x) + 0.5, std::floor(p.y) + 0.5}; };
    auto at = [&](double theta) {
        return middle + d * (kDrift * theta - loop * std::sin(theta)) +
               n * (loop * (1.0 + std::cos(theta)));
    };
    Rope rope;
    rope.first.push_back(snap(start));
    for (int i = 0; i <= kSteps; ++i) {
        rope.first.push_back(snap(at(-std::numbers::pi + std::numbers::pi * i / kSteps)));
    }
    for (int i = 0; i <= kSteps; ++i) {
        rope.second.push_back(snap(at(std::numbers::pi * i / kSteps)));
    }
    rope.second.push_back(snap(end));
    return rope;
}

Canvas knot_arrow(double loop) {
    constexpr int x0 = 1;
    Canvas c;
    const Rope rope = knot_rope({x0 + 7.5, 14.5}, {29.5, 30.5}, loop);
    // The second half is drawn last, so its halo cuts the first where they cross: it passes
    // over, and the loop reads as a knot.
    c.line_haloed(pixel_path(rope.first));
    c.line_haloed(pixel_path(rope.second));
    c.fill_outlined(standard_head(x0, 0));
    return c;
}

// How open the loop hangs at each frame of the knotted arrow's cycle: it pulls tight over the
// first half of the frames and loosens over the rest. With an odd number of frames the halves
// differ by one step, which keeps every frame different from its neighbours.
double knot_loop(int frame, int frame_count) {
    constexpr double kTight = 1.4;
    constexpr double kLoose = 5.4;
    const int closing_steps = frame_count / 2;
    const double closing = frame <= closing_steps ? static_cast<double>(frame) / closing_steps
                                                  : static_cast<double>(frame_count - frame) /
                                                        (frame_count - closing_steps);
    return kLoose + (kTight - kLoose) * closing;
}

}  // namespace

Mask standard_arrow(int x0, int y0) {
    // clang-format off
    return text_mask({"#",
                      "##",
                      "###",
                      "####",
                      "#####",
                      "######",
                      "#######",
                      "########",
                      "#########",
                      "##########",
                      "###########",
                      "############",
                      "########",
                      "####.####",
                      "###..####",
                      "##....####",
                      "#.....####",
                      ".......####",
                      ".......####",
                      "........##"},
                     x0, y0);
    // clang-format on
}

Mask large_arrow(int x0, int y0) {
    // clang-format off
    return text_mask({"#",
                      "##",
                      "###",
                      "####",
                      "#####",
                      "######",
                      "#######",
                      "########",
                      "#########",
                      "##########",
                      "###########",
                      "############",
                      "#############",
                      "##############",
                      "###############",
                      "################",
                      "#################",
                      "##################",
                      "############",
                      "######.######",
                      "#####..######",
                      "####....######",
                      "###.....######",
                      "##.......######",
                      "#........######",
                      "..........######",
                      "..........######",
                      "...........######",
                      "...........######",
                      "............####"},
                     x0, y0);
    // clang-format on
}

Mask radiation_blades(Point centre, double outer, double degrees) {
    return trefoil(centre, outer * 0.44, outer, outer * 0.22, degrees);
}

Canvas plain_arrow(int x0, int y0) {
    Canvas c;
    c.fill_outlined(standard_arrow(x0, y0));
    return c;
}

Frames knot_arrow_frames() {
    constexpr int kFrames = 17;
    Frames frames;
    for (int k = 0; k < kFrames; ++k) {
        frames.push_back(knot_arrow(knot_loop(k, kFrames)));
    }
    return frames;
}

Canvas knot_arrow_still() {
    // Tied but not pulled tight, so the loop of the knot still shows at full size.
    return knot_arrow(2.6);
}

Canvas two_tails_arrow() {
    constexpr int x0 = 1;
    constexpr int y0 = 1;
    Mask shape = standard_head(x0, y0);
    // Two tails of the standard tail's width, one on the usual slope and one splayed outwards.
    auto tail = [&](Point from, Point direction, double length) {
        const double norm = std::hypot(direction.x, direction.y);
        const Point d = direction * (1.0 / norm);
        const Point n = Point{-d.y, d.x} * 2.0;
        const Point end = from + d * length;
        return polygon({from - n, from + n, end + n, end - n});
    };
    shape |= tail({x0 + 6.0, y0 + 11.0}, {1.0, 2.4}, 14.5);
    shape |= tail({x0 + 8.0, y0 + 10.5}, {2.2, 1.4}, 16.5);
    Canvas c;
    c.fill_outlined(shape);
    return c;
}

Frames dash_arrow_frames() {
    Frames frames;
    const Mask shape = standard_arrow(0, 0);
    for (int k = 0; k < 4; ++k) {
        Canvas c;
        c.paint(shape, Ink::White);
        paint_dashed_rim(c, shape, k * kDashStep);
        frames.push_back(c);
    }
    return frames;
}

Canvas large_arrow_picture() {
    Canvas c;
    c.fill_outlined(large_arrow(1, 0));
    return c;
}

Canvas large_hollow_arrow() {
    Canvas c;
    c.fill_hollow(large_arrow(1, 0));
    return c;
}

Canvas large_frosted_arrow() {
    Canvas c;
    c.fill_frosted(large_arrow(1, 0));
    return c;
}

Frames large_hollow_radioactive_frames() {
    const Mask shape = large_arrow(1, 0);
    // The blades keep a white pixel between themselves and the outline.
    const Mask room = shape.shrunk4().shrunk4();
    Frames frames;
    for (int k = 0; k < kSignFrames; ++k) {
        Canvas c;
        c.fill_hollow(shape);
        const Mask sign = radiation_blades(large_sign_centre(1, 0), kLargeSignRadius,
                                           sign_degrees(k, kSignFrames)) &
                          room;
        c.paint(sign.grown8(), Ink::White);
        c.paint(sign, Ink::Black);
        frames.push_back(c);
    }
    return frames;
}

Frames large_radioactive_frames() {
    const Mask shape = large_arrow(1, 0);
    const Mask room = shape.shrunk4().shrunk4();
    Frames frames;
    for (int k = 0; k < kSignFrames; ++k) {
        Canvas c;
        c.fill_outlined(shape);
        c.paint(radiation_blades(large_sign_centre(1, 0), kLargeSignRadius,
                                 sign_degrees(k, kSignFrames)) &
                    room,
                Ink::Black);
        frames.push_back(c);
    }
    return frames;
}

Frames radioactive_arrow_frames() {
    // The standard head has no room for blades that read at 1×: its sign is a glowing core
    // instead, a black centre whose dithered glow swells and fades over the six frames.
    static constexpr double kGlow[kSignFrames] = {1.0, 1.8, 2.6, 3.4, 2.6, 1.8};
    const Mask shape = standard_arrow(0, 0);
    const Mask room = shape.shrunk4().shrunk4();
    const Point centre = standard_sign_centre(0, 0);
    Frames frames;
    for (int k = 0; k < kSignFrames; ++k) {
        Canvas c;
        c.fill_outlined(shape);
        const double glow = kGlow[k];
        c.paint(disc(centre, glow) & checker_mask(0) & room, Ink::Black);
        c.paint(disc(centre, std::max(1.0, glow - 1.2)) & room, Ink::Black);
        frames.push_back(c);
    }
    return frames;
}

Frames hollow_arrow_frames() {
    // Frame 0 is the arrow at rest; the others march the dashes round it.
    const Mask shape = standard_arrow(1, 0);
    Frames frames;
    for (int k = 0; k < 5; ++k) {
        Canvas c;
        c.fill_hollow(shape);
        if (k > 0) {
            paint_dashed_hollow(c, shape, (k - 1) * kDashStep);
        }
        frames.push_back(c);
    }
    return frames;
}

Frames frosted_arrow_frames() {
    const Mask shape = standard_arrow(1, 0);
    Frames frames;
    for (int k = 0; k < 5; ++k) {
        Canvas c;
        c.fill_frosted(shape);
        if (k > 0) {
            paint_dashed_hollow(c, shape, (k - 1) * kDashStep);
        }
        frames.push_back(c);
    }
    return frames;
}

Canvas program_icon() {
    Canvas c;
    // Speed lines trail behind the arrow, along the way it moves (towards its tip).
    const int lines[][4] = {{18, 13, 25, 20}, {17, 18, 28, 29}, {14, 23, 20, 29}};
    for (const auto& l : lines) {
        c.line_haloed(pixel_line(l[0], l[1], l[2], l[3]));
    }
    c.fill_outlined(standard_arrow(4, 2));
    return c;
}

}  // namespace framegen
