// The walkabout's world without a window: its command line, the walls and starts it takes from
// its map, and the villagers' wandering.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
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

}  // namespace
