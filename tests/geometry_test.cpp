/*
 * Tests the board's drawing geometry and its point picking. The first tests check which cells are
 * visible, the corners of each hexagon, how far the visible cells reach, the outlines and
 * connectors that draw the lattice, and the frame. The rest compare CellAtPoint with
 * ReferencePick, a brute-force nearest-centre search. That comparison runs on the field, around
 * it, far away and at int32 extremes. Disagreement turns one comparison into an empty string or a
 * message, and Mismatches counts every disagreement but reports only the first ten.
 */
#include "view/geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/board.h"
#include "tests/field_cases.h"

namespace hexlife {
namespace {

constexpr std::int32_t Int32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t Int32Max = std::numeric_limits<std::int32_t>::max();

using test::PickCase;
using test::PickCases;
using test::Visible;

// The scan reaches three past the board in every direction, so a stray visible cell off the board
// would fail both the per-cell check and the total.
TEST(Geometry, VisibleCells) {
    std::int32_t count = 0;
    for (std::int32_t c = -3; c <= 42; ++c) {
        for (std::int32_t r = -3; r <= 30; ++r) {
            EXPECT_EQ(IsVisibleCell(c, r), Visible(c, r)) << c << ", " << r;
            count += IsVisibleCell(c, r) ? 1 : 0;
        }
    }
    EXPECT_EQ(count, 1034);
}

TEST(Geometry, CellCorners) {
    struct Case {
        std::int32_t column, row;
        std::array<Point, 6> corners;
    };
    // Corners run V0 left, V1 top-left, V2 top-right, V3 right, V4 bottom-right, V5 bottom-left. A
    // column adds 15 to x and a row adds 20 to y, and odd columns sit 10 higher. For example, (2,
    // 3) moves (0, 0)'s V0 at (2, 12) by 30 and 60 to (32, 72).
    const Case cases[] = {
        {0, 0, {{{2, 12}, {7, 2}, {17, 2}, {22, 12}, {17, 22}, {7, 22}}}},
        {1, 1, {{{17, 22}, {22, 12}, {32, 12}, {37, 22}, {32, 32}, {22, 32}}}},
        {38, 26, {{{572, 532}, {577, 522}, {587, 522}, {592, 532}, {587, 542}, {577, 542}}}},
        {37, 26, {{{557, 522}, {562, 512}, {572, 512}, {577, 522}, {572, 532}, {562, 532}}}},
        {1, 0, {{{17, 2}, {22, -8}, {32, -8}, {37, 2}, {32, 12}, {22, 12}}}},
        {2, 3, {{{32, 72}, {37, 62}, {47, 62}, {52, 72}, {47, 82}, {37, 82}}}},
    };
    for (const Case& test : cases) {
        const std::array<Point, 6> corners = CellPolygon(test.column, test.row);
        for (std::size_t k = 0; k < 6; ++k) {
            EXPECT_EQ(corners[k], test.corners[k])
                << "cell (" << test.column << ", " << test.row << ") V" << k << " is ("
                << corners[k].x << ", " << corners[k].y << ")";
        }
    }
}

// Each expected bound is traced from the cases above: x reaches 592 because column 38 adds 570 to
// 22, and y reaches 542 because row 26 adds 520 to 22.
TEST(Geometry, VisibleCellsFillTheDrawingArea) {
    std::int32_t minX = Int32Max, maxX = Int32Min, minY = Int32Max, maxY = Int32Min;
    for (std::int32_t c = 0; c <= 38; ++c) {
        for (std::int32_t r = 0; r <= 26; ++r) {
            if (!Visible(c, r)) continue;
            for (const Point& corner : CellPolygon(c, r)) {
                minX = std::min(minX, corner.x);
                maxX = std::max(maxX, corner.x);
                minY = std::min(minY, corner.y);
                maxY = std::max(maxY, corner.y);
            }
        }
    }
    EXPECT_EQ(minX, 2);
    EXPECT_EQ(maxX, 592);
    EXPECT_EQ(minY, 2);
    EXPECT_EQ(maxY, 542);
}

using Segment =
    std::pair<std::pair<std::int32_t, std::int32_t>, std::pair<std::int32_t, std::int32_t>>;

// Orders the two end points, so a side shared by two cells and drawn from either end becomes one
// set element.
Segment MakeSegment(Point a, Point b) {
    std::pair<std::int32_t, std::int32_t> p{a.x, a.y}, q{b.x, b.y};
    return p < q ? Segment{p, q} : Segment{q, p};
}

std::set<Segment> Sides(const std::array<Point, 6>& corners) {
    std::set<Segment> sides;
    for (std::size_t k = 0; k < 6; ++k) sides.insert(MakeSegment(corners[k], corners[(k + 1) % 6]));
    return sides;
}

// Every segment drawn must be a side of a visible cell, and every such side must be drawn.
TEST(Geometry, LatticeHoldsEverySideOfEveryVisibleCellAndNothingElse) {
    std::set<Segment> lattice;
    std::int32_t outlines = 0;
    std::int32_t connectors = 0;
    for (std::int32_t r = 0; r < RowCount; ++r) {
        for (std::int32_t k = 0; k < EvenColumnCount; ++k) {
            const std::array<Point, 6> outline = LatticeOutline(r, k);
            // An outline is the whole hexagon of even column 2k. The connectors draw the top and
            // bottom sides of the odd cells between outlines, and the outlines already hold those
            // cells' slanted sides.
            EXPECT_EQ(outline, CellPolygon(2 * k, r)) << "row " << r << ", k " << k;
            const std::set<Segment> sides = Sides(outline);
            lattice.insert(sides.begin(), sides.end());
            ++outlines;
            if (k < EvenColumnCount - 1) {
                const std::array<Point, 2> line = LatticeConnector(r, k);
                lattice.insert(MakeSegment(line[0], line[1]));
                ++connectors;
            }
        }
    }
    // 27 rows of 20 even columns, with one connector less than outlines in each row.
    EXPECT_EQ(outlines, 27 * 20);
    EXPECT_EQ(connectors, 27 * 19);

    std::set<Segment> cellSides;
    for (std::int32_t c = 0; c <= 38; ++c) {
        for (std::int32_t r = 0; r <= 26; ++r) {
            if (!Visible(c, r)) continue;
            const std::set<Segment> sides = Sides(CellPolygon(c, r));
            cellSides.insert(sides.begin(), sides.end());
        }
    }
    EXPECT_EQ(lattice, cellSides);

    // (22, 12)-(32, 12) runs from V3 of cell (0, 0) to V0 of cell (2, 0), which is the top of odd
    // cell (1, 1).
    EXPECT_EQ(LatticeConnector(0, 0), (std::array<Point, 2>{{{22, 12}, {32, 12}}}));
    EXPECT_EQ(LatticeConnector(26, 18), (std::array<Point, 2>{{{562, 532}, {572, 532}}}));
    // Past the last even column there is no odd cell for a connector to border.
    const std::array<Point, 2> beyond = LatticeConnector(5, 19);
    EXPECT_EQ(cellSides.count(MakeSegment(beyond[0], beyond[1])), 0u);

    // Of the hidden cell (1, 0) only the bottom and the two lower slanted sides are drawn.
    const std::array<Point, 6> hidden = CellPolygon(1, 0);
    for (std::size_t k = 0; k < 6; ++k) {
        const bool lower = k >= 3;  // V3-V4, V4-V5, V5-V0
        EXPECT_EQ(lattice.count(MakeSegment(hidden[k], hidden[(k + 1) % 6])), lower ? 1u : 0u)
            << "side V" << k;
    }
}

// The frame lies at 0 on the left and top, and at one past the cells' far extent of 592 and 542.
TEST(Geometry, FrameAlongTheOutermostPixels) {
    EXPECT_EQ(FrameCorners(FieldWidth, FieldHeight),
              (std::array<Point, 4>{{{0, 0}, {593, 0}, {593, 544}, {0, 544}}}));
}

// Picking written out as the plain search: every one of the 57 x 43 lattice centres, the first
// strictly nearest one within reach wins, then the odd-column correction with C remainders.
struct Pick {
    bool found;
    std::int32_t column;
    std::int32_t row;
    bool outside;
};

// u steps through rows and v through columns, two centres beyond each edge. Because best starts at
// 1000000, only centres with a squared distance below that count as within reach. The strict <
// lets the first centre in scan order win a tie, lower u first and then lower v.
Pick ReferencePick(std::int32_t fieldX, std::int32_t fieldY) {
    const std::int64_t x = std::int64_t{fieldX} - FieldMargin;
    const std::int64_t y = std::int64_t{fieldY} - FieldMargin;
    // The distances reach about 2^31 for extreme points: square and add them unsigned.
    std::uint64_t best = 1000000;
    bool found = false;
    std::int32_t column = 0;
    std::int32_t row = 0;
    for (std::int32_t u = -2; u < 2 * RowCount + 1; ++u) {
        for (std::int32_t v = -2; v < 2 * EvenColumnCount + 1; ++v) {
            const std::int64_t dx = HexSide + v * (HexSide + HexInset) - x;
            const std::int64_t dy = HexRowHalf + u * (HexRowHalf + HexHalfHeight) - y;
            const auto ax = static_cast<std::uint64_t>(dx < 0 ? -dx : dx);
            const auto ay = static_cast<std::uint64_t>(dy < 0 ? -dy : dy);
            const std::uint64_t d = ax * ax + ay * ay;
            if (d < best) {
                best = d;
                column = v;
                row = u;
                found = true;
            }
        }
    }
    if (!found) return {false, 0, 0, true};
    // For an odd column the upper part of each 20-pixel band belongs to the next row. With C's
    // truncating %, a negative sum gives a remainder between -19 and 0, which the comparison also
    // counts as upper.
    if (column % 2 == 1 && (y + HexRowHalf) % 20 <= HexRowHalf) row = row + 1;
    return {true, column, row, !Visible(column, row)};
}

// Empty when CellAtPoint agrees with the plain search at (x, y).
std::string Disagreement(std::int32_t x, std::int32_t y) {
    const LocatedCell got = CellAtPoint(x, y);
    const Pick want = ReferencePick(x, y);
    const bool same =
        want.found ? got.column == want.column && got.row == want.row && got.outside == want.outside
                   : got.outside && !Visible(got.column, got.row);
    if (same) return {};
    std::ostringstream text;
    text << "at (" << x << ", " << y << "): got (" << got.column << ", " << got.row << ")"
         << (got.outside ? " outside" : "") << ", search gives ";
    if (want.found) {
        text << "(" << want.column << ", " << want.row << ")" << (want.outside ? " outside" : "");
    } else {
        text << "no centre within reach";
    }
    return text.str();
}

TEST(Picking, EdgePoints) {
    for (const PickCase& test : PickCases) {
        SCOPED_TRACE(std::string(test.what) + " at (" + std::to_string(test.x) + ", " +
                     std::to_string(test.y) + ")");
        const LocatedCell got = CellAtPoint(test.x, test.y);
        EXPECT_EQ(got.column, test.column);
        EXPECT_EQ(got.row, test.row);
        EXPECT_EQ(got.outside, test.outside);
        // Each edge case must match both its recorded answer and the plain search.
        EXPECT_EQ(Disagreement(test.x, test.y), "");
    }

    // No centre within reach: outside, and a pair that names no cell.
    const std::pair<std::int32_t, std::int32_t> unreachable[] = {
        {1612, 1092}, {1212, 1892}, {612, 2092}, {-1018, -28}, {-18, -1028}, {300, 3000}};
    // Each of these points is past the reach of every centre in one direction.
    for (const auto& [x, y] : unreachable) {
        const LocatedCell got = CellAtPoint(x, y);
        EXPECT_TRUE(got.outside) << "at (" << x << ", " << y << ")";
        EXPECT_FALSE(Visible(got.column, got.row)) << "at (" << x << ", " << y << ")";
        EXPECT_FALSE(ReferencePick(x, y).found) << "at (" << x << ", " << y << ")";
    }
}

TEST(Picking, CentreOfEveryVisibleCellPicksIt) {
    for (std::int32_t c = 0; c <= 38; ++c) {
        for (std::int32_t r = 0; r <= 26; ++r) {
            if (!Visible(c, r)) continue;
            // A centre lies at 15c+12, and at 20r+12 in an even column or 20r+2 in an odd one. For
            // example, (1, 1) is picked at (27, 22).
            const LocatedCell got = CellAtPoint(15 * c + 12, 20 * r + (c % 2 == 0 ? 12 : 2));
            EXPECT_EQ(got.column, c);
            EXPECT_EQ(got.row, r);
            EXPECT_FALSE(got.outside) << "cell (" << c << ", " << r << ")";
        }
    }
}

// Counts every disagreement but reports only the first ten, so one systematic error does not flood
// the output.
class Mismatches {
  public:
    void Check(std::int32_t x, std::int32_t y) {
        std::string text = Disagreement(x, y);
        if (text.empty()) return;
        if (++count_ <= 10) ADD_FAILURE() << text;
    }
    std::int64_t count() const { return count_; }

  private:
    std::int64_t count_ = 0;
};

// Every pixel of the field and its surroundings, and the field also against the picking
// rectangles that the search amounts to.
TEST(Picking, SameAsTheSearchAtEveryPixelAroundTheField) {
    constexpr std::int32_t Left = -50, Right = 650, Top = -50, Bottom = 600;
    // Picking rectangles: column c for 15c+5 <= x <= 15c+19; row r for 20r+3 <= y <= 20r+22 in
    // an even column, 20r-8 <= y <= 20r+11 in an odd one.
    std::vector<std::int32_t> columnAt(Right - Left + 1, -100);
    for (std::int32_t x = Left; x <= Right; ++x) {
        for (std::int32_t c = 0; c <= 38; ++c) {
            if (15 * c + 5 <= x && x <= 15 * c + 19) columnAt[x - Left] = c;
        }
    }
    std::vector<std::int32_t> rowAt[2] = {std::vector<std::int32_t>(Bottom - Top + 1, -100),
                                          std::vector<std::int32_t>(Bottom - Top + 1, -100)};
    for (std::int32_t y = Top; y <= Bottom; ++y) {
        for (std::int32_t r = 0; r <= 26; ++r) {
            if (20 * r + 3 <= y && y <= 20 * r + 22) rowAt[0][y - Top] = r;
            // Row 0 has no odd rectangle, which leaves the top of the odd columns outside. Odd
            // rows span 12 through 531 and even rows 3 through 542.
            if (r >= 1 && 20 * r - 8 <= y && y <= 20 * r + 11) rowAt[1][y - Top] = r;
        }
    }

    Mismatches mismatches;
    std::int64_t rectangleMismatches = 0;
    for (std::int32_t y = Top; y <= Bottom; ++y) {
        for (std::int32_t x = Left; x <= Right; ++x) {
            mismatches.Check(x, y);
            const std::int32_t c = columnAt[x - Left];
            // The column's parity picks the row table, and any negative result means the
            // rectangles expect an outside pick.
            const std::int32_t r = c < 0 ? -100 : rowAt[c % 2][y - Top];
            const LocatedCell got = CellAtPoint(x, y);
            // An expected outside pick checks only the flag, because the pair CellAtPoint names
            // then is free.
            const bool same = r < 0 ? got.outside : !got.outside && got.column == c && got.row == r;
            if (!same && ++rectangleMismatches <= 10) {
                ADD_FAILURE() << "at (" << x << ", " << y << "): got (" << got.column << ", "
                              << got.row << ")" << (got.outside ? " outside" : "")
                              << ", rectangles give "
                              << (r < 0 ? "outside"
                                        : "(" + std::to_string(c) + ", " + std::to_string(r) + ")");
            }
        }
    }
    EXPECT_EQ(mismatches.count(), 0);
    EXPECT_EQ(rectangleMismatches, 0);
}

// Far from the field: a coarse grid out past the reach of the outermost centres, and every
// pixel next to the edge of that reach along each row and column.
TEST(Picking, SameAsTheSearchFarFromTheField) {
    // The box extends past the outermost centres, x from -18 to 612 and y from -28 to 1092, by
    // more than the reach.
    constexpr std::int32_t Left = -1100, Right = 1700, Top = -1100, Bottom = 2200;
    Mismatches mismatches;
    // 11 shares no factor with the 15 x 20 lattice pitch, so the grid meets every phase of it.
    for (std::int32_t y = Top; y <= Bottom; y += 11) {
        for (std::int32_t x = Left; x <= Right; x += 11) mismatches.Check(x, y);
    }

    // Beyond the outermost centres, reach only shrinks going outwards: bisect for its edge.
    auto found = [](std::int32_t x, std::int32_t y) { return ReferencePick(x, y).found; };
    // Last position in [from, to] (stepping towards `to`) that is still within reach.
    auto edge = [&](auto inReach, std::int32_t from, std::int32_t to) {
        // in stays within reach and out stays beyond it. The caller checks that from is within
        // reach, and a to that is still within reach is returned at once.
        std::int32_t in = from, out = to;
        if (inReach(out)) return out;
        while (std::abs(out - in) > 1) {
            // The midpoint taken as an offset from in works whether the search steps up or down.
            const std::int32_t mid = in + (out - in) / 2;
            (inReach(mid) ? in : out) = mid;
        }
        return in;
    };
    // Field coordinates of the outermost centres: x -18 and 612, y -28 and 1092.
    for (std::int32_t y = Top; y <= Bottom; ++y) {
        for (const std::int32_t start : {612, -18}) {
            // Rows where even the outermost centre is out of reach have no edge to find.
            if (!found(start, y)) continue;
            const std::int32_t end = start > 0 ? Right : Left;
            const std::int32_t x = edge([&](std::int32_t px) { return found(px, y); }, start, end);
            // The two pixels on either side of the edge cover rounding differences right at the
            // reach limit.
            for (std::int32_t d = -2; d <= 2; ++d) mismatches.Check(x + d, y);
        }
    }
    for (std::int32_t x = Left; x <= Right; ++x) {
        for (const std::int32_t start : {1092, -28}) {
            if (!found(x, start)) continue;
            const std::int32_t end = start > 0 ? Bottom : Top;
            const std::int32_t y = edge([&](std::int32_t py) { return found(x, py); }, start, end);
            for (std::int32_t d = -2; d <= 2; ++d) mismatches.Check(x, y + d);
        }
    }
    EXPECT_EQ(mismatches.count(), 0);
}

TEST(Picking, ExtremeCoordinatesAreOutside) {
    // The ends of the int32 range test that the offsets and squares do not overflow. -1019 and
    // 1613 lie near the limits of reach on the far side.
    const std::int32_t values[] = {Int32Min, Int32Min + 1, Int32Min + 2, -1000000,     -1019,   0,
                                   300,      1613,         1000000,      Int32Max - 1, Int32Max};
    Mismatches mismatches;
    for (std::int32_t x : values) {
        for (std::int32_t y : values) {
            mismatches.Check(x, y);
            // (300, 300) is the only pair in the set that falls on the board.
            if (x == 300 && y == 300) continue;  // a cell of the board
            EXPECT_TRUE(CellAtPoint(x, y).outside) << "at (" << x << ", " << y << ")";
        }
    }
    EXPECT_EQ(mismatches.count(), 0);
}

}  // namespace
}  // namespace hexlife
