// Walking on the grid around walls: the path the grid explorer's knight takes to a clicked cell.
// Platform-free and header-only; it reads nothing but the grid fields of IsometricGeometry.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <vector>

#include "isogeometry.h"
#include "types.h"

namespace grid_explorer {

/// Whether `cell` lies in the width x height grid and is walkable in battlefield.
inline bool walkable(const durmalt::IsometricGeometry& grid, durmalt::CellPos cell) {
  if (cell.x < 0 || cell.y < 0 || cell.x >= grid.width || cell.y >= grid.height) return false;
  const auto row = static_cast<std::size_t>(cell.y);
  const auto column = static_cast<std::size_t>(cell.x);
  return row < grid.battlefield.size() && column < grid.battlefield[row].size() &&
         grid.battlefield[row][column].walkable;
}

/// Whether one step from `from` to its neighbour `to` is allowed: `to` is walkable and, for a
/// diagonal step, so are the two cells beside it, so that no step cuts the corner of a wall.
inline bool can_step(const durmalt::IsometricGeometry& grid, durmalt::CellPos from,
                     durmalt::CellPos to) {
  if (!walkable(grid, to)) return false;
  if (from.x == to.x || from.y == to.y) return true;
  return walkable(grid, {to.x, from.y}) && walkable(grid, {from.x, to.y});
}

/// For every cell of the grid, the number of steps (find_neighbors moves that can_step allows)
/// from it to `target`; -1 where the target cannot be reached. Indexed y * width + x. All -1
/// when the target itself is not walkable.
inline std::vector<int> steps_to(const durmalt::IsometricGeometry& grid, durmalt::CellPos target) {
  const auto index = [&](durmalt::CellPos c) {
    return static_cast<std::size_t>(c.y) * static_cast<std::size_t>(grid.width) +
           static_cast<std::size_t>(c.x);
  };
  std::vector<int> steps(
      static_cast<std::size_t>(grid.width > 0 && grid.height > 0 ? grid.width * grid.height : 0),
      -1);
  if (!walkable(grid, target)) return steps;
  std::deque<durmalt::CellPos> queue{target};
  steps[index(target)] = 0;
  while (!queue.empty()) {
    const durmalt::CellPos cell = queue.front();
    queue.pop_front();
    for (const durmalt::CellPos& next : grid.find_neighbors(cell)) {
      // Steps are symmetric, so searching outwards from the target finds the way back to it.
      if (steps[index(next)] != -1 || !can_step(grid, cell, next)) continue;
      steps[index(next)] = steps[index(cell)] + 1;
      queue.push_back(next);
    }
  }
  return steps;
}

/// The cells a walk from `start` to `target` passes through, `start` left out and `target`
/// last; empty when start is the target. Nothing when the target cannot be reached from start
/// (a wall, a cell off the grid, or walled in). Each step goes to a neighbour one step nearer
/// the target; where several are, get_closest_neighbor takes the one nearest to the target in a
/// straight line, the first of find_neighbors' order on a tie.
inline std::optional<std::vector<durmalt::CellPos>> plan_walk(
    const durmalt::IsometricGeometry& grid, durmalt::CellPos start, durmalt::CellPos target) {
  if (start == target) return std::vector<durmalt::CellPos>{};
  if (!walkable(grid, start)) return std::nullopt;
  const std::vector<int> steps = steps_to(grid, target);
  const auto steps_at = [&](durmalt::CellPos c) {
    return steps[static_cast<std::size_t>(c.y) * static_cast<std::size_t>(grid.width) +
                 static_cast<std::size_t>(c.x)];
  };
  if (steps_at(start) < 0) return std::nullopt;
  std::vector<durmalt::CellPos> path;
  for (durmalt::CellPos cell = start; cell != target;) {
    std::vector<durmalt::CellPos> nearer;
    for (const durmalt::CellPos& next : grid.find_neighbors(cell)) {
      if (can_step(grid, cell, next) && steps_at(next) == steps_at(cell) - 1) {
        nearer.push_back(next);
      }
    }
    // A reachable cell always has a neighbour one step nearer, so this is never empty.
    cell = *grid.get_closest_neighbor(nearer, target);
    path.push_back(cell);
  }
  return path;
}

}  // namespace grid_explorer
