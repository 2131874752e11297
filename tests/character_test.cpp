// Characters without a window: animation by time, walking paths, facing, frame lists, and what
// drawing asks of a canvas (the recording fake backend).
#include "scene/character.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "errors.h"
#include "fake_backend.h"
#include "isogeometry.h"
#include "scene/path_grid.h"
#include "scene/sprite_animation.h"

using durmalt::CellPos;
using durmalt::CellPosF;
using durmalt::Character;
using durmalt::Rect;
using durmalt::SpriteAnimation;
using durmalt::SpriteFrame;
using durmalt::testing::FakeBackend;

namespace {

/// Frames of 100, 50 and (no duration: the default) ms.
SpriteAnimation timed_animation(int default_ms) {
  // Frames of 100 and 50 ms carry their own durations; the third's 0 means it lasts
  // default_frame_ms, so with 200 the cycle is 100 + 50 + 200 = 350 ms.
  SpriteAnimation a;
  a.frames = {{{0, 0, 8, 8}, 100}, {{8, 0, 8, 8}, 50}, {{16, 0, 8, 8}, 0}};
  a.default_frame_ms = default_ms;
  return a;
}

TEST(SpriteAnimation, FrameByTimeFromDurationsOrTheDefaultRate) {
  const SpriteAnimation a = timed_animation(200);
  // 100 + 50 + the default 200 for the zero-duration frame.
  EXPECT_EQ(a.length_ms(), 350);
  const struct {
    double time;
    int frame;
  } cases[] = {{0, 0},   {99.9, 0},      {100, 1}, {149.9, 1},        {150, 2},       {349.9, 2},
               {350, 0}, {700 + 120, 1}, {-5, 0},  {std::nan(""), 0}, {1e12 + 160, 2}};
  // frame_at reduces the time to its place in the cycle: 820 ms is 120 into the third 350 ms
  // cycle, frame 1; 1e12 + 160 leaves 50 + 160 = 210, frame 2 (150 to 350). Negative and NaN times
  // give frame 0.
  for (const auto& c : cases) EXPECT_EQ(a.frame_at(c.time), c.frame) << "at " << c.time << " ms";

  // With the fallback the cycle is 100 + 50 + 100 = 250 ms, so 249 is still in the third frame
  // (150 to 250) and 250 wraps to frame 0.
  const SpriteAnimation fallback = timed_animation(0);  // a default of 0 or less is 100 ms
  EXPECT_EQ(fallback.length_ms(), 250);
  EXPECT_EQ(fallback.frame_at(249), 2);
  EXPECT_EQ(fallback.frame_at(250), 0);
  // An animation with no frames still answers: frame 0 and a length of 0.
  EXPECT_EQ(SpriteAnimation{}.frame_at(50), 0);
  EXPECT_EQ(SpriteAnimation{}.length_ms(), 0);
}

TEST(SpriteFrames, ReadsRectanglesOfAnySizeAndDurations) {
  // Members other than "frame" and "duration" (the "filename" here) are passed over; a missing
  // duration reads as 0, and a zero-width rectangle is kept as listed.
  const auto frames = durmalt::parse_sprite_frames(
      R"({"frames": [{"filename": "a", "frame": {"x": 0, "y": 4, "w": 30, "h": 52},
                      "duration": 120},
                     {"frame": {"x": 30, "y": 4, "w": 18, "h": 40}},
                     {"frame": {"x": 48, "y": 0, "w": 0, "h": 40}, "duration": 0}]})",
      "walk.json");
  EXPECT_EQ(frames, (std::vector<SpriteFrame>{
                        {{0, 4, 30, 52}, 120}, {{30, 4, 18, 40}, 0}, {{48, 0, 0, 40}, 0}}));
}

TEST(SpriteFrames, BadListsAreLoadErrorsNamingTheFileAndTheFault) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"{", "walk.json: invalid JSON: "},
      {"[]", "walk.json: has no \"frames\" array"},
      {R"({"frames": {}})", "walk.json: has no \"frames\" array"},
      {R"({"frames": []})",
       "walk.json: \"frames\" is empty: an animation needs at least one frame"},
      {R"({"frames": [3]})", "walk.json: frames[0] has no \"frame\" object"},
      {R"({"frames": [{"frame": {"x": 0, "y": 0, "w": 4}}]})",
       "walk.json: frames[0].frame has no \"h\""},
      {R"({"frames": [{"frame": {"x": 0.5, "y": 0, "w": 4, "h": 4}}]})",
       "walk.json: frames[0].frame.x is not an integer: 0.5"},
      {R"({"frames": [{"frame": {"x": 0, "y": 0, "w": 4, "h": 4}},
                      {"frame": {"x": 0, "y": 0, "w": 4, "h": 4}, "duration": -1}]})",
       "walk.json: frames[1].duration is negative: -1"},
      {R"({"frames": [{"frame": {"x": 0, "y": 0, "w": 4, "h": 4}, "duration": "fast"}]})",
       "walk.json: frames[0].duration is not an integer: \"fast\""},
      {R"({"frames": [{"frame": {"x": 0, "y": 0, "w": 4, "h": 4}, "duration": 3000000000}]})",
       "walk.json: frames[0].duration does not fit in 32 bits: 3000000000"},
      {R"({"frames": [{"frame": {"x": 2147483000, "y": 0, "w": 4000, "h": 4}}]})",
       "walk.json: frames[0].frame reaches beyond the 32-bit pixel range"},
  };
  // Each text must throw a LoadError. The last two rows test 32-bit limits: 3000000000 exceeds the
  // int range, and 2147483000 + 4000 puts the right edge past it.
  for (const auto& c : cases) {
    try {
      durmalt::parse_sprite_frames(c.text, "walk.json");
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const durmalt::LoadError& e) {
      // rfind(message, 0) == 0 checks only that what() begins with the expected words, so a
      // parser's own detail may follow "invalid JSON: ".
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
      // The file name is carried apart from the message too.
      EXPECT_EQ(e.path(), "walk.json");
    }
  }
}

TEST(SpriteFrames, LoadsTheListAndTheImageIntoACanvas) {
  // The process id in the name keeps concurrent runs of the suite out of each other's folder.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("durmalt_frames_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string list = (folder / "walk.json").string();
  std::ofstream(list) << R"({"frames": [{"frame": {"x": 1, "y": 2, "w": 3, "h": 4}}]})";
  FakeBackend fake;
  // The list is read from disk, but the image only loads if its name is registered in the fake's
  // image_files.
  fake.image_files["walk.png"] = durmalt::PixelBuffer(8, 8);
  const SpriteAnimation a = durmalt::load_sprite_animation(fake, list, "walk.png", {2, 4});
  EXPECT_EQ(a.frames, (std::vector<SpriteFrame>{{{1, 2, 3, 4}, 0}}));
  EXPECT_EQ(a.anchor, (durmalt::ScreenPos{2, 4}));
  // The handle is what the fake hands out for this first load, 0; the next line checks the image
  // was loaded exactly once.
  EXPECT_EQ(a.image, 0);
  ASSERT_EQ(fake.calls_of("load_image_file").size(), 1u);

  // A missing list is reported as "<path>: no such file"; an unregistered image fails with a
  // LoadError whose path() is the image, not the list.
  const std::string missing = (folder / "none.json").string();
  try {
    durmalt::load_sprite_animation(fake, missing, "walk.png", {});
    ADD_FAILURE() << "no error";
  } catch (const durmalt::LoadError& e) {
    EXPECT_EQ(std::string(e.what()), missing + ": no such file");
  }
  try {
    durmalt::load_sprite_animation(fake, list, "other.png", {});
    ADD_FAILURE() << "no error";
  } catch (const durmalt::LoadError& e) {
    EXPECT_EQ(e.path(), "other.png");
  }
  std::filesystem::remove_all(folder);
}

TEST(SpriteFrames, LoadedFramesAreTrimmedToTheirVisiblePixelsAndDrawTheSamePicture) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("durmalt_trim_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string list = (folder / "walk.json").string();
  // Two 12 x 10 frames: a figure off centre (x 3..7, y 2..8, one corner half transparent) and
  // one with nothing visible.
  std::ofstream(list) << R"({"frames": [{"frame": {"x": 0, "y": 0, "w": 12, "h": 10}},)"
                      << R"( {"frame": {"x": 12, "y": 0, "w": 12, "h": 10}}]})";
  // Two 12 x 10 frames side by side; only frame 0 gets pixels, and its corner at (3, 2) has alpha
  // 100, so a partly transparent pixel still counts as visible.
  durmalt::PixelBuffer sheet(24, 10);
  for (int y = 2; y <= 8; ++y) {
    for (int x = 3; x <= 7; ++x) {
      sheet.set(
          x, y,
          durmalt::Color{static_cast<std::uint8_t>(30 * x), 90, static_cast<std::uint8_t>(25 * y),
                         static_cast<std::uint8_t>(x == 3 && y == 2 ? 100 : 255)});
    }
  }
  FakeBackend fake;
  fake.image_files["walk.png"] = sheet;
  // The anchor (6, 9) is given in the listed frame's coordinates; trimming must shift it along
  // with the frame.
  const SpriteAnimation trimmed = durmalt::load_sprite_animation(fake, list, "walk.png", {6, 9});
  ASSERT_EQ(trimmed.frames.size(), 2u);
  // The visible pixels and one pixel around them.
  EXPECT_EQ(trimmed.frames[0].source, (Rect{2, 1, 7, 9}));
  // Visible x 3..7 and y 2..8 widened by one pixel give x 2..8 and y 1..9, the source (2, 1, 7,
  // 9); trim is that rectangle's offset inside the listed frame, so the anchor becomes (6 - 2, 9 -
  // 1) = (4, 8).
  EXPECT_EQ(trimmed.frames[0].trim, (durmalt::ScreenPos{2, 1}));
  EXPECT_EQ(trimmed.anchor_in(trimmed.frames[0]), (durmalt::ScreenPos{4, 8}));
  EXPECT_EQ(trimmed.frames[1].source, (Rect{12, 0, 12, 10}));  // nothing visible: as listed
  // listed keeps trimmed's anchor and image but swaps in frame 0 untrimmed, so both must draw
  // identical pixels if the trim offset is applied correctly.
  SpriteAnimation listed = trimmed;
  listed.frames = durmalt::parse_sprite_frames(R"({"frames": [{"frame": {"x": 0, "y": 0, "w": 12,
      "h": 10}}]})",
                                               "walk.json");
  // The same picture in the same place, at any position, scale and mirroring (pixel centres
  // exactly on the picture's pixel edges among them).
  struct Case {
    double foot_x, foot_y, scale;
    bool flip;
  };
  // Fractional feet and scales of 0.75, 1.5 and 2.5 put destination edges between pixels, where a
  // trim offset off by one pixel would show.
  const Case cases[] = {{20, 20, 1, false},
                        {20.5, 19.25, 1, true},
                        {17.3, 21.6, 0.75, false},
                        {18, 22, 2.5, true},
                        {16.25, 18.5, 1.5, false}};
  for (const Case& c : cases) {
    Character a;
    a.set_animation("idle", 1, trimmed);
    a.scale = c.scale;
    a.flip = c.flip;
    // b starts as a copy of a, sharing scale and flip, and differs only in its animation.
    Character b = a;
    b.set_animation("idle", 1, listed);
    // A fresh 48 x 40 canvas for each draw; with_trim keeps the first picture for the comparison.
    fake.canvas = durmalt::PixelBuffer(48, 40);
    a.draw(fake, c.foot_x, c.foot_y);
    const durmalt::PixelBuffer with_trim = fake.canvas;
    fake.canvas = durmalt::PixelBuffer(48, 40);
    b.draw(fake, c.foot_x, c.foot_y);
    std::size_t shown = 0;
    // Counts pixels whose alpha, the fourth byte of each RGBA group, is nonzero, so an empty
    // picture cannot pass the equality below.
    for (std::size_t i = 3; i < with_trim.rgba.size(); i += 4) shown += with_trim.rgba[i] != 0;
    EXPECT_GE(shown, 15u) << c.foot_x << " " << c.scale;
    EXPECT_EQ(with_trim.rgba, fake.canvas.rgba) << c.foot_x << " " << c.scale << " " << c.flip;
  }
  std::filesystem::remove_all(folder);
}

// speed is in cells per second, so 250 ms at 2 moves 0.5 cells; the path's first entry is the cell
// it already stands on.
TEST(Character, WalksAPathAtItsSpeedAndStopsOnTheLastCentre) {
  Character c(CellPosF{0, 0});
  c.speed = 2;  // cells per second
  c.walk({{0, 0}, {1, 0}, {2, 0}, {2, 1}, {3, 2}});
  EXPECT_TRUE(c.walking());
  c.update(250);
  EXPECT_NEAR(c.position.x, 0.5, 1e-12);
  EXPECT_NEAR(c.position.y, 0, 1e-12);
  EXPECT_EQ(c.direction, 7) << "walking along +x faces down-right";
  EXPECT_EQ(c.cell(), (CellPos{1, 0})) << "half a cell on: the next cell";
  c.update(500);  // 1 cell more, over the corner at (1, 0): the rest of the step carries on
  EXPECT_NEAR(c.position.x, 1.5, 1e-12);
  c.update(500);  // to (2, 0), then half a cell down towards (2, 1)
  EXPECT_NEAR(c.position.x, 2, 1e-12);
  EXPECT_NEAR(c.position.y, 0.5, 1e-12);
  EXPECT_EQ(c.direction, 1) << "walking along +y faces down-left";
  EXPECT_EQ(c.remaining_path(), (std::vector<CellPos>{{2, 1}, {3, 2}}));
  // The diagonal step is sqrt(2) cells long: 0.25 s for the half cell, 0.707 s for it.
  c.update(250 + 1000 * std::sqrt(2.0) / 2 - 1);
  EXPECT_TRUE(c.walking());
  EXPECT_EQ(c.direction, 8) << "walking along +x+y faces down";
  // 2 ms more passes the end; the surplus is dropped and the position lands exactly on (3, 2), not
  // beyond it.
  c.update(2);
  EXPECT_FALSE(c.walking());
  EXPECT_EQ(c.position, (CellPosF{3, 2}));
  EXPECT_TRUE(c.remaining_path().empty());
  c.update(1000);
  EXPECT_EQ(c.position, (CellPosF{3, 2})) << "nothing left to walk";
  EXPECT_EQ(c.direction, 8) << "keeps facing the last way it walked";
}

TEST(Character, SpeedAndAnimationDoNotDependOnTheFrameRate) {
  // (7, 3) is at least seven steps from (0, 0), each at least a cell long, while 1998 ms at 3.5
  // cells a second covers 6.993 cells, so every run ends mid-path.
  const std::vector<CellPos> path = *durmalt::find_path(durmalt::PathGrid(8, 8), {0, 0}, {7, 3});
  const double rates_ms[] = {1000.0 / 144, 1000.0 / 60, 1000.0 / 24, 100, 333};
  std::vector<Character> runs;
  for (const double dt : rates_ms) {
    Character c;
    c.speed = 3.5;
    c.set_animation("walk", 0, timed_animation(70));
    c.action = "walk";
    c.walk(path);
    // floor(1998 / dt) whole steps plus the remainder total exactly 1998 ms: at 100 ms that is 19
    // steps and 98 ms, at 333 ms six steps and 0 ms.
    const int steps = static_cast<int>(std::floor(1998 / dt));
    for (int i = 0; i < steps; ++i) c.update(dt);
    c.update(1998 - steps * dt);  // up to 1998 ms in all
    runs.push_back(c);
  }
  for (std::size_t i = 1; i < runs.size(); ++i) {
    EXPECT_NEAR(runs[i].position.x, runs[0].position.x, 1e-9) << "rate " << rates_ms[i];
    EXPECT_NEAR(runs[i].position.y, runs[0].position.y, 1e-9) << "rate " << rates_ms[i];
    EXPECT_EQ(runs[i].direction, runs[0].direction) << "rate " << rates_ms[i];
    EXPECT_NEAR(runs[i].action_time_ms(), 1998, 1e-6) << "rate " << rates_ms[i];
    EXPECT_EQ(runs[i].frame(), runs[0].frame()) << "rate " << rates_ms[i];
  }
  EXPECT_TRUE(runs[0].walking()) << "1998 ms at 3.5 cells/s is not the whole path yet";
  // 1998 ms into the 220 ms cycle (100 + 50 + 70) is 18 ms in, frame 0; the frame comes from the
  // summed clock, not from the step count.
  EXPECT_EQ(runs[0].frame(), timed_animation(70).frame_at(1998));
}

TEST(Character, FacesTheDirectionOfGetDirectionForEveryStep) {
  const durmalt::IsometricGeometry geometry;
  for (int dx = -1; dx <= 1; ++dx) {
    for (int dy = -1; dy <= 1; ++dy) {
      if (dx == 0 && dy == 0) continue;
      Character c(CellPosF{5, 5});
      c.walk({{5 + dx, 5 + dy}});
      c.update(100);
      // Each of the eight neighbour steps must face the direction IsometricGeometry::get_direction
      // gives for the same two cells; 100 ms is enough to begin the step and set the facing.
      EXPECT_EQ(c.direction, geometry.get_direction({5, 5}, {5 + dx, 5 + dy})) << dx << ", " << dy;
    }
  }
  // Steps that are not multiples of 45 degrees face the nearest of the eight directions (the
  // angle rounded, not cut towards zero), between cells too.
  const struct {
    const char* name;
    CellPosF from;
    CellPos to;
    int direction;
  } rounded[] = {
      {"(3, 2): 34 degrees, nearer +x+y than +x", {0, 0}, {3, 2}, 8},
      {"(3, 1): 18 degrees, nearer +x", {0, 0}, {3, 1}, 7},
      {"(1, 3): 72 degrees, nearer +y", {0, 0}, {1, 3}, 1},
      {"(-3, 2): 146 degrees, nearer -x+y", {0, 0}, {-3, 2}, 2},
      {"(-2, -3): -124 degrees, nearer -x-y", {0, 0}, {-2, -3}, 4},
      {"(2, -5): -68 degrees, nearer -y", {0, 0}, {2, -5}, 5},
      {"mostly along +x, a little along -y, from between cells", {0.3, 0.6}, {4, 0}, 7},
  };
  for (const auto& r : rounded) {
    Character c(r.from);
    c.walk({r.to});
    // Worked row: atan2(2, 3) is 33.7 degrees, within 22.5 of 45, so +x+y (8); the last row walks
    // (3.7, -0.6), about -9 degrees, so +x (7).
    c.update(10);
    EXPECT_EQ(c.direction, r.direction) << r.name;
  }
}

TEST(Character, OpacityIsAlphaClampedToZeroToOne) {
  const struct {
    double alpha;
    double opacity;
  } rows[] = {{0.25, 0.25},
              {1, 1},
              {2, 1},
              {1e300, 1},
              {std::numeric_limits<double>::infinity(), 1},
              {0, 0},
              {-1, 0},
              {-std::numeric_limits<double>::infinity(), 0},
              {std::nan(""), 0}};
  // Infinite and huge alphas clamp to 1; NaN falls to 0, as a negative alpha does.
  for (const auto& r : rows) {
    Character c;
    c.alpha = r.alpha;
    EXPECT_EQ(c.opacity(), r.opacity) << r.alpha;
  }
}

TEST(Character, AnimationPerActionAndDirectionAndItsClock) {
  Character c;
  SpriteAnimation idle = timed_animation(100);
  idle.image = 1;
  SpriteAnimation walk_any = timed_animation(100);
  walk_any.image = 2;
  SpriteAnimation walk_up = timed_animation(100);
  walk_up.image = 3;
  // Direction 0 registers an action's animation for any direction; a direction-specific one, like
  // walk facing 4, is used instead when the character faces that way.
  c.set_animation("idle", 0, idle);
  c.set_animation("walk", 0, walk_any);
  c.set_animation("walk", 4, walk_up);
  ASSERT_NE(c.animation(), nullptr);
  EXPECT_EQ(c.animation()->image, 1);
  // 120 ms into the idle cycle of 100 + 50 + 100 lies in the second frame (100 to 150).
  c.update(120);
  EXPECT_EQ(c.frame(), 1);

  c.action = "walk";
  EXPECT_EQ(c.animation()->image, 2) << "no animation for direction 1: the action's own";
  EXPECT_EQ(c.frame(), 0) << "a new action starts from its first frame";
  c.update(40);
  EXPECT_EQ(c.action_time_ms(), 40);
  // Turning changes which animation is shown but not the action's clock, so 40 + 80 = 120 ms puts
  // walk_up in frame 1.
  c.direction = 4;
  EXPECT_EQ(c.animation()->image, 3);
  c.update(80);
  EXPECT_EQ(c.action_time_ms(), 120) << "turning keeps the walk cycle going";
  EXPECT_EQ(c.frame(), 1);

  // An action with no animation for this direction or for 0 yields nullptr and frame 0.
  c.action = "jump";
  EXPECT_EQ(c.animation(), nullptr);
  EXPECT_EQ(c.frame(), 0);
  // update ignores zero, negative and NaN durations, so the clock still reads 120.
  c.update(0);
  c.update(-5);
  c.update(std::nan(""));
  EXPECT_EQ(c.action_time_ms(), 120) << "no time passes for 0, negative or NaN";
}

TEST(Character, StopAndAnEmptyPathLeaveItWhereItStands) {
  Character c;
  c.walk({{4, 0}});
  c.update(500);
  // At the default speed 500 ms covers one cell, so the walk towards (4, 0) has reached x = 1.
  EXPECT_NEAR(c.position.x, 1, 1e-12);
  // stop drops the rest of the path; later updates leave the position where it was.
  c.stop();
  c.update(500);
  EXPECT_NEAR(c.position.x, 1, 1e-12);
  EXPECT_FALSE(c.walking());
  c.walk({{4, 0}});
  // walk with an empty path replaces the one before, which ends the walk as well.
  c.walk({});
  c.update(500);
  EXPECT_NEAR(c.position.x, 1, 1e-12);
  c.walk({{4, 0}});
  // With speed 0 the path stays pending: walking() is true, yet no update moves it.
  c.speed = 0;
  c.update(500);
  EXPECT_NEAR(c.position.x, 1, 1e-12) << "no speed, no steps";
  EXPECT_TRUE(c.walking());
}

/// Walks `c` for `ms` milliseconds in steps of 10, checking that it never moves away from
/// `heading` (a cell) by more than rounding: the position's distance to it only shrinks.
void walk_towards(Character& c, double ms, CellPosF heading) {
  // Starts from the current distance; each 10 ms step, the last shortened by min to end exactly at
  // ms, may raise it by no more than 1e-9.
  double before = std::hypot(c.position.x - heading.x, c.position.y - heading.y);
  for (double t = 0; t < ms; t += 10) {
    c.update(std::min(10.0, ms - t));
    const double now = std::hypot(c.position.x - heading.x, c.position.y - heading.y);
    ASSERT_LE(now, before + 1e-9) << "moved away at " << t << " ms";
    before = now;
  }
}

// A new target while walking: the walk goes on from where the character is, to the cell ahead
// or back to the one behind, whichever is cheaper, and never to the rounded cell's centre first.
TEST(CharacterWalkTo, ReplansFromWhereItStandsWithoutSteppingBack) {
  const struct {
    const char* name;
    CellPos first;      ///< the first target, from (0, 0) at 2 cells a second
    double walked_ms;   ///< the time walked towards it
    CellPos second;     ///< the target clicked then
    CellPos start;      ///< the cell the new path starts at, headed for straight
    double arrival_ms;  ///< from the second click to arriving, at straight-line speed
  } cases[] = {
      {"a click ahead, 0.4 cells on", {5, 0}, 200, {8, 0}, {1, 0}, (8 - 0.4) * 500},
      {"a click ahead, 0.6 cells on", {5, 0}, 300, {8, 0}, {1, 0}, (8 - 0.6) * 500},
      {"a click behind, 0.4 cells on", {5, 0}, 200, {0, 0}, {0, 0}, 0.4 * 500},
      {"a click behind, 0.6 cells on (rounded: the next cell)",
       {5, 0},
       300,
       {0, 0},
       {0, 0},
       0.6 * 500},
      {"a turn at the next cell", {5, 0}, 200, {1, 3}, {1, 0}, (1 - 0.4 + 3) * 500},
      {"on along a diagonal", {3, 3}, 500, {6, 6}, {2, 2}, (6 * std::numbers::sqrt2 - 1) * 500},
  };
  // Worked row: 200 ms at 2 cells a second puts the character 0.4 cells along +x; the new path
  // heads straight for (1, 0) and on to (8, 0), 7.6 cells or 3800 ms. The turn row is 0.6 cells to
  // (1, 0) plus 3 down, 1800 ms; the rows behind walk straight back to (0, 0) even at 0.6, where
  // the rounded cell is (1, 0).
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const durmalt::PathGrid grid(10, 10);
    Character k;
    k.speed = 2;
    // walk_to returns the cell it will actually walk to, the target itself on this open grid.
    ASSERT_EQ(k.walk_to(c.first, grid), c.first) << c.name;
    k.update(c.walked_ms);
    ASSERT_EQ(k.walk_to(c.second, grid), c.second) << c.name;
    EXPECT_EQ(k.action, "walk") << c.name;
    // The first 50 ms must only close the distance to start, which fails if the character first
    // heads for some other cell centre.
    walk_towards(k, 50, CellPosF{static_cast<double>(c.start.x), static_cast<double>(c.start.y)});
    // An ASSERT inside walk_towards returns only from the helper, so its fatal failure is checked
    // here to end the test.
    if (::testing::Test::HasFatalFailure()) return;
    // 5 ms before the expected arrival it must still be walking and 5 ms after it must have
    // stopped, a 10 ms window around the straight-line time.
    k.update(c.arrival_ms - 50 - 5);
    EXPECT_TRUE(k.walking()) << c.name << ": arrived early";
    k.update(10);
    EXPECT_FALSE(k.walking()) << c.name << ": not arrived in time";
    EXPECT_EQ(k.position,
              (CellPosF{static_cast<double>(c.second.x), static_cast<double>(c.second.y)}))
        << c.name;
    EXPECT_EQ(k.action, "idle") << c.name << ": arrived, it shows idle";
  }
}

TEST(CharacterWalkTo, ABlockedOrOutsideTargetWalksToTheNearestReachableCell) {
  durmalt::PathGrid grid(6, 4);
  for (int y = 0; y < 4; ++y) grid.set_wall({3, y});  // a wall across the map
  // Column x = 3 is all wall, so from (0, 0) only x 0 to 2 are reachable, less the wall at (1, 2).
  grid.set_wall({1, 2});
  const struct {
    const char* name;
    CellPos target;
    CellPos reached;
  } cases[] = {
      {"reachable", {2, 3}, {2, 3}},
      {"on a wall", {1, 2}, {1, 1}},
      {"beyond the wall", {5, 1}, {2, 1}},
      {"outside the map", {-4, 3}, {0, 3}},
      {"far outside the map", {std::numeric_limits<int>::max(), 0}, {2, 0}},
  };
  // Each target resolves to the reachable cell nearest it: the wall (1, 2) to (1, 1), (5, 1)
  // beyond the wall to (2, 1) straight across, and (INT_MAX, 0) to (2, 0), at the very edge of the
  // int range.
  for (const auto& c : cases) {
    Character k(CellPosF{0, 0});
    const std::optional<CellPos> going = k.walk_to(c.target, grid);
    ASSERT_TRUE(going) << c.name;
    EXPECT_EQ(*going, c.reached) << c.name;
    // 100000 ms is far more than any path on this grid needs, so the character has arrived and
    // gone back to idle.
    k.update(100000);
    EXPECT_EQ(k.cell(), c.reached) << c.name;
    EXPECT_EQ(k.action, "idle") << c.name;
  }

  // At (2, 0), already the reachable cell nearest (5, 0), walk_to returns its own cell, starts no
  // walk and still resets the custom action to idle.
  Character here(CellPosF{2, 0});
  here.action = "dance";
  EXPECT_EQ(here.walk_to({5, 0}, grid), (CellPos{2, 0})) << "nowhere nearer: it stays";
  EXPECT_FALSE(here.walking());
  EXPECT_EQ(here.action, "idle");

  // A start outside the grid reaches no cell, so walk_to returns nullopt and no walk begins.
  Character lost(CellPosF{-3, 0});
  lost.action = "dance";
  EXPECT_FALSE(lost.walk_to({1, 1}, grid)) << "standing outside the map, it reaches nothing";
  EXPECT_FALSE(lost.walking());
}

TEST(CharacterWalkTo, SetsItsActionButAWalkOfTheGameDoesNot) {
  const durmalt::PathGrid grid(8, 8);
  Character k;
  // walk_to sets the action to walk, and stopping its walk sets it back to idle.
  k.walk_to({3, 0}, grid);
  EXPECT_EQ(k.action, "walk");
  k.update(100);
  k.stop();
  EXPECT_EQ(k.action, "idle") << "stopped";
  k.walk_to({3, 0}, grid);
  // walk() replaces the path from walk_to without touching the action, so after arriving by it the
  // action is still walk.
  k.walk({{4, 0}});
  k.update(10000);
  EXPECT_EQ(k.action, "walk") << "walk() leaves the action to the game";
  // An action set by the game survives stop; only a walk_to walk is returned to idle.
  k.action = "sit";
  k.update(100);
  k.stop();
  EXPECT_EQ(k.action, "sit");
}

// Characters holding cells: paths go round them, and a walker waits on a centre for a held cell.
TEST(CharacterWalkTo, OccupiedCellsAreGoneRoundAndWaitedFor) {
  // The corridor leaves only row 0 open, a single lane; the hall leaves both rows open, so a path
  // can step round a held cell.
  durmalt::PathGrid corridor(5, 2);
  for (int x = 0; x < 5; ++x) corridor.set_wall({x, 1});
  durmalt::PathGrid hall(5, 2);

  Character guard(CellPosF{2, 0});
  // A character standing on a centre holds just its own cell.
  EXPECT_EQ(guard.held_cells(), (std::vector<CellPos>{{2, 0}}));
  Character k(CellPosF{0, 0});
  // With the guard's cell passed as held, the path in the hall detours through row 1.
  EXPECT_EQ(k.walk_to({4, 0}, hall, guard.held_cells()), (CellPos{4, 0}));
  std::vector<CellPos> path = k.remaining_path();
  EXPECT_EQ(std::find(path.begin(), path.end(), CellPos{2, 0}), path.end()) << "round the guard";
  // In the corridor the held (2, 0) cuts the lane, so walk_to settles for (1, 0), the reachable
  // cell nearest (4, 0).
  EXPECT_EQ(k.walk_to({4, 0}, corridor, guard.held_cells()), (CellPos{1, 0}))
      << "no way past: as near as it gets";
  EXPECT_EQ(k.walk_to({2, 0}, hall, guard.held_cells()), (CellPos{1, 0}))
      << "clicking the guard walks up to him";

  // Walking through without looking, it waits on (1, 0) for the guard to go.
  k = Character(CellPosF{0, 0});
  // No held cells here, so the path runs straight through (2, 0); the guard matters only at update
  // time.
  k.walk_to({4, 0}, corridor);
  // 250 ms is 0.5 cells: between centres it holds both the cell it left and the one it is
  // entering.
  k.update(250, guard.held_cells());
  EXPECT_EQ(k.held_cells(), (std::vector<CellPos>{{0, 0}, {1, 0}})) << "between two cells";
  // It stops on (1, 0)'s centre, the last one before the held (2, 0), and waits there: still
  // walking, its path kept, but shown idle.
  k.update(1000, guard.held_cells());
  EXPECT_EQ(k.position, (CellPosF{1, 0}));
  EXPECT_TRUE(k.waiting());
  EXPECT_TRUE(k.walking());
  EXPECT_EQ(k.action, "idle");
  EXPECT_EQ(k.held_cells(), (std::vector<CellPos>{{1, 0}}));
  guard.walk_to({4, 0}, corridor);
  guard.update(400, k.held_cells());  // to (2.8, 0): still on (2, 0)'s way out
  k.update(100, guard.held_cells());
  EXPECT_TRUE(k.waiting()) << "the guard still holds (2, 0)";
  guard.update(200, k.held_cells());  // on (3, 0)'s centre: (2, 0) is free
  // Once (2, 0) is free k moves on in the same update: 100 ms at 2 cells a second is 0.2 cells
  // past (1, 0), and its action is walk again.
  k.update(100, guard.held_cells());
  EXPECT_FALSE(k.waiting());
  EXPECT_EQ(k.action, "walk");
  EXPECT_NEAR(k.position.x, 1.2, 1e-9);

  // Waiting for a guard who stays, walk_to with the held cells sends it round him.
  Character stays(CellPosF{1, 0});
  Character w(CellPosF{0, 0});
  // w's path is planned without the held cells, so w stops and waits on the centre before the
  // guard at (1, 0).
  w.walk_to({2, 0}, hall);
  w.update(100, stays.held_cells());
  ASSERT_TRUE(w.waiting());
  // walk_to again with the held cells replans round the guard through row 1 of the hall, and the
  // walker then gets there.
  EXPECT_EQ(w.walk_to({2, 0}, hall, stays.held_cells()), (CellPos{2, 0}));
  path = w.remaining_path();
  EXPECT_EQ(std::find(path.begin(), path.end(), CellPos{1, 0}), path.end()) << "round the guard";
  w.update(100000, stays.held_cells());
  EXPECT_EQ(w.position, (CellPosF{2, 0}));

  // Two walkers at the centres of cells either side of one free cell: the first to update goes.
  Character a(CellPosF{0, 0});
  Character b(CellPosF{2, 0});
  a.walk_to({1, 0}, corridor);
  b.walk_to({1, 0}, corridor);
  // a is updated first and starts onto (1, 0), so a holds it; b, updated with a's held cells, must
  // wait on (2, 0).
  a.update(1, b.held_cells());
  b.update(1, a.held_cells());
  a.update(100, b.held_cells());
  b.update(100, a.held_cells());
  EXPECT_GT(a.position.x, 0) << "a goes";
  EXPECT_EQ(b.position, (CellPosF{2, 0})) << "b waits";
  EXPECT_TRUE(b.waiting());
}

/// A folder of animations on disk: per action a folder "Idle", "Walk", ... of frame lists
/// "<action>_dir<N>.json" whose one frame of w x h lies at x = 10 * N (so that each direction's
/// list is told apart), and the images' names known to the fake canvas.
class AnimationFolder {
 public:
  // The process id keeps concurrent runs apart, and any leftover folder of that name is removed
  // first so no stale lists are loaded.
  explicit AnimationFolder(const std::string& name)
      : root_(std::filesystem::temp_directory_path() /
              ("durmalt_" + name + "_" + std::to_string(getpid()))) {
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  ~AnimationFolder() { std::filesystem::remove_all(root_); }
  // Copying is deleted because each copy's destructor would remove the same folder.
  AnimationFolder(const AnimationFolder&) = delete;
  AnimationFolder& operator=(const AnimationFolder&) = delete;

  std::string path() const { return root_.string(); }
  // The list name is the folder lower-cased plus _dir<N>.json, e.g. Idle facing 3 is
  // Idle/idle_dir3.json.
  std::filesystem::path list(const std::string& folder, int direction) const {
    return root_ / folder / (durmalt_lower(folder) + "_dir" + std::to_string(direction) + ".json");
  }
  /// Writes an action's lists for `directions`, with `extra` added to each ("foot" members).
  void add(const std::string& folder, int w, int h, const std::string& extra,
           std::vector<int> directions = {1, 2, 3, 4, 5, 6, 7, 8}) {
    std::filesystem::create_directories(root_ / folder);
    // Direction d's one frame starts at x = 10 d, so the loaded frame's source x shows which
    // direction's list was read.
    for (const int d : directions) write(list(folder, d), w, h, d * 10, extra);
  }
  static void write(const std::filesystem::path& file, int w, int h, int x,
                    const std::string& extra) {
    // extra is written after the frames array inside the outer object, so it must begin with a
    // comma, as in , "foot": {"x": 4, "y": 10}.
    std::ofstream(file) << R"({"frames": [{"frame": {"x": )" << x << R"(, "y": 0, "w": )" << w
                        << R"(, "h": )" << h << "}}]" << extra << "}";
  }
  /// Makes every image beside a list known to `fake`.
  void register_images(FakeBackend& fake) const {
    // Each .json anywhere under the root gets a 100 x 20 image registered under the same path
    // ending in .png; 100 wide covers x = 80 + 10 for direction 8.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_)) {
      if (entry.path().extension() != ".json") continue;
      std::filesystem::path image = entry.path();
      image.replace_extension(".png");
      fake.image_files[image.string()] = durmalt::PixelBuffer(100, 20);
    }
  }

 private:
  static std::string durmalt_lower(std::string s) {
    // std::tolower needs an unsigned char value, so each char is cast first; a negative char there
    // is undefined behaviour.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }
  std::filesystem::path root_;
};

TEST(CharacterAnimations, AWholeFolderInOneCallWithTheListsFootOrADefault) {
  AnimationFolder set("anim_set");
  // Idle carries its own foot (4, 10); Walk has none and takes the default; Sit is not named in
  // the call but is loaded anyway.
  set.add("Idle", 8, 12, R"(, "foot": {"x": 4, "y": 10})");
  set.add("Walk", 10, 14, "");
  set.add("Sit", 6, 6, "");  // any further action is loaded too
  FakeBackend fake;
  set.register_images(fake);

  const struct {
    const char* name;
    std::optional<durmalt::ScreenPos> default_foot;
    durmalt::ScreenPos idle_foot, walk_foot;
  } cases[] = {
      {"the default: the middle of the bottom row", std::nullopt, {4, 10}, {5, 13}},
      {"a foot point given", durmalt::ScreenPos{2, 3}, {4, 10}, {2, 3}},
  };
  // Without a default the foot is the middle of the bottom row: Walk's 10 x 14 frame gives (10 /
  // 2, 14 - 1) = (5, 13). A given default replaces that, but never a list's own foot.
  for (const auto& c : cases) {
    Character k;
    // Action names are passed lower-case while the folders on disk are capitalised.
    k.load_animations(fake, set.path(), {"idle", "walk"}, c.default_foot);
    for (const char* action : {"idle", "walk", "sit"}) {
      for (int d = 1; d <= 8; ++d) {
        k.action = action;
        k.direction = d;
        const SpriteAnimation* a = k.animation();
        ASSERT_NE(a, nullptr) << c.name << ": " << action << " " << d;
        EXPECT_EQ(a->frames.at(0).source.x, d * 10) << c.name << ": " << action << " " << d;
        if (std::string(action) == "idle") {
          EXPECT_EQ(a->anchor, c.idle_foot) << c.name;
        } else if (std::string(action) == "walk") {
          EXPECT_EQ(a->anchor, c.walk_foot) << c.name;
        }
      }
    }
  }
}

// The characters' sheets as the art ships them (Idle/knight_idle_dir1.json, ...,
// Walk/villager_walk_dir8.json): each folder loads in one call, its foot point read from the
// lists' "foot" (a default far from it would show if it were used instead).
TEST(CharacterAnimations, TheArtsCharacterFoldersLoadAsTheyAre) {
  for (const char* name : {"KnightBasic", "Villager"}) {
    const std::string folder = std::string(DURMALT_SOURCE_DIR "/assets/") + name;
    FakeBackend fake;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      if (entry.path().extension() == ".png") {
        fake.image_files[entry.path().string()] = durmalt::PixelBuffer(8, 8);
      }
    }
    Character c;
    // The images are 8 x 8 placeholders; only anchors and frame counts are checked. The default
    // (1, 2) differs from the lists' foot (66, 78), so using it would fail the anchor check.
    c.load_animations(fake, folder, {"idle", "walk"}, durmalt::ScreenPos{1, 2});
    for (const char* action : {"idle", "walk"}) {
      for (int d = 1; d <= 8; ++d) {
        c.action = action;
        c.direction = d;
        ASSERT_NE(c.animation(), nullptr) << name << " " << action << " " << d;
        EXPECT_EQ(c.animation()->anchor, (durmalt::ScreenPos{66, 78})) << name;
        EXPECT_GT(c.animation()->frames.size(), 1u) << name << " " << action << " " << d;
      }
    }
  }
}

TEST(CharacterAnimations, MissingOrBadPiecesAreOneErrorNamingThem) {
  // Builds a list path the way the folder names them, for the expected messages.
  const auto lists_of = [](const AnimationFolder& set, const char* folder, int direction) {
    return set.list(folder, direction).string();
  };
  struct Case {
    const char* name;
    std::function<void(AnimationFolder&)> spoil;
    std::function<std::string(const AnimationFolder&)> message;
    std::optional<durmalt::ScreenPos> default_foot;
  };
  const Case cases[] = {
      {"no such folder", [](AnimationFolder&) {},
       [](const AnimationFolder& s) { return s.path() + "/none: no such folder"; }, std::nullopt},
      {"an action and directions missing",
       [](AnimationFolder& s) {
         std::filesystem::remove_all(s.path() + "/Walk");
         std::filesystem::remove(s.list("Idle", 3));
         std::filesystem::remove(s.list("Idle", 7));
         s.add("Sit", 4, 4, "", {1, 2, 3, 4, 5, 6, 7});
       },
       [](const AnimationFolder& s) {
         // Every missing piece is gathered into one message: the absent Walk folder, Idle's
         // directions 3 and 7, and direction 8 of Sit, which counts though Sit was not asked for.
         return s.path() +
                ": missing animations: \"walk\" (no folder); \"idle\" facing 3, 7; \"sit\" facing "
                "8 (an action is a folder holding <name>_dir<1..8>.json)";
       },
       std::nullopt},
      {"two lists for one direction",
       [](AnimationFolder& s) {
         // A second list ending in _dir2.json beside idle_dir2.json makes direction 2 ambiguous.
         AnimationFolder::write(std::filesystem::path(s.path()) / "Idle" / "other_dir2.json", 8, 12,
                                0, "");
       },
       [](const AnimationFolder& s) {
         return s.path() +
                "/Idle: two frame lists for direction 2: idle_dir2.json and other_dir2.json";
       },
       std::nullopt},
      {"the list's foot outside its frame",
       [](AnimationFolder& s) {
         // x = 8 is one past the last column of the 8-wide frame.
         AnimationFolder::write(s.list("Idle", 5), 8, 12, 0, R"(, "foot": {"x": 8, "y": 3})");
       },
       [&](const AnimationFolder& s) {
         return lists_of(s, "Idle", 5) + ": \"foot\" (8, 3) lies outside frames[0] (8 x 12)";
       },
       std::nullopt},
      {"a foot above its frame",
       [](AnimationFolder& s) {
         AnimationFolder::write(s.list("Walk", 1), 8, 12, 0, R"(, "foot": {"x": 2, "y": -1})");
       },
       [&](const AnimationFolder& s) {
         return lists_of(s, "Walk", 1) + ": \"foot\" (2, -1) lies outside frames[0] (8 x 12)";
       },
       std::nullopt},
      {"the foot point given outside a frame", [](AnimationFolder&) {},
       [&](const AnimationFolder& s) {
         // Idle's lists bring their own foot, so the bad default is first checked against Walk's
         // list for direction 1, whose frame is 10 x 14.
         return lists_of(s, "Walk", 1) +
                ": the foot point (20, 2) lies outside frames[0] (10 x 14)";
       },
       durmalt::ScreenPos{20, 2}},
      {"a foot that is no object",
       [](AnimationFolder& s) {
         AnimationFolder::write(s.list("Idle", 1), 8, 12, 0, R"(, "foot": 3)");
       },
       [&](const AnimationFolder& s) {
         return lists_of(s, "Idle", 1) + ": \"foot\" is not an object: 3";
       },
       std::nullopt},
      {"a foot without y",
       [](AnimationFolder& s) {
         AnimationFolder::write(s.list("Idle", 1), 8, 12, 0, R"(, "foot": {"x": 3})");
       },
       [&](const AnimationFolder& s) { return lists_of(s, "Idle", 1) + ": \"foot\" has no \"y\""; },
       std::nullopt},
      {"a foot between pixels",
       [](AnimationFolder& s) {
         AnimationFolder::write(s.list("Idle", 1), 8, 12, 0, R"(, "foot": {"x": 1.5, "y": 3})");
       },
       [&](const AnimationFolder& s) {
         return lists_of(s, "Idle", 1) + ": foot.x is not an integer: 1.5";
       },
       std::nullopt},
  };
  // Each case builds a complete folder (Idle with its foot, Walk without), spoils it, and expects
  // one LoadError whose whole text matches.
  for (const Case& c : cases) {
    AnimationFolder set("anim_bad");
    set.add("Idle", 8, 12, R"(, "foot": {"x": 4, "y": 10})");
    set.add("Walk", 10, 14, "");
    c.spoil(set);
    FakeBackend fake;
    set.register_images(fake);
    Character k;
    // The first case loads a folder that does not exist beside the set.
    const std::string folder =
        std::string(c.name) == "no such folder" ? set.path() + "/none" : set.path();
    try {
      k.load_animations(fake, folder, {"idle", "walk"}, c.default_foot);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const durmalt::LoadError& e) {
      EXPECT_EQ(std::string(e.what()), c.message(set)) << c.name;
    }
    // After a failed load the character keeps no animations, not even those whose lists were fine.
    k.action = "idle";
    EXPECT_EQ(k.animation(), nullptr) << c.name << ": an error changes nothing";
  }

  // An image missing: the canvas's error, naming it.
  AnimationFolder set("anim_image");
  set.add("Idle", 8, 12, "");
  set.add("Walk", 8, 12, "");
  FakeBackend fake;
  set.register_images(fake);
  // Only Walk facing 4 loses its image; the error's path() must name that image.
  std::filesystem::path image = set.list("Walk", 4);
  image.replace_extension(".png");
  fake.image_files.erase(image.string());
  Character k;
  try {
    k.load_animations(fake, set.path());
    ADD_FAILURE() << "no error";
  } catch (const durmalt::LoadError& e) {
    EXPECT_EQ(e.path(), image.string());
  }
}

TEST(Character, DrawPlacesTheAnchorOnTheFootPoint) {
  FakeBackend fake;
  Character c(CellPosF{2, 1});
  SpriteAnimation a;
  a.image = 0;
  a.frames = {{{10, 20, 30, 40}, 0}};
  // Source (10, 20, 30, 40) with the anchor (12, 36) inside it: a foot at (100, 100) puts the
  // destination's top-left at (100 - 12, 100 - 36) = (88, 64).
  a.anchor = {12, 36};
  c.set_animation("idle", 0, a);

  const struct {
    const char* name;
    bool flip;
    double scale;
    double view_scale;
    double alpha;
    const char* call;
  } cases[] = {
      {"plain", false, 1, 1, 1, "draw_image_rect(0, 10, 20, 30, 40, 88, 64, 30, 40, -, 1)"},
      {"mirrored: the anchor from the right", true, 1, 1, 1,
       "draw_image_rect(0, 10, 20, 30, 40, 82, 64, 30, 40, h, 1)"},
      {"scaled by both", false, 2, 1.5, 0.25,
       "draw_image_rect(0, 10, 20, 30, 40, 64, -8, 90, 120, -, 0.25)"},
      {"alpha above 1 is 1", false, 1, 1, 7,
       "draw_image_rect(0, 10, 20, 30, 40, 88, 64, 30, 40, -, 1)"},
      {"alpha far above 1 is 1", false, 1, 1, 1e300,
       "draw_image_rect(0, 10, 20, 30, 40, 88, 64, 30, 40, -, 1)"},
  };
  // A recorded call lists image, source x, y, w, h, destination x, y, w, h, mirroring and opacity.
  // Mirrored, the anchor counts from the right: 30 - 12 = 18, so x = 82. Scale 2 times view scale
  // 1.5 is 3: size 90 x 120, top-left (100 - 36, 100 - 108) = (64, -8).
  for (const auto& k : cases) {
    fake.calls.clear();
    c.flip = k.flip;
    c.scale = k.scale;
    c.alpha = k.alpha;
    c.draw(fake, 100, 100, k.view_scale);
    ASSERT_EQ(fake.calls.size(), 1u) << k.name;
    EXPECT_EQ(fake.calls[0].str(), k.call) << k.name;
  }

  // Nothing at all for what cannot be seen.
  const struct {
    const char* name;
    double scale;
    double alpha;
    Rect source;
  } nothing[] = {{"scale 0", 0, 1, {10, 20, 30, 40}},
                 {"negative scale", -1, 1, {10, 20, 30, 40}},
                 {"alpha 0", 1, 0, {10, 20, 30, 40}},
                 {"alpha below 0", 1, -0.5, {10, 20, 30, 40}},
                 {"alpha NaN", 1, std::nan(""), {10, 20, 30, 40}},
                 {"an empty frame", 1, 1, {10, 20, 0, 40}}};
  for (const auto& k : nothing) {
    fake.calls.clear();
    c.flip = false;
    c.scale = k.scale;
    c.alpha = k.alpha;
    // Each row writes its source into a and sets it on the character again; only the last row
    // empties the frame, the others fail on scale or alpha.
    a.frames[0].source = k.source;
    c.set_animation("idle", 0, a);
    c.draw(fake, 100, 100);
    EXPECT_TRUE(fake.calls.empty()) << k.name;
  }
  fake.calls.clear();
  // An action with no animation leaves draw nothing to draw.
  c.action = "none";
  c.scale = 1;
  c.alpha = 1;
  c.draw(fake, 100, 100);
  EXPECT_TRUE(fake.calls.empty()) << "no animation";
}

TEST(Character, DrawOnABackendStandsOnTheCellCentre) {
  FakeBackend fake;
  // A nonzero view offset checks that the placement goes through the backend's cell_center, offset
  // included.
  fake.view_offset_x = 37;
  fake.view_offset_y = -11;
  SpriteAnimation a;
  a.image = 0;
  a.frames = {{{0, 0, 4, 4}, 0}};
  a.anchor = {2, 4};
  const struct { CellPosF position; } cases[] = {{{0, 0}}, {{3, 1}}, {{-2, 5}}, {{1.5, 0.5}}};
  for (const auto& k : cases) {
    Character c(k.position);
    c.set_animation("idle", 0, a);
    fake.calls.clear();
    c.draw(fake);
    ASSERT_EQ(fake.calls.size(), 1u);
    // Arguments 5 and 6 are the destination's top-left; adding the anchor (2, 4) back gives the
    // foot point.
    const double x = fake.calls[0].number(5) + 2;
    const double y = fake.calls[0].number(6) + 4;
    // Whole positions stand on their cell's centre; (1.5, 0.5) must stand half-way between the
    // centres of (1, 0) and (2, 1).
    if (k.position.x == std::floor(k.position.x)) {
      const durmalt::ScreenPos centre =
          fake.cell_center({static_cast<int>(k.position.x), static_cast<int>(k.position.y)});
      EXPECT_EQ(x, centre.x) << k.position.x << ", " << k.position.y;
      EXPECT_EQ(y, centre.y) << k.position.x << ", " << k.position.y;
    } else {
      // Half-way between the centres of (1, 0) and (2, 1).
      const durmalt::ScreenPos a1 = fake.cell_center({1, 0});
      const durmalt::ScreenPos a2 = fake.cell_center({2, 1});
      EXPECT_EQ(x, (a1.x + a2.x) / 2.0);
      EXPECT_EQ(y, (a1.y + a2.y) / 2.0);
    }
  }
}

}  // namespace

namespace {

TEST(Character, ReachIsTheFarthestAnyFrameStandsFromTheFootPoint) {
  durmalt::Character c;
  EXPECT_EQ(c.reach(), 0);
  SpriteAnimation small;
  small.frames = {{durmalt::Rect{0, 0, 6, 12}, 0}, {durmalt::Rect{6, 0, 4, 4}, 0}};
  small.anchor = {2, 4};
  c.set_animation("idle", 0, small);
  // Reach is the largest distance from the foot to an edge of any frame, along x or y: the 6 x 12
  // frame with foot (2, 4) reaches 2 left, 4 right, 4 up and 8 down; the 4 x 4 frame reaches less.
  EXPECT_EQ(c.reach(), 8);  // 12 - 4 below the foot in the first frame
  SpriteAnimation odd;      // the foot outside its frame
  odd.frames = {{durmalt::Rect{0, 0, 4, 4}, 0}};
  odd.anchor = {-3, 20};
  c.set_animation("walk", 3, odd);
  // The foot (-3, 20) lies below its 4 x 4 frame, whose top edge is then 20 above it, the farthest
  // edge.
  EXPECT_EQ(c.reach(), 20);
  SpriteAnimation wide;  // replacing an animation takes its reach away
  wide.frames = {{durmalt::Rect{0, 0, 30, 2}, 0}};
  wide.anchor = {1, 1};
  c.set_animation("walk", 3, wide);
  // The 30 x 2 frame with foot (1, 1) reaches 29 to the right, more than any other frame.
  EXPECT_EQ(c.reach(), 29);
}

}  // namespace
