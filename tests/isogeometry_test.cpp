// Grid arithmetic and the isometric projection, at the backend's start values unless a case says
// otherwise (cell size 132, view offsets 400 and 200).
#include "isogeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace durmalt {

// Lets gtest print cell and screen positions in failure messages. The overloads live in durmalt so
// argument-dependent lookup finds them.
void PrintTo(const CellPos& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
void PrintTo(const ScreenPos& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }

namespace {

// The geometry with a 10 x 8 grid, like the demo's map.
IsometricGeometry demo_geometry() {
  IsometricGeometry g;
  g.cell_size = 132;
  g.view_offset_x = 400;
  g.view_offset_y = 200;
  g.width = 10;
  g.height = 8;
  // The battlefield is indexed [y][x]: 8 rows of 10 cells, matching width 10 and height 8.
  g.battlefield.assign(8, std::vector<IsometricGeometry::GridCell>(10));
  return g;
}

// The cell under a pointer pixel, as the cursor finds it: the pointer is shifted by the view
// offsets before the inverse projection.
CellPos cell_under_pointer(const IsometricGeometry& g, int px, int py) {
  // The x offset is added but the y offset is subtracted before inverting.
  return g.inv_iso_transform(px + g.view_offset_x, py - g.view_offset_y);
}

TEST(IsoTransform, ProjectsCellsAtStartValues) {
  struct Case {
    CellPos cell;
    ScreenPos screen;
  };
  // Screen x is 400 + (x - y) * 66 and screen y is 200 + (x + y) * 33. For example, (9, 7) gives
  // 400 + 2 * 66 = 532 and 200 + 16 * 33 = 728.
  const Case cases[] = {{{0, 0}, {400, 200}}, {{1, 0}, {466, 233}}, {{0, 1}, {334, 233}},
                        {{1, 1}, {400, 266}}, {{9, 0}, {994, 497}}, {{0, 7}, {-62, 431}},
                        {{9, 7}, {532, 728}}, {{-2, -3}, {466, 35}}};
  const IsometricGeometry g = demo_geometry();
  for (const Case& c : cases) {
    EXPECT_EQ(g.iso_transform(c.cell.x, c.cell.y), c.screen) << testing::PrintToString(c.cell);
  }
}

TEST(IsoTransform, FormsTheProductBeforeFloorDivision) {
  IsometricGeometry g = demo_geometry();
  // With an odd cell size the halves and quarters are not whole. For (3, 0), x is 400 + floor(393
  // / 2) = 596 and y is 200 + floor(393 / 4) = 298.
  g.cell_size = 131;
  // -131 floor-divided by 2 is -66; a division towards zero would give a screen x of 335.
  EXPECT_EQ(g.iso_transform(0, 1), (ScreenPos{334, 232}));
  EXPECT_EQ(g.iso_transform(1, 0), (ScreenPos{465, 232}));
  // 3 * 131 / 4 = 98.25: only the product is divided, never cell_size alone (which gives 96).
  EXPECT_EQ(g.iso_transform(3, 0), (ScreenPos{596, 298}));
}

TEST(InvIsoTransform, DirectCallsAtStartValues) {
  struct Case {
    ScreenPos screen;
    CellPos cell;
  };
  const Case cases[] = {{{866, 66}, {0, 0}},
                        {{400, 200}, {-1, 6}},
                        {{800, 600}, {8, 9}},
                        {{0, 0}, {-8, 6}}};  // -800 floor-divided by 132 is -7, then minus 1
  // Here inv_iso_transform gets screen positions as given, without the cursor's offset shift.
  const IsometricGeometry g = demo_geometry();
  for (const Case& c : cases) {
    EXPECT_EQ(g.inv_iso_transform(c.screen.x, c.screen.y), c.cell)
        << testing::PrintToString(c.screen);
  }
}

TEST(InvIsoTransform, DoesNotReadTheVerticalOffset) {
  IsometricGeometry g = demo_geometry();
  // An extreme vertical offset leaves the result unchanged, so the inverse reads only the
  // horizontal offset.
  g.view_offset_y = -5000;
  EXPECT_EQ(g.inv_iso_transform(866, 66), (CellPos{0, 0}));
}

TEST(InvIsoTransform, CursorPixelToCell) {
  struct Case {
    ScreenPos pointer;
    CellPos cell;
  };
  // The pointer (466, 266) becomes inv_iso_transform(866, 66), the first direct case, which is (0,
  // 0). Rows 233 and 232 at x 466 fall on either side of a cell border: (0, 0) against (-1, -1).
  const Case cases[] = {{{466, 266}, {0, 0}},   {{532, 299}, {1, 0}},  {{400, 299}, {0, 1}},
                        {{598, 794}, {9, 7}},   {{400, 200}, {-1, 0}}, {{466, 233}, {0, 0}},
                        {{466, 232}, {-1, -1}}, {{466, 299}, {1, 1}},  {{0, 0}, {-8, 0}}};
  const IsometricGeometry g = demo_geometry();
  for (const Case& c : cases) {
    EXPECT_EQ(cell_under_pointer(g, c.pointer.x, c.pointer.y), c.cell)
        << testing::PrintToString(c.pointer);
  }
}

TEST(InvIsoTransform, CentreOfEveryCellMapsBackAtAnyScroll) {
  // The point cell_size/2 right of and below a cell's projection is the centre of its cursor
  // outline; it must map back to that cell wherever the view has been scrolled, negative cells
  // included.
  for (const auto& [ox, oy] : {std::pair{400, 200}, std::pair{-30, 770}, std::pair{0, 0}}) {
    IsometricGeometry g = demo_geometry();
    g.view_offset_x = ox;
    g.view_offset_y = oy;
    for (int y = -4; y < 12; ++y) {
      for (int x = -4; x < 14; ++x) {
        const ScreenPos p = g.iso_transform(x, y);
        ASSERT_EQ(cell_under_pointer(g, p.x + 66, p.y + 66), (CellPos{x, y}))
            << "offsets " << ox << ", " << oy;
        // A cell's projected corner point itself belongs to the neighbour at x - 1, not to the
        // cell.
        ASSERT_EQ(cell_under_pointer(g, p.x, p.y), (CellPos{x - 1, y}));
      }
    }
  }
}

TEST(ScreenToCell, IsTheCursorsCellAndTheInverseOfTheBoxAtAnyScroll) {
  for (const auto& [ox, oy] : {std::pair{400, 200}, std::pair{-30, 770}, std::pair{0, 0}}) {
    // The size 33 is odd, so size / 2 truncates to 16 and the centre is not exact.
    for (const int size : {132, 64, 33}) {
      IsometricGeometry g = demo_geometry();
      g.cell_size = size;
      g.view_offset_x = ox;
      g.view_offset_y = oy;
      SCOPED_TRACE("offsets " + std::to_string(ox) + ", " + std::to_string(oy) + ", size " +
                   std::to_string(size));
      for (int y = -4; y < 12; ++y) {
        for (int x = -4; x < 14; ++x) {
          const CellPos cell{x, y};
          ASSERT_EQ(g.cell_to_screen(cell), g.iso_transform(x, y));
          ASSERT_EQ(g.screen_to_cell(g.cell_center(cell)), cell);
          const ScreenPos box = g.cell_to_screen(cell);
          ASSERT_EQ(g.cell_center(cell), (ScreenPos{box.x + size / 2, box.y + size / 2}));
        }
      }
      // Any pixel: the cell the cursor outlines for a pointer there.
      for (int py = -50; py < 650; py += 7) {
        for (int px = -50; px < 850; px += 5) {
          ASSERT_EQ(g.screen_to_cell({px, py}), cell_under_pointer(g, px, py)) << px << ", " << py;
        }
      }
    }
  }
}

TEST(ScreenToCell, DoesNotOverflowAtTheEdgesOfInt) {
  IsometricGeometry g = demo_geometry();
  g.view_offset_x = -2147483647 - 1;
  g.view_offset_y = 2147483647;
  // (2^31 - 1) - (-2^31) = 2^32 - 1 pixels right of the origin, 2^32 - 1 above it.
  const CellPos far = g.screen_to_cell({2147483647, -2147483647 - 1});
  EXPECT_EQ(far, (CellPos{-32537633, -97612894}));
}

TEST(Distance, EuclideanAndComponents) {
  const IsometricGeometry g = demo_geometry();
  EXPECT_DOUBLE_EQ(g.get_distance({0, 0}, {3, 4}), 5.0);
  EXPECT_DOUBLE_EQ(g.get_distance({3, 4}, {0, 0}), 5.0);
  EXPECT_DOUBLE_EQ(g.get_distance({7, -2}, {7, -2}), 0.0);
  EXPECT_DOUBLE_EQ(g.get_distance({1, 1}, {2, 2}), std::sqrt(2.0));
  EXPECT_DOUBLE_EQ(g.get_distance({-8, 0}, {0, 0}), 8.0);
  // The components are absolute differences, so the order of the two cells does not matter.
  EXPECT_EQ(g.get_distance_components({3, 1}, {0, 5}), (std::pair{3, 4}));
  EXPECT_EQ(g.get_distance_components({0, 5}, {3, 1}), (std::pair{3, 4}));
}

TEST(FindNeighbors, ListsInOrderAndClipsToTheGrid) {
  struct Case {
    const char* name;
    CellPos cell;
    std::vector<CellPos> neighbors;
  };
  // Neighbours come in x-major order: x - 1 before x before x + 1, and y ascending within each.
  // They are clipped to the grid and never include the cell itself. A cell one step outside still
  // gets its in-grid neighbours; a cell two steps outside gets none.
  const Case cases[] = {
      {"top-left corner", {0, 0}, {{0, 1}, {1, 0}, {1, 1}}},
      {"bottom-right corner", {9, 7}, {{8, 6}, {8, 7}, {9, 6}}},
      {"inside", {5, 5}, {{4, 4}, {4, 5}, {4, 6}, {5, 4}, {5, 6}, {6, 4}, {6, 5}, {6, 6}}},
      {"just outside", {10, 3}, {{9, 2}, {9, 3}, {9, 4}}},
      {"far outside", {12, 3}, {}},
      {"left edge", {0, 4}, {{0, 3}, {0, 5}, {1, 3}, {1, 4}, {1, 5}}},
  };
  const IsometricGeometry g = demo_geometry();
  for (const Case& c : cases) EXPECT_EQ(g.find_neighbors(c.cell), c.neighbors) << c.name;
}

TEST(GetClosestNeighbor, FirstOfTheNearest) {
  const IsometricGeometry g = demo_geometry();
  // The first cell at the least distance wins, so ties are settled by list order. From the
  // neighbours of (5, 5), (4, 5) wins at distance 1 because (4, 4) is at distance sqrt 2. An empty
  // list gives no cell.
  EXPECT_EQ(g.get_closest_neighbor({{0, 1}, {1, 0}, {1, 1}}, {2, 2}), (CellPos{1, 1}));
  EXPECT_EQ(g.get_closest_neighbor({{0, 1}, {1, 0}}, {1, 1}), (CellPos{0, 1}));
  EXPECT_EQ(g.get_closest_neighbor({{1, 0}, {0, 1}}, {1, 1}), (CellPos{1, 0}));
  EXPECT_EQ(g.get_closest_neighbor(g.find_neighbors({5, 5}), {5, 5}), (CellPos{4, 5}));
  EXPECT_EQ(g.get_closest_neighbor({{9, 9}, {3, 3}}, {3, 3}), (CellPos{3, 3}));
  EXPECT_EQ(g.get_closest_neighbor({}, {0, 0}), std::nullopt);
}

TEST(GetDirection, CodesOfTheEightNeighboursAndOtherPairs) {
  struct Case {
    CellPos to;
    int code;
  };
  // Each of the eight neighbours of (2, 2) has its own code from 1 to 8. The cell itself and cells
  // that are not neighbours also give 1, the same code as (2, 3).
  const Case cases[] = {
      {{1, 1}, 4}, {{1, 2}, 3}, {{1, 3}, 2}, {{2, 1}, 5}, {{2, 3}, 1}, {{3, 1}, 6},
      {{3, 2}, 7}, {{3, 3}, 8}, {{2, 2}, 1}, {{4, 2}, 1}, {{0, 0}, 1}, {{2, 5}, 1},
  };
  const IsometricGeometry g = demo_geometry();
  for (const Case& c : cases) {
    EXPECT_EQ(g.get_direction({2, 2}, c.to), c.code) << "to " << testing::PrintToString(c.to);
  }
}

TEST(MinStepsToTarget, BreadthFirstOverTheGrid) {
  struct Case {
    const char* name;
    int width, height;
    CellPos start, target;
    int steps;
  };
  const Case cases[] = {
      {"corner to corner", 10, 8, {0, 0}, {9, 7}, 16},
      {"along the top row", 10, 8, {0, 0}, {9, 0}, 9},
      {"inside", 10, 8, {0, 0}, {3, 4}, 7},
      {"to itself", 10, 8, {2, 2}, {2, 2}, 0},
      {"target outside", 10, 8, {0, 0}, {10, 0}, -1},
      {"start just outside", 10, 8, {-1, 0}, {3, 2}, 6},
      {"start far outside", 10, 8, {-5, 0}, {0, 0}, -1},
      {"start outside equals target", 10, 8, {-5, -5}, {-5, -5}, 0},
      {"empty grid, same cell", 0, 0, {1, 1}, {1, 1}, 0},
      {"empty grid, other cell", 0, 0, {0, 0}, {0, 1}, -1},
      {"zero width", 0, 8, {0, 0}, {0, 1}, -1},
      {"zero height", 10, 0, {0, 0}, {1, 0}, -1},
      {"negative size", -3, -3, {0, 0}, {1, 0}, -1},
  };
  for (const Case& c : cases) {
    IsometricGeometry g = demo_geometry();
    g.width = c.width;
    g.height = c.height;
    EXPECT_EQ(g.min_steps_to_target(c.start, c.target), c.steps) << c.name;
  }
}

TEST(MinStepsToTarget, ManhattanDistanceBetweenAnyTwoCellsAndWallsIgnored) {
  // Width and height shrink to 5 x 4 while the battlefield keeps its 8 x 10 cells.
  IsometricGeometry g = demo_geometry();
  g.width = 5;
  g.height = 4;
  for (auto& row : g.battlefield) {
    // Every cell is made unwalkable, yet each pair still gets its Manhattan distance, so
    // walkability is not consulted.
    for (auto& cell : row) cell.walkable = false;
  }
  for (int sy = 0; sy < 4; ++sy) {
    for (int sx = 0; sx < 5; ++sx) {
      for (int ty = 0; ty < 4; ++ty) {
        for (int tx = 0; tx < 5; ++tx) {
          ASSERT_EQ(g.min_steps_to_target({sx, sy}, {tx, ty}),
                    std::abs(tx - sx) + std::abs(ty - sy));
        }
      }
    }
  }
}

TEST(NearWall, LooksAtTheNeighboursOnly) {
  struct Case {
    const char* name;
    std::vector<CellPos> walls;
    CellPos position;
    bool near;
  };
  // Only the eight neighbours, clipped to the grid, are looked at; the cell's own wall does not
  // count. A cell one step outside sees walls on the grid's edge.
  const Case cases[] = {
      {"no walls", {}, {5, 5}, false},
      {"own cell is a wall", {{5, 5}}, {5, 5}, false},
      {"diagonal neighbour", {{6, 6}}, {5, 5}, true},
      {"two cells away", {{7, 5}}, {5, 5}, false},
      {"corner sees its diagonal", {{1, 1}}, {0, 0}, true},
      {"corner does not see beyond", {{2, 0}, {0, 2}, {2, 2}}, {0, 0}, false},
      {"outside, wall on the edge", {{9, 3}}, {10, 3}, true},
  };
  for (const Case& c : cases) {
    IsometricGeometry g = demo_geometry();
    for (const CellPos w : c.walls) g.battlefield[w.y][w.x].walkable = false;
    EXPECT_EQ(g.near_wall(c.position), c.near) << c.name;
  }
}

TEST(NearWall, MissingBattlefieldCellsCountAsWalkable) {
  IsometricGeometry g = demo_geometry();
  // The battlefield is cut below the grid's size. Neighbours whose cells are not held are counted
  // as walkable instead of being read.
  g.battlefield.assign(2, std::vector<IsometricGeometry::GridCell>(10));  // rows 0 and 1 only
  g.battlefield[1].resize(3);                                             // a short row
  g.battlefield[1][2].walkable = false;
  EXPECT_FALSE(g.near_wall({5, 5}));  // every neighbour lies beyond the held rows
  EXPECT_FALSE(g.near_wall({5, 1}));  // row 1 holds no cell at x 4..6
  EXPECT_TRUE(g.near_wall({3, 2}));   // (2, 1) is held and is a wall
  // With no battlefield at all, nothing counts as near a wall.
  g.battlefield.clear();
  EXPECT_FALSE(g.near_wall({0, 0}));
}

TEST(CalculateCoordinates, SelectsWithoutShiftUnlessLocked) {
  IsometricGeometry g = demo_geometry();
  g.cell_selected = {42, 43};
  g.input_lock = true;
  // While input is locked, the selection does not move.
  g.calculate_coordinates({466, 266});
  EXPECT_EQ(g.cell_selected, (CellPos{42, 43}));
  g.input_lock = false;
  g.calculate_coordinates({466, 266});
  // Unlocked, the selection becomes inv_iso_transform of the point unshifted, (0, 6). The cursor
  // at the same pixel shows (0, 0).
  EXPECT_EQ(g.cell_selected, (CellPos{0, 6}));
  EXPECT_EQ(cell_under_pointer(g, 466, 266), (CellPos{0, 0}));  // what the cursor shows there
}

}  // namespace
}  // namespace durmalt
