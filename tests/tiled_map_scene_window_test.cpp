// Scenes in both backends' windows, read back from the real renderer: a character behind a
// sorted wall is hidden but for its silhouette, in front of it is drawn over it, a tinted
// character is modulated, and the order holds while it walks across a cell border. Every frame
// must be the picture that ImageCanvas's rule gives (the software canvas), to a level or two of
// rounding where the silhouette is blended.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "opengl_wrapper.h"
#include "pixel_buffer.h"
#include "scene/character.h"
#include "scene/live_map.h"
#include "scene/map_scene.h"
#include "sdl2_test_support.h"
#include "sdl2_utils/image_drawing.h"
#include "sdl2_wrapper.h"
#include "tiled/tiled_map.h"
#include "window_pixels.h"

// Xlib last: its macros would clash with the headers above.
#include "x_display_support.h"
#undef None
#undef Bool
#undef Status

namespace fs = std::filesystem;
using durmalt::CellPosF;
using durmalt::Character;
using durmalt::Color;
using durmalt::PixelBuffer;
using namespace durmalt::tiled;

namespace {

constexpr Color kBack{30, 40, 50, 255};
constexpr Color kGround{40, 160, 40, 255};
constexpr Color kWall{128, 128, 128, 255};
constexpr Color kKnight{220, 30, 30, 255};
constexpr double kScale = 4;

/// Reads the window back: a function from (x, y) to the pixel's colour.
using Reader = std::function<durmalt::testing::WindowPixels()>;

/// The art in a folder of its own: tiles of 16 x 24 (ground: the bottom 8 rows; a wall filling
/// the tile) and a knight of 6 x 12.
struct Art {
  fs::path dir = fs::temp_directory_path() / ("durmalt_scene_" + std::to_string(getpid()));
  Art() {
    fs::create_directories(dir);
    PixelBuffer tiles(32, 24);
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < 32; ++x) {
        if (x < 16 && y >= 16) tiles.set(x, y, kGround);
        if (x >= 16) tiles.set(x, y, kWall);
      }
    }
    durmalt::write_png(tiles, (dir / "tiles.png").string());
    PixelBuffer knight(6, 12);
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < 6; ++x) knight.set(x, y, kKnight);
    }
    durmalt::write_png(knight, (dir / "knight.png").string());
  }
  ~Art() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
};

/// A 6 x 6 map of 16 x 8 cells: ground everywhere, a sorted wall on (3, 3).
TiledMap scene_map(const Art& art) {
  TiledMap map;
  map.path = art.dir / "scene.tmx";
  map.width = 6;
  map.height = 6;
  map.tile_width = 16;
  map.tile_height = 8;
  Tileset set;
  set.first_gid = 1;
  set.tile_width = 16;
  set.tile_height = 24;
  set.tile_count = 2;
  set.columns = 2;
  set.image = TileImage{art.dir / "tiles.png", 32, 24, std::nullopt};
  map.tilesets.push_back(set);
  Layer ground;
  ground.name = "ground";
  ground.content = TileLayer{{Chunk{0, 0, 6, 6, std::vector<std::uint32_t>(36, 1)}}};
  map.layers.push_back(ground);
  Layer walls;
  walls.name = "walls";
  std::vector<std::uint32_t> cells(36, 0);
  cells[3 * 6 + 3] = 2;
  walls.content = TileLayer{{Chunk{0, 0, 6, 6, cells}}};
  PropertyValue yes;
  yes.type = PropertyType::Bool;
  yes.boolean = true;
  walls.properties.push_back(Property{"sorted", yes});
  map.layers.push_back(walls);
  return map;
}

Character knight(durmalt::ImageCanvas& canvas, const Art& art, CellPosF at) {
  durmalt::SpriteAnimation a;
  a.image = canvas.load_image_file((art.dir / "knight.png").string(), std::nullopt);
  a.frames = {durmalt::SpriteFrame{durmalt::Rect{0, 0, 6, 12}, 0}};
  a.anchor = {3, 11};
  Character c(at);
  c.set_animation("idle", 0, a);
  return c;
}

/// `c` (premultiplied, as PixelBuffer keeps it) over kBack.
Color over_back(const PixelBuffer& p, int x, int y) {
  const std::uint8_t* px = &p.rgba[(static_cast<std::size_t>(y) * p.width + x) * 4];
  const auto mix = [&](int k, int back) {
    return static_cast<std::uint8_t>(px[k] + (back * (255 - px[3]) + 127) / 255);
  };
  return Color{mix(0, kBack.r), mix(1, kBack.g), mix(2, kBack.b), 255};
}

struct Shot {
  const char* name;
  std::vector<CellPosF> knights;
  Color tint;
  int x, y;    ///< a pixel of the first knight, map pixels
  Color seen;  ///< what shows there
};

void expect_scene_frames(durmalt::GraphicsBackend& backend, const Reader& read) {
  const Art art;
  const TiledMap map = scene_map(art);
  MapScene plain_scene(map, backend);
  // The same scene with the layer caches, which keep the pass's tiles with the ground (the art
  // is opaque or clear): the same picture.
  SceneOptions cached;
  cached.layers.cache_layers = true;
  MapScene cached_scene(map, backend, cached);
  const auto [w, h] = backend.canvas_size();
  durmalt::PixelCanvas soft(w, h);
  MapScene soft_scene(map, soft);
  const Color silhouette = [] {
    PixelBuffer p(1, 1);
    p.set(0, 0, kWall);
    PixelBuffer dot(1, 1);
    dot.set(0, 0, SceneOptions{}.silhouette_color);
    durmalt::draw_pixels(dot, {0, 0, 1, 1}, p, {0, 0, 1, 1}, {}, SceneOptions{}.silhouette_alpha);
    return p.at(0, 0);
  }();
  const Color white{255, 255, 255, 255};
  const Color tinted{110, 30, 0, 255};  // kKnight times (128, 255, 0)
  // Pixels of the map (map pixels): the knight on (2, 1) stands at x 53..58, y 5..16; the wall
  // of (3, 3) covers x 40..55, y 8..31.
  const Shot shots[] = {
      {"behind the wall: its silhouette", {{2, 1}}, white, 54, 12, silhouette},
      {"behind the wall: the part not covered", {{2, 1}}, white, 57, 12, kKnight},
      {"in front of the wall: drawn over it", {{3.6, 3.6}}, white, 48, 28, kKnight},
      {"before a cell border", {{2, 0.95}}, white, 54, 12, silhouette},
      {"after the border", {{2, 1.05}}, white, 54, 13, silhouette},
      {"tinted, on the ground", {{1, 4}}, Color{128, 255, 0, 255}, 24, 20, tinted},
  };
  const MapView view{{-20, -10}, kScale, 0};
  for (MapScene* scene : {&plain_scene, &cached_scene}) {
    for (const Shot& shot : shots) {
      std::vector<Character> on_window;
      std::vector<Character> on_soft;
      for (const CellPosF at : shot.knights) {
        on_window.push_back(knight(backend, art, at));
        on_window.back().tint = shot.tint;
        on_soft.push_back(knight(soft, art, at));
        on_soft.back().tint = shot.tint;
      }
      backend.clear_screen(kBack);
      scene->draw(view, on_window);
      const auto shown = read();
      soft.clear();
      soft_scene.draw(view, on_soft);
      int most = 0;
      std::size_t drawn = 0;
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          const Color want = over_back(soft.pixels(), x, y);
          const Color got = shown(x, y);
          most = std::max(most, durmalt::testing::rgb_difference(got, want));
          drawn += !(got == kBack);
        }
      }
      EXPECT_LE(most, 2) << shot.name << (scene == &cached_scene ? ", cached" : "");
      EXPECT_GT(drawn, 10000u) << shot.name << ": the map is not in the window";
      // The middle of the map pixel's square of kScale x kScale window pixels.
      const int wx = static_cast<int>((shot.x + 0.5 - view.origin.x) * kScale);
      const int wy = static_cast<int>((shot.y + 0.5 - view.origin.y) * kScale);
      const Color got = shown(wx, wy);
      EXPECT_LE(std::abs(got.r - shot.seen.r) + std::abs(got.g - shot.seen.g) +
                    std::abs(got.b - shot.seen.b),
                6)
          << shot.name << ": (" << int{got.r} << ", " << int{got.g} << ", " << int{got.b} << ")";
    }
  }
  EXPECT_EQ(plain_scene.pass_caches_drawn(), 0u);
  EXPECT_EQ(cached_scene.pass_caches_drawn(), 1u);
}

/// The largest difference of a channel between the window's picture and `want` (a software
/// canvas's, over kBack), and the number of pixels that are not the background.
std::pair<int, std::size_t> difference(const durmalt::testing::WindowPixels& shown,
                                       const PixelBuffer& want) {
  int most = 0;
  std::size_t drawn = 0;
  for (int y = 0; y < want.height; ++y) {
    for (int x = 0; x < want.width; ++x) {
      const Color w = over_back(want, x, y);
      const Color got = shown(x, y);
      most = std::max({most, std::abs(got.r - w.r), std::abs(got.g - w.g), std::abs(got.b - w.b)});
      drawn += !(got == kBack);
    }
  }
  return {most, drawn};
}

// Live editing: a scene built again on a ReloadingCanvas over the window shows the tileset image
// as saved since (an image the backend makes from the decoded file), with and without the layer
// caches, while the scene built before the save still shows the image as it was.
void expect_saved_images_shown(durmalt::GraphicsBackend& backend, const Reader& read) {
  const Art art;
  const TiledMap map = scene_map(art);
  const auto decode = [](const std::string& path, std::optional<Color> trans) {
    durmalt::PixelCanvas decoder(0, 0);
    PixelBuffer pixels;
    decoder.read_image(decoder.load_image_file(path, trans), pixels);
    return pixels;
  };
  ReloadingCanvas images(backend, decode);
  SceneOptions cached;
  cached.layers.cache_layers = true;
  MapScene before(map, images, cached);
  const auto [w, h] = backend.canvas_size();
  durmalt::PixelCanvas soft_before(w, h);
  MapScene soft_before_scene(map, soft_before);

  PixelBuffer saved(32, 24);
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 32; ++x) {
      if (x < 16 && y >= 16) saved.set(x, y, Color{150, 90, 30, 255});
      if (x >= 16) saved.set(x, y, Color{240, 240, 240, 255});
    }
  }
  durmalt::write_png(saved, (art.dir / "saving.png").string());
  fs::rename(art.dir / "saving.png", art.dir / "tiles.png");
  MapScene after(map, images);
  MapScene after_cached(map, images, cached);
  durmalt::PixelCanvas soft_after(w, h);
  MapScene soft_after_scene(map, soft_after);

  const MapView view{{-20, -10}, kScale, 0};
  soft_before_scene.draw(view, {});
  soft_after_scene.draw(view, {});
  const auto [apart, ignored] = difference(
      [&](int x, int y) { return over_back(soft_before.pixels(), x, y); }, soft_after.pixels());
  ASSERT_GT(apart, 50) << "the saved image looks like the first";
  struct Row {
    const char* name;
    MapScene* scene;
    const PixelBuffer* want;
  };
  const Row rows[] = {{"built after the save", &after, &soft_after.pixels()},
                      {"built after the save, cached", &after_cached, &soft_after.pixels()},
                      {"built before the save", &before, &soft_before.pixels()}};
  for (const Row& r : rows) {
    backend.clear_screen(kBack);
    r.scene->draw(view, {});
    const auto [most, drawn] = difference(read(), *r.want);
    EXPECT_LE(most, 2) << r.name;
    EXPECT_GT(drawn, 10000u) << r.name << ": the map is not in the window";
  }
  EXPECT_EQ(images.reloads(), 1);
}

/// Runs in the source tree, where the backends find their font.
/// A highlight over the wall and one over the knight behind it, each blended at half alpha:
/// the window shows what the software canvas draws.
void expect_highlights(durmalt::GraphicsBackend& backend, const Reader& read) {
  const Art art;
  const TiledMap map = scene_map(art);
  MapScene scene(map, backend);
  const auto [w, h] = backend.canvas_size();
  durmalt::PixelCanvas soft(w, h);
  MapScene soft_scene(map, soft);
  const MapView view{{-20, -10}, kScale, 0};
  const PickResult wall{PickResult::Kind::Tile, {3, 3}, &map.layers[1], nullptr, 0};
  const PickResult knight_0{PickResult::Kind::Character, {2, 1}, nullptr, nullptr, 0};
  for (const PickResult& thing : {wall, knight_0}) {
    backend.clear_screen(kBack);
    scene.draw(view, std::vector<Character>{knight(backend, art, {2, 1})});
    scene.draw_highlight(thing, Color{255, 255, 0, 128});
    const auto shown = read();
    soft.clear();
    soft_scene.draw(view, std::vector<Character>{knight(soft, art, {2, 1})});
    soft_scene.draw_highlight(thing, Color{255, 255, 0, 128});
    int most = 0;
    std::size_t lit = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const Color want = over_back(soft.pixels(), x, y);
        const Color got = shown(x, y);
        most = std::max(most, durmalt::testing::rgb_difference(got, want));
        // Yellow over grey or red; nothing else drawn is red and greener than blue.
        lit += got.r > 180 && got.g - got.b > 60 ? 1 : 0;
      }
    }
    EXPECT_LE(most, 2) << (thing == wall ? "the wall" : "the knight");
    EXPECT_GT(lit, 200u) << (thing == wall ? "the wall" : "the knight") << ": no highlight";
  }
}

class TiledMapSceneWindowTest : public XDisplayHeldTest {
 protected:
  void SetUp() override { fs::current_path(DURMALT_SOURCE_DIR); }
};

TEST_F(TiledMapSceneWindowTest, Sdl2WindowShowsTheSortedSceneWithSilhouettesAndTints) {
  durmalt::SDL2Wrapper sdl(sdl2_test::kFont);
  const Reader read = [&] { return durmalt::testing::read_window(sdl); };
  expect_scene_frames(sdl, read);
}

TEST_F(TiledMapSceneWindowTest, OpenGLWindowShowsTheSortedSceneWithSilhouettesAndTints) {
  durmalt::OpenGLWrapper gl;
  const Reader read = [&] { return durmalt::testing::read_window(gl); };
  expect_scene_frames(gl, read);
}

TEST_F(TiledMapSceneWindowTest, Sdl2WindowShowsImagesSavedWhileItRuns) {
  durmalt::SDL2Wrapper sdl(sdl2_test::kFont);
  const Reader read = [&] { return durmalt::testing::read_window(sdl); };
  expect_saved_images_shown(sdl, read);
}

TEST_F(TiledMapSceneWindowTest, OpenGLWindowShowsImagesSavedWhileItRuns) {
  durmalt::OpenGLWrapper gl;
  const Reader read = [&] { return durmalt::testing::read_window(gl); };
  expect_saved_images_shown(gl, read);
}

TEST_F(TiledMapSceneWindowTest, Sdl2WindowShowsHighlights) {
  durmalt::SDL2Wrapper sdl(sdl2_test::kFont);
  expect_highlights(sdl, [&] { return durmalt::testing::read_window(sdl); });
}

TEST_F(TiledMapSceneWindowTest, OpenGLWindowShowsHighlights) {
  durmalt::OpenGLWrapper gl;
  expect_highlights(gl, [&] { return durmalt::testing::read_window(gl); });
}

}  // namespace
