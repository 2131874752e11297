// Loading Tiled isometric maps: what the model holds for each TMX construct, and the one-line
// errors of bad maps.
#include "tiled/tiled_map.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "errors.h"

namespace durmalt::tiled {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;

// A folder of its own per test, with the files a map names.
class TiledMapTest : public testing::Test {
 protected:
  void SetUp() override {
    static int counter = 0;
    dir_ = fs::temp_directory_path() /
           ("durmalt_tiled_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    write("tiles.png", "not read by the loader");
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path write(const std::string& name, const std::string& text) const {
    const fs::path path = dir_ / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  TiledMap load(const std::string& text, const std::string& name = "map.tmx") const {
    return load_tiled_map(write(name, text));
  }
  // The message of the LoadError that loading `text` throws, with the folder replaced by "DIR".
  std::string error_of(const std::string& text, const std::string& name = "map.tmx") const {
    try {
      load(text, name);
    } catch (const LoadError& error) {
      std::string message = error.what();
      const std::string folder = dir_.string();
      for (auto at = message.find(folder); at != std::string::npos; at = message.find(folder)) {
        message.replace(at, folder.size(), "DIR");
      }
      return message;
    }
    return "(loaded)";
  }
  const fs::path& dir() const { return dir_; }

 private:
  fs::path dir_;
};

// A 4 x 3 map with one 64 x 32 tileset of 8 tiles (4 columns) cut from tiles.png.
constexpr const char* kTileset = R"(
 <tileset firstgid="1" name="ground" tilewidth="64" tileheight="32" tilecount="8" columns="4">
  <image source="tiles.png" width="256" height="64"/>
 </tileset>)";

std::string map_with(const std::string& body, const std::string& map_attributes = "") {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<map version="1.10" orientation="isometric" renderorder="right-down" width="4" height="3"
     tilewidth="64" tileheight="32" infinite="0" )" +
         map_attributes + ">" + kTileset + body + "\n</map>\n";
}

constexpr const char* kCsvLayer = R"(
 <layer id="1" name="Ground" width="4" height="3">
  <data encoding="csv">
1,2,3,4,
5,6,7,8,
0,2147483649,1073741826,536870915
</data>
 </layer>)";

TEST_F(TiledMapTest, ReadsACsvMapWithOneTileset) {
  const TiledMap map = load(map_with(kCsvLayer, R"(backgroundcolor="#80102030")"));
  EXPECT_EQ(map.width, 4);
  EXPECT_EQ(map.height, 3);
  EXPECT_EQ(map.tile_width, 64);
  EXPECT_EQ(map.tile_height, 32);
  EXPECT_FALSE(map.infinite);
  EXPECT_EQ(map.background_color, (Color{0x10, 0x20, 0x30, 0x80}));

  ASSERT_EQ(map.tilesets.size(), 1u);
  const Tileset& set = map.tilesets[0];
  EXPECT_EQ(set.name, "ground");
  EXPECT_EQ(set.first_gid, 1u);
  EXPECT_EQ(set.tile_count, 8);
  EXPECT_EQ(set.columns, 4);
  ASSERT_TRUE(set.image.has_value());
  EXPECT_EQ(set.image->source, dir() / "tiles.png");
  EXPECT_EQ(set.tile_rect(5), (Rect{64, 32, 64, 32}));

  ASSERT_EQ(map.layers.size(), 1u);
  const Layer& layer = map.layers[0];
  EXPECT_EQ(layer.name, "Ground");
  EXPECT_EQ(layer.id, 1);
  const TileLayer* tiles = layer.tile_layer();
  ASSERT_NE(tiles, nullptr);
  ASSERT_EQ(tiles->chunks.size(), 1u);
  EXPECT_EQ(tiles->chunks[0].gids.size(), 12u);
  EXPECT_EQ(tiles->at(0, 0), 1u);
  EXPECT_EQ(tiles->at(3, 1), 8u);
  EXPECT_EQ(tiles->at(0, 2), 0u);
  EXPECT_EQ(tiles->at(4, 0), 0u) << "outside the map";
  // The flags stay on the GID; the tile is found without them.
  const std::uint32_t flipped = tiles->at(1, 2);
  EXPECT_TRUE(flipped_horizontally(flipped));
  EXPECT_FALSE(flipped_vertically(flipped));
  EXPECT_EQ(gid_index(flipped), 1u);
  EXPECT_TRUE(flipped_vertically(tiles->at(2, 2)));
  EXPECT_TRUE(flipped_diagonally(tiles->at(3, 2)));
  EXPECT_EQ(gid_index(tiles->at(3, 2)), 3u);
  const TileRef ref = map.tile(tiles->at(3, 2));
  ASSERT_TRUE(ref);
  EXPECT_EQ(ref.tileset, &set);
  EXPECT_EQ(ref.id, 2);
  EXPECT_FALSE(map.tile(0));
  EXPECT_EQ(tiles->cell_bytes(), 12 * sizeof(std::uint32_t));
}

TEST_F(TiledMapTest, ProjectsObjectSpaceToCellsAndScreen) {
  TiledMap map;
  map.width = 4;
  map.height = 3;
  map.tile_width = 64;
  map.tile_height = 32;
  // Object space counts tile_height pixels per cell on both axes.
  EXPECT_EQ(map.projected_to_cell({48, 16}), (PointF{1.5, 0.5}));
  // Cell (0, 0)'s top corner is height * tile_width / 2 from the left.
  EXPECT_EQ(map.cell_to_screen({0, 0}), (PointF{96, 0}));
  EXPECT_EQ(map.cell_to_screen({1, 0}), (PointF{128, 16}));
  EXPECT_EQ(map.cell_to_screen({0, 1}), (PointF{64, 16}));
  EXPECT_EQ(map.projected_to_screen({32, 32}), (PointF{96, 32}));
  MapObject object;
  object.x = 80;
  object.y = 40;
  EXPECT_EQ(map.object_cell(object), (CellPos{2, 1}));
  EXPECT_EQ(map.object_screen_position(object), (PointF{96 + 1.25 * 32, 3.75 * 16}));
}

struct BadMap {
  const char* name;
  std::string text;
  std::string message;  // after "DIR/map.tmx: "
};

void PrintTo(const BadMap& bad, std::ostream* os) { *os << bad.name; }

std::vector<BadMap> bad_maps() {
  const std::string good_layer = kCsvLayer;
  auto replace = [](std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
  };
  return {
      {"Staggered", replace(map_with(kCsvLayer), "isometric", "staggered"),
       "map: orientation \"staggered\" is not supported (only \"isometric\" maps are)"},
      {"TooFewCells", map_with(replace(good_layer, ",536870915", "")),
       "tile layer \"Ground\": data holds 11 cells, the layer needs 12"},
      {"TooManyCells", map_with(replace(good_layer, ",536870915", ",536870915,1")),
       "tile layer \"Ground\": data holds more than the 12 cells the layer needs"},
      {"NotANumber", map_with(replace(good_layer, "5,6", "5,x")),
       "tile layer \"Ground\": CSV data has something other than a number at cell 6"},
      {"GidBeyondTilesets", map_with(replace(good_layer, "5,6", "5,9")),
       "tile layer \"Ground\": cell (1, 1): GID 9 names no tile of any tileset"},
      {"ZeroTileWidth",
       replace(map_with(kCsvLayer), "tilewidth=\"64\" tileheight=\"32\" infinite",
               "tilewidth=\"0\" tileheight=\"32\" infinite"),
       "map: tile width 0 is not positive"},
      {"NegativeTilesetHeight",
       replace(map_with(kCsvLayer), "tileheight=\"32\" tilecount", "tileheight=\"-32\" tilecount"),
       "tileset \"ground\": tile height -32 is not positive"},
      {"MissingImage", replace(map_with(kCsvLayer), "tiles.png", "gone.png"),
       "tileset \"ground\": image \"DIR/gone.png\" not found"},
      {"SizeOverflow",
       replace(map_with(kCsvLayer), "width=\"4\" height=\"3\"",
               "width=\"2000000000\" height=\"2000000000\""),
       "map: 4000000000000000000 cells are more than the 67108864 a layer may have"},
      {"WidthNotInteger", replace(map_with(kCsvLayer), "width=\"4\"", "width=\"4.5\""),
       "map: \"width\" is not an integer: \"4.5\""},
      {"MissingHeight", replace(map_with(kCsvLayer), "height=\"3\"", ""), "map: no \"height\""},
      {"NotXml", "<map orientation=\"isometric\"",
       "not well-formed XML at byte 27: Error parsing start element tag"},
      {"WrongRoot", "<tileset/>", "not a TMX map (the root element is \"tileset\", not \"map\")"},
  };
}

class BadTiledMapTest : public TiledMapTest, public testing::WithParamInterface<BadMap> {};

TEST_P(BadTiledMapTest, FailsWithOneLineNamingTheFileAndElement) {
  EXPECT_EQ(error_of(GetParam().text), "DIR/map.tmx: " + GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Maps, BadTiledMapTest, testing::ValuesIn(bad_maps()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace durmalt::tiled
