// Shared value types of durmalt: positions, rectangles, colours and map cells.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace durmalt {

/// A map cell position: x is the column, y the row.
struct CellPos {
  int x = 0;
  int y = 0;
  friend bool operator==(const CellPos&, const CellPos&) = default;
};

/// A screen position in whole pixels from the window's top-left corner, y downwards.
struct ScreenPos {
  int x = 0;
  int y = 0;
  friend bool operator==(const ScreenPos&, const ScreenPos&) = default;
};

/// A rectangle in pixels: top-left corner (x, y), width w, height h.
struct Rect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

/// A colour, each channel 0 to 255.
struct Color {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 255;
  friend bool operator==(const Color&, const Color&) = default;
};

/// One map cell.
///  - tile: the name of the cell's tile in the tile sheet "tiles"; empty optional = no tile.
///  - wall: marks a wall cell; the drawing code never reads it.
///  - occlusion: darkening fraction 0..1, written by the per-cell drawing path just before the
///    cell is drawn; readers take 0 while it is absent.
struct MapCell {
  std::optional<std::string> tile;
  bool wall = false;
  std::optional<double> occlusion;
};

/// A map: a list of rows, indexed row first (map[y][x]).
using Map = std::vector<std::vector<MapCell>>;

/// The demo's built-in map: 8 rows of 10 cells of "landscapeTiles_067", with four walls of
/// "landscapeTiles_066" at (0, 2), (5, 2), (9, 3) and (9, 7). Every call returns a fresh copy.
Map builtin_map();

/// Integer division rounded towards negative infinity, also for negative operands.
/// `b` must not be 0.
constexpr int floor_div(int a, int b) {
  const int q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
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
std::string to_lower_utf8(std::string_view text);

}  // namespace durmalt
