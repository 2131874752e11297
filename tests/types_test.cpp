// The built-in map, UTF-8 lower-casing and the arithmetic helpers.
#include "types.h"

#include <gtest/gtest.h>

#include <string>

namespace durmalt {
namespace {

// The map is indexed map[y][x], row first. Exactly four cells are walls, using tile
// "landscapeTiles_066"; every other cell uses "landscapeTiles_067", and no cell has an occlusion
// value.
TEST(BuiltinMap, EightRowsOfTenWithFourWalls) {
  const Map map = builtin_map();
  ASSERT_EQ(map.size(), 8u);
  int cells = 0;
  int walls = 0;
  for (std::size_t y = 0; y < map.size(); ++y) {
    ASSERT_EQ(map[y].size(), 10u) << "row " << y;
    for (std::size_t x = 0; x < map[y].size(); ++x) {
      const MapCell& cell = map[y][x];
      ++cells;
      const bool is_wall =
          (x == 0 && y == 2) || (x == 5 && y == 2) || (x == 9 && y == 3) || (x == 9 && y == 7);
      // Puts the cell's coordinates into any failure reported below it in this iteration.
      SCOPED_TRACE("cell (" + std::to_string(x) + ", " + std::to_string(y) + ")");
      EXPECT_EQ(cell.wall, is_wall);
      EXPECT_EQ(cell.tile, is_wall ? "landscapeTiles_066" : "landscapeTiles_067");
      EXPECT_FALSE(cell.occlusion.has_value());
      walls += cell.wall ? 1 : 0;
    }
  }
  EXPECT_EQ(cells, 80);
  EXPECT_EQ(walls, 4);
}

// Each call returns an independent Map, so editing one result leaves later calls unchanged.
TEST(BuiltinMap, EveryCallGivesAFreshCopy) {
  Map first = builtin_map();
  first[0][0].occlusion = 0.5;
  first[0][0].tile = "changed";
  const Map second = builtin_map();
  EXPECT_FALSE(second[0][0].occlusion.has_value());
  EXPECT_EQ(second[0][0].tile, "landscapeTiles_067");
}

struct LowerCase {
  const char* name;
  std::string input;
  std::string expected;
};

// Each case lowers a whole string. Letters encoded in one to four bytes are lowered. Bytes that
// are not valid UTF-8 (invalid, truncated, overlong, surrogate or stray continuation) are copied
// unchanged, while the letters around them are still lowered. The result may be shorter than the
// input: the three-byte capital sharp s becomes two bytes.
class ToLowerUtf8 : public testing::TestWithParam<LowerCase> {};

TEST_P(ToLowerUtf8, LowersEveryLetterAndKeepsTheRest) {
  EXPECT_EQ(to_lower_utf8(GetParam().input), GetParam().expected);
}

// The lambda names each generated test after its case's name field, so every name must be unique
// and a valid identifier.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToLowerUtf8,
    testing::Values(LowerCase{"Empty", "", ""},
                    LowerCase{"AsciiKeyString", "KEYDOWN:Left Shift", "keydown:left shift"},
                    LowerCase{"DigitsAndPunctuationKept", "F12:[]-=;", "f12:[]-=;"},
                    LowerCase{"LatinOneUmlauts", "\xC3\x84\xC3\x96\xC3\x9C",
                              "\xC3\xA4\xC3\xB6\xC3\xBC"},
                    LowerCase{"GreekSigma", "\xCE\xA3", "\xCF\x83"},
                    LowerCase{"Cyrillic", "\xD0\x96", "\xD0\xB6"},
                    LowerCase{"CapitalSharpSThreeBytes", "\xE1\xBA\x9E", "\xC3\x9F"},
                    LowerCase{"DeseretFourBytes", "\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},
                    LowerCase{"AlreadyLowerNonAscii", "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
                    LowerCase{"InvalidByteKept",
                              "A\xFF"
                              "B",
                              "a\xFF"
                              "b"},
                    LowerCase{"TruncatedSequenceKept", "Q\xC3", "q\xC3"},
                    LowerCase{"OverlongFormKept", "\xC0\xAFX", "\xC0\xAFx"},
                    LowerCase{"EncodedSurrogateKept", "\xED\xA0\x80Z", "\xED\xA0\x80z"},
                    LowerCase{"StrayContinuationKept", "\x80\xC3\x84", "\x80\xC3\xA4"}),
    [](const testing::TestParamInfo<LowerCase>& info) { return info.param.name; });

// floor_div rounds towards negative infinity, and floor_mod gives the matching remainder in [0, b)
// for b > 0. For example, -800 / 132 gives -7 with remainder 124, since -7 * 132 + 124 = -800. A
// negative divisor is checked only for the quotient: 7 / -2 gives -4.
TEST(FloorDiv, RoundsTowardsNegativeInfinity) {
  struct Case {
    int a, b, quotient, remainder;
  };
  const Case cases[] = {{7, 2, 3, 1},   {-7, 2, -4, 1}, {-131, 2, -66, 1}, {-800, 132, -7, 124},
                        {-4, 2, -2, 0}, {0, 5, 0, 0},   {-1, 10, -1, 9},   {-11, 10, -2, 9},
                        {23, 10, 2, 3}, {7, -2, -4, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(floor_div(c.a, c.b), c.quotient) << c.a << " / " << c.b;
    if (c.b > 0) {
      EXPECT_EQ(floor_mod(c.a, c.b), c.remainder) << c.a << " mod " << c.b;
    }
  }
}

// Exact halves round to the even neighbour, negative ones included: 2.5 gives 2, 3.5 gives 4 and
// -2.5 gives -2. Other values round to the nearest integer, so 80.6 gives 81 and 2.4999 gives 2.
TEST(RoundHalfEven, TiesGoToTheEvenInteger) {
  struct Case {
    double value, rounded;
  };
  const Case cases[] = {{2.5, 2.0},   {3.5, 4.0},   {0.5, 0.0},   {1.5, 2.0},    {-2.5, -2.0},
                        {12.4, 12.0}, {80.6, 81.0}, {400, 400.0}, {2.4999, 2.0}, {0.0, 0.0}};
  for (const Case& c : cases) EXPECT_EQ(round_half_even(c.value), c.rounded) << c.value;
}

// The delay is the 50 ms target minus the frame time rounded half to even, never below 0 or above
// the target. For example, 2.5 rounds to 2, giving 48; 75 gives 0 rather than -25; and -3 gives 50
// rather than 53.
TEST(FrameDelayMs, SleepsForTheRestOfTheTarget) {
  struct Case {
    const char* name;
    double frame_time;
    int delay;
  };
  const Case cases[] = {{"one and a half rounds up to 2", 1.5, 48},
                        {"two and a half rounds down to 2", 2.5, 48},
                        {"49.5 rounds to 50", 49.5, 0},
                        {"0.5 rounds to 0", 0.5, 50},
                        {"10.2", 10.2, 40},
                        {"exactly the target", 50.0, 0},
                        {"beyond the target", 75.0, 0},
                        {"nothing measured", 0.0, 50},
                        {"negative reading", -3.0, 50}};
  for (const Case& c : cases) EXPECT_EQ(frame_delay_ms(c.frame_time, 50), c.delay) << c.name;
}

}  // namespace
}  // namespace durmalt
