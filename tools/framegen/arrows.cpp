// The arrow family: standard and large arrows, hollow, frosted, dashed, knotted and radioactive.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "drawing.h"

namespace framegen {

namespace {

// The dash pattern that marches round an outline: four pixels black, four white.
constexpr int kDashPeriod = 8;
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
// from the tail so that the one short dash, where the walk closes, sits out of the way.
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
    const auto path = trace_rim(silhouette, sx, sy);
    Mask seen;
    Mask on;
    for (size_t i = 0; i < path.size(); ++i) {
        const auto [x, y] = path[i];
        if (seen.test(x, y)) {
            continue;
        }
        seen.set(x, y);
        if ((static_cast<int>(i) + kDashPeriod * 64 - phase) % kDashPeriod < kDashPeriod / 2) {
            on.set(x, y);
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

// The rim of the silhouette in marching dashes: black on the dashes, white between them.
void paint_dashed_rim(Canvas& canvas, const Mask& silhouette, int phase) {
    const Mask rim = silhouette.rim();
    const Mask on = dash_pixels(silhouette, phase);
    canvas.paint(rim - on, Ink::White);
    canvas.paint(on, Ink::Black);
}

// A hollow outline in marching dashes: the outer and inner rings swap black and white along
// the dashes, so every stretch of the outline shows both inks on any screen.
void paint_dashed_hollow(Canvas& canvas, const Mask& silhouette, int phase) {
    const Mask inner = silhouette.shrunk4();
    const Mask on = dash_pixels(silhouette, phase);
    canvas.paint(silhouette, Ink::Transparent);
    canvas.paint(silhouette.rim() - on, Ink::White);
    canvas.paint(on, Ink::Black);
    // Each inner-ring pixel takes the opposite ink of the outer pixel beside it.
    const Mask inner_rim = inner.rim();
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            if (!inner_rim.test(x, y)) {
                continue;
            }
            int black_near = 0;
            int white_near = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    if (silhouette.rim().test(x + dx, y + dy)) {
                        (on.test(x + dx, y + dy) ? black_near : white_near) += 1;
                    }
                }
            }
            canvas.put(x, y, black_near > white_near ? Ink::White : Ink::Black);
        }
    }
}

// The point inside an arrow's head farthest from its edges, where a sign fits best.
Point standard_sign_centre(int x0, int y0) {
    return {x0 + 4.2, y0 + 8.9};
}
Point large_sign_centre(int x0, int y0) {
    return {x0 + 6.0, y0 + 12.6};
}

// The sign's blades point down and to the two upper corners at rest, and turn 20° a frame: the
// three blades repeat every 120°, so six frames close the turn.
constexpr double kSignRestDegrees = -30.0;
constexpr int kSignFrames = 6;
double sign_degrees(int frame, int frame_count) {
    return kSignRestDegrees + 120.0 * frame / frame_count;
}

// The knotted tail as a curve sampled from t = 0 (at the arrow) to 1 (the loose end). The loop
// is a prolate cycloid around the straight line: `loop` sets its radius, so a small value pulls
// it tight and a large one lets it hang open.
std::vector<Point> knot_curve(Point start, Point end, double loop) {
    std::vector<Point> points;
    const Point along = end - start;
    const double length = std::hypot(along.x, along.y);
    const Point d = along * (1.0 / length);
    const Point n = {d.y, -d.x};  // to the upper right of the line
    const double t0 = 0.32;
    const double t1 = 0.68;
    constexpr int kSamples = 160;
    for (int i = 0; i <= kSamples; ++i) {
        const double t = static_cast<double>(i) / kSamples;
        Point p = start + along * t;
        if (t > t0 && t < t1) {
            const double theta = 2.0 * std::numbers::pi * (t - t0) / (t1 - t0);
            p = p + d * (-loop * std::sin(theta)) + n * (loop * (1.0 - std::cos(theta)));
        }
        points.push_back({std::round(p.x - 0.5) + 0.5, std::round(p.y - 0.5) + 0.5});
    }
    return points;
}

Canvas knot_arrow(double loop) {
    constexpr int x0 = 1;
    Canvas c;
    const auto rope = knot_curve({x0 + 6.5, 13.5}, {30.5, 30.5}, loop);
    // First the stretch up to the crossing, then the rest over it, so the loop reads as a knot.
    const size_t half = rope.size() / 2;
    const std::vector<Point> first(rope.begin(), rope.begin() + static_cast<long>(half) + 1);
    const std::vector<Point> second(rope.begin() + static_cast<long>(half), rope.end());
    c.line_haloed(pixel_path(first));
    c.line_haloed(pixel_path(second));
    c.fill_outlined(standard_head(x0, 0));
    return c;
}

// How open the loop hangs at each frame of the knotted arrow's cycle: it pulls tight over the
// first half of the frames and loosens over the rest. With an odd number of frames the halves
// differ by one step, which keeps every frame different from its neighbours.
double knot_loop(int frame, int frame_count) {
    constexpr double kTight = 1.2;
    constexpr double kLoose = 5.0;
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
    return trefoil(centre, outer * 0.36, outer, outer * 0.2, degrees);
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
    return knot_arrow(knot_loop(8, 17));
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
    shape |= tail({x0 + 6.5, y0 + 12.0}, {1.0, 2.0}, 9.5);
    shape |= tail({x0 + 8.0, y0 + 11.5}, {2.0, 1.2}, 12.0);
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
    Frames frames;
    for (int k = 0; k < kSignFrames; ++k) {
        Canvas c;
        c.fill_hollow(large_arrow(1, 0));
        const Mask sign =
            radiation_blades(large_sign_centre(1, 0), 4.8, sign_degrees(k, kSignFrames));
        c.paint(sign.grown8(), Ink::White);
        c.paint(sign, Ink::Black);
        frames.push_back(c);
    }
    return frames;
}

Frames large_radioactive_frames() {
    Frames frames;
    for (int k = 0; k < kSignFrames; ++k) {
        Canvas c;
        c.fill_outlined(large_arrow(1, 0));
        c.paint(radiation_blades(large_sign_centre(1, 0), 4.8, sign_degrees(k, kSignFrames)),
                Ink::Black);
        frames.push_back(c);
    }
    return frames;
}

Frames radioactive_arrow_frames() {
    Frames frames;
    for (int k = 0; k < kSignFrames; ++k) {
        Canvas c;
        c.fill_outlined(standard_arrow(0, 0));
        c.paint(radiation_blades(standard_sign_centre(0, 0), 3.4, sign_degrees(k, kSignFrames)),
                Ink::Black);
        frames.push_back(c);
    }
    return frames;
}

Frames hollow_arrow_frames() {
    const Mask shape = standard_arrow(1, 0);
    Frames frames;
    Canvas rest;
    rest.fill_hollow(shape);
    frames.push_back(rest);
    for (int k = 0; k < 4; ++k) {
        Canvas c;
        paint_dashed_hollow(c, shape, k * kDashStep);
        frames.push_back(c);
    }
    return frames;
}

Frames frosted_arrow_frames() {
    const Mask shape = standard_arrow(1, 0);
    Frames frames;
    Canvas rest;
    rest.fill_frosted(shape);
    frames.push_back(rest);
    for (int k = 0; k < 4; ++k) {
        Canvas c;
        c.fill_frosted(shape);
        paint_dashed_hollow(c, shape, k * kDashStep);
        c.paint(shape.shrunk4().shrunk4() & checker_mask(), Ink::White);
        frames.push_back(c);
    }
    return frames;
}

Canvas program_icon() {
    Canvas c;
    // Speed lines trail behind the arrow, along the way it moves (towards its tip).
    const int lines[][4] = {{14, 9, 24, 19}, {11, 15, 23, 27}, {17, 19, 27, 29}};
    for (const auto& l : lines) {
        c.line_haloed(pixel_line(l[0], l[1], l[2], l[3]));
    }
    c.fill_outlined(standard_arrow(4, 2));
    return c;
}

}  // namespace framegen
