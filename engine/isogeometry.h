// Grid arithmetic and the 2:1 isometric ("diamond") projection.
#pragma once

#include <durmalt/config.h>

#include <optional>
#include <utility>
#include <vector>

#include "projection.h"
#include "types.h"

namespace durmalt {

/// Arithmetic of the map grid and its isometric view. A mixin: it is a base of every backend
/// (through GraphicsBackend), which sets cell_size and the view offsets; the scroll actions change
/// the offsets in place, and every operation reads the fields afresh at each call.
///
/// Projection: one step along x moves a point cell_size/2 right and cell_size/4 down, one step
/// along y moves it cell_size/2 left and cell_size/4 down; cell (0, 0) lands on
/// (view_offset_x, view_offset_y). All divisions are floor divisions (towards -infinity).
/// Positions are cells (CellPos) or window pixels (ScreenPos); distances are in cells. No
/// operation throws, and only calculate_coordinates changes anything.
///
/// The grid fields (width, height, battlefield, input_lock, cell_selected) are used only by
/// find_neighbors, min_steps_to_target, near_wall and calculate_coordinates. They default to an
/// empty 0 x 0 grid; a host that uses those operations sets them, with battlefield holding
/// `height` rows of `width` cells.
class DURMALT_CORE_API IsometricGeometry {
 public:
  /// Kept for games that pad cells horizontally by it; no operation of the library reads it.
  static constexpr int CELL_PADDING_X = 1;

  /// One cell of the battlefield: whether it can be walked on (false = wall).
  struct GridCell {
    bool walkable = true;  ///< false for a wall
  };
  /// A pointer event for calculate_coordinates: a window position in pixels.
  struct PointerEvent {
    int x = 0;  ///< pixels right of the window's left edge
    int y = 0;  ///< pixels below the window's top edge
  };

  int cell_size = 132;      ///< width of a cell's diamond in pixels, > 0
  int view_offset_x = 400;  ///< horizontal shift of the whole map, pixels
  int view_offset_y = 200;  ///< vertical shift of the whole map, pixels

  int width = 0;                                   ///< columns of the grid
  int height = 0;                                  ///< rows of the grid
  std::vector<std::vector<GridCell>> battlefield;  ///< battlefield[y][x]
  bool input_lock = false;                         ///< while true, calculate_coordinates is a no-op
  CellPos cell_selected{};                         ///< written by calculate_coordinates

  /// The grid's projection at the current cell size and view offsets (Projection::cell_box):
  /// every conversion below is made by it.
  Projection projection() const;
  /// Screen position of cell (x, y) at the current cell size and view offsets.
  ScreenPos iso_transform(int x, int y) const;

  // Placement. Every cell has a box: a cell_size x cell_size square of window pixels whose
  // top-left corner is cell_to_screen(cell). Everything the library draws for a cell is placed
  // in that box:
  //  - sprites (render_sprite at cell_to_screen) fill it;
  //  - the cell's diamond, which the cursor outlines, is centred in it (cell_size wide,
  //    cell_size/2 tall), and screen_to_cell finds the cell whose diamond holds a point;
  //  - the background and render_cell_tile put a tile's bottom-right corner on the box's
  //    bottom-right corner;
  //  - render_tile(x, y) puts a tile's bottom-left corner on the bottom-left corner of the box
  //    of cell (x - 1, y - 1), half a box higher; for tiles as wide as a cell that is
  //    render_cell_tile of cell (x - 1, y - 1).

  /// The top-left corner of the box of `cell`, view offsets included: iso_transform(x, y).
  ScreenPos cell_to_screen(CellPos cell) const;
  /// The centre of the diamond of `cell`: cell_to_screen + (cell_size / 2, cell_size / 2).
  /// screen_to_cell(cell_center(c)) is c.
  ScreenPos cell_center(CellPos cell) const;
  /// The cell whose diamond holds the window pixel `position`, view offsets included (the cell
  /// the cursor outlines for a pointer there). Not clamped to any map: outside the map it is the
  /// cell the grid would have there. Points on a diamond's edge belong to one of the cells that
  /// share it, always the same one.
  CellPos screen_to_cell(ScreenPos position) const;
  /// The cell for a screen position, without any shift by the view offsets (view_offset_y is not
  /// read). The cursor shifts the pointer first; see SDL2Wrapper::draw_cursor.
  CellPos inv_iso_transform(int screen_x, int screen_y) const;
  /// Euclidean distance in cells.
  double get_distance(CellPos position1, CellPos position2) const;
  /// (|dx|, |dy|).
  std::pair<int, int> get_distance_components(CellPos position1, CellPos position2) const;
  /// The up to 8 neighbours inside the width x height grid, dx outer (-1, 0, 1), dy inner.
  std::vector<CellPos> find_neighbors(CellPos coordinates) const;
  /// The first listed position nearest to target_position; nothing for an empty list.
  std::optional<CellPos> get_closest_neighbor(const std::vector<CellPos>& neighbors_list,
                                              CellPos target_position) const;
  /// Direction code 1..8 from a cell to a neighbouring one (1 down-left, turning clockwise on
  /// screen to 8 down); any other pair, including the cell itself, gives 1.
  int get_direction(CellPos initial_coord, CellPos surrounding_coord) const;
  /// Breadth-first step count on the grid (4-connected, walls ignored); -1 when unreachable.
  int min_steps_to_target(CellPos start, CellPos target) const;
  /// Whether a neighbour of `position` is a wall in battlefield. A neighbour that battlefield
  /// does not hold (a battlefield smaller than width x height) counts as walkable.
  bool near_wall(CellPos position) const;
  /// Sets cell_selected to inv_iso_transform(event.x, event.y) unless input_lock is set.
  void calculate_coordinates(PointerEvent event);
};

}  // namespace durmalt
