// Drawing Tiled maps through the fake backend, whose canvas follows ImageCanvas's drawing rule:
// placement, order, flips and object positions as Tiled's own rasterizer draws them (the
// expected pixels were read off its output for the same small maps), layers through groups,
// animations, scale, and the cells looked at staying those that reach the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "fake_backend.h"
#include "pixel_buffer.h"
#include "scene/map_renderer.h"
#include "tiled/tiled_map.h"

using durmalt::Color;
using durmalt::PixelBuffer;
using durmalt::testing::FakeBackend;
using namespace durmalt::tiled;

namespace {

constexpr Color kNothing{0, 0, 0, 0};

/// The colour of pixel (x, y) of tile `t` in the test tilesets: every pixel tells its tile and
/// place.
Color tile_pixel(int t, int x, int y) {
  return Color{static_cast<std::uint8_t>(16 * x + 8), static_cast<std::uint8_t>(20 * y + 8),
               static_cast<std::uint8_t>(t == 0 ? 100 : 200), 255};
}

/// A tileset image of two tiles of tw x th side by side.
PixelBuffer two_tiles(int tw, int th) {
  PixelBuffer image(2 * tw, th);
  for (int y = 0; y < th; ++y) {
    for (int x = 0; x < 2 * tw; ++x) image.set(x, y, tile_pixel(x / tw, x % tw, y));
  }
  return image;
}

/// An isometric map of w x h cells of 8 x 4 pixels with one tileset of two tw x th tiles.
TiledMap test_map(int w, int h, int tw, int th, durmalt::ScreenPos offset = {}) {
  TiledMap map;
  map.path = "test.tmx";
  map.width = w;
  map.height = h;
  map.tile_width = 8;
  map.tile_height = 4;
  Tileset set;
  set.first_gid = 1;
  set.name = "t";
  set.tile_width = tw;
  set.tile_height = th;
  set.tile_count = 2;
  set.columns = 2;
  set.tile_offset = offset;
  set.image = TileImage{"tiles.png", 2 * tw, th, std::nullopt};
  map.tilesets.push_back(set);
  return map;
}

struct Cell {
  int x;
  int y;
  std::uint32_t gid;
};

Layer tiles_layer(const std::string& name, int w, int h, const std::vector<Cell>& cells) {
  Chunk chunk{0, 0, w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w * h), 0)};
  for (const Cell& c : cells) chunk.gids[static_cast<std::size_t>(c.y * w + c.x)] = c.gid;
  Layer layer;
  layer.name = name;
  layer.content = TileLayer{{chunk}};
  return layer;
}

/// A fake backend whose canvas is the map's picture (scale 1) and that knows the tiles image.
FakeBackend fake_for(const TiledMap& map, int tw, int th, double scale = 1) {
  FakeBackend fake;
  const MapBounds b = map_bounds(map);
  fake.canvas = PixelBuffer(static_cast<int>((b.right - b.left) * scale),
                            static_cast<int>((b.bottom - b.top) * scale));
  fake.image_files["tiles.png"] = two_tiles(tw, th);
  return fake;
}

/// One expected pixel: at canvas (x, y), tile t's pixel (tx, ty), or nothing when t < 0.
struct Px {
  int x;
  int y;
  int t;
  int tx = 0;
  int ty = 0;
};

void expect_pixels(const FakeBackend& fake, const std::vector<Px>& pixels, const char* name) {
  for (const Px& p : pixels) {
    const Color want = p.t < 0 ? kNothing : tile_pixel(p.t, p.tx, p.ty);
    const Color got = fake.canvas.at(p.x, p.y);
    EXPECT_EQ(got, want) << name << ": pixel (" << p.x << ", " << p.y << ") is (" << int{got.r}
                         << ", " << int{got.g} << ", " << int{got.b} << ", " << int{got.a} << ")";
  }
}

constexpr std::uint32_t H = kFlipHorizontal;
constexpr std::uint32_t V = kFlipVertical;
constexpr std::uint32_t D = kFlipDiagonal;

TEST(MapRenderer, TilesSitWhereTiledsRasterizerPutsThem) {
  struct Row {
    const char* name;
    int w, h;    // map cells
    int tw, th;  // tile size
    durmalt::ScreenPos offset;
    std::vector<Cell> cells;
    std::vector<Px> pixels;
  };
  const Row rows[] = {
      {"a tall tile stands on its cell's bottom-left corner, cut by the map's frame",
       2,
       2,
       8,
       8,
       {},
       {{0, 0, 1}},
       {{4, 0, 0, 0, 4},
        {11, 0, 0, 7, 4},
        {4, 3, 0, 0, 7},
        {11, 3, 0, 7, 7},
        {3, 0, -1},
        {12, 0, -1},
        {4, 4, -1}}},
      {"wider tiles with a tile offset; the later screen row covers the earlier",
       3,
       3,
       12,
       6,
       {1, 2},
       {{1, 1, 1}, {2, 1, 2}},
       {{9, 4, 0, 0, 0},
        {20, 5, 0, 11, 1},
        {12, 9, 0, 3, 5},
        {8, 4, -1},
        {13, 6, 1, 0, 0},
        {23, 11, 1, 10, 5},
        {13, 10, 1, 0, 4},
        {12, 10, -1}}},
      {"within a screen row the cell further right is drawn later",
       3,
       3,
       12,
       6,
       {1, 2},
       {{2, 0, 2}, {1, 1, 1}},
       {{16, 4, 0, 7, 0}, {17, 4, 1, 0, 0}, {20, 9, 1, 3, 5}, {21, 4, 1, 4, 0}}},
      {"diagonal flip: x and y swapped, the picture h x w on the same corner",
       5,
       5,
       12,
       6,
       {},
       {{0, 4, D | 1}},
       {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 1}, {0, 1, 0, 1, 0}, {5, 11, 0, 11, 5}, {6, 0, -1}}},
      {"diagonal and horizontal flips: a quarter turn clockwise",
       5,
       5,
       12,
       6,
       {},
       {{2, 2, D | H | 1}},
       {{16, 0, 0, 0, 5}, {21, 0, 0, 0, 0}, {16, 11, 0, 11, 5}, {21, 11, 0, 11, 0}}},
      {"diagonal and vertical flips: a quarter turn anticlockwise",
       5,
       5,
       12,
       6,
       {},
       {{4, 0, D | V | 1}},
       {{32, 0, 0, 11, 0}, {37, 0, 0, 11, 5}, {32, 11, 0, 0, 0}, {37, 11, 0, 0, 5}}},
      {"horizontal and vertical flips",
       2,
       2,
       8,
       4,
       {},
       {{0, 0, H | V | 2}, {1, 1, H | 1}},
       {{4, 0, 1, 7, 3}, {11, 3, 1, 0, 0}, {4, 4, 0, 7, 0}, {11, 7, 0, 0, 3}}},
  };
  for (const Row& row : rows) {
    TiledMap map = test_map(row.w, row.h, row.tw, row.th, row.offset);
    map.layers.push_back(tiles_layer("ground", row.w, row.h, row.cells));
    FakeBackend fake = fake_for(map, row.tw, row.th);
    MapRenderer renderer(map, fake);
    renderer.draw(MapView{});
    EXPECT_EQ(renderer.tiles_drawn(), row.cells.size()) << row.name;
    expect_pixels(fake, row.pixels, row.name);
  }
}

TEST(MapRenderer, TileObjectsStandOnTheirProjectedPositionScaledWithTheirOffset) {
  TiledMap map = test_map(3, 3, 8, 8, {1, 2});
  Layer objects;
  objects.name = "things";
  ObjectLayer content;
  MapObject plain;
  plain.id = 1;
  plain.gid = 1;
  plain.x = 8;
  plain.y = 4;
  plain.width = 8;
  plain.height = 8;
  MapObject stretched;
  stretched.id = 2;
  stretched.gid = H | 2;
  stretched.x = 4;
  stretched.y = 12;
  stretched.width = 16;
  stretched.height = 4;
  MapObject shape;  // not a tile: not drawn
  shape.id = 3;
  shape.x = 0;
  shape.y = 0;
  shape.width = 4;
  shape.height = 4;
  content.objects = {plain, stretched, shape};
  objects.content = content;
  map.layers.push_back(objects);
  FakeBackend fake = fake_for(map, 8, 8);
  MapRenderer renderer(map, fake);
  renderer.draw(MapView{});
  EXPECT_EQ(renderer.tiles_drawn(), 2u);
  // Read off Tiled's rasterizer for the same map.
  expect_pixels(fake,
                {{13, 0, 0, 0, 0},
                 {20, 0, 0, 7, 0},
                 {20, 7, 0, 7, 7},
                 {12, 0, -1},
                 {21, 0, -1},
                 {13, 8, 1, 0, 6},
                 {0, 5, 1, 6, 0},
                 {13, 5, 1, 0, 0},
                 {12, 8, 1, 0, 6},
                 {14, 8, -1},
                 {0, 9, -1}},
                "tile objects");
}

TEST(MapRenderer, GroupsCombineOpacityOffsetAndVisibilityAndTheFilterChoosesLayers) {
  TiledMap map = test_map(2, 2, 8, 4);
  Layer group;
  group.name = "group";
  group.opacity = 0.5;
  group.offset = {3, -1};
  Layer inner = tiles_layer("inner", 2, 2, {{0, 0, 1}});
  inner.opacity = 0.5;
  inner.offset = {1, 2};
  Layer hidden = tiles_layer("hidden", 2, 2, {{1, 0, 1}});
  hidden.visible = false;
  group.content = GroupLayer{{inner, hidden}};
  map.layers.push_back(group);
  map.layers.push_back(tiles_layer("top", 2, 2, {{1, 1, 2}}));

  struct Row {
    const char* name;
    LayerFilter filter;
    std::vector<std::string> drawn;  // "x,y,opacity" of each draw, in order
  };
  const Row rows[] = {
      {"visible layers, offsets added and opacities multiplied through the group",
       {},
       {"8,1,0.25", "4,4,1"}},
      {"ignoring visibility draws the hidden layer too",
       {true, {}, {}},
       {"8,1,0.25", "11,1,0.5", "4,4,1"}},
      {"a group's name chooses nothing: hiding it hides nothing",
       {false, {"group"}, {}},
       {"8,1,0.25", "4,4,1"}},
      {"hiding a layer in a group", {false, {"inner"}, {}}, {"4,4,1"}},
      {"names match whatever the letters' case", {false, {"INNER"}, {"Inner", "tOP"}}, {"4,4,1"}},
      {"but not a longer or shorter name", {false, {"inne", "tops"}, {}}, {"8,1,0.25", "4,4,1"}},
      {"showing names only those layers", {false, {}, {"top"}}, {"4,4,1"}},
      {"showing a group's name shows nothing", {false, {}, {"group"}}, {}},
      {"showing a layer in a group", {false, {}, {"inner"}}, {"8,1,0.25"}},
  };
  for (const Row& row : rows) {
    FakeBackend fake = fake_for(map, 8, 4);
    MapRenderer renderer(map, fake);
    renderer.draw(MapView{}, row.filter);
    std::vector<std::string> drawn;
    for (const auto& call : fake.calls_of("draw_image_rect")) {
      drawn.push_back(call.args[5] + "," + call.args[6] + "," + call.args[10]);
    }
    EXPECT_EQ(drawn, row.drawn) << row.name;
  }
}

/// An image layer showing "pic.png" (see picture_pixels) at `offset`.
Layer picture_layer(const std::string& name, durmalt::PointF offset, bool repeat_x = false,
                    bool repeat_y = false) {
  Layer layer;
  layer.name = name;
  layer.offset = offset;
  layer.content = ImageLayer{TileImage{"pic.png", 3, 2, std::nullopt}, repeat_x, repeat_y};
  return layer;
}

/// The 3 x 2 picture of the image layers: opaque, every pixel different.
PixelBuffer picture_pixels() {
  PixelBuffer image(3, 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      image.set(x, y,
                Color{static_cast<std::uint8_t>(60 * x + 40),
                      static_cast<std::uint8_t>(100 * y + 50), 30, 255});
    }
  }
  return image;
}

// "x,y,opacity" or "x,y,opacity,tint" of each draw, in order.
std::vector<std::string> draws(const FakeBackend& fake) {
  std::vector<std::string> out;
  for (const auto& call : fake.calls) {
    if (call.name == "draw_image_rect") {
      out.push_back(call.args[5] + "," + call.args[6] + "," + call.args[10]);
    } else if (call.name == "draw_tinted_image_rect") {
      out.push_back(call.args[5] + "," + call.args[6] + "," + call.args[10] + "," + call.args[11]);
    }
  }
  return out;
}

TEST(MapRenderer, ImageLayersAndTintsDrawInTheirLayersPlaceThroughTheirGroups) {
  TiledMap map = test_map(2, 2, 8, 4);
  map.layers.push_back(tiles_layer("under", 2, 2, {{0, 0, 1}}));
  Layer outer;
  outer.name = "outer";
  outer.opacity = 0.5;
  outer.offset = {2, 1};
  outer.tint = Color{128, 255, 255, 255};
  Layer inner;
  inner.name = "inner";
  inner.tint = Color{255, 255, 0, 255};
  Layer picture = picture_layer("pic", {1, 0});
  picture.tint = Color{255, 128, 255, 128};
  Layer tinted_tiles = tiles_layer("tinted", 2, 2, {{1, 0, 2}});
  inner.content = GroupLayer{{tinted_tiles}};
  outer.content = GroupLayer{{picture, inner}};
  map.layers.push_back(outer);
  Layer hidden = picture_layer("hidden", {0, 0});
  hidden.visible = false;
  map.layers.push_back(hidden);
  map.layers.push_back(tiles_layer("over", 2, 2, {{1, 1, 2}}));

  struct Row {
    const char* name;
    LayerFilter filter;
    std::vector<std::string> drawn;
  };
  const Row rows[] = {
      {"the picture at its offsets' sum, its tint times its group's, the tint's alpha an "
       "opacity; a group's tint multiplies its nested groups' too; untinted layers untinted",
       {},
       {"4,0,1", "3,1,0.25098039215686274,128 128 255 255", "10,3,0.5,128 255 0 255", "4,4,1"}},
      {"a hidden image layer is drawn when visibility is ignored",
       {true, {}, {}},
       {"4,0,1", "3,1,0.25098039215686274,128 128 255 255", "10,3,0.5,128 255 0 255", "0,0,1",
        "4,4,1"}},
      {"names choose image layers",
       {false, {"pic"}, {}},
       {"4,0,1", "10,3,0.5,128 255 0 255", "4,4,1"}},
      {"showing only an image layer",
       {false, {}, {"pic"}},
       {"3,1,0.25098039215686274,128 128 255 255"}},
  };
  for (const Row& row : rows) {
    FakeBackend fake = fake_for(map, 8, 4);
    fake.image_files["pic.png"] = picture_pixels();
    MapRenderer renderer(map, fake);
    renderer.draw(MapView{}, row.filter);
    EXPECT_EQ(draws(fake), row.drawn) << row.name;
  }

  // The pixels: the picture's corner lands on (3, 1) tinted and half transparent; (2, 1) stays
  // clear.
  FakeBackend fake = fake_for(map, 8, 4);
  fake.image_files["pic.png"] = picture_pixels();
  MapRenderer renderer(map, fake);
  renderer.draw(MapView{}, {false, {}, {"pic"}});
  EXPECT_EQ(fake.canvas.at(2, 1), kNothing);
  const Color corner = fake.canvas.at(3, 1);
  EXPECT_NEAR(corner.a, 64, 1);
  EXPECT_NEAR(corner.r, 40 * 128 / 255, 2) << "red times the tints' product";
  EXPECT_NEAR(corner.g, 50 * 128 / 255, 2);
  EXPECT_NEAR(corner.b, 30, 2);
  EXPECT_NE(fake.canvas.at(5, 2), kNothing) << "the picture's far corner";
  EXPECT_EQ(fake.canvas.at(6, 2), kNothing);
}

TEST(MapRenderer, RepeatedPicturesCoverTheCanvasAlongTheirAxesAndNoFurther) {
  struct Row {
    const char* name;
    bool repeat_x, repeat_y;
    MapView view;
    std::vector<std::string> xs;  // the copies' left edges, in canvas pixels (sorted, distinct)
    std::vector<std::string> ys;  // their top edges
  };
  const Row rows[] = {
      {"once", false, false, {}, {"1"}, {"2"}},
      {"along x: from the canvas's left edge to its right",
       true,
       false,
       {},
       {"-2", "1", "4", "7", "10", "13"},
       {"2"}},
      {"along y", false, true, {}, {"1"}, {"0", "2", "4", "6"}},
      {"both: the whole canvas",
       true,
       true,
       {},
       {"-2", "1", "4", "7", "10", "13"},
       {"0", "2", "4", "6"}},
      {"scrolled and scaled, the copies follow the picture's place",
       true,
       false,
       MapView{{1.5, 0}, 2, 0},
       {"-1", "5", "11"},
       {"4"}},
  };
  for (const Row& row : rows) {
    TiledMap map = test_map(2, 2, 8, 4);
    map.layers.push_back(picture_layer("pic", {1, 2}, row.repeat_x, row.repeat_y));
    FakeBackend fake = fake_for(map, 8, 4);
    fake.image_files["pic.png"] = picture_pixels();
    MapRenderer renderer(map, fake);
    renderer.draw(row.view);
    std::vector<std::string> xs;
    std::vector<std::string> ys;
    for (const auto& call : fake.calls_of("draw_image_rect")) {
      xs.push_back(call.args[5]);
      ys.push_back(call.args[6]);
    }
    const auto distinct = [](std::vector<std::string> v) {
      std::sort(v.begin(), v.end(), [](const std::string& a, const std::string& b) {
        return std::stod(a) < std::stod(b);
      });
      v.erase(std::unique(v.begin(), v.end()), v.end());
      return v;
    };
    EXPECT_EQ(distinct(xs), row.xs) << row.name;
    EXPECT_EQ(distinct(ys), row.ys) << row.name;
    EXPECT_EQ(xs.size(), row.xs.size() * row.ys.size()) << row.name << ": each copy once";
    if (row.repeat_x && row.repeat_y) {
      for (int y = 0; y < fake.canvas.height; ++y) {
        for (int x = 0; x < fake.canvas.width; ++x) {
          EXPECT_NE(fake.canvas.at(x, y), kNothing) << row.name << ": pixel " << x << ", " << y;
        }
      }
    }
  }
}

TEST(MapRenderer, APictureRepeatedSmallerThanAPixelCostsAtMostADrawPerPixel) {
  TiledMap map = test_map(2, 2, 8, 4);
  map.layers.push_back(picture_layer("pic", {0, 0}, true, false));
  FakeBackend fake = fake_for(map, 8, 4);
  fake.image_files["pic.png"] = picture_pixels();
  MapRenderer renderer(map, fake);
  // 3 picture pixels are 0.15 canvas pixels: 107 copies span the canvas's 16 columns. The row
  // of copies lies over the centres of row 0 (0.45 .. 0.55).
  renderer.draw(MapView{{0, -9}, 0.05, 0});
  EXPECT_EQ(fake.calls_of("draw_image_rect").size(), 16u);
  for (int x = 0; x < fake.canvas.width; ++x) {
    EXPECT_NE(fake.canvas.at(x, 0), kNothing) << "column " << x;
    EXPECT_EQ(fake.canvas.at(x, 1), kNothing) << "column " << x;
  }
  // Far away, the count of copies is lost to rounding: still one draw a column at most.
  fake.calls.clear();
  renderer.draw(MapView{{-1e17, -9}, 0.05, 0});
  EXPECT_LE(fake.calls_of("draw_image_rect").size(), 16u);
}

TEST(MapRenderer, AnimatedTilesShowTheFrameOfTheViewsTime) {
  TiledMap map = test_map(2, 2, 8, 4);
  Tile animated;
  animated.id = 0;
  animated.animation = {{1, 100}, {0, 50}};
  map.tilesets[0].tiles.push_back(animated);
  map.layers.push_back(tiles_layer("ground", 2, 2, {{0, 0, 1}}));
  const std::pair<std::int64_t, const char*> rows[] = {
      {0, "8"},   {100, "8"}, {101, "0"}, {150, "0"}, {151, "8"}, {1000 * 150 + 120, "0"},
      {300, "0"}, {301, "8"}};
  for (const auto& [time, source_x] : rows) {
    FakeBackend fake = fake_for(map, 8, 4);
    MapRenderer renderer(map, fake);
    renderer.draw(MapView{{0, 0}, 1, time});
    const auto calls = fake.calls_of("draw_image_rect");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args[1], source_x) << "at " << time << " ms";
  }
}

TEST(MapRenderer, ScaleAndOriginPlaceTilesWithoutSeams) {
  TiledMap map = test_map(4, 4, 8, 4);
  std::vector<Cell> all;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) all.push_back({x, y, 1});
  }
  map.layers.push_back(tiles_layer("ground", 4, 4, all));
  FakeBackend fake = fake_for(map, 8, 4, 0.5);
  MapRenderer renderer(map, fake);
  renderer.draw(MapView{{0, 0}, 0.5, 0});
  const auto calls = fake.calls_of("draw_image_rect");
  ASSERT_EQ(calls.size(), 16u);
  // Cell (0, 0): bottom-left at (12, 4) in the map, half of it on the canvas.
  EXPECT_EQ(calls[0].str(), "draw_image_rect(0, 0, 0, 8, 4, 6, 0, 4, 2, -, 1)");
  // Every pixel of the diamond rows is covered by some tile: no gaps along a screen row.
  for (int x = 0; x < 16; ++x) EXPECT_NE(fake.canvas.at(x, 4).a, 0) << x;

  // Moving the origin moves everything by origin * scale.
  FakeBackend moved = fake_for(map, 8, 4, 0.5);
  MapRenderer again(map, moved);
  again.draw(MapView{{-4, 2}, 0.5, 0});
  EXPECT_EQ(moved.calls_of("draw_image_rect")[0].str(),
            "draw_image_rect(0, 0, 0, 8, 4, 8, -1, 4, 2, -, 1)");
}

TEST(MapRenderer, OnlyCellsThatReachTheCanvasAreDrawnAndNoneOfThemIsMissed) {
  constexpr int kSide = 300;
  TiledMap map = test_map(kSide, kSide, 12, 6, {1, 2});
  Chunk chunk{0, 0, kSide, kSide, {}};
  chunk.gids.assign(static_cast<std::size_t>(kSide) * kSide, 1);
  chunk.gids[5] = D | 2;  // one transposed tile, taller than wide
  Layer layer;
  layer.name = "ground";
  layer.content = TileLayer{{chunk}};
  map.layers.push_back(layer);

  struct Row {
    const char* name;
    MapView view;
  };
  const Row rows[] = {
      {"top corner, scale 1", {{1190, -10}, 1, 0}}, {"middle, scale 0.5", {{1000, 500}, 0.5, 0}},
      {"middle, scale 3", {{1100, 580}, 3, 0}},     {"left edge", {{-30, 600}, 1, 0}},
      {"bottom corner", {{1180, 1180}, 2, 0}},
  };
  for (const Row& row : rows) {
    FakeBackend fake;
    fake.canvas = PixelBuffer(64, 48);
    fake.image_files["tiles.png"] = two_tiles(12, 6);
    MapRenderer renderer(map, fake);
    renderer.draw(row.view);
    // Every cell, looked at one by one: which of them cover a pixel centre of the canvas.
    std::size_t reaching = 0;
    const double s = row.view.scale;
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        const bool transposed = x == 5 && y == 0;
        // The cell's bounding box's bottom-left corner, plus the tile offset (1, 2).
        const double left = kSide * 4.0 + (x - y) * 4.0 - 4 + 1;
        const double bottom = (x + y) * 2.0 + 4 + 2;
        const double w = transposed ? 6 : 12;
        const double h = transposed ? 12 : 6;
        const double dx = (left - row.view.origin.x) * s;
        const double dy = (bottom - h - row.view.origin.y) * s;
        const auto [x0, x1] = durmalt::covered_pixels(dx, dx + w * s, 64);
        const auto [y0, y1] = durmalt::covered_pixels(dy, dy + h * s, 48);
        if (x0 < x1 && y0 < y1) ++reaching;
      }
    }
    EXPECT_EQ(renderer.tiles_drawn(), reaching) << row.name;
    EXPECT_GT(reaching, 0u) << row.name;
    // The cells looked at are a few rows and columns around those, not the map.
    EXPECT_LE(renderer.cells_looked_at(), 2 * reaching + 200) << row.name;
  }
}

// The renderer looks only at the cells whose tiles can reach the canvas: how far a tile reaches
// beyond its cell comes from its size and its tileset's offset. Each row puts a tile whose cell
// lies outside the canvas where its picture reaches in, and checks pixels of the picture in
// the canvas (which one of the tile it is, so a shifted picture fails too): a reach cut short,
// or one that overflows an int at an offset near int's limits, leaves them blank.
TEST(MapRenderer, TilesWhoseCellsLieOutsideTheCanvasDrawWhereTheirPicturesReachIn) {
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  struct Row {
    const char* name;
    int tw, th;  // tile size
    durmalt::ScreenPos offset;
    Cell cell;    // on an 8 x 8 map of 8 x 4 cells
    PointF view;  // the canvas's (16 x 8) top-left corner in the map's screen space
    std::vector<Px> pixels;
  };
  // Cell (x, y)'s tile, without offset, has its bottom-left corner at (28 + 4 (x - y),
  // 4 + 2 (x + y)).
  const Row rows[] = {
      {"a tile ten cells tall, its cell below the canvas",
       8,
       40,
       {},
       {7, 7, 1},
       {24, -8},
       {{4, 0, 0, 0, 0}, {11, 7, 0, 7, 7}, {3, 0, -1}, {12, 0, -1}}},
      {"a tile ten cells wide, its cell left of the canvas",
       80,
       4,
       {},
       {0, 7, 1},
       {60, 12},
       {{0, 2, 0, 60, 0}, {11, 5, 0, 71, 3}, {0, 1, -1}, {0, 6, -1}}},
      {"an offset of 40 pixels down, the cell above the canvas",
       8,
       4,
       {0, 40},
       {0, 0, 1},
       {28, 40},
       {{0, 0, 0, 0, 0}, {7, 3, 0, 7, 3}, {8, 0, -1}}},
      {"an offset of 40 pixels left, the cell right of the canvas",
       8,
       4,
       {-40, 0},
       {7, 0, 1},
       {16, 12},
       {{0, 2, 0, 0, 0}, {7, 5, 0, 7, 3}, {8, 2, -1}}},
      {"an offset of int's largest across and down",
       8,
       4,
       {kMax, kMax},
       {0, 0, 1},
       {kMax + 28.0, kMax + 0.0},
       {{0, 0, 0, 0, 0}, {7, 3, 0, 7, 3}, {8, 0, -1}, {0, 4, -1}}},
      {"an offset of int's smallest across and up",
       8,
       4,
       {kMin, kMin},
       {0, 0, 1},
       {kMin + 24.0, kMin - 4.0},
       {{4, 4, 0, 0, 0}, {11, 7, 0, 7, 3}, {3, 4, -1}, {4, 3, -1}}},
  };
  for (const Row& row : rows) {
    TiledMap map = test_map(8, 8, row.tw, row.th, row.offset);
    map.layers.push_back(tiles_layer("ground", 8, 8, {row.cell}));
    FakeBackend fake;
    fake.canvas = PixelBuffer(16, 8);
    fake.image_files["tiles.png"] = two_tiles(row.tw, row.th);
    MapRenderer renderer(map, fake);
    renderer.draw(MapView{row.view, 1, 0});
    EXPECT_EQ(renderer.tiles_drawn(), 1u) << row.name;
    expect_pixels(fake, row.pixels, row.name);
  }
}

// Chunks of an infinite map at int's limits: framed and drawn where they are, though their
// positions and sizes added up pass int's range.
TEST(MapRenderer, ChunksAtIntsLimitsAreFramedAndDrawnWhereTheyLie) {
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  struct Row {
    const char* name;
    int x, y;  // a 4 x 4 chunk's first cell
  };
  const Row rows[] = {{"largest columns, smallest rows", kMax - 4, kMin},
                      {"smallest columns, largest rows", kMin, kMax - 4},
                      {"largest both", kMax - 4, kMax - 4},
                      {"smallest both", kMin, kMin}};
  for (const Row& row : rows) {
    TiledMap map = test_map(4, 4, 8, 4);
    map.infinite = true;
    Chunk chunk{row.x, row.y, 4, 4, std::vector<std::uint32_t>(16, 0)};
    chunk.gids[0] = 2;  // its first cell, tile 1
    Layer layer;
    layer.name = "ground";
    layer.content = TileLayer{{chunk}};
    map.layers.push_back(layer);
    // The four cells' diamonds: origin_x 16, half sizes 4 and 2.
    const double x = row.x;
    const double y = row.y;
    const MapBounds b = map_bounds(map);
    EXPECT_DOUBLE_EQ(b.left, 16 + (x - y - 4) * 4) << row.name;
    EXPECT_DOUBLE_EQ(b.right, 16 + (x + 4 - y) * 4) << row.name;
    EXPECT_DOUBLE_EQ(b.top, (x + y) * 2) << row.name;
    EXPECT_DOUBLE_EQ(b.bottom, (x + y + 8) * 2) << row.name;
    // The first cell's tile, its top-left corner on the canvas's.
    FakeBackend fake;
    fake.canvas = PixelBuffer(16, 8);
    fake.image_files["tiles.png"] = two_tiles(8, 4);
    MapRenderer renderer(map, fake);
    renderer.draw(MapView{{16 + (x - y) * 4 - 4, (x + y) * 2}, 1, 0});
    EXPECT_EQ(renderer.tiles_drawn(), 1u) << row.name;
    expect_pixels(fake, {{0, 0, 1, 0, 0}, {7, 3, 1, 7, 3}, {8, 0, -1}, {0, 4, -1}}, row.name);
  }
}

// GIDs the loader keeps though their tileset lacks the tile: between two tilesets' tiles, and
// ids a collection does not list or lists without a picture. They draw nothing, as cells or as
// tile objects, and the tiles around them are drawn as usual.
TEST(MapRenderer, GidsOfTilesTheirTilesetLacksDrawNothing) {
  TiledMap map = test_map(3, 2, 8, 8);
  Tileset upper = map.tilesets[0];  // GIDs 10 and 11; 3 .. 9 lie between the two sets
  upper.first_gid = 10;
  upper.name = "upper";
  map.tilesets.push_back(upper);
  Tileset collection;  // GID 20: a picture; 21: listed without one; 22: not listed
  collection.first_gid = 20;
  collection.name = "collection";
  collection.tile_width = 8;
  collection.tile_height = 8;
  collection.tile_count = 2;
  collection.tiles.resize(2);
  collection.tiles[0].id = 0;
  collection.tiles[0].image = TileImage{"tiles.png", 16, 8, std::nullopt};
  collection.tiles[0].rect = {8, 0, 8, 8};
  collection.tiles[1].id = 1;
  map.tilesets.push_back(collection);
  map.layers.push_back(tiles_layer(
      "ground", 3, 2, {{0, 0, 5}, {1, 0, H | 9}, {2, 0, 11}, {0, 1, 21}, {1, 1, 22}, {2, 1, 20}}));
  Layer objects;
  objects.name = "things";
  ObjectLayer content;
  for (std::uint32_t gid : {3u, 21u, 22u}) {
    MapObject object;
    object.id = static_cast<int>(gid);
    object.gid = gid;
    object.x = 4;
    object.y = 4;
    content.objects.push_back(object);
  }
  objects.content = content;
  map.layers.push_back(objects);
  FakeBackend fake = fake_for(map, 8, 8);
  MapRenderer renderer(map, fake);
  renderer.draw(MapView{});
  std::vector<std::string> sources;
  for (const auto& call : fake.calls_of("draw_image_rect")) {
    sources.push_back(call.args[0] + ":" + call.args[1] + "," + call.args[2]);
  }
  // Images 0, 1 and 2 are the lower set's, the upper set's and the collection's first tile's.
  // GID 11 is tile 1 of the upper set; GID 20 the right half of the collection's picture.
  EXPECT_EQ(sources, (std::vector<std::string>{"1:8,0", "2:8,0"}));
  EXPECT_EQ(renderer.tiles_drawn(), 2u);
}

// Tiled's rasterizer frames an infinite map by the 16 x 16 blocks of cells (aligned on multiples
// of 16) that hold a tile, with the frame's top-left corner at (x0 + y0) * (tile_width / 2,
// tile_height / 2) for the blocks' first column x0 and row y0: the frames below are those its
// pictures had for the same cells (cells here are 8 x 4 pixels).
TEST(MapRenderer, PictureBoundsFrameAnInfiniteMapAsTiledsRasterizerDoes) {
  struct Placed {
    Chunk chunk;
    bool hidden;        // the layer sits in a hidden group
    PointF offset;      // the layer's offset (through its group)
    bool object_layer;  // an object layer instead of the chunk's tiles
  };
  struct Row {
    const char* name;
    int map_height;
    std::vector<Placed> layers;
    MapBounds want;
  };
  const auto tiles = [](Chunk chunk, bool hidden = false, PointF offset = {}) {
    return Placed{std::move(chunk), hidden, offset, false};
  };
  const auto one = [&](int x, int y, bool hidden = false, PointF offset = {}) {
    return tiles(Chunk{x, y, 1, 1, {1}}, hidden, offset);
  };
  const Row rows[] = {
      {"one tile: its whole block", 4, {one(0, 0)}, {0, 0, 128, 64}},
      {"the map's height plays no part", 30, {one(5, 9)}, {0, 0, 128, 64}},
      {"negative cells: the block below them", 4, {one(-1, -1)}, {-128, -64, 0, 0}},
      {"blocks far apart: all between them, cornered at their first column and row",
       4,
       {one(17, -3), one(-2, 40)},
       {-128, -64, 320, 160}},
      {"empty cells frame nothing",
       4,
       {tiles(Chunk{96, 96, 2, 2, {0, 0, 0, 0}}), tiles(Chunk{-1, 0, 2, 1, {0, 2}})},
       {0, 0, 128, 64}},
      {"hidden layers frame too", 4, {one(0, 0), one(20, 3, true)}, {0, 0, 192, 96}},
      {"offsets widen the frame, an object layer's too",
       4,
       {one(0, 0), one(1, 1, false, {5, -3}), Placed{{}, true, {-7, 2}, true}},
       {-7, -3, 133, 66}},
      {"no tile at all: one cell at the origin", 4, {tiles(Chunk{0, 0, 1, 1, {0}})}, {0, 0, 8, 4}},
  };
  for (const Row& row : rows) {
    TiledMap map = test_map(4, row.map_height, 8, 8);
    map.infinite = true;
    for (const Placed& p : row.layers) {
      Layer leaf;
      leaf.offset = p.offset;
      leaf.effective_offset = p.offset;
      if (p.object_layer) {
        leaf.content = ObjectLayer{};
      } else {
        leaf.content = TileLayer{{p.chunk}};
      }
      if (!p.hidden) {
        map.layers.push_back(std::move(leaf));
        continue;
      }
      leaf.effective_visible = false;
      Layer group;
      group.visible = false;
      group.effective_visible = false;
      group.content = GroupLayer{{std::move(leaf)}};
      map.layers.push_back(std::move(group));
    }
    const MapBounds b = picture_bounds(map);
    EXPECT_DOUBLE_EQ(b.left, row.want.left) << row.name;
    EXPECT_DOUBLE_EQ(b.top, row.want.top) << row.name;
    EXPECT_DOUBLE_EQ(b.right, row.want.right) << row.name;
    EXPECT_DOUBLE_EQ(b.bottom, row.want.bottom) << row.name;
  }
  // A finite map's picture is its whole grid.
  const TiledMap finite = test_map(3, 2, 8, 8);
  const MapBounds b = picture_bounds(finite);
  EXPECT_DOUBLE_EQ(b.left, 0);
  EXPECT_DOUBLE_EQ(b.top, 0);
  EXPECT_DOUBLE_EQ(b.right, 20);
  EXPECT_DOUBLE_EQ(b.bottom, 10);
}

// A staggered map's frame is Tiled's: the map's size from (0, 0), whose far edge cuts the shifted
// row of a one-row map; its bounds (a camera's) are its diamonds, wherever they lie. Cells are
// 8 x 4 pixels.
TEST(MapRenderer, StaggeredMapsAreFramedAsTiledFramesThemAndBoundedByTheirDiamonds) {
  struct Row {
    const char* name;
    durmalt::Stagger stagger;
    int w;
    int h;
    bool infinite;  // one tile at `tile` instead of the map's cells
    durmalt::CellPos tile;
    MapBounds picture;
    MapBounds bounds;
  };
  using Axis = durmalt::Stagger::Axis;
  constexpr int kIntMax = std::numeric_limits<int>::max();
  const Row rows[] = {
      {"rows, odd", {Axis::Y, false}, 3, 4, false, {}, {0, 0, 28, 10}, {0, 0, 28, 10}},
      {"one row, shifted", {Axis::Y, true}, 3, 1, false, {}, {0, 0, 24, 4}, {4, 0, 28, 4}},
      {"columns, odd", {Axis::X, false}, 4, 2, false, {}, {0, 0, 20, 10}, {0, 0, 20, 10}},
      {"one column, shifted", {Axis::X, true}, 1, 2, false, {}, {0, 0, 8, 8}, {0, 2, 8, 10}},
      {"infinite: the block of 16 x 16 cells, the tile's diamond",
       {Axis::X, false},
       4,
       4,
       true,
       {-1, -1},
       {-64, -64, 4, 2},
       {-4, -2, 4, 2}},
      // Its diamond's numbers lie beyond int's range; its place does not.
      {"infinite: a tile at int's limits",
       {Axis::X, false},
       4,
       4,
       true,
       {kIntMax, kIntMax},
       {8589934528.0, 8589934528.0, 8589934528.0 + 68, 8589934528.0 + 66},
       {4.0 * kIntMax, 4.0 * kIntMax + 2, 4.0 * kIntMax + 8, 4.0 * kIntMax + 6}},
  };
  for (const Row& row : rows) {
    TiledMap map = test_map(row.w, row.h, 8, 4);
    map.orientation = Orientation::Staggered;
    map.stagger = row.stagger;
    map.infinite = row.infinite;
    if (row.infinite) {
      Layer leaf;
      leaf.content = TileLayer{{Chunk{row.tile.x, row.tile.y, 1, 1, {1}}}};
      map.layers.push_back(std::move(leaf));
    }
    for (const auto& [what, got, want] : {std::tuple{"picture", picture_bounds(map), row.picture},
                                          std::tuple{"bounds", map_bounds(map), row.bounds}}) {
      EXPECT_DOUBLE_EQ(got.left, want.left) << row.name << ", " << what;
      EXPECT_DOUBLE_EQ(got.top, want.top) << row.name << ", " << what;
      EXPECT_DOUBLE_EQ(got.right, want.right) << row.name << ", " << what;
      EXPECT_DOUBLE_EQ(got.bottom, want.bottom) << row.name << ", " << what;
    }
  }
}

TEST(MapRenderer, InfiniteMapsDrawTheirChunksInScreenOrderAcrossChunks) {
  TiledMap map = test_map(4, 4, 8, 8);
  map.infinite = true;
  // Two chunks side by side along x, at negative positions; their cells of one screen row
  // interleave by x.
  Chunk left{-4, -2, 2, 2, {1, 1, 1, 1}};
  Chunk right{-2, -2, 2, 2, {2, 2, 2, 2}};
  Layer layer;
  layer.name = "ground";
  layer.content = TileLayer{{right, left}};
  map.layers.push_back(layer);
  const MapBounds b = map_bounds(map);
  // The frame is the chunks' diamonds: columns -4..-1, rows -2..-1.
  EXPECT_DOUBLE_EQ(b.left, 0);
  EXPECT_DOUBLE_EQ(b.right, 24);
  EXPECT_DOUBLE_EQ(b.top, -12);
  EXPECT_DOUBLE_EQ(b.bottom, 0);
  FakeBackend fake = fake_for(map, 8, 8);
  MapRenderer renderer(map, fake);
  renderer.draw(MapView{{b.left, b.top}, 1, 0});
  std::vector<std::string> order;
  for (const auto& call : fake.calls_of("draw_image_rect")) order.push_back(call.args[5]);
  // Screen rows s = x + y from -6 to -2, x ascending within each.
  EXPECT_EQ(order, (std::vector<std::string>{"4", "0", "8", "4", "12", "8", "16", "12"}));
}

/// A map of four runs for the caches: ground, an animated layer, flipped blocks with a
/// half-transparent shifted layer over them, and an animated tile object.
TiledMap cache_test_map() {
  constexpr int kSide = 16;
  TiledMap map = test_map(kSide, kSide, 8, 8);
  Tile animated;
  animated.id = 1;
  animated.animation = {{0, 100}, {1, 100}};
  map.tilesets[0].tiles.push_back(animated);
  std::vector<Cell> ground;
  std::vector<Cell> fire;
  std::vector<Cell> blocks;
  std::vector<Cell> glass;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      ground.push_back({x, y, 1});
      if ((x * 5 + y) % 7 == 0) fire.push_back({x, y, 2});
      if ((x + y * 2) % 3 == 0) blocks.push_back({x, y, D | H | 1});
      if ((x * 3 + y) % 4 == 0) glass.push_back({x, y, V | 1});
    }
  }
  map.layers.push_back(tiles_layer("ground", kSide, kSide, ground));
  map.layers.push_back(tiles_layer("fire", kSide, kSide, fire));
  map.layers.push_back(tiles_layer("blocks", kSide, kSide, blocks));
  Layer glass_layer = tiles_layer("glass", kSide, kSide, glass);
  glass_layer.opacity = 0.5;
  glass_layer.offset = {3, -2};
  map.layers.push_back(glass_layer);
  Layer things;
  things.name = "things";
  ObjectLayer content;
  MapObject flame;
  flame.id = 1;
  flame.gid = 2;
  flame.x = 40;
  flame.y = 36;
  content.objects = {flame};
  things.content = content;
  map.layers.push_back(things);
  return map;
}

/// The largest difference of any channel between two pictures of the same size.
int largest_difference(const PixelBuffer& a, const PixelBuffer& b) {
  int most = 0;
  for (std::size_t i = 0; i < a.rgba.size(); ++i)
    most = std::max(most, std::abs(a.rgba[i] - b.rgba[i]));
  return most;
}

std::size_t drawn_pixels(const PixelBuffer& p) {
  std::size_t n = 0;
  for (std::size_t i = 3; i < p.rgba.size(); i += 4) n += p.rgba[i] != 0;
  return n;
}

TEST(MapRendererCache, CachedFramesAreTheUncachedOnesAndCachesAreRedrawnOnlyWhenTheyMustBe) {
  const TiledMap map = cache_test_map();
  FakeBackend cached_fake = fake_for(map, 8, 8);
  cached_fake.canvas = PixelBuffer(40, 30);
  MapRenderer cached(map, cached_fake, MapRendererOptions{true, 8});
  struct Step {
    const char* name;
    MapView view;
    LayerFilter filter;
    std::size_t redrawn;  // caches drawn again
  };
  const Step steps[] = {
      {"the first frame fills every cache", {{30, 10}, 1, 0}, {}, 4},
      {"the same view again is copies only", {{30, 10}, 1, 0}, {}, 0},
      {"moved by whole pixels within the margin", {{37, 3}, 1, 0}, {}, 0},
      {"moved past the margin", {{50, 10}, 1, 0}, {}, 4},
      {"moved by half a pixel", {{50.5, 10}, 1, 0}, {}, 4},
      {"time passes without a frame changing", {{50.5, 10}, 1, 50}, {}, 0},
      {"an animation frame changes: the animated layer and object", {{50.5, 10}, 1, 120}, {}, 2},
      {"twice as large", {{50.5, 10}, 2, 120}, {}, 4},
      {"twice as large, moved by one canvas pixel", {{51, 9.5}, 2, 120}, {}, 0},
      {"another filter: the runs are planned again", {{51, 9.5}, 2, 120}, {false, {"fire"}, {}}, 2},
      {"the same filter again", {{52, 9.5}, 2, 120}, {false, {"fire"}, {}}, 0},
  };
  for (const Step& step : steps) {
    cached_fake.canvas = PixelBuffer(40, 30);
    cached.draw(step.view, step.filter);
    EXPECT_EQ(cached.caches_redrawn(), step.redrawn) << step.name;
    if (step.redrawn == 0) {
      EXPECT_EQ(cached.tiles_drawn(), 0u) << step.name;
    }

    FakeBackend plain_fake = fake_for(map, 8, 8);
    plain_fake.canvas = PixelBuffer(40, 30);
    MapRenderer plain(map, plain_fake);
    plain.draw(step.view, step.filter);
    EXPECT_GT(drawn_pixels(plain_fake.canvas), 600u) << step.name;
    // Opaque pixels exactly; the half-transparent layer within a level of rounding.
    EXPECT_LE(largest_difference(cached_fake.canvas, plain_fake.canvas), 1) << step.name;
  }
  // Without "fire" the still layers run together: two caches, the others given back. A renderer
  // gives its caches back when it goes.
  const std::size_t made = cached_fake.calls_of("create_target").size();
  EXPECT_EQ(cached_fake.targets.size(), 2u);
  {
    MapRenderer temporary(map, cached_fake, MapRendererOptions{true, 8});
    temporary.draw(MapView{{30, 10}, 1, 0});
    EXPECT_EQ(cached_fake.targets.size(), 6u);
  }
  EXPECT_EQ(cached_fake.targets.size(), 2u);
  EXPECT_EQ(cached_fake.calls_of("create_target").size(), made + 4);
}

TEST(MapRendererCache, RepeatedPicturesAndTintsInCachesAreTheUncachedPicture) {
  TiledMap map = test_map(6, 6, 8, 8);
  std::vector<Cell> ground;
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 6; ++x) ground.push_back(Cell{x, y, static_cast<std::uint32_t>(1 + x % 2)});
  }
  Layer tiles = tiles_layer("ground", 6, 6, ground);
  tiles.tint = Color{255, 160, 80, 255};
  Layer haze = picture_layer("haze", {1, 2}, true, true);
  haze.opacity = 0.5;
  haze.tint = Color{128, 128, 255, 255};
  Layer group;
  group.name = "night";
  group.tint = Color{200, 200, 255, 255};
  group.content = GroupLayer{{tiles, haze}};
  map.layers.push_back(group);
  FakeBackend cached_fake = fake_for(map, 8, 8);
  cached_fake.image_files["pic.png"] = picture_pixels();
  MapRenderer cached(map, cached_fake, MapRendererOptions{true, 8});
  const MapView views[] = {
      {{3, 1}, 1, 0}, {{5, -2}, 1, 0}, {{20, 9}, 1, 0}, {{20.5, 9}, 1, 0}, {{4, 4}, 2, 0}};
  for (const MapView& view : views) {
    cached_fake.canvas = PixelBuffer(40, 30);
    cached.draw(view);
    FakeBackend plain_fake = fake_for(map, 8, 8);
    plain_fake.image_files["pic.png"] = picture_pixels();
    plain_fake.canvas = PixelBuffer(40, 30);
    MapRenderer plain(map, plain_fake);
    plain.draw(view);
    EXPECT_EQ(drawn_pixels(plain_fake.canvas), 40u * 30u) << "the haze covers the whole canvas";
    EXPECT_LE(largest_difference(cached_fake.canvas, plain_fake.canvas), 1)
        << view.origin.x << ", " << view.origin.y << " at " << view.scale;
  }
}

TEST(MapRenderer, APictureDrawnInBandsByItsOriginPixelIsTheWholePicture) {
  const TiledMap map = cache_test_map();
  const MapBounds b = map_bounds(map);
  struct Row {
    const char* name;
    double scale;
    bool cached;
  };
  const Row rows[] = {{"scale 1", 1, false},
                      {"scale 0.3", 0.3, false},
                      {"scale 1.7", 1.7, false},
                      {"scale 0.5 through the caches", 0.5, true}};
  for (const Row& row : rows) {
    const int w = static_cast<int>((b.right - b.left) * row.scale);
    const int h = static_cast<int>((b.bottom - b.top) * row.scale);
    MapView view{{b.left + 0.25, b.top - 0.5}, row.scale, 120};
    FakeBackend whole = fake_for(map, 8, 8);
    whole.canvas = PixelBuffer(w, h);
    MapRenderer all(map, whole, MapRendererOptions{row.cached, 16});
    all.draw(view);
    ASSERT_GT(drawn_pixels(whole.canvas), static_cast<std::size_t>(w * h / 3)) << row.name;

    constexpr int kBand = 7;
    FakeBackend band = fake_for(map, 8, 8);
    MapRenderer parts(map, band, MapRendererOptions{row.cached, 16});
    for (int top = 0; top < h; top += kBand) {
      band.canvas = PixelBuffer(w, kBand);
      view.origin_pixel = {0, -top};
      parts.draw(view);
      for (int y = top; y < std::min(h, top + kBand); ++y) {
        const auto at = [w](const PixelBuffer& p, int yy) {
          return p.rgba.begin() + static_cast<std::ptrdiff_t>(yy) * w * 4;
        };
        ASSERT_TRUE(
            std::equal(at(band.canvas, y - top), at(band.canvas, y - top + 1), at(whole.canvas, y)))
            << row.name << ": row " << y;
      }
    }
    if (row.cached) {
      // The bands moved within the cache's margin: copies, not draws.
      EXPECT_EQ(parts.caches_redrawn(), 0u) << row.name;
    }
  }
}

TEST(MapRendererCache, ACanvasThatCannotMakeTheTargetsGetsEveryTileDrawn) {
  const TiledMap map = cache_test_map();
  FakeBackend fake = fake_for(map, 8, 8);
  fake.largest_target = 20;  // smaller than the canvas and its margins
  fake.canvas = PixelBuffer(40, 30);
  MapRenderer renderer(map, fake, MapRendererOptions{true, 8});
  FakeBackend plain_fake = fake_for(map, 8, 8);
  plain_fake.canvas = PixelBuffer(40, 30);
  MapRenderer plain(map, plain_fake);
  for (int frame = 0; frame < 2; ++frame) {
    fake.canvas = PixelBuffer(40, 30);
    renderer.draw(MapView{{30, 10}, 1, 0});
    EXPECT_EQ(renderer.caches_redrawn(), 0u);
    EXPECT_GT(renderer.tiles_drawn(), 0u);
  }
  plain.draw(MapView{{30, 10}, 1, 0});
  EXPECT_EQ(largest_difference(fake.canvas, plain_fake.canvas), 0);
  EXPECT_GT(drawn_pixels(plain_fake.canvas), 600u);
  // One attempt per cache and size, not one per frame.
  EXPECT_EQ(fake.calls_of("create_target").size(), 4u);
}

TEST(MapRendererCache, LayersAndCachesThatHoldNothingAreNeitherKeptNorCopied) {
  // Ground over the whole map; a layer of no tiles; an object layer of only a point; an
  // animated layer (a cache of its own) whose one tile lies far below the view.
  TiledMap map = test_map(16, 16, 8, 8);
  Tile animated;
  animated.id = 1;
  animated.animation = {{0, 100}, {1, 100}};
  map.tilesets[0].tiles.push_back(animated);
  std::vector<Cell> ground;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) ground.push_back({x, y, 1});
  }
  map.layers.push_back(tiles_layer("ground", 16, 16, ground));
  map.layers.push_back(tiles_layer("nothing", 16, 16, {}));
  Layer markers;
  markers.name = "markers";
  ObjectLayer points;
  MapObject start;
  start.id = 1;
  start.shape = ObjectShape::Point;
  start.x = 20;
  start.y = 20;
  points.objects = {start};
  markers.content = points;
  map.layers.push_back(markers);
  map.layers.push_back(tiles_layer("far fire", 16, 16, {{15, 15, 2}}));

  FakeBackend fake = fake_for(map, 8, 8);
  MapRenderer cached(map, fake, MapRendererOptions{true, 8});
  FakeBackend plain_fake = fake_for(map, 8, 8);
  MapRenderer plain(map, plain_fake);
  const MapView view{{30, 4}, 1, 0};
  for (int frame = 0; frame < 2; ++frame) {
    fake.canvas = PixelBuffer(40, 30);
    fake.calls.clear();
    cached.draw(view);
    std::size_t copies = 0;
    for (const auto& call : fake.calls_of("draw_image_rect")) {
      copies += std::any_of(fake.targets.begin(), fake.targets.end(),
                            [&](int t) { return call.args[0] == std::to_string(t); });
    }
    // The ground's cache only: the far layer's drew nothing and is not copied.
    EXPECT_EQ(copies, 1u) << "frame " << frame;
  }
  // Caches for the ground and the far layer; none for the layers without a tile.
  EXPECT_EQ(fake.targets.size(), 2u);
  plain_fake.canvas = PixelBuffer(40, 30);
  plain.draw(view);
  EXPECT_GT(drawn_pixels(plain_fake.canvas), 600u);
  EXPECT_EQ(largest_difference(fake.canvas, plain_fake.canvas), 0);
  EXPECT_TRUE(fake.calls_of("copy_image_rect").empty());  // the ground leaves gaps there

  // In the map's middle the ground's cache is opaque over the whole canvas: copied, not
  // blended, with the same picture.
  const MapView middle{{44, 17}, 1, 0};
  fake.canvas = PixelBuffer(40, 30);
  cached.draw(middle);
  EXPECT_EQ(fake.calls_of("copy_image_rect").size(), 1u);
  plain_fake.canvas = PixelBuffer(40, 30);
  plain.draw(middle);
  EXPECT_EQ(drawn_pixels(plain_fake.canvas), 40u * 30u);
  EXPECT_EQ(largest_difference(fake.canvas, plain_fake.canvas), 0);
}

}  // namespace
