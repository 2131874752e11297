// Scenes through the fake backend, whose canvas follows ImageCanvas's drawing rule: characters
// sorted with the tiles of `sorted` layers (behind a wall hidden, in front drawn over it, the
// order kept while walking across cell borders), maps without sorted layers drawn as
// MapRenderer draws them, the conversions between cell positions and screen space, and tile
// objects turned by their rotation (drawn, picked and cached by their turned pixels).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "fake_backend.h"
#include "pixel_buffer.h"
#include "scene/character.h"
#include "scene/map_renderer.h"
#include "scene/map_scene.h"
#include "tiled/tiled_map.h"

using durmalt::CellPos;
using durmalt::CellPosF;
using durmalt::Character;
using durmalt::Color;
using durmalt::PixelBuffer;
using durmalt::Rect;
using durmalt::RectF;
using durmalt::SpriteAnimation;
using durmalt::testing::FakeBackend;
using namespace durmalt::tiled;

namespace {

// The scene's art: 16 x 8 cells; tiles of 16 x 24, tile 0 a flat ground (its bottom 8 rows),
// tile 1 a wall filling the whole tile; a character of 6 x 12 standing on its pixel (3, 11).
constexpr Color kGround{40, 160, 40, 255};
constexpr Color kWall{128, 128, 128, 255};
constexpr Color kKnight{220, 30, 30, 255};
constexpr Color kCrate{150, 90, 20, 255};
constexpr Color kNothing{0, 0, 0, 0};
constexpr std::uint32_t kGroundGid = 1;
constexpr std::uint32_t kWallGid = 2;
constexpr std::uint32_t kCrateGid = 3;

/// Tiles of 16 x 24: a flat ground (its bottom 8 rows), a wall filling the tile, a crate (a
/// box of 12 x 12 standing on the tile's bottom edge).
PixelBuffer tiles_image() {
  PixelBuffer image(48, 24);
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 48; ++x) {
      if (x < 16 && y >= 16) image.set(x, y, kGround);
      if (x >= 16 && x < 32) image.set(x, y, kWall);
      if (x >= 34 && x < 46 && y >= 12) image.set(x, y, kCrate);
    }
  }
  return image;
}

PixelBuffer knight_image() {
  PixelBuffer image(6, 12);
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 6; ++x) image.set(x, y, kKnight);
  }
  return image;
}

struct Cell {
  int x;
  int y;
  std::uint32_t gid;
};

Layer tile_layer(const std::string& name, int w, int h, const std::vector<Cell>& cells,
                 bool sorted) {
  Chunk chunk{0, 0, w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w * h), 0)};
  for (const Cell& c : cells) chunk.gids[static_cast<std::size_t>(c.y * w + c.x)] = c.gid;
  Layer layer;
  layer.name = name;
  layer.content = TileLayer{{chunk}};
  if (sorted) {
    PropertyValue yes;
    yes.type = PropertyType::Bool;
    yes.boolean = true;
    layer.properties.push_back(Property{"sorted", yes});
  }
  return layer;
}

/// A 6 x 6 map: ground everywhere, and the walls `walls` in a layer sorted or not.
TiledMap scene_map(const std::vector<Cell>& walls, bool sorted) {
  TiledMap map;
  map.path = "scene.tmx";
  map.width = 6;
  map.height = 6;
  map.tile_width = 16;
  map.tile_height = 8;
  Tileset set;
  set.first_gid = 1;
  set.name = "t";
  set.tile_width = 16;
  set.tile_height = 24;
  set.tile_count = 3;
  set.columns = 3;
  set.image = TileImage{"tiles.png", 48, 24, std::nullopt};
  map.tilesets.push_back(set);
  std::vector<Cell> ground;
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 6; ++x) ground.push_back(Cell{x, y, kGroundGid});
  }
  map.layers.push_back(tile_layer("ground", 6, 6, ground, false));
  map.layers.push_back(tile_layer("walls", 6, 6, walls, sorted));
  return map;
}

Layer sorted_objects(const std::vector<MapObject>& objects) {
  Layer layer;
  layer.name = "props";
  layer.content = ObjectLayer{std::nullopt, DrawOrder::TopDown, objects};
  PropertyValue yes;
  yes.type = PropertyType::Bool;
  yes.boolean = true;
  layer.properties.push_back(Property{"sorted", yes});
  return layer;
}

/// A crate object whose foot stands on the bottom corner of cell (x, y).
MapObject crate(int id, int x, int y) {
  MapObject o;
  o.id = id;
  o.gid = kCrateGid;
  o.x = (x + 1) * 8.0;  // projected space: tile_height (8) pixels a cell
  o.y = (y + 1) * 8.0;
  return o;
}

/// `below` with `over` blended over it at `alpha` (the canvas's rule).
Color blended(Color below, Color over, double alpha) {
  PixelBuffer target(1, 1);
  target.set(0, 0, below);
  PixelBuffer dot(1, 1);
  dot.set(0, 0, over);
  durmalt::draw_pixels(dot, Rect{0, 0, 1, 1}, target, RectF{0, 0, 1, 1}, {}, alpha);
  return target.at(0, 0);
}

/// A fake backend with the map's picture as its canvas (96 x 48) and the art's files.
FakeBackend scene_fake() {
  FakeBackend fake;
  fake.canvas = PixelBuffer(96, 48);
  fake.image_files["tiles.png"] = tiles_image();
  fake.image_files["knight.png"] = knight_image();
  return fake;
}

Character knight(FakeBackend& fake, CellPosF at) {
  SpriteAnimation a;
  a.image = fake.load_image_file("knight.png", std::nullopt);
  a.frames = {durmalt::SpriteFrame{Rect{0, 0, 6, 12}, 0}};
  a.anchor = {3, 11};
  Character c(at);
  c.set_animation("idle", 0, a);
  return c;
}

/// The canvas pixels the knight covers when standing at `at` (map screen space = canvas).
Rect knight_box(const MapScene& scene, CellPosF at) {
  const PointF foot = scene.foot_point(at);
  return Rect{static_cast<int>(foot.x) - 3, static_cast<int>(foot.y) - 11, 6, 12};
}

TEST(MapScene, CharacterBehindASortedWallIsHiddenInFrontIsDrawnOverIt) {
  struct Row {
    const char* name;
    std::vector<Cell> walls;
    bool sorted;
    Color seen;  // at the knight's middle
  };
  // The knight stands on cell (2, 2); (3, 3) is the cell in front of it, (1, 1) behind.
  const Row rows[] = {
      {"a sorted wall in front hides it", {{3, 3, kWallGid}}, true, kWall},
      {"a sorted wall behind is drawn over by it", {{1, 1, kWallGid}}, true, kKnight},
      {"an unsorted wall in front is drawn under it", {{3, 3, kWallGid}}, false, kKnight},
  };
  for (const Row& row : rows) {
    const TiledMap map = scene_map(row.walls, row.sorted);
    FakeBackend fake = scene_fake();
    SceneOptions options;
    options.silhouettes = false;
    MapScene scene(map, fake, options);
    const std::vector<Character> knights{knight(fake, {2, 2})};
    scene.draw(MapView{}, knights);
    const Rect box = knight_box(scene, {2, 2});
    EXPECT_EQ(box.x, 45) << row.name;
    EXPECT_EQ(box.y, 9) << row.name;
    // Every wall here covers the middle of the knight's box.
    for (const auto& [x, y] : {std::pair{48, 12}, std::pair{46, 14}}) {
      EXPECT_EQ(fake.canvas.at(x, y), row.seen) << row.name << " at " << x << ", " << y;
    }
    // Where no wall reaches, the knight stands on the ground.
    EXPECT_EQ(fake.canvas.at(48, 20), row.sorted && row.walls[0].x == 3 ? kWall : kKnight)
        << row.name;
  }
}

// On a staggered map (columns, the odd ones shifted) the depth order and picking go by the
// diamonds: layer cell (1, 1) is the diamond down-left of (2, 1), in front of it, though its
// column and row add up to less.
TEST(MapScene, StaggeredMapsSortAndPickByTheDiamonds) {
  for (const bool sorted : {true, false}) {
    TiledMap map = scene_map({{1, 1, kWallGid}}, sorted);
    map.orientation = Orientation::Staggered;
    map.stagger = {durmalt::Stagger::Axis::X, false};
    FakeBackend fake = scene_fake();
    SceneOptions options;
    options.silhouettes = false;
    MapScene scene(map, fake, options);
    const durmalt::Projection p = map.projection();
    const CellPos knight_cell = p.cell_from_layer({2, 1});
    const CellPosF at{static_cast<double>(knight_cell.x), static_cast<double>(knight_cell.y)};
    const std::vector<Character> knights{knight(fake, at)};
    scene.draw(MapView{}, knights);
    // Layer cell (2, 1)'s box is (16, 8) .. (32, 16): the knight stands on its middle.
    EXPECT_EQ(scene.foot_point(at), (PointF{24, 12}));
    // The wall's tile spans x 8 .. 24 and covers the knight's left half.
    const durmalt::ScreenPos covered{22, 8};
    const durmalt::ScreenPos free{26, 8};
    EXPECT_EQ(fake.canvas.at(covered.x, covered.y), sorted ? kWall : kKnight) << sorted;
    EXPECT_EQ(fake.canvas.at(free.x, free.y), kKnight) << sorted;
    const PickResult wall = scene.pick(covered);
    if (sorted) {
      EXPECT_EQ(static_cast<int>(wall.kind), static_cast<int>(PickResult::Kind::Tile));
      EXPECT_EQ(p.layer_cell(wall.cell), (CellPos{1, 1}));
      EXPECT_EQ(wall.layer, &map.layers[1]);
    }
    const PickResult knight_picked = scene.pick(free);
    EXPECT_EQ(static_cast<int>(knight_picked.kind), static_cast<int>(PickResult::Kind::Character));
    EXPECT_EQ(knight_picked.cell, knight_cell);
    // Layer cell (4, 2) (unshifted): its box is (32, 16) .. (48, 24), drawn over the lower half
    // of (3, 1)'s box and under (5, 2)'s, which starts at (40, 20).
    const PickResult ground = scene.pick({36, 17});
    EXPECT_EQ(static_cast<int>(ground.kind), static_cast<int>(PickResult::Kind::Tile));
    EXPECT_EQ(p.layer_cell(ground.cell), (CellPos{4, 2}));
    EXPECT_EQ(ground.layer, &map.layers[0]);
    EXPECT_EQ(p.layer_cell(scene.cell_at({40.5, 20.5})), (CellPos{4, 2}));
  }
}

TEST(MapScene, WalkingAcrossCellBordersKeepsWallsInFrontOverAndBehindUnder) {
  // Walls on every cell of row 1 (behind the walk) and row 3 (in front of it); the knight
  // walks row 2 from its first cell to its last in steps that land on and beside every border.
  std::vector<Cell> walls;
  for (int x = 0; x < 6; ++x) {
    walls.push_back(Cell{x, 1, kWallGid});
    walls.push_back(Cell{x, 3, kWallGid});
  }
  const TiledMap map = scene_map(walls, true);
  FakeBackend fake = scene_fake();
  SceneOptions options;
  options.silhouettes = false;
  MapScene scene(map, fake, options);
  const Character proto = knight(fake, {0, 2});
  int checked = 0;
  for (int step = 0; step <= 100; ++step) {
    Character c = proto;
    c.position = CellPosF{step * 0.05, 2};
    const std::vector<Character> knights{c};
    fake.calls.clear();
    fake.canvas = PixelBuffer(96, 48);
    scene.draw(MapView{}, knights);
    const std::vector<durmalt::testing::FakeCall> draws = fake.calls_of("draw_image_rect");
    std::size_t knight_at = draws.size();
    for (std::size_t i = 0; i < draws.size(); ++i) {
      if (draws[i].args[3] == "6") knight_at = i;  // the knight's frame is 6 wide
    }
    ASSERT_LT(knight_at, draws.size()) << "step " << step;
    const RectF k{draws[knight_at].number(5), draws[knight_at].number(6), 6, 12};
    for (std::size_t i = 0; i < draws.size(); ++i) {
      const durmalt::testing::FakeCall& call = draws[i];
      if (call.args[1] != "16") continue;  // walls only (source x 16)
      const RectF w{call.number(5), call.number(6), call.number(7), call.number(8)};
      if (w.x >= k.x + k.w || k.x >= w.x + w.w || w.y >= k.y + k.h || k.y >= w.y + w.h) continue;
      // The wall's cell from its place: bottom-left at (48 + (x - y - 1) * 8, (x + y + 2) * 4).
      const double d = (w.x - 40) / 8;
      const double s = (w.y + w.h) / 4 - 2;
      const bool in_front = (s - d) / 2 == 3;
      EXPECT_EQ(i > knight_at, in_front) << "step " << step << ": wall at " << w.x << ", " << w.y;
      ++checked;
    }
    // Wherever a wall stands in front of it, the knight's feet are hidden by it.
    const Rect box = knight_box(scene, c.position);
    if (step < 100) {
      EXPECT_EQ(fake.canvas.at(box.x + 3, box.y + 11), kWall) << "step " << step;
    }
  }
  EXPECT_GT(checked, 200);
}

TEST(MapScene, WithoutSortedLayersTheMapIsMapRenderersPictureUnderTheCharacters) {
  const TiledMap map = scene_map({{3, 3, kWallGid}, {1, 4, kWallGid}}, false);
  for (const double scale : {0.5, 1.0, 2.0}) {
    FakeBackend by_renderer = scene_fake();
    MapRenderer renderer(map, by_renderer);
    MapView view;
    view.scale = scale;
    view.origin = {-3.25, 5};
    renderer.draw(view);
    FakeBackend by_scene = scene_fake();
    MapScene scene(map, by_scene);
    scene.draw(view, {});
    EXPECT_EQ(by_scene.canvas.rgba, by_renderer.canvas.rgba) << "scale " << scale;
    // A character is drawn over every layer.
    const std::vector<Character> knights{knight(by_scene, {0, 3})};
    scene.draw(view, knights);
    EXPECT_EQ(by_scene.calls_of("draw_image_rect").back().args[3], "6") << "scale " << scale;
  }
}

TEST(MapScene, FootPointsAndCellsConvertBothWays) {
  const TiledMap map = scene_map({}, true);
  FakeBackend fake = scene_fake();
  const MapScene scene(map, fake);
  // Cell (0, 0)'s diamond has its top corner at (48, 0): its centre is 4 pixels lower.
  EXPECT_EQ(scene.foot_point({0, 0}), (PointF{48, 4}));
  EXPECT_EQ(scene.foot_point({2, 1}), (PointF{56, 16}));
  EXPECT_EQ(scene.foot_point({-0.5, -0.5}), (PointF{48, 0}));
  for (const CellPosF p : {CellPosF{0, 0}, CellPosF{2.25, 1.5}, CellPosF{-3, 7.75}}) {
    const CellPosF back = scene.position_at(scene.foot_point(p));
    EXPECT_DOUBLE_EQ(back.x, p.x);
    EXPECT_DOUBLE_EQ(back.y, p.y);
  }
  struct Row {
    PointF screen;
    CellPos cell;
  };
  const Row rows[] = {
      {{48, 1}, {0, 0}},     // just inside the top corner of cell (0, 0)
      {{48, 7.9}, {0, 0}},   // just above its bottom corner
      {{48, 8.1}, {1, 1}},   // just below it
      {{41, 4}, {0, 0}},     // near its left corner
      {{39, 4}, {-1, 1}},    // past it, off the map
      {{48, -1}, {-1, -1}},  // above the map
      {{96, 48}, {9, 3}},    // below the map's right corner
  };
  for (const Row& row : rows) {
    EXPECT_EQ(scene.cell_at(row.screen), row.cell) << row.screen.x << ", " << row.screen.y;
  }
}

}  // namespace

namespace {

TEST(MapScene, SilhouetteShowsWhereASortedTileCoversTheCharacterOnly) {
  // The knight on cell (2, 1) is partly hidden by the wall of cell (3, 3): its box is
  // x 53..58, y 5..16, the wall's x 40..55, y 8..31.
  const TiledMap map = scene_map({{3, 3, kWallGid}}, true);
  struct Row {
    const char* name;
    bool silhouettes;
    Color colour;
    double alpha;
    Color covered;  // at (54, 12): the knight behind the wall
  };
  const Color blue{0, 0, 255, 255};
  const Row rows[] = {
      {"on by default", true, SceneOptions{}.silhouette_color, SceneOptions{}.silhouette_alpha,
       blended(kWall, SceneOptions{}.silhouette_color, SceneOptions{}.silhouette_alpha)},
      {"configured", true, blue, 0.25, blended(kWall, blue, 0.25)},
      {"off", false, blue, 0.25, kWall},
  };
  for (const Row& row : rows) {
    FakeBackend fake = scene_fake();
    SceneOptions options;
    options.silhouettes = row.silhouettes;
    if (row.colour != SceneOptions{}.silhouette_color) {
      options.silhouette_color = row.colour;
      options.silhouette_alpha = row.alpha;
    }
    MapScene scene(map, fake, options);
    const std::vector<Character> knights{knight(fake, {2, 1})};
    scene.draw(MapView{}, knights);
    EXPECT_EQ(fake.canvas.at(54, 12), row.covered) << row.name;
    EXPECT_EQ(fake.canvas.at(53, 16), row.covered) << row.name;
    EXPECT_EQ(fake.canvas.at(57, 12), kKnight) << row.name << ": the uncovered part";
    EXPECT_EQ(fake.canvas.at(50, 12), kWall) << row.name << ": the wall beside the knight";
    EXPECT_EQ(fake.canvas.at(54, 4), kGround) << row.name << ": above both";
    EXPECT_EQ(scene.silhouettes_drawn(), row.silhouettes ? 1u : 0u) << row.name;
  }
  // A knight in front of the wall, or beside it, has none.
  for (const CellPosF at : {CellPosF{4, 4}, CellPosF{0, 4}}) {
    FakeBackend fake = scene_fake();
    MapScene scene(map, fake);
    const std::vector<Character> knights{knight(fake, at)};
    scene.draw(MapView{}, knights);
    EXPECT_EQ(scene.silhouettes_drawn(), 0u) << at.x << ", " << at.y;
  }
}

TEST(MapScene, SilhouetteGivesWayToACharacterDrawnLater) {
  // Two knights behind the wall of (3, 3) (which covers x < 56, y >= 8 here): the back one on
  // (2, 1) covers pixels x 53..58, y 5..16; the front one on (2.6, 1.4) x 55..60, y 9..20.
  // Where the front one covers the back one, the back one's silhouette does not show: each
  // covered pixel is blended once, by the front-most character's silhouette.
  const TiledMap map = scene_map({{3, 3, kWallGid}}, true);
  FakeBackend fake = scene_fake();
  MapScene scene(map, fake);
  const std::vector<Character> knights{knight(fake, {2, 1}), knight(fake, {2.6, 1.4})};
  scene.draw(MapView{}, knights);
  EXPECT_EQ(scene.silhouettes_drawn(), 2u);
  const Color once =
      blended(kWall, SceneOptions{}.silhouette_color, SceneOptions{}.silhouette_alpha);
  for (int y = 9; y < 17; ++y) {
    for (int x = 53; x < 61; ++x) {
      EXPECT_EQ(fake.canvas.at(x, y), x < 56 ? once : kKnight) << x << ", " << y;
    }
  }
  EXPECT_EQ(fake.canvas.at(53, 8), once);  // the back one's, above the front one
}

TEST(MapScene, CharactersTintAndAlphaModulateTheirPicture) {
  const TiledMap map = scene_map({}, true);
  FakeBackend fake = scene_fake();
  MapScene scene(map, fake);
  Character c = knight(fake, {2, 2});
  c.tint = Color{128, 255, 0, 255};
  c.alpha = 0.5;
  scene.draw(MapView{}, std::vector<Character>{c});
  const std::vector<durmalt::testing::FakeCall> tinted = fake.calls_of("draw_tinted_image_rect");
  ASSERT_EQ(tinted.size(), 1u);
  EXPECT_EQ(tinted[0].args[11], "128 255 0 255");
  EXPECT_EQ(tinted[0].number(10), 0.5);
  PixelBuffer red(1, 1);
  red.set(0, 0, kKnight);
  PixelBuffer want(1, 1);
  want.set(0, 0, kGround);
  durmalt::draw_pixels(red, Rect{0, 0, 1, 1}, want, RectF{0, 0, 1, 1}, {}, 0.5,
                       Color{128, 255, 0, 255});
  EXPECT_EQ(fake.canvas.at(48, 19), want.at(0, 0));
  EXPECT_NE(want.at(0, 0), kGround);
  // An untinted character keeps the plain call.
  fake.calls.clear();
  scene.draw(MapView{}, std::vector<Character>{knight(fake, {2, 2})});
  EXPECT_TRUE(fake.calls_of("draw_tinted_image_rect").empty());
}

TEST(MapScene, CharactersAlphaOutsideZeroToOneIsClampedForDrawingAndPicking) {
  // A knight on the ground at (2, 2), tinted yellow with alpha 100: at alpha 1 he is drawn at
  // opacity 100 / 255 and his pixels count as too clear to be picked; an alpha of 2 taken as it
  // is would draw him at 200 / 255 and pick him.
  const TiledMap map = scene_map({}, true);
  const durmalt::ScreenPos on_knight{48, 19};
  const double tint_alpha = 100 / 255.0;
  struct Row {
    const char* name;
    double alpha;
    double drawn;  ///< the opacity drawn at; 0: not drawn
  };
  const Row rows[] = {
      {"alpha 1", 1, tint_alpha},
      {"alpha 2 is 1", 2, tint_alpha},
      {"alpha 1e300 is 1", 1e300, tint_alpha},
      {"alpha -1 is 0", -1, 0},
      {"alpha -infinity is 0", -std::numeric_limits<double>::infinity(), 0},
  };
  for (const Row& row : rows) {
    FakeBackend fake = scene_fake();
    MapScene scene(map, fake);
    Character c = knight(fake, {2, 2});
    c.tint = Color{255, 255, 0, 100};
    c.alpha = row.alpha;
    scene.draw(MapView{}, std::vector<Character>{c});
    const std::vector<durmalt::testing::FakeCall> tinted = fake.calls_of("draw_tinted_image_rect");
    if (row.drawn == 0) {
      EXPECT_TRUE(tinted.empty()) << row.name;
    } else {
      ASSERT_EQ(tinted.size(), 1u) << row.name;
      EXPECT_DOUBLE_EQ(tinted[0].number(10), row.drawn) << row.name;
    }
    EXPECT_EQ(static_cast<int>(scene.pick(on_knight).kind),
              static_cast<int>(PickResult::Kind::Tile))
        << row.name << ": the ground under the knight";
    // Opaque, he is picked at every alpha that draws him.
    c.tint.a = 255;
    scene.draw(MapView{}, std::vector<Character>{c});
    EXPECT_EQ(
        static_cast<int>(scene.pick(on_knight).kind),
        static_cast<int>(row.drawn == 0 ? PickResult::Kind::Tile : PickResult::Kind::Character))
        << row.name;
  }
}

/// The map of the picking tests: ground, sorted walls on (3, 3) and (1, 4), a sorted crate
/// object (id 7) on (4, 1), and an unsorted layer above with a wall on (5, 5).
TiledMap picking_map() {
  TiledMap map = scene_map({{3, 3, kWallGid}, {1, 4, kWallGid}}, true);
  map.layers.push_back(sorted_objects({crate(7, 4, 1)}));
  map.layers.push_back(tile_layer("roof", 6, 6, {{5, 5, kWallGid}}, false));
  return map;
}

TEST(MapScene, PickFindsTheFrontMostOpaqueThingOrTheGround) {
  const TiledMap map = picking_map();
  FakeBackend fake = scene_fake();
  SceneOptions options;
  options.silhouettes = false;
  MapScene scene(map, fake, options);
  const std::vector<Character> knights{knight(fake, {0, 0}), knight(fake, {2, 1})};
  scene.draw(MapView{}, knights);
  const Layer* ground = &map.layers[0];
  const Layer* walls = &map.layers[1];
  const Layer* props = &map.layers[2];
  const Layer* roof = &map.layers[3];
  using Kind = PickResult::Kind;
  struct Row {
    const char* name;
    durmalt::ScreenPos at;
    PickResult want;
  };
  const Row rows[] = {
      {"knight 0", {48, 1}, {Kind::Character, {0, 0}, nullptr, nullptr, 0}},
      {"knight 1 not covered", {57, 10}, {Kind::Character, {2, 1}, nullptr, nullptr, 1}},
      {"wall over knight 1", {54, 12}, {Kind::Tile, {3, 3}, walls, nullptr, 0}},
      {"the crate",
       {72, 20},
       {Kind::Object, {4, 1}, props, &map.layers[2].object_layer()->objects[0], 0}},
      {"transparent part of the crate's tile", {66, 10}, {Kind::Tile, {2, 0}, ground, nullptr, 0}},
      {"the ground", {20, 30}, {Kind::Tile, {2, 5}, ground, nullptr, 0}},
      {"the roof's wall", {48, 40}, {Kind::Tile, {5, 5}, roof, nullptr, 0}},
      {"off the map", {2, 2}, {Kind::Ground, {-3, 3}, nullptr, nullptr, 0}},
  };
  for (const Row& row : rows) {
    const PickResult got = scene.pick(row.at);
    EXPECT_EQ(static_cast<int>(got.kind), static_cast<int>(row.want.kind)) << row.name;
    EXPECT_EQ(got.cell, row.want.cell) << row.name << ": " << got.cell.x << ", " << got.cell.y;
    EXPECT_EQ(got.layer, row.want.layer) << row.name;
    EXPECT_EQ(got.object, row.want.object) << row.name;
    EXPECT_EQ(got.character, row.want.character) << row.name;
  }
}

TEST(MapScene, TintedSortedLayersStayTintedAndPickingLooksThroughImageLayers) {
  TiledMap map = scene_map({{3, 3, kWallGid}}, true);
  map.layers[1].tint = Color{255, 0, 0, 255};
  map.layers[1].effective_tint = Color{255, 0, 0, 255};
  // A faint haze over everything: an image layer, repeated across the canvas.
  Layer haze;
  haze.name = "haze";
  haze.opacity = 0.25;
  haze.content = ImageLayer{TileImage{"haze.png", 2, 2, std::nullopt}, true, true};
  map.layers.push_back(haze);
  for (const bool cached : {false, true}) {
    SCOPED_TRACE(cached ? "pass cached" : "pass drawn");
    FakeBackend fake = scene_fake();
    PixelBuffer white(2, 2);
    for (int i = 0; i < 4; ++i) white.set(i % 2, i / 2, Color{255, 255, 255, 255});
    fake.image_files["haze.png"] = white;
    SceneOptions options;
    options.silhouettes = false;
    options.layers.cache_layers = cached;
    MapScene scene(map, fake, options);
    scene.draw(MapView{}, {});
    bool wall_tinted = false;
    for (const auto& call : fake.calls_of("draw_tinted_image_rect")) {
      wall_tinted = wall_tinted || call.args.back() == "255 0 0 255";
    }
    EXPECT_TRUE(wall_tinted) << "the sorted wall is drawn with its layer's tint";
    // The wall's top face: red kept, green and blue gone under the tint, the haze over it.
    const Color wall = fake.canvas.at(48, 30);
    EXPECT_GT(wall.r, 100);
    EXPECT_EQ(wall.g, wall.b);
    EXPECT_NEAR(wall.g, 64, 1) << "only the haze's white adds green";
    const PickResult got = scene.pick({20, 30});
    EXPECT_EQ(static_cast<int>(got.kind), static_cast<int>(PickResult::Kind::Tile));
    EXPECT_EQ(got.layer, &map.layers[0]) << "the ground under the haze";
  }
}

TEST(MapScene, PickAgreesWithThePictureAtEveryPixelScaleAndScroll) {
  // Every kind of thing has its own colour: at every pixel of the canvas the picked thing's
  // colour is the one drawn there (nothing drawn: the ground cell under the pixel).
  const TiledMap map = picking_map();
  struct Row {
    double scale;
    PointF origin;
  };
  const Row rows[] = {
      {1, {0, 0}}, {0.5, {-20, -6}}, {2, {40, 6}}, {2, {30.25, 4.5}}, {1, {-13.5, 7.75}}};
  for (const Row& row : rows) {
    FakeBackend fake = scene_fake();
    SceneOptions options;
    options.silhouettes = false;
    MapScene scene(map, fake, options);
    const std::vector<Character> knights{knight(fake, {0, 0}), knight(fake, {2, 1}),
                                         knight(fake, {3.5, 1.5})};
    MapView view;
    view.scale = row.scale;
    view.origin = row.origin;
    scene.draw(view, knights);
    int seen[5] = {};
    for (int y = 0; y < fake.canvas.height; ++y) {
      for (int x = 0; x < fake.canvas.width; ++x) {
        const PickResult got = scene.pick({x, y});
        const Color drawn = fake.canvas.at(x, y);
        Color want = kNothing;
        switch (got.kind) {
          case PickResult::Kind::Character:
            want = kKnight;
            break;
          case PickResult::Kind::Object:
            want = kCrate;
            break;
          case PickResult::Kind::Tile:
            want = got.layer->name == "ground" ? kGround : kWall;
            break;
          case PickResult::Kind::Ground: {
            const CellPos cell = scene.cell_at(
                PointF{row.origin.x + (x + 0.5) / row.scale, row.origin.y + (y + 0.5) / row.scale});
            EXPECT_EQ(got.cell, cell) << x << ", " << y;
            break;
          }
        }
        EXPECT_EQ(drawn, want) << "scale " << row.scale << " at " << x << ", " << y;
        ++seen[static_cast<int>(got.kind)];
        if (drawn != want) return;  // one report per picture is enough
      }
    }
    // Each kind was met (the characters and the crate are on the canvas in every view).
    for (int k = 0; k < 4; ++k) EXPECT_GT(seen[k], 0) << "scale " << row.scale << " kind " << k;
  }
}

TEST(MapScene, PickFilterLooksOnlyAtWhatItNames) {
  TiledMap map = picking_map();
  // The roof in a group, which stands for its layers.
  Layer upper;
  upper.name = "upper";
  upper.content = GroupLayer{{map.layers[3]}};
  map.layers[3] = upper;
  FakeBackend fake = scene_fake();
  SceneOptions options;
  options.silhouettes = false;
  MapScene scene(map, fake, options);
  const std::vector<Character> knights{knight(fake, {0, 0}), knight(fake, {2, 1})};
  scene.draw(MapView{}, knights);
  const Layer* ground = &map.layers[0];
  const Layer* walls = &map.layers[1];
  const Layer* props = &map.layers[2];
  const Layer* roof = &map.layers[3].group()->layers[0];
  const MapObject* crate_object = &map.layers[2].object_layer()->objects[0];
  using Kind = PickResult::Kind;
  using Only = PickFilter::Only;
  struct Row {
    const char* name;
    PickFilter filter;
    durmalt::ScreenPos at;
    PickResult want;
  };
  // On the ground: the cell under the pixel's centre, whatever is drawn there.
  const auto on_ground = [&](durmalt::ScreenPos at) {
    return PickResult{Kind::Ground, scene.cell_at(PointF{at.x + 0.5, at.y + 0.5}), nullptr, nullptr,
                      0};
  };
  const Row rows[] = {
      {"ground under knight 0", {Only::Ground}, {48, 1}, on_ground({48, 1})},
      {"ground under the crate", {Only::Ground}, {72, 20}, on_ground({72, 20})},
      {"ground under the roof", {Only::Ground}, {48, 40}, on_ground({48, 40})},
      {"knight 1 behind the wall",
       {Only::Characters},
       {54, 12},
       {Kind::Character, {2, 1}, nullptr, nullptr, 1}},
      {"no character at the crate", {Only::Characters}, {72, 20}, on_ground({72, 20})},
      {"the wall layer over knight 1",
       {Only::Layer, walls},
       {54, 12},
       {Kind::Tile, {3, 3}, walls, nullptr, 0}},
      {"the ground layer under knight 1 and the wall",
       {Only::Layer, ground},
       {54, 12},
       {Kind::Tile, {2, 1}, ground, nullptr, 0}},
      {"the props layer at the crate",
       {Only::Layer, props},
       {72, 20},
       {Kind::Object, {4, 1}, props, crate_object, 0}},
      {"the props layer at knight 0", {Only::Layer, props}, {48, 1}, on_ground({48, 1})},
      {"a group's layer",
       {Only::Layer, &map.layers[3]},
       {48, 40},
       {Kind::Tile, {5, 5}, roof, nullptr, 0}},
      {"no layer", {Only::Layer, nullptr}, {48, 40}, on_ground({48, 40})},
  };
  for (const Row& row : rows) {
    const PickResult got = scene.pick(row.at, row.filter);
    EXPECT_EQ(static_cast<int>(got.kind), static_cast<int>(row.want.kind)) << row.name;
    EXPECT_EQ(got.cell, row.want.cell) << row.name << ": " << got.cell.x << ", " << got.cell.y;
    EXPECT_EQ(got.layer, row.want.layer) << row.name;
    EXPECT_EQ(got.object, row.want.object) << row.name;
    EXPECT_EQ(got.character, row.want.character) << row.name;
  }
}

// A highlight covers exactly the pixels where the thing is picked when it alone is looked at
// (its picture's opaque pixels), over whatever stands in front of it.
TEST(MapScene, HighlightCoversTheOpaquePixelsOfThePickedThing) {
  const TiledMap map = picking_map();
  const Layer* ground = &map.layers[0];
  const Layer* walls = &map.layers[1];
  const Layer* props = &map.layers[2];
  using Kind = PickResult::Kind;
  using Only = PickFilter::Only;
  const MapObject* crate_object = &map.layers[2].object_layer()->objects[0];
  const struct {
    const char* name;
    PickResult thing;
    PickFilter alone;  ///< the filter that finds only it
  } cases[] = {
      {"a sorted wall", {Kind::Tile, {3, 3}, walls, nullptr, 0}, {Only::Layer, walls}},
      {"knight 1, partly behind the wall",
       {Kind::Character, {2, 1}, nullptr, nullptr, 1},
       {Only::Characters}},
      {"the crate", {Kind::Object, {4, 1}, props, crate_object, 0}, {Only::Layer, props}},
      {"the front ground tile, under the roof",
       {Kind::Tile, {5, 5}, ground, nullptr, 0},
       {Only::Layer, ground}},
  };
  constexpr Color kMark{0, 0, 255, 255};
  for (const auto& c : cases) {
    FakeBackend fake = scene_fake();
    SceneOptions options;
    options.silhouettes = false;
    MapScene scene(map, fake, options);
    scene.draw(MapView{}, std::vector<Character>{knight(fake, {0, 0}), knight(fake, {2, 1})});
    const PixelBuffer before = fake.canvas;
    scene.draw_highlight(c.thing, kMark);
    int marked = 0;
    for (int y = 0; y < fake.canvas.height; ++y) {
      for (int x = 0; x < fake.canvas.width; ++x) {
        const bool its = scene.pick({x, y}, c.alone) == c.thing;
        const Color want = its ? kMark : before.at(x, y);
        ASSERT_EQ(fake.canvas.at(x, y), want) << c.name << " at " << x << ", " << y;
        marked += its ? 1 : 0;
      }
    }
    EXPECT_GT(marked, 20) << c.name;
  }

  // The ground is no thing, nor is a character the draw did not have.
  FakeBackend fake = scene_fake();
  MapScene scene(map, fake);
  scene.draw(MapView{}, std::vector<Character>{knight(fake, {0, 0})});
  const PixelBuffer before = fake.canvas;
  scene.draw_highlight(PickResult{Kind::Ground, {1, 1}, nullptr, nullptr, 0}, kMark);
  scene.draw_highlight(PickResult{Kind::Character, {2, 1}, nullptr, nullptr, 3}, kMark);
  EXPECT_EQ(fake.canvas.rgba, before.rgba);

  // A translucent colour is blended.
  const durmalt::ScreenPos on_wall{54, 12};
  scene.draw_highlight(scene.pick(on_wall), Color{255, 255, 255, 128});
  EXPECT_EQ(fake.canvas.at(on_wall.x, on_wall.y),
            blended(before.at(on_wall.x, on_wall.y), Color{255, 255, 255, 255}, 128 / 255.0));
}

// Beyond the canvas nothing is drawn, also where the tiles of a scrolled view reach: the ground
// cell under the pixel, as the view places the map.
TEST(MapScene, PickOutsideTheCanvasIsTheGroundUnderThePixel) {
  const TiledMap map = picking_map();
  FakeBackend fake = scene_fake();
  MapScene scene(map, fake);
  MapView view;
  view.origin = {10, 6};
  scene.draw(view, std::vector<Character>{knight(fake, {0, 1})});
  const durmalt::ScreenPos inside{0, 20};
  ASSERT_EQ(scene.pick(inside).kind, PickResult::Kind::Tile) << "the map reaches the edge";
  for (const durmalt::ScreenPos at :
       {durmalt::ScreenPos{-1, 30}, durmalt::ScreenPos{-1, -1}, durmalt::ScreenPos{40, -1},
        durmalt::ScreenPos{96, 10}, durmalt::ScreenPos{50, 48}}) {
    for (const PickFilter::Only only :
         {PickFilter::Only::Everything, PickFilter::Only::Characters}) {
      const PickResult got = scene.pick(at, {only});
      EXPECT_EQ(got.kind, PickResult::Kind::Ground) << at.x << ", " << at.y;
      EXPECT_EQ(got.cell, scene.cell_at(PointF{10 + at.x + 0.5, 6 + at.y + 0.5}))
          << at.x << ", " << at.y;
    }
  }
}

TEST(MapScene, PickBeforeAnyDrawIsTheGround) {
  const TiledMap map = picking_map();
  FakeBackend fake = scene_fake();
  const MapScene scene(map, fake);
  const PickResult got = scene.pick({48, 1});
  EXPECT_EQ(got.kind, PickResult::Kind::Ground);
  EXPECT_EQ(got.cell, (CellPos{0, 0}));
}

}  // namespace

namespace {

TEST(MapScene, CachedPassGivesThePictureOfTheUncachedOne) {
  // The art's pixels are opaque or clear: with the layer caches on, the pass's tiles are kept
  // with the ground and only the knights and what stands in front of them are drawn again.
  const TiledMap map = picking_map();
  FakeBackend cached_fake = scene_fake();
  FakeBackend plain_fake = scene_fake();
  SceneOptions options;
  options.layers.cache_layers = true;
  options.layers.cache_margin = 16;
  MapScene cached(map, cached_fake, options);
  MapScene plain(map, plain_fake);
  struct Frame {
    const char* name;
    PointF origin;
    double scale;
    CellPosF knight;
    bool redraws;
  };
  const Frame frames[] = {
      {"the first frame", {-4, -2}, 1, {2, 1}, true},
      {"the knight moves, the view stays", {-4, -2}, 1, {2.3, 1.2}, false},
      {"scrolled by whole pixels within the margin", {3, 5}, 1, {2.3, 1.4}, false},
      {"scrolled by part of a pixel", {3.5, 5}, 1, {2.6, 1.4}, true},
      {"scrolled past the margin", {30, 5}, 1, {2.6, 1.4}, true},
      {"another scale", {10, 5}, 2, {3.5, 1.5}, true},
      {"in front of the wall", {10, 5}, 2, {3.6, 3.6}, false},
  };
  for (const Frame& f : frames) {
    MapView view;
    view.origin = f.origin;
    view.scale = f.scale;
    cached_fake.canvas = PixelBuffer(96, 48);
    plain_fake.canvas = PixelBuffer(96, 48);
    const std::vector<Character> a{knight(cached_fake, {0, 0}), knight(cached_fake, f.knight)};
    const std::vector<Character> b{knight(plain_fake, {0, 0}), knight(plain_fake, f.knight)};
    const std::size_t before = cached.pass_caches_drawn();
    cached.draw(view, a);
    plain.draw(view, b);
    EXPECT_EQ(cached.pass_caches_drawn() > before, f.redraws) << f.name;
    EXPECT_EQ(cached_fake.canvas.rgba, plain_fake.canvas.rgba) << f.name;
    EXPECT_EQ(cached.silhouettes_drawn(), plain.silhouettes_drawn()) << f.name;
    for (const durmalt::ScreenPos p : {durmalt::ScreenPos{50, 20}, durmalt::ScreenPos{10, 40}}) {
      EXPECT_EQ(cached.pick(p), plain.pick(p)) << f.name;
    }
  }
  // Fewer pictures drawn than without the cache, in a frame that keeps it.
  cached_fake.calls.clear();
  plain_fake.calls.clear();
  const std::vector<Character> a{knight(cached_fake, {3.6, 3.6})};
  const std::vector<Character> b{knight(plain_fake, {3.6, 3.6})};
  cached.draw(MapView{{10, 5}, 2, 0}, a);
  plain.draw(MapView{{10, 5}, 2, 0}, b);
  EXPECT_LT(cached_fake.calls_of("draw_image_rect").size(),
            plain_fake.calls_of("draw_image_rect").size() / 4);
}

TEST(MapScene, PassIsNotCachedWhenItsTilesHavePartlyClearPixels) {
  const TiledMap map = picking_map();
  FakeBackend fake = scene_fake();
  PixelBuffer soft = tiles_image();
  soft.set(20, 5, Color{128, 128, 128, 100});  // one see-through pixel of the wall
  fake.image_files["tiles.png"] = soft;
  SceneOptions options;
  options.layers.cache_layers = true;
  MapScene scene(map, fake, options);
  const std::vector<Character> knights{knight(fake, {2, 1})};
  scene.draw(MapView{}, knights);
  scene.draw(MapView{}, knights);
  EXPECT_EQ(scene.pass_caches_drawn(), 0u);
  EXPECT_EQ(fake.canvas.at(57, 12), kKnight);
}

}  // namespace

namespace {

TEST(MapScene, CharacterStandingOffTheCanvasIsDrawnWhenItsPictureReachesIn) {
  const TiledMap map = scene_map({}, true);
  FakeBackend fake = scene_fake();
  MapScene scene(map, fake);
  // Both stand below the canvas (48 pixels high). At scale 3 the first is 36 pixels tall and
  // reaches up to y 27; the second, at scale 1, reaches up to y 65 only.
  Character tall = knight(fake, {7, 7});  // foot at (48, 60)
  tall.scale = 3;
  const Character gone = knight(fake, {9, 9});  // foot at (48, 76)
  scene.draw(MapView{}, std::vector<Character>{tall, gone});
  const std::vector<durmalt::testing::FakeCall> draws = fake.calls_of("draw_image_rect");
  const auto knights =
      std::count_if(draws.begin(), draws.end(), [](const auto& d) { return d.args[3] == "6"; });
  EXPECT_EQ(knights, 1);
  EXPECT_EQ(fake.canvas.at(48, 40), kKnight);
}

}  // namespace

namespace {

/// picking_map with its crate turned by `degrees` about its foot (72, 28 on the canvas).
TiledMap turned_crate_map(double degrees) {
  TiledMap map = picking_map();
  std::get<ObjectLayer>(map.layers[2].content).objects[0].rotation = degrees;
  return map;
}

TEST(MapScene, ATurnedObjectIsDrawnAndPickedWhereItsTurnedPixelsAre) {
  // A quarter turn clockwise about the foot takes the crate's box (x 66..77, y 16..27) to the
  // right of the foot: x 72..83, y 22..33.
  const TiledMap map = turned_crate_map(90);
  FakeBackend fake = scene_fake();
  SceneOptions options;
  options.silhouettes = false;
  MapScene scene(map, fake, options);
  scene.draw(MapView{}, std::vector<Character>{});
  const MapObject* crate_object = &map.layers[2].object_layer()->objects[0];
  for (const durmalt::ScreenPos at :
       {durmalt::ScreenPos{72, 22}, durmalt::ScreenPos{83, 33}, durmalt::ScreenPos{80, 26}}) {
    EXPECT_EQ(fake.canvas.at(at.x, at.y), kCrate) << at.x << ", " << at.y;
    EXPECT_EQ(scene.pick(at).object, crate_object) << at.x << ", " << at.y;
  }
  // The layer's tint colours the turned picture as it does an unturned one.
  TiledMap tinted = map;
  tinted.layers[2].tint = Color{255, 0, 255, 255};
  FakeBackend tinted_fake = scene_fake();
  MapScene tinted_scene(tinted, tinted_fake, options);
  tinted_scene.draw(MapView{}, std::vector<Character>{});
  EXPECT_EQ(tinted_fake.canvas.at(80, 26), (Color{kCrate.r, 0, kCrate.b, 255}));
  // Where the unturned crate stood, and just beyond the turned one: the ground.
  for (const durmalt::ScreenPos at : {durmalt::ScreenPos{68, 18}, durmalt::ScreenPos{71, 26},
                                      durmalt::ScreenPos{84, 26}, durmalt::ScreenPos{80, 34}}) {
    EXPECT_NE(fake.canvas.at(at.x, at.y), kCrate) << at.x << ", " << at.y;
    EXPECT_NE(scene.pick(at).kind, PickResult::Kind::Object) << at.x << ", " << at.y;
  }
}

TEST(MapScene, TurnedObjectsArePickedExactlyWhereTheyAreDrawnCachedOrNot) {
  struct Row {
    double degrees;
    double scale;
    PointF origin;
  };
  const Row rows[] = {{90, 1, {0, 0}},
                      {-45, 1, {0, 0}},
                      {30, 2, {30.25, 4.5}},
                      {200.5, 0.5, {-20, -6}},
                      {12.75, 1, {-3.5, 2.25}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.degrees);
    const TiledMap map = turned_crate_map(row.degrees);
    MapView view;
    view.scale = row.scale;
    view.origin = row.origin;
    SceneOptions plain;
    plain.silhouettes = false;
    FakeBackend fake = scene_fake();
    MapScene scene(map, fake, plain);
    scene.draw(view, std::vector<Character>{});
    // With the caches the pass is drawn into a target at an offset: the same picture.
    SceneOptions cached = plain;
    cached.layers.cache_layers = true;
    FakeBackend other = scene_fake();
    MapScene cached_scene(map, other, cached);
    cached_scene.draw(view, std::vector<Character>{});
    ASSERT_EQ(cached_scene.pass_caches_drawn(), 1u);
    int crate_pixels = 0;
    for (int y = 0; y < fake.canvas.height; ++y) {
      for (int x = 0; x < fake.canvas.width; ++x) {
        const bool crate = fake.canvas.at(x, y) == kCrate;
        crate_pixels += crate ? 1 : 0;
        ASSERT_EQ(scene.pick({x, y}).kind == PickResult::Kind::Object, crate) << x << ", " << y;
        ASSERT_EQ(other.canvas.at(x, y), fake.canvas.at(x, y)) << x << ", " << y;
      }
    }
    EXPECT_GT(crate_pixels, 0);
  }
}

TEST(MapRenderer, ATurnedObjectsPictureIsMadeAgainOnlyWhenItIsDrawnOtherwise) {
  const TiledMap map = turned_crate_map(30);
  FakeBackend fake = scene_fake();
  MapRenderer renderer(map, fake);
  const auto made = [&fake] { return fake.calls_of("image_from_pixels"); };
  const auto draw = [&](MapView view) {
    fake.canvas = PixelBuffer(96, 48);
    renderer.draw(view);
    return fake.canvas;
  };
  const PixelBuffer first = draw(MapView{});
  ASSERT_EQ(made().size(), 1u);
  const std::string handle = std::to_string(fake.made.front());
  // Still, or moved by whole pixels: nothing is made.
  draw(MapView{});
  MapView moved;
  moved.origin = {5, -3};
  const PixelBuffer shifted = draw(moved);
  MapView banded;
  banded.origin_pixel = {-7, 2};
  draw(banded);
  EXPECT_EQ(made().size(), 1u);
  EXPECT_EQ(shifted.at(80 - 5, 26 + 3), first.at(80, 26));
  // Another scale: made again, into the same image.
  MapView doubled;
  doubled.scale = 2;
  doubled.origin = {36, 14};  // the crate's foot on the same canvas pixel
  draw(doubled);
  draw(MapView{});
  ASSERT_EQ(made().size(), 3u);
  EXPECT_EQ(made()[1].args[2], handle);
  EXPECT_EQ(made()[2].args[2], handle);
  EXPECT_EQ(fake.made.size(), 1u);
  EXPECT_EQ(fake.canvas.rgba, first.rgba);
}

}  // namespace
