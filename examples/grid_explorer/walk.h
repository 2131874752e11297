// Walking on the grid around walls: the path the grid explorer's knight takes to a clicked cell,
// found by the library's path search (find_path) on the course's walls. Platform-free and
// header-only; it reads nothing but the grid fields of IsometricGeometry.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

#include "isogeometry.h"
#include "scene/path_grid.h"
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

/// The grid as the path search sees it: width x height cells of plain ground, a wall wherever
/// walkable() is false.
inline durmalt::PathGrid path_grid(const durmalt::IsometricGeometry& grid) {
  durmalt::PathGrid paths(std::max(grid.width, 0), std::max(grid.height, 0));
  for (int y = 0; y < paths.height(); ++y) {
    for (int x = 0; x < paths.width(); ++x) {
      if (!walkable(grid, {x, y})) paths.set_wall({x, y});
    }
  }
  return paths;
}

/// The cells a walk from `start` to `target` passes through, `start` left out and `target`
/// last; empty when start is the target. Nothing when the target cannot be reached from start
/// (a wall, a cell off the grid, or walled in) or start is not walkable. The walk is
/// find_path's: the cheapest, a step along a row or column costing 1 and a diagonal one sqrt(2),
/// and no diagonal step cutting the corner of a wall.
inline std::optional<std::vector<durmalt::CellPos>> plan_walk(
    const durmalt::IsometricGeometry& grid, durmalt::CellPos start, durmalt::CellPos target) {
  if (start == target) return std::vector<durmalt::CellPos>{};
  if (!walkable(grid, start)) return std::nullopt;
  std::optional<std::vector<durmalt::CellPos>> path =
      durmalt::find_path(path_grid(grid), start, target);
  if (path) path->erase(path->begin());
  return path;
}

}  // namespace grid_explorer
