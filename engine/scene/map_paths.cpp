#include "map_paths.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace durmalt::tiled {

namespace {

/// What one tile says about the ground it is placed on.
struct Ground {
  bool wall = false;
  std::optional<double> cost;
};

/// The Ground of the tiles that say something about it, per tileset, looked up by GID (flags
/// removed). Kept as a sorted list per tileset rather than a table by id: the ids of an image
/// collection may be sparse and large.
class GroundTable {
 public:
  explicit GroundTable(const TiledMap& map) : map_(map), per_set_(map.tilesets.size()) {
    for (std::size_t s = 0; s < map.tilesets.size(); ++s) {
      for (const Tile& tile : map.tilesets[s].tiles) {
        Ground ground;
        ground.wall = bool_property(tile.properties, "wall").value_or(false);
        ground.cost = float_property(tile.properties, "cost");
        if (ground.wall || ground.cost) per_set_[s].emplace_back(tile.id, ground);
      }
      std::sort(per_set_[s].begin(), per_set_[s].end(),
                [](const auto& a, const auto& b) { return a.first < b.first; });
    }
  }

  /// The Ground of the tile `gid` names; a plain one for GID 0 or a tile that says nothing.
  Ground at(std::uint32_t gid) const {
    const TileRef ref = map_.tile(gid);
    if (!ref) return {};
    const auto& grounds = per_set_[static_cast<std::size_t>(ref.tileset - map_.tilesets.data())];
    const auto it = std::lower_bound(grounds.begin(), grounds.end(), ref.id,
                                     [](const auto& entry, int id) { return entry.first < id; });
    return it != grounds.end() && it->first == ref.id ? it->second : Ground{};
  }
  /// Whether the tile object `object` is an obstacle: its own Bool property `wall` when it has
  /// one, else its tile's.
  bool object_wall(const MapObject& object) const {
    if (const std::optional<bool> own = bool_property(object.properties, "wall")) return *own;
    return at(object.gid).wall;
  }
  /// Whether no tile of the map says anything about the ground.
  bool empty() const {
    for (const auto& grounds : per_set_) {
      if (!grounds.empty()) return false;
    }
    return true;
  }

 private:
  const TiledMap& map_;
  std::vector<std::vector<std::pair<int, Ground>>> per_set_;  ///< by tileset, sorted by id
};

/// Puts the walls and costs of the tiles of every tile layer into `grid` (the map's cells, in
/// the projection's numbers: see path_grid_from_map).
void add_tile_layers(const TiledMap& map, const GroundTable& table, PathGrid& grid) {
  const Projection projection = map.projection();
  const std::size_t cells =
      static_cast<std::size_t>(grid.width()) * static_cast<std::size_t>(grid.height());
  const auto grid_index = [&grid](CellPos c) {
    return static_cast<std::size_t>(c.y) * static_cast<std::size_t>(grid.width()) +
           static_cast<std::size_t>(c.x);
  };

  // Bottom layer first: a cost met later comes from a layer higher up and replaces the earlier
  // one (set_cost also replaces a wall that a cost of 0 or less made). Walls of the `wall`
  // property are put in last, as they hold whatever the layers above say.
  std::vector<bool> walls(cells, false);
  for (const Layer* layer : map.leaf_layers()) {
    const TileLayer* tiles = layer->tile_layer();
    if (tiles == nullptr) continue;
    for (const Chunk& chunk : tiles->chunks) {
      // Only the chunk's cells inside the map: one past its right edge is not the next row's
      // first cell. In 64 bits, as a chunk's position plus its size may pass int's range.
      for (int j = 0; j < chunk.height; ++j) {
        const long long row = static_cast<long long>(chunk.y) + j;
        if (row < 0 || row >= map.height) continue;
        const int y = static_cast<int>(row);
        for (int i = 0; i < chunk.width; ++i) {
          const long long column = static_cast<long long>(chunk.x) + i;
          if (column < 0 || column >= map.width) continue;
          const int x = static_cast<int>(column);
          const std::uint32_t gid =
              chunk.gids[static_cast<std::size_t>(j) * static_cast<std::size_t>(chunk.width) +
                         static_cast<std::size_t>(i)];
          if (gid == 0) continue;
          const Ground ground = table.at(gid);
          const CellPos cell = projection.cell_from_layer({x, y});
          if (ground.wall) walls[grid_index(cell)] = true;
          if (ground.cost) grid.set_cost(cell, *ground.cost);
        }
      }
    }
  }
  for (int y = 0; y < grid.height(); ++y) {
    for (int x = 0; x < grid.width(); ++x) {
      if (walls[grid_index({x, y})]) grid.set_wall({x, y});
    }
  }
}

/// Makes the cell each obstacle among the tile objects stands on (TiledMap::object_cell) a wall.
void add_tile_objects(const TiledMap& map, const GroundTable& table, PathGrid& grid) {
  for (const Layer* layer : map.leaf_layers()) {
    const ObjectLayer* objects = layer->object_layer();
    if (objects == nullptr) continue;
    for (const MapObject& object : objects->objects) {
      if (object.gid != 0 && table.object_wall(object)) grid.set_wall(map.object_cell(object));
    }
  }
}

}  // namespace

PathGrid path_grid_from_map(const TiledMap& map) {
  const Projection projection = map.projection();
  const bool staggered = projection.stagger().axis != Stagger::Axis::None;
  // The grid's size: the map's on an isometric map; on a staggered one, the diamond cells from
  // (0, 0) to the largest the layer's cells have (their extremes lie on the first or last two
  // rows and columns).
  long long grid_w = std::max(map.width, 0);
  long long grid_h = std::max(map.height, 0);
  if (staggered && grid_w > 0 && grid_h > 0) {
    const int w = map.width;
    const int h = map.height;
    grid_w = grid_h = 0;
    for (const int x : {0, std::min(1, w - 1), std::max(w - 2, 0), w - 1}) {
      for (const int y : {0, std::min(1, h - 1), std::max(h - 2, 0), h - 1}) {
        const CellPos c = projection.cell_from_layer({x, y});
        grid_w = std::max<long long>(grid_w, c.x + 1LL);
        grid_h = std::max<long long>(grid_h, c.y + 1LL);
      }
    }
  }
  if (static_cast<double>(grid_w) * static_cast<double>(grid_h) >
      static_cast<double>(PathGrid::kMaxCells)) {
    std::string size = std::to_string(map.width) + " x " + std::to_string(map.height) + " cells";
    if (staggered) {
      size += " (" + std::to_string(grid_w) + " x " + std::to_string(grid_h) + " diamonds)";
    }
    throw LoadError(map.path.string(), size + " are more than a path grid can hold (" +
                                           std::to_string(PathGrid::kMaxCells) + ")");
  }
  PathGrid grid(static_cast<int>(grid_w), static_cast<int>(grid_h));
  // A staggered map's grid is a diamond's bounding box: the diamonds that are not the map's
  // cells are walls.
  if (staggered) {
    for (int y = 0; y < grid.height(); ++y) {
      for (int x = 0; x < grid.width(); ++x) {
        const CellPos layer = projection.layer_cell({x, y});
        if (layer.x < 0 || layer.x >= map.width || layer.y < 0 || layer.y >= map.height) {
          grid.set_wall({x, y});
        }
      }
    }
  }
  const GroundTable table(map);
  if (!table.empty()) add_tile_layers(map, table, grid);
  add_tile_objects(map, table, grid);
  return grid;
}

}  // namespace durmalt::tiled
