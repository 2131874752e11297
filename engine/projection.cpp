#include "projection.h"

#include <algorithm>
#include <cmath>

namespace durmalt {

namespace {

// 128 bits for the whole-pixel conversions: a cell beyond 2^31 times a diamond of 2^32 half
// pixels stays exact.
__extension__ typedef __int128 Wide;

/// v * 4 rounded down, held within +-2^62 (NaN gives 0): a quarter-pixel origin.
std::int64_t quarters(double v) {
  if (std::isnan(v)) return 0;
  constexpr double kFar = 4611686018427387904.0;  // 2^62
  return static_cast<std::int64_t>(std::clamp(std::floor(v * 4), -kFar, kFar));
}

}  // namespace

Projection::Projection(int tile_width, int tile_height, PointF origin, const ViewPlacement& view)
    : width2_(2 * std::int64_t{tile_width}),
      height2_(2 * std::int64_t{tile_height}),
      origin_(origin),
      origin4_{quarters(origin.x), quarters(origin.y)},
      view_(view) {}

Projection Projection::cell_box(int cell_size, PixelPos64 offset) {
  Projection p;
  p.width2_ = 2 * std::int64_t{cell_size};
  p.height2_ = cell_size;
  p.origin_ = PointF{static_cast<double>(offset.x), static_cast<double>(offset.y)};
  p.origin4_ = PixelPos64{4 * offset.x, 4 * offset.y};
  // The diamond is centred in the box: its top corner is cell_size / 2 right and cell_size / 4
  // down from the box's corner, one step along a column.
  p.corner_ = PointF{1, 0};
  p.corner4_ = PixelPos64{2 * std::int64_t{cell_size}, cell_size};
  return p;
}

Projection Projection::staggered(int tile_width, int tile_height, Stagger stagger, int width,
                                 const ViewPlacement& view) {
  // Tiled draws a staggered map with even sizes (a half diamond must be whole pixels).
  const auto even = [](int v) { return v > 1 ? v & ~1 : v; };
  const double half_w = even(tile_width) / 2.0;
  const double half_h = even(tile_height) / 2.0;
  const std::int64_t w = std::max(width, 0);
  const std::int64_t shift =
      stagger.axis == Stagger::Axis::Y ? std::max<std::int64_t>(w - 1, 0) : w / 2;
  const double e = stagger.even ? 1 : 0;
  const auto k = static_cast<double>(shift);
  // Where the diamond cell (0, 0) has its top corner: see cell_from_layer for the numbering.
  const PointF origin = stagger.axis == Stagger::Axis::Y
                            ? PointF{(e + k + 1) * half_w, -k * half_h}
                            : PointF{(k + 1) * half_w, (e - k) * half_h};
  Projection p(even(tile_width), even(tile_height), origin, view);
  p.stagger_ = stagger;
  p.lattice_shift_ = shift;
  return p;
}

CellPos Projection::cell_from_layer(CellPos layer_cell) const {
  const PixelPos64 cell = lattice_of(layer_cell);
  return {static_cast<int>(cell.x), static_cast<int>(cell.y)};
}

PointF Projection::layer_cell_to_map(CellPos layer_cell) const {
  const PixelPos64 cell = lattice_of(layer_cell);
  return cell_to_map(PointF{static_cast<double>(cell.x), static_cast<double>(cell.y)});
}

PixelPos64 Projection::lattice_of(CellPos layer_cell) const {
  if (stagger_.axis == Stagger::Axis::None) return {layer_cell.x, layer_cell.y};
  // Along the staggered axis the rows (columns) are half a diamond apart, across it whole
  // diamonds; s is 1 for a shifted row (column). With i, j the diamond cell: for rows,
  // i + j = y and i - j = 2x + s - e (e: 1 when the even ones are shifted), for columns
  // i - j = x and i + j = 2y + s - e; both sums are even, so the halves are exact. j is then
  // moved by lattice_shift_ to keep the layer's cells at j >= 0.
  const std::int64_t x = layer_cell.x;
  const std::int64_t y = layer_cell.y;
  const std::int64_t e = stagger_.even ? 1 : 0;
  std::int64_t i = 0;
  std::int64_t j = 0;
  if (stagger_.axis == Stagger::Axis::Y) {
    const std::int64_t s = (y + e) & 1;
    i = (y + 2 * x + s - e) / 2;
    j = (y - 2 * x - s + e) / 2;
  } else {
    const std::int64_t s = (x + e) & 1;
    i = (x + 2 * y + s - e) / 2;
    j = (2 * y + s - e - x) / 2;
  }
  return {i, j + lattice_shift_};
}

CellPos Projection::layer_cell(CellPos cell) const {
  if (stagger_.axis == Stagger::Axis::None) return cell;
  const std::int64_t i = cell.x;
  const std::int64_t j = std::int64_t{cell.y} - lattice_shift_;
  const std::int64_t e = stagger_.even ? 1 : 0;
  if (stagger_.axis == Stagger::Axis::Y) {
    const std::int64_t y = i + j;
    const std::int64_t s = (y + e) & 1;
    return {static_cast<int>((i - j + e - s) / 2), static_cast<int>(y)};
  }
  const std::int64_t x = i - j;
  const std::int64_t s = (x + e) & 1;
  return {static_cast<int>(x), static_cast<int>((i + j + e - s) / 2)};
}

Projection Projection::viewed(const ViewPlacement& view) const {
  Projection p = *this;
  p.view_ = view;
  return p;
}

PointF Projection::map_to_cell(PointF point) const {
  const double half_w = static_cast<double>(width2_) / 4;
  const double half_h = static_cast<double>(height2_) / 4;
  const double d = (point.x - origin_.x) / half_w;  // x - y
  const double s = (point.y - origin_.y) / half_h;  // x + y
  return {(s + d) / 2, (s - d) / 2};
}

CellPos Projection::cell_at(PointF point) const {
  const PointF cell = map_to_cell(point);
  return {floor_to_int(cell.x - corner_.x), floor_to_int(cell.y - corner_.y)};
}

PointF Projection::foot_point(CellPosF position) const {
  return cell_to_map(PointF{position.x + 0.5 + corner_.x, position.y + 0.5 + corner_.y});
}

CellPosF Projection::position_at(PointF point) const {
  const PointF cell = map_to_cell(point);
  return {cell.x - corner_.x - 0.5, cell.y - corner_.y - 0.5};
}

PointF Projection::object_to_cell(PointF object_point) const {
  if (stagger_.axis != Stagger::Axis::None) return map_to_cell(object_point);
  const double per_cell = tile_height();
  return {object_point.x / per_cell, object_point.y / per_cell};
}

PointF Projection::object_to_map(PointF object_point) const {
  if (stagger_.axis != Stagger::Axis::None) return object_point;
  return cell_to_map(object_to_cell(object_point));
}

CellPos Projection::object_cell(PointF object_point, bool tile_object) const {
  // Half a map pixel up is half a pixel of object space back along both edges: moving both
  // coordinates by -0.5 moves the map point by (0, -0.5).
  const double back = tile_object ? 0.5 : 0.0;
  if (stagger_.axis != Stagger::Axis::None) {
    return cell_at(PointF{object_point.x, object_point.y - back});
  }
  const PointF cell = object_to_cell(PointF{object_point.x - back, object_point.y - back});
  return {floor_to_int(cell.x - corner_.x), floor_to_int(cell.y - corner_.y)};
}

PointF Projection::map_to_viewport(PointF point) const {
  return {(point.x - view_.origin.x) * view_.scale + view_.origin_pixel.x,
          (point.y - view_.origin.y) * view_.scale + view_.origin_pixel.y};
}

PointF Projection::viewport_to_map(PointF point) const {
  return {view_.origin.x + (point.x - view_.origin_pixel.x) / view_.scale,
          view_.origin.y + (point.y - view_.origin_pixel.y) / view_.scale};
}

PointF Projection::pixel_to_map(ScreenPos pixel) const {
  return viewport_to_map(PointF{pixel.x + 0.5, pixel.y + 0.5});
}

CellPos Projection::cell_at_pixel(ScreenPos pixel) const { return cell_at(pixel_to_map(pixel)); }

PixelPos64 Projection::anchor_pixel(CellPos cell) const {
  // In quarter pixels a step along a column moves width2_ right and height2_ down.
  const Wide d = Wide{cell.x} - cell.y;
  const Wide s = Wide{cell.x} + cell.y;
  return {static_cast<std::int64_t>(detail::floor_quotient<Wide>(origin4_.x + d * width2_, 4)),
          static_cast<std::int64_t>(detail::floor_quotient<Wide>(origin4_.y + s * height2_, 4))};
}

CellPos Projection::cell_at_point(PixelPos64 point) const {
  // Quarter pixels from the top corner of cell (0, 0)'s diamond. With u, v in pixels from there,
  // the column is u / w + v / h and the row v / h - u / w (w, h the diamond's size): over the
  // common denominator 2 * width2_ * height2_ of the quarter-pixel values, both are exact.
  const Wide u = Wide{4} * point.x - origin4_.x - corner4_.x;
  const Wide v = Wide{4} * point.y - origin4_.y - corner4_.y;
  const Wide denominator = Wide{2} * width2_ * height2_;
  const Wide column = detail::floor_quotient<Wide>(u * height2_ + v * width2_, denominator);
  const Wide row = detail::floor_quotient<Wide>(v * width2_ - u * height2_, denominator);
  return {static_cast<int>(column), static_cast<int>(row)};
}

}  // namespace durmalt
