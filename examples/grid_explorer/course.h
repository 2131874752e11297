// The grid explorer's course, read from a Tiled map: which cells it has, which of them are walls
// and which tile of the demo's sheet each shows. Platform-free and header-only, like layout.h,
// so that the tests read the course the way the program does.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "errors.h"
#include "tiled/tiled_map.h"
#include "types.h"

namespace grid_explorer {

/// The course the explorer plays unless "--course" names another, relative to the working
/// directory (the repository's root). Made by tools/gen_maps (scripts/gen-maps.sh); edit it in
/// Tiled 1.9 or later, which shows its tiles' sub-rectangles of the sheet.
inline constexpr const char* kCourseFile = "examples/grid_explorer/course.tmx";

/// The explorer's cells: a course map's tiles must have this size (the sheet's tiles are drawn at
/// their own size, so another grid would not fit them).
inline constexpr int kCellWidth = 132;
inline constexpr int kCellHeight = 66;

/// A course: `columns` x `rows` cells, each with the sheet tile it shows and whether it is a wall.
struct Course {
  int columns = 0;
  int rows = 0;
  std::vector<std::string> tiles;  ///< the sheet tile of each cell, row by row
  std::vector<bool> walls;         ///< whether each cell is a wall, row by row

  /// Whether `cell` lies on the course.
  bool contains(durmalt::CellPos cell) const {
    return cell.x >= 0 && cell.x < columns && cell.y >= 0 && cell.y < rows;
  }
  /// Whether the course has a wall at `cell` (false off the course).
  bool wall(durmalt::CellPos cell) const { return contains(cell) && walls[index(cell)]; }
  /// The sheet tile shown at `cell`, which must lie on the course.
  const std::string& tile(durmalt::CellPos cell) const { return tiles[index(cell)]; }

 private:
  std::size_t index(durmalt::CellPos cell) const {
    return static_cast<std::size_t>(cell.y) * static_cast<std::size_t>(columns) +
           static_cast<std::size_t>(cell.x);
  }
};

/// Reads a course from the Tiled map at `path`: a finite isometric map of 132 x 66 cells. Each
/// cell shows the tile of the topmost visible tile layer that has one there; that tile's string
/// property "sheet_tile" names the tile of the demo's sheet drawn for it. A cell is a wall when
/// any of its tiles has the bool property "wall" set to true.
///
/// Throws durmalt::LoadError with one line naming the file: what load_tiled_map refuses, an
/// infinite map, cells of another size, a cell without a tile, a tile without "sheet_tile".
inline Course load_course(const std::filesystem::path& path) {
  namespace tiled = durmalt::tiled;
  const tiled::TiledMap map = tiled::load_tiled_map(path);
  const std::string file = path.string();
  if (map.infinite) throw durmalt::LoadError(file, "the course must be a finite map");
  if (map.tile_width != kCellWidth || map.tile_height != kCellHeight) {
    throw durmalt::LoadError(file, "the course's cells are " + std::to_string(map.tile_width) +
                                       " x " + std::to_string(map.tile_height) +
                                       ", the explorer's " + std::to_string(kCellWidth) + " x " +
                                       std::to_string(kCellHeight));
  }
  Course course;
  course.columns = map.width;
  course.rows = map.height;
  const std::size_t cells =
      static_cast<std::size_t>(map.width) * static_cast<std::size_t>(map.height);
  course.tiles.assign(cells, std::string());
  course.walls.assign(cells, false);
  for (const tiled::Layer* layer : map.leaf_layers()) {
    const tiled::TileLayer* tiles = layer->tile_layer();
    if (!tiles || !layer->effective_visible) continue;
    for (int y = 0; y < map.height; ++y) {
      for (int x = 0; x < map.width; ++x) {
        const tiled::TileRef ref = map.tile(tiles->at(x, y));
        if (!ref) continue;
        const tiled::Tile* tile = ref.tileset->tile(ref.id);
        const tiled::Properties none;
        const tiled::Properties& properties = tile ? tile->properties : none;
        const auto sheet_tile = tiled::string_property(properties, "sheet_tile");
        if (!sheet_tile) {
          throw durmalt::LoadError(file, "tile " + std::to_string(ref.id) + " of tileset \"" +
                                             ref.tileset->name +
                                             "\" has no \"sheet_tile\" property");
        }
        const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(map.width) +
                              static_cast<std::size_t>(x);
        course.tiles[i] = *sheet_tile;
        if (tiled::bool_property(properties, "wall").value_or(false)) course.walls[i] = true;
      }
    }
  }
  for (int y = 0; y < map.height; ++y) {
    for (int x = 0; x < map.width; ++x) {
      if (course
              .tiles[static_cast<std::size_t>(y) * static_cast<std::size_t>(map.width) +
                     static_cast<std::size_t>(x)]
              .empty()) {
        throw durmalt::LoadError(file, "cell (" + std::to_string(x) + ", " + std::to_string(y) +
                                           ") of the course has no tile");
      }
    }
  }
  return course;
}

}  // namespace grid_explorer
