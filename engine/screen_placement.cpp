/*
 * Places pointers, cursor outlines and tiles of the isometric view on the screen, and turns an
 * occlusion into a shade. Sums are done in 64 bits and narrowed to int only once they are known to
 * fit, or, for pointer coordinates, clamped to the int range.
 */
#include "screen_placement.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace durmalt {

namespace {

constexpr std::int64_t kIntMin = std::numeric_limits<int>::min();
constexpr std::int64_t kIntMax = std::numeric_limits<int>::max();

// Saturates at the int range instead of wrapping.
int clamp_to_int(std::int64_t v) { return static_cast<int>(std::clamp(v, kIntMin, kIntMax)); }

bool fits_int(std::int64_t v) { return v >= kIntMin && v <= kIntMax; }

}  // namespace

CellPos pointer_cell(const IsometricGeometry& view, ScreenPos pointer) {
  return view.inv_iso_transform(clamp_to_int(std::int64_t{pointer.x} + view.view_offset_x),
                                clamp_to_int(std::int64_t{pointer.y} - view.view_offset_y));
}

std::optional<std::array<ScreenPos, 5>> cursor_outline(const IsometricGeometry& view, CellPos cell,
                                                       int area_width, int area_height) {
  const PixelPos64 iso = view.projection().anchor_pixel(cell);
  // With cell_size 64, h is 32 and q is 16. The diamond's corners are (x, iso.y+32), (x+32,
  // iso.y+48), (x+64, iso.y+32) and (x+32, iso.y+16).
  const std::int64_t h = floor_div(view.cell_size, 2);
  const std::int64_t q = floor_div(view.cell_size, 4);
  const std::int64_t left = iso.x;
  const std::int64_t right = iso.x + view.cell_size;
  const std::int64_t middle_y = iso.y + h;
  // Lines include both ends, so a corner on the area's last row or column still draws.
  if (right < 0 || left >= area_width || middle_y + q < 0 || middle_y - q >= area_height) {
    return std::nullopt;
  }
  // The outline touches the area, so every corner lies within a cell of it, well inside int.
  const auto at = [](std::int64_t x, std::int64_t y) {
    return ScreenPos{static_cast<int>(x), static_cast<int>(y)};
  };
  return std::array<ScreenPos, 5>{at(left, middle_y), at(iso.x + h, middle_y + q),
                                  at(right, middle_y), at(iso.x + h, middle_y - q),
                                  at(left, middle_y)};
}

std::optional<Rect> tile_destination(const IsometricGeometry& view, const Rect& tile, int x,
                                     int y) {
  if (tile.w <= 0 || tile.h <= 0) return std::nullopt;
  const PixelPos64 iso = view.projection().anchor_pixel(CellPos{x, y});
  // The tile's bottom sits half a cell below the anchor. For cell_size 64, tile.h 96 and iso.y
  // 100, top = 100 + 32 - 96 = 36.
  const std::int64_t top = iso.y + floor_div(view.cell_size, 2) - tile.h;
  if (!fits_int(iso.x) || !fits_int(top)) return std::nullopt;
  return Rect{static_cast<int>(iso.x), static_cast<int>(top), tile.w, tile.h};
}

std::uint8_t shade_level(double occlusion) {
  const double m = 255.0 * (1.0 - occlusion);
  // Comparisons with NaN are false: NaN falls to 0 here.
  if (!(m > 0.0)) return 0;
  // m is truncated: occlusion 0.5 gives 127.5, which becomes 127. A negative occlusion gives m
  // above 255, which is clamped to 255.
  return static_cast<std::uint8_t>(m < 255.0 ? m : 255.0);
}

}  // namespace durmalt
