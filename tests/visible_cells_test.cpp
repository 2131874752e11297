// VisibleCells against the direct test of every cell's tile rectangle.
#include "visible_cells.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <ostream>
#include <set>
#include <string>
#include <utility>

namespace {

using durmalt::IsometricGeometry;
using durmalt::TileReach;
using durmalt::VisibleCells;

struct Case {
  const char* name;
  int cell_size;
  int offset_x;
  int offset_y;
  TileReach reach;
  int area_w;
  int area_h;
};

// The demo's blit placement (right edge at iso_x + 132, bottom at iso_y + 132, tiles up to
// 132 x 165), the on-screen placement, odd cell sizes whose divisions round, and offsets far
// out on both sides.
const Case kCases[] = {
    {"demo_blit_default_offsets", 132, 400, 200, {-33, -33, 132, 132}, 800, 600},
    {"demo_blit_scrolled_far_left_up", 132, -1000, -990, {0, -33, 132, 132}, 800, 600},
    {"demo_blit_scrolled_far_right_down", 132, 1410, 1200, {0, -33, 132, 132}, 800, 600},
    {"render_tile_placement", 132, 390, 210, {0, -99, 132, 66}, 800, 600},
    {"odd_cell_size", 7, 13, -5, {-2, -11, 7, 7}, 31, 17},
    {"cell_size_one", 1, 3, 2, {0, 0, 1, 1}, 9, 5},
    {"tall_tiles_reach_up", 10, 0, 0, {0, -45, 10, 10}, 25, 12},
    {"one_pixel_area", 6, 1, 1, {0, 0, 6, 6}, 1, 1},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class VisibleCellsTest : public ::testing::TestWithParam<Case> {};

// Whether the union rectangle of the tiles of cell (x, y) touches the area.
bool touches(const IsometricGeometry& view, const Case& c, int x, int y) {
  const durmalt::ScreenPos iso = view.iso_transform(x, y);
  return iso.x + c.reach.right > 0 && iso.x + c.reach.left < c.area_w &&
         iso.y + c.reach.bottom > 0 && iso.y + c.reach.top < c.area_h;
}

TEST_P(VisibleCellsTest, HoldsExactlyTheCellsWhoseTilesTouchTheArea) {
  const Case& c = GetParam();
  IsometricGeometry view;
  view.cell_size = c.cell_size;
  view.view_offset_x = c.offset_x;
  view.view_offset_y = c.offset_y;
  const VisibleCells visible(view, c.reach, c.area_w, c.area_h);

  // Every cell of a wide neighbourhood, negative positions included.
  std::set<std::pair<int, int>> touching;
  for (int y = -120; y <= 120; ++y) {
    for (int x = -120; x <= 120; ++x) {
      const bool expected = touches(view, c, x, y);
      ASSERT_EQ(visible.contains(x, y), expected) << "cell " << x << "," << y;
      if (expected && x >= 0 && y >= 0 && x < 100 && y < 90) touching.emplace(x, y);
    }
  }
  // Walking rows() and columns() over a 100 x 90 map visits the touching cells, in blit order.
  std::set<std::pair<int, int>> walked;
  const auto [first_row, last_row] = visible.rows(90);
  for (int y = first_row; y <= last_row; ++y) {
    const auto [first, last] = visible.columns(y, 100);
    for (int x = first; x <= last; ++x) walked.emplace(x, y);
  }
  EXPECT_EQ(walked, touching);
}

INSTANTIATE_TEST_SUITE_P(Placements, VisibleCellsTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VisibleCells, AnEmptyAreaOrMapHasNoCandidates) {
  IsometricGeometry view;
  const TileReach reach{0, 0, 132, 132};
  const VisibleCells none(view, reach, 0, 600);
  EXPECT_FALSE(none.contains(0, 0));
  const auto [first_row, last_row] = none.rows(8);
  EXPECT_GT(first_row, last_row);

  const VisibleCells some(view, reach, 800, 600);
  const auto [r0, r1] = some.rows(0);
  EXPECT_GT(r0, r1);
  const auto [c0, c1] = some.columns(0, 0);
  EXPECT_GT(c0, c1);
}

TEST(VisibleCells, AHugeMapGivesOnlyAWindowsWorthOfCells) {
  IsometricGeometry view;  // 132, 400, 200
  const VisibleCells visible(view, TileReach{-33, -33, 132, 132}, 800, 600);
  const auto [first_row, last_row] = visible.rows(1 << 20);
  long cells = 0;
  for (int y = first_row; y <= last_row; ++y) {
    const auto [first, last] = visible.columns(y, 1 << 20);
    if (first <= last) cells += last - first + 1;
  }
  // 800 x 600 pixels hold about 800 * 600 / (132 * 66 / 2) = 110 diamonds; the margin of the
  // tallest tile adds a few rows.
  EXPECT_GT(cells, 50);
  EXPECT_LT(cells, 250);
}

struct EdgeCase {
  const char* name;
  int unit;
  std::size_t cells;
  int edge;
};

void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

class BackgroundEdge : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(BackgroundEdge, IsTheRoundedProductTimesSqrt2ClampedToInt) {
  EXPECT_EQ(durmalt::background_edge(GetParam().unit, GetParam().cells), GetParam().edge);
}

constexpr int kIntMax = std::numeric_limits<int>::max();

// The demo's map (10 columns, 8 rows, cells of 132) and maps of millions of cells a side at the
// demo's cell size: 132 x 12 million fits an int, but not times sqrt 2; 132 x 17 million does
// not fit an int at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, BackgroundEdge,
    ::testing::Values(EdgeCase{"DemoWidth", 132, 10, 1867}, EdgeCase{"DemoHeight", 66, 8, 747},
                      EdgeCase{"NoCells", 132, 0, 0}, EdgeCase{"NegativeCellSize", -132, 10, -1867},
                      EdgeCase{"ElevenMillionColumns", 132, 11'000'000, 2'053'438'093},
                      EdgeCase{"SeventeenMillionRows", 66, 17'000'000, 1'586'747'617},
                      EdgeCase{"TwelveMillionColumns", 132, 12'000'000, kIntMax},
                      EdgeCase{"SeventeenMillionColumns", 132, 17'000'000, kIntMax},
                      EdgeCase{"LargestCellSizeAndMap", kIntMax, std::size_t{1} << 40, kIntMax},
                      EdgeCase{"MostNegative", -kIntMax, 1'000, std::numeric_limits<int>::min()}),
    [](const ::testing::TestParamInfo<EdgeCase>& info) { return std::string(info.param.name); });

}  // namespace
