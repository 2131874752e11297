// Loading Tiled isometric maps: what the model holds for each construct of TMX and TMJ, the same
// model from both (checked against Tiled's own TMJ export), and the one-line errors of bad maps.
#include "tiled/tiled_map.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "errors.h"
#include "tiled/tiled_readers.h"
#include "tiled_fixtures.h"

namespace durmalt::tiled {
namespace {

namespace fs = std::filesystem;
using detail::Compression;
using testing::ElementsAre;
using tiled_fixtures::base64;
using tiled_fixtures::compressed;
using tiled_fixtures::raw_bytes;

// Fixture for map loading: each test gets its own folder (`dir()`), `write` puts a file there and
// returns its path, and the expected error messages show that folder as `DIR`.
class TiledMapTest : public tiled_fixtures::FolderTest {
 protected:
  // Every map here names tiles.png. Its content is not an image, which is enough while the tileset
  // gives the image's width and height: the loader needs the file to exist (the `MissingImage`
  // rows) but does not read it.
  void SetUp() override {
    FolderTest::SetUp();
    write("tiles.png", "not read by the loader");
  }
  // Writes `text` under `name` in the test folder and loads that file. The name also becomes the
  // path that error messages start with, so TMJ tests pass "map.tmj".
  TiledMap load(const std::string& text, const std::string& name = "map.tmx") const {
    return load_tiled_map(write(name, text));
  }
  // Loads and returns the one-line message the load fails with. The loaded map is discarded, since
  // only the failure matters.
  std::string error_of_map(const std::string& text, const std::string& name = "map.tmx") const {
    return error_of([&] { load(text, name); });
  }
};

// A 4 x 3 map with one 64 x 32 tileset of 8 tiles (4 columns) cut from tiles.png.
constexpr const char* kTileset = R"(
 <tileset firstgid="1" name="ground" tilewidth="64" tileheight="32" tilecount="8" columns="4">
  <image source="tiles.png" width="256" height="64"/>
 </tileset>)";

// Builds a 4 x 3 isometric map of 64 x 32 tiles that holds `kTileset`, followed by `body`.
// `map_attributes` goes into the `<map>` tag after `infinite`, so a test can add attributes such
// as `backgroundcolor` without rewriting the header.
std::string map_with(const std::string& body, const std::string& map_attributes = "") {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<map version="1.10" orientation="isometric" renderorder="right-down" width="4" height="3"
     tilewidth="64" tileheight="32" infinite="0" )" +
         map_attributes + ">" + kTileset + body + "\n</map>\n";
}

// Twelve cells written row by row: tiles 1..8, one empty cell, then three GIDs with one flip flag
// each in their high bits (horizontal, vertical, diagonal) on tiles 1, 2 and 3.
constexpr const char* kCsvLayer = R"(
 <layer id="1" name="Ground" width="4" height="3">
  <data encoding="csv">
1,2,3,4,
5,6,7,8,
0,2147483649,1073741826,536870915
</data>
 </layer>)";

// A plain finite CSV map: the map header, the one tileset, and the cell values with and without
// flip flags.
TEST_F(TiledMapTest, ReadsACsvMapWithOneTileset) {
  // The colour is written `#AARRGGBB`, so 0x80 ends up as alpha and 0x10, 0x20, 0x30 as red, green
  // and blue, as checked below.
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
  // With 4 columns, tile 5 is column 1 of row 1, which gives x = 1 * 64 and y = 1 * 32.
  EXPECT_EQ(set.tile_rect(5), (Rect{64, 32, 64, 32}));

  ASSERT_EQ(map.layers.size(), 1u);
  const Layer& layer = map.layers[0];
  EXPECT_EQ(layer.name, "Ground");
  EXPECT_EQ(layer.id, 1);
  const TileLayer* tiles = layer.tile_layer();
  ASSERT_NE(tiles, nullptr);
  // A finite map keeps its whole layer as one chunk of width * height cells.
  ASSERT_EQ(tiles->chunks.size(), 1u);
  EXPECT_EQ(tiles->chunks[0].gids.size(), 12u);
  // Cells are stored row-major, so `at(3, 1)` is index 1 * 4 + 3 = 7, which holds GID 8.
  EXPECT_EQ(tiles->at(0, 0), 1u);
  EXPECT_EQ(tiles->at(3, 1), 8u);
  EXPECT_EQ(tiles->at(0, 2), 0u);
  // A cell outside the layer reads as empty (0) rather than failing.
  EXPECT_EQ(tiles->at(4, 0), 0u) << "outside the map";
  // The flags stay on the GID; the tile is found without them.
  const std::uint32_t flipped = tiles->at(1, 2);
  EXPECT_TRUE(flipped_horizontally(flipped));
  EXPECT_FALSE(flipped_vertically(flipped));
  EXPECT_EQ(gid_index(flipped), 1u);
  EXPECT_TRUE(flipped_vertically(tiles->at(2, 2)));
  EXPECT_TRUE(flipped_diagonally(tiles->at(3, 2)));
  EXPECT_EQ(gid_index(tiles->at(3, 2)), 3u);
  // `tile` strips the flags to index 3, picks the tileset whose first GID is 1, and gives the
  // local id 3 - 1 = 2.
  const TileRef ref = map.tile(tiles->at(3, 2));
  ASSERT_TRUE(ref);
  EXPECT_EQ(ref.tileset, &set);
  EXPECT_EQ(ref.id, 2);
  // GID 0 is an empty cell: it names no tileset, and the reference tests false.
  EXPECT_FALSE(map.tile(0));
  // Twelve cells of four bytes each.
  EXPECT_EQ(tiles->cell_bytes(), 12 * sizeof(std::uint32_t));
}

// The `<tile gid=...>` data form: one element per cell. A `<tile/>` without a gid is an empty
// cell, and the element count must match the layer size.
TEST_F(TiledMapTest, ReadsTheOldestDataFormOfOneElementPerCell) {
  std::string cells;
  // Cell i gets GID i % 8 + 1, so cell 3 gets 4 and cell 11 gets 4. Cell 4 has no gid, and cell 5
  // gets GID 6 plus the horizontal flip bit.
  for (int i = 0; i < 12; ++i) {
    cells += i == 4
                 ? "<tile/>"
                 : "<tile gid=\"" + std::to_string(i % 8 + 1 + (i == 5 ? 0x80000000u : 0)) + "\"/>";
  }
  const TiledMap map = load(
      map_with("<layer name=\"old\" width=\"4\" height=\"3\"><data>" + cells + "</data></layer>"));
  const TileLayer& tiles = *map.layers.at(0).tile_layer();
  EXPECT_EQ(tiles.at(3, 0), 4u);
  EXPECT_EQ(tiles.at(0, 1), 0u) << "a tile without a gid is empty";
  EXPECT_EQ(tiles.at(1, 1), 6u | kFlipHorizontal);
  EXPECT_EQ(tiles.at(3, 2), 4u);
  // A single `<tile/>` for a 4 x 3 layer is refused with the count found and the count needed.
  EXPECT_EQ(error_of_map(map_with(
                "<layer name=\"old\" width=\"4\" height=\"3\"><data><tile/></data></layer>")),
            "DIR/map.tmx: tile layer \"old\": data holds 1 cells, the layer needs 12");
}

// Replaces the first occurrence of `from`. If it is absent, the mismatch is recorded as a test
// failure and the text comes back unchanged, so the test goes on.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Staggered maps in both forms: the axis and index as written, Tiled's y and odd where left out,
// cells kept by the layer's column and row, and a projection that places them as Tiled does.
TEST_F(TiledMapTest, ReadsStaggeredMapsInBothForms) {
  // One staggered map: the file name picks the form, and `stagger` is the axis and index the
  // loader should report.
  struct Case {
    const char* name;
    std::string file;
    Stagger stagger;
  };
  // The 4 x 3 CSV map turned staggered. The stagger attributes go right after the orientation, and
  // an empty string leaves them out.
  const auto tmx = [](const std::string& stagger) {
    return replaced(map_with(kCsvLayer), "orientation=\"isometric\"",
                    "orientation=\"staggered\"" + stagger);
  };
  // A 2 x 2 staggered TMJ map holding cells 1..4. `stagger` is spliced in as JSON members that end
  // with a comma, or is empty.
  const auto tmj = [](const std::string& stagger) {
    return R"({"type": "map", "orientation": "staggered", )" + stagger +
           R"( "width": 2, "height": 2, "tilewidth": 64, "tileheight": 32,
 "tilesets": [{"firstgid": 1, "name": "ground", "tilewidth": 64, "tileheight": 32,
   "tilecount": 4, "columns": 2, "image": "tiles.png", "imagewidth": 128, "imageheight": 64}],
 "layers": [{"type": "tilelayer", "name": "Ground", "width": 2, "height": 2,
   "data": [1, 2, 3, 4]}]})";
  };
  // When the attributes are missing the loader falls back to axis y and index odd. The fifth row
  // shows that an index given on its own keeps the default axis y.
  const Case cases[] = {
      {"map.tmx", tmx(R"( staggeraxis="x" staggerindex="even")"), {Stagger::Axis::X, true}},
      {"map.tmx", tmx(R"( staggeraxis="y" staggerindex="odd")"), {Stagger::Axis::Y, false}},
      {"map.tmx", tmx(""), {Stagger::Axis::Y, false}},
      {"map.tmj", tmj(R"("staggeraxis": "x", "staggerindex": "even",)"), {Stagger::Axis::X, true}},
      {"map.tmj", tmj(R"("staggerindex": "even",)"), {Stagger::Axis::Y, true}},
      {"map.tmj", tmj(""), {Stagger::Axis::Y, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // `c.name` picks the reader: "map.tmx" for XML, "map.tmj" for JSON.
    const TiledMap map = load(c.file, c.name);
    EXPECT_EQ(map.orientation, Orientation::Staggered);
    EXPECT_EQ(map.stagger, c.stagger);
    const TileLayer& cells = *map.layers.at(0).tile_layer();
    // Staggering does not move cells in storage: layer cell (1, 0) is the second value written in
    // both maps.
    EXPECT_EQ(cells.at(1, 0), 2u) << "cells stay where the layer has them";
    // Layer cell (0, 1) is index `width`. In the 4-wide TMX map that holds 5, and in the 2-wide
    // TMJ map it holds 3.
    EXPECT_EQ(cells.at(0, 1), map.width == 4 ? 5u : 3u);
    // Layer cell (1, 1): a shifted row or column unless the even ones are shifted.
    const Projection p = map.projection();
    // `cell_from_layer` maps a layer cell into the projection's cell space, and `cell_to_map`
    // gives that cell's top corner in map pixels.
    const CellPos cell = p.cell_from_layer({1, 1});
    const PointF top = p.cell_to_map({static_cast<double>(cell.x), static_cast<double>(cell.y)});
    // Worked values for layer cell (1, 1): axis y with index odd shifts row 1 by half a tile
    // width, giving (128, 16), while index even gives (96, 16). Axis x with index even gives (64,
    // 32), and index odd gives (64, 48).
    const double shift = c.stagger.even ? 0 : 1;
    EXPECT_EQ(top, c.stagger.axis == Stagger::Axis::Y ? (PointF{64 + 32 * shift + 32, 16})
                                                      : (PointF{32 + 32, 32 + 16 * shift}));
  }
  // An isometric map keeps the default-constructed `Stagger`.
  EXPECT_EQ(load(map_with(kCsvLayer)).stagger, Stagger{}) << "an isometric map has none";
}

// On a staggered map a tile object stands on its bottom edge's middle (its image rises from its
// bottom-left corner), a shape on its point, both in map pixels.
TEST_F(TiledMapTest, StaggeredObjectsStandOnTheirBottomEdgesMiddle) {
  // A map built by hand with no file: only the fields the projection reads are set.
  TiledMap map;
  map.orientation = Orientation::Staggered;
  map.stagger = {Stagger::Axis::Y, false};
  map.width = 4;
  map.height = 6;
  map.tile_width = 32;
  map.tile_height = 16;
  // The projection is taken from the map's orientation, stagger and sizes as set just above.
  const Projection p = map.projection();
  // A non-zero gid makes this a tile object, whose (x, y) is its bottom edge's middle and not a
  // corner.
  MapObject crate;
  crate.gid = 1;
  // The bottom-left corner of layer cell (1, 2)'s box (32, 16) .. (64, 32).
  crate.x = 32;
  crate.y = 32;
  crate.width = 32;
  crate.height = 32;
  // `object_cell` answers in projection cells, and `layer_cell` converts back to the layer cell
  // (1, 2) whose box the object stands in.
  EXPECT_EQ(p.layer_cell(map.object_cell(crate)), (CellPos{1, 2}));
  // On a staggered map the screen position of the object is its own (x, y), because map pixels are
  // already screen pixels.
  EXPECT_EQ(map.object_screen_position(crate), (PointF{32, 32}));
  // A shape object (gid 0) at the diamond's middle falls in the same layer cell as the tile
  // object.
  MapObject point;
  point.x = 48;
  point.y = 24;  // the middle of the same diamond
  EXPECT_EQ(p.layer_cell(map.object_cell(point)), (CellPos{1, 2}));
}

// Isometric projection with no file: object space, cell space and screen space on a 4 x 3 map of
// 64 x 32 tiles.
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
  // Each step in cell x moves half a tile right and half a tile down: cell (1, 0) gives 96 + 32
  // and 0 + 16.
  EXPECT_EQ(map.cell_to_screen({1, 0}), (PointF{128, 16}));
  // Each step in cell y moves half a tile left and half a tile down: cell (0, 1) gives 96 - 32 and
  // 16.
  EXPECT_EQ(map.cell_to_screen({0, 1}), (PointF{64, 16}));
  // (32, 32) is cell point (1, 1), one step along each axis: x 96 + 32 - 32 = 96, and y 16 + 16 =
  // 32.
  EXPECT_EQ(map.projected_to_screen({32, 32}), (PointF{96, 32}));
  // A copy of the map, so the sizes changed below do not touch `map`, which the later checks still
  // use.
  TiledMap huge = map;  // an infinite map's height is not checked against its tile width
  huge.height = std::numeric_limits<int>::max();
  huge.tile_width = std::numeric_limits<int>::max();
  // Both factors are `INT_MAX`. The expected value is computed in double, which pins that the
  // projection forms the product without wrapping in int.
  EXPECT_EQ(huge.cell_to_screen({0, 0}).x, 0.5 * huge.height * huge.tile_width)
      << "the product of two ints, beyond int";
  MapObject object;
  object.x = 80;
  object.y = 40;
  // (80, 40) / 32 is cell point (2.5, 1.25). A shape object takes the cell that contains the
  // point: (2, 1).
  EXPECT_EQ(map.object_cell(object), (CellPos{2, 1}));
  // Worked value: x = 96 + (2.5 - 1.25) * 32 = 136 and y = (2.5 + 1.25) * 16 = 60.
  EXPECT_EQ(map.object_screen_position(object), (PointF{96 + 1.25 * 32, 3.75 * 16}));
  object.x = -1;
  object.y = -33;
  // (-1, -33) / 32 is about (-0.03, -1.03). Flooring gives (-1, -2); truncating towards zero would
  // give (0, -1).
  EXPECT_EQ(map.object_cell(object), (CellPos{-1, -2})) << "cells round towards -infinity";
}

// The cell an object stands on. A tile object's (x, y) is where its image stands (the bottom
// middle): snapped to the grid it is a diamond's bottom corner, and the object stands on that
// diamond's cell, not on the cell whose top corner the point also is. Any other object's (x, y)
// is its top corner, on the cell it covers from there.
TEST_F(TiledMapTest, PutsObjectsOnTheCellTheyStandOn) {
  // Objects count from cell (0, 0)'s anchor whatever the map's size: rows move only the picture.
  TiledMap map;
  // Only the tile size and map size are set, and the rows below use the map's origin at every
  // size.
  map.tile_width = 64;
  map.tile_height = 32;
  map.width = map.height = 5;
  // One object: `tile` sets gid 1 against 0, (x, y) is its position in object pixels, and `cell`
  // is the cell it should stand on.
  struct Case {
    const char* name;
    bool tile;
    double x, y;
    CellPos cell;
  };
  // With 32 object pixels per cell, (32, 32) is cell point (1, 1), the bottom corner of cell (0,
  // 0). The rows pin that a tile object on a grid line counts for the cell above and left of it,
  // e.g. (64, 16) gives (1, 0), while a shape object at the same point takes (2, 0). Tiny rounding
  // noise around a corner still counts as the corner.
  const Case cases[] = {
      {"tile object snapped to cell (0, 0)", true, 32, 32, {0, 0}},
      {"tile object snapped to cell (2, 1)", true, 96, 64, {2, 1}},
      {"tile object snapped above the map", true, 0, 0, {-1, -1}},
      {"tile object on its cell's centre", true, 80, 48, {2, 1}},
      {"tile object on the lower right edge of (1, 0)", true, 64, 16, {1, 0}},
      {"tile object on the lower left edge of (1, 0)", true, 48, 32, {1, 0}},
      {"tile object snapped, with rounding noise", true, 64.0001, 31.9999, {1, 0}},
      {"tile object a pixel into the cell below", true, 65, 33, {2, 1}},
      {"tile object off the grid, left of the map", true, -40, 10, {-2, 0}},
      {"rectangle from a cell's top corner", false, 32, 16, {1, 0}},
      {"point on a cell's centre", false, 48, 16, {1, 0}},
      {"point on the lower right edge of (1, 0)", false, 64, 16, {2, 0}},
      {"point above and left of the map", false, -1, -33, {-1, -2}},
  };
  for (const Case& c : cases) {
    MapObject object;
    // Only zero against non-zero matters here: which tileset the gid names plays no part in the
    // cell.
    object.gid = c.tile ? 1 : 0;
    object.x = c.x;
    object.y = c.y;
    EXPECT_EQ(map.object_cell(object), c.cell) << c.name;
    // Snapped means both coordinates are whole multiples of 32, which holds for only the first
    // three tile rows. The rounding-noise row is not snapped, so its screen position is left
    // unchecked.
    if (c.tile && c.x == std::floor(c.x / 32) * 32 && c.y == std::floor(c.y / 32) * 32) {
      // Snapped: the image stands on the bottom corner of the cell's diamond.
      EXPECT_EQ(map.object_screen_position(object),
                map.cell_to_screen({c.cell.x + 1.0, c.cell.y + 1.0}))
          << c.name;
    }
  }
}

// A GID belongs to the tileset with the highest first GID not above it, even when that set
// lacks the tile: between two sets' tiles, or an id a collection does not list. Such GIDs are
// kept (Tiled keeps them too); only a GID below every tileset or beyond the last set's last
// tile is refused.
TEST_F(TiledMapTest, KeepsGidsBetweenTilesetsAndOfTilesACollectionLacks) {
  // An image collection from GID 20 that lists tile ids 0 and 2 but not 1. Its last tile is
  // therefore GID 20 + 2 = 22, even though `tilecount` says 2.
  constexpr const char* kCollection = R"(
 <tileset firstgid="20" name="things" tilewidth="64" tileheight="64" tilecount="2" columns="0">
  <tile id="0"><image source="tiles.png" width="64" height="64"/></tile>
  <tile id="2"><image source="tiles.png" width="64" height="64"/></tile>
 </tileset>)";
  // A 4 x 3 CSV tile layer named "Ground" that holds the twelve given cells.
  const auto layer = [](const std::string& cells) {
    return R"(<layer name="Ground" width="4" height="3"><data encoding="csv">)" + cells +
           "</data></layer>";
  };
  // GIDs 9 and 19 lie between ground's last tile (8) and 20, and 2147483657 is 9 with the
  // horizontal flag. Object GID 15 lies in the same gap, and objects keep such GIDs too.
  const TiledMap map =
      load(map_with(std::string(kCollection) + layer("1,9,19,2147483657,20,21,22,0,0,0,0,0") +
                    R"(<objectgroup name="o"><object id="1" gid="15"/></objectgroup>)"));
  const Chunk& chunk = map.layers[0].tile_layer()->chunks.at(0);
  // The first seven cells come out exactly as written, with the flag still on the fourth.
  EXPECT_EQ(std::vector<std::uint32_t>(chunk.gids.begin(), chunk.gids.begin() + 7),
            (std::vector<std::uint32_t>{1, 9, 19, kFlipHorizontal | 9, 20, 21, 22}));
  struct Case {
    std::uint32_t gid;
    const char* set;
    int id;
    bool has;
  };
  // Each GID goes to the highest first GID not above it. 9 is ground's id 8, past its 8 tiles. 21
  // is the collection's unlisted id 1. `has_tile` is true only for ids the set really holds.
  for (const Case c :
       {Case{9, "ground", 8, false}, Case{19, "ground", 18, false}, Case{20, "things", 0, true},
        Case{21, "things", 1, false}, Case{22, "things", 2, true}, Case{15, "ground", 14, false}}) {
    const TileRef ref = map.tile(c.gid);
    ASSERT_TRUE(ref) << c.gid;
    EXPECT_EQ(ref.tileset->name, c.set) << c.gid;
    EXPECT_EQ(ref.id, c.id) << c.gid;
    EXPECT_EQ(ref.tileset->has_tile(ref.id), c.has) << c.gid;
  }
  // The object keeps GID 15 even though ground has no tile 14.
  EXPECT_EQ(map.layers[1].object_layer()->objects.at(0).gid, 15u);

  // 23 is one past the collection's highest listed id. It sits at index 10, which is cell (2, 2)
  // in a 4-wide layer.
  EXPECT_EQ(error_of_map(map_with(std::string(kCollection) + layer("1,2,3,4,5,6,7,8,20,22,23,0"))),
            "DIR/map.tmx: tile layer \"Ground\": cell (2, 2): GID 23 is beyond every tileset "
            "(the last tile is GID 22)");
  // The only tileset starts at GID 3, so GID 2 belongs to none.
  EXPECT_EQ(error_of_map(R"(<map orientation="isometric" width="1" height="1" tilewidth="64"
 tileheight="32"><tileset firstgid="3" name="late" tilewidth="64" tileheight="32" tilecount="1"
 columns="1"><image source="tiles.png" width="64" height="32"/></tileset><layer name="l" width="1"
 height="1"><data encoding="csv">2</data></layer></map>)"),
            "DIR/map.tmx: tile layer \"l\": cell (0, 0): GID 2 is below every tileset (the first "
            "starts at GID 3)");
  // Any non-zero GID needs at least one tileset.
  EXPECT_EQ(error_of_map(R"(<map orientation="isometric" width="1" height="1" tilewidth="64"
 tileheight="32"><layer name="l" width="1" height="1"><data encoding="csv">7</data></layer>
 </map>)"),
            "DIR/map.tmx: tile layer \"l\": cell (0, 0): GID 7 names a tile, but the map has no "
            "tileset");
}

// The GID lookup on a model built by hand: sets start at 1 and 10, and the flag bits are ignored.
TEST(TiledModel, FindsTilesetsByTheHighestFirstGidNotAbove) {
  TiledMap map;
  map.tilesets.resize(2);
  map.tilesets[0].first_gid = 1;
  map.tilesets[1].first_gid = 10;
  struct Case {
    std::uint32_t gid;
    // `set` indexes `map.tilesets`, and `id` is the expected local id.
    int set;  // -1: none
    int id;
  };
  // `kFlipVertical` on its own has index 0, which makes it an empty cell. GID 12 with two flags is
  // set 1's local id 12 - 10 = 2.
  for (const Case c :
       {Case{0, -1, 0}, Case{1, 0, 0}, Case{9, 0, 8}, Case{10, 1, 0},
        Case{kFlipHorizontal | kFlipDiagonal | 12, 1, 2}, Case{kFlipVertical, -1, 0}}) {
    const TileRef ref = map.tile(c.gid);
    if (c.set < 0) {
      EXPECT_FALSE(ref) << c.gid;
    } else {
      EXPECT_EQ(ref.tileset, &map.tilesets[static_cast<std::size_t>(c.set)]) << c.gid;
      EXPECT_EQ(ref.id, c.id) << c.gid;
    }
  }
}

// Tile rectangles cut from a sheet with a margin and spacing, guarded against int overflow, plus
// the fallback of a tile without animation.
TEST(TiledModel, CutsTilesWithMarginAndSpacingAndPlaysAnimations) {
  Tileset set;
  set.tile_width = 64;
  set.tile_height = 32;
  set.margin = 2;
  set.spacing = 1;
  set.columns = 4;
  set.tile_count = 8;
  set.image = TileImage{};
  // Tile 0 starts at (margin, margin).
  EXPECT_EQ(set.tile_rect(0), (Rect{2, 2, 64, 32}));
  // Tile 5 is column 1, row 1: each step adds the tile size plus the spacing, 65 across and 33
  // down.
  EXPECT_EQ(set.tile_rect(5), (Rect{2 + 65, 2 + 33, 64, 32}));
  // Valid ids run from 0 to `tile_count - 1`.
  EXPECT_EQ(set.tile_rect(8), (Rect{})) << "beyond tile_count";
  EXPECT_EQ(set.tile_rect(-1), (Rect{}));
  {
    // A margin and spacing near int's limit: a tile that still fits is cut, one beyond it is
    // empty (the sums overflowed int).
    constexpr int kMax = std::numeric_limits<int>::max();
    // A copy, so `set` keeps its small margin for the animation check at the end.
    Tileset far = set;
    far.margin = kMax - 200;
    // Tile 6 is column 2, row 1: x = margin + 2 * 65. Its right edge still fits below `INT_MAX`.
    EXPECT_EQ(far.tile_rect(6), (Rect{kMax - 200 + 128 + 2, kMax - 200 + 33, 64, 32}));
    // Tile 7's x is margin + 195, and adding the width 64 would exceed `INT_MAX`.
    EXPECT_EQ(far.tile_rect(7), (Rect{})) << "its right edge is beyond int";
    far.spacing = kMax;
    // Tile 0 never adds spacing, so even a spacing of `INT_MAX` leaves it cut.
    EXPECT_EQ(far.tile_rect(0), (Rect{kMax - 200, kMax - 200, 64, 32}));
    EXPECT_EQ(far.tile_rect(1), (Rect{}));
    // Tile 4 is row 1, whose y adds the overflowing spacing.
    EXPECT_EQ(far.tile_rect(4), (Rect{}));
  }

  // The set has no `Tile` entries, so no id has an animation and id 1 maps to itself.
  EXPECT_EQ(set.animated_tile(1, 120), 1) << "a still tile";
}

// The frame shown at a time, as Tiled's rasterizer shows it (`tmxrasterizer
// --advance-animations`, checked at each of these times): a frame still shows at the very end of
// its duration, the animation repeats after the sum of its durations, and stays for good on the
// first frame of duration 0 it reaches. Each row runs on the tile as the loader leaves it (frame
// times filled: a binary search) and on one made by hand (the frames walked).
TEST(TiledModel, AnimationsShowTheFrameTiledShowsAtEachTime) {
  // One animation: `frames` pairs a tile id with a duration in ms, and `shown` lists times with
  // the tile expected at each.
  struct Row {
    const char* name;
    std::vector<Frame> frames;
    std::vector<std::pair<std::int64_t, int>> shown;  // time, tile shown
  };
  // ...807: 7 ms into a round of 100; 7 ms before it, the end of a round.
  constexpr std::int64_t kLatest = std::numeric_limits<std::int64_t>::max();
  // Worked example for the first row: a round lasts 100 ms, and a time that ends a round, such as
  // 100 or 1000, still shows frame 2. One ms later, 101 or 1001, shows frame 1 again. The one
  // negative time, -5, shows the first frame.
  const Row rows[] = {
      {"two frames of 50 ms",
       {{1, 50}, {2, 50}},
       {{-5, 1},
        {0, 1},
        {49, 1},
        {50, 1},
        {51, 2},
        {100, 2},
        {101, 1},
        {150, 1},
        {151, 2},
        {250, 1},
        {1000, 2},
        {1001, 1}}},
      {"a first frame of 100 ms", {{1, 100}, {2, 100}}, {{99, 1}, {100, 1}, {101, 2}, {250, 1}}},
      {"three frames",
       {{2, 100}, {3, 250}, {5, 50}},
       {{100, 2}, {101, 3}, {350, 3}, {351, 5}, {400, 5}, {401, 2}, {400 * 1000 + 120, 3}}},
      {"a frame of 0 ms stops the animation once reached",
       {{1, 50}, {2, 0}, {3, 50}},
       {{50, 1}, {51, 2}, {100, 2}, {250, 2}, {10000, 2}}},
      {"a first frame of 0 ms is shown for good", {{1, 0}, {2, 50}}, {{0, 1}, {51, 1}, {10000, 1}}},
      {"a last frame of 0 ms", {{1, 50}, {2, 50}, {3, 0}}, {{100, 2}, {101, 3}, {10000, 3}}},
      {"times near the largest", {{1, 50}, {2, 50}}, {{kLatest, 1}, {kLatest - 7, 2}}},
  };
  for (const Row& row : rows) {
    // Each row runs on both paths: `frame_times` prepared as the loader leaves them, and left
    // empty so the frames are walked one by one.
    for (const bool indexed : {true, false}) {
      Tileset set;
      set.tile_width = set.tile_height = 8;
      set.tile_count = 6;
      set.image = TileImage{};
      // The only `Tile` in the set is id 1, which carries the row's frames.
      Tile tile;
      tile.id = 1;
      tile.animation = row.frames;
      // `frame_times` builds the cumulative ends that the indexed path searches, e.g. {100, 350}
      // for frames of 100 and 250 ms.
      if (indexed) tile.frame_times = frame_times(tile.animation);
      set.tiles = {tile};
      for (const auto& [time, shown] : row.shown) {
        EXPECT_EQ(set.animated_tile(1, time), shown)
            << row.name << ", at " << time << " ms, " << (indexed ? "indexed" : "made by hand");
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// A map that uses every construct Tiled 1.8 writes for isometric maps: an external tileset in
// another folder, an image collection, every layer kind nested in groups, every object shape,
// every property type. Its images are real BMPs so that Tiled itself can export it.

std::string rich_tsx() {
  // An external tileset: the image is 263 x 69 because margin 2 on both sides, 4 tiles of 64 and 3
  // spacings make 2 + 256 + 3 + 2 = 263. Likewise 2 + 64 + 1 + 2 = 69 for 2 rows. It also carries
  // a tile offset, a typed tile and an animated tile.
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.8" tiledversion="1.8.2" name="ground" tilewidth="64" tileheight="32"
         spacing="1" margin="2" tilecount="8" columns="4">
 <tileoffset x="0" y="4"/>
 <properties>
  <property name="kind" value="terrain"/>
 </properties>
 <image source="../art/ground.bmp" trans="ff00ff" width="263" height="69"/>
 <tile id="1" type="wall">
  <properties>
   <property name="wall" type="bool" value="true"/>
  </properties>
 </tile>
 <tile id="2">
  <animation>
   <frame tileid="2" duration="100"/>
   <frame tileid="3" duration="250"/>
  </animation>
 </tile>
 <wangsets/>
</tileset>
)";
}

// Walls, 3 x 2: zlib base64.
const std::vector<std::uint32_t> kWalls = {0, 2, 0, 9 | kFlipVertical, 0, 12};

// Paths here are relative to the maps folder, so "../" reaches the sibling folders. The Walls data
// is compressed and encoded at run time from `kWalls`, and the last image layer has an empty
// source.
std::string rich_tmx() {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<map version="1.8" tiledversion="1.8.2" orientation="isometric" renderorder="right-down"
     width="3" height="2" tilewidth="64" tileheight="32" infinite="0" backgroundcolor="#203040"
     nextlayerid="7" nextobjectid="8">
 <editorsettings><export format="json"/></editorsettings>
 <properties>
  <property name="count" type="int" value="-7"/>
  <property name="dark" type="bool" value="true"/>
  <property name="music" type="file" value="../sound/theme.ogg"/>
  <property name="notes">line one
line two</property>
  <property name="speed" type="float" value="1.25"/>
  <property name="target" type="object" value="3"/>
  <property name="tint" type="color" value="#80ff0000"/>
  <property name="title" value="Rich"/>
 </properties>
 <tileset firstgid="1" source="../sets/ground.tsx"/>
 <tileset firstgid="9" name="props" tilewidth="32" tileheight="48" tilecount="2" columns="0"
          objectalignment="bottom">
  <grid orientation="orthogonal" width="1" height="1"/>
  <tile id="0">
   <image width="32" height="48" source="../art/tree.bmp"/>
  </tile>
  <tile id="3">
   <properties>
    <property name="weight" type="float" value="2.5"/>
   </properties>
   <image width="16" height="16" source="../art/rock.bmp"/>
  </tile>
 </tileset>
 <layer id="1" name="Ground" width="3" height="2" offsetx="4" offsety="-2">
  <properties>
   <property name="floor" type="bool" value="true"/>
  </properties>
  <data encoding="csv">
1,2,3,
2147483652,1073741829,536870918
</data>
 </layer>
 <group id="2" name="Upper" opacity="0.5" offsetx="10" offsety="20" tintcolor="#80ff8040">
  <layer id="3" name="Walls" width="3" height="2" opacity="0.5" offsetx="1" offsety="2"
         tintcolor="#4080ff" parallaxx="0.5" parallaxy="1.25">
   <data encoding="base64" compression="zlib">
   )" + base64(compressed(raw_bytes(kWalls), Compression::Zlib)) +
         R"(
   </data>
  </layer>
  <group id="4" name="Hidden" visible="0" offsetx="100">
   <objectgroup id="5" name="Things" color="#00ff00" draworder="index">
    <object id="1" name="box" type="trigger" x="32" y="16" width="64" height="32" rotation="15"/>
    <object id="2" name="round" x="8" y="8" width="16" height="16">
     <ellipse/>
    </object>
    <object id="3" name="spot" x="40" y="24">
     <point/>
    </object>
    <object id="4" name="area" x="0" y="0">
     <polygon points="0,0 32,0 32,32"/>
    </object>
    <object id="5" name="path" x="10" y="10" visible="0">
     <polyline points="0,0 -5.5,7.25"/>
    </object>
    <object id="6" name="tree" gid="2147483657" x="48" y="48" width="32" height="48">
     <properties>
      <property name="hp" type="int" value="10"/>
     </properties>
    </object>
    <object id="7" name="sign" x="0" y="0" width="64" height="20">
     <text wrap="1">Hello</text>
    </object>
   </objectgroup>
  </group>
 </group>
 <imagelayer id="6" name="Sky" offsetx="-3" offsety="5" opacity="0.75" repeatx="1"
             tintcolor="#c0c0ff">
  <image source="../art/tree.bmp" trans="ff00ff"/>
 </imagelayer>
 <imagelayer id="8" name="Blank" visible="0" repeaty="1">
  <image source=""/>
 </imagelayer>
</map>
)";
}

// An infinite map: chunks at negative positions, one layer gzip, one zstd, one CSV.
std::string infinite_tmx() {
  // A 16 x 16 chunk, mostly empty: index 17 is local (1, 1) and index 255 is local (15, 15).
  std::vector<std::uint32_t> chunk(16 * 16, 0);
  chunk[0] = 1;
  chunk[17] = 2 | kFlipHorizontal;
  chunk[255] = 3;
  // A full chunk of tile 4, so any cell inside it reads 4.
  std::vector<std::uint32_t> other(16 * 16, 4);
  std::string csv;
  // CSV of 256 cells with tile 5 at every third index (0, 3, 6, ...) and 0 elsewhere.
  for (int i = 0; i < 256; ++i) csv += (i ? "," : "") + std::to_string(i % 3 == 0 ? 5 : 0);
  // "Far" has chunks at (-32, -16) and (0, 0), "Near" one at (16, -48), and "Dots" one at (-16,
  // 0).
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<map version="1.8" tiledversion="1.8.2" orientation="isometric" renderorder="right-down"
     width="10" height="10" tilewidth="64" tileheight="32" infinite="1" nextlayerid="3"
     nextobjectid="1">
 <tileset firstgid="1" source="../sets/ground.tsx"/>
 <layer id="1" name="Far" width="10" height="10">
  <data encoding="base64" compression="gzip">
   <chunk x="-32" y="-16" width="16" height="16">)" +
         base64(compressed(raw_bytes(chunk), Compression::Gzip)) + R"(</chunk>
   <chunk x="0" y="0" width="16" height="16">)" +
         base64(compressed(raw_bytes(other), Compression::Gzip)) + R"(</chunk>
  </data>
 </layer>
 <layer id="2" name="Near" width="10" height="10">
  <data encoding="base64" compression="zstd">
   <chunk x="16" y="-48" width="16" height="16">)" +
         base64(compressed(raw_bytes(chunk), Compression::Zstd)) + R"(</chunk>
  </data>
 </layer>
 <layer id="3" name="Dots" width="10" height="10">
  <data encoding="csv">
   <chunk x="-16" y="0" width="16" height="16">)" +
         csv + R"(</chunk>
  </data>
 </layer>
</map>
)";
}

// Writes every file the rich and infinite maps name, at the relative paths they use. The BMPs have
// the sizes the maps declare, so Tiled itself can open and export them.
class RichMapTest : public TiledMapTest {
 protected:
  void SetUp() override {
    TiledMapTest::SetUp();
    write("art/ground.bmp", tiled_fixtures::bmp(263, 69));
    write("art/tree.bmp", tiled_fixtures::bmp(32, 48));
    write("art/rock.bmp", tiled_fixtures::bmp(16, 16));
    write("sets/ground.tsx", rich_tsx());
    // The paths are kept for tests that call `load_tiled_map` directly.
    rich_ = write("maps/rich.tmx", rich_tmx());
    infinite_ = write("maps/infinite.tmx", infinite_tmx());
  }
  fs::path rich_;
  fs::path infinite_;
};

// The i-th child of a group layer. A non-group is reported as a failure first, but `.at` on a
// missing child still throws.
const Layer& child(const Layer& group, std::size_t i) {
  EXPECT_NE(group.group(), nullptr) << group.name;
  return group.group()->layers.at(i);
}

// Reads the rich map's two tilesets: the external sheet and the image collection.
TEST_F(RichMapTest, ReadsTheMapAndItsTilesets) {
  const TiledMap map = load_tiled_map(rich_);
  EXPECT_EQ(map.path, rich_);
  EXPECT_EQ(map.background_color, (Color{0x20, 0x30, 0x40, 0xff}));
  ASSERT_EQ(map.tilesets.size(), 2u);

  const Tileset& ground = map.tilesets[0];
  EXPECT_EQ(ground.name, "ground");
  EXPECT_EQ(ground.source, dir() / "sets/ground.tsx");
  EXPECT_EQ(ground.first_gid, 1u);
  EXPECT_EQ(ground.margin, 2);
  EXPECT_EQ(ground.spacing, 1);
  EXPECT_EQ(ground.tile_offset, (ScreenPos{0, 4}));
  ASSERT_TRUE(ground.image);
  EXPECT_EQ(ground.image->source, dir() / "art/ground.bmp") << "relative to the TSX, not the map";
  EXPECT_EQ(ground.image->width, 263);
  EXPECT_EQ(ground.image->transparent, (Color{255, 0, 255, 255}));
  // Tile 7 is column 3, row 1: 2 + 3 * 65 across and 2 + 33 down.
  EXPECT_EQ(ground.tile_rect(7), (Rect{2 + 3 * 65, 2 + 33, 64, 32}));
  EXPECT_EQ(string_property(ground.properties, "kind"), "terrain");
  ASSERT_NE(ground.tile(1), nullptr);
  EXPECT_EQ(ground.tile(1)->class_name, "wall");
  EXPECT_EQ(bool_property(ground.tile(1)->properties, "wall"), true);
  // Tile 0 has no properties, type or animation, so the set keeps no `Tile` entry for it.
  EXPECT_EQ(ground.tile(0), nullptr);
  ASSERT_NE(ground.tile(2), nullptr);
  ASSERT_EQ(ground.tile(2)->animation.size(), 2u);
  EXPECT_EQ(ground.tile(2)->animation[1].tile_id, 3);
  EXPECT_EQ(ground.tile(2)->animation[1].duration_ms, 250);
  // 120 ms falls after the first frame's 100 ms and within the second's 250, so tile 3 shows.
  EXPECT_EQ(ground.animated_tile(2, 120), 3);
  EXPECT_EQ(ground.tile(2)->frame_times.ends, (std::vector<std::int64_t>{100, 350}))
      << "the loader indexes the frames";

  const Tileset& props = map.tilesets[1];
  EXPECT_EQ(props.first_gid, 9u);
  EXPECT_FALSE(props.image);
  EXPECT_EQ(props.object_alignment, ObjectAlignment::Bottom);
  EXPECT_TRUE(props.has_tile(0));
  EXPECT_FALSE(props.has_tile(1)) << "ids of a collection may have gaps";
  EXPECT_TRUE(props.has_tile(3));
  ASSERT_NE(props.tile(3), nullptr);
  EXPECT_EQ(props.tile(3)->image->source, dir() / "art/rock.bmp");
  // A collection tile's rectangle is its whole own image.
  EXPECT_EQ(props.tile_rect(3), (Rect{0, 0, 16, 16}));
  EXPECT_EQ(float_property(props.tile(3)->properties, "weight"), 2.5);
  // GID 12 minus the collection's first GID 9 gives id 3.
  EXPECT_EQ(map.tile(12).tileset, &props);
  EXPECT_EQ(map.tile(12).id, 3);
}

// Reads each property type of the rich map and checks the typed lookups.
TEST_F(RichMapTest, ReadsPropertiesOfEveryType) {
  const TiledMap map = load_tiled_map(rich_);
  const Properties& p = map.properties;
  EXPECT_EQ(int_property(p, "count"), -7);
  EXPECT_EQ(float_property(p, "count"), -7.0) << "an int reads as a float too";
  EXPECT_EQ(bool_property(p, "dark"), true);
  EXPECT_EQ(float_property(p, "speed"), 1.25);
  // An object-typed property reads as an int (the object id).
  EXPECT_EQ(int_property(p, "target"), 3);
  EXPECT_EQ(string_property(p, "title"), "Rich");
  EXPECT_EQ(string_property(p, "notes"), "line one\nline two");
  const PropertyValue* music = find_property(p, "music");
  ASSERT_NE(music, nullptr);
  EXPECT_EQ(music->type, PropertyType::File);
  EXPECT_EQ(music->text, "../sound/theme.ogg");
  // "../sound/theme.ogg" is resolved against the maps folder, which gives the sibling sound
  // folder. `text` keeps the value as written.
  EXPECT_EQ(music->file, dir() / "sound/theme.ogg");
  const PropertyValue* tint = find_property(p, "tint");
  ASSERT_NE(tint, nullptr);
  EXPECT_EQ(tint->type, PropertyType::Color);
  // The colour is `#AARRGGBB`, so 0x80 is alpha.
  EXPECT_EQ(tint->color, (Color{255, 0, 0, 0x80}));
  // A lookup of the wrong type or of no property answers nothing.
  EXPECT_EQ(bool_property(p, "count"), std::nullopt);
  EXPECT_EQ(int_property(p, "missing"), std::nullopt);
}

// Reads the rich map's layers, including what they inherit from their parent groups.
TEST_F(RichMapTest, ReadsLayersWithTheirEffectiveValues) {
  const TiledMap map = load_tiled_map(rich_);
  // Four top-level layers: Ground, the group Upper, Sky and Blank.
  ASSERT_EQ(map.layers.size(), 4u);

  const Layer& ground = map.layers[0];
  // `offset` is as written, and `effective_offset` adds the offsets of the enclosing groups, of
  // which Ground has none.
  EXPECT_EQ(ground.offset, (PointF{4, -2}));
  EXPECT_EQ(ground.effective_offset, (PointF{4, -2}));
  EXPECT_EQ(bool_property(ground.properties, "floor"), true);
  EXPECT_EQ(ground.tile_layer()->at(0, 1), 4u | kFlipHorizontal);

  const Layer& upper = map.layers[1];
  ASSERT_NE(upper.group(), nullptr);
  const Layer& walls = child(upper, 0);
  ASSERT_NE(walls.tile_layer(), nullptr);
  EXPECT_EQ(walls.tile_layer()->chunks[0].gids, kWalls);
  EXPECT_DOUBLE_EQ(walls.opacity, 0.5);
  EXPECT_DOUBLE_EQ(walls.effective_opacity, 0.25) << "opacity multiplies";
  // Upper's (10, 20) plus Walls' own (1, 2).
  EXPECT_EQ(walls.effective_offset, (PointF{11, 22})) << "offsets add";
  EXPECT_TRUE(walls.effective_visible);
  EXPECT_EQ(walls.tint, (Color{0x40, 0x80, 0xff, 255}));
  // Tints multiply channel by channel, alpha included: 0x80 * 0xff / 255, 0x40 * 0x40 / 255.
  EXPECT_EQ(walls.effective_tint, (Color{0x40, 0x40, 0x40, 0x80}));
  EXPECT_EQ(walls.parallax, (PointF{0.5, 1.25}));
  EXPECT_EQ(ground.effective_tint, (Color{255, 255, 255, 255})) << "no tint: white";
  EXPECT_EQ(ground.parallax, (PointF{1, 1}));

  const Layer& hidden = child(upper, 1);
  EXPECT_FALSE(hidden.visible);
  const Layer& things = child(hidden, 0);
  EXPECT_TRUE(things.visible);
  EXPECT_FALSE(things.effective_visible) << "an invisible group hides its children";
  // Upper (10, 20) plus Hidden (100, 0) plus the layer's own (0, 0).
  EXPECT_EQ(things.effective_offset, (PointF{110, 20}));
  // Upper's 0.5 times Hidden's default 1 times the layer's own 1.
  EXPECT_DOUBLE_EQ(things.effective_opacity, 0.5);

  const Layer& sky = map.layers[2];
  const ImageLayer* picture = sky.image_layer();
  ASSERT_NE(picture, nullptr);
  ASSERT_TRUE(picture->image);
  EXPECT_EQ(picture->image->source, dir() / "art/tree.bmp");
  // The tag gives no width or height, so both come from the BMP file itself.
  EXPECT_EQ(picture->image->width, 32) << "the size from the image's header";
  EXPECT_EQ(picture->image->height, 48);
  EXPECT_EQ(picture->image->transparent, (Color{255, 0, 255, 255}));
  EXPECT_TRUE(picture->repeat_x);
  EXPECT_FALSE(picture->repeat_y);
  EXPECT_EQ(sky.effective_offset, (PointF{-3, 5}));
  EXPECT_DOUBLE_EQ(sky.effective_opacity, 0.75);
  EXPECT_EQ(sky.effective_tint, (Color{0xc0, 0xc0, 0xff, 255}));

  const Layer& blank = map.layers[3];
  ASSERT_NE(blank.image_layer(), nullptr);
  // An empty `source` leaves `image` empty rather than naming the map's folder.
  EXPECT_FALSE(blank.image_layer()->image) << "an image layer may have no picture";
  EXPECT_TRUE(blank.image_layer()->repeat_y);
  EXPECT_FALSE(blank.effective_visible);

  std::vector<std::string> leaves;
  // Non-group layers in document order, depth first, with the groups themselves left out.
  for (const Layer* layer : map.leaf_layers()) leaves.push_back(layer->name);
  EXPECT_THAT(leaves, ElementsAre("Ground", "Walls", "Things", "Sky", "Blank"));
}

// Reads each object shape from the rich map's object layer.
TEST_F(RichMapTest, ReadsObjectsOfEveryShape) {
  const TiledMap map = load_tiled_map(rich_);
  const ObjectLayer* layer = child(child(map.layers[1], 1), 0).object_layer();
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->color, (Color{0, 255, 0, 255}));
  EXPECT_EQ(layer->draw_order, DrawOrder::Index);
  ASSERT_EQ(layer->objects.size(), 7u);
  const auto& o = layer->objects;

  EXPECT_EQ(o[0].id, 1);
  EXPECT_EQ(o[0].name, "box");
  EXPECT_EQ(o[0].class_name, "trigger");
  EXPECT_EQ(o[0].shape, ObjectShape::Rectangle);
  EXPECT_EQ((PointF{o[0].x, o[0].y}), (PointF{32, 16}));
  EXPECT_EQ((PointF{o[0].width, o[0].height}), (PointF{64, 32}));
  EXPECT_EQ(o[0].rotation, 15);
  // A rectangle's (32, 16) is cell point (1, 0.5), which lies in cell (1, 0).
  EXPECT_EQ(map.object_cell(o[0]), (CellPos{1, 0}));
  // A shape object's screen position is the projection of its own (x, y), here cell point (1,
  // 0.5).
  EXPECT_EQ(map.object_screen_position(o[0]), map.cell_to_screen({1, 0.5}));

  EXPECT_EQ(o[1].shape, ObjectShape::Ellipse);
  EXPECT_EQ(o[2].shape, ObjectShape::Point);
  EXPECT_EQ(o[3].shape, ObjectShape::Polygon);
  EXPECT_THAT(o[3].points, ElementsAre(PointF{0, 0}, PointF{32, 0}, PointF{32, 32}));
  EXPECT_EQ(o[4].shape, ObjectShape::Polyline);
  EXPECT_THAT(o[4].points, ElementsAre(PointF{0, 0}, PointF{-5.5, 7.25}));
  EXPECT_FALSE(o[4].visible);

  // The GID comes back with its horizontal flag still set.
  EXPECT_EQ(o[5].gid, 9u | kFlipHorizontal);
  EXPECT_EQ(map.tile(o[5].gid).id, 0);
  EXPECT_EQ(int_property(o[5].properties, "hp"), 10);
  EXPECT_EQ(o[6].shape, ObjectShape::Text);
  EXPECT_EQ(o[6].text, "Hello");
}

// Reads an infinite map's chunks from gzip, zstd and CSV data, with `at` taking map cell
// coordinates.
TEST_F(RichMapTest, ReadsInfiniteMapsChunkByChunk) {
  const TiledMap map = load_tiled_map(infinite_);
  EXPECT_TRUE(map.infinite);
  ASSERT_EQ(map.layers.size(), 3u);
  const TileLayer& far = *map.layers[0].tile_layer();
  ASSERT_EQ(far.chunks.size(), 2u);
  EXPECT_EQ(far.chunks[0].x, -32);
  EXPECT_EQ(far.chunks[0].y, -16);
  // `at` takes map cell coordinates: the chunk's local (0, 0) is map cell (-32, -16).
  EXPECT_EQ(far.at(-32, -16), 1u);
  // Local index 17 is (1, 1), so the map cell is (-31, -15).
  EXPECT_EQ(far.at(-31, -15), 2u | kFlipHorizontal);
  // Local index 255 is (15, 15), so the map cell is (-17, -1).
  EXPECT_EQ(far.at(-17, -1), 3u);
  // (-16, -1) is just right of the first chunk and above the second.
  EXPECT_EQ(far.at(-16, -1), 0u) << "between chunks";
  EXPECT_EQ(far.at(15, 15), 4u);
  // Two full 16 x 16 chunks.
  EXPECT_EQ(far.cell_count(), 512u);
  const TileLayer& near = *map.layers[1].tile_layer();
  // Local (1, 1) of the chunk at (16, -48).
  EXPECT_EQ(near.at(17, -47), 2u | kFlipHorizontal);
  const TileLayer& dots = *map.layers[2].tile_layer();
  // CSV index 0 (tile 5), index 1 (empty) and index 3 (tile 5 again) of the chunk at (-16, 0).
  EXPECT_EQ(dots.at(-16, 0), 5u);
  EXPECT_EQ(dots.at(-15, 0), 0u);
  EXPECT_EQ(dots.at(-13, 0), 5u);
}

// The whole model as text, one field a line, for comparing two loads. The map's and the
// tilesets' own file paths are left out: they differ between a TMX and its TMJ export.
void dump_properties(std::ostream& out, const Properties& properties, const std::string& indent) {
  // Sorting by name makes the text independent of the order in which a file lists its properties.
  std::vector<const Property*> sorted;
  for (const Property& p : properties) sorted.push_back(&p);
  std::sort(sorted.begin(), sorted.end(),
            [](const Property* a, const Property* b) { return a->name < b->name; });
  for (const Property* p : sorted) {
    const PropertyValue& v = p->value;
    out << indent << "property " << p->name << " type " << static_cast<int>(v.type) << " text "
        << v.text << " int " << v.integer << " number " << v.number << " bool " << v.boolean
        << " color " << int{v.color.r} << "," << int{v.color.g} << "," << int{v.color.b} << ","
        << int{v.color.a} << " file " << v.file << "\n";
    // Class values hold nested member properties, dumped with a deeper indent.
    dump_properties(out, v.members, indent + "  ");
  }
}

// Writes the colour's four channels, or "none" when it is absent.
void dump_color(std::ostream& out, const char* what, const std::optional<Color>& c) {
  out << what << " ";
  if (c) {
    out << int{c->r} << "," << int{c->g} << "," << int{c->b} << "," << int{c->a};
  } else {
    out << "none";
  }
  out << "\n";
}

// Writes one line per layer with its effective values, then its kind-specific content. Groups
// recurse with a deeper indent.
void dump_layers(std::ostream& out, const std::vector<Layer>& layers, const std::string& indent) {
  for (const Layer& l : layers) {
    out << indent << "layer " << l.id << " " << l.name << " class " << l.class_name << " visible "
        << l.visible << " opacity " << l.opacity << " offset " << l.offset.x << "," << l.offset.y
        << " effective " << l.effective_visible << " " << l.effective_opacity << " "
        << l.effective_offset.x << "," << l.effective_offset.y << " parallax " << l.parallax.x
        << "," << l.parallax.y << "\n";
    dump_color(out, (indent + " tint").c_str(), l.tint);
    dump_color(out, (indent + " effective tint").c_str(), l.effective_tint);
    dump_properties(out, l.properties, indent + " ");
    if (const TileLayer* t = l.tile_layer()) {
      for (const Chunk& c : t->chunks) {
        out << indent << " chunk " << c.x << "," << c.y << " " << c.width << "x" << c.height;
        for (const std::uint32_t gid : c.gids) out << " " << gid;
        out << "\n";
      }
    } else if (const ObjectLayer* o = l.object_layer()) {
      dump_color(out, (indent + " color").c_str(), o->color);
      out << indent << " draworder " << static_cast<int>(o->draw_order) << "\n";
      for (const MapObject& m : o->objects) {
        out << indent << " object " << m.id << " " << m.name << " class " << m.class_name << " "
            << m.x << "," << m.y << " " << m.width << "x" << m.height << " rotation " << m.rotation
            << " visible " << m.visible << " gid " << m.gid << " shape "
            << static_cast<int>(m.shape) << " text " << m.text << " points";
        for (const PointF& p : m.points) out << " " << p.x << "," << p.y;
        out << "\n";
        dump_properties(out, m.properties, indent + "  ");
      }
    } else if (const ImageLayer* i = l.image_layer()) {
      out << indent << " picture repeat " << i->repeat_x << "," << i->repeat_y;
      if (i->image) {
        out << " " << i->image->source << " " << i->image->width << "x" << i->image->height;
        dump_color(out, " trans", i->image->transparent);
      }
      out << "\n";
    } else {
      // A layer that is neither tiles, objects nor an image is taken to be a group.
      dump_layers(out, l.group()->layers, indent + "  ");
    }
  }
}

// Dumps the map header and every tileset with its tiles before the layers. Image sources are
// included, since both forms resolve them to the same absolute path.
std::string dump(const TiledMap& map) {
  std::ostringstream out;
  out << "map " << map.width << "x" << map.height << " tiles " << map.tile_width << "x"
      << map.tile_height << " infinite " << map.infinite << " class " << map.class_name << "\n";
  dump_color(out, "background", map.background_color);
  dump_properties(out, map.properties, " ");
  for (const Tileset& s : map.tilesets) {
    out << "tileset " << s.first_gid << " " << s.name << " class " << s.class_name << " tile "
        << s.tile_width << "x" << s.tile_height << " spacing " << s.spacing << " margin "
        << s.margin << " count " << s.tile_count << " columns " << s.columns << " offset "
        << s.tile_offset.x << "," << s.tile_offset.y << " alignment "
        << static_cast<int>(s.object_alignment) << "\n";
    if (s.image) {
      out << " image " << s.image->source << " " << s.image->width << "x" << s.image->height
          << "\n";
      dump_color(out, " trans", s.image->transparent);
    }
    dump_properties(out, s.properties, " ");
    for (const Tile& t : s.tiles) {
      out << " tile " << t.id << " class " << t.class_name << " rect " << t.rect.x << ","
          << t.rect.y << "," << t.rect.w << "," << t.rect.h;
      for (const Frame& f : t.animation) out << " frame " << f.tile_id << ":" << f.duration_ms;
      if (t.image)
        out << " image " << t.image->source << " " << t.image->width << "x" << t.image->height;
      out << "\n";
      dump_properties(out, t.properties, "  ");
    }
  }
  dump_layers(out, map.layers, "");
  return out.str();
}

// Runs Tiled's exporter; false when it failed (its output is in `log`).
bool run_tiled(const std::string& arguments, const fs::path& log) {
  // The offscreen platform lets Tiled run without a display. Stdout and stderr both go to `log`.
  const std::string command =
      "QT_QPA_PLATFORM=offscreen tiled " + arguments + " >" + log.string() + " 2>&1";
  // `std::system` returns 0 when the command succeeded.
  return std::system(command.c_str()) == 0;
}

// Exports both maps with Tiled, loads the TMX and the TMJ, and compares their full dumps.
TEST_F(RichMapTest, TmjExportedByTiledGivesTheSameModel) {
  // Checks that `tiled` is on the PATH.
  if (std::system("command -v tiled >/dev/null 2>&1") != 0) {
    // On CI a missing Tiled fails the test instead of skipping it.
    if (std::getenv("CI") != nullptr) FAIL() << "tiled is not installed (scripts/install-deps.sh)";
    GTEST_SKIP() << "tiled is not installed; install it to compare with its TMJ export";
  }
  const fs::path log = dir() / "tiled.log";
  // The maps as TMJ, their tileset as TSJ: the exported maps still name ground.tsx, so a copy
  // of each is made naming ground.tsj instead.
  ASSERT_TRUE(run_tiled("--export-tileset json " + (dir() / "sets/ground.tsx").string() + " " +
                            (dir() / "sets/ground.tsj").string(),
                        log))
      << std::ifstream(log).rdbuf();
  // Tiled 1.8 leaves image layers' "repeatx" and "repeaty" out of the export of a map that names
  // an export format of its own (<editorsettings>): the rich map is exported without it.
  std::stringstream rich_text;
  // Reads the rich map's text to strip the line named above.
  rich_text << std::ifstream(rich_).rdbuf();
  std::string plain_text = rich_text.str();
  const std::string settings = R"( <editorsettings><export format="json"/></editorsettings>
)";
  // The exact line, with its leading space and newline, must be present, or the stripped copy
  // would keep it.
  ASSERT_NE(plain_text.find(settings), std::string::npos);
  plain_text.erase(plain_text.find(settings), settings.size());
  const fs::path plain_rich = write("maps/plain_rich.tmx", plain_text);
  // The rich map is exported from the stripped copy, and the infinite map from itself. Each TMJ is
  // still named after the original TMX (maps/rich.tmj, maps/infinite.tmj).
  for (const auto& [tmx, exported] : {std::pair{rich_, plain_rich}, {infinite_, infinite_}}) {
    SCOPED_TRACE(tmx.filename().string());
    fs::path tmj = tmx;
    tmj.replace_extension(".tmj");
    ASSERT_TRUE(run_tiled("--export-map json " + exported.string() + " " + tmj.string(), log))
        << std::ifstream(log).rdbuf();
    std::stringstream text;
    text << std::ifstream(tmj).rdbuf();
    std::string with_tsj = text.str();
    // Only the first "ground.tsx" is replaced, which is the one tileset reference each exported
    // map has.
    const std::string from = "ground.tsx";
    ASSERT_NE(with_tsj.find(from), std::string::npos);
    with_tsj.replace(with_tsj.find(from), from.size(), "ground.tsj");
    fs::path tsj_map = tmx;
    // A third copy, e.g. rich.tsj.tmj, that names the JSON tileset.
    tsj_map.replace_extension(".tsj.tmj");
    std::ofstream(tsj_map, std::ios::binary) << with_tsj;

    // The TMX load is the reference that both JSON loads must match.
    const std::string expected = dump(load_tiled_map(tmx));
    // The dump must include chunk lines, so the comparison also covers cell data.
    ASSERT_THAT(expected, testing::HasSubstr(" chunk ")) << expected;
    EXPECT_EQ(dump(load_tiled_map(tmj)), expected);
    const TiledMap with_json_tileset = load_tiled_map(tsj_map);
    // Only this path differs, and the dump leaves it out.
    EXPECT_EQ(with_json_tileset.tilesets[0].source, dir() / "sets/ground.tsj");
    EXPECT_EQ(dump(with_json_tileset), expected);
  }
}

// ---------------------------------------------------------------------------------------------
// What Tiled 1.9 and later add (classes, image sub-rectangles), written by hand in both forms.

constexpr const char* kNewerTmx = R"(<?xml version="1.0" encoding="UTF-8"?>
<map version="1.10" tiledversion="1.10.2" class="Level" orientation="isometric" width="1"
     height="1" tilewidth="64" tileheight="32" infinite="0">
 <properties>
  <property name="spawn" type="class" propertytype="Spawn">
   <properties>
    <property name="count" type="int" value="3"/>
    <property name="inner" type="class" propertytype="Inner">
     <properties>
      <property name="on" type="bool" value="true"/>
     </properties>
    </property>
    <property name="label" value="left gate"/>
   </properties>
  </property>
 </properties>
 <tileset firstgid="1" name="sheet" class="Props" tilewidth="16" tileheight="16" tilecount="1"
          columns="0">
  <tile id="0" class="Rock" x="16" y="8" width="16" height="16">
   <image source="tiles.png" width="64" height="64"/>
  </tile>
 </tileset>
 <layer id="1" name="L" class="Floor" width="1" height="1" tintcolor="#ff8000">
  <data encoding="csv">1</data>
 </layer>
 <objectgroup id="2" name="O">
  <object id="1" class="Door" gid="1" x="1" y="2" width="16" height="16"/>
 </objectgroup>
</map>
)";

// The same newer constructs as in `kNewerTmx`, in JSON: a class property's members are given as
// one object value, not as a list.
constexpr const char* kNewerTmj = R"({
 "type": "map", "version": "1.10", "class": "Level", "orientation": "isometric",
 "width": 1, "height": 1, "tilewidth": 64, "tileheight": 32, "infinite": false,
 "properties": [
  {"name": "spawn", "type": "class", "propertytype": "Spawn",
   "value": {"count": 3, "inner": {"on": true}, "label": "left gate"}}
 ],
 "tilesets": [
  {"firstgid": 1, "name": "sheet", "class": "Props", "tilewidth": 16, "tileheight": 16,
   "tilecount": 1, "columns": 0,
   "tiles": [{"id": 0, "class": "Rock", "x": 16, "y": 8, "width": 16, "height": 16,
              "image": "tiles.png", "imagewidth": 64, "imageheight": 64}]}
 ],
 "layers": [
  {"type": "tilelayer", "id": 1, "name": "L", "class": "Floor", "width": 1, "height": 1,
   "tintcolor": "#ff8000", "data": [1]},
  {"type": "objectgroup", "id": 2, "name": "O",
   "objects": [{"id": 1, "class": "Door", "gid": 1, "x": 1, "y": 2, "width": 16,
                "height": 16}]}
 ]
})";

// Both forms must give the same class names, nested class properties, tile sub-rectangles and
// tint.
TEST_F(TiledMapTest, ReadsClassesAndImageRectanglesFromBothForms) {
  for (const auto& [name, text] :
       {std::pair{"newer.tmx", kNewerTmx}, std::pair{"newer.tmj", kNewerTmj}}) {
    SCOPED_TRACE(name);
    const TiledMap map = load(text, name);
    EXPECT_EQ(map.class_name, "Level");
    const PropertyValue* spawn = find_property(map.properties, "spawn");
    ASSERT_NE(spawn, nullptr);
    EXPECT_EQ(spawn->type, PropertyType::Class);
    // A class property's `text` holds its class name ("Spawn").
    EXPECT_EQ(spawn->text, "Spawn");
    EXPECT_EQ(int_property(spawn->members, "count"), 3);
    EXPECT_EQ(string_property(spawn->members, "label"), "left gate");
    const PropertyValue* inner = find_property(spawn->members, "inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->type, PropertyType::Class);
    EXPECT_EQ(bool_property(inner->members, "on"), true);

    const Tileset& set = map.tilesets.at(0);
    EXPECT_EQ(set.class_name, "Props");
    ASSERT_NE(set.tile(0), nullptr);
    EXPECT_EQ(set.tile(0)->class_name, "Rock");
    // The tile's x, y, width and height pick a 16 x 16 part of its 64 x 64 image.
    EXPECT_EQ(set.tile_rect(0), (Rect{16, 8, 16, 16}));
    EXPECT_EQ(set.tile(0)->image->width, 64);

    EXPECT_EQ(map.layers.at(0).class_name, "Floor");
    // A tint written `#RRGGBB` gets an opaque alpha.
    EXPECT_EQ(map.layers.at(0).tint, (Color{255, 0x80, 0, 255}));
    EXPECT_EQ(map.layers.at(1).object_layer()->objects.at(0).class_name, "Door");
  }
}

// ---------------------------------------------------------------------------------------------
// Bad maps: one line naming the file and the element.

struct BadMap {
  // The row's name becomes the test instance name.
  const char* name;
  std::string text;
  std::string message;  // after "DIR/map.tmx: "
};

// Lets googletest print a row as its name instead of dumping the whole map text.
void PrintTo(const BadMap& bad, std::ostream* os) { *os << bad.name; }

// `depth` groups g0, g1, ... nested one inside the next, with the innermost one empty.
std::string nested_groups(int depth) {
  std::string open;
  std::string close;
  for (int i = 0; i < depth; ++i) {
    open += "<group name=\"g" + std::to_string(i) + "\">";
    close += "</group>";
  }
  return open + close;
}

// Broken TMX maps, each a small edit to a good map, with the message the load must give after
// "DIR/map.tmx: ".
std::vector<BadMap> bad_tmx_maps() {
  const std::string layer = kCsvLayer;
  const std::string good = map_with(kCsvLayer);
  // Tile 1 animates through tile 2, but the set has only tiles 0 and 1.
  const std::string animated_set = R"(
 <tileset firstgid="9" name="water" tilewidth="64" tileheight="32" tilecount="2" columns="2">
  <image source="tiles.png" width="128" height="32"/>
  <tile id="1"><animation><frame tileid="0" duration="100"/><frame tileid="2" duration="100"/></animation></tile>
 </tileset>)";
  // The rows also pin exact wording. A flipped GID is reported without its flags. The size product
  // 2e9 * 2e9 is reported in full, not wrapped. The 100-deep groups are refused at "g64", the
  // 65th. A chunk 16 wide starting at x 2147483640 would reach past `INT_MAX`.
  return {
      {"StaggerAxisZ", replaced(good, "\"isometric\"", "\"staggered\" staggeraxis=\"z\""),
       "map: staggeraxis \"z\" is neither \"x\" nor \"y\""},
      {"StaggerIndexUpperCase",
       replaced(good, "\"isometric\"", "\"staggered\" staggeraxis=\"x\" staggerindex=\"ODD\""),
       "map: staggerindex \"ODD\" is neither \"odd\" nor \"even\""},
      {"Hexagonal", replaced(good, "isometric", "hexagonal"),
       "map: orientation \"hexagonal\" is not supported (only \"isometric\" and \"staggered\" "
       "maps are)"},
      {"NoOrientation", replaced(good, "orientation=\"isometric\"", ""),
       "map: orientation \"\" is not supported (only \"isometric\" and \"staggered\" maps "
       "are)"},
      {"TooFewCells", map_with(replaced(layer, ",536870915", "")),
       "tile layer \"Ground\": data holds 11 cells, the layer needs 12"},
      {"TooManyCells", map_with(replaced(layer, ",536870915", ",536870915,1")),
       "tile layer \"Ground\": data holds more than the 12 cells the layer needs"},
      {"NotANumber", map_with(replaced(layer, "5,6", "5,x")),
       "tile layer \"Ground\": CSV data has something other than a number at cell 6"},
      {"BadBase64",
       map_with(
           R"(<layer id="2" width="4" height="3"><data encoding="base64">AAAA!AAA</data></layer>)"),
       "tile layer 2: bad base64 (\"!\" is not a base64 digit)"},
      {"NotCompressed",
       map_with(
           R"(<layer name="z" width="4" height="3"><data encoding="base64" compression="zlib">AAAAAAAA</data></layer>)"),
       "tile layer \"z\": data does not decompress (unknown compression method)"},
      {"UnknownCompression",
       map_with(
           R"(<layer name="z" width="4" height="3"><data encoding="base64" compression="lzma">AAAA</data></layer>)"),
       "tile layer \"z\": unknown compression \"lzma\""},
      {"UnknownEncoding",
       map_with(R"(<layer name="z" width="4" height="3"><data encoding="hex">00</data></layer>)"),
       "tile layer \"z\": unknown encoding \"hex\""},
      {"NoData", map_with(R"(<layer name="z" width="4" height="3"/>)"),
       "tile layer \"z\": no <data>"},
      {"GidBeyondTilesets", map_with(replaced(layer, "5,6", "5,9")),
       "tile layer \"Ground\": cell (1, 1): GID 9 is beyond every tileset (the last tile is GID "
       "8)"},
      {"FlippedGidBeyondTilesets", map_with(replaced(layer, "5,6", "5,2147483657")),
       "tile layer \"Ground\": cell (1, 1): GID 9 is beyond every tileset (the last tile is GID "
       "8)"},
      {"TileObjectGidBeyondTilesets",
       map_with(R"(<objectgroup name="o"><object id="4" gid="99"/></objectgroup>)"),
       "object layer \"o\": object 4: GID 99 is beyond every tileset (the last tile is GID 8)"},
      {"ZeroTileWidth",
       replaced(good, "tilewidth=\"64\" tileheight=\"32\" infinite",
                "tilewidth=\"0\" tileheight=\"32\" infinite"),
       "map: tile width 0 is not positive"},
      {"NegativeTilesetHeight",
       replaced(good, "tileheight=\"32\" tilecount", "tileheight=\"-32\" tilecount"),
       "tileset \"ground\": tile height -32 is not positive"},
      {"ZeroMapWidth", replaced(good, "width=\"4\"", "width=\"0\""),
       "map: width 0 is not positive"},
      {"MissingImage", replaced(good, "tiles.png", "gone.png"),
       "tileset \"ground\": image \"DIR/gone.png\" not found"},
      {"MissingTileset", map_with("<tileset firstgid=\"20\" source=\"sets/gone.tsx\"/>"),
       "tileset \"sets/gone.tsx\": file \"DIR/sets/gone.tsx\" not found"},
      {"SameFirstGid", map_with(replaced(kTileset, "ground", "other")),
       "tileset \"ground\" and tileset \"other\" both start at GID 1"},
      {"FirstGidZero", map_with(replaced(kTileset, "firstgid=\"1\"", "firstgid=\"0\"")),
       "tileset \"ground\": \"firstgid\" is not a GID from 1 to 268435455: \"0\""},
      {"SizeOverflow",
       replaced(good, "width=\"4\" height=\"3\"", "width=\"2000000000\" height=\"2000000000\""),
       "map: 4000000000000000000 cells are more than the 67108864 a layer may have"},
      {"WidthBeyondInt", replaced(good, "width=\"4\"", "width=\"4294967297\""),
       "map: \"width\" is not an integer: \"4294967297\""},
      {"WidthNotInteger", replaced(good, "width=\"4\"", "width=\"4.5\""),
       "map: \"width\" is not an integer: \"4.5\""},
      {"MissingHeight", replaced(good, "height=\"3\"", ""), "map: no \"height\""},
      {"AnimationFrameOfNoTile", map_with(animated_set),
       "tileset \"water\": tile 1: animation frame 2 names tile 2, which the tileset does not "
       "have"},
      {"TileListedTwice",
       map_with(replaced(kTileset, "</tileset>", "<tile id=\"3\"/><tile id=\"3\"/></tileset>")),
       "tileset \"ground\": tile 3 is listed twice"},
      {"GroupsTooDeep", map_with(nested_groups(100)),
       "group \"g64\": groups nested more than 64 deep"},
      {"OpacityOutOfRange", map_with(R"(<objectgroup name="o" opacity="1.5"/>)"),
       "object layer \"o\": opacity 1.5 is not within 0 to 1"},
      {"BadPoint",
       map_with(
           R"(<objectgroup name="o"><object id="1"><polygon points="0,0 1;2"/></object></objectgroup>)"),
       "object layer \"o\": object 1: point \"1;2\" is not \"x,y\""},
      {"BadIntProperty",
       map_with(R"(<properties><property name="n" type="int" value="ten"/></properties>)"),
       "map: property \"n\": \"ten\" is not an int"},
      {"ChunkPastTheLargestCell",
       replaced(
           map_with(
               R"(<layer name="i"><data encoding="csv"><chunk x="2147483640" y="0" width="16" height="1">0</chunk></data></layer>)"),
           "infinite=\"0\"", "infinite=\"1\""),
       "tile layer \"i\": chunk at (2147483640, 0): reaches past the largest cell position"},
      {"NotXml", "<map orientation=\"isometric\"",
       "not well-formed XML at byte 27: Error parsing start element tag"},
      {"WrongRoot", "<tileset/>", "not a TMX map (the root element is \"tileset\", not \"map\")"},
      {"ImageLayerPictureMissing",
       map_with(R"(<imagelayer id="3" name="Sky"><image source="sky.png"/></imagelayer>)"),
       "image layer \"Sky\": image \"DIR/sky.png\" not found"},
      {"ImageLayerPictureIsAFolder",
       map_with(
           R"(<imagelayer id="3" name="Sky"><image source="." width="4" height="4"/></imagelayer>)"),
       "image layer \"Sky\": image \"DIR/\" is not a regular file"},
      {"ImageLayerRepeatNotANumber", map_with(R"(<imagelayer id="3" name="Sky" repeatx="yes"/>)"),
       "image layer \"Sky\": \"repeatx\" is not an integer: \"yes\""},
      {"ImageLayerBadTint", map_with(R"(<imagelayer id="3" name="Sky" tintcolor="#12345"/>)"),
       "image layer \"Sky\": \"tintcolor\" is not a colour: \"#12345\""},
      {"ParallaxNotANumber",
       replaced(good, "name=\"Ground\"", "name=\"Ground\" parallaxx=\"half\""),
       "tile layer \"Ground\": \"parallaxx\" is not a number: \"half\""},
      {"Empty", "", "neither a TMX (XML) nor a TMJ (JSON) map"},
  };
}

// One test instance per row of `bad_tmx_maps`.
class BadTmxTest : public TiledMapTest, public testing::WithParamInterface<BadMap> {};

// Each bad map is written as map.tmx.
TEST_P(BadTmxTest, FailsWithOneLineNamingTheFileAndElement) {
  EXPECT_EQ(error_of_map(GetParam().text), "DIR/map.tmx: " + GetParam().message);
}

// The name generator uses the row's name, which googletest needs to be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Maps, BadTmxTest, testing::ValuesIn(bad_tmx_maps()),
                         [](const auto& info) { return std::string(info.param.name); });

// Long base64 layer data in TMJ (here 64 x 64 cells, 21848 characters a layer) is read from
// the file's text without the JSON parser copying it: the cells, and everything around them,
// come out as they do for short data.
class LongTmjDataTest : public TiledMapTest {
 protected:
  // Each layer is 64 x 64 cells, long enough to test long data strings.
  static constexpr int kSide = 64;

  // Deterministic cells for a seed: tiles 1..8, with every 11th cell flipped horizontally.
  // Different seeds give layers that differ, so a mixed-up layer would be caught.
  static std::vector<std::uint32_t> cells(std::uint32_t seed) {
    std::vector<std::uint32_t> out(kSide * kSide);
    for (std::size_t i = 0; i < out.size(); ++i) {
      out[i] = 1 + static_cast<std::uint32_t>((i * 7 + seed * 13 + i / 5) % 8);
      if (i % 11 == 0) out[i] |= kFlipHorizontal;
    }
    return out;
  }
  // Uncompressed base64 of the cells' bytes.
  static std::string data(std::uint32_t seed) { return base64(raw_bytes(cells(seed))); }

  // A TMJ tile layer of 64 x 64 cells with base64 data.
  static std::string tile_layer(const std::string& name, const std::string& data_text) {
    return R"({"type": "tilelayer", "name": ")" + name + R"(", "width": 64, "height": 64,
    "encoding": "base64", "data": ")" +
           data_text + "\"}";
  }

  // A 64 x 64 isometric TMJ map with one 8-tile set. `infinite` is spliced in as JSON text.
  static std::string map(const std::string& layers, const std::string& infinite = "false") {
    return R"({"type": "map", "orientation": "isometric", "width": 64, "height": 64,
 "tilewidth": 64, "tileheight": 32, "infinite": )" +
           infinite + R"(,
 "tilesets": [{"firstgid": 1, "name": "ground", "tilewidth": 64, "tileheight": 32,
   "tilecount": 8, "columns": 4, "image": "tiles.png", "imagewidth": 256, "imageheight": 64}],
 "layers": [)" +
           layers + "]}";
  }
};

// Long base64 data in a top-level layer, a nested layer and an escaped layer, plus a class member
// named "data" and the chunks of an infinite map.
TEST_F(LongTmjDataTest, ReadsLongDataOfLayersGroupsAndChunks) {
  std::string escaped = data(3);  // a JSON writer may escape any character
  for (std::size_t at = escaped.find('A'); at != std::string::npos; at = escaped.find('A', at))
    escaped.replace(at, 1, "\\u0041");
  // A class property whose member is named "data" and holds long base64, the same key a tile layer
  // uses.
  const std::string class_property =
      R"([{"name": "blob", "type": "class", "propertytype": "Blob", "value": {"data": ")" +
      data(4) + R"("}}])";
  // Layers in order: "first" (seed 1), group "g" holding "nested" (seed 2), then "escaped" (seed
  // 3).
  const std::string layers = tile_layer("first", data(1)) + ",\n" +
                             R"({"type": "group", "name": "g", "properties": )" + class_property +
                             R"(, "layers": [)" + tile_layer("nested", data(2)) + "]},\n" +
                             tile_layer("escaped", escaped);
  const TiledMap flat = load(map(layers), "map.tmj");
  const std::vector<const Layer*> leaves = flat.leaf_layers();
  ASSERT_EQ(leaves.size(), 3u);
  // The leaves come in file order, so leaf i carries seed i + 1.
  for (std::uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(leaves[i]->tile_layer()->chunks.at(0).gids, cells(i + 1)) << leaves[i]->name;
  }
  const PropertyValue* blob = find_property(flat.layers[1].properties, "blob");
  ASSERT_NE(blob, nullptr);
  ASSERT_EQ(blob->members.size(), 1u);
  EXPECT_EQ(blob->members[0].value.text, data(4)) << "a class member named data stays text";

  // An infinite layer of two 64 x 64 chunks side by side, each with long data.
  const std::string chunked = R"({"type": "tilelayer", "name": "c", "width": 64, "height": 64,
    "encoding": "base64", "chunks": [{"x": -64, "y": 0, "width": 64, "height": 64, "data": ")" +
                              data(5) + R"("}, {"x": 0, "y": 0, "width": 64, "height": 64,
    "data": ")" + data(6) + "\"}]}";
  const TiledMap infinite = load(map(chunked, "true"), "map.tmj");
  const auto& chunks = infinite.layers.at(0).tile_layer()->chunks;
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_EQ(chunks[0].gids, cells(5));
  EXPECT_EQ(chunks[1].gids, cells(6));
}

// Long string values of properties and texts in TMJ must come out whole, and their quoted text in
// error messages must be shortened.
TEST_F(LongTmjDataTest, ReadsLongPropertyValuesAndTextsAndQuotesThemInMessages) {
  // Long strings of "value" and "text" go around the JSON parser (see the reader): they must
  // come out whole, in classes too, and be quoted as written when they are wrong.
  const std::string long_text(10000, 'q');
  const std::string other = std::string(5000, 'w') + "end";
  // A long string property, a class whose members are named "value" and "text", and a file
  // property with a long path.
  const std::string properties =
      R"([{"name": "long", "type": "string", "value": ")" + long_text +
      R"("}, {"name": "c", "type": "class", "value": {"value": ")" + other +
      R"(", "text": "short"}}, {"name": "f", "type": "file", "value": ")" + other + R"("}])";
  const std::string objects = R"({"type": "objectgroup", "name": "o", "objects": [
 {"id": 1, "text": {"text": ")" +
                              other + R"("}}]})";
  std::string text = map(objects);
  // The properties go into the map object just before its tilesets.
  text.insert(text.find("\"tilesets\""), "\"properties\": " + properties + ",\n");
  const TiledMap loaded = load(text, "map.tmj");
  ASSERT_EQ(loaded.properties.size(), 3u);
  EXPECT_EQ(loaded.properties[0].value.text, long_text);
  ASSERT_EQ(loaded.properties[1].value.members.size(), 2u);
  // Here the members come out in name order, "text" before "value", not as written.
  EXPECT_EQ(loaded.properties[1].value.members[1].name, "value");
  EXPECT_EQ(loaded.properties[1].value.members[1].value.text, other);
  // A file value is resolved against the map's folder.
  EXPECT_EQ(loaded.properties[2].value.file, dir() / other);
  EXPECT_EQ(loaded.layers.at(0).object_layer()->objects.at(0).text, other);

  std::string bad = text;
  // The long string property is made an int, so its long JSON text must appear in the message.
  bad.replace(bad.find(R"("type": "string")"), 16, R"("type": "int")");
  // The value is quoted as JSON and cut short: the opening quote, 36 q's, then "...".
  EXPECT_EQ(error_of_map(bad, "map.tmj"), "DIR/map.tmj: map: property \"long\": \"\\\"" +
                                              std::string(36, 'q') + "...\" is not an int");
}

// Error positions must count from the file's own text, including errors that come after long data.
TEST_F(LongTmjDataTest, FaultsNearLongDataAreReportedWhereTheFileHasThem) {
  // A syntax error after long data, on its line: the column is the file's.
  const std::string text = map(tile_layer("first", data(1)) + ", }");
  const std::string error = error_of_map(text, "map.tmj");
  // The offset of '}' minus the offset of the last newline gives its column counted from 1.
  const std::size_t column = text.rfind(", }") + 2 - text.rfind('\n');  // the '}', from 1
  EXPECT_NE(error.find("line 6, column " + std::to_string(column) + ":"), std::string::npos)
      << error;
  // A short data string written like a stand-in for cut data is the file's own, and bad.
  EXPECT_EQ(error_of_map(map(tile_layer("long", data(1)) + ",\n" +
                             R"({"type": "tilelayer", "name": "short", "width": 1, "height": 1,
    "encoding": "base64", "data": "\u00010"})"),
                         "map.tmj"),
            "DIR/map.tmj: tile layer \"short\": bad base64 (\"\\x01\" is not a base64 digit)");
}

// The same faults in TMJ give the same messages.
std::string tmj_with(const std::string& layers, const std::string& extra = "") {
  // A 2 x 2 TMJ map with one 4-tile set. `extra` goes in before "tilesets" and must end with a
  // comma.
  return R"({"type": "map", "orientation": "isometric", "width": 2, "height": 2,
 "tilewidth": 64, "tileheight": 32, "infinite": false, )" +
         extra + R"(
 "tilesets": [{"firstgid": 1, "name": "ground", "tilewidth": 64, "tileheight": 32,
   "tilecount": 4, "columns": 2, "image": "tiles.png", "imagewidth": 128, "imageheight": 64}],
 "layers": [)" +
         layers + "]}";
}

// The TMJ form of `nested_groups`: named groups each holding the next in its "layers".
std::string tmj_nested_groups(int depth) {
  std::string open;
  std::string close;
  for (int i = 0; i < depth; ++i) {
    open += R"({"type": "group", "name": "g)" + std::to_string(i) + R"(", "layers": [)";
    close += "]}";
  }
  return open + close;
}

// Broken TMJ maps with the message after "DIR/map.tmj: ".
std::vector<BadMap> bad_tmj_maps() {
  // A good 2 x 2 tile layer that the rows edit.
  const std::string layer =
      R"({"type": "tilelayer", "name": "Ground", "width": 2, "height": 2, "data": [1, 2, 3, 4]})";
  const std::string good = tmj_with(layer);
  // `TilesetTileWidth` matches the tileset's sizes because only there is "tileheight": 32 followed
  // by a newline. The map's own is followed by "infinite", which is what `ZeroTileHeight` targets.
  return {
      {"Orthogonal", replaced(good, "isometric", "orthogonal"),
       "map: orientation \"orthogonal\" is not supported (only \"isometric\" and \"staggered\" "
       "maps are)"},
      {"StaggerIndexNumber",
       replaced(good, "\"isometric\"", "\"staggered\", \"staggerindex\": \"1\""),
       "map: staggerindex \"1\" is neither \"odd\" nor \"even\""},
      {"TooFewCells", tmj_with(replaced(layer, ", 4]", "]")),
       "tile layer \"Ground\": data holds 3 cells, the layer needs 4"},
      {"GidBeyondTilesets", tmj_with(replaced(layer, "3, 4", "3, 5")),
       "tile layer \"Ground\": cell (1, 1): GID 5 is beyond every tileset (the last tile is GID "
       "4)"},
      {"NegativeGid", tmj_with(replaced(layer, "3, 4", "3, -4")),
       "tile layer \"Ground\": GID \"-4\" is not a number from 0 to 4294967295"},
      {"BadBase64",
       tmj_with(
           R"({"type": "tilelayer", "id": 3, "width": 2, "height": 2, "encoding": "base64", "data": "AA#A"})"),
       "tile layer 3: bad base64 (\"#\" is not a base64 digit)"},
      {"NotCompressed",
       tmj_with(
           R"({"type": "tilelayer", "name": "z", "width": 2, "height": 2, "encoding": "base64", "compression": "gzip", "data": "AAAAAAAA"})"),
       "tile layer \"z\": data does not decompress (incorrect header check)"},
      {"DataNotArray", tmj_with(replaced(layer, "[1, 2, 3, 4]", "\"1,2,3,4\"")),
       "tile layer \"Ground\": \"data\" is not an array of GIDs"},
      {"ZeroTileHeight",
       replaced(good, "\"tileheight\": 32, \"infinite\"", "\"tileheight\": 0, \"infinite\""),
       "map: tile height 0 is not positive"},
      {"TilesetTileWidth",
       replaced(good, "\"tilewidth\": 64, \"tileheight\": 32,\n",
                "\"tilewidth\": -1, \"tileheight\": 32,\n"),
       "tileset \"ground\": tile width -1 is not positive"},
      {"MissingImage", replaced(good, "tiles.png", "gone.png"),
       "tileset \"ground\": image \"DIR/gone.png\" not found"},
      {"MissingTileset",
       replaced(good, "{\"firstgid\": 1,", "{\"firstgid\": 1, \"source\": \"gone.tsj\","),
       "tileset \"gone.tsj\": file \"DIR/gone.tsj\" not found"},
      {"SizeOverflow",
       replaced(good, "\"width\": 2, \"height\": 2,",
                "\"width\": 2000000000, \"height\": 2000000000,"),
       "map: 4000000000000000000 cells are more than the 67108864 a layer may have"},
      {"WidthNotInteger", replaced(good, "\"width\": 2,", "\"width\": \"2\","),
       "map: \"width\" is not an integer: \"\\\"2\\\"\""},
      {"WidthBeyondEveryInteger", replaced(good, "\"width\": 2,", "\"width\": 2.2e34,"),
       "map: \"width\" is not an integer: \"2.2e+34\""},
      {"AnimationFrameOfNoTile",
       replaced(good, "\"imageheight\": 64",
                "\"imageheight\": 64, \"tiles\": [{\"id\": 0, \"animation\": [{\"tileid\": 7, "
                "\"duration\": 10}]}]"),
       "tileset \"ground\": tile 0: animation frame 1 names tile 7, which the tileset does not "
       "have"},
      {"FirstGidZero", replaced(good, "{\"firstgid\": 1,", "{\"firstgid\": 0,"),
       "tileset \"ground\": \"firstgid\" is not a GID from 1 to 268435455: \"0\""},
      {"OpacityOutOfRange",
       tmj_with(replaced(layer, "\"width\": 2,", "\"opacity\": 1.5, \"width\": 2,")),
       "tile layer \"Ground\": opacity 1.5 is not within 0 to 1"},
      {"GroupsTooDeep", tmj_with(tmj_nested_groups(100)),
       "group \"g64\": groups nested more than 64 deep"},
      {"VisibleNotBool",
       tmj_with(replaced(layer, "\"width\": 2,", "\"visible\": 1, \"width\": 2,")),
       "tile layer \"Ground\": \"visible\" is not true or false: \"1\""},
      {"ImageLayerPictureMissing",
       tmj_with(R"({"type": "imagelayer", "id": 3, "name": "Sky", "image": "sky.png"})"),
       "image layer \"Sky\": image \"DIR/sky.png\" not found"},
      {"ImageLayerPictureNotAString",
       tmj_with(R"({"type": "imagelayer", "id": 3, "name": "Sky", "image": 7})"),
       "image layer \"Sky\": \"image\" is not a string: \"7\""},
      {"ImageLayerRepeatNotBool",
       tmj_with(R"({"type": "imagelayer", "id": 3, "name": "Sky", "repeaty": 1})"),
       "image layer \"Sky\": \"repeaty\" is not true or false: \"1\""},
      {"ParallaxNotANumber",
       tmj_with(replaced(layer, "\"width\": 2,", "\"parallaxy\": \"2\", \"width\": 2,")),
       "tile layer \"Ground\": \"parallaxy\" is not a number: \"\\\"2\\\"\""},
      {"NotJson", "{\"type\": ",
       "not valid JSON: parse error at line 1, column 10: syntax error while parsing value - "
       "unexpected end of input; expected '[', '{', or a literal"},
  };
}

// One test instance per row of `bad_tmj_maps`.
class BadTmjTest : public TiledMapTest, public testing::WithParamInterface<BadMap> {};

TEST_P(BadTmjTest, FailsWithOneLineNamingTheFileAndElement) {
  // Each bad map is written as map.tmj.
  EXPECT_EQ(error_of_map(GetParam().text, "map.tmj"), "DIR/map.tmj: " + GetParam().message);
}

// Test instances are named from the rows, as for the TMX table.
INSTANTIATE_TEST_SUITE_P(Maps, BadTmjTest, testing::ValuesIn(bad_tmj_maps()),
                         [](const auto& info) { return std::string(info.param.name); });

// The limit is "more than 64": groups nested exactly 64 deep load, in both formats, with the
// innermost group where it was written (the rows of the tables above refuse 65).
TEST_F(TiledMapTest, GroupsNestedExactly64DeepLoad) {
  // The nested groups are the maps' only content apart from the TMX map's tileset, so the
  // outermost group is the last top-level layer.
  for (const auto& [text, file] : {std::pair{map_with(nested_groups(64)), "map.tmx"},
                                   std::pair{tmj_with(tmj_nested_groups(64)), "map.tmj"}}) {
    const TiledMap map = load(text, file);
    // Start at g0, the outermost group.
    const Layer* group = &map.layers.back();
    // Each of the 63 steps checks one child and goes into it, which ends at g63.
    for (int depth = 1; depth < 64; ++depth) {
      ASSERT_EQ(group->group()->layers.size(), 1u) << file << " at depth " << depth;
      group = &group->group()->layers[0];
    }
    // The innermost group keeps its name and its place.
    EXPECT_EQ(group->name, "g63") << file;
    EXPECT_TRUE(group->group()->layers.empty()) << file;
  }
}

// JSON nested a million deep, in a member, a string property's value or a tileset file, is
// refused with one line before it is read: describing or copying such a value exhausted the
// stack. The place given is the bracket one level too deep; a value exactly at the limit loads.
TEST_F(TiledMapTest, RefusesJsonNestedBeyondTheLimitAndReadsItUpToIt) {
  // A good 2 x 2 tile layer, so only the nesting is wrong.
  const std::string layer =
      R"({"type": "tilelayer", "name": "Ground", "width": 2, "height": 2, "data": [1, 2, 3, 4]})";
  // `depth` opening brackets then `depth` closing ones: arrays nested `depth` deep.
  const auto nested = [](int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']');
  };
  // A map property of type string whose value is nested arrays, not a string.
  const auto string_property = [&](int depth) {
    return R"("properties": [{"name": "p", "type": "string", "value": )" + nested(depth) + "}],";
  };
  // Nesting placed in an unknown member of the map object.
  EXPECT_EQ(error_of_map(tmj_with(layer, R"("deep": )" + nested(1000000) + ","), "map.tmj"),
            "DIR/map.tmj: JSON nested more than 512 deep (at line 2, column 575)");
  EXPECT_EQ(error_of_map(tmj_with(layer, string_property(1000000)), "map.tmj"),
            "DIR/map.tmj: JSON nested more than 512 deep (at line 2, column 621)");
  // The nesting sits in a class member inside a tileset file, so the message names that file.
  write("deep.tsj", R"({"name": "d", "tilewidth": 64, "tileheight": 32, "tiles": [{"id": 0,
 "properties": [{"name": "p", "type": "class", "value": {"m": )" +
                        nested(1000000) + "}}]}]}");
  EXPECT_EQ(error_of_map(map_with(R"(<tileset firstgid="20" source="deep.tsj"/>)")),
            "DIR/deep.tsj: JSON nested more than 512 deep (at line 2, column 569)");

  // The root object, the property list and the property: 509 more levels make 512.
  const TiledMap map = load(tmj_with(layer, string_property(509)), "map.tmj");
  // The property at exactly the limit loads.
  const PropertyValue* value = find_property(map.properties, "p");
  ASSERT_NE(value, nullptr);
  // The nested arrays come back as their JSON text.
  EXPECT_EQ(value->text, nested(509)) << "a string property of another kind keeps its JSON text";
}

// Tiled's fourth flag bit (0x10000000, a hexagonal map's rotation) means nothing on an isometric
// map: a GID written as an attribute or a JSON number loses it and keeps the other three flags,
// as GIDs in layer data do.
TEST_F(TiledMapTest, GidsOfEveryFormDropTheFourthFlagBitAndKeepTheOthers) {
  // The fourth flag bit, set together with two of the flip flags.
  constexpr std::uint32_t kFourthBit = 0x10000000u;
  constexpr std::uint32_t kGid = kFourthBit | kFlipVertical | kFlipDiagonal | 3;
  constexpr std::uint32_t kKept = kFlipVertical | kFlipDiagonal | 3;
  // The GID as decimal text, which both forms accept.
  const std::string gid = std::to_string(kGid);
  const auto first_cell = [](const TiledMap& map) {
    return map.layers.at(0).tile_layer()->chunks.at(0).gids.at(0);
  };
  const auto first_object = [](const TiledMap& map) {
    return map.layers.at(0).object_layer()->objects.at(0).gid;
  };
  // Eleven empty cells after the first one make the 12 that the 4 x 3 layer needs.
  std::string empty_tiles;
  for (int i = 1; i < 12; ++i) empty_tiles += "<tile/>";
  const std::string tmj_objects =
      R"({"type": "objectgroup", "name": "o", "objects": [{"id": 1, "gid": )" + gid + "}]}";
  const std::string tmj_cells =
      R"({"type": "tilelayer", "name": "l", "width": 2, "height": 2, "data": [)" + gid +
      ", 0, 0, 0]}";
  // Each row reads its own GID from the map: the first cell or the first object.
  const struct {
    const char* name;
    std::string file;
    std::string text;
    std::function<std::uint32_t(const TiledMap&)> gid_of;
  } rows[] = {
      {"TMX <tile gid> in layer data", "map.tmx",
       map_with(R"(<layer name="l" width="4" height="3"><data><tile gid=")" + gid + "\"/>" +
                empty_tiles + "</data></layer>"),
       first_cell},
      {"TMX tile object", "map.tmx",
       map_with(R"(<objectgroup name="o"><object id="1" gid=")" + gid + "\"/></objectgroup>"),
       first_object},
      {"TMJ layer data", "map.tmj", tmj_with(tmj_cells), first_cell},
      {"TMJ tile object", "map.tmj", tmj_with(tmj_objects), first_object},
  };
  for (const auto& row : rows) {
    // Every form must drop only the fourth bit.
    EXPECT_EQ(row.gid_of(load(row.text, row.file)), kKept) << row.name;
  }
}

// A fault inside a tileset file is reported with that file's path, not the map's.
TEST_F(TiledMapTest, NamesTheTilesetFileForItsOwnFaults) {
  // Tile 0 animates through tile 5, but the set has only 1 tile.
  write("sets/bad.tsx", R"(<tileset name="bad" tilewidth="64" tileheight="32" tilecount="1"
 columns="1"><image source="../tiles.png" width="64" height="32"/><tile id="0"><animation>
 <frame tileid="5" duration="10"/></animation></tile></tileset>)");
  // `tileheight` is a string, not a number.
  write("sets/bad.tsj", R"({"name": "bad", "tilewidth": 64, "tileheight": "32"})");
  // The image path is resolved from the sets folder, where gone.png does not exist.
  write("sets/gone_image.tsx", R"(<tileset name="g" tilewidth="64" tileheight="32"><image
 source="gone.png" width="64" height="32"/></tileset>)");
  EXPECT_EQ(error_of_map(map_with("<tileset firstgid=\"20\" source=\"sets/bad.tsx\"/>")),
            "DIR/sets/bad.tsx: tileset \"bad\": tile 0: animation frame 1 names tile 5, which "
            "the tileset does not have");
  EXPECT_EQ(error_of_map(map_with("<tileset firstgid=\"20\" source=\"sets/bad.tsj\"/>")),
            "DIR/sets/bad.tsj: tileset \"bad\": \"tileheight\" is not an integer: \"\\\"32\\\"\"");
  EXPECT_EQ(error_of_map(map_with("<tileset firstgid=\"20\" source=\"sets/gone_image.tsx\"/>")),
            "DIR/sets/gone_image.tsx: tileset \"g\": image \"DIR/sets/gone.png\" not found");
}

// ---------------------------------------------------------------------------------------------
// Tilesets that leave out their image's size and tile count (older Tiled files): the loader
// takes the size from the image file's header and cuts the image as Tiled does.

TEST_F(TiledMapTest, SizesATilesetFromItsImageWhereTheFileLeavesItOut) {
  // 19 x 10 pixels with a margin of 2 and spacing 1: two 8 x 8 tiles side by side. Tiled keeps
  // no margin at the right and bottom edges; keeping one would leave no tile at all here.
  write("old.bmp", tiled_fixtures::bmp(19, 10));
  // A collection tile's image of 5 x 7, smaller than the set's 8 x 8 tiles.
  write("piece.bmp", tiled_fixtures::bmp(5, 7));
  // Neither set gives `tilecount`, `columns` or an image size, so all three must come from the BMP
  // headers.
  const std::string tmx_set = R"(
 <tileset firstgid="1" name="old" tilewidth="8" tileheight="8" margin="2" spacing="1">
  <image source="old.bmp"/>
 </tileset>
 <tileset firstgid="10" name="pieces" tilewidth="8" tileheight="8">
  <tile id="3"><image source="piece.bmp"/></tile>
 </tileset>)";
  // Cell 2 is the sheet's tile 1, and cell 13 is the collection's tile 3 (13 - 10).
  const std::string tmx = R"(<map orientation="isometric" width="2" height="1" tilewidth="8"
 tileheight="4">)" + tmx_set +
                          R"(<layer id="1" name="g" width="2" height="1">
 <data encoding="csv">2,13</data></layer></map>)";
  // The same two sets and cells in JSON.
  const std::string tmj = R"({"orientation": "isometric", "width": 2, "height": 1,
 "tilewidth": 8, "tileheight": 4, "tilesets": [
  {"firstgid": 1, "name": "old", "tilewidth": 8, "tileheight": 8, "margin": 2, "spacing": 1,
   "image": "old.bmp"},
  {"firstgid": 10, "name": "pieces", "tilewidth": 8, "tileheight": 8,
   "tiles": [{"id": 3, "image": "piece.bmp"}]}],
 "layers": [{"type": "tilelayer", "id": 1, "name": "g", "width": 2, "height": 1,
  "data": [2, 13]}]})";
  for (const auto& [name, text] : {std::pair{"map.tmx", tmx}, std::pair{"map.tmj", tmj}}) {
    const TiledMap map = load(text, name);
    ASSERT_EQ(map.tilesets.size(), 2u) << name;
    const Tileset& old = map.tilesets[0];
    ASSERT_TRUE(old.image) << name;
    EXPECT_EQ(old.image->width, 19) << name;
    EXPECT_EQ(old.image->height, 10) << name;
    // Worked: (19 - 2 + 1) / (8 + 1) = 2 columns, and (10 - 2 + 1) / 9 = 1 row. Subtracting the
    // margin on both sides would give 16 / 9 = 1 column.
    EXPECT_EQ(old.columns, 2) << name;
    EXPECT_EQ(old.tile_count, 2) << name;
    // Tile 1 is column 1: 2 + 9 across, 2 down.
    EXPECT_EQ(old.tile_rect(1), (Rect{11, 2, 8, 8})) << name;
    const Tile* piece = map.tilesets[1].tile(3);
    ASSERT_NE(piece, nullptr) << name;
    // The rectangle is the tile image's own 5 x 7 size, not the set's tile size.
    EXPECT_EQ(piece->rect, (Rect{0, 0, 5, 7})) << name;
  }
}

TEST_F(TiledMapTest, AnImageWithoutSizeWhoseHeaderGivesNoneIsRefused) {
  // A file the loader cannot size from its header.
  write("picture.tga", "not an image format whose header the loader reads");
  EXPECT_EQ(error_of_map(R"(<map orientation="isometric" width="1" height="1" tilewidth="8"
 tileheight="4"><tileset firstgid="1" name="t" tilewidth="8" tileheight="8">
 <image source="picture.tga"/></tileset></map>)"),
            "DIR/map.tmx: tileset \"t\": image \"DIR/picture.tga\" has no width and height, and "
            "its header gives none (a PNG, BMP, GIF or JPEG file's does)");
}

// A thousand namings of one tileset file, spelled two ways, load as a thousand tilesets while the
// file and its image header are each read once.
TEST_F(TiledMapTest, ATilesetFileNamedManyTimesIsReadOnce) {
  // The image's size comes from its header: read once too.
  write("sets/shared.tsx", R"(<tileset name="s" tilewidth="8" tileheight="8">
 <image source="../old.bmp"/></tileset>)");
  // 16 x 8 pixels of 8 x 8 tiles gives 2 tiles a set.
  write("old.bmp", tiled_fixtures::bmp(16, 8));
  constexpr int kTimes = 1000;
  std::string text = R"(<map orientation="isometric" width="1" height="1" tilewidth="8"
 tileheight="4">)";
  // Each naming starts 2 GIDs after the previous one, so the last set starts at 1 + 2 * 999 =
  // 1999.
  for (int i = 0; i < kTimes; ++i) {
    // Spelt two ways: the same file either way.
    text += "<tileset firstgid=\"" + std::to_string(1 + 2 * i) + "\" source=\"" +
            (i % 2 ? "sets/shared.tsx" : "sets/../sets/shared.tsx") + "\"/>";
  }
  text += R"(<layer id="1" name="g" width="1" height="1"><data encoding="csv">1999</data>
 </layer></map>)";
  const fs::path path = write("many.tmx", text);
  // The cache that shares file reads across the namings and counts them.
  detail::SharedFiles shared;
  // Parses the map text directly, so that the cache's read count can be checked. `path` places the
  // map for resolving relative paths.
  const TiledMap map = detail::parse_tmx_text(text, path, &shared);
  EXPECT_EQ(shared.files_read(), 2) << "the tileset and its image's header, once each";
  ASSERT_EQ(map.tilesets.size(), static_cast<std::size_t>(kTimes));
  // Samples sets 0, 333, 666 and 999.
  for (int i = 0; i < kTimes; i += 333) {
    const Tileset& set = map.tilesets[static_cast<std::size_t>(i)];
    EXPECT_EQ(set.first_gid, static_cast<std::uint32_t>(1 + 2 * i));
    EXPECT_EQ(set.tile_count, 2);
    EXPECT_EQ(set.name, "s");
  }
  // GID 1999 is the first tile of the last set.
  EXPECT_EQ(map.tile(1999).tileset, &map.tilesets.back());
}

// Every naming keeps a copy of the tileset: a map naming one large file thousands of times is
// refused once the copies would come to more than the limit, however few bytes the map has.
TEST_F(TiledMapTest, TilesetFilesNamedBeyondTheLimitAreRefused) {
  // White space inside the tileset tag makes the file just over 1 MiB with no other effect.
  const std::string padding(std::size_t{1} << 20, ' ');  // 1 MiB of white space
  write("big.tsx", R"(<tileset name="b" tilewidth="8" tileheight="8" tilecount="1" columns="1">)" +
                       padding + R"(<image source="tiles.png" width="8" height="8"/></tileset>)");
  // A map naming big.tsx `times` times, with consecutive first GIDs.
  const auto map_naming = [&](int times) {
    std::string text = R"(<map orientation="isometric" width="1" height="1" tilewidth="8"
 tileheight="4">)";
    for (int i = 0; i < times; ++i) {
      text += "<tileset firstgid=\"" + std::to_string(1 + i) + "\" source=\"big.tsx\"/>";
    }
    return text + "</map>";
  };
  // An empty file: the text is passed directly, and `path` only fixes the folder.
  const fs::path path = write("many.tmx", "");
  detail::SharedFiles shared;
  // 255 namings of a file just over 1 MiB stay within 256 MiB; 256 do not.
  EXPECT_EQ(detail::parse_tmx_text(map_naming(255), path, &shared).tilesets.size(), 255U);
  // A new cache, so the bytes counted by the previous parse do not carry over.
  detail::SharedFiles fresh;
  EXPECT_EQ(error_of([&] { detail::parse_tmx_text(map_naming(256), path, &fresh); }),
            "DIR/big.tsx: the map's tileset files, each counted as often as it is named, come to "
            "more than the limit of 268435456 bytes");
  // The file is read once, and it is the counted copies that exceed the limit.
  EXPECT_EQ(fresh.files_read(), 1);
}

}  // namespace
}  // namespace durmalt::tiled
