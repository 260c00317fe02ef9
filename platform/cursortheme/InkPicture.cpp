// SPDX-License-Identifier: MIT
// A cursor picture as the four inks of its masks, and the same picture drawn at another size
// without a colour that is not its own.
#include "platform/cursortheme/InkPicture.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "platform/theme/CursorInk.h"

namespace platform::cursortheme {

// Three quarters and one and a half times the size (24 and 48 pixels for a 32-pixel picture)
// are not whole multiples, and the usual ways to get there fail a cursor: averaging blurs
// the picture into greys, and taking the nearest pixel drops every fourth row and column at
// three quarters, with every one-pixel outline or line that lies on one of them, and at one and
// a half times draws every other line twice as thick as the rest. Here every pixel of the new
// picture takes the ink of one pixel of the old, chosen so that strokes survive:
//
// - At three quarters, rows 4k to 4k+3 become rows 3k to 3k+2: row 4k stays the first of the
//   three and row 4k+3 the last, and one of the three pairs of neighbouring rows folds into a
//   single row; then the columns fold the same way. So every row and column lands where its
//   exact scaled image lies, and straight lines stay straight. Where the two pixels of a fold
//   differ, the one whose run across the fold is shorter keeps the place: a one-pixel line or
//   outline keeps its pixel and the wider body beside it gives one up (at equal length,
//   inverted ink wins over black, black over white, white over the picture's frost, and
//   anything over the transparent screen). Each group folds the pair that costs least: a place
//   where the two agree costs nothing, a run made one pixel shorter a little, a diagonal line
//   that the fold turns into a step a little more, and a one-pixel stroke or gap that would
//   vanish much; at equal cost the middle pair folds, the closest to exact scaling. Counting the
//   steps lines the folds of the columns up with those of the rows where a diagonal crosses
//   both, so that a 45-degree edge stays a clean staircase.
// - At one and a half times, each square of 2x2 pixels becomes 3x3: its four pixels stay in the
//   corners, and each place between two of them takes the ink of the longer run, so one-pixel
//   lines and outlines stay one pixel wide and bodies grow, except that a diagonal line leaving
//   the square keeps the pixel that joins it to its next square. The centre takes the ink of a
//   diagonal through the square, else of the middle line of the square.
// - The hot spot goes with its pixel, which always keeps its place, so the hot spot stays on the
//   feature it marks (the arrow's tip stays the tip) and inside the picture.
// - Checkers are made again at the new size rather than scaled, since a scaled checker is a
//   blotchy pattern: inverted ink is scaled as one colour and drawn as the usual checker at the
//   new pixels, and so is the picture's own white-and-transparent checker (the frost of the
//   frosted arrows), found before scaling as the white and transparent pixels that lie between
//   two of the other across or along the picture, in patches of at least four that alternate.
//
// What three quarters cannot keep: where single pixels alternate with another ink across a
// fold (the dotted rim of the Bomb's smoke), one of each four gives way; and a diagonal band
// with several parallel edges (the shaft of a diagonal sizing arrow) gets a step in each edge
// that the folds of the other direction do not line up with.

namespace {

// A pixel while a picture is scaled, in the order that decides between two pixels whose runs
// are equally long.
enum Cell : uint8_t { kClear, kFrost, kWhite, kBlack, kInverted };

// Lines of cells; the folds work on rows and reach the columns by transposing.
using Lines = std::vector<std::vector<Cell>>;

struct Grid {
    Lines rows;
    int hot_x = 0;
    int hot_y = 0;

    int height() const { return static_cast<int>(rows.size()); }
    int width() const { return rows.empty() ? 0 : static_cast<int>(rows[0].size()); }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width() && y < height(); }
    // Beyond the edges is the screen.
    Cell at(int x, int y) const {
        return inside(x, y) ? rows[static_cast<size_t>(y)][static_cast<size_t>(x)] : kClear;
    }
};

// A frost patch smaller than this is a detail (a single hole or dot) and keeps its inks.
constexpr int kMinFrostPatch = 4;

// The length of a run of the screen that reaches the picture's edge: it goes on beyond it.
constexpr int kOpenRun = 1 << 20;

// What one place of a fold costs when choosing which pair of a group folds.
constexpr int kShorterRunCost = 1;
constexpr int kStepCost = 3;
constexpr int kLostGapCost = 8;
constexpr int kLostStrokeCost = 32;

Cell cell_of(Ink ink) {
    switch (ink) {
        case Ink::Transparent:
            return kClear;
        case Ink::Black:
            return kBlack;
        case Ink::White:
            return kWhite;
        case Ink::Inverted:
            return kInverted;
    }
    return kClear;
}

// The ink of a cell; frost is drawn as a checker of white and transparent at (x, y).
Ink ink_of(Cell cell, int x, int y) {
    switch (cell) {
        case kClear:
            return Ink::Transparent;
        case kFrost:
            return ((x + y) & 1) == 0 ? Ink::White : Ink::Transparent;
        case kWhite:
            return Ink::White;
        case kBlack:
            return Ink::Black;
        case kInverted:
            return Ink::Inverted;
    }
    return Ink::Transparent;
}

Grid transposed(const Grid& grid) {
    Grid out;
    out.rows.assign(static_cast<size_t>(grid.width()),
                    std::vector<Cell>(static_cast<size_t>(grid.height())));
    for (int y = 0; y < grid.height(); ++y) {
        for (int x = 0; x < grid.width(); ++x)
            out.rows[static_cast<size_t>(x)][static_cast<size_t>(y)] = grid.at(x, y);
    }
    out.hot_x = grid.hot_y;
    out.hot_y = grid.hot_x;
    return out;
}

// How many cells like the one at (x, y) follow from it on in steps of (dx, dy), itself
// included; kOpenRun for the screen when it reaches the edge.
int run_length(const Grid& grid, int x, int y, int dx, int dy) {
    Cell cell = grid.at(x, y);
    int n = 0;
    for (; grid.inside(x, y) && grid.at(x, y) == cell; x += dx, y += dy)
        ++n;
    return cell == kClear && !grid.inside(x, y) ? kOpenRun : n;
}

// Which of two different cells keeps a place they compete for, given the runs they belong to
// away from it: the shorter run (or the longer one) and on equal runs the stronger ink.
bool first_wins(Cell a, int run_a, Cell b, int run_b, bool shorter) {
    if (run_a != run_b)
        return shorter ? run_a < run_b : run_a > run_b;
    return a > b;
}

// --- Three quarters ---------------------------------------------------------------------------

// The row that rows `upper` and `upper + 1` fold into, and what the fold costs.
struct Fold {
    std::vector<Cell> row;
    int cost = 0;
};

Fold fold_pair(const Grid& grid, int upper) {
    int width = grid.width();
    Fold fold;
    fold.row.resize(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) {
        Cell a = grid.at(x, upper), b = grid.at(x, upper + 1);
        if (a == b) {
            fold.row[static_cast<size_t>(x)] = a;
            continue;
        }
        int run_a = run_length(grid, x, upper, 0, -1), run_b = run_length(grid, x, upper + 1, 0, 1);
        bool keep_a;
        if (x == grid.hot_x && (grid.hot_y == upper || grid.hot_y == upper + 1))
            keep_a = grid.hot_y == upper;
        else
            keep_a = first_wins(a, run_a, b, run_b, true);
        fold.row[static_cast<size_t>(x)] = keep_a ? a : b;
        Cell lost = keep_a ? b : a;
        int lost_run = keep_a ? run_b : run_a;
        if (lost_run > 1)
            fold.cost += kShorterRunCost;
        else
            fold.cost += lost == kClear ? kLostGapCost : kLostStrokeCost;
    }
    // A diagonal line through the two rows (one cell of it in each, in neighbouring columns)
    // becomes a step when both of its cells survive side by side.
    for (int x = 0; x + 1 < width; ++x) {
        Cell kept = fold.row[static_cast<size_t>(x)];
        if (kept != fold.row[static_cast<size_t>(x) + 1])
            continue;
        bool down = grid.at(x, upper) == kept && grid.at(x + 1, upper + 1) == kept &&
                    grid.at(x + 1, upper) != kept && grid.at(x, upper + 1) != kept;
        bool up = grid.at(x, upper + 1) == kept && grid.at(x + 1, upper) == kept &&
                  grid.at(x, upper) != kept && grid.at(x + 1, upper + 1) != kept;
        if (down || up)
            fold.cost += kStepCost;
    }
    return fold;
}

// Three quarters of the rows. The groups fold top to bottom, and a run is counted in the rows
// as they are by then, so that a stroke two groups share is not shortened from both sides.
void fold_rows(Grid& grid) {
    assert(grid.height() % 4 == 0);
    int groups = grid.height() / 4;
    for (int k = 0; k < groups; ++k) {
        // Rows 4k.. of the source are rows 3k.. by now; the middle pair is the first choice.
        int first = 3 * k, best_upper = first + 1;
        Fold best = fold_pair(grid, best_upper);
        for (int upper : {first, first + 2}) {
            Fold fold = fold_pair(grid, upper);
            if (fold.cost < best.cost) {
                best = std::move(fold);
                best_upper = upper;
            }
        }
        grid.rows[static_cast<size_t>(best_upper)] = std::move(best.row);
        grid.rows.erase(grid.rows.begin() + best_upper + 1);
        if (grid.hot_y > best_upper)
            --grid.hot_y;
    }
}

// --- One and a half times ---------------------------------------------------------------------

// Which diagonal a place between two cells of a square joins to a cell outside the square.
enum Joins : int { kJoinsNone = 0, kJoinsFirst = 1, kJoinsSecond = 2 };

// The place between the cells at p and q of one 2x2 square, q the next along (dx, dy): the
// longer run wins, except that a diagonal line that crosses from p (kJoinsFirst) or q
// (kJoinsSecond) to the cell beside the other towards (ox, oy), outside the square, keeps its
// cell here, which joins it to that cell.
Cell between(const Grid& grid, int px, int py, int dx, int dy, int ox, int oy, int joins) {
    int qx = px + dx, qy = py + dy;
    Cell a = grid.at(px, py), b = grid.at(qx, qy);
    if (a == b)
        return a;
    Cell beside_a = grid.at(px + ox, py + oy), beside_b = grid.at(qx + ox, qy + oy);
    bool a_joins = (joins & kJoinsFirst) && beside_b == a && beside_a != a;
    bool b_joins = (joins & kJoinsSecond) && beside_a == b && beside_b != b;
    int run_a = run_length(grid, px, py, -dx, -dy), run_b = run_length(grid, qx, qy, dx, dy);
    // Where a line crosses, so does what lies beside it: the thinner of the two is the line.
    if (a_joins && b_joins)
        return first_wins(a, run_a, b, run_b, true) ? a : b;
    if (a_joins || b_joins)
        return a_joins ? a : b;
    return first_wins(a, run_a, b, run_b, false) ? a : b;
}

Grid widen(const Grid& grid) {
    assert(grid.width() % 2 == 0 && grid.height() % 2 == 0);
    Grid out;
    out.rows.assign(static_cast<size_t>(grid.height() * 3 / 2),
                    std::vector<Cell>(static_cast<size_t>(grid.width() * 3 / 2)));
    for (int sy = 0; sy < grid.height(); sy += 2) {
        for (int sx = 0; sx < grid.width(); sx += 2) {
            Cell a = grid.at(sx, sy), b = grid.at(sx + 1, sy);
            Cell c = grid.at(sx, sy + 1), d = grid.at(sx + 1, sy + 1);
            // The places between the corners. A diagonal line leaves the square through a
            // corner, and its next cell, in the next square, is two places away: one place
            // joins them, chosen so that the line's steps alternate between a pair across and a
            // pair along and never turn a corner: the right one joins a line falling to the
            // right from the top-right corner or rising to it from the bottom-right one, the
            // bottom one a line falling from the bottom-left corner, the top one a line rising
            // from the top-left corner. The centre joins a diagonal within the square.
            Cell top = between(grid, sx, sy, 1, 0, 0, -1, kJoinsFirst);
            Cell left = between(grid, sx, sy, 0, 1, -1, 0, kJoinsNone);
            Cell right = between(grid, sx + 1, sy, 0, 1, 1, 0, kJoinsFirst | kJoinsSecond);
            Cell bottom = between(grid, sx, sy + 1, 1, 0, 0, 1, kJoinsFirst);
            Cell centre;
            if (a == d && b == c)
                centre = std::max(a, b);
            else if (a == d)
                centre = a;
            else if (b == c)
                centre = b;
            else if (top == bottom)
                centre = top;
            else if (left == right)
                centre = left;
            else
                centre = std::max(std::max(top, bottom), std::max(left, right));
            const Cell square[3][3] = {{a, top, b}, {left, centre, right}, {c, bottom, d}};
            int tx = sx * 3 / 2, ty = sy * 3 / 2;
            for (int y = 0; y < 3; ++y) {
                for (int x = 0; x < 3; ++x)
                    out.rows[static_cast<size_t>(ty + y)][static_cast<size_t>(tx + x)] =
                        square[y][x];
            }
        }
    }
    // Pixel 2k is pixel 3k and pixel 2k+1 is pixel 3k+2.
    out.hot_x = (3 * grid.hot_x + 1) / 2;
    out.hot_y = (3 * grid.hot_y + 1) / 2;
    return out;
}

// --- Checkers ---------------------------------------------------------------------------------

// Marks the picture's own white-and-transparent checker as frost.
void find_frost(Grid& grid) {
    const Grid source = grid;
    int width = grid.width(), height = grid.height();
    const int dx[] = {1, -1, 0, 0}, dy[] = {0, 0, 1, -1};
    // A white or transparent pixel between two of the other, across or along the picture.
    auto alternates = [&](int x, int y) {
        Cell c = source.at(x, y);
        if ((c != kWhite && c != kClear) || (x == source.hot_x && y == source.hot_y))
            return false;
        Cell other = c == kWhite ? kClear : kWhite;
        auto other_at = [&](int nx, int ny) {
            return source.inside(nx, ny) && source.at(nx, ny) == other;
        };
        return (other_at(x - 1, y) && other_at(x + 1, y)) ||
               (other_at(x, y - 1) && other_at(x, y + 1));
    };
    std::vector<char> seen(static_cast<size_t>(width * height), 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (seen[static_cast<size_t>(y * width + x)] || !alternates(x, y))
                continue;
            // The patch of alternating pixels that touch this one side by side.
            std::vector<std::pair<int, int>> patch{{x, y}};
            seen[static_cast<size_t>(y * width + x)] = 1;
            for (size_t i = 0; i < patch.size(); ++i) {
                for (int d = 0; d < 4; ++d) {
                    int nx = patch[i].first + dx[d], ny = patch[i].second + dy[d];
                    // Neighbours in a checker differ; a line of white between two of the
                    // screen is a stroke, not a checker.
                    if (!source.inside(nx, ny) || seen[static_cast<size_t>(ny * width + nx)] ||
                        source.at(nx, ny) == source.at(patch[i].first, patch[i].second) ||
                        !alternates(nx, ny))
                        continue;
                    seen[static_cast<size_t>(ny * width + nx)] = 1;
                    patch.push_back({nx, ny});
                }
            }
            if (static_cast<int>(patch.size()) < kMinFrostPatch)
                continue;
            for (auto [px, py] : patch)
                grid.rows[static_cast<size_t>(py)][static_cast<size_t>(px)] = kFrost;
        }
    }
}

}  // namespace

InkPicture ink_picture(const CursorPicture& picture) {
    InkPicture out;
    out.size = theme::kCursorSize;
    out.hot_x = picture.hot_x;
    out.hot_y = picture.hot_y;
    out.inks.resize(static_cast<size_t>(out.size) * out.size);
    for (int y = 0; y < out.size; ++y) {
        for (int x = 0; x < out.size; ++x) {
            bool and_bit = mask_bit(picture.and_mask.data(), x, y);
            bool xor_bit = mask_bit(picture.xor_mask.data(), x, y);
            out.inks[static_cast<size_t>(y) * out.size + x] =
                !and_bit ? (xor_bit ? Ink::White : Ink::Black)
                         : (xor_bit ? Ink::Inverted : Ink::Transparent);
        }
    }
    return out;
}

InkPicture scaled_picture(const InkPicture& picture, int size) {
    InkPicture out;
    out.size = size;
    if (size % picture.size == 0) {
        int scale = size / picture.size;
        out.hot_x = picture.hot_x * scale;
        out.hot_y = picture.hot_y * scale;
        out.inks.resize(static_cast<size_t>(size) * size);
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x)
                out.inks[static_cast<size_t>(y) * size + x] = picture.at(x / scale, y / scale);
        }
        return out;
    }
    bool folds = 4 * size == 3 * picture.size && picture.size % 4 == 0;
    bool widens = 2 * size == 3 * picture.size && picture.size % 2 == 0;
    assert(folds || widens);
    if (!folds && !widens)
        return InkPicture{};

    Grid grid;
    grid.hot_x = picture.hot_x;
    grid.hot_y = picture.hot_y;
    grid.rows.assign(static_cast<size_t>(picture.size),
                     std::vector<Cell>(static_cast<size_t>(picture.size)));
    for (int y = 0; y < picture.size; ++y) {
        for (int x = 0; x < picture.size; ++x)
            grid.rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = cell_of(picture.at(x, y));
    }
    find_frost(grid);
    if (folds) {
        fold_rows(grid);
        grid = transposed(grid);
        fold_rows(grid);
        grid = transposed(grid);
    } else {
        grid = widen(grid);
    }

    out.hot_x = grid.hot_x;
    out.hot_y = grid.hot_y;
    out.inks.resize(static_cast<size_t>(size) * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x)
            out.inks[static_cast<size_t>(y) * size + x] =
                ink_of(grid.rows[static_cast<size_t>(y)][static_cast<size_t>(x)], x, y);
    }
    return out;
}

std::vector<uint32_t> argb_pixels(const InkPicture& picture) {
    std::vector<uint32_t> pixels(picture.inks.size());
    for (int y = 0; y < picture.size; ++y) {
        for (int x = 0; x < picture.size; ++x) {
            Ink ink = picture.at(x, y);
            // The masks of each ink: AND set for the two that show the screen, XOR set for
            // white and inverted.
            bool and_bit = ink == Ink::Transparent || ink == Ink::Inverted;
            bool xor_bit = ink == Ink::White || ink == Ink::Inverted;
            pixels[static_cast<size_t>(y) * picture.size + x] = theme::ink(and_bit, xor_bit, x, y);
        }
    }
    return pixels;
}

}  // namespace platform::cursortheme
