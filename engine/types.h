// Shared value types of durmalt: positions, rectangles, colours and map cells.
#pragma once

#include <durmalt/config.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace durmalt {

/// A map cell position: x is the column, y the row.
struct DURMALT_CORE_API CellPos {
  int x = 0;  ///< column, 0 at the map's first column
  int y = 0;  ///< row, 0 at the map's first row
  /// Equal when both coordinates are.
  friend bool operator==(const CellPos&, const CellPos&) = default;
};

/// A fractional map cell position, for things that move between cells: x is the column, y the
/// row, and whole numbers are the centres of cells, so {3, 4} stands in the middle of cell
/// (3, 4) and every point within half a cell of it (along each axis) is on that cell.
struct DURMALT_CORE_API CellPosF {
  double x = 0;  ///< column; whole numbers are cell centres
  double y = 0;  ///< row; whole numbers are cell centres
  /// Equal when both coordinates are.
  friend bool operator==(const CellPosF&, const CellPosF&) = default;
};

/// A point with fractional coordinates, x to the right and y downwards. Its unit is given where
/// it is used (map pixels, viewport pixels, fractional cells).
struct DURMALT_CORE_API PointF {
  double x = 0;  ///< horizontal, growing to the right
  double y = 0;  ///< vertical, growing downwards
  /// Equal when every field is.
  friend bool operator==(const PointF&, const PointF&) = default;
};

/// A screen position in whole pixels from the window's top-left corner, y downwards.
struct DURMALT_CORE_API ScreenPos {
  int x = 0;  ///< pixels right of the window's left edge
  int y = 0;  ///< pixels below the window's top edge
  /// Equal when both coordinates are.
  friend bool operator==(const ScreenPos&, const ScreenPos&) = default;
};

/// A rectangle in pixels: top-left corner (x, y), width w, height h.
struct DURMALT_CORE_API Rect {
  int x = 0;  ///< left edge, pixels
  int y = 0;  ///< top edge, pixels
  int w = 0;  ///< width, pixels
  int h = 0;  ///< height, pixels
  /// Equal when all four values are.
  friend bool operator==(const Rect&, const Rect&) = default;
};

/// A colour, each channel 0 to 255.
struct DURMALT_CORE_API Color {
  std::uint8_t r = 0;    ///< red
  std::uint8_t g = 0;    ///< green
  std::uint8_t b = 0;    ///< blue
  std::uint8_t a = 255;  ///< opacity: 0 transparent, 255 opaque
  /// Equal when all four channels are.
  friend bool operator==(const Color&, const Color&) = default;
};

/// One map cell.
///  - tile: the name of the cell's tile in the tile sheet "tiles"; empty optional = no tile.
///  - wall: marks a wall cell; the drawing code never reads it.
///  - occlusion: darkening fraction 0..1, written by the per-cell drawing path just before the
///    cell is drawn; readers take 0 while it is absent.
struct DURMALT_CORE_API MapCell {
  std::optional<std::string> tile;  ///< the tile's name in the sheet "tiles"; none: no tile
  bool wall = false;                ///< a wall cell; the drawing code never reads it
  std::optional<double> occlusion;  ///< darkening 0..1 for the per-cell path; none reads as 0
};

/// A map: a list of rows, indexed row first (map[y][x]).
using Map = std::vector<std::vector<MapCell>>;

/// The demo's built-in map: 8 rows of 10 cells of "landscapeTiles_067", with four walls of
/// "landscapeTiles_066" at (0, 2), (5, 2), (9, 3) and (9, 7). Every call returns a fresh copy.
DURMALT_CORE_API Map builtin_map();

namespace detail {
/// a / b rounded towards negative infinity, for any signed integer type (b != 0).
template <typename Int>
constexpr Int floor_quotient(Int a, Int b) {
  const Int q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
}  // namespace detail

/// Integer division rounded towards negative infinity, also for negative operands, where C++'s
/// division rounds towards zero. `b` must not be 0. The library's one floor division: every
/// other is this one.
constexpr std::int64_t floor_div64(std::int64_t a, std::int64_t b) {
  return detail::floor_quotient(a, b);
}

/// floor_div64 for ints. `b` must not be 0; the one quotient beyond int's range,
/// INT_MIN / -1, wraps to INT_MIN.
constexpr int floor_div(int a, int b) { return static_cast<int>(floor_div64(a, b)); }

/// floor(v) as an int: the largest int not above v. Values beyond int's range (infinities
/// included) give INT_MIN or INT_MAX, whichever is on their side, and NaN gives 0, so that the
/// conversion is always defined: a point that far off lies beyond every map and window.
inline int floor_to_int(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<int>(std::clamp(std::floor(v), -2147483648.0, 2147483647.0));
}

/// ceil(v) as an int: the smallest int not below v, held within int's range as floor_to_int
/// holds it (NaN gives 0).
inline int ceil_to_int(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<int>(std::clamp(std::ceil(v), -2147483648.0, 2147483647.0));
}

/// Remainder of a by b in 0 .. b-1 for b > 0, also for negative a.
constexpr int floor_mod(int a, int b) {
  const int r = a % b;
  return r < 0 ? r + b : r;
}

/// Rounds to the nearest integer, ties to the even one (2.5 gives 2, 3.5 gives 4).
inline double round_half_even(double v) { return v - std::remainder(v, 1.0); }

/// The pacing delay in milliseconds for a frame whose work took `frame_time` ms, with a frame
/// target of `target` ms: target - round_half_even(frame_time) when frame_time < target, else 0;
/// always within 0 .. target.
inline int frame_delay_ms(double frame_time, int target) {
  if (!(frame_time < target)) return 0;  // also NaN
  if (frame_time <= 0) return target;
  return target - static_cast<int>(round_half_even(frame_time));
}

/// Lower-cases UTF-8 text: every letter that has a simple lower-case form in Unicode, not only
/// A to Z (so "ÄÖ" gives "äö", "Σ" gives "σ"). Bytes that are not valid UTF-8 are kept as they are.
DURMALT_CORE_API std::string to_lower_utf8(std::string_view text);

}  // namespace durmalt
