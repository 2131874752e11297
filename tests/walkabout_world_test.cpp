// The walkabout's world without a window: its command line, the walls and starts it takes from
// its map, and the villagers' wandering.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "../examples/walkabout/villagers.h"
#include "../examples/walkabout/world.h"

namespace {

using durmalt::CellPos;

TEST(WalkaboutOptions, ReadsEveryFlag) {
  const walkabout::Options o = walkabout::parse_options(
      {"--map", "m.tmx", "--zoom", "1.5", "--click", "3,-4", "--click", "10,2", "--frames", "7",
       "--screenshot", "s.png", "--villagers", "2"});
  EXPECT_EQ(o.map, "m.tmx");
  EXPECT_EQ(o.zoom, 1.5);
  EXPECT_EQ(o.clicks, (std::vector<CellPos>{{3, -4}, {10, 2}}));
  EXPECT_EQ(o.frames, 7);
  EXPECT_EQ(o.screenshot, "s.png");
  EXPECT_EQ(o.villagers, 2);
  EXPECT_EQ(walkabout::parse_options({"--villagers", "0"}).villagers, 0);
  const walkabout::Options plain = walkabout::parse_options({});
  EXPECT_EQ(plain.map, walkabout::kMapFile);
  EXPECT_EQ(plain.zoom, 1);
  EXPECT_FALSE(plain.frames);
  EXPECT_FALSE(plain.villagers);
}

TEST(WalkaboutOptions, RefusesWhatCannotBeUsed) {
  struct Row {
    std::vector<std::string> args;
    const char* message;
  };
  const Row rows[] = {
      {{"--fly"}, "walkabout: unknown argument \"--fly\""},
      {{"--map"}, "walkabout: --map needs a value after it"},
      {{"--frames", "0"}, "walkabout: --frames needs a positive whole number, not \"0\""},
      {{"--frames", "3x"}, "walkabout: --frames needs a positive whole number, not \"3x\""},
      {{"--frames"}, "walkabout: --frames needs a number of frames after it"},
      {{"--screenshot", "--zoom", "2"}, "walkabout: --screenshot needs a file name after it"},
      {{"--frames", "2", "--screenshot"}, "walkabout: --screenshot needs a file name after it"},
      {{"--click", "3"}, "walkabout: --click needs CX,CY, not \"3\""},
      {{"--click", "3,y"}, "walkabout: --click needs CX,CY, not \"3,y\""},
      {{"--click", "99999999999,1"}, "walkabout: --click needs CX,CY, not \"99999999999,1\""},
      {{"--zoom", "-1"}, "walkabout: --zoom needs a positive number, not \"-1\""},
      {{"--zoom", "inf"}, "walkabout: --zoom needs a positive number, not \"inf\""},
      {{"--zoom", "nan"}, "walkabout: --zoom needs a positive number, not \"nan\""},
      {{"--zoom", "1e999"}, "walkabout: --zoom needs a positive number, not \"1e999\""},
      {{"--zoom", "+2"}, "walkabout: --zoom needs a positive number, not \"+2\""},
      {{"--zoom", " 2"}, "walkabout: --zoom needs a positive number, not \" 2\""},
      {{"--zoom", "0x2"}, "walkabout: --zoom needs a positive number, not \"0x2\""},
      {{"--zoom", "2.5.1"}, "walkabout: --zoom needs a positive number, not \"2.5.1\""},
      {{"--villagers", "-1"}, "walkabout: --villagers needs a whole number >= 0, not \"-1\""},
      {{"--villagers", "two"}, "walkabout: --villagers needs a whole number >= 0, not \"two\""},
  };
  for (const Row& r : rows) {
    try {
      walkabout::parse_options(r.args);
      ADD_FAILURE() << r.message << ": accepted";
    } catch (const walkabout::UsageError& e) {
      EXPECT_EQ(std::string(e.what()), r.message);
    }
  }
}

TEST(WalkaboutWorld, TakesWallsPropsAndTheStartFromItsMap) {
  const walkabout::World world =
      walkabout::load_world(std::string(DURMALT_SOURCE_DIR) + "/" + walkabout::kMapFile);
  EXPECT_EQ(world.start, (CellPos{11, 12}));
  EXPECT_FALSE(world.grid.is_wall(world.start));
  EXPECT_EQ(world.villagers, (std::vector<CellPos>{{15, 9}, {7, 15}, {12, 17}}));
  struct Row {
    const char* name;
    CellPos cell;
    bool wall;
    double cost;
  };
  const Row rows[] = {
      {"a wall tile", {18, 7}, true, 0},
      {"a tree object", {14, 1}, true, 0},
      {"a crate object", {17, 13}, true, 0},
      {"a bush object", {2, 12}, false, 1},
      {"mud", {6, 8}, false, 4},
      {"the path", {13, 12}, false, 1},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(world.grid.is_wall(r.cell), r.wall) << r.name;
    if (!r.wall) {
      EXPECT_EQ(world.grid.cost(r.cell), r.cost) << r.name;
    }
  }
  // Walled in on every side: no path, whereas a walk round a wall finds one.
  EXPECT_FALSE(durmalt::find_path(world.grid, world.start, {20, 9}));
  EXPECT_TRUE(durmalt::find_path(world.grid, world.start, {5, 12}));
}

walkabout::World walkabout_world() {
  return walkabout::load_world(std::string(DURMALT_SOURCE_DIR) + "/" + walkabout::kMapFile);
}

std::vector<durmalt::CellPosF> positions(const walkabout::Villagers& villagers) {
  std::vector<durmalt::CellPosF> out;
  for (const durmalt::Character& c : villagers.characters()) out.push_back(c.position);
  return out;
}

// The same seed walks the same paths step by step (the game's "--frames" runs rely on it);
// another seed walks others.
TEST(WalkaboutVillagers, TheSameSeedWandersTheSameWay) {
  const walkabout::World world = walkabout_world();
  walkabout::Villagers a(world.villagers, 7);
  walkabout::Villagers b(world.villagers, 7);
  walkabout::Villagers other(world.villagers, 8);
  bool parted = false;
  for (int step = 0; step < 1500; ++step) {
    a.update(world.grid, 20);
    b.update(world.grid, 20);
    other.update(world.grid, 20);
    ASSERT_EQ(positions(a), positions(b)) << "step " << step;
    parted = parted || positions(a) != positions(other);
  }
  EXPECT_TRUE(parted) << "seeds 7 and 8 walk the same paths";
}

// Over a minute each villager walks and rests in turn, its action saying which, always on
// cells of the map that are not walls.
TEST(WalkaboutVillagers, WalkFreeCellsAndRestBetweenWalks) {
  const walkabout::World world = walkabout_world();
  walkabout::Villagers villagers(world.villagers, 2026);
  ASSERT_EQ(villagers.characters().size(), world.villagers.size());
  const std::size_t n = world.villagers.size();
  std::vector<int> walks(n, 0);
  std::vector<bool> was_walking(n, false);
  for (int step = 0; step < 3000; ++step) {
    villagers.update(world.grid, 20);
    for (std::size_t i = 0; i < n; ++i) {
      const durmalt::Character& v = villagers.characters()[i];
      const CellPos cell = v.cell();
      ASSERT_TRUE(world.grid.contains(cell) && !world.grid.is_wall(cell))
          << "villager " << i << " on (" << cell.x << ", " << cell.y << ") at step " << step;
      EXPECT_EQ(v.action, v.walking() ? "walk" : "idle") << "villager " << i << " step " << step;
      if (v.walking() && !was_walking[i]) ++walks[i];
      was_walking[i] = v.walking();
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    // Rests of 1.5 to 4 s between walks of a few cells at 1.5 cells a second: some ten walks.
    EXPECT_GE(walks[i], 5) << "villager " << i;
    EXPECT_LE(walks[i], 30) << "villager " << i;
  }
}

// A villager in the box of walls walks about inside it, round its middle pillar, and never
// leaves it.
TEST(WalkaboutVillagers, AVillagerInAWalledBoxStaysInIt) {
  const walkabout::World world = walkabout_world();
  walkabout::Villagers villagers({{19, 8}}, 2026);
  bool moved = false;
  for (int step = 0; step < 3000; ++step) {
    villagers.update(world.grid, 20);
    const CellPos cell = villagers.characters()[0].cell();
    ASSERT_TRUE(cell.x >= 19 && cell.x <= 21 && cell.y >= 8 && cell.y <= 10 &&
                !(cell == CellPos{20, 9}))
        << "(" << cell.x << ", " << cell.y << ") at step " << step;
    moved = moved || !(cell == CellPos{19, 8});
  }
  EXPECT_TRUE(moved);
}

// A crowd on the move: the villagers wander and the knight is sent from place to place among
// them, each frame as the game does it (the villagers round the knight, then the knight among
// them). Every frame no two characters stand on one cell or hold one, and none stays stuck: the
// villagers keep setting off and the knight keeps arriving.
TEST(WalkaboutCrowd, NoTwoCharactersShareACell) {
  const walkabout::World world = walkabout_world();
  durmalt::PathGrid field(7, 7);
  // A corridor one cell wide, walled along both sides.
  durmalt::PathGrid corridor(12, 3);
  for (int x = 0; x < 12; ++x) {
    corridor.set_wall({x, 0});
    corridor.set_wall({x, 2});
  }
  struct Row {
    const char* name;
    const durmalt::PathGrid& grid;
    std::vector<CellPos> villagers;
    CellPos knight;
    std::vector<CellPos> targets;  ///< the knight's, in turn
    int least_villager_walks;
    int least_knight_arrivals;
  };
  const Row rows[] = {
      {"the map's villagers, the knight visiting them",
       world.grid,
       world.villagers,
       world.start,
       {{15, 9}, {7, 15}, {12, 17}, {5, 12}, {11, 12}},
       5,
       5},
      {"ten villagers on a small field, the knight crossing it",
       field,
       {{1, 1}, {3, 1}, {5, 1}, {1, 3}, {3, 3}, {5, 3}, {1, 5}, {3, 5}, {5, 5}, {0, 6}},
       {6, 6},
       {{0, 0}, {6, 6}, {6, 0}, {0, 6}},
       3,
       5},
      {"three villagers in a corridor, the knight walking it end to end",
       corridor,
       {{2, 1}, {5, 1}, {8, 1}},
       {11, 1},
       {{0, 1}, {11, 1}},
       2,
       5},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    walkabout::Villagers villagers(r.villagers, 2026);
    durmalt::Character knight(
        durmalt::CellPosF{static_cast<double>(r.knight.x), static_cast<double>(r.knight.y)});
    knight.speed = 3;
    double knight_waited_ms = 0;
    std::size_t next_target = 0;
    int arrivals = 0;
    std::vector<int> walks(r.villagers.size(), 0);
    std::vector<bool> was_walking(r.villagers.size(), false);
    for (int step = 0; step < 3000; ++step) {
      if (!knight.walking()) {
        knight.walk_to(r.targets[next_target], r.grid, villagers.held_cells());
        next_target = (next_target + 1) % r.targets.size();
      }
      villagers.update(r.grid, 20, knight.held_cells());
      const bool knight_was_walking = knight.walking();
      walkabout::walk_among(knight, knight_waited_ms, r.grid, villagers.held_cells(), 20);
      if (knight_was_walking && !knight.walking()) ++arrivals;

      std::vector<const durmalt::Character*> cast{&knight};
      for (const durmalt::Character& v : villagers.characters()) cast.push_back(&v);
      std::set<std::pair<int, int>> stood;
      std::set<std::pair<int, int>> held;
      for (std::size_t i = 0; i < cast.size(); ++i) {
        const CellPos cell = cast[i]->cell();
        ASSERT_TRUE(r.grid.contains(cell) && !r.grid.is_wall(cell))
            << "character " << i << " on (" << cell.x << ", " << cell.y << ") at step " << step;
        ASSERT_TRUE(stood.insert({cell.x, cell.y}).second)
            << "character " << i << " on (" << cell.x << ", " << cell.y
            << "), where another stands, at step " << step;
        for (const CellPos c : cast[i]->held_cells()) {
          ASSERT_TRUE(held.insert({c.x, c.y}).second)
              << "character " << i << " holds (" << c.x << ", " << c.y
              << "), which another holds, at step " << step;
        }
      }
      for (std::size_t i = 0; i < r.villagers.size(); ++i) {
        const bool walking = villagers.characters()[i].walking();
        if (walking && !was_walking[i]) ++walks[i];
        was_walking[i] = walking;
      }
    }
    for (std::size_t i = 0; i < walks.size(); ++i) {
      EXPECT_GE(walks[i], r.least_villager_walks) << "villager " << i;
    }
    EXPECT_GE(arrivals, r.least_knight_arrivals);
  }
}

// The knight's path was planned before a villager stepped into it: he waits on the cell before
// for half a second, then walks round it; to a cell a villager stands on he walks up to it.
TEST(WalkaboutCrowd, TheKnightWalksRoundAVillagerInHisWay) {
  const durmalt::PathGrid grid(5, 3);
  struct Row {
    const char* name;
    CellPos held;
    CellPos stops_on;
  };
  const Row rows[] = {
      {"in the middle of his way", {2, 1}, {4, 1}},
      {"on the cell he walks to", {4, 1}, {3, 1}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    durmalt::Character knight(durmalt::CellPosF{0, 1});
    knight.speed = 3;
    ASSERT_EQ(knight.walk_to({4, 1}, grid), (CellPos{4, 1}));  // straight along row 1
    const std::vector<CellPos> villager{r.held};
    double patience_ms = 0;
    double waited_ms = 0;
    for (int step = 0; step < 500 && knight.walking(); ++step) {
      walkabout::walk_among(knight, patience_ms, grid, villager, 20);
      ASSERT_FALSE(knight.cell() == r.held) << "on the villager's cell at step " << step;
      if (knight.waiting()) waited_ms += 20;
    }
    EXPECT_FALSE(knight.walking()) << "still walking after 10 s";
    EXPECT_EQ(knight.cell(), r.stops_on);
    EXPECT_EQ(knight.action, "idle");
    // Half a second, counted from the first frame he stands waiting (its last frame ends with
    // his new plan).
    EXPECT_GE(waited_ms, 480);
    EXPECT_LE(waited_ms, 500);
  }
}

}  // namespace
