// SPDX-License-Identifier: MIT
// The tools: syringe, lightning bolt, pencil and drill.
#include <cmath>
#include <cstdlib>
#include <functional>

#include "drawing.h"

namespace framegen {

namespace {

// Pixels of a picture laid along a 45° axis from its tip. `u` counts along the axis and `v`
// across it, both in the diagonal's half steps: a pixel one step along the axis has u + 2.
// Shapes bounded by constant u and v therefore have clean 45° staircase edges.
struct DiagonalAxis {
    int tip_x;
    int tip_y;
    int sx;  // the axis runs towards (sx, sy) from the tip: each is 1 or -1
    int sy;

    Mask where(const std::function<bool(int u, int v)>& inside) const {
        Mask m;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const int a = (x - tip_x) * sx;
                const int b = (y - tip_y) * sy;
                if (inside(a + b, a - b)) {
                    m.set(x, y);
                }
            }
        }
        return m;
    }
};

Mask band(const DiagonalAxis& axis, int u0, int u1, int half_width) {
    return axis.where(
        [=](int u, int v) { return u >= u0 && u <= u1 && std::abs(v) <= half_width; });
}

}  // namespace

Frames syringe_frames() {
    // The syringe points at the top-left corner; the needle's tip is the hot spot.
    const DiagonalAxis axis = {0, 1, 1, 1};
    const Mask needle = axis.where([](int u, int v) { return v == 0 && u >= 0 && u <= 14; });
    const Mask hub = band(axis, 15, 19, 2);
    const Mask barrel = band(axis, 20, 38, 6);
    const Mask flange = band(axis, 37, 40, 10);
    // Graduation marks along the upper side of the barrel.
    const Mask marks = axis.where(
        [](int u, int v) { return (u == 24 || u == 28 || u == 32) && (v == -4 || v == -5); });

    // Full at frame 0; each frame pushes the stopper one pixel towards the needle, and the last
    // leaves the barrel empty.
    Frames frames;
    for (int k = 0; k < 7; ++k) {
        const int stopper = 34 - 2 * k;
        const int plate = stopper + 16;
        Canvas c;
        c.line_haloed(needle);
        c.fill_outlined(hub);
        c.fill_outlined(band(axis, stopper + 3, plate - 1, 1));
        c.fill_outlined(band(axis, plate, plate + 3, 6));
        c.fill_outlined(flange);
        c.fill_outlined(barrel);
        c.paint(band(axis, 22, stopper - 1, 3), Ink::Black);
        c.fill_outlined(band(axis, stopper, stopper + 3, 5));
        c.fill_outlined(band(axis, stopper + 3, 38, 1) & barrel.shrunk4());
        c.paint(marks, Ink::Black);
        frames.push_back(c);
    }
    return frames;
}

Canvas lightning_bolt() {
    // A zig-zag striking down to the left; its lowest point is the hot spot (5, 25).
    Canvas c;
    c.fill_outlined(polygon({{14.0, 1.0},
                             {26.0, 1.0},
                             {19.0, 10.0},
                             {25.0, 10.0},
                             {5.0, 26.0},
                             {12.0, 15.0},
                             {7.0, 15.0}}));
    return c;
}

Canvas pencil() {
    // Slanting down to the left, the graphite point on the hot spot (4, 30).
    const DiagonalAxis axis = {4, 30, 1, -1};
    const Mask cone =
        axis.where([](int u, int v) { return u >= 0 && u <= 11 && 2 * std::abs(v) <= u; });
    const Mask lead =
        axis.where([](int u, int v) { return u >= 0 && u <= 4 && 2 * std::abs(v) <= u; });
    const Mask body = band(axis, 11, 36, 5);
    const Mask ferrule = band(axis, 36, 41, 5);
    const Mask eraser = axis.where(
        [](int u, int v) { return u >= 41 && u <= 47 && std::abs(v) <= (u >= 46 ? 3 : 5); });
    Canvas c;
    c.fill_outlined(cone);
    c.fill_outlined(body);
    c.paint(axis.where([](int u, int v) { return u >= 12 && u <= 35 && std::abs(v) == 2; }),
            Ink::Black);
    c.fill_outlined(eraser);
    c.fill_outlined(ferrule);
    c.paint(band(axis, 38, 39, 5), Ink::Black);
    c.paint(lead, Ink::Black);
    return c;
}

Frames drill_frames() {
    // Frame 0 is the drill at rest; the flutes of the bit move one pixel a frame while it turns.
    Mask bit;
    bit.set(1, 9);
    for (int y = 8; y <= 10; ++y) {
        bit.set(2, y);
    }
    for (int x = 3; x <= 13; ++x) {
        for (int y = 7; y <= 11; ++y) {
            bit.set(x, y);
        }
    }
    const Mask chuck = polygon({{13.0, 6.0}, {18.0, 4.0}, {18.0, 15.0}, {13.0, 13.0}});
    const Mask body =
        polygon({{17.0, 3.0}, {29.0, 3.0}, {31.0, 5.0}, {31.0, 14.0}, {29.0, 16.0}, {17.0, 16.0}});
    const Mask handle = polygon({{20.0, 15.0}, {27.0, 15.0}, {29.0, 30.0}, {22.0, 30.0}});
    const Mask trigger = polygon({{17.0, 16.0}, {21.0, 16.0}, {21.0, 20.0}, {18.0, 20.0}});
    Frames frames;
    for (int k = 0; k < 4; ++k) {
        Canvas c;
        c.fill_outlined(handle);
        c.fill_outlined(trigger);
        c.fill_outlined(body);
        c.paint(pixel_line(22, 6, 28, 6) | pixel_line(22, 9, 28, 9) | pixel_line(22, 12, 28, 12),
                Ink::Black);
        c.fill_outlined(chuck);
        c.fill_outlined(bit);
        Mask flutes;
        for (int y = 8; y <= 10; ++y) {
            for (int x = 3; x <= 12; ++x) {
                if ((x + y + k) % 4 == 0) {
                    flutes.set(x, y);
                }
            }
        }
        c.paint(flutes, Ink::Black);
        frames.push_back(c);
    }
    return frames;
}

}  // namespace framegen
