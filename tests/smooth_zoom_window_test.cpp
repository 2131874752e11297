// Linear sampling and the smooth zoom on every canvas: the software driver, the software
// canvas, the SDL2 and OpenGL windows and the OpenGL offscreen canvas draw a sharp black/white
// edge scaled, read back and held to the software sampler; a map of opaque ground tiles zoomed
// smoothly through a scene shows no seam and no colour from beside its tiles in the tileset, and
// the same picture (within a few levels) on the software canvases and both windows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fake_backend.h"
#include "opengl_utils/image_drawing.h"
#include "opengl_wrapper.h"
#include "pixel_buffer.h"
#include "scene/camera.h"
#include "scene/map_scene.h"
#include "scratch_folder.h"
#include "sdl2_test_support.h"
#include "sdl2_utils/image_drawing.h"
#include "sdl2_wrapper.h"
#include "software_backend.h"
#include "tiled/tiled_map.h"
#include "window_pixels.h"

// Xlib last: its macros would clash with the headers above.
#include "x_display_support.h"
#undef None
#undef Bool
#undef Status

namespace fs = std::filesystem;
using durmalt::CellPos;
using durmalt::Color;
using durmalt::ImageCanvas;
using durmalt::ImageFlip;
using durmalt::ImageId;
using durmalt::PixelBuffer;
using durmalt::Rect;
using durmalt::RectF;
using durmalt::Sampling;
using durmalt::testing::rgb_difference;
using durmalt::testing::WindowPixels;

namespace {

constexpr Color kBlack{0, 0, 0, 255};
constexpr Color kWhite{255, 255, 255, 255};

/// One canvas under test: `start` clears it to opaque black (or, for the canvases in memory,
/// transparent), `read` finishes the drawing and reads it back.
struct CanvasRow {
  const char* name;
  ImageCanvas* canvas;
  std::function<void()> start;
  std::function<WindowPixels()> read;
};

/// The pixels of the image file at `path`, as the software canvas decodes them.
PixelBuffer decoded(const std::string& path) {
  durmalt::PixelCanvas decoder(1, 1);
  PixelBuffer out;
  EXPECT_TRUE(decoder.read_image(decoder.load_image_file(path, std::nullopt), out)) << path;
  return out;
}

/// Runs `body` over every canvas, each made when its turn comes (one window open at a time).
void for_each_canvas(const std::function<void(const CanvasRow&)>& body) {
  {
    durmalt::testing::SoftwareBackend software;
    software.software.read_image_file = decoded;
    body({"software driver", &software, [&] { software.clear_screen(kBlack); },
          [&]() -> WindowPixels {
            const PixelBuffer shown = software.software.canvas;
            return [shown](int x, int y) { return shown.at(x, y); };
          }});
  }
  {
    durmalt::PixelCanvas pixels(64, 64);
    body({"software canvas", &pixels, [&] { pixels.clear(); },
          [&]() -> WindowPixels {
            const PixelBuffer shown = pixels.pixels();
            return [shown](int x, int y) { return shown.at(x, y); };
          }});
  }
  {
    durmalt::SDL2Wrapper sdl(sdl2_test::kFont);
    body({"SDL2 window", &sdl, [&] { sdl.clear_screen(kBlack); },
          [&] { return durmalt::testing::read_window(sdl); }});
  }
  {
    durmalt::OpenGLWrapper gl;
    body({"OpenGL window", &gl, [&] { gl.clear_screen(kBlack); },
          [&] { return durmalt::testing::read_window(gl); }});
  }
  {
    durmalt::gl::OffscreenCanvas offscreen(64, 64);
    body({"OpenGL offscreen canvas", &offscreen, [&] { offscreen.begin_part(0); },
          [&]() -> WindowPixels {
            offscreen.end_part();
            const PixelBuffer shown = offscreen.pixels();
            return [shown](int x, int y) { return shown.at(x, y); };
          }});
  }
}

/// Runs in a scratch folder of its own, with the test pictures written there.
class SmoothZoomWindowTest : public XDisplayHeldTest {
 protected:
  void SetUp() override {
    fs::current_path(DURMALT_SOURCE_DIR);
    scratch = durmalt::testing::fresh_scratch_folder("durmalt_smooth");
  }
  void TearDown() override { fs::remove_all(scratch); }

  fs::path scratch;
};

/// 8 x 4 pixels: the left half black, the right half white.
PixelBuffer edge_picture() {
  PixelBuffer p(8, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) p.set(x, y, x < 4 ? kBlack : kWhite);
  }
  return p;
}

/// 4 x 4 pixels, each of its own colour.
PixelBuffer patch_picture() {
  PixelBuffer p(4, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      p.set(x, y,
            Color{static_cast<std::uint8_t>(20 + 70 * x), static_cast<std::uint8_t>(30 + 60 * y),
                  static_cast<std::uint8_t>(240 - 35 * (x + y)), 255});
    }
  }
  return p;
}

/// Whether a grey lies strictly between black and white (not within a few levels of either).
bool grey(Color c) { return c.r > 8 && c.r < 247; }

TEST_F(SmoothZoomWindowTest, ScaledEdgeIsGreyOnlyWhenSampledLinearly) {
  const std::string path = (scratch / "edge.png").string();
  const PixelBuffer picture = edge_picture();
  durmalt::write_png(picture, path);
  struct Case {
    const char* name;
    double zoom;
    Sampling sampling;
  };
  const Case cases[] = {
      {"zoom 2, nearest", 2, Sampling::nearest},
      {"zoom 2, linear", 2, Sampling::linear},
      {"zoom 1.5, nearest", 1.5, Sampling::nearest},
      {"zoom 1.5, linear", 1.5, Sampling::linear},
  };
  // What the sampler in software draws: the reference every canvas is held to.
  const auto reference = [&](const Case& c) {
    PixelBuffer r(64, 64);
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) r.set(x, y, kBlack);
    }
    durmalt::draw_pixels(picture, Rect{0, 0, 8, 4}, r, RectF{10, 10, 8 * c.zoom, 4 * c.zoom}, {},
                         1.0, kWhite, c.sampling);
    return r;
  };
  // The reference's own greys where the filter crosses the edge: zoom 2 puts the edge between
  // pixels 17 and 18 of the canvas, which take a quarter and three quarters of the white.
  const PixelBuffer two = reference(cases[1]);
  EXPECT_EQ(two.at(16, 12).r, 0);
  EXPECT_EQ(two.at(17, 12).r, 64);
  EXPECT_EQ(two.at(18, 12).r, 191);
  EXPECT_EQ(two.at(19, 12).r, 255);

  for_each_canvas([&](const CanvasRow& row) {
    const ImageId id = row.canvas->load_image_file(path, std::nullopt);
    for (const Case& c : cases) {
      const std::string what = std::string(row.name) + ", " + c.name;
      const PixelBuffer expected = reference(c);
      row.start();
      row.canvas->set_sampling(c.sampling);
      EXPECT_EQ(row.canvas->sampling(), c.sampling) << what;
      row.canvas->draw_image_rect(id, Rect{0, 0, 8, 4}, RectF{10, 10, 8 * c.zoom, 4 * c.zoom}, {},
                                  1.0);
      row.canvas->set_sampling(Sampling::nearest);
      const WindowPixels shown = row.read();
      // Inside the picture, away from its outermost pixels (where what lies beyond the source
      // is each canvas's own): the reference's colours, and greys exactly where it has them.
      const int last_x = 10 + static_cast<int>(8 * c.zoom) - 2;
      const int last_y = 10 + static_cast<int>(4 * c.zoom) - 2;
      int most = 0;
      int greys = 0;
      for (int y = 12; y < last_y; ++y) {
        for (int x = 12; x < last_x; ++x) {
          const Color s = shown(x, y);
          most = std::max(most, rgb_difference(s, expected.at(x, y)));
          greys += grey(s) ? 1 : 0;
          if (c.sampling == Sampling::nearest) {
            EXPECT_TRUE(s == kBlack || s == kWhite) << what << " at " << x << ", " << y;
          }
        }
      }
      EXPECT_LE(most, c.sampling == Sampling::linear ? 3 : 0) << what;
      const int rows = last_y - 12;
      if (c.sampling == Sampling::linear) {
        EXPECT_GE(greys, rows) << what << ": no grey along the edge";
      } else {
        EXPECT_EQ(greys, 0) << what;
      }
    }
  });
}

TEST_F(SmoothZoomWindowTest, UnscaledOnWholePixelsLinearIsNearest) {
  const std::string path = (scratch / "patch.png").string();
  const PixelBuffer picture = patch_picture();
  durmalt::write_png(picture, path);
  const ImageFlip flips[] = {{}, {true, false, false}, {false, true, true}};
  for_each_canvas([&](const CanvasRow& row) {
    const ImageId id = row.canvas->load_image_file(path, std::nullopt);
    for (const ImageFlip& flip : flips) {
      const std::string what = std::string(row.name) + ", flips " +
                               std::to_string(flip.horizontal) + std::to_string(flip.vertical) +
                               std::to_string(flip.diagonal);
      row.start();
      row.canvas->set_sampling(Sampling::linear);
      row.canvas->draw_image_rect(id, Rect{0, 0, 4, 4}, RectF{11, 13, 4, 4}, flip, 1.0);
      row.canvas->set_sampling(Sampling::nearest);
      const WindowPixels shown = row.read();
      // Every pixel the picture's own, by the flips (whose ties the identity never meets).
      for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
          int u = flip.horizontal ? 3 - x : x;
          int v = flip.vertical ? 3 - y : y;
          if (flip.diagonal) std::swap(u, v);
          EXPECT_EQ(shown(11 + x, 13 + y), picture.at(u, v)) << what << " at " << x << ", " << y;
        }
      }
    }
  });
}

// ---- the smooth zoom of a scene ----

constexpr Color kRed{200, 40, 40, 255};
constexpr Color kBlue{40, 40, 220, 255};
constexpr Color kGreen{40, 200, 40, 255};
constexpr Color kMagenta{255, 0, 255, 255};

/// An 8 x 8 isometric map (cells 8 x 4) of opaque ground tiles, red and green in a checkerboard,
/// whose tileset image has a blue tile between them: drawn apart and filtered, the tiles would
/// show seams and take blue from the image.
fs::path write_ground_map(const fs::path& dir) {
  PixelBuffer tiles(24, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 24; ++x) tiles.set(x, y, x < 8 ? kRed : x < 16 ? kBlue : kGreen);
  }
  durmalt::write_png(tiles, (dir / "ground.png").string());
  std::string cells;
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) {
      cells += (c + r) % 2 == 0 ? "1" : "3";
      if (r < 7 || c < 7) cells += ",";
    }
    cells += "\n";
  }
  const fs::path map = dir / "ground.tmx";
  std::ofstream(map)
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<map version=\"1.8\" orientation=\"isometric\" renderorder=\"right-down\" width=\"8\" "
         "height=\"8\" tilewidth=\"8\" tileheight=\"4\">\n"
         " <tileset firstgid=\"1\" name=\"ground\" tilewidth=\"8\" tileheight=\"4\" "
         "tilecount=\"3\" columns=\"3\">\n"
         "  <image source=\"ground.png\" width=\"24\" height=\"4\"/>\n"
         " </tileset>\n"
         " <layer id=\"1\" name=\"ground\" width=\"8\" height=\"8\">\n"
         "  <data encoding=\"csv\">\n"
      << cells << "</data>\n </layer>\n</map>\n";
  return map;
}

/// The zooms the ground map is drawn at.
constexpr double kGroundZooms[] = {1.0, 1.5, 2.0, 3.0};

/// Draws the ground map through a scene at several zooms, with and without smooth zoom, on
/// `canvas` (cleared to magenta by `clear`), and checks the pixels over its inner cells: sharp,
/// only red and green; smooth, only blends of red and green (no seam of the magenta below, no
/// blue from the tileset image) with some of them between the two; at zoom 1 the same picture
/// either way. Picking answers the same cell either way. Returns the smooth pictures, zoom by
/// zoom, for comparing the canvases.
std::vector<std::vector<Color>> expect_smooth_ground(ImageCanvas& canvas,
                                                     const std::function<void()>& clear,
                                                     const std::function<WindowPixels()>& read,
                                                     const fs::path& map_file,
                                                     const std::string& name) {
  using namespace durmalt::tiled;
  const TiledMap map = load_tiled_map(map_file);
  MapScene scene(map, canvas, {.layers = {.cache_layers = true}});
  const auto [cw, ch] = canvas.canvas_size();
  std::vector<std::vector<Color>> pictures;
  for (const double zoom : kGroundZooms) {
    Camera camera(map_bounds(map), cw, ch);
    camera.set_zoom(zoom);
    camera.scroll(0.4, 0.3);  // not on the picture's centre
    std::vector<Color> sharp;
    for (const bool smooth : {false, true}) {
      const std::string what = name + ", zoom " + std::to_string(zoom) + (smooth ? ", smooth" : "");
      camera.smooth_zoom = smooth;
      clear();
      scene.draw(camera.view(), {});
      const WindowPixels shown = read();
      if (smooth) pictures.emplace_back();
      int inner = 0;
      int between = 0;
      int off_line = 0;
      for (int y = 0; y < ch; ++y) {
        for (int x = 0; x < cw; ++x) {
          const CellPos cell = scene.cell_at(camera.to_map({x, y}));
          const Color c = shown(x, y);
          if (smooth) pictures.back().push_back(c);
          if (zoom == 1) {
            if (smooth) {
              EXPECT_EQ(c, sharp[static_cast<std::size_t>(y * cw + x)]) << what << " " << x;
            } else {
              sharp.push_back(c);
            }
          }
          if (cell.x < 1 || cell.y < 1 || cell.x > 6 || cell.y > 6) continue;
          ++inner;
          // A blend t * red + (1 - t) * green keeps blue at 40 and red + green at 240.
          const bool on_line = std::abs(c.b - 40) <= 3 && std::abs(c.r + c.g - 240) <= 4;
          off_line += on_line ? 0 : 1;
          between += rgb_difference(c, kRed) > 6 && rgb_difference(c, kGreen) > 6 ? 1 : 0;
          if (!on_line && off_line <= 3) {
            ADD_FAILURE() << what << ": " << x << ", " << y << " is " << int{c.r} << " " << int{c.g}
                          << " " << int{c.b};
          }
        }
      }
      EXPECT_EQ(off_line, 0) << what;
      EXPECT_GT(inner, static_cast<int>(300 * zoom * zoom)) << what << ": the map is not shown";
      if (smooth && zoom != 1) {
        EXPECT_GT(between, inner / 20) << what << ": not smoothed";
      } else {
        EXPECT_EQ(between, 0) << what;
      }
      // A point of cell (3, 4)'s tile that no later tile covers (up and left of its middle)
      // picks that tile, with smooth zoom as without.
      const PointF foot = scene.foot_point({3, 4});
      const PointF middle = camera.to_viewport({foot.x - 2, foot.y - 1});
      const PickResult picked =
          scene.pick({static_cast<int>(middle.x), static_cast<int>(middle.y)});
      EXPECT_EQ(picked.kind, PickResult::Kind::Tile) << what;
      EXPECT_EQ(picked.cell, (CellPos{3, 4})) << what;
    }
  }
  return pictures;
}

TEST_F(SmoothZoomWindowTest, SmoothlyZoomedGroundShowsNoSeamOnEveryCanvas) {
  const fs::path map = write_ground_map(scratch);
  constexpr int kW = 800;  // the windows' size
  constexpr int kH = 600;
  std::vector<std::pair<std::string, std::vector<std::vector<Color>>>> pictures;
  {
    durmalt::testing::FakeBackend fake;
    fake.canvas = PixelBuffer(kW, kH);
    const std::string ground = (scratch / "ground.png").string();
    fake.image_files[ground] = decoded(ground);
    const std::string name = "software (the tests' fake)";
    pictures.emplace_back(name, expect_smooth_ground(
                                    fake,
                                    [&] {
                                      for (int y = 0; y < kH; ++y) {
                                        for (int x = 0; x < kW; ++x)
                                          fake.canvas.set(x, y, kMagenta);
                                      }
                                    },
                                    [&]() -> WindowPixels {
                                      const PixelBuffer shown = fake.canvas;
                                      return [shown](int x, int y) { return shown.at(x, y); };
                                    },
                                    map, name));
  }
  {
    durmalt::PixelCanvas pixels(kW, kH);
    PixelBuffer magenta(1, 1);
    magenta.set(0, 0, kMagenta);
    const ImageId under = pixels.image_from_pixels(magenta, -1);
    pictures.emplace_back(
        "software canvas",
        expect_smooth_ground(
            pixels,
            [&] {
              pixels.clear();
              pixels.draw_image_rect(under, Rect{0, 0, 1, 1}, RectF{0, 0, kW, kH}, {}, 1.0);
            },
            [&]() -> WindowPixels {
              const PixelBuffer shown = pixels.pixels();
              return [shown](int x, int y) { return shown.at(x, y); };
            },
            map, "software canvas"));
  }
  {
    durmalt::SDL2Wrapper sdl(sdl2_test::kFont);
    pictures.emplace_back(
        "SDL2 window", expect_smooth_ground(
                           sdl, [&] { sdl.clear_screen(kMagenta); },
                           [&] { return durmalt::testing::read_window(sdl); }, map, "SDL2 window"));
  }
  {
    durmalt::OpenGLWrapper gl;
    pictures.emplace_back("OpenGL window", expect_smooth_ground(
                                               gl, [&] { gl.clear_screen(kMagenta); },
                                               [&] { return durmalt::testing::read_window(gl); },
                                               map, "OpenGL window"));
  }
  // The canvases agree on the smooth pictures, also along the map's outline over the magenta.
  const auto& [reference_name, reference] = pictures.front();
  for (std::size_t row = 1; row < pictures.size(); ++row) {
    const auto& [name, zooms] = pictures[row];
    ASSERT_EQ(zooms.size(), reference.size()) << name;
    for (std::size_t z = 0; z < zooms.size(); ++z) {
      ASSERT_EQ(zooms[z].size(), reference[z].size()) << name;
      int most = 0;
      for (std::size_t i = 0; i < zooms[z].size(); ++i) {
        most = std::max(most, rgb_difference(zooms[z][i], reference[z][i]));
      }
      EXPECT_LE(most, 3) << name << " against " << reference_name << ", zoom " << kGroundZooms[z];
    }
  }
}

}  // namespace
