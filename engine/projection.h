// The 2:1 isometric projection: every conversion between map cells, map pixels and viewport
// pixels. Platform-free.
#pragma once

#include <durmalt/config.h>

#include <cstdint>

#include "types.h"

namespace durmalt {

/// Where a viewport (a window, a canvas, a part of one) shows the map: a map point, the viewport
/// pixel it lands on and the zoom.
struct DURMALT_CORE_API ViewPlacement {
  /// The map point that lands on the top-left corner of viewport pixel `origin_pixel`.
  PointF origin;
  /// Viewport pixels per map pixel, > 0.
  double scale = 1;
  /// The viewport pixel whose top-left corner shows `origin`.
  ScreenPos origin_pixel{0, 0};
};

/// A point in whole pixels held in 64 bits, for placements beyond int's range.
struct DURMALT_CORE_API PixelPos64 {
  std::int64_t x = 0;  ///< pixels to the right
  std::int64_t y = 0;  ///< pixels downwards
  /// Equal when both coordinates are.
  friend bool operator==(const PixelPos64&, const PixelPos64&) = default;
};

/// How a staggered grid (Tiled's "staggered" maps) names its cells: rows (or columns) of whole
/// diamonds, every other one shifted by half a diamond, so that the map is a rectangle.
struct DURMALT_CORE_API Stagger {
  /// The axis along which every other row or column is shifted.
  enum class Axis {
    None,  ///< not staggered: a plain diamond grid
    X,     ///< columns half a diamond apart, every other one shifted down by half a diamond
    Y      ///< rows half a diamond apart, every other one shifted right by half a diamond
  };
  Axis axis = Axis::None;  ///< None for a plain diamond grid
  /// The shifted rows (columns) are the even ones (0, 2, ...); false: the odd ones.
  bool even = false;
  /// Equal when both fields are.
  friend bool operator==(const Stagger&, const Stagger&) = default;
};

/// The isometric ("diamond") projection of a map grid, and the view of it in a viewport: the one
/// owner of every conversion between the three places a position can be given in:
///  - a cell: a column and a row, whole (CellPos) or fractional;
///  - a map point: pixels of the map's own picture (unscaled, y down);
///  - a viewport point: pixels of a viewport that shows the map at a scroll and zoom.
///
/// One step along a column moves a map point (tile_width / 2, tile_height / 2), one step along
/// a row (-tile_width / 2, tile_height / 2). Fractional cells count from each cell's anchor: a
/// Tiled map anchors a cell at the top corner of its diamond, so that the cell's points are
/// those from (x, y) to (x + 1, y + 1) and its centre is (x + 0.5, y + 0.5); the first version's
/// cells (cell_box) are anchored at the top-left corner of their box. A character's position
/// (CellPosF) counts from cell centres instead: foot_point and position_at convert it.
///
/// A staggered grid (see Stagger) is the same diamonds named differently: its layers store cells
/// by (column, row) of the rectangle, while every conversion here takes and gives the cells of
/// the diamond grid, in which (x + 1, y) is always the diamond down-right and (x, y + 1) the one
/// down-left. layer_cell and cell_from_layer convert between the two; on a plain diamond grid
/// they are the same. Object space is then map pixels, as Tiled keeps it for such maps.
///
/// Sizes may be whole or half pixels (the first version's diamond of an odd cell_size is half a
/// pixel tall); conversions of fractional values are in doubles, the whole-pixel ones
/// (anchor_pixel, cell_at_point) are exact for every int input. None throws.
class DURMALT_CORE_API Projection {
 public:
  /// A projection without a grid (0 x 0 cells): only the conversions between map and viewport
  /// points are meaningful.
  Projection() = default;
  /// A grid of tile_width x tile_height diamonds (> 0) whose cell (0, 0) has the top corner of
  /// its diamond at map point `origin`, shown as `view` says. This is a Tiled map's projection,
  /// with origin (rows * tile_width / 2, 0) (see TiledMap::projection).
  Projection(int tile_width, int tile_height, PointF origin = {}, const ViewPlacement& view = {});
  /// The first version's projection (IsometricGeometry): a diamond cell_size wide (> 0) and
  /// cell_size / 2 tall, centred in a cell_size x cell_size box; the box of cell (0, 0) has its
  /// top-left corner at window pixel `offset` (64 bits: the cursor's inverse works with twice
  /// the view offset), and cells are anchored at their box's corner. Map points are window
  /// pixels.
  static Projection cell_box(int cell_size, PixelPos64 offset);
  /// A staggered grid of `width` columns of tile_width x tile_height diamonds (> 0, each
  /// rounded down to an even number of pixels, as Tiled draws such maps), shown as `view`
  /// says: layer cell (0, 0)'s diamond has the top-left corner of its bounding box at map point
  /// (0, 0) when it is not shifted. The diamond cells are numbered so that the layer cells
  /// (0 .. width - 1, rows >= 0) all have cells >= 0 (see cell_from_layer). `stagger.axis` must
  /// not be None.
  static Projection staggered(int tile_width, int tile_height, Stagger stagger, int width,
                              const ViewPlacement& view = {});

  /// The same grid seen through `view`.
  Projection viewed(const ViewPlacement& view) const;
  /// How the viewport shows the map.
  const ViewPlacement& view() const { return view_; }
  /// The width of a cell's diamond, map pixels.
  double tile_width() const { return static_cast<double>(width2_) / 2; }
  /// The height of a cell's diamond, map pixels.
  double tile_height() const { return static_cast<double>(height2_) / 2; }
  /// How the grid's layers name their cells; Axis::None for a plain diamond grid.
  const Stagger& stagger() const { return stagger_; }

  // Layer cells (how a staggered map's layers store them) and diamond cells.

  /// The diamond cell of layer cell `layer_cell`; the same cell on a plain diamond grid. Exact
  /// for every layer cell whose result fits in int (it wraps beyond).
  CellPos cell_from_layer(CellPos layer_cell) const;
  /// The layer cell of diamond cell `cell`: the inverse of cell_from_layer.
  CellPos layer_cell(CellPos cell) const;
  /// The anchor (cell_to_map) of layer cell `layer_cell`'s diamond, for every layer cell,
  /// including those whose diamond cell lies beyond int's range.
  PointF layer_cell_to_map(CellPos layer_cell) const;

  // Cells and map points.

  /// The map point of a fractional cell position; whole cells give their anchor.
  PointF cell_to_map(PointF cell) const;
  /// The fractional cell position of a map point: the inverse of cell_to_map.
  PointF map_to_cell(PointF point) const;
  /// The cell whose diamond holds map point `point`: map_to_cell rounded towards -infinity, so
  /// that a point on an edge belongs to the cell below it. Not limited to any map; a position
  /// beyond int's range is held at its end, and NaN gives 0 (see floor_to_int).
  CellPos cell_at(PointF point) const;
  /// The map point a character standing at `position` has its foot on: the centre of a cell's
  /// diamond for whole numbers (CellPosF counts from cell centres).
  PointF foot_point(CellPosF position) const;
  /// The inverse of foot_point: the character's position whose foot is at map point `point`.
  CellPosF position_at(PointF point) const;

  // Tiled's object coordinates: map pixels measured along the cells' edges, tile_height of them
  // per cell on both axes, from cell (0, 0)'s anchor; on a staggered grid, map pixels.

  /// The fractional cell position of a point of object space.
  PointF object_to_cell(PointF object_point) const;
  /// The map point of a point of object space.
  PointF object_to_map(PointF object_point) const;
  /// The cell an object stands on, from its position `object_point` (object space). A tile
  /// object (`tile_object`) stands on the point: its image rises from it, so a tile object
  /// snapped to the grid (its point on the bottom corner of a diamond) stands on the cell of that
  /// diamond. Its cell is the one under the map point half a map pixel above its point (the
  /// middle of the image's bottom row), which puts a point on a diamond's lower edges on that
  /// diamond and lets rounding noise in the file's coordinates count for the same cell. Any
  /// other object (a point, or a shape hanging from its top corner) is on the cell that holds its
  /// point, a point on an edge counting for the cell below (cell_at). Both are the cell the
  /// scene's depth order sorts the object by.
  CellPos object_cell(PointF object_point, bool tile_object) const;

  // Map points and viewport points.

  /// The viewport point where map point `point` is shown (fractional viewport pixels).
  PointF map_to_viewport(PointF point) const;
  /// The map point shown at viewport point `point`: the inverse of map_to_viewport.
  PointF viewport_to_map(PointF point) const;
  /// The map point under the centre of viewport pixel `pixel`.
  PointF pixel_to_map(ScreenPos pixel) const;
  /// The cell whose diamond is under the centre of viewport pixel `pixel` (cell_at).
  CellPos cell_at_pixel(ScreenPos pixel) const;

  // Whole pixels, exact.

  /// The anchor of `cell` rounded down to whole map pixels on both axes, exact for every cell:
  /// for cell_box, the top-left corner of the cell's box (IsometricGeometry::iso_transform).
  PixelPos64 anchor_pixel(CellPos cell) const;
  /// The cell whose diamond holds the map point `point` exactly (a pixel's top-left corner, not
  /// its centre); a point on an edge belongs to the cell below it, as in cell_at. The cell is
  /// computed exactly and then narrowed to int, which wraps for a cell beyond int's range.
  CellPos cell_at_point(PixelPos64 point) const;

 private:
  std::int64_t width2_ = 0;   ///< the diamond's width in half pixels
  std::int64_t height2_ = 0;  ///< the diamond's height in half pixels
  PointF origin_;             ///< cell (0, 0)'s anchor, map pixels
  PointF corner_;             ///< the diamond's top corner from its cell's anchor, in cells
  PixelPos64 origin4_;        ///< origin_ in quarter pixels, rounded down
  PixelPos64 corner4_;        ///< corner_ in quarter pixels
  /// cell_from_layer in 64 bits, before narrowing (the shift included).
  PixelPos64 lattice_of(CellPos layer_cell) const;

  ViewPlacement view_;
  Stagger stagger_;
  /// Staggered grids: what cell_from_layer adds to the second diamond coordinate, so that the
  /// layer's cells from column 0 on have cells >= 0.
  std::int64_t lattice_shift_ = 0;
};

// Inline: the map renderer places every tile it draws through it.
inline PointF Projection::cell_to_map(PointF cell) const {
  const double half_w = static_cast<double>(width2_) / 4;
  const double half_h = static_cast<double>(height2_) / 4;
  return {origin_.x + (cell.x - cell.y) * half_w, origin_.y + (cell.x + cell.y) * half_h};
}

}  // namespace durmalt
