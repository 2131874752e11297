// The tile atlas: reading, naming, merging and the errors of unusable atlases.
#include "tilemanager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "errors.h"

namespace durmalt {

// Lets googletest print a Rect as "(x, y, w, h)" in failure messages; it is found by
// argument-dependent lookup, so it must stay in namespace durmalt next to Rect. The order matches
// the Rect{x, y, w, h} literals used below.
void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
}

namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::IsEmpty;

// Gives each test a fresh, empty folder under the system temp directory, removed again after the
// test.
class TileManagerTest : public testing::Test {
 protected:
  void SetUp() override {
    // The counter lives for the whole test process and grows with each SetUp. Together with the
    // process id, it gives every test and every parallel test process a folder name of its own.
    static int counter = 0;
    dir_ = (fs::temp_directory_path() /
            ("durmalt_tiles_" + std::to_string(::getpid()) + "_" + std::to_string(counter++)))
               .string();
    // A folder left behind by an earlier process with the same id and counter is emptied first, so
    // no stale atlas can be read.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes `text` as <dir>/<name> and returns its path.
  std::string write(const std::string& name, const std::string& text) const {
    const std::string path = dir_ + "/" + name;
    // Binary mode writes the bytes of `text` unchanged, with no newline translation. The temporary
    // stream is closed at the end of this statement, so the file is complete before its path is
    // returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  const std::string& dir() const { return dir_; }
  // Each call overwrites atlas.xml. The two null pointers come back from get_tilesheet_surface and
  // get_tilesheet_texture, and 132 becomes cell_size, as the first test checks.
  TileManager load(const std::string& text) const {
    return TileManager(write("atlas.xml", text), nullptr, nullptr, 132);
  }

 private:
  std::string dir_;
};

// Only SubTexture elements that are direct children of the root are read, whatever the root is
// called. Nested ones, other elements, text, element content, a lower-case "subtexture" and extra
// attributes such as frameX are all passed over. Attribute order does not matter.
TEST_F(TileManagerTest, ReadsTheRootsSubTextureChildrenInOrder) {
  const TileManager tiles = load(R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- any root name -->
<Sheet imagePath="sheet.png">
  <SubTexture name="grass.png" x="0" y="0" width="132" height="99"/>
  <Other name="ignored.png" x="1" y="1" width="1" height="1"/>
  <Group><SubTexture name="nested.png" x="5" y="5" width="5" height="5"/></Group>
  text between
  <SubTexture height="115" width="132" y="99" x="264" name="water.png" frameX="3">content</SubTexture>
  <subtexture name="lower.png" x="1" y="1" width="1" height="1"/>
</Sheet>)");
  EXPECT_THAT(tiles.get_tile_names(), ElementsAre("grass", "water"));
  EXPECT_EQ(tiles.get_tile_rect("grass"), (Rect{0, 0, 132, 99}));
  // The attributes map to Rect fields as x, y, width, height: x=264, y=99, width=132, height=115
  // give {264, 99, 132, 115}.
  EXPECT_EQ(tiles.get_tile_rect("water"), (Rect{264, 99, 132, 115}));
  // The public table has exactly one entry per read tile, so the skipped elements left nothing
  // behind.
  EXPECT_EQ(tiles.tile_positions.size(), 2u);
  EXPECT_EQ(tiles.get_tile_rect("grass.png"), std::nullopt);  // filed without ".png"
  EXPECT_EQ(tiles.get_tile_rect("Grass"), std::nullopt);      // exact match
  EXPECT_EQ(tiles.get_tile_rect("nested"), std::nullopt);
  EXPECT_EQ(tiles.get_tile_rect("ignored"), std::nullopt);
  EXPECT_EQ(tiles.get_tile_rect("lower"), std::nullopt);
  EXPECT_EQ(tiles.cell_size, 132);
  EXPECT_EQ(tiles.get_tilesheet_surface(), nullptr);
  EXPECT_EQ(tiles.get_tilesheet_texture(), nullptr);
}

// An atlas with no SubTexture is not an error: the name list is empty and every lookup, the empty
// name included, gives nullopt.
TEST_F(TileManagerTest, AtlasWithoutTilesGivesAnEmptyTable) {
  const TileManager tiles = load("<TextureAtlas><Other/></TextureAtlas>");
  EXPECT_THAT(tiles.get_tile_names(), IsEmpty());
  EXPECT_EQ(tiles.get_tile_rect(""), std::nullopt);
  EXPECT_EQ(tiles.get_tile_rect("landscapeTiles_067"), std::nullopt);
}

// Every case-sensitive occurrence of ".png" is removed in one left-to-right pass. For "a.p.pngng",
// removing ".png" at offset 3 joins "a.p" and "ng" into "a.png", which is kept as it is. "c.PNG"
// and "pngf" have no match and stay whole.
TEST_F(TileManagerTest, EveryPngIsRemovedFromNames) {
  struct Case {
    const char* attribute;
    const char* tile_name;
  };
  const Case cases[] = {{"a.png.png", "a"},    {"b.pngx", "bx"},       {"c.PNG", "c.PNG"},
                        {".pngd", "d"},        {"e.png.jpg", "e.jpg"}, {"pngf", "pngf"},
                        {"a.p.pngng", "a.png"}};  // one pass: what the removal joins stays
  // All cases go into one atlas with the same rectangle, so the result is compared only by names
  // and their order.
  std::string xml = "<Atlas>";
  for (const Case& c : cases) {
    xml += std::string("<SubTexture name=\"") + c.attribute +
           "\" x=\"1\" y=\"2\" width=\"3\" height=\"4\"/>";
  }
  const TileManager tiles = load(xml + "</Atlas>");
  std::vector<std::string> expected;
  for (const Case& c : cases) expected.push_back(c.tile_name);
  // Names come out in element order, one per element, because no two stripped names collide.
  EXPECT_EQ(tiles.get_tile_names(), expected);
}

// "a.png" and "a" both become the name "a". The third element replaces the first one's rectangle,
// but "a" keeps its first place in the name order.
TEST_F(TileManagerTest, LaterRectangleWinsAndKeepsTheFirstPlace) {
  const TileManager tiles = load(R"(<A>
    <SubTexture name="a.png" x="1" y="1" width="1" height="1"/>
    <SubTexture name="b.png" x="2" y="2" width="2" height="2"/>
    <SubTexture name="a" x="3" y="3" width="3" height="3"/>
  </A>)");
  EXPECT_THAT(tiles.get_tile_names(), ElementsAre("a", "b"));
  EXPECT_EQ(tiles.get_tile_rect("a"), (Rect{3, 3, 3, 3}));
}

// Values may have surrounding blanks (space, tab, newline), one leading sign and leading zeros:
// "0099" is 99. The whole 32-bit range is accepted as long as the edges fit. For "far", the right
// edge is -2147483648 + 2147483647 = -1 and the bottom edge is 2147483646 + 1 = 2147483647.
TEST_F(TileManagerTest, IntegersWithWhiteSpaceAndSign) {
  const TileManager tiles = load(
      "<A><SubTexture name=\"t\" x=\" 12 \" y=\"\t-5\n\" width=\"+7\" height=\"0099\"/>"
      "<SubTexture name=\"far\" x=\"-2147483648\" y=\"2147483646\" width=\"2147483647\" "
      "height=\"1\"/></A>");
  EXPECT_EQ(tiles.get_tile_rect("t"), (Rect{12, -5, 7, 99}));
  EXPECT_EQ(tiles.get_tile_rect("far"), (Rect{-2147483648, 2147483646, 2147483647, 1}));
}

// A second load adds its new names after the existing ones and replaces the rectangles of names
// already present, in place.
TEST_F(TileManagerTest, SecondAtlasMergesAfterTheFirst) {
  TileManager tiles = load(R"(<A>
    <SubTexture name="a.png" x="1" y="1" width="1" height="1"/>
    <SubTexture name="b.png" x="2" y="2" width="2" height="2"/>
  </A>)");
  tiles.load_tilemap(write("second.xml", R"(<B>
    <SubTexture name="c.png" x="3" y="3" width="3" height="3"/>
    <SubTexture name="a.png" x="4" y="4" width="4" height="4"/>
  </B>)"));
  EXPECT_THAT(tiles.get_tile_names(), ElementsAre("a", "b", "c"));
  EXPECT_EQ(tiles.get_tile_rect("a"), (Rect{4, 4, 4, 4}));
  EXPECT_EQ(tiles.get_tile_rect("b"), (Rect{2, 2, 2, 2}));
  EXPECT_EQ(tiles.get_tile_rect("c"), (Rect{3, 3, 3, 3}));
}

// Each bad atlas throws LoadError, whose what() is "<path>: <problem>" and whose path() is the
// file. The table stays exactly as it was before the call.
TEST_F(TileManagerTest, UnusableAtlasesThrowAndLeaveTheTableAsItWas) {
  struct Case {
    const char* name;
    std::string xml;
    std::string problem;
  };
  // A valid tile placed before the bad one shows that tiles read earlier in a failing file are
  // dropped too: "first" never appears in the table.
  const std::string ok = R"(<SubTexture name="first.png" x="9" y="9" width="9" height="9"/>)";
  // SubTextures are numbered from 1, counting only SubTexture elements: in "no height" the Other
  // element is skipped, so the fourth child is SubTexture 3. The name is quoted raw, ".png"
  // included. The edge checks compute x + width and y + height. For example, -2147483648 + -1 =
  // -2147483649 and 2147483000 + 648 = 2147483648 fall outside int, while a sum of exactly
  // 2147483647 is accepted.
  const Case cases[] = {
      {"not well-formed", "<A><SubTexture name=\"a\"></A>",
       "not well-formed XML: Start-end tags mismatch at byte offset 26"},
      {"empty file", "", "not well-formed XML: No document element found at byte offset 0"},
      {"no height",
       "<A>" + ok + ok + R"(<Other/><SubTexture name="grass.png" x="0" y="0" width="1"/></A>)",
       R"(SubTexture 3 ("grass.png") has no "height")"},
      {"no name", R"(<A><SubTexture x="0" y="0" width="1" height="1"/></A>)",
       R"(SubTexture 1 has no "name")"},
      {"trailing letter",
       "<A>" + ok + R"(<SubTexture name="a" x="1x" y="0" width="1" height="1"/></A>)",
       R"(SubTexture 2 ("a") "x" is not an integer: "1x")"},
      {"empty value", R"(<A><SubTexture name="a" x="0" y="" width="1" height="1"/></A>)",
       R"(SubTexture 1 ("a") "y" is not an integer: "")"},
      {"blank value", R"(<A><SubTexture name="a" x="0" y="  " width="1" height="1"/></A>)",
       R"(SubTexture 1 ("a") "y" is not an integer: "  ")"},
      {"fraction", R"(<A><SubTexture name="a" x="0" y="0" width="1.5" height="1"/></A>)",
       R"(SubTexture 1 ("a") "width" is not an integer: "1.5")"},
      {"two signs", R"(<A><SubTexture name="a" x="+-3" y="0" width="1" height="1"/></A>)",
       R"(SubTexture 1 ("a") "x" is not an integer: "+-3")"},
      {"blank inside", R"(<A><SubTexture name="a" x="- 3" y="0" width="1" height="1"/></A>)",
       R"(SubTexture 1 ("a") "x" is not an integer: "- 3")"},
      {"too large", R"(<A><SubTexture name="a" x="2147483648" y="0" width="1" height="1"/></A>)",
       R"(SubTexture 1 ("a") "x" does not fit in 32 bits: "2147483648")"},
      {"left edge of a negative width overflows",
       R"(<A><SubTexture name="a" x="-2147483648" y="0" width="-1" height="1"/></A>)",
       R"(SubTexture 1 ("a") reaches beyond pixel -2147483648)"},
      {"top edge of a negative height overflows",
       R"(<A><SubTexture name="a" x="0" y="-5" width="1" height="-2147483644"/></A>)",
       R"(SubTexture 1 ("a") reaches beyond pixel -2147483648)"},
      {"right edge overflows",
       R"(<A><SubTexture name="a" x="2147483000" y="0" width="648" height="1"/></A>)",
       R"(SubTexture 1 ("a") reaches beyond pixel 2147483647)"},
      {"bottom edge overflows",
       R"(<A><SubTexture name="a" x="0" y="2" width="1" height="2147483646"/></A>)",
       R"(SubTexture 1 ("a") reaches beyond pixel 2147483647)"},
      // Found by fuzzing: a line break in a name or value used to break the message's line.
      {"line break in a name and a value",
       R"(<A><SubTexture name="a&#10;b" x="z&#9;" y="0" width="1" height="1"/></A>)",
       R"(SubTexture 1 ("a\nb") "x" is not an integer: "z\t")"},
  };
  // One manager is shared by every case, so each failed load must leave behind only the "keep"
  // tile loaded here.
  TileManager tiles =
      load(R"(<A><SubTexture name="keep.png" x="1" y="2" width="3" height="4"/></A>)");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same bad.xml is overwritten for each case; its path is the prefix of the expected
    // message.
    const std::string path = write("bad.xml", c.xml);
    try {
      tiles.load_tilemap(path);
      // Reached only if load_tilemap returned instead of throwing.
      ADD_FAILURE() << "no LoadError";
    } catch (const LoadError& e) {
      EXPECT_EQ(std::string(e.what()), path + ": " + c.problem);
      EXPECT_EQ(e.path(), path);
    }
    // Checked after every case, so a partial merge from any earlier case would be caught here.
    EXPECT_THAT(tiles.get_tile_names(), ElementsAre("keep"));
    EXPECT_EQ(tiles.tile_positions.size(), 1u);
    EXPECT_EQ(tiles.get_tile_rect("keep"), (Rect{1, 2, 3, 4}));
  }
}

// Zero and negative sizes are not errors: the rectangles are stored unchanged as long as their
// edges fit in int. For "both", -2147483648 + 0 and 2147483647 + -2147483648 = -1 both fit.
TEST_F(TileManagerTest, SizesOfZeroOrLessAreStoredUnchanged) {
  const TileManager tiles(write("atlas.xml", R"(<A>
  <SubTexture name="flat" x="0" y="0" width="0" height="1"/>
  <SubTexture name="upside" x="5" y="6" width="1" height="-4"/>
  <SubTexture name="both" x="-2147483648" y="2147483647" width="0" height="-2147483648"/>
</A>)"),
                          nullptr, nullptr, 132);
  EXPECT_THAT(tiles.get_tile_names(), ElementsAre("flat", "upside", "both"));
  EXPECT_EQ(tiles.get_tile_rect("flat"), (Rect{0, 0, 0, 1}));
  EXPECT_EQ(tiles.get_tile_rect("upside"), (Rect{5, 6, 1, -4}));
  EXPECT_EQ(tiles.get_tile_rect("both"), (Rect{-2147483648, 2147483647, 0, -2147483648}));
}

// image_bounds_warning gives nullopt when every tile with a positive width and height lies inside
// the image. Otherwise it gives one line that names the first tile outside, with its name stripped
// of ".png", and counts the rest. A tile may end exactly on the image edge: 399 + 1 = 400 passes,
// while 300 + 101 = 401 does not.
TEST_F(TileManagerTest, WarnsOnceForTilesReachingOutsideTheImage) {
  struct Case {
    const char* name;
    std::string tiles;     // SubTexture elements
    std::string expected;  // the line after "<atlas>: "; empty: no warning
  };
  // Builds one SubTexture element; the ".png" in names such as "wide.png" is written as given.
  const auto tile = [](const char* name, int x, int y, int w, int h) {
    return "<SubTexture name=\"" + std::string(name) + "\" x=\"" + std::to_string(x) + "\" y=\"" +
           std::to_string(y) + "\" width=\"" + std::to_string(w) + "\" height=\"" +
           std::to_string(h) + "\"/>";
  };
  // Ends every expected warning.
  const std::string tail = "; they draw in part or not at all";
  const Case cases[] = {
      {"all inside, touching every edge", tile("a", 0, 0, 400, 266) + tile("b", 399, 265, 1, 1),
       ""},
      {"empty tiles are not counted", tile("a", 500, 500, 0, 9) + tile("b", -9, 0, 9, -1), ""},
      {"one past the right edge", tile("in", 0, 0, 4, 4) + tile("wide.png", 300, 0, 101, 10),
       R"(SubTexture 2 ("wide"), 101 x 10 at (300, 0), reaches outside the sheet's 400 x 266 )"
       "image" +
           tail},
      {"the first named, the others counted",
       tile("neg", -1, 0, 4, 4) + tile("in", 0, 0, 4, 4) + tile("low", 0, 263, 4, 4) +
           tile("far", 1000, 1000, 4, 4),
       R"(SubTexture 1 ("neg"), 4 x 4 at (-1, 0), reaches outside the sheet's 400 x 266 image, )"
       "and so do 2 more tiles" +
           tail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = write("atlas.xml", "<A>" + c.tiles + "</A>");
    const TileManager tiles(path, nullptr, nullptr, 132);
    // The atlas itself holds no image size, so it is passed in here as 400 x 266.
    const std::optional<std::string> warning = tiles.image_bounds_warning(400, 266);
    if (c.expected.empty()) {
      EXPECT_EQ(warning, std::nullopt);
    } else {
      EXPECT_EQ(warning, path + ": " + c.expected);
    }
  }
}

// A path that is missing or is a directory throws LoadError from the constructor itself, with the
// message "<path>: <problem>".
TEST_F(TileManagerTest, UnreadableAtlasThrowsFromTheConstructor) {
  struct Case {
    const char* name;
    std::string path;
    std::string problem;
  };
  // The directory's name ends in ".xml", so only its being a directory can cause the "not a
  // regular file" error. The missing file lies inside that directory.
  const std::string folder = dir() + "/sub.xml";
  fs::create_directory(folder);
  const Case cases[] = {
      {"missing file", folder + "/missing.xml", "no such file"},
      {"a folder", folder, "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      TileManager tiles(c.path, nullptr, nullptr, 132);
      ADD_FAILURE() << "no LoadError";
    } catch (const LoadError& e) {
      EXPECT_EQ(std::string(e.what()), c.path + ": " + c.problem);
    }
  }
}

}  // namespace
}  // namespace durmalt
