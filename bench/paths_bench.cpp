// Paths: find_path (A*) from corner to corner of a 1024 x 1024 grid with 20% walls, side by side
// with a plain breadth-first search over the same grid (8 directions, the same corner rule, every
// step counted as 1, the path built from its parents), the floor of looking for a path at all.
// Both run interleaved, iteration by iteration, so that they see the same load on the machine;
// `ratio` is A* / breadth-first of their medians. Besides wall-clock time, each search's CPU
// time on its thread is counted (`*_cpu_median_ms`): on a shared, loaded machine that is the
// figure of the work itself.
//
// No display needed. Run: build/bench/paths_bench --benchmark_repetitions=5
//   --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <random>
#include <stdexcept>
#include <vector>

#include "scene/path_grid.h"

namespace {

using durmalt::CellPos;
using durmalt::PathGrid;
using Clock = std::chrono::steady_clock;

constexpr int kSide = 1024;

/// The grid of the goal: kSide x kSide cells, each a wall with a chance of 20% (seeded, the same
/// in every run), the two corners open.
PathGrid walled_grid() {
  PathGrid grid(kSide, kSide);
  std::mt19937 random(1024);
  std::bernoulli_distribution wall(0.2);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      if (wall(random)) grid.set_wall({x, y});
    }
  }
  grid.set_wall({0, 0}, false);
  grid.set_wall({kSide - 1, kSide - 1}, false);
  return grid;
}

/// Breadth-first search by find_path's step rules, every step of cost 1: the fewest steps.
std::optional<std::vector<CellPos>> breadth_first(const PathGrid& grid, CellPos start,
                                                  CellPos target) {
  const int w = grid.width();
  const std::size_t cells = static_cast<std::size_t>(w) * static_cast<std::size_t>(grid.height());
  static constexpr int kSteps[8][2] = {{1, 0}, {0, 1},  {-1, 0},  {0, -1},
                                       {1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
  std::vector<std::uint8_t> came_by(cells, 0);
  const auto index = [w](int x, int y) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
  };
  std::deque<CellPos> queue{start};
  came_by[index(start.x, start.y)] = 9;
  bool found = start == target;
  while (!queue.empty() && !found) {
    const CellPos c = queue.front();
    queue.pop_front();
    for (int s = 0; s < 8; ++s) {
      const CellPos n{c.x + kSteps[s][0], c.y + kSteps[s][1]};
      if (grid.is_wall(n) || came_by[index(n.x, n.y)] != 0) continue;
      if (s >= 4 && (grid.is_wall({n.x, c.y}) || grid.is_wall({c.x, n.y}))) continue;
      came_by[index(n.x, n.y)] = static_cast<std::uint8_t>(s + 1);
      if (n == target) {
        found = true;
        break;
      }
      queue.push_back(n);
    }
  }
  if (!found) return std::nullopt;
  std::vector<CellPos> path;
  for (CellPos c = target; !(c == start);) {
    path.push_back(c);
    const int s = came_by[index(c.x, c.y)] - 1;
    c = CellPos{c.x - kSteps[s][0], c.y - kSteps[s][1]};
  }
  path.push_back(start);
  std::reverse(path.begin(), path.end());
  return path;
}

/// Milliseconds of CPU time this thread has used.
double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void BM_FindPathVsBreadthFirst(benchmark::State& state) {
  const PathGrid grid = walled_grid();
  const CellPos start{0, 0};
  const CellPos target{kSide - 1, kSide - 1};
  std::vector<double> astar_ms;
  std::vector<double> bfs_ms;
  std::vector<double> astar_cpu_ms;
  std::vector<double> bfs_cpu_ms;
  std::size_t astar_cells = 0;
  std::size_t bfs_cells = 0;
  for (auto _ : state) {
    const double c0 = thread_cpu_ms();
    const auto t0 = Clock::now();
    const auto path = durmalt::find_path(grid, start, target);
    const auto t1 = Clock::now();
    const double c1 = thread_cpu_ms();
    const auto plain = breadth_first(grid, start, target);
    const auto t2 = Clock::now();
    const double c2 = thread_cpu_ms();
    astar_cpu_ms.push_back(c1 - c0);
    bfs_cpu_ms.push_back(c2 - c1);
    if (!path || !plain) {
      state.SkipWithError("the corners are not connected on this grid");
      return;
    }
    benchmark::DoNotOptimize(path->data());
    benchmark::DoNotOptimize(plain->data());
    astar_cells = path->size();
    bfs_cells = plain->size();
    const double a = std::chrono::duration<double, std::milli>(t1 - t0).count();
    astar_ms.push_back(a);
    bfs_ms.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    state.SetIterationTime(a / 1000.0);
  }
  const double a = median(astar_ms);
  const double b = median(bfs_ms);
  state.counters["astar_median_ms"] = a;
  state.counters["bfs_median_ms"] = b;
  state.counters["ratio"] = b > 0 ? a / b : 0;
  state.counters["astar_cpu_median_ms"] = median(astar_cpu_ms);
  state.counters["bfs_cpu_median_ms"] = median(bfs_cpu_ms);
  state.counters["astar_path_cells"] = static_cast<double>(astar_cells);
  state.counters["bfs_path_cells"] = static_cast<double>(bfs_cells);
}
BENCHMARK(BM_FindPathVsBreadthFirst)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
