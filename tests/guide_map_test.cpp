// The guide's map (assets/maps/guide.tmx, written by tools/gen_maps with the tilesets of
// tools/gen_art) as a game reads it: its tilesets found beside it, walls, mud and props that
// block in the map's path grid (path_grid_from_map), and the starts of the knight and the
// villagers on cells they can walk between.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "scene/map_paths.h"
#include "scene/path_grid.h"
#include "tiled/tiled_map.h"

namespace {

using durmalt::CellPos;
using namespace durmalt::tiled;

const std::string kGuideMap = DURMALT_SOURCE_DIR "/assets/maps/guide.tmx";

std::string tile_name(const TiledMap& map, std::uint32_t gid) {
  const TileRef ref = map.tile(gid);
  const Tile* tile = ref ? ref.tileset->tile(ref.id) : nullptr;
  if (tile == nullptr) return {};
  for (const Property& p : tile->properties)
    if (p.name == "name") return p.value.text;
  return {};
}

struct Guide {
  TiledMap map = load_tiled_map(kGuideMap);
  durmalt::PathGrid grid = path_grid_from_map(map);
  std::map<std::string, std::vector<CellPos>> props;  // by the tile's name
  std::set<std::pair<int, int>> prop_cells;
  std::vector<std::pair<std::string, CellPos>> markers;  // point objects

  Guide() {
    for (const Layer* layer : map.leaf_layers()) {
      const ObjectLayer* objects = layer->object_layer();
      if (objects == nullptr) continue;
      for (const MapObject& object : objects->objects) {
        const CellPos cell = map.object_cell(object);
        if (object.gid != 0) {
          props[tile_name(map, object.gid)].push_back(cell);
          prop_cells.insert({cell.x, cell.y});
        } else if (object.shape == ObjectShape::Point) {
          markers.emplace_back(object.name, cell);
        }
      }
    }
  }
};

TEST(GuideMap, HasEveryPropAndOnlyTheBushIsWalkedThrough) {
  const Guide g;
  for (const char* name : {"tree", "crate", "barrel", "well", "bush"}) {
    ASSERT_FALSE(g.props.count(name) == 0) << "no " << name << " on the map";
    for (const CellPos cell : g.props.at(name)) {
      EXPECT_TRUE(g.grid.contains(cell)) << name << " off the map";
      EXPECT_EQ(g.grid.is_wall(cell), std::string(name) != "bush")
          << name << " at (" << cell.x << ", " << cell.y << ")";
    }
  }
}

TEST(GuideMap, HasWallsWaterAndMudThatCostsMore) {
  const Guide g;
  int walls = 0;
  int mud = 0;
  for (int y = 0; y < g.map.height; ++y) {
    for (int x = 0; x < g.map.width; ++x) {
      const CellPos cell{x, y};
      if (g.grid.is_wall(cell) && g.prop_cells.count({x, y}) == 0) ++walls;
      if (!g.grid.is_wall(cell) && g.grid.cost(cell) == 4) ++mud;
    }
  }
  EXPECT_GE(walls, 10) << "walls and water of the tile layers";
  EXPECT_GE(mud, 3);
}

// Each start is on a cell of its own that can be walked on, and the knight can walk to every
// villager: out of the walled yard he starts in, round the walls and props.
TEST(GuideMap, TheKnightAndTheVillagersStartWhereTheyCanMeet) {
  const Guide g;
  std::vector<CellPos> knights;
  std::vector<CellPos> villagers;
  std::set<std::pair<int, int>> taken = g.prop_cells;
  for (const auto& [name, cell] : g.markers) {
    (name == "knight" ? knights : villagers).push_back(cell);
    EXPECT_TRUE(name == "knight" || name == "villager") << name;
    EXPECT_TRUE(g.grid.contains(cell) && !g.grid.is_wall(cell))
        << name << " on (" << cell.x << ", " << cell.y << ")";
    EXPECT_TRUE(taken.insert({cell.x, cell.y}).second)
        << name << " shares (" << cell.x << ", " << cell.y << ")";
  }
  ASSERT_EQ(knights.size(), 1u);
  ASSERT_GE(villagers.size(), 1u);
  for (const CellPos v : villagers) {
    const auto path = durmalt::find_path(g.grid, knights[0], v);
    EXPECT_TRUE(path.has_value()) << "no way to the villager at (" << v.x << ", " << v.y << ")";
  }
}

}  // namespace
