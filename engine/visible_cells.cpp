#include "visible_cells.h"

#include <algorithm>
#include <limits>
#include <numbers>

#include "types.h"

namespace durmalt {

namespace {

std::int64_t ceil_div64(std::int64_t a, std::int64_t b) { return -floor_div64(-a, b); }

/// [first, last] cut to [0, count - 1], as ints; first > last when nothing is left.
std::pair<int, int> clamp_range(std::int64_t first, std::int64_t last, int count) {
  const std::int64_t lo = std::max<std::int64_t>(first, 0);
  const std::int64_t hi = std::min<std::int64_t>(last, std::int64_t{count} - 1);
  if (lo > hi) return {0, -1};
  return {static_cast<int>(lo), static_cast<int>(hi)};
}

}  // namespace

VisibleCells::VisibleCells(const IsometricGeometry& view, TileReach reach, int area_width,
                           int area_height) {
  if (area_width <= 0 || area_height <= 0 || view.cell_size <= 0) return;  // nothing visible
  const std::int64_t cs = view.cell_size;
  // A cell at iso = (floor(d * cs / 2) + ox, floor(s * cs / 4) + oy), with d = x - y and
  // s = x + y, touches the area when iso_x + right > 0, iso_x + left < width, and likewise
  // vertically. floor(v / k) >= a holds exactly when v >= k * a, and floor(v / k) <= b exactly
  // when v <= k * b + k - 1; both sides grow with d (or s), which gives the bounds below.
  const std::int64_t ox = view.view_offset_x;
  const std::int64_t oy = view.view_offset_y;
  const std::int64_t x_low = 1 - std::int64_t{reach.right} - ox;
  const std::int64_t x_high = std::int64_t{area_width} - 1 - reach.left - ox;
  const std::int64_t y_low = 1 - std::int64_t{reach.bottom} - oy;
  const std::int64_t y_high = std::int64_t{area_height} - 1 - reach.top - oy;
  min_diff = ceil_div64(2 * x_low, cs);
  max_diff = floor_div64(2 * x_high + 1, cs);
  min_sum = ceil_div64(4 * y_low, cs);
  max_sum = floor_div64(4 * y_high + 3, cs);
}

std::pair<int, int> VisibleCells::rows(int row_count) const {
  // y = (s - d) / 2 over the candidates' sums s and differences d.
  return clamp_range(ceil_div64(min_sum - max_diff, 2), floor_div64(max_sum - min_diff, 2),
                     row_count);
}

std::pair<int, int> VisibleCells::columns(int y, int row_length) const {
  const std::int64_t first = std::max(min_sum - y, min_diff + y);
  const std::int64_t last = std::min(max_sum - y, max_diff + y);
  return clamp_range(first, last, row_length);
}

bool VisibleCells::contains(int x, int y) const {
  const std::int64_t d = std::int64_t{x} - y;
  const std::int64_t s = std::int64_t{x} + y;
  return d >= min_diff && d <= max_diff && s >= min_sum && s <= max_sum;
}

int background_edge(int unit, std::size_t cells) {
  // Both factors are exact as doubles and so is their product below 2^53; larger products only
  // ever give clamped edges.
  const double edge =
      round_half_even(static_cast<double>(unit) * static_cast<double>(cells) * std::numbers::sqrt2);
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  if (edge >= static_cast<double>(kMax)) return kMax;
  if (edge <= static_cast<double>(kMin)) return kMin;
  return static_cast<int>(edge);
}

}  // namespace durmalt
