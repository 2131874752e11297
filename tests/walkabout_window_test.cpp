// The walkabout program in the test run's X display, run from the source tree: its first picture
// at several zooms, walks played from its command line and from real clicks (xdotool), refused
// cells, walls that hide the knight with his silhouette showing through, zooming with the wheel
// about the pointer and with the keys, and maps it cannot use.
// Each picture (the program's --screenshot, or the window read back) is compared with the map
// drawn in memory through a camera placed as the program must place it: equal but for the
// knight's square, where the knight must show.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../examples/walkabout/villagers.h"
#include "../examples/walkabout/world.h"
#include "child_process.h"
#include "errors.h"
#include "needs.h"
#include "poll_until.h"
#include "scene/camera.h"
#include "scene/map_scene.h"
#include "sdl2_utils/image_drawing.h"
#include "sdl_handles.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using durmalt::CellPos;
using durmalt::Color;
using durmalt::ScreenPos;
using durmalt::testing::x_client;
using durmalt::tiled::Camera;

const std::string kProgram = DURMALT_BINARY_DIR "/examples/walkabout/walkabout";
const std::string kProbe = DURMALT_BINARY_DIR "/tests/support/x11_probe";
const std::string kSourceDir = DURMALT_SOURCE_DIR;
constexpr int kWidth = 800;  // the window's size
constexpr int kHeight = 600;
// The knight's scale in the program.
constexpr double kKnightScale = 0.75;
constexpr int kTolerance = 3;     // levels per channel between renderers
constexpr int kStrayPixels = 20;  // pixels outside the knight's square a renderer may round

// ---- pictures ----

/// Colours of an image, composited over black (as the window's black background shows them).
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<Color> pixels;
  Color at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

/// An image file (PNG, PPM) read with SDL_image.
std::optional<Picture> read_picture(const std::string& path) {
  const durmalt::SurfacePtr loaded(IMG_Load(path.c_str()));
  if (!loaded) return std::nullopt;
  const durmalt::SurfacePtr rgba(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
  if (!rgba) return std::nullopt;
  Picture p{rgba->w, rgba->h, {}};
  for (int y = 0; y < p.height; ++y) {
    const auto* row = static_cast<const std::uint8_t*>(rgba->pixels) +
                      static_cast<std::ptrdiff_t>(y) * rgba->pitch;
    for (int x = 0; x < p.width; ++x) {
      const std::uint8_t* c = row + 4 * x;
      const auto over_black = [&](std::uint8_t v) {
        return static_cast<std::uint8_t>(v * c[3] / 255);
      };
      p.pixels.push_back({over_black(c[0]), over_black(c[1]), over_black(c[2]), 255});
    }
  }
  return p;
}

/// The map, where the program puts its camera.
struct Scene {
  walkabout::World world = walkabout::load_world(kSourceDir + "/" + walkabout::kMapFile);
  Camera camera{durmalt::tiled::map_bounds(world.map), kWidth, kHeight};

  /// The camera at `zoom`, centred on cell `cell`, as the program has it at its start and once
  /// it has followed the knight there.
  Scene& centred_on(CellPos cell, double zoom) {
    camera.set_zoom(zoom);
    camera.center_on(point_of(cell));
    return *this;
  }
  durmalt::tiled::PointF point_of(CellPos cell) const {
    return walkabout::map_point(world.map,
                                {static_cast<double>(cell.x), static_cast<double>(cell.y)});
  }
  /// Where the knight standing on `cell` is drawn, in window pixels: the box that the figures
  /// of all his frames fill (columns 37 .. 94, rows 3 .. 78 of the 132 x 132 frames that stand
  /// on (66, 78)), scaled, and a pixel around it.
  durmalt::Rect knight_square(CellPos cell) const {
    return figure_square({static_cast<double>(cell.x), static_cast<double>(cell.y)});
  }
  /// The same square for a figure standing at `position` (a villager's frames fill the same box).
  durmalt::Rect figure_square(durmalt::CellPosF position) const {
    const durmalt::tiled::PointF foot =
        camera.to_viewport(walkabout::map_point(world.map, position));
    const double s = kKnightScale * camera.zoom();
    const int left = static_cast<int>(std::floor(foot.x - 29 * s)) - 1;
    const int top = static_cast<int>(std::floor(foot.y - 75 * s)) - 1;
    const int right = static_cast<int>(std::ceil(foot.x + 29 * s)) + 1;
    const int bottom = static_cast<int>(std::ceil(foot.y + 1 * s)) + 1;
    return {left, top, right - left, bottom - top};
  }
  /// The map as the camera shows it, without the knight, drawn in memory.
  Picture picture() const {
    durmalt::PixelCanvas canvas(kWidth, kHeight);
    durmalt::tiled::MapScene scene(world.map, canvas);
    scene.draw(camera.view(), {});
    Picture p{kWidth, kHeight, {}};
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const std::size_t i =
            (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 4;
        const auto& px = canvas.pixels().rgba;  // premultiplied: over black as it is
        p.pixels.push_back({px[i], px[i + 1], px[i + 2], 255});
      }
    }
    return p;
  }
};

bool close_to(Color a, Color b) {
  return std::abs(a.r - b.r) <= kTolerance && std::abs(a.g - b.g) <= kTolerance &&
         std::abs(a.b - b.b) <= kTolerance;
}

bool inside(const durmalt::Rect& r, int x, int y) {
  return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h;
}

/// How `shown` compares with the map's picture `map`: the pixels outside the knight's square
/// that differ (none but a renderer's rounding), and those inside it that differ (the knight).
struct Comparison {
  int differ_outside = 0;
  int knight_pixels = 0;
  /// The map where the camera puts it, and nothing of the knight beside his square: a knight
  /// drawn a cell off, or a picture moved by a pixel, differs in hundreds of pixels.
  bool map_alike() const { return differ_outside <= kStrayPixels; }
};

Comparison compare(const Picture& shown, const Picture& map, const durmalt::Rect& knight) {
  Comparison c;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const bool alike = close_to(shown.at(x, y), map.at(x, y));
      if (!alike) ++(inside(knight, x, y) ? c.knight_pixels : c.differ_outside);
    }
  }
  return c;
}

// The picture shows the map as `scene` has it, and the knight in his square on `cell` (a figure
// of some hundreds of pixels) and nowhere else.
void expect_scene(const Picture& shown, const Scene& scene, CellPos cell, const std::string& what) {
  ASSERT_EQ(shown.width, kWidth) << what;
  ASSERT_EQ(shown.height, kHeight) << what;
  const Comparison c = compare(shown, scene.picture(), scene.knight_square(cell));
  EXPECT_LE(c.differ_outside, kStrayPixels)
      << what << ": the map is not where the camera puts it, or the knight is not on (" << cell.x
      << ", " << cell.y << ")";
  EXPECT_GE(c.knight_pixels, 300 * scene.camera.zoom() * scene.camera.zoom())
      << what << ": no knight on (" << cell.x << ", " << cell.y << ")";
}

/// The pixels outside every square of `figures` that differ from the map.
int differ_outside(const Picture& shown, const Picture& map,
                   const std::vector<durmalt::Rect>& figures) {
  int n = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const bool masked = std::any_of(figures.begin(), figures.end(),
                                      [&](const durmalt::Rect& r) { return inside(r, x, y); });
      if (!masked && !close_to(shown.at(x, y), map.at(x, y))) ++n;
    }
  }
  return n;
}

// ---- the program ----

class WalkaboutWindow : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(kProgram)) << kProgram << " is not built";
    DURMALT_TEST_NEEDS(durmalt::testing::has_display(), "needs an X display (run under xvfb-run)");
    base_ = (fs::temp_directory_path() /
             ("walkabout_" + std::to_string(getpid()) + "_" +
              testing::UnitTest::GetInstance()->current_test_info()->name()))
                .string();
    shot_ = base_ + ".png";
  }
  void TearDown() override {
    std::error_code ec;
    if (!HasFailure()) fs::remove(shot_, ec);
    fs::remove(base_ + "_grab.ppm", ec);
  }

  // Runs the program for `frames` frames with `args`; its picture, and its stdout in `out`.
  // Without the villagers (whose figures the map's picture has not), unless `args` asks for
  // them.
  Picture run(std::vector<std::string> args, long frames, std::string* out = nullptr) {
    if (std::find(args.begin(), args.end(), "--villagers") == args.end()) {
      args.insert(args.end(), {"--villagers", "0"});
    }
    args.insert(args.end(), {"--frames", std::to_string(frames), "--screenshot", shot_});
    durmalt::testing::ChildProcess program(kProgram, args, kSourceDir);
    const auto status = program.wait_exit(60s);
    EXPECT_EQ(status, 0) << program.err_text();
    EXPECT_EQ(program.err_text(), "");
    if (out) *out = program.out_text();
    auto picture = read_picture(shot_);
    if (!picture) throw std::runtime_error(shot_ + ": no screenshot");
    return *picture;
  }

  // The game's window once it shows a drawn picture. SDL may replace the window it made first
  // when its renderer starts (an OpenGL renderer wants a window made for OpenGL), so a window
  // that goes away before it can be read is looked for again. It is moved to the screen's
  // top-left corner on the way (without a window manager it may sit partly off the screen).
  std::string shown_window() const {
    std::string shown;
    durmalt::testing::poll_until(60s, 50ms, [&] {
      const std::string ids = durmalt::testing::shell(
                                  "xdotool search --onlyvisible --name 'durmalt walkabout' "
                                  "2>/dev/null | head -n 1")
                                  .second;
      const std::string window = ids.substr(0, ids.find('\n'));
      if (window.empty() || x_client("xdotool windowmove " + window + " 0 0").first != 0) {
        return false;
      }
      const auto p = grab(window);
      const auto lit = [](const Picture& q) {
        return std::any_of(q.pixels.begin(), q.pixels.end(),
                           [](const Color& c) { return c.r != 0 || c.g != 0 || c.b != 0; });
      };
      if (p && lit(*p)) shown = window;
      return !shown.empty();
    });
    return shown;
  }

  std::optional<Picture> grab(const std::string& window) const {
    const std::string file = base_ + "_grab.ppm";
    if (x_client(kProbe + " grab " + window + " " + file).first != 0) return std::nullopt;
    return read_picture(file);
  }

  // Polls until the program's stdout holds `line` (a whole line); false with a failure after
  // 20 s or when the program ends first.
  static bool wait_for_line(durmalt::testing::ChildProcess& program, const std::string& line) {
    bool said = false;
    durmalt::testing::poll_until(20s, 20ms, [&] {
      program.wait_exit(0ms);  // reads what the program wrote
      said = ("\n" + program.out_text()).find("\n" + line + "\n") != std::string::npos;
      return said || !program.running();
    });
    if (!said) {
      ADD_FAILURE() << "the program never said \"" << line << "\"; it said:\n"
                    << program.out_text() << program.err_text();
    }
    return said;
  }

  // Reads the window until `wanted` holds of its picture; false with a failure after 20 s.
  bool wait_for_picture(durmalt::testing::ChildProcess& program, const std::string& window,
                        const std::string& what,
                        const std::function<bool(const Picture&)>& wanted) const {
    bool shown = false;
    durmalt::testing::poll_until(20s, 30ms, [&] {
      if (!program.running()) return true;
      const auto p = grab(window);
      shown = p && p->width == kWidth && wanted(*p);
      return shown;
    });
    if (!shown) ADD_FAILURE() << "the window never showed " << what;
    return shown;
  }

  std::string base_;
  std::string shot_;
};

TEST_F(WalkaboutWindow, StartsCentredOnTheKnightAtItsZoom) {
  const Scene scene;
  const CellPos start = scene.world.start;
  for (double zoom : {1.0, 0.25}) {
    const std::string what = "zoom " + std::to_string(zoom);
    const Picture shot = run({"--zoom", std::to_string(zoom)}, 2);
    Scene expected;
    expected.centred_on(start, zoom);
    expect_scene(shot, expected, start, what);
    // The knight's feet on his cell's centre, his figure above them: the window's middle column
    // (where the camera centres him) differs from the map just above the middle.
    const Picture map = expected.picture();
    const durmalt::tiled::PointF foot = expected.camera.to_viewport(expected.point_of(start));
    int figure = 0;
    for (int y = static_cast<int>(foot.y - 40 * zoom); y < static_cast<int>(foot.y); ++y) {
      figure += close_to(shot.at(static_cast<int>(foot.x), y), map.at(static_cast<int>(foot.x), y))
                    ? 0
                    : 1;
    }
    EXPECT_GE(figure, 20 * zoom) << what << ": the knight does not stand on his cell";
  }
}

// "--click" plays a script: a walk round the wall in the way, then a cell walled in on every
// side, which sends the knight to the nearest cell he can reach, then a cell across the map. The
// camera follows to the end, at zoom 2.
TEST_F(WalkaboutWindow, ScriptedClicksWalkTheKnightAndTheCameraFollows) {
  std::string out;
  const Picture shot =
      run({"--zoom", "2", "--click", "5,12", "--click", "20,9", "--click", "9,16"}, 760, &out);
  EXPECT_EQ(out,
            "walk 5 12\narrived 5 12\nunreachable 20 9\nwalk 17 9\narrived 17 9\nwalk 9 16\n"
            "arrived 9 16\n");
  Scene expected;
  expected.centred_on({9, 16}, 2);
  expect_scene(shot, expected, {9, 16}, "after the walks");
}

// Behind the wall at (9, 13) .. (10, 13) the knight's legs are hidden and his silhouette (the
// default flat blue at half opacity) shows over the wall where he is covered; in front of the
// wall at (8, 14) he is drawn over it, with no silhouette.
TEST_F(WalkaboutWindow, WallsHideTheKnightAndHisSilhouetteShowsThrough) {
  struct Row {
    const char* name;
    CellPos cell;
    bool covered;
  };
  const Row rows[] = {{"behind the wall", {9, 12}, true}, {"in front of the wall", {9, 14}, false}};
  constexpr double kZoom = 1.5;
  const Color silhouette{70, 150, 255, 255};
  for (const Row& r : rows) {
    const std::string cell = std::to_string(r.cell.x) + "," + std::to_string(r.cell.y);
    const Picture shot = run({"--zoom", "1.5", "--click", cell}, 120);
    Scene expected;
    expected.centred_on(r.cell, kZoom);
    const Picture map = expected.picture();
    const durmalt::Rect square = expected.knight_square(r.cell);
    EXPECT_LE(compare(shot, map, square).differ_outside, kStrayPixels) << r.name;
    int shown = 0;
    int through = 0;
    for (int y = square.y; y < square.y + square.h; ++y) {
      for (int x = square.x; x < square.x + square.w; ++x) {
        const Color under = map.at(x, y);
        const Color got = shot.at(x, y);
        if (close_to(got, under)) continue;
        const auto half = [](int a, int b) { return static_cast<std::uint8_t>((a + b + 1) / 2); };
        const Color tinted{half(under.r, silhouette.r), half(under.g, silhouette.g),
                           half(under.b, silhouette.b), 255};
        ++(close_to(got, tinted) ? through : shown);
      }
    }
    EXPECT_GE(shown, 300) << r.name << ": the knight does not show";
    if (r.covered) {
      EXPECT_GE(through, 300) << r.name << ": no silhouette where the wall covers him";
    } else {
      EXPECT_LE(through, 10) << r.name << ": a silhouette where nothing covers him";
    }
  }
}

// Cells he cannot reach are said, and he walks to the reachable cell nearest to each instead:
// from a room walled in on every side to the cell outside its wall, from a wall to the cell
// beside it, from a tree (a prop that is a wall) to the cell in front of it, from beyond the
// map's edge to the edge. The camera follows him to the last.
TEST_F(WalkaboutWindow, CellsOutOfReachSendTheKnightToTheNearestHeCanReach) {
  std::string out;
  const Picture shot = run(
      {"--click", "20,9", "--click", "18,7", "--click", "14,1", "--click", "-3,40"}, 1150, &out);
  EXPECT_EQ(out,
            "unreachable 20 9\nwalk 17 9\narrived 17 9\n"
            "unreachable 18 7\nwalk 17 7\narrived 17 7\n"
            "unreachable 14 1\nwalk 14 2\narrived 14 2\n"
            "unreachable -3 40\nwalk 0 23\narrived 0 23\n");
  Scene expected;
  expected.centred_on({0, 23}, 1);
  expect_scene(shot, expected, {0, 23}, "after the walks to the nearest cells");
}

// A real click on a cell's middle, then the wheel over a point away from the centre: the map
// point under the pointer stays under it; the keys zoom back; Escape ends.
TEST_F(WalkaboutWindow, ClicksWalkAndTheWheelZoomsAboutThePointer) {
  DURMALT_TEST_NEEDS(durmalt::testing::has_program("xdotool"), "needs xdotool");
  durmalt::testing::ChildProcess program(kProgram, {"--villagers", "0"}, kSourceDir);
  const std::string window = shown_window();
  ASSERT_FALSE(window.empty()) << "the window did not appear";
  const auto xdo = [&](const std::string& what) {
    EXPECT_EQ(x_client("xdotool " + what).first, 0) << what;
  };

  Scene at_start;
  const CellPos start = at_start.world.start;
  at_start.centred_on(start, 1);
  const Picture start_map = at_start.picture();
  ASSERT_TRUE(
      wait_for_picture(program, window, "the map centred on the knight", [&](const Picture& p) {
        return compare(p, start_map, at_start.knight_square(start)).map_alike();
      }));

  // High above its cell, on the top face of the wall at (10, 13): the click hits the wall (a
  // cell behind it would be reachable), which cannot be walked to; the knight goes to the
  // nearest cell he can reach, (10, 12), and the camera settles on him there.
  const durmalt::tiled::PointF wall = at_start.camera.to_viewport(at_start.point_of({10, 13}));
  xdo("mousemove --window " + window + " " + std::to_string(static_cast<int>(wall.x)) + " " +
      std::to_string(static_cast<int>(wall.y) - 56) + " click 1");
  ASSERT_TRUE(wait_for_line(program, "unreachable 10 13"));
  ASSERT_TRUE(wait_for_line(program, "walk 10 12"));
  ASSERT_TRUE(wait_for_line(program, "arrived 10 12"));
  const CellPos beside{10, 12};
  Scene at_wall;
  at_wall.centred_on(beside, 1);
  const Picture at_wall_map = at_wall.picture();
  ASSERT_TRUE(wait_for_picture(
      program, window, "the camera settled on the knight at (10, 12)", [&](const Picture& p) {
        return compare(p, at_wall_map, at_wall.knight_square(beside)).map_alike();
      }));

  const CellPos target{8, 10};
  const durmalt::tiled::PointF aim = at_wall.camera.to_viewport(at_wall.point_of(target));
  xdo("mousemove --window " + window + " " + std::to_string(static_cast<int>(aim.x)) + " " +
      std::to_string(static_cast<int>(aim.y)) + " click 1");
  ASSERT_TRUE(wait_for_line(program, "walk 8 10"));
  ASSERT_TRUE(wait_for_line(program, "arrived 8 10"));

  Scene there;
  there.centred_on(target, 1);
  const Picture there_map = there.picture();
  ASSERT_TRUE(wait_for_picture(
      program, window, "the camera settled on the knight at (8, 10)", [&](const Picture& p) {
        const Comparison c = compare(p, there_map, there.knight_square(target));
        return c.map_alike() && c.knight_pixels >= 300;
      }));

  const ScreenPos pointer{250, 170};
  xdo("mousemove --window " + window + " " + std::to_string(pointer.x) + " " +
      std::to_string(pointer.y) + " click 4");
  ASSERT_TRUE(wait_for_line(program, "zoom 1.25"));
  Scene zoomed = there;
  zoomed.camera.zoom_about(1.25, pointer);
  // The point under the pointer stayed there (within the half pixel of rounding) while the
  // picture grew: a real change, not the same view.
  const durmalt::tiled::PointF kept = there.camera.to_map(pointer);
  EXPECT_NEAR(zoomed.camera.to_viewport(kept).x, pointer.x + 0.5, 0.5 + 1e-9);
  EXPECT_NEAR(zoomed.camera.to_viewport(kept).y, pointer.y + 0.5, 0.5 + 1e-9);
  const Picture zoomed_map = zoomed.picture();
  EXPECT_GT(compare(zoomed_map, there_map, {0, 0, 0, 0}).differ_outside, kWidth * kHeight / 2);
  ASSERT_TRUE(wait_for_picture(
      program, window, "the map zoomed 1.25 about the pointer", [&](const Picture& p) {
        return compare(p, zoomed_map, zoomed.knight_square(target)).map_alike();
      }));

  xdo("key --window " + window + " minus");
  ASSERT_TRUE(wait_for_line(program, "zoom 1"));
  xdo("key --window " + window + " plus");
  ASSERT_TRUE(wait_for_line(program, "zoom 1.25"));

  // S smooths the zoomed map (the view at zoom 1 scaled with linear filtering, as a scene in
  // memory draws it too), and S again makes it sharp.
  Scene keyed = zoomed;
  const ScreenPos middle{kWidth / 2, kHeight / 2};
  keyed.camera.zoom_about(1, middle);
  keyed.camera.zoom_about(1.25, middle);
  const Picture sharp_map = keyed.picture();
  Scene smooth = keyed;
  smooth.camera.smooth_zoom = true;
  const Picture smooth_map = smooth.picture();
  EXPECT_GT(compare(smooth_map, sharp_map, {0, 0, 0, 0}).differ_outside, kWidth * kHeight / 10);
  xdo("key --window " + window + " s");
  ASSERT_TRUE(wait_for_line(program, "smooth zoom on"));
  ASSERT_TRUE(wait_for_picture(program, window, "the map zoomed smoothly", [&](const Picture& p) {
    return compare(p, smooth_map, smooth.knight_square(target)).map_alike();
  }));
  xdo("key --window " + window + " s");
  ASSERT_TRUE(wait_for_line(program, "smooth zoom off"));
  ASSERT_TRUE(wait_for_picture(program, window, "the map sharp again", [&](const Picture& p) {
    return compare(p, sharp_map, keyed.knight_square(target)).map_alike();
  }));
  xdo("key --window " + window + " Escape");
  EXPECT_EQ(program.wait_exit(20s), 0) << program.err_text();
}

// The map's three villagers wander: two runs of the same frames show the same picture, each
// villager in view where the same walks (Villagers, same seed, 20 ms a frame, round the knight)
// have taken it, the map everywhere else.
TEST_F(WalkaboutWindow, VillagersWanderTheSameWayOnEveryRun) {
  constexpr long kFrames = 150;
  const Picture first = run({"--villagers", "3"}, kFrames);
  const Picture second = run({"--villagers", "3"}, kFrames);
  EXPECT_EQ(differ_outside(first, second, {}), 0) << "two runs differ";

  Scene expected;
  expected.centred_on(expected.world.start, 1);
  ASSERT_EQ(expected.world.villagers.size(), 3u);
  walkabout::Villagers villagers(expected.world.villagers, 2026);
  // The knight stands on his start all along: the villagers walk round his cell.
  const std::vector<CellPos> knight{expected.world.start};
  for (long frame = 0; frame < kFrames; ++frame) villagers.update(expected.world.grid, 20, knight);
  std::vector<durmalt::Rect> figures{expected.knight_square(expected.world.start)};
  for (const durmalt::Character& v : villagers.characters()) {
    figures.push_back(expected.figure_square(v.position));
  }
  const Picture map = expected.picture();
  EXPECT_LE(differ_outside(first, map, figures), kStrayPixels)
      << "something besides the knight and the villagers where they walked to";

  int in_view = 0;
  int moved = 0;
  for (std::size_t i = 0; i < villagers.characters().size(); ++i) {
    const durmalt::Character& v = villagers.characters()[i];
    moved += v.cell() == expected.world.villagers[i] ? 0 : 1;
    const durmalt::Rect r = figures[i + 1];
    if (r.x < 0 || r.y < 0 || r.x + r.w > kWidth || r.y + r.h > kHeight) continue;
    ++in_view;
    int shown = 0;
    for (int y = r.y; y < r.y + r.h; ++y) {
      for (int x = r.x; x < r.x + r.w; ++x) shown += close_to(first.at(x, y), map.at(x, y)) ? 0 : 1;
    }
    EXPECT_GE(shown, 200) << "no villager " << i << " where its walks took it";
  }
  EXPECT_GE(in_view, 2) << "the test sees too few villagers";
  EXPECT_GE(moved, 2) << "the villagers did not wander";
}

// A villager holds its cell: the knight sent onto it (the map's first villager, resting on
// (15, 9) as the game starts) walks up to it and stops beside it, and says so.
TEST_F(WalkaboutWindow, AVillagersCellIsWalkedUpTo) {
  std::string out;
  run({"--villagers", "1", "--click", "15,9"}, 200, &out);
  const std::string first = "occupied 15 9\nwalk ";
  ASSERT_EQ(out.substr(0, first.size()), first) << out;
  int x = 0;
  int y = 0;
  ASSERT_EQ(std::sscanf(out.c_str() + first.size(), "%d %d", &x, &y), 2) << out;
  EXPECT_EQ(out, first + std::to_string(x) + " " + std::to_string(y) + "\narrived " +
                     std::to_string(x) + " " + std::to_string(y) + "\n");
  EXPECT_TRUE(std::max(std::abs(x - 15), std::abs(y - 9)) == 1)
      << "stopped on (" << x << ", " << y << "), not beside (15, 9)";
}

// P stops the game's time: while paused nothing in the window moves, the villagers and the
// knight's idle animation included; P again, and the villagers walk on.
TEST_F(WalkaboutWindow, PauseStopsTheVillagers) {
  DURMALT_TEST_NEEDS(durmalt::testing::has_program("xdotool"), "needs xdotool");
  durmalt::testing::ChildProcess program(kProgram, {"--villagers", "3"}, kSourceDir);
  const std::string window = shown_window();
  ASSERT_FALSE(window.empty()) << "the window did not appear";
  const auto xdo = [&](const std::string& what) {
    EXPECT_EQ(x_client("xdotool " + what).first, 0) << what;
  };
  const auto differ = [](const Picture& a, const Picture& b) { return differ_outside(a, b, {}); };
  // A villager walking: two pictures a poll apart differ.
  std::optional<Picture> last = grab(window);
  ASSERT_TRUE(last);
  ASSERT_TRUE(wait_for_picture(program, window, "a villager walking", [&](const Picture& p) {
    const bool moving = differ(*last, p) > 0;
    last = p;
    return moving;
  }));
  xdo("key --window " + window + " p");
  ASSERT_TRUE(wait_for_line(program, "paused"));
  const std::optional<Picture> paused = grab(window);
  ASSERT_TRUE(paused);
  // Nothing may move while paused: the window is read every 150 ms for 1.5 s (how long the
  // stretch is watched is the check's length, not a wait for something to happen).
  std::string moved;
  durmalt::testing::poll_until(1500ms, 150ms, [&] {
    const std::optional<Picture> p = grab(window);
    if (!p) {
      moved = "the window could not be read while paused";
    } else if (differ(*paused, *p) != 0) {
      moved = "the picture changed while paused";
    }
    return !moved.empty();
  });
  ASSERT_EQ(moved, "");
  xdo("key --window " + window + " p");
  ASSERT_TRUE(wait_for_line(program, "resumed"));
  EXPECT_TRUE(wait_for_picture(program, window, "the villagers walking on",
                               [&](const Picture& p) { return differ(*paused, p) > 0; }));
  xdo("key --window " + window + " Escape");
  EXPECT_EQ(program.wait_exit(20s), 0) << program.err_text();
}

TEST_F(WalkaboutWindow, MapsItCannotUseGiveOneLineAndStatusOne) {
  const fs::path dir = base_ + "_maps";
  fs::create_directories(dir);
  std::ifstream in(kSourceDir + "/" + walkabout::kMapFile);
  const std::string map((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fs::copy_file(kSourceDir + "/examples/walkabout/walkabout.png", dir / "walkabout.png");
  std::ofstream(dir / "garbage.tmx") << "<map orientation=\"isometric\"";
  std::string no_knight = map;
  no_knight.replace(no_knight.find("name=\"knight\""), 13, "name=\"queen\"");
  std::ofstream(dir / "no_knight.tmx") << no_knight;
  std::string walled = map;
  // The start point moved onto the wall at (2, 2).
  const auto at = walled.find("name=\"knight\"");
  walled.replace(at, walled.find('>', at) - at,
                 "name=\"knight\" x=\"" + std::to_string(2 * 32 + 16) + "\" y=\"" +
                     std::to_string(2 * 32 + 16) + "\"");
  std::ofstream(dir / "walled.tmx") << walled;

  struct Row {
    const char* file;
    const char* problem;
  };
  const Row rows[] = {
      {"missing.tmx", "missing.tmx: "},
      {"garbage.tmx", "garbage.tmx: "},
      {"no_knight.tmx", "no_knight.tmx: no point object named \"knight\""},
      {"walled.tmx", "walled.tmx: the knight's start (2, 2) is a wall or off the map"},
  };
  for (const Row& r : rows) {
    const std::string file = (dir / r.file).string();
    durmalt::testing::ChildProcess program(kProgram, {"--map", file, "--frames", "1"}, kSourceDir);
    EXPECT_EQ(program.wait_exit(30s), 1) << r.file;
    const std::string err = program.err_text();
    EXPECT_NE(err.find(r.problem), std::string::npos) << r.file << ": " << err;
    ASSERT_FALSE(err.empty()) << r.file;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << r.file << ": not one line: " << err;
  }
  std::error_code ec;
  if (!HasFailure()) fs::remove_all(dir, ec);
}

// Live editing: the map saved (by a rename, as Tiled saves) while the game runs shows in its
// window; a broken save after it is one line on stderr and the window keeps the map it shows.
TEST_F(WalkaboutWindow, ShowsTheMapAsSavedWhileItRuns) {
  const fs::path dir = base_ + "_live";
  fs::create_directories(dir);
  const fs::path map_file = dir / "walkabout.tmx";
  fs::copy_file(kSourceDir + "/" + walkabout::kMapFile, map_file);
  fs::copy_file(kSourceDir + "/examples/walkabout/walkabout.png", dir / "walkabout.png");
  const auto save = [&](const std::string& text) {
    std::ofstream(dir / "saving.tmp") << text;
    fs::rename(dir / "saving.tmp", map_file);
  };
  std::string text;
  {
    std::ifstream in(map_file);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Every grass cell of the ground turned to mud (tile 3), the walls and props as they were.
  std::string muddy = text;
  const auto data = muddy.find("<data", muddy.find("name=\"ground\""));
  const auto data_end = muddy.find("</data>", data);
  for (auto at = muddy.find("1,", data); at < data_end; at = muddy.find("1,", at + 2)) {
    if (muddy[at - 1] == ',' || muddy[at - 1] == ' ') muddy[at] = '3';
  }

  durmalt::testing::ChildProcess program(kProgram, {"--map", map_file.string(), "--villagers", "0"},
                                         kSourceDir);
  const std::string window = shown_window();
  ASSERT_FALSE(window.empty()) << "the window did not appear";
  const auto scene_of = [&](const std::string& file) {
    Scene scene;
    scene.world = walkabout::load_world(file);
    scene.camera = Camera(durmalt::tiled::map_bounds(scene.world.map), kWidth, kHeight);
    return scene.centred_on(scene.world.start, 1);
  };
  const Scene before = scene_of(map_file.string());
  const CellPos start = before.world.start;
  const Picture before_map = before.picture();
  ASSERT_TRUE(wait_for_picture(program, window, "the map as first read", [&](const Picture& p) {
    return compare(p, before_map, before.knight_square(start)).map_alike();
  }));

  save(muddy);
  ASSERT_TRUE(wait_for_line(program, "reloaded"));
  const Scene after = scene_of(map_file.string());
  const Picture after_map = after.picture();
  ASSERT_GT(compare(after_map, before_map, {0, 0, 0, 0}).differ_outside, kWidth * kHeight / 4)
      << "the saved map looks like the first";
  ASSERT_TRUE(wait_for_picture(program, window, "the map as saved", [&](const Picture& p) {
    const Comparison c = compare(p, after_map, after.knight_square(start));
    return c.map_alike() && c.knight_pixels >= 300;
  }));

  save(text.substr(0, text.size() / 2));
  ASSERT_TRUE(durmalt::testing::poll_until(20s, 20ms, [&] {
    program.wait_exit(0ms);
    return !program.err_text().empty() || !program.running();
  }));
  EXPECT_EQ(program.err_text().rfind(map_file.string() + ": not well-formed XML", 0), 0u)
      << program.err_text();
  EXPECT_EQ(program.err_text().find('\n'), program.err_text().size() - 1)
      << "not one line: " << program.err_text();
  const auto shown = grab(window);
  ASSERT_TRUE(shown);
  EXPECT_TRUE(compare(*shown, after_map, after.knight_square(start)).map_alike())
      << "a broken save changed the picture";
  EXPECT_TRUE(program.running());

  // The map whole again, then its tileset's image saved with red and blue swapped.
  const auto reloads = [&] {
    const std::string& out = program.out_text();
    int n = 0;
    for (auto at = out.find("reloaded\n"); at != std::string::npos;
         at = out.find("reloaded\n", at + 1)) {
      ++n;
    }
    return n;
  };
  const auto wait_for_reloads = [&](int n) {
    return durmalt::testing::poll_until(20s, 20ms,
                                        [&] {
                                          program.wait_exit(0ms);
                                          return reloads() >= n || !program.running();
                                        }) &&
           reloads() >= n;
  };
  save(muddy);
  ASSERT_TRUE(wait_for_reloads(2)) << program.out_text();
  durmalt::PixelCanvas decoder(0, 0);
  durmalt::PixelBuffer art;
  ASSERT_TRUE(decoder.read_image(
      decoder.load_image_file((dir / "walkabout.png").string(), std::nullopt), art));
  for (std::size_t i = 0; i + 3 < art.rgba.size(); i += 4) std::swap(art.rgba[i], art.rgba[i + 2]);
  durmalt::write_png(art, (dir / "saving.png").string());
  fs::rename(dir / "saving.png", dir / "walkabout.png");
  ASSERT_TRUE(wait_for_reloads(3)) << program.out_text();
  const Scene repainted = scene_of(map_file.string());
  const Picture repainted_map = repainted.picture();
  ASSERT_GT(compare(repainted_map, after_map, {0, 0, 0, 0}).differ_outside, kWidth * kHeight / 4);
  ASSERT_TRUE(wait_for_picture(program, window, "the image as saved", [&](const Picture& p) {
    return compare(p, repainted_map, repainted.knight_square(start)).map_alike();
  }));
  std::error_code ec;
  if (!HasFailure()) fs::remove_all(dir, ec);
}

}  // namespace
