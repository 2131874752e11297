// The walkabout's world without a window: its command line, the walls and start it takes from
// its map.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../examples/walkabout/world.h"

namespace {

using durmalt::CellPos;

TEST(WalkaboutOptions, ReadsEveryFlag) {
  const walkabout::Options o =
      walkabout::parse_options({"--map", "m.tmx", "--zoom", "1.5", "--click", "3,-4", "--click",
                                "10,2", "--frames", "7", "--screenshot", "s.png"});
  EXPECT_EQ(o.map, "m.tmx");
  EXPECT_EQ(o.zoom, 1.5);
  EXPECT_EQ(o.clicks, (std::vector<CellPos>{{3, -4}, {10, 2}}));
  EXPECT_EQ(o.frames, 7);
  EXPECT_EQ(o.screenshot, "s.png");
  const walkabout::Options plain = walkabout::parse_options({});
  EXPECT_EQ(plain.map, walkabout::kMapFile);
  EXPECT_EQ(plain.zoom, 1);
  EXPECT_FALSE(plain.frames);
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

}  // namespace
