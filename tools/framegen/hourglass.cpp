// SPDX-License-Identifier: MIT
// The hourglasses and the I-beam's stand-in.
#include <cmath>
#include <cstdlib>

#include "drawing.h"

namespace framegen {

namespace {

// Everything here is symmetric about the middle pixel (15, 15).
constexpr int kMid = 15;

// Half width of the glass, in pixels beside the middle column, by distance from the neck: the
// bulbs swell quickly and stay round, leaving room for a sign in the lower one.
constexpr int kGlassReach = 11;
constexpr int kGlassHalfWidth[kGlassReach + 1] = {1, 1, 2, 4, 5, 6, 7, 8, 8, 9, 9, 9};

Mask glass() {
    Mask m;
    for (int y = kMid - kGlassReach; y <= kMid + kGlassReach; ++y) {
        const int w = kGlassHalfWidth[std::abs(y - kMid)];
        for (int x = kMid - w; x <= kMid + w; ++x) {
            m.set(x, y);
        }
    }
    return m;
}

Mask plate(int top) {
    Mask m;
    for (int y = top; y < top + 3; ++y) {
        for (int x = kMid - 11; x <= kMid + 11; ++x) {
            m.set(x, y);
        }
    }
    return m;
}

// The hourglass frame and glass, empty.
Canvas hourglass_body() {
    Canvas c;
    c.fill_outlined(glass());
    c.fill_outlined(plate(kMid - kGlassReach - 3));
    c.fill_outlined(plate(kMid + kGlassReach + 1));
    return c;
}

// Sand in the upper bulb, running through the neck into a heap below.
Mask sand() {
    const Mask inside = glass().shrunk4();
    Mask m;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const int dx = std::abs(x - kMid);
            const bool upper = y >= kMid - 6 - dx / 3 && y < kMid;
            const bool stream = x == kMid && y >= kMid && y <= kMid + 7;
            const bool heap = y >= kMid + 8 + dx / 2 && y > kMid;
            if (inside.test(x, y) && (upper || stream || heap)) {
                m.set(x, y);
            }
        }
    }
    return m;
}

}  // namespace

Canvas large_hourglass() {
    Canvas c = hourglass_body();
    c.paint(sand(), Ink::Black);
    return c;
}

Frames radioactive_hourglass_frames() {
    // In place of sand, a round sign over the waist, where it has room to be read; it turns 20°
    // a frame, and its three blades close the loop in six.
    const Point centre = {kMid + 0.5, kMid + 0.5};
    Frames frames;
    for (int k = 0; k < 6; ++k) {
        Canvas c = hourglass_body();
        c.fill_outlined(disc(centre, 6.6));
        c.paint(radiation_blades(centre, 5.3, -30.0 + 20.0 * k), Ink::Black);
        frames.push_back(c);
    }
    return frames;
}

Canvas ibeam() {
    // The stem and serifs invert the screen, so the beam shows on any colour; a black outline
    // keeps it visible on a mid grey too.
    Mask beam;
    for (int y = 3; y <= 28; ++y) {
        beam.set(kMid, y);
    }
    for (int d = 1; d <= 3; ++d) {
        for (int y : {2, 29}) {
            beam.set(kMid - d, y);
            beam.set(kMid + d, y);
        }
    }
    Canvas c;
    c.paint(beam.grown8() - beam, Ink::Black);
    c.paint(beam, Ink::Inverted);
    return c;
}

}  // namespace framegen
