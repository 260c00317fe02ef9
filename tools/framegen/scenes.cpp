// SPDX-License-Identifier: MIT
// The little scenes: the bomb with its burning fuse and burst, the falling blocks and the eater.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "drawing.h"

namespace framegen {

namespace {

double angle_of(double dx, double dy) {
    return std::atan2(dy, dx) * 180.0 / std::numbers::pi;
}

Point cubic(Point p0, Point p1, Point p2, Point p3, double t) {
    const double u = 1.0 - t;
    return p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t);
}

// ---- Bomb ----------------------------------------------------------------------------------

constexpr int kFuseFrames = 16;
const Point kBombCentre = {17.5, 20.5};
const Point kBurstCentre = {14.5, 14.5};

// The fuse from the bomb's cap to its free end, as points at even steps of its parameter.
std::vector<Point> fuse_points(double t_end) {
    const Point p0 = {11.0, 14.0};
    const Point p1 = {7.5, 10.5};
    const Point p2 = {11.0, 5.0};
    const Point p3 = {5.5, 2.5};
    std::vector<Point> points;
    constexpr int kSteps = 64;
    for (int i = 0; i <= kSteps; ++i) {
        points.push_back(cubic(p0, p1, p2, p3, t_end * i / kSteps));
    }
    return points;
}

Canvas bomb_with_fuse(int frame) {
    Canvas c;
    const double t_end = 1.0 - static_cast<double>(frame) / kFuseFrames;
    const auto fuse = fuse_points(t_end);
    c.line_haloed(pixel_path(fuse));

    const Mask body = mask_covered(
        [](double x, double y) { return std::hypot(x - kBombCentre.x, y - kBombCentre.y) <= 8.5; },
        4);
    const Point towards_cap = rotated({1, 0}, -135.0);
    const Point cap_a = kBombCentre + towards_cap * 6.5;
    const Point cap_b = kBombCentre + towards_cap * 9.6;
    const Mask cap = stroke(cap_a, cap_b, 2.2);
    c.paint((body | cap).grown8(), Ink::White);
    c.paint(body | cap, Ink::Black);
    // A curved glint on the upper left of the ball.
    c.paint(mask_where([](double x, double y) {
                const double dx = x - kBombCentre.x;
                const double dy = y - kBombCentre.y;
                const double r = std::hypot(dx, dy);
                const double a = angle_of(dx, dy);
                return r >= 4.4 && r <= 6.0 && a >= -168.0 && a <= -118.0;
            }),
            Ink::White);

    // The spark flickers between an upright and a slanted star as it eats down the fuse.
    const Point tip = fuse.back();
    const int sx = static_cast<int>(std::floor(tip.x));
    const int sy = static_cast<int>(std::floor(tip.y));
    Mask star;
    star.set(sx, sy);
    for (int r = 1; r <= 2; ++r) {
        if (frame % 2 == 0) {
            star.set(sx - r, sy);
            star.set(sx + r, sy);
            star.set(sx, sy - r);
            star.set(sx, sy + r);
        } else {
            star.set(sx - r, sy - r);
            star.set(sx + r, sy + r);
            star.set(sx + r, sy - r);
            star.set(sx - r, sy + r);
        }
    }
    c.paint(star.grown8(), Ink::Black);
    c.paint(star, Ink::White);
    return c;
}

// Rays around the burst, black with a white halo, between two radii.
Mask burst_rays(double inner, double outer, double offset_degrees) {
    Mask rays;
    for (int i = 0; i < 8; ++i) {
        const Point d = rotated({1, 0}, offset_degrees + 45.0 * i);
        const Point a = kBurstCentre + d * inner;
        const Point b = kBurstCentre + d * outer;
        rays |= pixel_line(static_cast<int>(std::floor(a.x)), static_cast<int>(std::floor(a.y)),
                           static_cast<int>(std::floor(b.x)), static_cast<int>(std::floor(b.y)));
    }
    return rays;
}

// A round cloud of smoke: one big puff ringed by six smaller ones; `spread` sizes it as it
// drifts apart.
Mask smoke_cloud(double spread) {
    Mask m = disc(kBurstCentre, 5.5 * spread);
    for (int i = 0; i < 6; ++i) {
        const Point offset = rotated({6.0 * spread, 0.0}, 30.0 + 60.0 * i);
        m |= disc(kBurstCentre + offset, 4.0 * spread);
    }
    return m;
}

Canvas burst(int step) {
    Canvas c;
    switch (step) {
        case 0: {
            const Mask flash = disc(kBurstCentre, 3.6);
            c.line_haloed(burst_rays(5.5, 8.5, 0.0));
            c.paint(flash.grown8() - flash, Ink::Black);
            c.paint(flash, Ink::Inverted);
            break;
        }
        case 1: {
            const Mask flash = disc(kBurstCentre, 7.0);
            c.line_haloed(burst_rays(9.0, 13.5, 22.5));
            c.paint(flash.grown8() - flash, Ink::Black);
            c.paint(flash, Ink::Inverted);
            break;
        }
        case 2: {
            const Mask ring = disc(kBurstCentre, 11.0) - disc(kBurstCentre, 7.5);
            c.line_haloed(burst_rays(12.5, 15.5, 0.0));
            c.paint(ring.grown8() - ring, Ink::Black);
            c.paint(ring, Ink::Inverted);
            c.fill_frosted(smoke_cloud(0.7));
            break;
        }
        case 3:
            c.fill_frosted(smoke_cloud(1.0));
            break;
        default: {
            // The last wisps: a dotted outline and a sparse haze.
            const Mask cloud = smoke_cloud(1.15);
            Mask sparse;
            for (int y = 0; y < kSize; ++y) {
                for (int x = 0; x < kSize; ++x) {
                    if ((x % 2 == 0) && (y % 2 == 0) && ((x + y) % 4 == 0)) {
                        sparse.set(x, y);
                    }
                }
            }
            c.paint(cloud.rim() & checker_mask(), Ink::Black);
            c.paint(cloud.shrunk4() & sparse, Ink::White);
            c.paint((cloud.rim() - checker_mask()) & checker_mask(1), Ink::White);
            break;
        }
    }
    return c;
}

// ---- Tetris --------------------------------------------------------------------------------

// Cells are 3 pixels apart and share their black borders, leaving 2×2 white insides; the
// finished arrow is 6 cells wide and 10 tall, its tip cell's corner on the hot spot.
constexpr int kCellPitch = 3;

struct Cell {
    int col;
    int row;
};

using Piece = std::array<Cell, 4>;

// Eight tetrominoes that together make the arrow, in the order they fall: each one lands on
// those before it, straight down a clear path, exactly where the arrow needs it.
constexpr std::array<Piece, 8> kPieces = {{
    {{{4, 8}, {5, 8}, {4, 9}, {5, 9}}},  // O: the tail's end
    {{{3, 6}, {4, 6}, {3, 7}, {4, 7}}},  // O: the tail
    {{{1, 5}, {1, 6}, {0, 6}, {0, 7}}},  // S: the left barb
    {{{2, 5}, {3, 5}, {4, 5}, {5, 5}}},  // I: the head's base
    {{{0, 4}, {1, 4}, {2, 4}, {0, 5}}},  // L
    {{{2, 3}, {3, 3}, {3, 4}, {4, 4}}},  // Z
    {{{0, 3}, {1, 3}, {1, 2}, {2, 2}}},  // S
    {{{0, 0}, {0, 1}, {1, 1}, {0, 2}}},  // T: the tip
}};

Mask cells_silhouette(const std::vector<Cell>& cells) {
    Mask m;
    for (const Cell& cell : cells) {
        for (int dy = 0; dy <= kCellPitch; ++dy) {
            for (int dx = 0; dx <= kCellPitch; ++dx) {
                m.set(cell.col * kCellPitch + dx, cell.row * kCellPitch + dy);
            }
        }
    }
    return m;
}

Mask cells_insides(const std::vector<Cell>& cells) {
    Mask m;
    for (const Cell& cell : cells) {
        for (int dy = 1; dy < kCellPitch; ++dy) {
            for (int dx = 1; dx < kCellPitch; ++dx) {
                m.set(cell.col * kCellPitch + dx, cell.row * kCellPitch + dy);
            }
        }
    }
    return m;
}

enum class CellLook { Normal, Negative, Flash };

void paint_cells(Canvas& c, const std::vector<Cell>& cells, CellLook look) {
    const Mask insides = cells_insides(cells);
    const Mask grid = cells_silhouette(cells) - insides;
    switch (look) {
        case CellLook::Normal:
            c.paint(grid, Ink::Black);
            c.paint(insides, Ink::White);
            break;
        case CellLook::Negative:
            c.paint(grid, Ink::White);
            c.paint(insides, Ink::Black);
            break;
        case CellLook::Flash:
            c.paint(grid | insides, Ink::Inverted);
            break;
    }
}

int bottom_row(const Piece& piece) {
    int bottom = piece[0].row;
    for (const Cell& cell : piece) {
        bottom = std::max(bottom, cell.row);
    }
    return bottom;
}

// ---- Pacman --------------------------------------------------------------------------------

const Point kEaterCentre = {12.5, 13.5};
constexpr double kEaterRadius = 10.6;

Canvas eater(int frame) {
    // Open, half, closed, half: one bite every four frames, as the dots move on one dot-spacing.
    static constexpr double kMouth[4] = {44.0, 22.0, 0.0, 22.0};
    constexpr int kDotSpacing = 4;
    const double mouth = kMouth[frame % 4];

    Canvas c;
    // Dots arrive from the left along the mouth's line, one pixel a frame.
    Mask dots;
    for (int x = frame % kDotSpacing - kDotSpacing; x < 12; x += kDotSpacing) {
        dots.set(x, 13);
        dots.set(x + 1, 13);
        dots.set(x, 14);
        dots.set(x + 1, 14);
    }
    c.line_haloed(dots);

    const Mask body = mask_where([&](double x, double y) {
        const double dx = x - kEaterCentre.x;
        const double dy = y - kEaterCentre.y;
        if (std::hypot(dx, dy) > kEaterRadius) {
            return false;
        }
        // The mouth is a wedge opening to the left.
        const double from_left = std::abs(angle_of(-dx, dy));
        return from_left > mouth || mouth == 0.0 || dx > 0.0;
    });
    c.fill_outlined(body);
    if (mouth == 0.0) {
        // The closed lips.
        c.paint(pixel_line(3, 13, 12, 13), Ink::Black);
    }
    c.paint(text_mask({"##", "##"}, 12, 6), Ink::Black);
    return c;
}

}  // namespace

Frames bomb_frames() {
    Frames frames;
    for (int k = 0; k < kFuseFrames; ++k) {
        frames.push_back(bomb_with_fuse(k));
    }
    for (int k = 0; k < 5; ++k) {
        frames.push_back(burst(k));
    }
    return frames;
}

Frames tetris_frames() {
    Frames frames;
    std::vector<Cell> landed;
    for (const Piece& piece : kPieces) {
        // The piece comes in with its bottom row just inside the top edge and falls one cell a
        // frame; the frame it lands in is also the next piece's first.
        const int start_shift = -bottom_row(piece);
        for (int shift = start_shift; shift < 0; ++shift) {
            Canvas c;
            paint_cells(c, landed, CellLook::Normal);
            std::vector<Cell> falling;
            for (const Cell& cell : piece) {
                falling.push_back({cell.col, cell.row + shift});
            }
            paint_cells(c, falling, CellLook::Normal);
            frames.push_back(c);
        }
        landed.insert(landed.end(), piece.begin(), piece.end());
    }
    // Whole: it shows, blinks, shows again and flashes away.
    for (CellLook look :
         {CellLook::Normal, CellLook::Negative, CellLook::Normal, CellLook::Flash}) {
        Canvas c;
        paint_cells(c, landed, look);
        frames.push_back(c);
    }
    return frames;
}

Frames pacman_frames() {
    Frames frames;
    for (int k = 0; k < 20; ++k) {
        frames.push_back(eater(k));
    }
    return frames;
}

}  // namespace framegen
