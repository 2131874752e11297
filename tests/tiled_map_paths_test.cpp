// The walls and costs that a Tiled map's tile properties give its path grid.
#include "scene/map_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "errors.h"

using durmalt::CellPos;
using durmalt::PathGrid;
using namespace durmalt::tiled;

namespace {

Property bool_prop(const std::string& name, bool value) {
  Property p{name, {}};
  p.value.type = PropertyType::Bool;
  p.value.boolean = value;
  return p;
}
Property int_prop(const std::string& name, std::int64_t value) {
  Property p{name, {}};
  p.value.type = PropertyType::Int;
  p.value.integer = value;
  p.value.number = static_cast<double>(value);
  return p;
}
Property float_prop(const std::string& name, double value) {
  Property p{name, {}};
  p.value.type = PropertyType::Float;
  p.value.number = value;
  return p;
}
Property string_prop(const std::string& name, const std::string& value) {
  Property p{name, {}};
  p.value.type = PropertyType::String;
  p.value.text = value;
  return p;
}

// Local tile ids of the test tileset (GID = id + 1) and what their properties say.
enum TileId : std::uint32_t {
  kPlain = 0,        // no properties
  kWall = 1,         // wall = true
  kMud = 2,          // cost = 3 (Int)
  kRoad = 3,         // cost = 0.5 (Float)
  kPit = 4,          // cost = 0
  kFakeWall = 5,     // wall = "true" (a String: ignored)
  kOpenMud = 6,      // wall = false, cost = 2
  kNegative = 7,     // cost = -1
  kWallWithCost = 8  // wall = true, cost = 1
};
std::uint32_t gid(TileId id) { return id + 1; }

Layer tile_layer(const std::string& name, int x, int y, int w, int h,
                 std::vector<std::uint32_t> gids) {
  Layer layer;
  layer.name = name;
  layer.content = TileLayer{{Chunk{x, y, w, h, std::move(gids)}}};
  return layer;
}

/// A 4 x 3 map with one tileset of nine tiles and no layers yet.
TiledMap test_map() {
  TiledMap map;
  map.path = "maps/paths.tmx";
  map.width = 4;
  map.height = 3;
  map.tile_width = 64;
  map.tile_height = 32;
  Tileset set;
  set.first_gid = 1;
  set.name = "ground";
  set.tile_width = 64;
  set.tile_height = 32;
  set.tile_count = 9;
  set.columns = 9;
  set.image = TileImage{"ground.png", 576, 32, std::nullopt};
  const auto tile = [](int id, Properties properties) {
    Tile t;
    t.id = id;
    t.properties = std::move(properties);
    return t;
  };
  set.tiles = {tile(kWall, {bool_prop("wall", true)}),
               tile(kMud, {int_prop("cost", 3)}),
               tile(kRoad, {float_prop("cost", 0.5)}),
               tile(kPit, {int_prop("cost", 0)}),
               tile(kFakeWall, {string_prop("wall", "true")}),
               tile(kOpenMud, {int_prop("cost", 2), bool_prop("wall", false)}),
               tile(kNegative, {float_prop("cost", -1)}),
               tile(kWallWithCost, {int_prop("cost", 1), bool_prop("wall", true)})};
  map.tilesets.push_back(std::move(set));
  return map;
}

/// The grid drawn as rows: '#' a wall, else the cost (1, 2, 3) or 'h' for 0.5.
std::vector<std::string> picture(const PathGrid& grid) {
  std::vector<std::string> rows;
  for (int y = 0; y < grid.height(); ++y) {
    std::string row;
    for (int x = 0; x < grid.width(); ++x) {
      const double c = grid.cost({x, y});
      if (std::isinf(c)) {
        row += '#';
      } else if (c == 0.5) {
        row += 'h';
      } else {
        row += static_cast<char>('0' + static_cast<int>(c));
      }
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(PathGridFromMap, TilePropertiesGiveWallsAndCosts) {
  TiledMap map = test_map();
  const std::uint32_t F = kFlipHorizontal;  // flags do not change what a tile says
  map.layers.push_back(tile_layer("ground", 0, 0, 4, 3,
                                  {gid(kPlain), gid(kWall), gid(kMud), gid(kRoad),  //
                                   gid(kPit), gid(kFakeWall), gid(kOpenMud) | F, gid(kNegative), 0,
                                   gid(kWallWithCost), gid(kMud) | F, gid(kPlain)}));
  EXPECT_EQ(picture(path_grid_from_map(map)), (std::vector<std::string>{"1#3h",  //
                                                                        "#12#",  //
                                                                        "1#31"}));
}

TEST(PathGridFromMap, LayersCombineTopMostCostAndAnyWall) {
  TiledMap map = test_map();
  map.layers.push_back(tile_layer("ground", 0, 0, 4, 3,
                                  {gid(kMud), gid(kMud), gid(kMud), gid(kMud),  //
                                   gid(kMud), gid(kMud), gid(kPit), gid(kMud),  //
                                   gid(kMud), gid(kMud), gid(kMud), gid(kMud)}));
  // A road over the mud decides the cost; a plain tile over mud says nothing, so the mud's cost
  // stays; a road over a pit opens it.
  map.layers.push_back(tile_layer("roads", 0, 0, 4, 3,
                                  {gid(kRoad), gid(kPlain), 0, 0,  //
                                   0, 0, gid(kRoad), 0,            //
                                   0, 0, 0, 0}));
  // Walls count from any layer, also a hidden one in a hidden group, and hold against a road
  // above them.
  Layer group;
  group.name = "collision";
  group.visible = false;
  group.effective_visible = false;
  Layer walls = tile_layer("walls", 0, 0, 4, 3,
                           {0, 0, 0, gid(kWall),  //
                            0, 0, 0, 0,           //
                            gid(kWall), 0, 0, 0});
  walls.visible = false;
  walls.effective_visible = false;
  group.content = GroupLayer{{walls}};
  map.layers.push_back(group);
  map.layers.push_back(tile_layer("bridge", 3, 0, 1, 1, {gid(kRoad)}));
  // A wall prop whose point is cell (0, 0)'s top corner stands on cell (-1, -1), outside the
  // grid: it changes nothing.
  Layer objects;
  objects.name = "props";
  MapObject prop;
  prop.gid = gid(kWall);
  objects.content = ObjectLayer{std::nullopt, DrawOrder::TopDown, {prop}};
  map.layers.push_back(objects);

  EXPECT_EQ(picture(path_grid_from_map(map)), (std::vector<std::string>{"h33#",  //
                                                                        "33h3",  //
                                                                        "#333"}));
}

// Tile objects (props) stand on the cell the scene sorts them by: snapped to the grid, their point
// is the bottom corner of that cell's diamond, (column + 1, row + 1) * tile_height in object space.
TEST(PathGridFromMap, PropsOfWallTilesOrMarkedWallAreObstaclesOnTheirCell) {
  const auto prop = [](double x, double y, std::uint32_t tile, Properties properties = {}) {
    MapObject o;
    o.x = x;
    o.y = y;
    o.gid = tile;
    o.width = 64;
    o.height = 64;
    o.properties = std::move(properties);
    return o;
  };
  const auto snapped = [&](int column, int row, std::uint32_t tile, Properties properties = {}) {
    return prop((column + 1) * 32.0, (row + 1) * 32.0, tile, std::move(properties));
  };
  struct Row {
    const char* name;
    std::vector<MapObject> objects;
    std::vector<std::string> grid;
  };
  MapObject hidden = snapped(0, 1, gid(kWall));
  hidden.visible = false;
  MapObject shape = snapped(0, 2, 0, {bool_prop("wall", true)});
  shape.shape = ObjectShape::Rectangle;
  const Row rows[] = {
      {"a prop of a wall tile", {snapped(1, 0, gid(kWall))}, {"1#11", "1111", "1111"}},
      {"flags do not change what the tile says",
       {snapped(2, 2, gid(kWall) | kFlipHorizontal)},
       {"1111", "1111", "11#1"}},
      {"the object's own wall",
       {snapped(2, 1, gid(kPlain), {bool_prop("wall", true)})},
       {"1111", "11#1", "1111"}},
      {"the object's own wall = false opens a wall tile",
       {snapped(3, 2, gid(kWall), {bool_prop("wall", false)})},
       {"1111", "1111", "1111"}},
      {"a wall written as a string is ignored",
       {snapped(3, 0, gid(kPlain), {string_prop("wall", "true")})},
       {"1111", "1111", "1111"}},
      {"a hidden prop counts", {hidden}, {"1111", "#111", "1111"}},
      {"a shape marked wall is not a tile object", {shape}, {"1111", "1111", "1111"}},
      {"a prop's tile's cost does not count", {snapped(1, 1, gid(kMud))}, {"1111", "1111", "1111"}},
      {"a prop dropped a few pixels up from the corner stays on the cell",
       {prop(3 * 32.0 - 3, 2 * 32.0 - 2, gid(kWall))},
       {"1111", "11#1", "1111"}},
      {"props outside the grid change nothing",
       {snapped(4, 0, gid(kWall)), snapped(-1, 1, gid(kWall)), snapped(1, 3, gid(kWall))},
       {"1111", "1111", "1111"}},
  };
  for (const Row& row : rows) {
    TiledMap map = test_map();
    Layer props;
    props.name = "props";
    props.content = ObjectLayer{std::nullopt, DrawOrder::TopDown, row.objects};
    // In a hidden group, as tile layers of walls may be.
    Layer group;
    group.name = "things";
    group.visible = false;
    group.effective_visible = false;
    group.content = GroupLayer{{props}};
    map.layers.push_back(group);
    EXPECT_EQ(picture(path_grid_from_map(map)), row.grid) << row.name;
  }
}

// An infinite map's grid is its saved rectangle; cells of chunks beyond it are left out, never
// carried into the rectangle (a column past the right edge is not column 0 of the next row).
TEST(PathGridFromMap, InfiniteMapsKeepTheirSavedRectangle) {
  struct Row {
    const char* name;
    std::vector<Layer> layers;
    std::vector<std::string> grid;
  };
  const std::uint32_t W = gid(kWall);
  const std::uint32_t M = gid(kMud);
  const std::uint32_t P = gid(kPlain);
  const Row rows[] = {
      {"chunks over the top-left corner and wholly outside",
       {tile_layer("a", -2, -1, 4, 2, {W, W, W, W, M, M, W, M}),
        tile_layer("b", 100, 100, 1, 1, {W})},
       {"#311", "1111", "1111"}},
      {"a chunk one column past the right edge",
       {tile_layer("a", 2, 0, 3, 3, {P, M, W, M, P, W, P, P, W})},
       {"1113", "1131", "1111"}},
      {"a chunk past the right edge and over the bottom edge",
       {tile_layer("a", 3, 1, 2, 3, {M, W, P, W, W, W})},
       {"1111", "1113", "1111"}},
  };
  for (const Row& row : rows) {
    TiledMap map = test_map();
    map.infinite = true;
    map.layers = row.layers;
    EXPECT_EQ(picture(path_grid_from_map(map)), row.grid) << row.name;
  }
}

TEST(PathGridFromMap, APathFollowsTheRoadAroundTheWalls) {
  TiledMap map = test_map();
  map.width = 5;
  map.height = 3;
  const std::uint32_t W = gid(kWall), M = gid(kMud), R = gid(kRoad), P = gid(kPlain);
  map.layers.push_back(tile_layer("ground", 0, 0, 5, 3,
                                  {P, M, M, M, P,  //
                                   P, W, W, W, P,  //
                                   R, R, R, R, R}));
  const auto path = durmalt::find_path(path_grid_from_map(map), {0, 0}, {4, 0});
  ASSERT_TRUE(path);
  // Across the mud costs 3 + 3 + 3 + 1 = 10; down, along the road and up again 1 + 5 * 0.5 + 1
  // + 1 = 5.5, with no corner cut past the walls.
  EXPECT_EQ(*path, (std::vector<CellPos>{
                       {0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {4, 1}, {4, 0}}));
}

TEST(PathGridFromMap, LargeIdsOfAnImageCollectionCount) {
  TiledMap map = test_map();
  Tileset props;
  props.first_gid = 100;
  props.name = "props";
  props.tile_width = 64;
  props.tile_height = 64;
  props.tile_count = 2;
  Tile rock;
  rock.id = 50000000;  // ids of a collection may be large and sparse
  rock.properties = {bool_prop("wall", true)};
  rock.image = TileImage{"rock.png", 64, 64, std::nullopt};
  Tile moss;
  moss.id = 7;
  moss.properties = {float_prop("cost", 2)};
  moss.image = TileImage{"moss.png", 64, 64, std::nullopt};
  props.tiles = {moss, rock};
  map.tilesets.push_back(props);
  map.layers.push_back(tile_layer("props", 0, 0, 4, 3,
                                  {0, 100 + 50000000, 107, 0,  //
                                   0, 0, 0, 0,                 //
                                   0, 0, 0, gid(kMud)}));
  EXPECT_EQ(picture(path_grid_from_map(map)), (std::vector<std::string>{"1#21",  //
                                                                        "1111",  //
                                                                        "1113"}));
}

// A staggered map's grid is in diamond cells: its bounding box of diamonds, those that are not the
// map's walls, and a step goes to a diamond that touches the cell on the screen.
TEST(PathGridFromMap, AStaggeredMapsGridIsItsDiamonds) {
  TiledMap map = test_map();
  map.orientation = Orientation::Staggered;
  map.stagger = {durmalt::Stagger::Axis::Y, false};
  map.tile_width = 32;
  map.tile_height = 16;
  // Layer cell (1, 1) a wall, (2, 1) mud.
  map.layers.push_back(tile_layer("ground", 0, 0, 4, 3,
                                  {gid(kPlain), gid(kPlain), gid(kPlain), gid(kPlain),  //
                                   gid(kPlain), gid(kWall), gid(kMud), gid(kPlain),     //
                                   gid(kPlain), gid(kPlain), gid(kPlain), gid(kPlain)}));
  const PathGrid grid = path_grid_from_map(map);
  // Rows of the map lie along the diamonds' rising diagonals: row 0 is (0, 3) .. (3, 0).
  EXPECT_EQ(picture(grid), (std::vector<std::string>{"###11",  //
                                                     "##131",  //
                                                     "#1#1#",  //
                                                     "111##",  //
                                                     "#1###"}));
  // Paths on a 5 x 6 map with a wall on layer cell (1, 1), in the layer's cells.
  map.width = 5;
  map.height = 6;
  map.layers.clear();
  std::vector<std::uint32_t> cells(30, gid(kPlain));
  cells[1 * 5 + 1] = gid(kWall);
  map.layers.push_back(tile_layer("ground", 0, 0, 5, 6, cells));
  const PathGrid big = path_grid_from_map(map);
  const durmalt::Projection p = map.projection();
  const auto layer_path = [&](CellPos from, CellPos to) {
    std::vector<CellPos> out;
    const auto path = durmalt::find_path(big, p.cell_from_layer(from), p.cell_from_layer(to));
    if (path) {
      for (const CellPos c : *path) out.push_back(p.layer_cell(c));
    }
    return out;
  };
  // Two rows down is the diamond straight below: one step between (2, 2) and (3, 2), not two
  // along the layer's column.
  EXPECT_EQ(layer_path({2, 1}, {2, 3}), (std::vector<CellPos>{{2, 1}, {2, 3}}));
  // (2, 2) is the diamond right of (1, 2); the step would pass the wall's corner, so the path
  // goes round by the diamond below them both.
  EXPECT_EQ(layer_path({1, 2}, {2, 2}), (std::vector<CellPos>{{1, 2}, {1, 3}, {2, 2}}));
  // Across the map every cell walked is one of the map's, never the wall.
  const std::vector<CellPos> across = layer_path({0, 5}, {4, 0});
  ASSERT_FALSE(across.empty());
  for (const CellPos c : across) {
    EXPECT_TRUE(c.x >= 0 && c.x < 5 && c.y >= 0 && c.y < 6) << c.x << ", " << c.y;
    EXPECT_FALSE(c.x == 1 && c.y == 1) << "through the wall";
  }
}

TEST(PathGridFromMap, TooManyCellsIsALoadErrorNamingTheMap) {
  TiledMap map = test_map();
  map.width = 100000;
  map.height = 100000;
  try {
    path_grid_from_map(map);
    FAIL() << "no error";
  } catch (const durmalt::LoadError& e) {
    EXPECT_EQ(std::string(e.what()),
              "maps/paths.tmx: 100000 x 100000 cells are more than a path grid can hold "
              "(67108864)");
  }
}

}  // namespace
