// Cell marks drawn through views of every zoom and scroll onto the fake backend's canvas (the
// drawing rule of every canvas): the pixels of the cell and no others, an outline whose width
// does not grow with the zoom, a closed outline round a fill.
#include "scene/cell_marker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "fake_backend.h"
#include "pixel_buffer.h"
#include "projection.h"

using durmalt::CellMarker;
using durmalt::CellMarkStyle;
using durmalt::CellPos;
using durmalt::Color;
using durmalt::Projection;
using durmalt::ScreenPos;
using durmalt::ViewPlacement;
using durmalt::testing::FakeBackend;

namespace {

constexpr Color kOutline{250, 40, 40, 255};
constexpr Color kFill{40, 200, 60, 255};
constexpr Color kClear{0, 0, 0, 0};

struct View {
  const char* name;
  double scale;
  durmalt::PointF origin;  ///< the map point at the canvas's top-left corner
  CellPos cell;
  double width;  ///< the outline's
};

const View kViews[] = {
    {"zoom 1", 1, {0, 0}, {2, 1}, 1},
    {"zoom 0.5, scrolled", 0.5, {-40, -10}, {3, 3}, 1},
    {"zoom 1.37, between pixels", 1.37, {13.25, 7.5}, {2, 2}, 1},
    {"zoom 3.3, a thick outline", 3.3, {60, 30}, {2, 1}, 2.5},
    {"zoom 4, past the canvas's edge", 4, {100, 30}, {2, 1}, 1},
};

/// A 32 x 16 grid whose cell (0, 0) has its top corner at map point (96, 0), seen through `v`.
Projection projection(const View& v) {
  return Projection(64, 32, {96, 0}, ViewPlacement{v.origin, v.scale, {0, 0}});
}

TEST(CellMarker, MarksExactlyTheCellsPixelsWithAnOutlineOfTheSameWidthAtEveryZoom) {
  for (const View& v : kViews) {
    SCOPED_TRACE(v.name);
    FakeBackend fake;
    fake.canvas = durmalt::PixelBuffer(320, 200);
    CellMarker marker(fake);
    const Projection p = projection(v);
    marker.draw(p, v.cell, CellMarkStyle{kOutline, v.width, kFill});

    int marked = 0;
    for (int y = 0; y < fake.canvas.height; ++y) {
      int first = -1;  // the row's first and last pixel of the cell
      int last = -1;
      for (int x = 0; x < fake.canvas.width; ++x) {
        const bool in_cell = p.cell_at_pixel({x, y}) == v.cell;
        const Color got = fake.canvas.at(x, y);
        ASSERT_EQ(got != kClear, in_cell) << "at " << x << ", " << y;
        if (!in_cell) continue;
        ASSERT_TRUE(got == kOutline || got == kFill) << "at " << x << ", " << y;
        if (first < 0) first = x;
        last = x;
        ++marked;
      }
      // Closed: the row's ends are outline, unless the canvas cuts the cell there.
      if (first > 0) {
        EXPECT_EQ(fake.canvas.at(first, y), kOutline) << "row " << y;
      }
      if (last >= 0 && last < fake.canvas.width - 1) {
        EXPECT_EQ(fake.canvas.at(last, y), kOutline) << "row " << y;
      }
    }
    EXPECT_GT(marked, 0);

    // The outline across the top corner, in the column through the centre: the width over the
    // cosine of the edge's slope (sqrt(1.25) for a 2:1 diamond), within a pixel, at any zoom.
    const durmalt::PointF centre =
        p.map_to_viewport(p.cell_to_map({v.cell.x + 0.5, v.cell.y + 0.5}));
    const int cx = static_cast<int>(std::floor(centre.x));
    int top = 0;
    while (top < fake.canvas.height && fake.canvas.at(cx, top) == kClear) ++top;
    if (top == 0) continue;  // the canvas cuts the top corner off
    int run = 0;
    while (fake.canvas.at(cx, top + run) == kOutline) ++run;
    const double want = v.width * std::sqrt(1.25);
    EXPECT_GE(run, want - 1) << "outline " << run << " pixels thick";
    EXPECT_LE(run, want + 1) << "outline " << run << " pixels thick";
    EXPECT_EQ(fake.canvas.at(cx, static_cast<int>(std::floor(centre.y))), kFill) << "the centre";
  }
}

TEST(CellMarker, ClearPartsAreLeftOutAndACellOffTheCanvasDrawsNothing) {
  const View& v = kViews[0];
  const Projection p = projection(v);
  const durmalt::PointF centre = p.map_to_viewport(p.cell_to_map({2.5, 1.5}));
  const ScreenPos middle{static_cast<int>(centre.x), static_cast<int>(centre.y)};
  const struct {
    const char* name;
    CellMarkStyle style;
    CellPos cell;
    Color at_middle;
    bool draws;
  } cases[] = {
      {"outline only", {kOutline, 1, kClear}, {2, 1}, kClear, true},
      {"fill only", {kClear, 1, kFill}, {2, 1}, kFill, true},
      {"both clear", {kClear, 1, kClear}, {2, 1}, kClear, false},
      {"a cell off the canvas", {kOutline, 1, kFill}, {40, -30}, kClear, false},
  };
  for (const auto& c : cases) {
    FakeBackend fake;
    fake.canvas = durmalt::PixelBuffer(320, 200);
    CellMarker marker(fake);
    marker.draw(p, c.cell, c.style);
    EXPECT_EQ(fake.canvas.at(middle.x, middle.y), c.at_middle) << c.name;
    int marked = 0;
    for (int y = 0; y < fake.canvas.height; ++y) {
      for (int x = 0; x < fake.canvas.width; ++x) marked += fake.canvas.at(x, y) != kClear ? 1 : 0;
    }
    EXPECT_EQ(marked > 0, c.draws) << c.name;
  }
}

TEST(CellMarker, ATranslucentFillBlendsOverTheCanvas) {
  const Projection p = projection(kViews[0]);
  FakeBackend fake;
  fake.canvas = durmalt::PixelBuffer(320, 200);
  for (int y = 0; y < fake.canvas.height; ++y) {
    for (int x = 0; x < fake.canvas.width; ++x) fake.canvas.set(x, y, Color{0, 0, 200, 255});
  }
  CellMarker marker(fake);
  marker.draw(p, {2, 1}, CellMarkStyle{kClear, 1, Color{255, 255, 255, 128}});
  const durmalt::PointF centre = p.map_to_viewport(p.cell_to_map({2.5, 1.5}));
  const Color got = fake.canvas.at(static_cast<int>(centre.x), static_cast<int>(centre.y));
  EXPECT_NEAR(got.r, 128, 2);
  EXPECT_NEAR(got.b, 228, 2);
  EXPECT_EQ(got.a, 255);
}

}  // namespace
