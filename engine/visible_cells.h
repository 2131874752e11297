// Which map cells can show in a window-sized part of a pre-rendered background.
#pragma once

#include <durmalt/config.h>

#include <cstdint>
#include <utility>

#include "isogeometry.h"

namespace durmalt {

/// Where the tiles of one sheet can lie relative to their cell's screen position
/// (iso_transform): the union of every tile's destination rectangle, as offsets from (iso_x,
/// iso_y). The right and bottom edges are exclusive.
struct DURMALT_CORE_API TileReach {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

/// The map cells whose tile can touch the area (0, 0, area_width, area_height) of a picture
/// drawn at the view's cell size and offsets, given where tiles reach from their cell
/// (TileReach). Cell (x, y) is in it exactly when x - y lies in [min_diff, max_diff] and
/// x + y in [min_sum, max_sum]; so the candidates of a whole map are found in time that grows
/// with the area, not with the map. Every cell whose tile touches the area is in it; a few
/// whose tile only comes near it may be too.
class DURMALT_CORE_API VisibleCells {
 public:
  VisibleCells(const IsometricGeometry& view, TileReach reach, int area_width, int area_height);

  /// Rows 0 .. row_count - 1 cut to those that hold a candidate: [first, last], empty when
  /// first > last.
  std::pair<int, int> rows(int row_count) const;
  /// Columns 0 .. row_length - 1 of row `y` cut to the candidates: [first, last], empty when
  /// first > last.
  std::pair<int, int> columns(int y, int row_length) const;
  /// Whether cell (x, y) is a candidate.
  bool contains(int x, int y) const;

  std::int64_t min_diff = 0;  ///< smallest x - y
  std::int64_t max_diff = -1;
  std::int64_t min_sum = 0;  ///< smallest x + y
  std::int64_t max_sum = -1;
};

}  // namespace durmalt
