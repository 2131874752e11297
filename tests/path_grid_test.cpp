// Paths over grids of walls and costs: cases drawn as little maps, the search held against a
// plain reference search on random grids, and the grid's own rules.
#include "scene/path_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>
#include <queue>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using durmalt::CellPos;
using durmalt::find_path;
using durmalt::PathGrid;

namespace {

constexpr double kSqrt2 = 1.4142135623730951;

/// A grid drawn as rows of text: '#' a wall, '.' plain ground, a digit 0-9 ground of that cost
/// (0: a wall, by PathGrid's rule), 'S' the start, 'T' the target, 'B' both, 'X' the target on
/// a wall, '*' a cell the expected path crosses (plain ground). Without 'S' the start is (0, 0).
struct Drawn {
  PathGrid grid;
  CellPos start;
  CellPos target;
  std::vector<CellPos> marked;  ///< the '*' cells
};

Drawn draw(const std::vector<std::string>& rows) {
  Drawn d;
  d.grid = PathGrid(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
  for (int y = 0; y < static_cast<int>(rows.size()); ++y) {
    for (int x = 0; x < static_cast<int>(rows[static_cast<std::size_t>(y)].size()); ++x) {
      const char c = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
      if (c == '#') d.grid.set_wall({x, y});
      if (c >= '0' && c <= '9') d.grid.set_cost({x, y}, c - '0');
      if (c == 'S') d.start = {x, y};
      if (c == 'T') d.target = {x, y};
      if (c == 'B') d.start = d.target = {x, y};
      if (c == 'X') {
        d.target = {x, y};
        d.grid.set_wall({x, y});
      }
      if (c == '*') d.marked.push_back({x, y});
    }
  }
  return d;
}

/// The cost of walking `path` by the grid's rules; fails the test for a step that breaks them.
double walk_cost(const PathGrid& grid, const std::vector<CellPos>& path, const std::string& name) {
  double total = 0;
  for (std::size_t i = 1; i < path.size(); ++i) {
    const CellPos a = path[i - 1];
    const CellPos b = path[i];
    const int dx = b.x - a.x;
    const int dy = b.y - a.y;
    EXPECT_TRUE(std::abs(dx) <= 1 && std::abs(dy) <= 1 && (dx != 0 || dy != 0))
        << name << ": step " << i << " is no step to a neighbour";
    EXPECT_FALSE(grid.is_wall(b)) << name << ": step " << i << " enters a wall";
    const bool diagonal = dx != 0 && dy != 0;
    if (diagonal) {
      EXPECT_FALSE(grid.is_wall({b.x, a.y}) || grid.is_wall({a.x, b.y}))
          << name << ": step " << i << " cuts a corner past a wall";
    }
    total += grid.cost(b) * (diagonal ? kSqrt2 : 1.0);
  }
  return total;
}

struct PathCase {
  const char* name;
  std::vector<std::string> rows;
  /// The cost of the cheapest path; negative: no path.
  double cost;
  /// Whether the path must cross exactly the '*' cells besides S and T (when the cheapest path
  /// is the only one).
  bool exact;
};

const std::vector<PathCase> kCases = {
    {"a straight row", {"S***T"}, 4, true},
    {"start is the target", {"..", ".B"}, 0, true},
    {"diagonal between open cells", {"S.", ".T"}, kSqrt2, true},
    {"a wall beside the diagonal is not passed", {"S#", "*T"}, 2, true},
    {"a wall on the other side too", {"S*", "#T"}, 2, true},
    {"two walls close the diagonal", {"S#", "#T"}, -1, false},
    {"a walled-off target", {"S...", "..##", "..#T"}, -1, false},
    {"a target on a wall", {"S..X"}, -1, false},
    {"round a wall, no corner cut", {"S#T", "*#*", "***"}, 6, true},
    {"mud is gone round", {"S999T", ".***."}, 2 + 2 * kSqrt2, true},
    {"mud is crossed when the detour costs more", {"S2T", "###"}, 2 + 1, false},
    {"cost 0 is a wall", {"S0T", "###"}, -1, false},
    {"the start may be a wall", {"#T"}, 1, true},
    {"a maze",
     {"S#.....",  //
      "*#.###.",  //
      "*#.#T#.",  //
      "*#.#*#.",  //
      "*#.#*#.",  //
      "*.##*#.",  //
      ".****#."},
     12 + kSqrt2,
     true},
};

TEST(FindPath, CasesDrawnAsMaps) {
  for (const PathCase& c : kCases) {
    const Drawn d = draw(c.rows);
    const auto path = find_path(d.grid, d.start, d.target);
    if (c.cost < 0) {
      EXPECT_FALSE(path) << c.name;
      continue;
    }
    ASSERT_TRUE(path) << c.name;
    ASSERT_FALSE(path->empty()) << c.name;
    if (d.start == d.target) {
      EXPECT_EQ(path->size(), 1u) << c.name;
    }
    EXPECT_EQ(path->front(), d.start) << c.name;
    EXPECT_EQ(path->back(), d.target) << c.name;
    EXPECT_NEAR(walk_cost(d.grid, *path, c.name), c.cost, 1e-9) << c.name;
    if (c.exact) {
      std::vector<CellPos> inner;
      if (path->size() > 2) inner.assign(path->begin() + 1, path->end() - 1);
      ASSERT_EQ(inner.size(), d.marked.size()) << c.name;
      for (const CellPos& m : d.marked) {
        EXPECT_NE(std::find(inner.begin(), inner.end(), m), inner.end())
            << c.name << ": the path does not cross (" << m.x << ", " << m.y << ")";
      }
    }
  }
}

TEST(FindPath, StartOrTargetOutsideTheGridFindsNothing) {
  const PathGrid grid(4, 3);
  const struct {
    const char* name;
    CellPos start;
    CellPos target;
  } cases[] = {
      {"start left", {-1, 0}, {2, 2}},    {"start below", {0, 3}, {2, 2}},
      {"target right", {0, 0}, {4, 0}},   {"target above", {0, 0}, {1, -1}},
      {"both far out", {-9, -9}, {9, 9}}, {"start == target outside", {5, 5}, {5, 5}},
  };
  for (const auto& c : cases) EXPECT_FALSE(find_path(grid, c.start, c.target)) << c.name;
  EXPECT_FALSE(find_path(PathGrid(), {0, 0}, {0, 0})) << "a grid without cells";
}

/// The cheapest cost from start to target by a plain search that tries every cell (Dijkstra's
/// algorithm without an estimate), by the same rules; negative when unreachable.
double reference_cost(const PathGrid& grid, CellPos start, CellPos target) {
  const int w = grid.width();
  const int h = grid.height();
  std::vector<double> best(static_cast<std::size_t>(w * h),
                           std::numeric_limits<double>::infinity());
  using Entry = std::pair<double, int>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
  best[static_cast<std::size_t>(start.y * w + start.x)] = 0;
  open.push({0, start.y * w + start.x});
  while (!open.empty()) {
    const auto [g, i] = open.top();
    open.pop();
    if (g > best[static_cast<std::size_t>(i)]) continue;
    const int x = i % w;
    const int y = i / w;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const CellPos n{x + dx, y + dy};
        if ((dx == 0 && dy == 0) || grid.is_wall(n)) continue;
        const bool diagonal = dx != 0 && dy != 0;
        if (diagonal && (grid.is_wall({x + dx, y}) || grid.is_wall({x, y + dy}))) continue;
        const double ng = g + grid.cost(n) * (diagonal ? kSqrt2 : 1.0);
        double& slot = best[static_cast<std::size_t>(n.y * w + n.x)];
        if (ng < slot) {
          slot = ng;
          open.push({ng, n.y * w + n.x});
        }
      }
    }
  }
  const double cost = best[static_cast<std::size_t>(target.y * w + target.x)];
  return std::isinf(cost) ? -1 : cost;
}

TEST(FindPath, CostsAsLowAsAPlainSearchOnRandomGrids) {
  std::mt19937 random(20261217);
  int reached = 0;
  for (int round = 0; round < 120; ++round) {
    const int w = 5 + static_cast<int>(random() % 26);
    const int h = 5 + static_cast<int>(random() % 26);
    PathGrid grid(w, h);
    const int wall_percent = static_cast<int>(random() % 40);
    // Every third grid has costs below 1 as well, where a careless estimate overshoots.
    const bool fractional = round % 3 == 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        if (static_cast<int>(random() % 100) < wall_percent) {
          grid.set_wall({x, y});
        } else if (random() % 3 == 0) {
          grid.set_cost({x, y}, fractional ? 0.25 + (random() % 16) / 4.0
                                           : 1.0 + static_cast<double>(random() % 9));
        }
      }
    }
    const CellPos start{static_cast<int>(random() % static_cast<unsigned>(w)),
                        static_cast<int>(random() % static_cast<unsigned>(h))};
    const CellPos target{static_cast<int>(random() % static_cast<unsigned>(w)),
                         static_cast<int>(random() % static_cast<unsigned>(h))};
    const std::string name = "round " + std::to_string(round);
    const double want =
        grid.is_wall(target) && !(start == target) ? -1 : reference_cost(grid, start, target);
    const auto path = find_path(grid, start, target);
    if (want < 0) {
      EXPECT_FALSE(path) << name;
      continue;
    }
    ++reached;
    ASSERT_TRUE(path) << name;
    EXPECT_EQ(path->front(), start) << name;
    EXPECT_EQ(path->back(), target) << name;
    EXPECT_NEAR(walk_cost(grid, *path, name), want, 1e-6) << name;
    EXPECT_EQ(find_path(grid, start, target), path) << name << ": the same path again";
  }
  EXPECT_GT(reached, 40) << "too few rounds had a path to check";
}

// Where a walk to a target that cannot be reached ends. Drawn as in the path cases; the target
// may be given outside the grid instead, and '*' marks the answer when it is not the target.
TEST(NearestReachable, TheTargetOrTheReachableCellNearestToIt) {
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  const struct {
    const char* name;
    std::vector<std::string> rows;
    std::optional<CellPos> target;   ///< instead of the drawn one
    std::optional<CellPos> nearest;  ///< instead of the '*' cell
  } cases[] = {
      {"a reachable target", {"S..T", "...."}, std::nullopt, CellPos{3, 0}},
      {"mud does not matter", {"S99T"}, std::nullopt, CellPos{3, 0}},
      {"a target on a wall", {"S.*X"}, std::nullopt, std::nullopt},
      {"a walled-off target", {"S.#.", ".*#T"}, std::nullopt, std::nullopt},
      {"as near on both sides: the one fewer steps away",
       {".....S",  //
        ".####.",  //
        "..X*.."},
       std::nullopt,
       std::nullopt},
      {"no corner is cut to come nearer", {"*#", "#T"}, std::nullopt, std::nullopt},
      {"walled in: the start itself", {"S#", "##"}, CellPos{1, 1}, CellPos{0, 0}},
      {"beyond the right edge", {"S...", "...."}, CellPos{10, 1}, CellPos{3, 1}},
      {"beyond the top-left corner", {"....", "...S"}, CellPos{-5, -9}, CellPos{0, 0}},
      {"at int's ends", {"S...", "...."}, CellPos{kMax, kMin}, CellPos{3, 0}},
      {"outside, behind a wall", {"S.#", "..#"}, CellPos{7, 0}, CellPos{1, 0}},
  };
  for (const auto& c : cases) {
    const Drawn d = draw(c.rows);
    const CellPos target = c.target.value_or(d.target);
    CellPos expected = d.target;
    if (c.nearest) {
      expected = *c.nearest;
    } else if (!d.marked.empty()) {
      expected = d.marked.front();
    }
    const std::optional<CellPos> nearest = durmalt::nearest_reachable(d.grid, d.start, target);
    ASSERT_TRUE(nearest) << c.name;
    EXPECT_EQ(*nearest, expected) << c.name << ": (" << nearest->x << ", " << nearest->y << ")";
    EXPECT_TRUE(find_path(d.grid, d.start, *nearest)) << c.name << ": it is reachable";
  }
  EXPECT_FALSE(durmalt::nearest_reachable(PathGrid(3, 3), {-1, 0}, {1, 1}))
      << "a start outside the grid reaches nothing";
  EXPECT_FALSE(durmalt::nearest_reachable(PathGrid(), {0, 0}, {0, 0}));
}

TEST(PathGrid, CostsWallsAndCellsOutside) {
  PathGrid grid(3, 2);
  EXPECT_EQ(grid.width(), 3);
  EXPECT_EQ(grid.height(), 2);
  EXPECT_EQ(grid.cost({2, 1}), 1.0);
  EXPECT_FALSE(grid.is_wall({2, 1}));

  const struct {
    const char* name;
    double cost;
    bool wall;
  } costs[] = {
      {"a whole cost", 3, false},
      {"a fraction", 0.5, false},
      {"zero", 0, true},
      {"negative", -2, true},
      {"NaN", std::numeric_limits<double>::quiet_NaN(), true},
      {"infinity", std::numeric_limits<double>::infinity(), true},
      {"tiny but positive", 1e-300, false},
      {"beyond a float's range", 1e39, false},
      {"the largest double", std::numeric_limits<double>::max(), false},
  };
  for (const auto& c : costs) {
    grid.set_cost({1, 0}, c.cost);
    EXPECT_EQ(grid.is_wall({1, 0}), c.wall) << c.name;
    if (!c.wall) {
      EXPECT_GT(grid.cost({1, 0}), 0) << c.name;
      EXPECT_TRUE(std::isfinite(grid.cost({1, 0}))) << c.name;
    } else {
      EXPECT_TRUE(std::isinf(grid.cost({1, 0}))) << c.name;
    }
  }
  // A cost too large to hold exactly is still ground: the only way across is taken, and a
  // cheaper way round is preferred to it.
  PathGrid corridor(3, 2);
  corridor.set_wall({0, 1});
  corridor.set_wall({1, 1});
  corridor.set_wall({2, 1});
  corridor.set_cost({1, 0}, 1e39);
  EXPECT_EQ(find_path(corridor, {0, 0}, {2, 0}),
            (std::optional<std::vector<CellPos>>{{{0, 0}, {1, 0}, {2, 0}}}));
  for (int x = 0; x < 3; ++x) corridor.set_wall({x, 1}, false);
  EXPECT_EQ(find_path(corridor, {0, 0}, {2, 0}),
            (std::optional<std::vector<CellPos>>{{{0, 0}, {1, 1}, {2, 0}}}));

  grid.set_cost({1, 0}, 4);
  grid.set_wall({1, 0}, false);
  EXPECT_EQ(grid.cost({1, 0}), 4.0) << "an open cell keeps its cost";
  grid.set_wall({1, 0});
  grid.set_wall({1, 0}, false);
  EXPECT_EQ(grid.cost({1, 0}), 1.0) << "a wall opened is plain ground";

  for (const CellPos outside : {CellPos{-1, 0}, CellPos{3, 0}, CellPos{0, 2}, CellPos{0, -1}}) {
    EXPECT_TRUE(grid.is_wall(outside));
    EXPECT_TRUE(std::isinf(grid.cost(outside)));
    grid.set_cost(outside, 2);  // nothing, and no write past the cells
    grid.set_wall(outside, false);
    EXPECT_TRUE(grid.is_wall(outside));
  }

  EXPECT_EQ(PathGrid(-3, 4).width(), 0);
  EXPECT_FALSE(PathGrid(-3, 4).contains({0, 0}));
  EXPECT_THROW(PathGrid(100000, 100000), std::length_error);
  EXPECT_NO_THROW(PathGrid(8192, 1));
}

}  // namespace
