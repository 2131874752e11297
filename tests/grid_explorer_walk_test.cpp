// The grid explorer's walking rules and course layout, without a window: the course read from its
// Tiled map, the paths its knight takes around walls, and where its tiles land under the pointer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>
#include <utility>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "../examples/grid_explorer/course.h"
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

// The explorer's own course, read once from its map in the source tree.
const grid_explorer::Course& the_course() {
  static const grid_explorer::Course course =
      grid_explorer::load_course(DURMALT_SOURCE_DIR "/examples/grid_explorer/course.tmx");
  return course;
}

IsometricGeometry course() {
  IsometricGeometry grid;
  grid_explorer::set_course(grid, the_course());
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

TEST_P(PlanWalk, TakesTheCheapestWayWithoutCuttingCorners) {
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

// The cheapest cost of a walk from `start` to every cell, by a plain Dijkstra over the rules
// the knight walks by (a step along a row or column 1, a diagonal sqrt(2), no diagonal past a
// wall's corner); infinity where no walk goes. Indexed y * width + x.
std::vector<double> cheapest_from(const IsometricGeometry& grid, CellPos start) {
  const auto open = [&](CellPos c) { return grid_explorer::walkable(grid, c); };
  const auto index = [&](CellPos c) { return static_cast<std::size_t>(c.y * grid.width + c.x); };
  std::vector<double> cost(static_cast<std::size_t>(grid.width * grid.height),
                           std::numeric_limits<double>::infinity());
  std::vector<bool> done(cost.size(), false);
  cost[index(start)] = 0;
  for (;;) {
    std::optional<CellPos> at;
    for (int y = 0; y < grid.height; ++y) {
      for (int x = 0; x < grid.width; ++x) {
        const CellPos c{x, y};
        if (!done[index(c)] && std::isfinite(cost[index(c)]) &&
            (!at || cost[index(c)] < cost[index(*at)])) {
          at = c;
        }
      }
    }
    if (!at) return cost;
    done[index(*at)] = true;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const CellPos next{at->x + dx, at->y + dy};
        if ((dx == 0 && dy == 0) || !open(next)) continue;
        if (dx != 0 && dy != 0 && (!open({next.x, at->y}) || !open({at->x, next.y}))) continue;
        const double step = dx != 0 && dy != 0 ? std::sqrt(2.0) : 1.0;
        cost[index(next)] = std::min(cost[index(next)], cost[index(*at)] + step);
      }
    }
  }
}

TEST(PlanWalk, EveryStepOfEveryWalkOnTheCourseIsAllowedAndTheWalkIsCheapest) {
  const IsometricGeometry grid = course();
  const std::vector<double> cheapest = cheapest_from(grid, grid_explorer::kHome);
  const auto open = [&](CellPos c) { return grid_explorer::walkable(grid, c); };
  for (int ty = 0; ty < grid.height; ++ty) {
    for (int tx = 0; tx < grid.width; ++tx) {
      const CellPos target{tx, ty};
      const auto path = grid_explorer::plan_walk(grid, grid_explorer::kHome, target);
      const double best = cheapest[static_cast<std::size_t>(ty * grid.width + tx)];
      if (!path) {
        EXPECT_TRUE(the_course().wall(target)) << tx << "," << ty;
        EXPECT_FALSE(std::isfinite(best)) << tx << "," << ty << " can be reached";
        continue;
      }
      CellPos at = grid_explorer::kHome;
      double cost = 0;
      for (const CellPos& next : *path) {
        const int dx = next.x - at.x;
        const int dy = next.y - at.y;
        EXPECT_TRUE(std::abs(dx) <= 1 && std::abs(dy) <= 1 && (dx != 0 || dy != 0))
            << at.x << "," << at.y << " to " << next.x << "," << next.y;
        EXPECT_TRUE(open(next)) << next.x << "," << next.y;
        if (dx != 0 && dy != 0) {
          EXPECT_TRUE(open({next.x, at.y}) && open({at.x, next.y}))
              << "a corner cut from " << at.x << "," << at.y;
        }
        cost += dx != 0 && dy != 0 ? std::sqrt(2.0) : 1.0;
        at = next;
      }
      EXPECT_EQ(at, target);
      EXPECT_NEAR(cost, best, 1e-9) << tx << "," << ty;
    }
  }
}

// The course map's walls, as the map shows them: '#' a wall tile, '.' a floor tile.
TEST(CourseLayout, TheWallsOfTheCourseMapAreInTheCourseTheCellsAndTheBattlefield) {
  const std::vector<std::string> expected{
      "...#...", "...#...", "...#.#.", ".#...#.", ".....#.",
  };
  const grid_explorer::Course& c = the_course();
  ASSERT_EQ(c.columns, 7);
  ASSERT_EQ(c.rows, 5);
  const IsometricGeometry grid = course();
  const durmalt::Map map = grid_explorer::course_map(c);
  ASSERT_EQ(map.size(), 5u);
  for (int y = 0; y < c.rows; ++y) {
    for (int x = 0; x < c.columns; ++x) {
      const bool wall = expected[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#';
      EXPECT_EQ(c.wall({x, y}), wall) << x << "," << y;
      const auto& cell = map[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
      EXPECT_EQ(cell.wall, wall);
      EXPECT_EQ(*cell.tile, wall ? "landscapeTiles_066" : "landscapeTiles_067");
      EXPECT_EQ(grid.battlefield[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)].walkable,
                !wall);
    }
  }
  EXPECT_FALSE(c.wall({7, 0})) << "off the course";
  EXPECT_FALSE(c.contains({7, 0}));
  EXPECT_FALSE(c.contains({0, -1}));
  // near_wall looks at the battlefield the course set: home touches no wall, (2, 2) touches two.
  EXPECT_FALSE(grid.near_wall(grid_explorer::kHome));
  EXPECT_TRUE(grid.near_wall({2, 2}));
}

// ---- courses of other maps ----

namespace fs = std::filesystem;

// A course map of 132 x 66 cells (unless `cells` says otherwise) whose layers are given as
// <layer> elements, with a tileset of the demo's sheet: tile 0 floor, tile 1 wall, tile 2 a
// floor marked "wall" false, tile 3 a tile without "sheet_tile".
std::string course_tmx(int width, int height, const std::string& layers,
                       const std::string& cells = R"(tilewidth="132" tileheight="66")",
                       const std::string& extra = {}) {
  const std::string sheet = DURMALT_SOURCE_DIR "/assets/tiles/landscapeTiles_sheet.png";
  const std::string image = R"(<image width="400" height="266" source=")" + sheet + R"("/>)";
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<map version="1.8" orientation="isometric" width=")" +
         std::to_string(width) + R"(" height=")" + std::to_string(height) + "\" " + cells + extra +
         R"(>
 <tileset firstgid="1" name="course" tilewidth="132" tileheight="165" tilecount="4" columns="0">
  <tile id="0"><properties><property name="sheet_tile" value="landscapeTiles_067"/></properties>)" +
         image + R"(</tile>
  <tile id="1"><properties><property name="sheet_tile" value="landscapeTiles_066"/>
   <property name="wall" type="bool" value="true"/></properties>)" +
         image + R"(</tile>
  <tile id="2"><properties><property name="sheet_tile" value="landscapeTiles_068"/>
   <property name="wall" type="bool" value="false"/></properties>)" +
         image + R"(</tile>
  <tile id="3"><properties><property name="height" type="int" value="2"/></properties>)" +
         image + R"(</tile>
 </tileset>
)" + layers +
         "</map>\n";
}

std::string csv_layer(const std::string& name, int width, int height, const std::string& csv,
                      const std::string& extra = {}) {
  return R"( <layer name=")" + name + R"(" width=")" + std::to_string(width) + R"(" height=")" +
         std::to_string(height) + "\"" + extra + R"(><data encoding="csv">)" + csv +
         "</data></layer>\n";
}

// A course map written to a temporary file, removed with the object.
struct CourseFile {
  CourseFile(const std::string& name, const std::string& text)
      : path(fs::temp_directory_path() /
             ("course_test_" + std::to_string(getpid()) + "_" + name + ".tmx")) {
    std::ofstream(path) << text;
  }
  ~CourseFile() {
    std::error_code ec;
    fs::remove(path, ec);
  }
  CourseFile(const CourseFile&) = delete;
  CourseFile& operator=(const CourseFile&) = delete;
  fs::path path;
};

TEST(LoadCourse, WallsFollowTheWallPropertyOfTheTilesOfEveryVisibleLayer) {
  // Ground: floor, wall, floor marked not a wall; top: a wall over (0, 1), a floor over (1, 1)
  // (the ground's wall under it still counts), and a hidden layer of walls that does not.
  const std::string layers = csv_layer("ground", 3, 2, "1,2,3,1,2,3") +
                             csv_layer("top", 3, 2, "0,0,0,2,1,0") +
                             csv_layer("hidden", 3, 2, "2,2,2,2,2,2", R"( visible="0")");
  const CourseFile file("layers", course_tmx(3, 2, layers));
  const grid_explorer::Course c = grid_explorer::load_course(file.path);
  ASSERT_EQ(c.columns, 3);
  ASSERT_EQ(c.rows, 2);
  const std::vector<std::string> walls{".#.", "##."};
  const std::vector<std::vector<std::string>> tiles{
      {"landscapeTiles_067", "landscapeTiles_066", "landscapeTiles_068"},
      {"landscapeTiles_066", "landscapeTiles_067", "landscapeTiles_068"}};
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(c.wall({x, y}),
                walls[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#')
          << x << "," << y;
      EXPECT_EQ(c.tile({x, y}), tiles[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)])
          << x << "," << y;
    }
  }
}

struct BadCourse {
  const char* name;
  std::string text;
  std::string message;  // after "<file>: "
};

class LoadCourseFails : public testing::TestWithParam<BadCourse> {};

TEST_P(LoadCourseFails, WithOneLineNamingTheFile) {
  const BadCourse& c = GetParam();
  const CourseFile file(c.name, c.text);
  try {
    grid_explorer::load_course(file.path);
    FAIL() << "no error";
  } catch (const durmalt::LoadError& e) {
    EXPECT_EQ(std::string(e.what()), file.path.string() + ": " + c.message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadCourseFails,
    testing::Values(
        BadCourse{
            "OtherCellSize",
            course_tmx(2, 1, csv_layer("ground", 2, 1, "1,1"), R"(tilewidth="64" tileheight="32")"),
            "the course's cells are 64 x 32, the explorer's 132 x 66"},
        BadCourse{"Infinite",
                  course_tmx(2, 1,
                             R"( <layer name="ground" width="2" height="1"><data encoding="csv">)"
                             R"(<chunk x="0" y="0" width="2" height="1">1,1</chunk></data></layer>)"
                             "\n",
                             R"(tilewidth="132" tileheight="66")", R"( infinite="1")"),
                  "the course must be a finite map"},
        BadCourse{"CellWithoutTile", course_tmx(2, 2, csv_layer("ground", 2, 2, "1,1,0,1")),
                  "cell (0, 1) of the course has no tile"},
        BadCourse{"TileWithoutSheetTile", course_tmx(2, 1, csv_layer("ground", 2, 1, "1,4")),
                  "tile 3 of tileset \"course\" has no \"sheet_tile\" property"}),
    [](const testing::TestParamInfo<BadCourse>& info) { return std::string(info.param.name); });

// The face of a tile drawn by render_tile at tile_anchor(cell) lies where the pointer mapping of
// the cursor finds that cell, also after the view has scrolled.
TEST(CourseLayout, APointerOnATilesFaceSelectsThatTilesCell) {
  for (const auto& [dx, dy] : {std::pair{0, 0}, std::pair{-30, 20}}) {
    IsometricGeometry grid = course();
    grid.view_offset_x = grid_explorer::kViewOffsetX + dx;
    grid.view_offset_y = grid_explorer::kViewOffsetY + dy;
    for (int y = 0; y < grid.height; ++y) {
      for (int x = 0; x < grid.width; ++x) {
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
