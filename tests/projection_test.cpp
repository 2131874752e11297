// The projection: cells, map points and viewport points converted both ways, at several diamond
// sizes, origins, scrolls and zooms; the first version's whole-pixel cells at extreme values;
// the one floor division and the one conversion of a double to an int.
#include "projection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

namespace durmalt {

void PrintTo(const CellPos& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
void PrintTo(const PointF& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }

namespace {

constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();

struct Grid {
  const char* name;
  int width;
  int height;
  PointF origin;
};
// A Tiled map's usual diamond, the library's landscape tiles' one, one that is not 2:1, and a
// small one, with origins like a map of a few rows (rows * width / 2, 0) and elsewhere.
constexpr Grid kGrids[] = {{"64x32, 3 rows", 64, 32, {96, 0}},
                           {"132x66, 40 rows", 132, 66, {2640, 0}},
                           {"64x37 at a fraction", 64, 37, {-100.5, 13.25}},
                           {"30x15", 30, 15, {0, 0}}};
constexpr ViewPlacement kViews[] = {{{0, 0}, 1, {0, 0}},
                                    {{-37.5, 12}, 0.25, {3, -4}},
                                    {{500, 800}, 0.5, {0, 0}},
                                    {{1e4, -3e3}, 1.5, {-20, 7}},
                                    {{-2, 2}, 4, {400, 300}}};
constexpr PointF kCells[] = {{0, 0},        {1, 0},     {0, 1},        {5, 7},
                             {-3, 2},       {0.5, 0.5}, {2.25, -1.75}, {1e3 + 0.125, 77.5},
                             {-40.8, -0.01}};

bool near(PointF a, PointF b, double tolerance) {
  return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance;
}

TEST(Projection, CellsMapAndViewportPointsRoundTripAtEveryZoomAndScroll) {
  for (const Grid& grid : kGrids) {
    for (const ViewPlacement& view : kViews) {
      const Projection p = Projection(grid.width, grid.height, grid.origin).viewed(view);
      SCOPED_TRACE(std::string(grid.name) + ", zoom " + std::to_string(view.scale));
      for (const PointF cell : kCells) {
        const PointF map = p.cell_to_map(cell);
        const PointF shown = p.map_to_viewport(map);
        EXPECT_TRUE(near(p.viewport_to_map(shown), map, 1e-9)) << testing::PrintToString(cell);
        EXPECT_TRUE(near(p.map_to_cell(p.viewport_to_map(shown)), cell, 1e-9))
            << testing::PrintToString(cell);
        // The viewport shows the map at the zoom: one cell along a column is half a diamond
        // right and down, times the zoom.
        const PointF next = p.map_to_viewport(p.cell_to_map({cell.x + 1, cell.y}));
        EXPECT_TRUE(near(PointF{next.x - shown.x, next.y - shown.y},
                         PointF{grid.width / 2.0 * view.scale, grid.height / 2.0 * view.scale},
                         1e-6));
        // A character's position counts from cell centres.
        const CellPosF position{cell.x, cell.y};
        EXPECT_TRUE(near(p.foot_point(position), p.cell_to_map({cell.x + 0.5, cell.y + 0.5}), 0));
        const CellPosF back = p.position_at(p.foot_point(position));
        EXPECT_TRUE(near(PointF{back.x, back.y}, cell, 1e-9));
      }
    }
  }
}

TEST(Projection, WholeCellsAreFoundUnderTheirPixelsAtEveryZoom) {
  for (const Grid& grid : kGrids) {
    for (const ViewPlacement& view : kViews) {
      const Projection p = Projection(grid.width, grid.height, grid.origin).viewed(view);
      SCOPED_TRACE(std::string(grid.name) + ", zoom " + std::to_string(view.scale));
      for (int y = -3; y < 5; ++y) {
        for (int x = -3; x < 5; ++x) {
          const CellPos cell{x, y};
          // The diamond's centre, its anchor (top corner) and points just inside its corners.
          const PointF centre = p.cell_to_map({x + 0.5, y + 0.5});
          EXPECT_EQ(p.cell_at(centre), cell);
          EXPECT_EQ(p.cell_at(p.cell_to_map({x + 0.0, y + 0.0})), cell) << "top corner";
          EXPECT_EQ(p.cell_at(p.cell_to_map({x + 0.99, y + 0.99})), cell) << "bottom corner";
          EXPECT_EQ(p.cell_at(p.cell_to_map({x + 1.0, y + 0.5})), (CellPos{x + 1, y}))
              << "an edge belongs to the cell below it";
          // The viewport pixel holding the centre.
          const PointF shown = p.map_to_viewport(centre);
          const ScreenPos pixel{static_cast<int>(std::floor(shown.x)),
                                static_cast<int>(std::floor(shown.y))};
          EXPECT_EQ(p.cell_at_pixel(pixel), cell);
        }
      }
    }
  }
}

TEST(Projection, ObjectSpaceCountsTileHeightPixelsPerCellFromTheAnchor) {
  const Projection p(64, 32, {96, 0});
  EXPECT_EQ(p.object_to_cell({48, 16}), (PointF{1.5, 0.5}));
  EXPECT_EQ(p.object_to_map({32, 32}), (PointF{96, 32}));
  EXPECT_EQ(p.object_to_map({64, 0}), p.cell_to_map({2, 0}));
}

TEST(Projection, FloorsPointsFarOffAndNaNIntoInt) {
  const Projection p(64, 32, {0, 0});
  EXPECT_EQ(p.cell_at({0, 1e300}), (CellPos{kIntMax, kIntMax}));
  EXPECT_EQ(p.cell_at({1e300, 0}), (CellPos{kIntMax, kIntMin}));
  EXPECT_EQ(p.cell_at({std::nan(""), 16}), (CellPos{0, 0}));
  EXPECT_EQ(p.cell_at({-INFINITY, 0}), (CellPos{kIntMin, kIntMax}));
}

// The first version's grid: a box per cell whose corner is the anchor, the diamond centred in
// it. Whole-pixel results must be exact however far out the cell and however large the cells.
TEST(Projection, CellBoxIsExactForExtremeCellsAndSizes) {
  struct Case {
    const char* name;
    int cell_size;
    PixelPos64 offset;
    CellPos cell;
  };
  const Case cases[] = {
      {"start values", 132, {400, 200}, {3, -2}},
      {"odd size", 131, {-7, 5}, {-9, 4}},
      {"huge cells", 1 << 30, {kIntMax, kIntMin}, {3, -5}},
      {"far cells", 128, {0, 0}, {1 << 29, -(1 << 29)}},
      {"largest size, far cells", kIntMax - 3, {kIntMin, kIntMax}, {kIntMax, kIntMin + 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Projection p = Projection::cell_box(c.cell_size, c.offset);
    const PixelPos64 box = p.anchor_pixel(c.cell);
    // The box's corner: floor((x - y) * size / 2) and floor((x + y) * size / 4) from the offset,
    // computed here in long double, exact for these magnitudes only when they are small.
    const std::int64_t d = std::int64_t{c.cell.x} - c.cell.y;
    const std::int64_t s = std::int64_t{c.cell.x} + c.cell.y;
    if (std::abs(d) < (1 << 20) && std::abs(s) < (1 << 20)) {
      EXPECT_EQ(box.x, c.offset.x + static_cast<std::int64_t>(
                                        std::floor(static_cast<long double>(d) * c.cell_size / 2)));
      EXPECT_EQ(box.y, c.offset.y + static_cast<std::int64_t>(
                                        std::floor(static_cast<long double>(s) * c.cell_size / 4)));
    }
    // Next cells along a column and a row are half a box right or left and a quarter down.
    const PixelPos64 right = p.anchor_pixel({c.cell.x + (c.cell.x < kIntMax ? 1 : -1), c.cell.y});
    EXPECT_LE(std::abs(std::abs(right.x - box.x) - c.cell_size / 2), 1);
    // The diamond's centre is a cell_size / 2 right of and below the box's corner; the point
    // there belongs to the cell, and so do points a quarter of the diamond's width and height
    // towards each of its corners.
    const std::int64_t half = c.cell_size / 2;
    const std::int64_t quarter = c.cell_size / 4;
    const std::int64_t eighth = c.cell_size / 8;
    const PixelPos64 centre{box.x + half, box.y + half};
    EXPECT_EQ(p.cell_at_point(centre), c.cell);
    EXPECT_EQ(p.cell_at_point({centre.x - quarter, centre.y}), c.cell);
    EXPECT_EQ(p.cell_at_point({centre.x + quarter, centre.y}), c.cell);
    EXPECT_EQ(p.cell_at_point({centre.x, centre.y - eighth}), c.cell);
    EXPECT_EQ(p.cell_at_point({centre.x, centre.y + eighth}), c.cell);
    // Half a diamond's height above or below the centre (plus two pixels, for the rounding of odd
    // sizes) is the next row of cells.
    EXPECT_EQ(p.cell_at_point({centre.x, centre.y - quarter - 2}),
              (CellPos{static_cast<int>(std::int64_t{c.cell.x} - 1),
                       static_cast<int>(std::int64_t{c.cell.y} - 1)}));
    EXPECT_EQ(p.cell_at_point({centre.x, centre.y + quarter + 2}),
              (CellPos{static_cast<int>(std::int64_t{c.cell.x} + 1),
                       static_cast<int>(std::int64_t{c.cell.y} + 1)}));
  }
}

TEST(FloorDivision, RoundsTowardsNegativeInfinityForEverySign) {
  struct Case {
    std::int64_t a, b, q;
  };
  const Case cases[] = {{7, 2, 3},
                        {-7, 2, -4},
                        {7, -2, -4},
                        {-7, -2, 3},
                        {-8, 2, -4},
                        {0, -5, 0},
                        {-1, 4, -1},
                        {INT64_MIN, 1, INT64_MIN},
                        {INT64_MIN, 2, INT64_MIN / 2},
                        {INT64_MAX, -3, -(INT64_MAX / 3) - 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(floor_div64(c.a, c.b), c.q) << c.a << " / " << c.b;
  }
  EXPECT_EQ(floor_div(-131, 2), -66);
  EXPECT_EQ(floor_div(kIntMin, -1), kIntMin) << "the one quotient beyond int wraps";
}

TEST(FloorToInt, HoldsEveryDoubleWithinIntAndNaNAtZero) {
  struct Case {
    double v;
    int floor, ceil;
  };
  const Case cases[] = {{2.5, 2, 3},
                        {-2.5, -3, -2},
                        {-0.0, 0, 0},
                        {-1e-300, -1, 0},
                        {2147483646.5, 2147483646, kIntMax},
                        {2147483647.5, kIntMax, kIntMax},
                        {-2147483648.5, kIntMin, kIntMin},
                        {1e300, kIntMax, kIntMax},
                        {-INFINITY, kIntMin, kIntMin},
                        {INFINITY, kIntMax, kIntMax},
                        {std::nan(""), 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(floor_to_int(c.v), c.floor) << c.v;
    EXPECT_EQ(ceil_to_int(c.v), c.ceil) << c.v;
  }
}

}  // namespace
}  // namespace durmalt
