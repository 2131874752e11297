// Where tiles and the cursor outline land on screen: the ordinary placement both backends draw
// with, and extreme pointers, view offsets and tile sizes that once overflowed (the sanitizer
// build runs these rows with overflow checks).
#include "screen_placement.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace durmalt {

// These PrintTo overloads sit in durmalt beside Rect and CellPos, so gtest finds them by
// argument-dependent lookup and failed EXPECT_EQ messages show coordinates instead of raw bytes.
void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
}
void PrintTo(const CellPos& c, std::ostream* os) { *os << "cell (" << c.x << ", " << c.y << ")"; }

namespace {

// Every row uses cell size 132, so the expected pixels come from its half, 66, and its quarter,
// 33, added to the offsets.
IsometricGeometry view(int offset_x, int offset_y) {
  IsometricGeometry g;
  g.cell_size = 132;
  g.view_offset_x = offset_x;
  g.view_offset_y = offset_y;
  return g;
}

TEST(PointerCell, IsTheInverseTransformOfTheShiftedPointer) {
  const struct {
    const char* name;
    int offset_x;
    int offset_y;
    ScreenPos pointer;
    // The rows show the shift saturating: x gains offset_x and y loses offset_y, so (140, 310)
    // with offsets (400, 200) becomes (540, 110), and INT_MIN - 200 stays INT_MIN.
    ScreenPos shifted;  // what inv_iso_transform is given
  } cases[] = {
      {"ordinary", 400, 200, {140, 310}, {540, 110}},
      {"x at the int limit", 400, 200, {INT_MAX, 0}, {INT_MAX, -200}},
      {"y at the int limit, offset below", 400, 200, {0, INT_MIN}, {400, INT_MIN}},
      {"scrolled far", INT_MIN + 5, INT_MAX - 3, {-10, -10}, {INT_MIN, INT_MIN}},
      {"both limits", -1, 1, {INT_MIN, INT_MIN}, {INT_MIN, INT_MIN}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const IsometricGeometry g = view(c.offset_x, c.offset_y);
    EXPECT_EQ(pointer_cell(g, c.pointer), g.inv_iso_transform(c.shifted.x, c.shifted.y));
  }
  // The pointer far right of the view gives a cell far right of it, not one wrapped round to
  // the left.
  const IsometricGeometry g = view(400, 200);
  const CellPos far_right = pointer_cell(g, {INT_MAX, 0});
  // The difference is taken in 64 bits so the check itself cannot overflow; a wrapped cell would
  // give a small or negative value here.
  EXPECT_GT(std::int64_t{far_right.x} - far_right.y, 30'000'000);
}

TEST(CursorOutline, IsTheCellsDiamondOrNothingWhenNoPixelShows) {
  const IsometricGeometry g = view(400, 200);
  // Cell (0, 0) sits at iso (400, 200): left corner (400, 266), right corner (532, 266).
  const auto outline = cursor_outline(g, {0, 0}, 800, 600);
  ASSERT_TRUE(outline.has_value());
  // The diamond runs left, bottom, right, top and repeats the left corner to close the line: 266
  // is 200 + 66, and 299 and 233 are 266 plus and minus 33.
  EXPECT_EQ(
      *outline,
      (std::array<ScreenPos, 5>{{{400, 266}, {466, 299}, {532, 266}, {466, 233}, {400, 266}}}));

  const struct {
    const char* name;
    IsometricGeometry view;
    CellPos cell;
    // Each row moves one corner of cell (0, 0) across an edge of the 800 x 600 area: at view(-132,
    // 0) the right corner lands at x 0, which shows, and at view(-133, 0) it lands at -1, which
    // does not.
    bool shown;
  } cases[] = {
      {"right corner on the first column", view(-132, 0), {0, 0}, true},
      {"right corner one left of the area", view(-133, 0), {0, 0}, false},
      {"left corner on the last column", view(799, 0), {0, 0}, true},
      {"left corner past the last column", view(800, 0), {0, 0}, false},
      {"bottom corner on the first row", view(0, -99), {0, 0}, true},
      {"bottom corner above the area", view(0, -100), {0, 0}, false},
      {"top corner past the last row", view(0, 567), {0, 0}, false},
      {"cell of a pointer at the int limit", view(400, 200),
       pointer_cell(view(400, 200), {INT_MAX, 0}), false},
      {"cell beyond int pixels", view(INT_MAX, INT_MAX), {INT_MAX, INT_MIN}, false},
      {"lowest cell, lowest offsets", view(INT_MIN, INT_MIN), {INT_MIN, INT_MIN}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cursor_outline(c.view, c.cell, 800, 600).has_value(), c.shown);
  }
}

TEST(TileDestination, PutsTheBottomHalfACellBelowTheCellOrNowhere) {
  const struct {
    const char* name;
    IsometricGeometry view;
    Rect tile;
    CellPos cell;
    // The tile's bottom edge sits at iso_y + 66 and its left edge at iso_x, so the 99-pixel demo
    // tile has its top at 266 - 99 = 167.
    std::optional<Rect> place;
  } cases[] = {
      // iso (400, 200) for cell (0, 0); bottom edge at 266.
      {"demo tile", view(400, 200), {0, 0, 132, 99}, {0, 0}, Rect{400, 167, 132, 99}},
      {"cell (2, 1)", view(400, 200), {5, 5, 10, 20}, {2, 1}, Rect{466, 345, 10, 20}},
      {"zero width", view(400, 200), {0, 0, 0, 99}, {0, 0}, std::nullopt},
      {"negative height", view(400, 200), {0, 0, 132, -99}, {0, 0}, std::nullopt},
      // Top edge 66 - 2147483000 - 1000 lies below INT_MIN; so does the whole tile lie above.
      {"tall tile after scrolling up",
       view(400, -1000),
       {0, 0, 8, 2147483000},
       {0, 0},
       std::nullopt},
      {"tall tile whose top still fits",
       view(400, 1000),
       {0, 0, 8, 2147483000},
       {0, 0},
       Rect{400, -2147481934, 8, 2147483000}},
      {"left edge beyond int", view(INT_MAX, 0), {0, 0, 8, 8}, {10, 0}, std::nullopt},
      {"cell far down", view(0, INT_MAX - 100), {0, 0, 8, 8}, {INT_MAX, INT_MAX}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // In the row whose top still fits, the top is 1000 + 66 - 2147483000 = -2147481934, which is
    // still an int, so a rect is returned.
    EXPECT_EQ(tile_destination(c.view, c.tile, c.cell.x, c.cell.y), c.place);
  }
}

TEST(ShadeLevel, TruncatesTheUnshadedShareAndClampsWithNaNAsBlack) {
  struct Case {
    const char* name;
    double occlusion;
    // 0.8 gives 50 and not 51 because 1 - 0.8 in double is slightly below 0.2, so 255 times it
    // falls just short of 51 before truncation.
    int level;
  };
  const Case cases[] = {{"none", 0.0, 255},
                        {"0.2", 0.2, 204},
                        {"0.5_truncates", 0.5, 127},
                        {"0.8_truncates_to_50", 0.8, 50},
                        {"whole", 1.0, 0},
                        {"negative_clamps", -0.5, 255},
                        {"above_one_clamps", 1.5, 0},
                        {"minus_infinity", -std::numeric_limits<double>::infinity(), 255},
                        {"infinity", std::numeric_limits<double>::infinity(), 0},
                        {"nan", std::nan(""), 0}};
  // The name is streamed into the failure message, so a failing row is named without SCOPED_TRACE.
  for (const Case& c : cases) EXPECT_EQ(shade_level(c.occlusion), c.level) << c.name;
}

}  // namespace
}  // namespace durmalt
