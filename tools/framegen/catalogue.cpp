// The catalogue table, in the fixed order whose positions are the animation indices.
#include "catalogue.h"

namespace framegen {

const std::array<CatalogueRow, kCatalogueSize> kCatalogue = {{
    {"(default)", 10000, 1, 1, {1, 0}},
    {"Arrow - Animated Knot", 11100, 17, 3, {1, 0}},
    {"Arrow - Knot", 11200, 1, 99, {1, 0}},
    {"Arrow - Two Tails", 12800, 1, 99, {1, 1}},
    {"Arrow - Dash", 11500, 4, 2, {0, 0}},
    {"Arrow - Large", 10100, 1, 99, {1, 0}},
    {"Arrow - Large, Hollow", 11600, 1, 99, {1, 0}},
    {"Arrow - Large, Hollow, Frosted", 13500, 1, 99, {1, 0}},
    {"Arrow - Large, Hollow, Radioactive", 11900, 6, 1, {1, 0}},
    {"Arrow - Large, Radioactive", 11800, 6, 1, {1, 0}},
    {"Arrow - Radioactive", 10300, 6, 1, {0, 0}},
    {"Hourglass - Radioactive", 10600, 6, 1, {15, 15}},
    {"Bomb", 11000, 21, 6, {17, 20}, 16, {14, 14}},
    {"Tetris", 11300, 46, 4, {0, 0}},
    {"Pacman", 11400, 20, 1, {2, 13}},
    {"Size - Large - W/E", 12300, 1, 99, {16, 16}},
    {"Size - Large - N/S", 12400, 1, 99, {15, 15}},
    {"Size - Large - NW/SE", 12500, 1, 99, {15, 15}},
    {"Size - Large - NE/SW", 12600, 1, 99, {15, 15}},
    {"Size - Rotate - W/E", 12200, 6, 2, {16, 16}},
    {"Size - Rotate - N/S", 12700, 6, 2, {16, 16}},
    {"Size - Radioactive - W/E", 12000, 6, 1, {15, 15}},
    {"Size - Radioactive - N/S", 12100, 3, 1, {15, 15}},
    {"Size - Pulsating - W/E", 10400, 8, 1, {15, 15}},
    {"Size - Pulsating - N/S", 10500, 8, 1, {15, 15}},
    {"Size - Pulsating - NW/SE", 10700, 8, 1, {15, 15}},
    {"Size - Pulsating - NE/SW", 10800, 8, 1, {15, 15}},
    {"Size - Flow - W/E", 13000, 4, 2, {16, 16}},
    {"Size - Flow - N/S", 13200, 4, 2, {15, 15}},
    {"Size - Flow - NW/SE", 13300, 4, 2, {15, 15}},
    {"Size - Flow - NE/SW", 13400, 4, 2, {15, 15}},
    {"Syringe (injects when mouse button pressed)", 13600, 7, 3, {0, 1}},
    {"Lightning Bolt", 13700, 1, 99, {5, 25}},
    {"Pencil", 13800, 1, 99, {4, 30}},
    {"Drill (turns while mouse button pressed)", 13900, 4, 1, {1, 9}},
    {"Arrow - Hollow (dashed while mouse button pressed)", 14000, 5, 2, {1, 0}},
    {"Arrow - Frosted (dashed while mouse button pressed)", 14100, 5, 2, {1, 0}},
    {"Hourglass - Large", 10002, 1, 99, {15, 15}},
}};

}  // namespace framegen
