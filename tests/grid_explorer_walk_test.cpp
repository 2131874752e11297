// The grid explorer's walking rules and course layout, without a window: the paths its knight
// takes around walls, and where its tiles land under the pointer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "../examples/grid_explorer/layout.h"
#include "../examples/grid_explorer/walk.h"
#include "isogeometry.h"

namespace durmalt {
inline void PrintTo(const CellPos& c, std::ostream* os) { *os << "(" << c.x << ", " << c.y << ")"; }
}  // namespace durmalt

namespace {

using durmalt::CellPos;
using durmalt::IsometricGeometry;
using Path = std::vector<CellPos>;

// A grid from rows of '.' (floor) and '#' (wall).
IsometricGeometry grid_of(const std::vector<std::string>& rows) {
  IsometricGeometry grid;
  grid.height = static_cast<int>(rows.size());
  grid.width = rows.empty() ? 0 : static_cast<int>(rows[0].size());
  for (const std::string& row : rows) {
    grid.battlefield.emplace_back();
    for (char c : row) grid.battlefield.back().push_back({c != '#'});
  }
  return grid;
}

IsometricGeometry course() {
  IsometricGeometry grid;
  grid_explorer::set_course(grid);
  return grid;
}

struct WalkCase {
  const char* name;
  std::vector<std::string> rows;  // empty: the explorer's course
  CellPos start;
  CellPos target;
  std::optional<Path> path;
};

class PlanWalk : public testing::TestWithParam<WalkCase> {};

TEST_P(PlanWalk, TakesTheShortestWayWithoutCuttingCorners) {
  const WalkCase& c = GetParam();
  const IsometricGeometry grid = c.rows.empty() ? course() : grid_of(c.rows);
  EXPECT_EQ(grid_explorer::plan_walk(grid, c.start, c.target), c.path);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlanWalk,
    testing::Values(
        // The wall column x = 3 (rows 0 to 2) is passed at row 3; (2, 2) -> (3, 3) and
        // (4, 2) -> (5, 1) would cut a wall's corner. At (4, 1) both (5, 0) and (5, 1) are one
        // step from the target; get_closest_neighbor takes (5, 0), nearer in a straight line.
        WalkCase{"AroundTheWallColumn",
                 {},
                 {1, 1},
                 {6, 0},
                 Path{{2, 2}, {2, 3}, {3, 3}, {4, 3}, {4, 2}, {4, 1}, {5, 0}, {6, 0}}},
        WalkCase{"AlreadyThere", {}, {1, 1}, {1, 1}, Path{}},
        WalkCase{"OntoAWall", {}, {1, 1}, {3, 1}, std::nullopt},
        WalkCase{"OffTheCourse", {}, {1, 1}, {7, 0}, std::nullopt},
        WalkCase{
            "DiagonalOnOpenFloor", {"...", "...", "..."}, {0, 0}, {2, 2}, Path{{1, 1}, {2, 2}}},
        WalkCase{"OneWallBesideTheDiagonal", {".#", ".."}, {0, 0}, {1, 1}, Path{{0, 1}, {1, 1}}},
        WalkCase{"TwoWallsCloseTheDiagonal", {".#", "#."}, {0, 0}, {1, 1}, std::nullopt},
        WalkCase{"WalledOff", {".#.", ".#.", ".#."}, {0, 1}, {2, 1}, std::nullopt},
        WalkCase{"FromAWall", {"#.."}, {0, 0}, {2, 0}, std::nullopt}),
    [](const testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

TEST(PlanWalk, EveryStepOfEveryWalkOnTheCourseIsAllowedAndTheWalkIsShortest) {
  const IsometricGeometry grid = course();
  for (int ty = 0; ty < grid.height; ++ty) {
    for (int tx = 0; tx < grid.width; ++tx) {
      const CellPos target{tx, ty};
      const auto path = grid_explorer::plan_walk(grid, grid_explorer::kHome, target);
      if (!path) {
        EXPECT_TRUE(grid_explorer::is_wall(target)) << tx << "," << ty;
        continue;
      }
      const std::vector<int> steps = grid_explorer::steps_to(grid, target);
      EXPECT_EQ(static_cast<int>(path->size()), steps[1 * grid.width + 1]) << tx << "," << ty;
      CellPos at = grid_explorer::kHome;
      for (const CellPos& next : *path) {
        EXPECT_LE(std::abs(next.x - at.x), 1);
        EXPECT_LE(std::abs(next.y - at.y), 1);
        EXPECT_TRUE(grid_explorer::can_step(grid, at, next)) << at.x << "," << at.y;
        at = next;
      }
    }
  }
}

TEST(CourseLayout, TheWallsAreTheCoursesHashMarksInTheMapAndTheBattlefield) {
  const IsometricGeometry grid = course();
  const durmalt::Map map = grid_explorer::course_map();
  ASSERT_EQ(map.size(), 5u);
  int walls = 0;
  for (int y = 0; y < grid_explorer::kRows; ++y) {
    for (int x = 0; x < grid_explorer::kColumns; ++x) {
      const bool wall = grid_explorer::is_wall({x, y});
      walls += wall;
      const auto& cell = map[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
      EXPECT_EQ(cell.wall, wall);
      EXPECT_EQ(*cell.tile, wall ? grid_explorer::kWallTile : grid_explorer::kFloorTile);
      EXPECT_EQ(grid.battlefield[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)].walkable,
                !wall);
    }
  }
  EXPECT_EQ(walls, 7);
  // near_wall looks at the battlefield the course set: home touches no wall, (2, 2) touches two.
  EXPECT_FALSE(grid.near_wall(grid_explorer::kHome));
  EXPECT_TRUE(grid.near_wall({2, 2}));
}

// The face of a tile drawn by render_tile at tile_anchor(cell) lies where the pointer mapping of
// the cursor finds that cell, also after the view has scrolled.
TEST(CourseLayout, APointerOnATilesFaceSelectsThatTilesCell) {
  for (const auto& [dx, dy] : {std::pair{0, 0}, std::pair{-30, 20}}) {
    IsometricGeometry grid = course();
    grid.view_offset_x = grid_explorer::kViewOffsetX + dx;
    grid.view_offset_y = grid_explorer::kViewOffsetY + dy;
    for (int y = 0; y < grid_explorer::kRows; ++y) {
      for (int x = 0; x < grid_explorer::kColumns; ++x) {
        const CellPos anchor = grid_explorer::tile_anchor({x, y});
        const durmalt::ScreenPos point = grid.iso_transform(anchor.x, anchor.y);
        // render_tile puts the tile's bottom edge at point.y + 66; a floor tile (132 x 99) has the
        // centre of its top face 66 pixels above its bottom edge, 66 right of its left edge.
        const durmalt::ScreenPos face{point.x + 66, point.y + 66 - 66};
        EXPECT_EQ(grid_explorer::cell_under(grid, face), (CellPos{x, y})) << x << "," << y;
      }
    }
  }
}

TEST(CourseLayout, TilesDarkenInStepsWithTheirDistanceFromTheKnight) {
  const IsometricGeometry grid = course();
  const CellPos knight{3, 3};
  struct Row {
    CellPos cell;
    double occlusion;
  };
  for (const Row& row : {Row{{3, 3}, 0.0}, Row{{4, 4}, 0.2}, Row{{5, 3}, 0.5}, Row{{5, 5}, 0.5},
                         Row{{6, 3}, 0.8}, Row{{0, 0}, 0.8}}) {
    EXPECT_DOUBLE_EQ(grid_explorer::tile_occlusion(grid, row.cell, knight), row.occlusion)
        << row.cell.x << "," << row.cell.y;
  }
}

}  // namespace
