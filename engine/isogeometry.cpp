/*
 * Converts between cells and window pixels for IsometricGeometry and answers its grid queries.
 * Each conversion builds a fresh Projection from cell_size and the view offsets at each call, so a
 * scroll takes effect on the next call with no cache to refresh. The grid queries read width,
 * height and battlefield, and only calculate_coordinates writes state. Coordinate sums are widened
 * to 64 bits before they are compared with the grid bounds.
 */
#include "isogeometry.h"

#include <cmath>
#include <cstdint>
#include <deque>

namespace durmalt {

namespace {

/// The grid as `geometry` projects it with cell (0, 0)'s box at (offset_x, offset_y).
Projection projection_of(const IsometricGeometry& geometry, std::int64_t offset_x,
                         std::int64_t offset_y) {
  return Projection::cell_box(geometry.cell_size, PixelPos64{offset_x, offset_y});
}

}  // namespace

Projection IsometricGeometry::projection() const {
  return projection_of(*this, view_offset_x, view_offset_y);
}

ScreenPos IsometricGeometry::iso_transform(int x, int y) const {
  const PixelPos64 box = projection().anchor_pixel(CellPos{x, y});
  return ScreenPos{static_cast<int>(box.x), static_cast<int>(box.y)};
}

CellPos IsometricGeometry::inv_iso_transform(int screen_x, int screen_y) const {
  // The caller has shifted the point by the view offsets (x added, y taken away, as the
  // cursor does), so the grid it is measured against starts at (2 * view_offset_x, 0).
  return projection_of(*this, 2 * std::int64_t{view_offset_x}, 0)
      .cell_at_point(PixelPos64{screen_x, screen_y});
}

ScreenPos IsometricGeometry::cell_to_screen(CellPos cell) const {
  return iso_transform(cell.x, cell.y);
}

ScreenPos IsometricGeometry::cell_center(CellPos cell) const {
  const ScreenPos corner = iso_transform(cell.x, cell.y);
  // With the default cell_size of 132, this adds 66 on both axes to the box corner.
  const int half = floor_div(cell_size, 2);
  return ScreenPos{corner.x + half, corner.y + half};
}

CellPos IsometricGeometry::screen_to_cell(ScreenPos position) const {
  return projection().cell_at_point(PixelPos64{position.x, position.y});
}

double IsometricGeometry::get_distance(CellPos position1, CellPos position2) const {
  const double dx = static_cast<double>(position2.x) - position1.x;
  const double dy = static_cast<double>(position2.y) - position1.y;
  return std::sqrt(dx * dx + dy * dy);
}

std::pair<int, int> IsometricGeometry::get_distance_components(CellPos position1,
                                                               CellPos position2) const {
  return {std::abs(position2.x - position1.x), std::abs(position2.y - position1.y)};
}

std::vector<CellPos> IsometricGeometry::find_neighbors(CellPos coordinates) const {
  std::vector<CellPos> neighbors;
  for (int dx = -1; dx <= 1; ++dx) {
    for (int dy = -1; dy <= 1; ++dy) {
      if (dx == 0 && dy == 0) continue;
      // dx runs outer and dy inner, so for (5, 5) the list starts (4, 4), (4, 5), (4, 6), (5, 4);
      // off-grid cells are dropped, leaving 3 at a corner of a grid at least 2 x 2.
      const std::int64_t nx = std::int64_t{coordinates.x} + dx;
      const std::int64_t ny = std::int64_t{coordinates.y} + dy;
      if (nx >= 0 && nx < width && ny >= 0 && ny < height) {
        neighbors.push_back(CellPos{static_cast<int>(nx), static_cast<int>(ny)});
      }
    }
  }
  return neighbors;
}

std::optional<CellPos> IsometricGeometry::get_closest_neighbor(
    const std::vector<CellPos>& neighbors_list, CellPos target_position) const {
  std::optional<CellPos> closest;
  double best = 0.0;
  for (const CellPos& candidate : neighbors_list) {
    const double d = get_distance(candidate, target_position);
    if (!closest || d < best) {  // strict: a tie keeps the earlier position
      closest = candidate;
      best = d;
    }
  }
  return closest;
}

int IsometricGeometry::get_direction(CellPos initial_coord, CellPos surrounding_coord) const {
  const std::int64_t dx = std::int64_t{surrounding_coord.x} - initial_coord.x;
  const std::int64_t dy = std::int64_t{surrounding_coord.y} - initial_coord.y;
  // Pairs more than one cell apart on either axis give 1. Example: from (3, 3) to (2, 3), dx = -1
  // and dy = 0, so kCodes[0][1] gives 3.
  if (dx < -1 || dx > 1 || dy < -1 || dy > 1) return 1;
  // Indexed [dx + 1][dy + 1]; (0, 0) gives 1 like every pair that is no neighbour.
  static constexpr int kCodes[3][3] = {{4, 3, 2}, {5, 1, 1}, {6, 7, 8}};
  return kCodes[dx + 1][dy + 1];
}

int IsometricGeometry::min_steps_to_target(CellPos start, CellPos target) const {
  const auto inside = [this](CellPos p) {
    return p.x >= 0 && p.x < width && p.y >= 0 && p.y < height;
  };
  // Cells are visited inside the grid only, apart from the start, which may lie anywhere.
  const std::size_t columns = width > 0 ? static_cast<std::size_t>(width) : 0;
  const std::size_t rows = height > 0 ? static_cast<std::size_t>(height) : 0;
  // Holds one flag per grid cell, stored row by row; for an empty grid it is empty and no
  // neighbour is ever pushed.
  std::vector<bool> visited(columns * rows, false);
  const auto index = [columns](CellPos p) {
    return static_cast<std::size_t>(p.y) * columns + static_cast<std::size_t>(p.x);
  };
  std::deque<CellPos> queue{start};
  // A start outside the grid is not marked but still expands into its in-grid neighbours. It is
  // never queued again, because only in-grid cells are pushed.
  if (inside(start)) visited[index(start)] = true;

  static constexpr CellPos kOffsets[] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
  int steps = 0;
  while (!queue.empty()) {
    // Pops exactly the current level before steps grows, so steps is the distance of each cell
    // popped in this pass. In a 3 x 3 grid from (0, 0), target (2, 1) is popped in the fourth
    // pass, giving 3.
    for (std::size_t level = queue.size(); level > 0; --level) {
      const CellPos cell = queue.front();
      queue.pop_front();
      // The start itself is tested, so start == target gives 0 even off the grid; any other
      // off-grid target is never pushed and ends in -1.
      if (cell == target) return steps;
      for (const CellPos offset : kOffsets) {
        const std::int64_t nx = std::int64_t{cell.x} + offset.x;
        const std::int64_t ny = std::int64_t{cell.y} + offset.y;
        if (nx < 0 || nx >= width || ny < 0 || ny >= height) continue;
        const CellPos next{static_cast<int>(nx), static_cast<int>(ny)};
        // Marking on push rather than on pop keeps a cell from being queued twice by two
        // neighbours of the same level.
        if (visited[index(next)]) continue;
        visited[index(next)] = true;
        queue.push_back(next);
      }
    }
    ++steps;
  }
  return -1;
}

bool IsometricGeometry::near_wall(CellPos position) const {
  for (const CellPos& n : find_neighbors(position)) {
    const auto row = static_cast<std::size_t>(n.y);
    const auto column = static_cast<std::size_t>(n.x);
    // Rows and columns missing from battlefield are skipped, so a short or ragged battlefield
    // never indexes past its vectors.
    if (row >= battlefield.size() || column >= battlefield[row].size()) continue;
    if (!battlefield[row][column].walkable) return true;
  }
  return false;
}

void IsometricGeometry::calculate_coordinates(PointerEvent event) {
  if (input_lock) return;
  cell_selected = inv_iso_transform(event.x, event.y);
}

}  // namespace durmalt
