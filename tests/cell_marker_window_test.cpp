// Cell marks in both backends' windows, read back from the real renderer: through views of
// several zooms and scrolls, every pixel is the one the software canvas draws (ImageCanvas's
// rule), to a level or two of rounding where the fill is blended.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "opengl_wrapper.h"
#include "pixel_buffer.h"
#include "projection.h"
#include "scene/cell_marker.h"
#include "sdl2_test_support.h"
#include "sdl2_utils/image_drawing.h"
#include "sdl2_wrapper.h"
#include "window_pixels.h"

// Xlib last: its macros would clash with the headers above.
#include "x_display_support.h"
#undef None
#undef Bool
#undef Status

using durmalt::CellMarker;
using durmalt::CellMarkStyle;
using durmalt::CellPos;
using durmalt::Color;
using durmalt::PixelBuffer;
using durmalt::Projection;
using durmalt::ViewPlacement;

namespace {

constexpr Color kBack{30, 40, 50, 255};
constexpr Color kOutline{250, 220, 40, 255};

/// Reads the window back: a function from (x, y) to the pixel's colour.
using Reader = std::function<durmalt::testing::WindowPixels()>;

/// `c` (premultiplied, as PixelBuffer keeps it) over kBack.
Color over_back(const PixelBuffer& p, int x, int y) {
  const std::uint8_t* px = &p.rgba[(static_cast<std::size_t>(y) * p.width + x) * 4];
  const auto mix = [&](int k, int back) {
    return static_cast<std::uint8_t>(px[k] + (back * (255 - px[3]) + 127) / 255);
  };
  return Color{mix(0, kBack.r), mix(1, kBack.g), mix(2, kBack.b), 255};
}

void expect_marks(durmalt::ImageCanvas& window, const std::function<void()>& clear,
                  const Reader& read) {
  const struct {
    const char* name;
    ViewPlacement view;
    CellPos cell;
    CellMarkStyle style;
  } shots[] = {
      {"zoom 1, an outline", {{0, 0}, 1, {0, 0}}, {3, 2}, {kOutline, 1, Color{0, 0, 0, 0}}},
      {"zoom 2.5 between pixels, outline and fill",
       {{40.3, 20.7}, 2.5, {0, 0}},
       {3, 2},
       {kOutline, 2, Color{255, 255, 255, 100}}},
      {"zoom 0.5, scrolled, a fill",
       {{-200, -50}, 0.5, {0, 0}},
       {5, 5},
       {Color{0, 0, 0, 0}, 1, Color{200, 30, 30, 255}}},
  };
  const auto [w, h] = window.canvas_size();
  CellMarker on_window(window);
  durmalt::PixelCanvas soft(w, h);
  CellMarker on_soft(soft);
  for (const auto& shot : shots) {
    const Projection p(64, 32, {256, 0}, shot.view);
    clear();
    on_window.draw(p, shot.cell, shot.style);
    const auto shown = read();
    soft.clear();
    on_soft.draw(p, shot.cell, shot.style);
    int most = 0;
    std::size_t marked = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const Color want = over_back(soft.pixels(), x, y);
        const Color got = shown(x, y);
        most = std::max(most, durmalt::testing::rgb_difference(got, want));
        marked += !(got == kBack);
        // Marked only where the cell is.
        if (!(want == kBack) && !(p.cell_at_pixel({x, y}) == shot.cell)) {
          ADD_FAILURE() << shot.name << ": the software picture is off at " << x << ", " << y;
          return;
        }
      }
    }
    EXPECT_LE(most, 2) << shot.name;
    EXPECT_GT(marked, 100u) << shot.name << ": no mark in the window";
  }
}

/// Runs in the source tree, where the backends find their font.
class CellMarkerWindowTest : public XDisplayHeldTest {
 protected:
  void SetUp() override { std::filesystem::current_path(DURMALT_SOURCE_DIR); }
};

TEST_F(CellMarkerWindowTest, Sdl2WindowShowsTheMarksOfTheSoftwareCanvas) {
  durmalt::SDL2Wrapper sdl(sdl2_test::kFont);
  expect_marks(
      sdl, [&] { sdl.clear_screen(kBack); }, [&] { return durmalt::testing::read_window(sdl); });
}

TEST_F(CellMarkerWindowTest, OpenGLWindowShowsTheMarksOfTheSoftwareCanvas) {
  durmalt::OpenGLWrapper gl;
  expect_marks(
      gl, [&] { gl.clear_screen(kBack); }, [&] { return durmalt::testing::read_window(gl); });
}

}  // namespace
