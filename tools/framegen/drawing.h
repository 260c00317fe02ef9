// SPDX-License-Identifier: MIT
// The drawing of each family of pictures, shared between the files that draw them.
#pragma once

#include <vector>

#include "canvas.h"

namespace framegen {

using Frames = std::vector<Canvas>;

// Arrows (arrows.cpp).
Mask standard_arrow(int x0, int y0);
Mask large_arrow(int x0, int y0);
Canvas plain_arrow(int x0, int y0);
Frames knot_arrow_frames();
Canvas knot_arrow_still();
Canvas two_tails_arrow();
Frames dash_arrow_frames();
Canvas large_arrow_picture();
Canvas large_hollow_arrow();
Canvas large_frosted_arrow();
Frames large_hollow_radioactive_frames();
Frames large_radioactive_frames();
Frames radioactive_arrow_frames();
Frames hollow_arrow_frames();
Frames frosted_arrow_frames();
Canvas program_icon();

// The radiation sign used by several families: black blades on a white ground.
Mask radiation_blades(Point centre, double outer, double degrees);

// Sizing arrows (sizing.cpp).
Canvas large_sizing(double degrees, Point centre);
Frames rotating_sizing_frames(double start_degrees);
Frames radioactive_sizing_frames(double degrees, int frame_count);
Frames pulsating_sizing_frames(double degrees);
Frames flowing_sizing_frames(double degrees, Point centre);

// Hourglasses and the I-beam (hourglass.cpp).
Canvas large_hourglass();
Frames radioactive_hourglass_frames();
Canvas ibeam();

// Little scenes (scenes.cpp).
Frames bomb_frames();
Frames tetris_frames();
Frames pacman_frames();

// Tools (tools.cpp).
Frames syringe_frames();
Canvas lightning_bolt();
Canvas pencil();
Frames drill_frames();

}  // namespace framegen
