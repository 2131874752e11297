// Grids of walls and step costs, and the cheapest paths across them.
#pragma once

#include <durmalt/config.h>

#include <cstddef>
#include <optional>
#include <vector>

#include "../types.h"

namespace durmalt {

class PathGrid;
DURMALT_SCENE_API std::optional<std::vector<CellPos>> find_path(const PathGrid& grid, CellPos start,
                                                                CellPos target);

/// The ground a path is looked for on: width x height cells, each either a wall or open with a
/// cost of entering it. Games fill one by hand or take it from a Tiled map
/// (tiled::path_grid_from_map).
///
/// Costs: entering an open cell by a step along a row or a column costs the cell's cost, by a
/// diagonal step the cost times sqrt(2). A cost of 1 is plain ground; higher costs are ground
/// that is slower to cross (mud, shallow water), which paths go round when a detour is cheaper.
/// A cost of 0 or less, NaN or infinity cannot be entered at all: setting it makes the cell a
/// wall (games that want free cells use a small positive cost such as 0.01). Costs are held as
/// floats: a positive finite cost beyond a float's range is held as the nearest float that is
/// positive and finite (FLT_MAX, FLT_MIN), so it stays ground that paths cross when they must.
class DURMALT_SCENE_API PathGrid {
 public:
  /// The most cells a grid may have (8192 x 8192): four bytes each, 256 MiB.
  static constexpr std::size_t kMaxCells = std::size_t{1} << 26;

  /// A grid of no cells, on which no path is found.
  PathGrid() = default;
  /// A width x height grid of open cells of cost 1. A size of 0 or less gives no cells along
  /// that axis. Throws std::length_error when width * height is more than kMaxCells.
  PathGrid(int width, int height);

  /// Columns, >= 0.
  int width() const { return width_; }
  /// Rows, >= 0.
  int height() const { return height_; }
  /// Whether `cell` is one of the grid's cells.
  bool contains(CellPos cell) const {
    return cell.x >= 0 && cell.x < width_ && cell.y >= 0 && cell.y < height_;
  }

  /// Whether `cell` cannot be entered; true for a cell outside the grid.
  bool is_wall(CellPos cell) const;
  /// Makes `cell` a wall, or with `wall` false an open cell of cost 1 when it was a wall (an open
  /// cell keeps its cost). Nothing for a cell outside the grid.
  void set_wall(CellPos cell, bool wall = true);
  /// The cost of entering `cell` by a straight step; infinity for a wall or a cell outside.
  double cost(CellPos cell) const;
  /// Sets the cost of entering `cell` by a straight step; a cost that is not a positive finite
  /// number makes the cell a wall (see the class). Nothing for a cell outside the grid.
  void set_cost(CellPos cell, double cost);

 private:
  std::size_t index(CellPos cell) const {
    return static_cast<std::size_t>(cell.y) * static_cast<std::size_t>(width_) +
           static_cast<std::size_t>(cell.x);
  }

  // The search reads the costs directly, without a bounds check per step.
  friend std::optional<std::vector<CellPos>> find_path(const PathGrid& grid, CellPos start,
                                                       CellPos target);

  int width_ = 0;
  int height_ = 0;
  std::vector<float> costs_;  ///< per cell, row by row; infinity for a wall
};

/// The cheapest path from `start` to `target` over `grid` (A* search), as the cells walked, the
/// first `start` and the last `target`; {start} when they are the same cell. Each step goes to
/// one of the eight neighbouring cells. A diagonal step must not cut a corner: both cells beside
/// it (the one along its row and the one along its column) must be open. Costs as PathGrid
/// describes; among paths of equal cost the one returned is always the same for the same grid.
///
/// Nothing when `target` cannot be reached: it is a wall or walled off, or `start` or `target`
/// lies outside the grid. `start` itself may be a wall (a character standing where a wall has
/// since been put walks off it). Time grows with the cells the search has to look at, at most
/// every cell of the grid; memory is about 16 bytes per cell of the grid for the search.
DURMALT_SCENE_API std::optional<std::vector<CellPos>> find_path(const PathGrid& grid, CellPos start,
                                                                CellPos target);

/// The cell a walk to `target` that cannot reach it ends on: `target` itself when a path from
/// `start` reaches it (find_path's steps), else the cell nearest to `target` (the straight
/// distance between cell centres) among those a path from `start` reaches, `start` included. A
/// target on a wall, walled off or outside the grid thus gives the nearest cell one can walk to,
/// on the grid's edge for a target beyond it. Among cells as near, the one fewer steps from
/// `start`; among those, the first in row order. Nothing when `start` lies outside the grid.
/// Like find_path, `start` may be a wall. Time and memory grow with the cells reachable from
/// `start` (a byte per cell of the grid, and the cells of the search's front).
DURMALT_SCENE_API std::optional<CellPos> nearest_reachable(const PathGrid& grid, CellPos start,
                                                           CellPos target);

}  // namespace durmalt
