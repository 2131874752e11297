#include "path_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <queue>
#include <stdexcept>
#include <string>

namespace durmalt {

namespace {

constexpr float kWall = std::numeric_limits<float>::infinity();
constexpr double kSqrt2 = 1.4142135623730951;

/// The eight steps, straight ones first; the order decides between paths of equal cost, so it
/// is fixed.
struct Step {
  int dx;
  int dy;
};
constexpr Step kSteps[8] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 1}, {-1, 1}, {-1, -1}, {1, -1}};

/// A cell waiting in the open list, with its cost so far as it was when it was put there (an
/// entry whose cell has since been reached more cheaply is skipped).
struct Open {
  double f;  ///< cost so far + estimate of the rest
  double g;  ///< cost so far
  std::uint32_t cell;
};
/// The heap's order: the smallest f first; on equal f the one further along (larger g), which
/// stops the search from fanning out over ties; then the lower cell index, so that the order
/// never depends on the heap's inner workings.
struct LaterOpen {
  bool operator()(const Open& a, const Open& b) const {
    if (a.f != b.f) return a.f > b.f;
    if (a.g != b.g) return a.g < b.g;
    return a.cell > b.cell;
  }
};

}  // namespace

PathGrid::PathGrid(int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)) {
  const std::size_t cells = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
  if (cells > kMaxCells) {
    throw std::length_error("a path grid of " + std::to_string(width_) + " x " +
                            std::to_string(height_) + " cells is more than the limit of " +
                            std::to_string(kMaxCells) + " cells");
  }
  costs_.assign(cells, 1.0f);
}

bool PathGrid::is_wall(CellPos cell) const {
  return !contains(cell) || costs_[index(cell)] == kWall;
}

void PathGrid::set_wall(CellPos cell, bool wall) {
  if (!contains(cell)) return;
  float& c = costs_[index(cell)];
  if (wall) {
    c = kWall;
  } else if (c == kWall) {
    c = 1.0f;
  }
}

double PathGrid::cost(CellPos cell) const {
  return contains(cell) ? static_cast<double>(costs_[index(cell)]) : static_cast<double>(kWall);
}

void PathGrid::set_cost(CellPos cell, double cost) {
  if (!contains(cell)) return;
  float& c = costs_[index(cell)];
  if (!(cost > 0) || !std::isfinite(cost)) {
    c = kWall;
    return;
  }
  // Held as float: a positive cost stays positive and finite however small or large it is.
  c = static_cast<float>(std::clamp(cost, static_cast<double>(std::numeric_limits<float>::min()),
                                    static_cast<double>(std::numeric_limits<float>::max())));
}

std::optional<std::vector<CellPos>> find_path(const PathGrid& grid, CellPos start, CellPos target) {
  if (!grid.contains(start) || !grid.contains(target)) return std::nullopt;
  if (start == target) return std::vector<CellPos>{start};
  if (grid.is_wall(target)) return std::nullopt;

  const std::vector<float>& costs = grid.costs_;
  const int width = grid.width_;
  const int height = grid.height_;
  // The estimate of the rest of the way: the cost of the fewest steps on the cheapest ground,
  // which never overestimates, so the first path found to the target is a cheapest one.
  float cheapest = kWall;
  for (const float c : costs) cheapest = std::min(cheapest, c);
  const double unit = cheapest;
  const auto estimate = [&](int x, int y) {
    const int dx = std::abs(target.x - x);
    const int dy = std::abs(target.y - y);
    const int diagonal = std::min(dx, dy);
    return unit * ((std::max(dx, dy) - diagonal) + kSqrt2 * diagonal);
  };

  const std::size_t cells = costs.size();
  std::vector<double> best(cells, std::numeric_limits<double>::infinity());
  // How each cell was reached: 1 + the index of the step in kSteps; 0 for not yet.
  std::vector<std::uint8_t> came_by(cells, 0);
  std::priority_queue<Open, std::vector<Open>, LaterOpen> open;

  const auto index = [width](int x, int y) {
    return static_cast<std::uint32_t>(y) * static_cast<std::uint32_t>(width) +
           static_cast<std::uint32_t>(x);
  };
  const std::uint32_t start_index = index(start.x, start.y);
  const std::uint32_t target_index = index(target.x, target.y);
  best[start_index] = 0;
  open.push({estimate(start.x, start.y), 0, start_index});

  while (!open.empty()) {
    const Open current = open.top();
    open.pop();
    if (current.g > best[current.cell]) continue;  // reached more cheaply since
    if (current.cell == target_index) break;
    const int x = static_cast<int>(current.cell % static_cast<std::uint32_t>(width));
    const int y = static_cast<int>(current.cell / static_cast<std::uint32_t>(width));
    for (int s = 0; s < 8; ++s) {
      const int nx = x + kSteps[s].dx;
      const int ny = y + kSteps[s].dy;
      if (nx < 0 || nx >= width || ny < 0 || ny >= height) continue;
      const std::uint32_t next = index(nx, ny);
      const float enter = costs[next];
      if (enter == kWall) continue;
      const bool diagonal = kSteps[s].dx != 0 && kSteps[s].dy != 0;
      if (diagonal && (costs[index(nx, y)] == kWall || costs[index(x, ny)] == kWall)) continue;
      const double g = current.g + (diagonal ? enter * kSqrt2 : static_cast<double>(enter));
      if (g < best[next]) {
        best[next] = g;
        came_by[next] = static_cast<std::uint8_t>(s + 1);
        open.push({g + estimate(nx, ny), g, next});
      }
    }
  }
  if (came_by[target_index] == 0) return std::nullopt;

  std::vector<CellPos> path;
  CellPos cell = target;
  while (!(cell == start)) {
    path.push_back(cell);
    const Step& step = kSteps[came_by[index(cell.x, cell.y)] - 1];
    cell = CellPos{cell.x - step.dx, cell.y - step.dy};
  }
  path.push_back(start);
  std::reverse(path.begin(), path.end());
  return path;
}

std::optional<CellPos> nearest_reachable(const PathGrid& grid, CellPos start, CellPos target) {
  if (!grid.contains(start)) return std::nullopt;
  const int width = grid.width();
  const int height = grid.height();
  const auto index = [width](int x, int y) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
           static_cast<std::size_t>(x);
  };
  // In doubles: a target far outside the grid is billions of cells away.
  const auto distance2 = [&target](int x, int y) {
    const double dx = static_cast<double>(target.x) - x;
    const double dy = static_cast<double>(target.y) - y;
    return dx * dx + dy * dy;
  };
  // Breadth first, by the steps find_path takes: every cell reached in the fewest steps, so the
  // first of the nearest cells met is the one fewest steps away.
  std::vector<std::uint8_t> seen(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                                 0);
  std::vector<CellPos> level{start};
  seen[index(start.x, start.y)] = 1;
  CellPos best = start;
  double best_distance = distance2(start.x, start.y);
  std::vector<CellPos> next;
  while (!level.empty() && best_distance > 0) {
    next.clear();
    for (const CellPos cell : level) {
      for (const Step& step : kSteps) {
        const CellPos to{cell.x + step.dx, cell.y + step.dy};
        if (!grid.contains(to) || seen[index(to.x, to.y)] != 0 || grid.is_wall(to)) continue;
        if (step.dx != 0 && step.dy != 0 &&
            (grid.is_wall({to.x, cell.y}) || grid.is_wall({cell.x, to.y}))) {
          continue;
        }
        seen[index(to.x, to.y)] = 1;
        next.push_back(to);
      }
    }
    // Row order within a level, so that ties never depend on the order cells were met in.
    std::sort(next.begin(), next.end(),
              [](CellPos a, CellPos b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    for (const CellPos cell : next) {
      const double d = distance2(cell.x, cell.y);
      if (d < best_distance) {
        best = cell;
        best_distance = d;
      }
    }
    level.swap(next);
  }
  return best;
}

}  // namespace durmalt
