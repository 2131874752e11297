// The camera over a Tiled map: zoom limits, zooming about the pointer, staying within the map at
// every zoom, following, and the pictures it gives (whole-pixel cuts of the whole map's picture,
// without seams between tiles at any zoom).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "fake_backend.h"
#include "pixel_buffer.h"
#include "scene/camera.h"
#include "scene/map_renderer.h"
#include "tiled/tiled_map.h"

using durmalt::Color;
using durmalt::PixelBuffer;
using durmalt::ScreenPos;
using durmalt::testing::FakeBackend;
using namespace durmalt::tiled;

namespace {

// A map's picture of 8000 x 4000 pixels, not starting at 0.
constexpr MapBounds kLarge{-100, 50, 7900, 4050};

TEST(Camera, ZoomIsClampedAndIgnoresNonsense) {
  struct Row {
    const char* name;
    double asked;
    double zoom;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Row rows[] = {
      {"within the range", 1.5, 1.5},  {"the smallest", 0.25, 0.25},
      {"the largest", 4, 4},           {"below the smallest", 0.1, 0.25},
      {"above the largest", 9, 4},     {"infinity", inf, 4},
      {"zero changes nothing", 0, 2},  {"negative changes nothing", -1, 2},
      {"NaN changes nothing", nan, 2},
  };
  for (const Row& r : rows) {
    Camera camera(kLarge, 800, 600);
    camera.set_zoom(2);
    camera.set_zoom(r.asked);
    EXPECT_EQ(camera.zoom(), r.zoom) << r.name << " (set_zoom)";
    camera.set_zoom(2);
    camera.zoom_about(r.asked, {100, 100});
    EXPECT_EQ(camera.zoom(), r.zoom) << r.name << " (zoom_about)";
    EXPECT_EQ(camera.view().scale, r.zoom) << r.name;
  }
}

TEST(Camera, ZoomAboutThePointerKeepsTheMapPointUnderIt) {
  struct Row {
    const char* name;
    double from;
    double to;
    ScreenPos pointer;
  };
  const Row rows[] = {
      {"in, top-left", 1, 2, {10, 20}},
      {"in, bottom-right", 1, 1.25, {790, 590}},
      {"out, off centre", 2, 1.6, {123, 456}},
      {"to the largest", 3, 4, {700, 50}},
      {"to the smallest", 0.5, 0.25, {400, 300}},
      {"clamped above: keeps the point at zoom 4", 3.5, 10, {250, 350}},
      {"fractional steps", 0.8, 0.8 * 1.25, {333, 222}},
  };
  for (const Row& r : rows) {
    Camera camera(kLarge, 800, 600);
    camera.set_zoom(r.from);
    camera.scroll(37.3, -21.9);  // between pixels
    const durmalt::tiled::PointF under = camera.to_map(r.pointer);
    camera.zoom_about(r.to, r.pointer);
    // Where that point is drawn now: still in the pointer's pixel, within the half pixel that
    // putting the view on whole pixels may move it.
    const durmalt::tiled::PointF now = camera.to_viewport(under);
    EXPECT_NEAR(now.x, r.pointer.x + 0.5, 0.5 + 1e-9) << r.name;
    EXPECT_NEAR(now.y, r.pointer.y + 0.5, 0.5 + 1e-9) << r.name;
  }
}

// Each zoom keeps the point within half a pixel; many of them must not add up to a walk.
TEST(Camera, RepeatedZoomingInAndOutDoesNotWander) {
  Camera camera(kLarge, 800, 600);
  camera.scroll(123.4, 56.7);
  const durmalt::tiled::PointF start = camera.center();
  for (int i = 0; i < 500; ++i) {
    camera.zoom_about(camera.zoom() * 1.25, {600, 150});
    camera.zoom_about(camera.zoom() / 1.25, {600, 150});
  }
  EXPECT_EQ(camera.zoom(), 1);
  EXPECT_NEAR(camera.center().x, start.x, 1);
  EXPECT_NEAR(camera.center().y, start.y, 1);
}

// The view at every zoom after scrolling as far as possible each way: within the bounds along an
// axis where the map is larger than the viewport, the map centred where it is smaller.
TEST(Camera, StaysWithinTheMapAtEveryZoom) {
  // A 32 x 16 map of 64 x 32 cells: 1536 x 768 pixels.
  const MapBounds bounds{0, 0, 1536, 768};
  const double zooms[] = {0.25, 0.3, 0.5, 0.75, 1, 1.3, 2, 2.7, 4};
  const double far = 1e7;
  const double pushes[][2] = {{-far, -far}, {far, far}, {-far, far}, {far, -far}, {0, 0}};
  for (double zoom : zooms) {
    for (const auto& push : pushes) {
      Camera camera(bounds, 800, 600);
      camera.set_zoom(zoom);
      camera.scroll(push[0], push[1]);
      const MapView v = camera.view();
      const std::string where = "zoom " + std::to_string(zoom) + " pushed " +
                                std::to_string(push[0]) + ", " + std::to_string(push[1]);
      // The view's first map point.
      const durmalt::tiled::PointF first{v.origin.x - v.origin_pixel.x / zoom,
                                         v.origin.y - v.origin_pixel.y / zoom};
      // Per axis: the first point shown, the length shown, the map's extent, the push, and where
      // the map's middle is in the viewport against the viewport's middle.
      struct Axis {
        const char* name;
        double first, shown, low, high, push, map_middle_at, viewport_middle;
      };
      const Axis axes[] = {{"x", first.x, 800 / zoom, bounds.left, bounds.right, push[0],
                            camera.to_viewport({768, 0}).x, 400},
                           {"y", first.y, 600 / zoom, bounds.top, bounds.bottom, push[1],
                            camera.to_viewport({0, 384}).y, 300}};
      for (const Axis& a : axes) {
        const std::string at = where + " along " + a.name;
        if (a.shown <= a.high - a.low) {
          EXPECT_GE(a.first, a.low - 1e-9) << at;
          EXPECT_LE(a.first + a.shown, a.high + 1e-9) << at;
          if (a.push < 0) {
            EXPECT_NEAR(a.first, a.low, 1e-9) << at;
          }
          if (a.push > 0) {
            EXPECT_NEAR(a.first + a.shown, a.high, 1 / zoom) << at;
          }
        } else {
          // The map's middle in the viewport's middle, whatever the scroll, within half a pixel.
          EXPECT_NEAR(a.map_middle_at, a.viewport_middle, 0.5 + 1e-9) << at;
        }
      }
      // Always the whole map's picture at this zoom, moved by whole pixels.
      EXPECT_EQ(v.origin.x, bounds.left) << where;
      EXPECT_EQ(v.origin.y, bounds.top) << where;
      EXPECT_EQ(v.scale, zoom) << where;
    }
  }
}

TEST(Camera, ZoomingOutNearTheEdgeStaysWithinTheMap) {
  Camera camera(kLarge, 800, 600);
  camera.set_zoom(4);
  camera.scroll(-1e6, -1e6);  // the top-left corner
  camera.zoom_about(1, {0, 0});
  EXPECT_EQ(camera.first_pixel(), (ScreenPos{0, 0}));
  camera.set_viewport(9000, 5000);  // larger than the map at zoom 1: centred
  EXPECT_NEAR(camera.center().x, 3900, 1e-9);
  EXPECT_NEAR(camera.center().y, 2050, 1e-9);
}

TEST(Camera, FollowsDirectlyOrSmoothlyWhateverTheFrameRate) {
  const durmalt::tiled::PointF target{2500, 1500};
  struct Row {
    const char* name;
    double follow_ms;
    std::vector<double> frames;  // dt of each follow() call
    double remaining;            // fraction of the way still to go
  };
  const Row rows[] = {
      {"directly", 0, {16}, 0},
      {"directly even without time passing", 0, {0}, 0},
      {"one time constant in one frame", 100, {100}, std::exp(-1.0)},
      {"one time constant in ten frames", 100, std::vector<double>(10, 10), std::exp(-1.0)},
      {"three time constants in 60 frames", 100, std::vector<double>(60, 5), std::exp(-3.0)},
      {"no time, no move", 100, {0}, 1},
      {"negative time, no move", 100, {-50}, 1},
  };
  for (const Row& r : rows) {
    Camera camera(kLarge, 800, 600);
    const durmalt::tiled::PointF start = camera.center();
    camera.follow_time_ms = r.follow_ms;
    for (double dt : r.frames) camera.follow(target, dt);
    EXPECT_NEAR(camera.center().x, target.x + (start.x - target.x) * r.remaining, 1e-6) << r.name;
    EXPECT_NEAR(camera.center().y, target.y + (start.y - target.y) * r.remaining, 1e-6) << r.name;
  }
  // A point near the edge: followed as far as the bounds allow.
  Camera camera(kLarge, 800, 600);
  camera.follow_time_ms = 0;
  camera.follow({kLarge.right - 10, kLarge.bottom - 10}, 16);
  EXPECT_NEAR(camera.center().x, kLarge.right - 400, 1e-9);
  EXPECT_NEAR(camera.center().y, kLarge.bottom - 300, 1e-9);
}

// ---- pictures ----

constexpr int kCellW = 32;
constexpr int kCellH = 16;
constexpr Color kTileColor[2] = {{200, 40, 40, 255}, {40, 40, 200, 255}};

/// Two 32 x 16 floor tiles side by side, each opaque on the pixels whose centre lies inside the
/// cell's diamond: laid on the map they cover every point of it once, without gaps or overlap.
PixelBuffer diamond_tiles() {
  PixelBuffer image(2 * kCellW, kCellH);
  for (int t = 0; t < 2; ++t) {
    for (int y = 0; y < kCellH; ++y) {
      for (int x = 0; x < kCellW; ++x) {
        const double dx = std::abs(x + 0.5 - kCellW / 2.0) / (kCellW / 2.0);
        const double dy = std::abs(y + 0.5 - kCellH / 2.0) / (kCellH / 2.0);
        if (dx + dy < 1) image.set(t * kCellW + x, y, kTileColor[t]);
      }
    }
  }
  return image;
}

/// A w x h map of those floors in a checkerboard: tile (x + y) % 2 on cell (x, y).
TiledMap floor_map(int w, int h) {
  TiledMap map;
  map.path = "floor.tmx";
  map.width = w;
  map.height = h;
  map.tile_width = kCellW;
  map.tile_height = kCellH;
  Tileset set;
  set.name = "floor";
  set.tile_width = kCellW;
  set.tile_height = kCellH;
  set.tile_count = 2;
  set.columns = 2;
  set.image = TileImage{"floor.png", 2 * kCellW, kCellH, std::nullopt};
  map.tilesets.push_back(set);
  Chunk chunk{0, 0, w, h, {}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) chunk.gids.push_back(1 + static_cast<std::uint32_t>((x + y) % 2));
  Layer layer;
  layer.name = "floor";
  layer.content = TileLayer{{chunk}};
  map.layers.push_back(layer);
  return map;
}

/// The cell holding map point p (screen space of `map`), by the isometric projection's inverse.
durmalt::CellPos cell_at(const TiledMap& map, durmalt::tiled::PointF p) {
  const double u = (p.x - map.height * kCellW / 2.0) / (kCellW / 2.0);
  const double v = p.y / (kCellH / 2.0);
  return {static_cast<int>(std::floor((u + v) / 2)), static_cast<int>(std::floor((v - u) / 2))};
}

// Every pixel of the viewport shows the floor of the cell under its map point, at every zoom
// and at a scroll between pixels: no seam (a transparent pixel) between tiles, no tile shifted.
// Pixels within a map pixel of a cell's border, where a one-pixel shift is the rounding's
// choice, are not judged; pixels off the map must be empty.
TEST(CameraPictures, NoSeamsBetweenTilesAtAnyZoom) {
  const TiledMap map = floor_map(40, 40);
  const double zooms[] = {0.25, 0.3, 0.5, 0.7, 1, 1.5, 1.7, 2, 2.5, 3.3, 4};
  for (double zoom : zooms) {
    FakeBackend fake;
    fake.canvas = PixelBuffer(160, 120);
    fake.image_files["floor.png"] = diamond_tiles();
    MapRenderer renderer(map, fake);
    Camera camera(map_bounds(map), 160, 120);
    camera.set_zoom(zoom);
    camera.scroll(-13.37, 7.77);
    renderer.draw(camera.view());
    int judged = 0;
    int off_map = 0;
    for (int y = 0; y < 120; ++y) {
      for (int x = 0; x < 160; ++x) {
        const durmalt::tiled::PointF q = camera.to_map({x, y});
        const durmalt::CellPos c = cell_at(map, q);
        bool clear = true;
        for (const auto& [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
          const durmalt::CellPos n = cell_at(map, {q.x + dx, q.y + dy});
          if (n.x != c.x || n.y != c.y) clear = false;
        }
        if (!clear) continue;
        const bool on_map = c.x >= 0 && c.y >= 0 && c.x < map.width && c.y < map.height;
        const Color want = on_map ? kTileColor[(c.x + c.y) % 2] : Color{0, 0, 0, 0};
        const Color got = fake.canvas.at(x, y);
        ++judged;
        off_map += on_map ? 0 : 1;
        ASSERT_EQ(got, want) << "zoom " << zoom << ": pixel (" << x << ", " << y << "), map point ("
                             << q.x << ", " << q.y << ") in cell (" << c.x << ", " << c.y << ")";
      }
    }
    EXPECT_GT(judged - off_map, 160 * 120 / 4) << "zoom " << zoom;
  }
}

// A view is a whole-pixel cut of the picture of the whole map at its zoom: the picture that
// durmalt_render draws, and Tiled's rasterizer with it.
TEST(CameraPictures, AViewIsACutOfTheWholeMapsPicture) {
  const TiledMap map = floor_map(12, 9);
  const MapBounds bounds = map_bounds(map);
  for (double zoom : {0.25, 0.6, 1.0, 2.5, 4.0}) {
    FakeBackend whole;
    whole.canvas = PixelBuffer(static_cast<int>(std::floor((bounds.right - bounds.left) * zoom)),
                               static_cast<int>(std::floor((bounds.bottom - bounds.top) * zoom)));
    whole.image_files["floor.png"] = diamond_tiles();
    MapView full;
    full.origin = {bounds.left, bounds.top};
    full.scale = zoom;
    MapRenderer(map, whole).draw(full);

    FakeBackend part;
    part.canvas = PixelBuffer(120, 80);
    part.image_files["floor.png"] = diamond_tiles();
    Camera camera(bounds, 120, 80);
    camera.set_zoom(zoom);
    camera.scroll(5.3, -3.6);
    const MapView v = camera.view();
    MapRenderer(map, part).draw(v);
    const int kx = camera.first_pixel().x;
    const int ky = camera.first_pixel().y;
    int compared = 0;
    for (int y = 0; y < 80; ++y) {
      for (int x = 0; x < 120; ++x) {
        const int wx = x + kx;
        const int wy = y + ky;
        if (wx < 0 || wy < 0 || wx >= whole.canvas.width || wy >= whole.canvas.height) continue;
        ++compared;
        ASSERT_EQ(part.canvas.at(x, y), whole.canvas.at(wx, wy))
            << "zoom " << zoom << ": view pixel (" << x << ", " << y << ")";
      }
    }
    EXPECT_GT(compared, 0) << "zoom " << zoom;
  }
}

}  // namespace
