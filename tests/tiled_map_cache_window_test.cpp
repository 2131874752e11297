// Tiled maps drawn through the layer caches in both backends' windows: every frame of a run of
// views (still, scrolled within the caches, scrolled past them, an animation step, another
// scale) must be the frame drawn without caches, read back from the real renderer, and the
// caches must be drawn again exactly when the view needs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "opengl_wrapper.h"
#include "scene/map_renderer.h"
#include "sdl2_test_support.h"
#include "sdl2_wrapper.h"
#include "tiled/tiled_map.h"
#include "window_pixels.h"

// Xlib last: its macros would clash with the headers above.
#include "x_display_support.h"
#undef None
#undef Bool
#undef Status

namespace fs = std::filesystem;
using durmalt::Color;
using namespace durmalt::tiled;

namespace {

constexpr Color kGround{30, 40, 50, 255};

/// Reads the window back: a function from (x, y) to the pixel's colour.
using Reader = std::function<durmalt::testing::WindowPixels()>;

struct Frame {
  const char* name;
  PointF move;  ///< the origin, from the first frame's, in map pixels
  double scale;
  std::int64_t time_ms;
  std::optional<bool> redraws;  ///< whether some cache must be drawn again (unset: either)
};

/// Draws `map` frame by frame with a cached and an uncached renderer on `backend` and compares
/// the windows they leave.
void expect_cached_frames_are_plain_frames(durmalt::GraphicsBackend& backend, const Reader& read,
                                           const std::string& map_name) {
  const TiledMap map = load_tiled_map(fs::path("tests/maps") / (map_name + ".tmx"));
  MapRenderer cached(map, backend, MapRendererOptions{true, 128});
  MapRenderer plain(map, backend);
  const MapBounds b = map_bounds(map);
  const PointF start{b.left - 150, b.top - 120};
  const bool animated = map_name == "anim";
  const Frame frames[] = {
      {"the first frame", {0, 0}, 2, 0, true},
      {"the same view again", {0, 0}, 2, 0, false},
      {"scrolled by three pixels", {1.5, -1}, 2, 0, false},
      {"scrolled past the caches' margin", {70, 5}, 2, 0, true},
      {"an animation step", {70, 5}, 2, 120, animated},
      {"another scale", {70, 5}, 1, 120, true},
  };
  for (const Frame& f : frames) {
    const MapView view{{start.x + f.move.x, start.y + f.move.y}, f.scale, f.time_ms};
    backend.clear_screen(kGround);
    cached.draw(view);
    const auto with_cache = read();
    if (f.redraws) {
      EXPECT_EQ(cached.caches_redrawn() > 0, *f.redraws) << map_name << ", " << f.name;
    }
    backend.clear_screen(kGround);
    plain.draw(view);
    const auto without = read();
    const auto [w, h] = backend.canvas_size();
    int most = 0;
    std::size_t drawn = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const Color a = with_cache(x, y);
        const Color p = without(x, y);
        most = std::max({most, std::abs(a.r - p.r), std::abs(a.g - p.g), std::abs(a.b - p.b)});
        drawn += !(p == kGround);
      }
    }
    // Opaque pixels are exact; partly transparent ones may round a level or two differently.
    EXPECT_LE(most, 2) << map_name << ", " << f.name;
    EXPECT_GT(drawn, 2000u) << map_name << ", " << f.name << ": the map is not in the window";
  }
}

const char* const kMaps[] = {"layers", "anim", "sheet", "objects", "backdrops"};

/// Runs in the source tree, where the backends find their font and the maps their art.
class TiledMapCacheWindowTest : public XDisplayHeldTest {
 protected:
  void SetUp() override { fs::current_path(DURMALT_SOURCE_DIR); }
};

TEST_F(TiledMapCacheWindowTest, Sdl2WindowShowsTheUncachedPicture) {
  durmalt::SDL2Wrapper sdl(sdl2_test::kFont);
  const Reader read = [&] { return durmalt::testing::read_window(sdl); };
  for (const char* name : kMaps) expect_cached_frames_are_plain_frames(sdl, read, name);
}

TEST_F(TiledMapCacheWindowTest, OpenGLWindowShowsTheUncachedPicture) {
  durmalt::OpenGLWrapper gl;
  const Reader read = [&] { return durmalt::testing::read_window(gl); };
  for (const char* name : kMaps) expect_cached_frames_are_plain_frames(gl, read, name);
}

}  // namespace
