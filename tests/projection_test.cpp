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

// A staggered grid of 32 x 16 diamonds, 5 columns wide, in each of its four forms: where Tiled
// puts layer cells (the top corners of their diamonds, from Tiled's placement of each row or
// column), and which layer cells are the diamonds around one.
struct StaggerCase {
  const char* name;
  Stagger stagger;
  CellPos layer[5];                             // layer cells ...
  PointF top[5];                                // ... and the top corners of their diamonds
  CellPos from;                                 // a layer cell and its neighbours, the diamonds ...
  CellPos down_right, down_left, below, right;  // ... (+1, 0), (0, +1), (+1, +1), (+1, -1)
};
const StaggerCase kStaggerCases[] = {
    {"rows, odd shifted",
     {Stagger::Axis::Y, false},
     {{0, 0}, {1, 0}, {0, 1}, {2, 3}, {4, 4}},
     {{16, 0}, {48, 0}, {32, 8}, {96, 24}, {144, 32}},
     {1, 1},
     {2, 2},
     {1, 2},
     {1, 3},
     {2, 1}},
    {"rows, even shifted",
     {Stagger::Axis::Y, true},
     {{0, 0}, {1, 0}, {0, 1}, {2, 3}, {4, 4}},
     {{32, 0}, {64, 0}, {16, 8}, {80, 24}, {160, 32}},
     {1, 1},
     {1, 2},
     {0, 2},
     {1, 3},
     {2, 1}},
    {"columns, odd shifted",
     {Stagger::Axis::X, false},
     {{0, 0}, {1, 0}, {1, 1}, {4, 2}, {3, 2}},
     {{16, 0}, {32, 8}, {32, 24}, {80, 32}, {64, 40}},
     {1, 0},
     {2, 1},
     {0, 1},
     {1, 1},
     {3, 0}},
    {"columns, even shifted",
     {Stagger::Axis::X, true},
     {{0, 0}, {1, 0}, {1, 1}, {4, 2}, {3, 2}},
     {{16, 8}, {32, 0}, {32, 16}, {80, 40}, {64, 32}},
     {1, 0},
     {2, 0},
     {0, 0},
     {1, 1},
     {3, 0}},
};

TEST(StaggeredProjection, PlacesLayerCellsWhereTiledDrawsThemAndPicksThemBack) {
  for (const StaggerCase& c : kStaggerCases) {
    SCOPED_TRACE(c.name);
    const Projection p = Projection::staggered(32, 16, c.stagger, 5);
    for (int k = 0; k < 5; ++k) {
      const CellPos cell = p.cell_from_layer(c.layer[k]);
      EXPECT_TRUE(cell.x >= 0 && cell.y >= 0) << "the map's cells are numbered from 0";
      EXPECT_EQ(p.cell_to_map(PointF{static_cast<double>(cell.x), static_cast<double>(cell.y)}),
                c.top[k])
          << testing::PrintToString(c.layer[k]);
      EXPECT_EQ(p.anchor_pixel(cell), (PixelPos64{static_cast<std::int64_t>(c.top[k].x),
                                                  static_cast<std::int64_t>(c.top[k].y)}));
      // The diamond's middle, and just inside its four corners.
      const PointF top = c.top[k];
      for (const PointF inside :
           {PointF{top.x, top.y + 8}, PointF{top.x, top.y + 0.5}, PointF{top.x - 15.5, top.y + 8},
            PointF{top.x + 15.5, top.y + 8}, PointF{top.x, top.y + 15.5}}) {
        EXPECT_EQ(p.layer_cell(p.cell_at(inside)), c.layer[k]) << testing::PrintToString(inside);
      }
      EXPECT_EQ(p.layer_cell(p.cell_at_point(PixelPos64{static_cast<std::int64_t>(top.x),
                                                        static_cast<std::int64_t>(top.y) + 8})),
                c.layer[k]);
    }
    const CellPos from = p.cell_from_layer(c.from);
    EXPECT_EQ(p.layer_cell({from.x + 1, from.y}), c.down_right);
    EXPECT_EQ(p.layer_cell({from.x, from.y + 1}), c.down_left);
    EXPECT_EQ(p.layer_cell({from.x + 1, from.y + 1}), c.below);
    EXPECT_EQ(p.layer_cell({from.x + 1, from.y - 1}), c.right);
  }
}

TEST(StaggeredProjection, LayerCellsAndDiamondsConvertBothWaysEverywhere) {
  for (const StaggerCase& c : kStaggerCases) {
    for (const int width : {1, 2, 5, 6}) {
      const Projection p = Projection::staggered(32, 16, c.stagger, width);
      SCOPED_TRACE(std::string(c.name) + ", width " + std::to_string(width));
      for (int y = -7; y <= 7; ++y) {
        for (int x = -7; x <= 7; ++x) {
          const CellPos cell = p.cell_from_layer({x, y});
          ASSERT_EQ(p.layer_cell(cell), (CellPos{x, y}));
          ASSERT_EQ(p.cell_from_layer(p.layer_cell({x, y})), (CellPos{x, y}));
          // Every cell of the map's width, on any row from 0, has cells >= 0.
          if (x >= 0 && x < width && y >= 0) {
            ASSERT_TRUE(cell.x >= 0 && cell.y >= 0);
          }
        }
      }
    }
  }
}

TEST(StaggeredProjection, PlacesLayerCellsAtIntsLimitsWhereTiledDoes) {
  // Rows, the odd ones shifted: layer cell (x, y)'s top corner is (32x + 16 + 16, 8y) for an odd
  // row; the diamond's numbers are beyond int, its place is not.
  const Projection p = Projection::staggered(32, 16, {Stagger::Axis::Y, false}, 5);
  const double m = kIntMax;
  EXPECT_EQ(p.layer_cell_to_map({kIntMax, kIntMax}), (PointF{32 * m + 32, 8 * m}));
  EXPECT_EQ(p.layer_cell_to_map({kIntMin, kIntMin}), (PointF{32.0 * kIntMin + 16, 8.0 * kIntMin}));
  EXPECT_EQ(p.layer_cell_to_map({3, 2}), (PointF{112, 16}));
}

TEST(StaggeredProjection, RoundsOddTileSizesDownAndKeepsObjectsInMapPixels) {
  const Projection p = Projection::staggered(33, 17, {Stagger::Axis::Y, false}, 4);
  EXPECT_EQ(p.tile_width(), 32);
  EXPECT_EQ(p.tile_height(), 16);
  const PointF step{p.cell_to_map(PointF{1, 0}).x - p.cell_to_map(PointF{0, 0}).x,
                    p.cell_to_map(PointF{1, 0}).y - p.cell_to_map(PointF{0, 0}).y};
  EXPECT_EQ(step, (PointF{16, 8}));
  // Object space is map pixels: a tile object standing on the bottom corner of layer cell
  // (1, 2)'s diamond (top corner (48, 16)) stands on that cell; a point there lies on the cell
  // below it.
  EXPECT_EQ(p.object_to_map(PointF{12.5, -3}), (PointF{12.5, -3}));
  EXPECT_EQ(p.layer_cell(p.object_cell(PointF{48, 32}, true)), (CellPos{1, 2}));
  EXPECT_EQ(p.layer_cell(p.object_cell(PointF{48, 32}, false)), (CellPos{1, 4}));
  const PointF cell = p.object_to_cell(PointF{48, 24});
  EXPECT_EQ(
      p.layer_cell({static_cast<int>(std::floor(cell.x)), static_cast<int>(std::floor(cell.y))}),
      (CellPos{1, 2}));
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
