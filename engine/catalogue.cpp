// SPDX-License-Identifier: MIT
/* The catalogue of 38 animations and the fallback pictures: data only, so that the frame
   generator draws the pictures of these same rows. */
#include "engine/catalogue.h"

/* The row order is the list order and the number stored in the settings file: never reorder. */
const ANIMENTRY AnimTable[NUM_ANIMS] = {
    {10000, 1, 1, "(default)"},
    {11100, 3, 17, "Arrow - Animated Knot"},
    {11200, 99, 1, "Arrow - Knot"},
    {12800, 99, 1, "Arrow - Two Tails"},
    {11500, 2, 4, "Arrow - Dash"},
    {10100, 99, 1, "Arrow - Large"},
    {11600, 99, 1, "Arrow - Large, Hollow"},
    {13500, 99, 1, "Arrow - Large, Hollow, Frosted"},
    {11900, 1, 6, "Arrow - Large, Hollow, Radioactive"},
    {11800, 1, 6, "Arrow - Large, Radioactive"},
    {10300, 1, 6, "Arrow - Radioactive"},
    {10600, 1, 6, "Hourglass - Radioactive"},
    {11000, 6, 21, "Bomb"},
    {11300, 4, 46, "Tetris"},
    {11400, 1, 20, "Pacman"},
    {12300, 99, 1, "Size - Large - W/E"},
    {12400, 99, 1, "Size - Large - N/S"},
    {12500, 99, 1, "Size - Large - NW/SE"},
    {12600, 99, 1, "Size - Large - NE/SW"},
    {12200, 2, 6, "Size - Rotate - W/E"},
    {12700, 2, 6, "Size - Rotate - N/S"},
    {12000, 1, 6, "Size - Radioactive - W/E"},
    {12100, 1, 3, "Size - Radioactive - N/S"},
    {10400, 1, 8, "Size - Pulsating - W/E"},
    {10500, 1, 8, "Size - Pulsating - N/S"},
    {10700, 1, 8, "Size - Pulsating - NW/SE"},
    {10800, 1, 8, "Size - Pulsating - NE/SW"},
    {13000, 2, 4, "Size - Flow - W/E"},
    {13200, 2, 4, "Size - Flow - N/S"},
    {13300, 2, 4, "Size - Flow - NW/SE"},
    {13400, 2, 4, "Size - Flow - NE/SW"},
    {13600, 3, 7, "Syringe (injects when mouse button pressed)"},
    {13700, 99, 1, "Lightning Bolt"},
    {13800, 99, 1, "Pencil"},
    {13900, 1, 4, "Drill (turns while mouse button pressed)"},
    {14000, 2, 5, "Arrow - Hollow (dashed while mouse button pressed)"},
    {14100, 2, 5, "Arrow - Frosted (dashed while mouse button pressed)"},
    {10002, 99, 1, "Hourglass - Large"},
};

/* Arrow, Hourglass, I-Beam, Size W/E, Size N/S, Size NW/SE, Size NE/SW. */
const uint16_t FallbackShapeIds[7] = {10100, 10002, 10001, 12300, 12400, 12500, 12600};

BOOL FollowsButtons(uint16_t idFirstFrame) {
    switch (idFirstFrame) {
        case ID_SYRINGE:
        case ID_DRILL:
        case ID_HOLLOW_DASH:
        case ID_FROSTED_DASH:
            return TRUE;
        default:
            return FALSE;
    }
}
