// The drawing rule of ImageCanvas in software: on a bare PixelBuffer, through the fake backend
// that the engine's tests draw into, and through the in-memory SDL2 canvas with real files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "errors.h"
#include "fake_backend.h"
#include "image_draw_cases.h"
#include "pixel_buffer.h"
#include "sdl2_utils/image_drawing.h"

namespace fs = std::filesystem;
using durmalt::Color;
using durmalt::ImageFlip;
using durmalt::PixelBuffer;
using durmalt::Rect;
using durmalt::RectF;
using durmalt::testing::draw_cases;
using durmalt::testing::DrawCase;
using durmalt::testing::expect_case;
using durmalt::testing::letter_picture;
using durmalt::testing::run_case;

namespace {

constexpr Color kTransparent{0, 0, 0, 0};

// A scratch folder for one test. The constructor creates it and the destructor removes it with
// everything in it. The name joins the running test's name and the process id, so the same test
// run in two processes at once gets two folders.
class TempFolder {
 public:
  TempFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = fs::temp_directory_path() /
            ("durmalt_pixels_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
    fs::create_directories(path_);
  }
  ~TempFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor, where a
    // throw during unwinding would end the program.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  // Only builds the path inside the folder; nothing is created on disk until something writes
  // there.
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

// Runs every shared draw case on its own fresh 8 x 8 buffer through draw_pixels alone. Each case
// starts from an untouched canvas, so no case can see what the one before it drew.
TEST(PixelBuffer, EveryDrawCaseOnABareBuffer) {
  const PixelBuffer picture = letter_picture();
  for (const DrawCase& c : draw_cases()) {
    PixelBuffer canvas(8, 8);
    // Adapts each draw that run_case asks for into a draw_pixels call onto this case's canvas.
    run_case(c, [&](const Rect& s, const RectF& d, ImageFlip f, double o) {
      durmalt::draw_pixels(picture, s, canvas, d, f, o);
    });
    expect_case(
        c, [&](int x, int y) { return canvas.at(x, y); }, kTransparent, 1);
  }
}

// Three 1 x 1 draws of the picture's top-left pixel 'a' over opaque black. Opacity 0.25 should
// give a quarter of each of a's channels, since black adds nothing. Opacity 7 should clamp to 1
// and give 'a' exactly. Opacity -1 should clamp to 0 and leave black.
TEST(PixelBuffer, OpacityBlendsOverWhatIsThereAndClampsToOneAndZero) {
  const PixelBuffer picture = letter_picture();
  PixelBuffer canvas(3, 1);
  for (int x = 0; x < 3; ++x) canvas.set(x, 0, Color{0, 0, 0, 255});
  durmalt::draw_pixels(picture, {0, 0, 1, 1}, canvas, {0, 0, 1, 1}, {}, 0.25);
  durmalt::draw_pixels(picture, {0, 0, 1, 1}, canvas, {1, 0, 1, 1}, {}, 7.0);
  durmalt::draw_pixels(picture, {0, 0, 1, 1}, canvas, {2, 0, 1, 1}, {}, -1.0);
  const Color a = durmalt::testing::letter_color('a');
  const Color quarter = canvas.at(0, 0);
  // The tolerance of 1 absorbs rounding, for instance a channel of 201 expects 50.25.
  EXPECT_NEAR(quarter.r, a.r / 4.0, 1);
  EXPECT_NEAR(quarter.b, a.b / 4.0, 1);
  // Alpha stays 255 because the ground below is opaque, whatever the opacity drawn over it.
  EXPECT_EQ(quarter.a, 255);
  EXPECT_EQ(canvas.at(1, 0), a);
  EXPECT_EQ(canvas.at(2, 0), (Color{0, 0, 0, 255}));
}

// A destination with a NaN or 1e300 left edge must leave all 16 pixels transparent.
TEST(PixelBuffer, HugeOrNonFiniteDestinationsDrawNothingOrOnlyWhatFits) {
  const PixelBuffer picture = letter_picture();
  PixelBuffer canvas(4, 4);
  durmalt::draw_pixels(picture, {0, 0, 4, 2}, canvas, {std::nan(""), 0, 4, 2}, {}, 1);
  durmalt::draw_pixels(picture, {0, 0, 4, 2}, canvas, {1e300, 0, 4, 2}, {}, 1);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(canvas.at(x, y), kTransparent);
  }
  // Stretched far beyond the canvas: only the canvas's pixels are visited, all of 'a'.
  durmalt::draw_pixels(picture, {0, 0, 1, 1}, canvas, {-1e9, -1e9, 2e9, 2e9}, {}, 1);
  // A 1 x 1 source stretched over 2e9 pixels each way covers the whole canvas, so its far corner
  // (3, 3) must be 'a' too.
  EXPECT_EQ(canvas.at(3, 3), durmalt::testing::letter_color('a'));
}

/// The letters of letter_picture that `source` of it turned by `turn` leaves on an 8 x 8 canvas
/// (rows of '.' where nothing is), drawn by turned_pixels; every pixel checked against
/// source_pixel, which picking uses, on the way.
std::vector<std::string> turned_letters(const RectF& dest, ImageFlip flip,
                                        const durmalt::ImageTurn& turn) {
  const PixelBuffer picture = letter_picture();
  const Rect source{0, 0, 4, 2};
  // The cover is clipped to the 8 x 8 canvas. turned_pixels fills `made` to the cover's size, so
  // canvas pixel (x, y) is read at (x - box.x, y - box.y).
  const Rect box = durmalt::turned_cover(dest, turn, Rect{0, 0, 8, 8});
  PixelBuffer made;
  durmalt::turned_pixels(picture, source, dest, flip, turn, box, made);
  std::vector<std::string> out(8, std::string(8, '.'));
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const auto at = durmalt::source_pixel(source, dest, flip, turn, x, y);
      const bool in_box = x >= box.x && x < box.x + box.w && y >= box.y && y < box.y + box.h;
      // Any canvas pixel that maps to a picture pixel must lie in the cover. Pixels outside the
      // cover have no entry in `made` and are skipped.
      EXPECT_TRUE(in_box || !at) << x << ", " << y << ": covered outside turned_cover's box";
      if (!in_box) continue;
      const Color drawn = made.at(x - box.x, y - box.y);
      EXPECT_EQ(drawn, at ? picture.at(at->x, at->y) : kTransparent) << x << ", " << y;
      // Letters run row by row across the 4-wide picture: pixel (1, 1) becomes 'a' + 4 + 1 = 'f'.
      if (at)
        out[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] =
            static_cast<char>('a' + at->y * 4 + at->x);
    }
  }
  return out;
}

TEST(PixelBuffer, QuarterTurnedPicturesLandWhereTheTurnTakesThem) {
  const ImageFlip none{};
  struct Row {
    const char* name;
    RectF dest;
    ImageFlip flip;
    durmalt::ImageTurn turn;
    std::vector<std::string> expected;
  };
  // Traced for the first row. Pivot (2, 4), and a clockwise quarter turn with y down maps an
  // offset (u, v) to (-v, u). The centre of 'a' is (2.5, 2.5), offset (0.5, -1.5), which turns to
  // (1.5, 0.5). That lands at (3.5, 4.5), so 'a' appears in column 3 of row 4, as drawn.
  const Row rows[] = {
      {"a quarter turn clockwise about the bottom-left corner",
       {2, 2, 4, 2},
       none,
       {90, {2, 4}},
       {"........", "........", "........", "........", "..ea....", "..fb....", "..gc....",
        "..hd...."}},
      {"a half turn about the centre",
       {2, 2, 4, 2},
       none,
       {180, {4, 3}},
       {"........", "........", "..hgfe..", "..dcba..", "........", "........", "........",
        "........"}},
      {"a quarter turn back about the top-left corner, cut by the canvas's top",
       {2, 2, 4, 2},
       none,
       {-90, {2, 2}},
       {"..bf....", "..ae....", "........", "........", "........", "........", "........",
        "........"}},
      {"a whole turn is none",
       {2, 2, 4, 2},
       none,
       {360, {0, 0}},
       {"........", "........", "..abcd..", "..efgh..", "........", "........", "........",
        "........"}},
      {"mirrored and doubled, then turned",
       {0, 0, 8, 4},
       {true, false, false},
       {90, {4, 4}},
       {"....hhdd", "....hhdd", "....ggcc", "....ggcc", "....ffbb", "....ffbb", "....eeaa",
        "....eeaa"}},
      // Stretched by 1.5: centres between two picture pixels take the one up or left of them
      // on the target, as Tiled draws its quarter-turned objects.
      {"stretched by 1.5 and turned",
       {0, 0, 6, 3},
       none,
       {90, {3, 3}},
       {"...eea..", "...eea..", "...ffb..", "...ggc..", "...ggc..", "...hhd..", "........",
        "........"}},
  };
  for (const Row& row : rows) {
    // Adds the row's name to any failure inside this loop iteration.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(turned_letters(row.dest, row.flip, row.turn), row.expected);
  }
}

TEST(PixelBuffer, PicturesTurnedByAnyAngleTurnClockwiseAboutThePivotKeepingTheirArea) {
  // Each letter 10 x 10 pixels, turned about the picture's top-left corner.
  const PixelBuffer picture = letter_picture();
  const Rect source{0, 0, 4, 2};
  // Four by two letters stretched over 40 x 20, so each letter covers 10 x 10 and the whole covers
  // 800 pixels.
  const RectF dest{100, 100, 40, 20};
  const Rect everywhere{0, 0, 300, 300};
  // The angles include negative ones, angles past a full turn and non-whole degrees.
  for (const double degrees : {30.0, -45.0, 135.0, 12.75, 200.5, 390.0}) {
    SCOPED_TRACE(degrees);
    const durmalt::ImageTurn turn{degrees, {100, 100}};
    // The 300 x 300 clip holds the turned picture whole at every angle here, since its corners
    // stay within about 45 pixels of the pivot.
    const Rect box = durmalt::turned_cover(dest, turn, everywhere);
    PixelBuffer made;
    durmalt::turned_pixels(picture, source, dest, {}, turn, box, made);
    int covered = 0;
    for (int y = 0; y < made.height; ++y) {
      for (int x = 0; x < made.width; ++x) covered += made.at(x, y).a != 0 ? 1 : 0;
    }
    // 800 pixels of area; the edges' pixels may fall either way.
    EXPECT_NEAR(covered, 800, 60);
    // The centres of 'a' (5, 5) and 'h' (35, 15) from the corner, turned clockwise (y down).
    const double r = degrees * 3.14159265358979323846 / 180;
    for (const auto& [u, v, letter] : {std::tuple{5.0, 5.0, 'a'}, std::tuple{35.0, 15.0, 'h'}}) {
      // Clockwise turn in y-down coordinates. At 30 degrees, 'a' at (5, 5) goes to (100 + 4.33 -
      // 2.5, 100 + 2.5 + 4.33). That floors to pixel (101, 106).
      const int x = static_cast<int>(std::floor(100 + u * std::cos(r) - v * std::sin(r)));
      const int y = static_cast<int>(std::floor(100 + u * std::sin(r) + v * std::cos(r)));
      // Checked first so that `made.at` is never read outside the cover.
      ASSERT_TRUE(x >= box.x && y >= box.y && x < box.x + box.w && y < box.y + box.h);
      EXPECT_EQ(made.at(x - box.x, y - box.y), durmalt::testing::letter_color(letter)) << letter;
    }
  }
  // Far larger than the canvas: only the clip is made; nothing for an angle that is not a
  // number.
  const Rect huge = durmalt::turned_cover({-1e9, -1e9, 2e9, 2e9}, {30, {0, 0}}, {0, 0, 8, 8});
  // A destination of 2e9 pixels each way is clipped to the 8 x 8 canvas yet not emptied.
  EXPECT_TRUE(huge.x >= 0 && huge.y >= 0 && huge.w <= 8 && huge.h <= 8 && huge.w > 0);
  const Rect nan = durmalt::turned_cover(dest, {std::nan(""), {100, 100}}, everywhere);
  // A NaN angle yields an empty cover, and source_pixel maps no canvas pixel to the picture.
  EXPECT_TRUE(nan.w == 0 || nan.h == 0);
  EXPECT_FALSE(durmalt::source_pixel(source, dest, {}, {std::nan(""), {100, 100}}, 105, 105));
}

// Worked numbers for the table below. The canvas centres 0.5 to 3.5 fall at picture x 0.25, 0.75,
// 1.25 and 1.75. The picture centres are 0.5 and 1.5, so 0.75 is a quarter of the way and gives
// 255 / 4, about 64. 1.25 gives 191. The two outer centres lie past the picture centres and take
// the edge pixel unblended.
TEST(PixelBuffer, LinearSamplingBlendsTheTwoPicturePixelsAroundEachCentre) {
  const Color black{0, 0, 0, 255};
  const Color white{255, 255, 255, 255};
  const Color clear{0, 0, 0, 0};
  // Two picture pixels stretched over four canvas pixels: the centres fall a quarter and three
  // quarters of the way between the picture pixels' centres, the outer ones beyond them (where
  // the edge pixel is taken again).
  struct Case {
    const char* name;
    Color first, second;  ///< the picture's pixels, along x (along y for `diagonal`)
    ImageFlip flip;
    double opacity;
    Color tint;
    std::vector<Color> expected;  ///< canvas pixels 0 .. 3 of row 0, straight colours
  };
  const Color tint_red{255, 0, 0, 255};
  // Half opacity tinted red: white times the red tint gives (255, 0, 0), and alpha 255 times 0.5
  // is 127.5, expected as 128. The colours are straight, so the red channel keeps the blend's 64
  // and 191.
  const std::vector<Case> cases = {
      {"black to white",
       black,
       white,
       {},
       1,
       white,
       {black, {64, 64, 64, 255}, {191, 191, 191, 255}, white}},
      {"mirrored",
       black,
       white,
       {true, false, false},
       1,
       white,
       {white, {191, 191, 191, 255}, {64, 64, 64, 255}, black}},
      {"transposed",
       black,
       white,
       {false, false, true},
       1,
       white,
       {black, {64, 64, 64, 255}, {191, 191, 191, 255}, white}},
      // Premultiplied: white fading out stays white, with no dark fringe from the clear pixel.
      {"white to clear",
       white,
       clear,
       {},
       1,
       white,
       {white, {255, 255, 255, 191}, {255, 255, 255, 64}, clear}},
      {"half opacity, tinted red",
       black,
       white,
       {},
       0.5,
       tint_red,
       {{0, 0, 0, 128}, {64, 0, 0, 128}, {191, 0, 0, 128}, {255, 0, 0, 128}}},
  };
  for (const Case& c : cases) {
    // With the diagonal flag the two pixels are stacked vertically, so the transposition lays them
    // out along x again and the expectations match the unflipped case.
    PixelBuffer picture(c.flip.diagonal ? 1 : 2, c.flip.diagonal ? 2 : 1);
    picture.set(0, 0, c.first);
    picture.set(c.flip.diagonal ? 0 : 1, c.flip.diagonal ? 1 : 0, c.second);
    // Wider and taller than the 4 x 1 destination, so pixels next to it can be checked for spill.
    PixelBuffer canvas(6, 2);
    durmalt::draw_pixels(picture, Rect{0, 0, picture.width, picture.height}, canvas,
                         RectF{0, 0, 4, 1}, c.flip, c.opacity, c.tint, durmalt::Sampling::linear);
    for (int x = 0; x < 4; ++x) {
      const Color got = canvas.at(x, 0);
      const Color& want = c.expected[static_cast<std::size_t>(x)];
      // One unit per channel covers rounding in the blend.
      EXPECT_LE(std::max({std::abs(got.r - want.r), std::abs(got.g - want.g),
                          std::abs(got.b - want.b), std::abs(got.a - want.a)}),
                1)
          << c.name << " at " << x << ": " << int{got.r} << " " << int{got.g} << " " << int{got.b}
          << " " << int{got.a};
    }
    // The pixels nearest sampling covers, and no others.
    EXPECT_EQ(canvas.at(4, 0), clear) << c.name;
    // Row 1 lies wholly below the destination and must stay clear.
    EXPECT_EQ(canvas.at(0, 1), clear) << c.name;
  }
}

TEST(FakeBackend, DrawsEveryCaseIntoItsCanvasAndRecordsTheCalls) {
  for (const DrawCase& c : draw_cases()) {
    durmalt::testing::FakeBackend fake;
    fake.canvas = PixelBuffer(8, 8);
    // The fake loads pictures from this map by file name, not from disk.
    fake.image_files["pic.png"] = letter_picture();
    const durmalt::ImageId id = fake.load_image_file("pic.png", std::nullopt);
    run_case(c, [&](const Rect& s, const RectF& d, ImageFlip f, double o) {
      fake.draw_image_rect(id, s, d, f, o);
    });
    expect_case(
        c, [&](int x, int y) { return fake.canvas.at(x, y); }, kTransparent, 1);
    // One recorded draw_image_rect call for each draw the case makes.
    EXPECT_EQ(fake.calls_of("draw_image_rect").size(), c.draws.size()) << c.name;
  }
  durmalt::testing::FakeBackend fake;
  fake.image_files["pic.png"] = letter_picture();
  // In a fresh fake the first loaded image gets id 0. The call is recorded with the key colour's
  // red, green and blue.
  EXPECT_EQ(fake.load_image_file("pic.png", Color{1, 2, 3, 255}), 0);
  EXPECT_EQ(fake.calls.at(0).str(), "load_image_file(pic.png, 1,2,3)");
  // A name missing from image_files is a LoadError.
  EXPECT_THROW(fake.load_image_file("other.png", std::nullopt), durmalt::LoadError);
}

TEST(FakeBackend, TargetsHoldWhatIsDrawnIntoThemAndGoOntoTheCanvasAsIfDrawnDirectly) {
  const Color ground{40, 80, 120, 255};
  durmalt::testing::FakeBackend fake;
  fake.canvas = PixelBuffer(8, 8);
  fake.image_files["pic.png"] = letter_picture();
  const durmalt::ImageId id = fake.load_image_file("pic.png", std::nullopt);
  // Larger than the 8 x 8 canvas, so whatever the cases draw fits into the target.
  const durmalt::ImageId target = fake.create_target(9, 9);
  ASSERT_GE(target, 0);
  EXPECT_EQ(fake.image_size(target), std::make_pair(9, 9));
  // Opaque ground under each case, so any stray draw onto the canvas shows as a changed pixel.
  const auto fill = [&] {
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) fake.canvas.set(x, y, ground);
    }
  };
  // The check handed to run_case_through_target. An ASSERT inside a lambda returns from the lambda
  // only, after recording the failure.
  const auto untouched = [&] {
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) ASSERT_EQ(fake.canvas.at(x, y), ground) << x << ", " << y;
    }
  };
  // One target for every case: clearing it leaves nothing of the case before.
  for (const DrawCase& c : draw_cases()) {
    // Refilled for each case, because the target's contents reach the canvas and would otherwise
    // stay for the next case.
    fill();
    durmalt::testing::run_case_through_target(c, fake, id, target, 1, untouched);
    expect_case(
        c, [&](int x, int y) { return fake.canvas.at(x, y); }, ground, 1);
  }
  fill();
  const DrawCase half = durmalt::testing::half_opaque_target_case();
  // The half-opaque case goes through the same target with opacity 0.5.
  durmalt::testing::run_case_through_target(half, fake, id, target, 0.5);
  expect_case(
      half, [&](int x, int y) { return fake.canvas.at(x, y); }, ground, 1);

  // A freed target is no target: drawing "into" it draws onto the canvas.
  fake.free_target(target);
  // Once freed, the id reports a size of 0 x 0.
  EXPECT_EQ(fake.image_size(target), std::make_pair(0, 0));
  fill();
  fake.draw_into(target);
  fake.draw_image_rect(id, {0, 0, 1, 1}, {0, 0, 1, 1}, {}, 1);
  EXPECT_EQ(fake.canvas.at(0, 0), durmalt::testing::letter_color('a'));
  // A target with no width is refused with -1.
  EXPECT_EQ(fake.create_target(0, 4), -1);
}

/// The picture of the PNG file at `path`, as the in-memory canvas reads it.
PixelBuffer read_png(const std::string& path) {
  // This canvas is only used to learn the picture's size. A second canvas of exactly that size
  // then loads the file again and draws it one to one at full opacity. That leaves the file's
  // pixels as the canvas holds them.
  durmalt::PixelCanvas reader(1, 1);
  const durmalt::ImageId id = reader.load_image_file(path, std::nullopt);
  const auto [w, h] = reader.image_size(id);
  durmalt::PixelCanvas copy(w, h);
  const durmalt::ImageId again = copy.load_image_file(path, std::nullopt);
  copy.draw_image_rect(again, {0, 0, w, h}, {0, 0, static_cast<double>(w), static_cast<double>(h)},
                       {}, 1);
  return copy.pixels();
}

TEST(PngWriter, RowsGivenInPartsMakeTheWholePictureAcrossManyChunks) {
  TempFolder dir;
  // Noise compresses badly: more than one IDAT chunk. Some pixels partly transparent.
  constexpr int kW = 300;
  constexpr int kH = 500;
  PixelBuffer picture(kW, kH);
  std::uint32_t seed = 12345;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      // A 32-bit linear congruential step; the unsigned arithmetic wraps modulo 2^32.
      seed = seed * 1664525u + 1013904223u;
      // One pixel in five, along diagonals where x + y is a multiple of 5, gets a random alpha.
      const auto a = static_cast<std::uint8_t>((x + y) % 5 == 0 ? seed >> 24 : 255);
      picture.set(x, y,
                  Color{static_cast<std::uint8_t>(seed >> 8), static_cast<std::uint8_t>(seed >> 16),
                        static_cast<std::uint8_t>(seed), a});
    }
  }
  {
    // The writer lives in its own block, so it is gone before the file is measured and read.
    durmalt::PngWriter png(dir.file("parts.png"), kW, kH);
    // Rows 0..6, 7..299, 300..499, from buffers of their own.
    int top = 0;
    // 7 + 293 + 200 = 500, the picture's height.
    for (const int rows : {7, 293, 200}) {
      // Three spare rows below the copied ones: add_rows must take only the first `rows` rows of
      // the buffer it is given.
      PixelBuffer part(kW, rows + 3);  // taller than the rows taken
      // Each row is kW * 4 bytes, so row `top` starts at byte top * kW * 4.
      std::copy_n(picture.rgba.begin() + static_cast<std::ptrdiff_t>(top) * kW * 4,
                  static_cast<std::size_t>(rows) * kW * 4, part.rgba.begin());
      png.add_rows(part, rows);
      top += rows;
    }
    png.finish();
  }
  // More than 2^19 = 524,288 bytes, close to the raw size, as noise barely compresses.
  EXPECT_GT(fs::file_size(dir.file("parts.png")), std::uintmax_t{1} << 19);
  const PixelBuffer back = read_png(dir.file("parts.png"));
  ASSERT_EQ(back.width, kW);
  ASSERT_EQ(back.height, kH);
  // The largest difference is only reported in the failure message; the check itself asks for
  // equal bytes.
  int most = 0;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const Color a = back.at(x, y);
      const Color b = picture.at(x, y);
      most = std::max({most, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b),
                       std::abs(a.a - b.a)});
    }
  }
  // Straight colours kept in premultiplied bytes lose a little where alpha is small; the
  // picture read back is premultiplied again the same way, so it is exact.
  EXPECT_EQ(back.rgba, picture.rgba) << "largest channel difference " << most;
}

TEST(PngWriter, WrongRowCountsAndUnwritablePathsAreErrorsNamingTheFile) {
  TempFolder dir;
  const PixelBuffer rows(4, 3);
  // Passes when a LoadError's message starts with `starts`, since rfind at position 0 finds only a
  // prefix. Any other exception leaves the test.
  const auto expect_error = [](const std::function<void()>& f, const std::string& starts) {
    try {
      f();
      ADD_FAILURE() << "no error, expected " << starts;
    } catch (const durmalt::LoadError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(starts, 0), 0u) << e.what();
    }
  };
  const std::string path = dir.file("p.png");
  expect_error(
      [&] {
        // Five rows declared, three given: finish reports the two missing.
        durmalt::PngWriter png(path, 4, 5);
        png.add_rows(rows, 3);
        png.finish();
      },
      path + ": the picture lacks 2 rows");
  expect_error(
      [&] {
        durmalt::PngWriter png(path, 4, 5);
        png.add_rows(rows, 3);
        // Three and three make six of five rows.
        png.add_rows(rows, 3);
      },
      path + ": more rows than the picture has");
  expect_error(
      [&] {
        durmalt::PngWriter png(path, 5, 5);
        // The buffer's rows are 4 wide, the picture 5 wide.
        png.add_rows(rows, 1);
      },
      path + ": more rows than the picture has, or rows of another width");
  // The folder does not exist, so the constructor already fails.
  expect_error([&] { durmalt::PngWriter png(dir.file("no/such/p.png"), 4, 3); },
               dir.file("no/such/p.png") + ": cannot write the picture");
  expect_error([&] { durmalt::PngWriter png(path, 0, 3); },
               path + ": cannot write an empty picture");
}

TEST(PixelCanvas, TargetsHoldWhatIsDrawnIntoThemAndGoOntoTheCanvasAsIfDrawnDirectly) {
  TempFolder dir;
  // Written as a real PNG file so the canvas loads it from disk like any other picture.
  durmalt::write_png(letter_picture(), dir.file("pic.png"));
  durmalt::PixelCanvas canvas(8, 8);
  const durmalt::ImageId id = canvas.load_image_file(dir.file("pic.png"), std::nullopt);
  const durmalt::ImageId target = canvas.create_target(9, 9);
  ASSERT_GE(target, 0);
  EXPECT_EQ(canvas.image_size(target), std::make_pair(9, 9));
  const auto untouched = [&] {
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) ASSERT_EQ(canvas.pixels().at(x, y), kTransparent) << x << y;
    }
  };
  for (const DrawCase& c : draw_cases()) {
    // Clears the canvas before each case, since the ground here is transparent rather than
    // refilled.
    canvas.clear();
    durmalt::testing::run_case_through_target(c, canvas, id, target, 1, untouched);
    expect_case(
        c, [&](int x, int y) { return canvas.pixels().at(x, y); }, kTransparent, 1);
  }
  // Read back as blending left it; not an image to read as a loaded one; gone once freed.
  PixelBuffer held;
  // The target's pixels as blending left them; it is 9 wide, as created.
  ASSERT_TRUE(canvas.read_target(target, held));
  EXPECT_EQ(held.width, 9);
  PixelBuffer unread;
  // A target id is not a loaded image, so read_image refuses it.
  EXPECT_FALSE(canvas.read_image(target, unread));
  canvas.free_target(target);
  // Once freed, the target can no longer be read.
  EXPECT_FALSE(canvas.read_target(target, held));
  EXPECT_EQ(canvas.image_size(target), std::make_pair(0, 0));
  canvas.clear();
  canvas.draw_into(target);  // not a target any more: draws land on the canvas
  canvas.draw_image_rect(id, {0, 0, 1, 1}, {0, 0, 1, 1}, {}, 1);
  EXPECT_EQ(canvas.pixels().at(0, 0), durmalt::testing::letter_color('a'));
  EXPECT_EQ(canvas.create_target(0, 4), -1);
}

TEST(PixelCanvas, LoadsAPngKeysOutItsTransColourAndWritesWhatWasDrawn) {
  TempFolder dir;
  PixelBuffer picture = letter_picture();
  durmalt::write_png(picture, dir.file("pic.png"));

  durmalt::PixelCanvas canvas(8, 8);
  const Color b = durmalt::testing::letter_color('b');
  const durmalt::ImageId plain = canvas.load_image_file(dir.file("pic.png"), std::nullopt);
  // The same file loaded with 'b' as the key colour.
  const durmalt::ImageId keyed = canvas.load_image_file(dir.file("pic.png"), b);
  // A different key gives a different image, while the same file and key give back the same id.
  EXPECT_NE(plain, keyed);
  EXPECT_EQ(canvas.load_image_file(dir.file("pic.png"), std::nullopt), plain);
  EXPECT_EQ(canvas.image_size(plain), std::make_pair(4, 2));
  // An id never handed out reports a size of 0 x 0.
  EXPECT_EQ(canvas.image_size(99), std::make_pair(0, 0));

  for (const DrawCase& c : draw_cases()) {
    // Each case draws on a canvas of its own with its own loaded picture.
    durmalt::PixelCanvas fresh(8, 8);
    const durmalt::ImageId id = fresh.load_image_file(dir.file("pic.png"), std::nullopt);
    run_case(c, [&](const Rect& s, const RectF& d, ImageFlip f, double o) {
      fresh.draw_image_rect(id, s, d, f, o);
    });
    expect_case(
        c, [&](int x, int y) { return fresh.pixels().at(x, y); }, kTransparent, 1);
  }

  // The keyed picture leaves 'b' transparent.
  canvas.draw_image_rect(keyed, {0, 0, 4, 1}, {0, 0, 4, 1}, {}, 1);
  EXPECT_EQ(canvas.pixels().at(0, 0), durmalt::testing::letter_color('a'));
  EXPECT_EQ(canvas.pixels().at(1, 0), kTransparent);
  EXPECT_EQ(canvas.pixels().at(2, 0), durmalt::testing::letter_color('c'));

  // Written and read back: the same pixels, transparency included.
  durmalt::write_png(canvas.pixels(), dir.file("out.png"));
  // The canvas is smaller than the file; image_size still reports the picture's own 8 x 8.
  durmalt::PixelCanvas reread(4, 1);
  const durmalt::ImageId back = reread.load_image_file(dir.file("out.png"), std::nullopt);
  EXPECT_EQ(reread.image_size(back), std::make_pair(8, 8));
  reread.draw_image_rect(back, {0, 0, 4, 1}, {0, 0, 4, 1}, {}, 1);
  EXPECT_EQ(reread.pixels().at(0, 0), durmalt::testing::letter_color('a'));
  // The keyed-out pixel was written transparent and reads back transparent.
  EXPECT_EQ(reread.pixels().at(1, 0), kTransparent);
}

TEST(PixelCanvas, UnusableFilesAreLoadErrorsNamingThem) {
  TempFolder dir;
  durmalt::PixelCanvas canvas(1, 1);
  const std::string missing = dir.file("missing.png");
  try {
    canvas.load_image_file(missing, std::nullopt);
    FAIL() << "no error";
  } catch (const durmalt::LoadError& e) {
    // The error carries the path and begins its message with it.
    EXPECT_EQ(e.path(), missing);
    EXPECT_EQ(std::string(e.what()), missing + ": no such file");
  }
  try {
    // A missing folder makes writing fail with a LoadError naming the file.
    durmalt::write_png(PixelBuffer(2, 2), dir.file("no/such/folder/out.png"));
    FAIL() << "no error";
  } catch (const durmalt::LoadError& e) {
    EXPECT_EQ(std::string(e.what()).rfind(dir.file("no/such/folder/out.png") + ": cannot write", 0),
              0u)
        << e.what();
  }
}

}  // namespace
