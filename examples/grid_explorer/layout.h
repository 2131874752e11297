// The grid explorer's course and screen layout. Platform-free and header-only, so that the tests
// can place their pixel probes with the program's own numbers.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "course.h"
#include "isogeometry.h"
#include "types.h"

namespace grid_explorer {

/// Where the knight stands at start, and where "walk_home" takes it.
inline constexpr durmalt::CellPos kHome{1, 1};

/// View offsets that centre a 7 x 5 course in the 800 x 600 window, with room for the status
/// line above and the buttons below (pixels).
inline constexpr int kViewOffsetX = 268;
inline constexpr int kViewOffsetY = 50;

inline constexpr const char* kTileSheet = "tiles";
inline constexpr const char* kTileSheetPath = "assets/tiles/landscapeTiles_sheet.png";

/// The binding set of conf/grid_explorer/keymap_explorer.json. The explorer keeps its bindings in
/// a folder of their own, so that the demo, which reads every conf/*.json, does not see them.
inline constexpr const char* kBindingFolder = "conf/grid_explorer";
inline constexpr const char* kKeymap = "keymap_explorer";

/// Frames the knight spends on each cell of a walk (50 ms frames).
inline constexpr int kFramesPerStep = 4;

/// One button of the row at the bottom: its label, the action it runs and its rectangle.
struct Button {
  const char* label;
  const char* action;
  durmalt::Rect rect;
};
inline constexpr std::array<Button, 3> kButtons{{
    {"Home", "walk_home", {185, 540, 130, 44}},
    {"Welcome", "show_welcome", {335, 540, 130, 44}},
    {"Quit", "quit", {485, 540, 130, 44}},
}};

/// Gives `geometry` the course: width, height and a battlefield whose walls are not walkable.
inline void set_course(durmalt::IsometricGeometry& geometry, const Course& course) {
  geometry.width = course.columns;
  geometry.height = course.rows;
  geometry.battlefield.assign(
      static_cast<std::size_t>(course.rows),
      std::vector<durmalt::IsometricGeometry::GridCell>(static_cast<std::size_t>(course.columns)));
  for (int y = 0; y < course.rows; ++y) {
    for (int x = 0; x < course.columns; ++x) {
      geometry.battlefield[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)].walkable =
          !course.wall({x, y});
    }
  }
}

/// The course as map cells: each cell's sheet tile, and whether it is a wall.
inline durmalt::Map course_map(const Course& course) {
  durmalt::Map map(static_cast<std::size_t>(course.rows));
  for (int y = 0; y < course.rows; ++y) {
    for (int x = 0; x < course.columns; ++x) {
      durmalt::MapCell cell;
      cell.wall = course.wall({x, y});
      cell.tile = course.tile({x, y});
      map[static_cast<std::size_t>(y)].push_back(cell);
    }
  }
  return map;
}

/// The cell under a window pixel, found the way SDL2Wrapper::draw_cursor finds it: the pixel is
/// shifted by the view offsets before inv_iso_transform.
inline durmalt::CellPos cell_under(const durmalt::IsometricGeometry& geometry,
                                   durmalt::ScreenPos pixel) {
  return geometry.inv_iso_transform(pixel.x + geometry.view_offset_x,
                                    pixel.y - geometry.view_offset_y);
}

/// The cell position to hand render_tile for the map cell `cell`. render_tile puts a tile's
/// bottom edge cell_size/2 below the cell's screen point, while the pre-rendered background,
/// the cursor outline and the sprites take the cell's face to lie cell_size/2 lower. One step
/// down along both axes is exactly cell_size/2 lower in the same screen column (cell_size even),
/// so the tile lands where the knight and the pointer expect it (for tiles as wide as a cell).
inline durmalt::CellPos tile_anchor(durmalt::CellPos cell) { return {cell.x + 1, cell.y + 1}; }

/// Darkening of the tile at `cell` by its distance d from the knight's cell: 0 on that cell,
/// 0.2 for d < 2, 0.5 for d < 3, 0.8 beyond.
inline double tile_occlusion(const durmalt::IsometricGeometry& geometry, durmalt::CellPos cell,
                             durmalt::CellPos knight) {
  if (cell == knight) return 0.0;
  const double d = geometry.get_distance(cell, knight);
  if (d < 2) return 0.2;
  if (d < 3) return 0.5;
  return 0.8;
}

}  // namespace grid_explorer
