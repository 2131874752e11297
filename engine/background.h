// The pre-rendered background of GraphicsBackend::create_background, decided once for every
// backend: its size, the part of it a window needs, and which tile goes where in what order. A
// backend only blits the tiles it is told of onto an image of its own.
#pragma once

#include <durmalt/config.h>

#include <functional>
#include <string>
#include <utility>

#include "isogeometry.h"
#include "tilemanager.h"
#include "types.h"

namespace durmalt {

/// What a background was made from (a copy of the map, the sheet's name and the view's cell size
/// and offsets at the time), so that the backend can make more of it when the window grows.
///
/// The whole background is width() x height() pixels, black where no tile lies (see
/// background_edge); each cell's tile is blitted with its right edge at iso_x + cell_size and
/// its bottom edge at iso_y + cell_size, rows first, then columns, both ascending, so that later
/// cells cover earlier ones. A backend keeps only the part from the top-left corner that the
/// window covers (kept_size): a map of any size costs one window's worth of image and blits.
class DURMALT_CORE_API BackgroundPlan {
 public:
  /// Receives one tile to blit: its rectangle in the sheet image and where its top-left corner
  /// goes in the background, in the background's pixels.
  using Blit = std::function<void(const Rect& tile, int left, int top)>;

  /// The background of `map` drawn with the tile sheet `sheet_name` at `view`'s cell size and
  /// offsets. Copies the map.
  BackgroundPlan(const Map& map, std::string sheet_name, const IsometricGeometry& view);

  /// The whole background's width in pixels (clamped to the int range).
  int width() const { return width_; }
  /// The whole background's height in pixels (clamped to the int range).
  int height() const { return height_; }
  /// Whether the background has no pixel (a map without rows or columns).
  bool empty() const { return width_ <= 0 || height_ <= 0; }
  /// The name of the tile sheet the background is drawn with.
  const std::string& sheet_name() const { return sheet_name_; }

  /// The part of the background to keep for an area of area_width x area_height pixels at the
  /// window's top-left corner: the area, cut to the whole background.
  std::pair<int, int> kept_size(int area_width, int area_height) const;
  /// Whether a kept part of kept_width x kept_height leaves some of an area of area_width x
  /// area_height uncovered that the whole background would cover: then the backend makes the
  /// part for the larger area.
  bool needs_more(int kept_width, int kept_height, int area_width, int area_height) const;

  /// Calls `blit` for every cell whose tile (found in `tiles`, of positive size) can touch the
  /// part (0, 0, kept_width, kept_height), in the order given above. Cells left out cannot
  /// touch it, so the part is the same as that part of a whole build.
  void for_each_tile(const TileManager& tiles, int kept_width, int kept_height,
                     const Blit& blit) const;

 private:
  Map map_;
  std::string sheet_name_;
  IsometricGeometry view_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace durmalt
