// The cases every ImageCanvas is held to: one small picture drawn shifted, flipped, turned,
// scaled and blended, with the pixels each draw must give written out by hand.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "image_canvas.h"
#include "pixel_buffer.h"

namespace durmalt::testing {

/// The test picture is 4 x 2 pixels, named by letters: row 0 "abcd", row 1 "efgh".
inline Color letter_color(char letter) {
  const int i = letter - 'a';
  const int x = i % 4;
  const int y = i / 4;
  return Color{static_cast<std::uint8_t>(30 + 60 * x), static_cast<std::uint8_t>(60 + 120 * y),
               static_cast<std::uint8_t>(220 - 50 * x), 255};
}

/// The test picture as a PixelBuffer.
inline PixelBuffer letter_picture() {
  PixelBuffer p(4, 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) p.set(x, y, letter_color(static_cast<char>('a' + y * 4 + x)));
  }
  return p;
}

/// One draw (or a few) and the canvas it must leave. In `expected`, row 0 is canvas row 0 and
/// column 0 canvas column 0: '.' is the untouched background, a lower-case letter that pixel of
/// the picture, an upper-case one that pixel drawn at opacity 0.5.
struct DrawCase {
  const char* name;
  struct Draw {
    Rect source;
    RectF dest;
    ImageFlip flip;
    double opacity = 1;
  };
  std::vector<Draw> draws;
  std::vector<std::string> expected;
};

inline const std::vector<DrawCase>& draw_cases() {
  const ImageFlip none{};
  const ImageFlip h{true, false, false};
  const ImageFlip v{false, true, false};
  const ImageFlip d{false, false, true};
  static const std::vector<DrawCase> cases = {
      {"whole picture, unscaled, moved by (1, 1)",
       {{{0, 0, 4, 2}, {1, 1, 4, 2}, none}},
       {"......", ".abcd.", ".efgh.", "......"}},
      {"part of it mirrored left to right",
       {{{1, 0, 3, 2}, {1, 1, 3, 2}, h}},
       {".....", ".dcb.", ".hgf.", "....."}},
      {"mirrored top to bottom",
       {{{0, 0, 4, 2}, {1, 1, 4, 2}, v}},
       {"......", ".efgh.", ".abcd.", "......"}},
      {"diagonal: x and y swapped",
       {{{0, 0, 3, 2}, {1, 1, 2, 3}, d}},
       {"....", ".ae.", ".bf.", ".cg.", "...."}},
      {"diagonal and left-right: a quarter turn clockwise",
       {{{0, 0, 3, 2}, {1, 1, 2, 3}, {true, false, true}}},
       {"....", ".ea.", ".fb.", ".gc.", "...."}},
      {"diagonal and top-bottom: a quarter turn anticlockwise",
       {{{0, 0, 3, 2}, {1, 1, 2, 3}, {false, true, true}}},
       {"....", ".cg.", ".bf.", ".ae.", "...."}},
      {"all three flips",
       {{{0, 0, 3, 2}, {1, 1, 2, 3}, {true, true, true}}},
       {"....", ".gc.", ".fb.", ".ea.", "...."}},
      {"twice as large",
       {{{1, 0, 2, 2}, {1, 1, 4, 4}, none}},
       {"......", ".bbcc.", ".bbcc.", ".ffgg.", ".ffgg.", "......"}},
      {"half as large: a centre between two pixels takes the first",
       {{{0, 0, 4, 2}, {1, 1, 2, 1}, none}},
       {"....", ".ac.", "...."}},
      {"half as large and mirrored: between two pixels the source's first is taken",
       {{{0, 0, 4, 2}, {1, 1, 2, 1}, {true, true, false}}},
       {"....", ".ca.", "...."}},
      {"half as large and transposed",
       {{{0, 0, 4, 2}, {1, 1, 1, 2}, {false, false, true}}},
       {"...", ".a.", ".c.", "..."}},
      {"starting half a pixel in: the first centre past the edge is covered",
       {{{0, 0, 4, 1}, {0.5, 1, 4, 1}, none}},
       {"......", ".abcd.", "......"}},
      {"neighbours at three quarters: no gap, no overlap",
       {{{0, 0, 4, 1}, {0, 1, 3, 1}, none}, {{0, 0, 4, 1}, {3, 1, 3, 1}, none}},
       {".......", "abdabd.", "......."}},
      {"opacity 0.5", {{{0, 0, 2, 1}, {1, 1, 2, 1}, none, 0.5}}, {"....", ".AB.", "...."}},
      {"nothing for a source outside the picture or an empty dest",
       {{{3, 0, 2, 1}, {1, 1, 2, 1}, none}, {{0, 0, 2, 1}, {1, 1, 0, 1}, none}},
       {"....", "....", "...."}},
  };
  return cases;
}

/// Draws one case's draws with `draw`.
inline void run_case(
    const DrawCase& c,
    const std::function<void(const Rect&, const RectF&, ImageFlip, double)>& draw) {
  for (const DrawCase::Draw& d : c.draws) draw(d.source, d.dest, d.flip, d.opacity);
}

/// Draws one case through a target image of `canvas`: into `target` (at least 9 x 9 pixels,
/// cleared first, every dest moved one pixel right and down), then the target's part
/// (1, 1, 8, 8) onto the canvas at (0, 0) with `opacity`. `between` runs when the drawing has
/// gone back to the canvas, before the target is drawn onto it. At opacity 1 the canvas must
/// then show what drawing the case onto it directly shows.
inline void run_case_through_target(const DrawCase& c, ImageCanvas& canvas, ImageId image,
                                    ImageId target, double opacity = 1,
                                    const std::function<void()>& between = {}) {
  canvas.clear_target(target);
  canvas.draw_into(target);
  run_case(c, [&](const Rect& s, const RectF& d, ImageFlip f, double o) {
    canvas.draw_image_rect(image, s, RectF{d.x + 1, d.y + 1, d.w, d.h}, f, o);
  });
  canvas.draw_into(-1);
  if (between) between();
  canvas.draw_image_rect(target, Rect{1, 1, 8, 8}, RectF{0, 0, 8, 8}, ImageFlip{}, opacity);
}

/// The first case ("abcd" over "efgh" at (1, 1)) as drawing its target at opacity 0.5 must
/// leave the canvas.
inline DrawCase half_opaque_target_case() {
  DrawCase c = draw_cases().front();
  c.name = "the picture's target drawn at opacity 0.5";
  c.expected = {"......", ".ABCD.", ".EFGH.", "......"};
  return c;
}

/// Checks the canvas read back through `at` against the case's grid over `background`; every
/// channel within `tolerance` (opaque pixels exactly unless a canvas blends differently).
inline void expect_case(const DrawCase& c, const std::function<Color(int, int)>& at,
                        Color background, int tolerance) {
  for (std::size_t y = 0; y < c.expected.size(); ++y) {
    for (std::size_t x = 0; x < c.expected[y].size(); ++x) {
      const char e = c.expected[y][x];
      Color want = background;
      if (e >= 'a' && e <= 'h') want = letter_color(e);
      if (e >= 'A' && e <= 'H') {
        const Color s = letter_color(static_cast<char>(e - 'A' + 'a'));
        const double bg_a = background.a / 255.0;
        const double out_a = 0.5 + bg_a * 0.5;
        const auto mix = [&](int sc, int bc) {
          return static_cast<std::uint8_t>(std::lround((sc * 0.5 + bc * bg_a * 0.5) / out_a));
        };
        want = Color{mix(s.r, background.r), mix(s.g, background.g), mix(s.b, background.b),
                     static_cast<std::uint8_t>(std::lround(out_a * 255))};
      }
      const Color got = at(static_cast<int>(x), static_cast<int>(y));
      const bool close =
          std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
          std::abs(got.b - want.b) <= tolerance && std::abs(got.a - want.a) <= tolerance;
      EXPECT_TRUE(close) << c.name << ": pixel (" << x << ", " << y << ") is (" << int{got.r}
                         << ", " << int{got.g} << ", " << int{got.b} << ", " << int{got.a}
                         << "), expected '" << e << "' (" << int{want.r} << ", " << int{want.g}
                         << ", " << int{want.b} << ", " << int{want.a} << ")";
    }
  }
}

}  // namespace durmalt::testing
