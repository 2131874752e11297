// The grid_explorer program in the test run's X display, run from the source tree: the course it
// draws, its welcome dialog, a walk driven by real clicks (xdotool), and failed start-ups. Each
// picture is the program's own --screenshot of its last frame, read back with SDL_image and
// compared with the tile sheet and the knight's sheets.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../examples/grid_explorer/layout.h"
#include "child_process.h"
#include "errors.h"
#include "isogeometry.h"
#include "spritemanager.h"
#include "tilemanager.h"

namespace {

namespace fs = std::filesystem;
namespace ge = grid_explorer;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using durmalt::CellPos;
using durmalt::Color;
using durmalt::Rect;
using durmalt::ScreenPos;

const std::string kProgram = DURMALT_BINARY_DIR "/examples/grid_explorer/grid_explorer";
const std::string kSourceDir = DURMALT_SOURCE_DIR;
constexpr const char* kTitle = "durmalt grid explorer";
constexpr int kTolerance = 3;  // renderers may round a darkened channel either way

// ---- the program as a child process ----

using durmalt::testing::shell;

// grid_explorer started with `args` in the folder `dir`.
class Explorer : public durmalt::testing::ChildProcess {
 public:
  Explorer(const std::vector<std::string>& args, const std::string& dir)
      : ChildProcess(kProgram, args, dir) {}
};

// ---- pictures ----

// An image file as opaque or translucent colours, read with SDL_image.
class Picture {
 public:
  explicit Picture(const std::string& path) {
    durmalt::SurfacePtr loaded(IMG_Load(path.c_str()));
    if (!loaded) throw std::runtime_error(path + ": " + IMG_GetError());
    surface_.reset(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
    if (!surface_) throw std::runtime_error(path + ": " + SDL_GetError());
  }
  int width() const { return surface_->w; }
  int height() const { return surface_->h; }
  // The colour at (x, y); outside the picture, transparent black.
  Color at(int x, int y) const {
    if (x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return Color{0, 0, 0, 0};
    const auto* p = static_cast<const std::uint8_t*>(surface_->pixels) +
                    static_cast<std::ptrdiff_t>(y) * surface_->pitch + x * 4;
    return Color{p[0], p[1], p[2], p[3]};
  }

 private:
  durmalt::SurfacePtr surface_;
};

// `c` darkened as the renderer's colour modulation darkens it: each channel times m / 255.
Color darkened(Color c, int m) {
  const auto scale = [m](std::uint8_t v) { return static_cast<std::uint8_t>(v * m / 255); };
  return Color{scale(c.r), scale(c.g), scale(c.b), 255};
}

bool close_to(Color a, Color b) {
  return std::abs(a.r - b.r) <= kTolerance && std::abs(a.g - b.g) <= kTolerance &&
         std::abs(a.b - b.b) <= kTolerance;
}

std::string text(Color c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

bool is_white(Color c) { return c.r == 255 && c.g == 255 && c.b == 255; }

// The colour of the cursor outline, drawn over everything on the cell under the pointer. Where
// the X server's pointer rests is not the test's to choose, so a pixel of this colour is taken
// as the outline's and not compared.
bool is_outline(Color c) { return c.r == 255 && c.g == 0 && c.b == 0; }

// The modulation the backend gives an occlusion: 255 * (1 - occlusion), truncated.
int modulation(double occlusion) { return static_cast<int>(255.0 * (1.0 - occlusion)); }

// ---- what the program draws from ----

struct Sheets {
  Sheets()
      : tiles(kSourceDir + "/assets/tiles/landscapeTiles_sheet.png"),
        atlas(kSourceDir + "/assets/tiles/landscapeTiles_sheet.xml", {}, {}, 132) {}

  // The tile's pixel at (x, y) of its own rectangle.
  Color tile_pixel(const std::string& tile, int x, int y) const {
    const Rect r = *atlas.get_tile_rect(tile);
    return tiles.at(r.x + x, r.y + y);
  }
  Rect tile_rect(const std::string& tile) const { return *atlas.get_tile_rect(tile); }

  Picture tiles;
  durmalt::TileManager atlas;
};

// One knight sheet: its picture and its frames' squares.
struct KnightSheet {
  KnightSheet(const std::string& folder, const std::string& name)
      : picture(kSourceDir + "/assets/KnightBasic/" + folder + "/" + name + ".png"),
        frames(kSourceDir + "/assets/KnightBasic/" + folder + "/" + name + ".json", {}, {}, 132) {}
  Picture picture;
  durmalt::SpriteManager frames;
};

KnightSheet idle_sheet(int direction) {
  return KnightSheet("Idle", "knight_idle_dir" + std::to_string(direction));
}
KnightSheet walk_sheet(int direction) {
  return KnightSheet("Walk", "knight_walk_dir" + std::to_string(direction));
}

// The share of the frame's opaque pixels that the screenshot shows unchanged with the frame's
// square placed at `corner`.
double frame_match(const Picture& shot, const KnightSheet& sheet, int frame, ScreenPos corner) {
  const Rect square = sheet.frames.get_frame_rect(frame).first;
  int opaque = 0;
  int same = 0;
  for (int y = 0; y < square.h; ++y) {
    for (int x = 0; x < square.w; ++x) {
      const Color want = sheet.picture.at(square.x + x, square.y + y);
      const Color got = shot.at(corner.x + x, corner.y + y);
      if (want.a != 255 || is_outline(got)) continue;
      ++opaque;
      same += close_to(got, want);
    }
  }
  return opaque == 0 ? 0.0 : static_cast<double>(same) / opaque;
}

// The course the program reads, from its map in the source tree.
const ge::Course& the_course() {
  static const ge::Course course = ge::load_course(kSourceDir + "/" + ge::kCourseFile);
  return course;
}

// The geometry of `course` as the program sets it up.
durmalt::IsometricGeometry course_geometry(const ge::Course& course = the_course()) {
  durmalt::IsometricGeometry grid;
  grid.view_offset_x = ge::kViewOffsetX;
  grid.view_offset_y = ge::kViewOffsetY;
  ge::set_course(grid, course);
  return grid;
}

// Checks every tile of the course that nothing drawn later can cover at its probe pixel: a floor
// tile at the left of its top face, a wall at its top face, each the sheet's colour darkened by
// its distance from the knight's cell.
void expect_course_lit_from(const Picture& shot, CellPos knight,
                            const ge::Course& course = the_course()) {
  const Sheets sheets;
  const durmalt::IsometricGeometry grid = course_geometry(course);
  int probed = 0;
  for (int y = 0; y < course.rows; ++y) {
    for (int x = 0; x < course.columns; ++x) {
      const CellPos cell{x, y};
      const bool wall = course.wall(cell);
      // The left of a floor tile's face lies under a wall on the next row or on the next row
      // and column (66 pixels lower, a wall rises 66 pixels above the floor), and under the
      // knight on the next row.
      const CellPos below{x, y + 1};
      if (!wall && (course.wall(below) || course.wall({x + 1, y + 1}) || below == knight)) {
        continue;
      }
      const std::string& tile = course.tile(cell);
      const Rect r = sheets.tile_rect(tile);
      const CellPos anchor = ge::tile_anchor(cell);
      const ScreenPos point = grid.iso_transform(anchor.x, anchor.y);
      const ScreenPos tile_corner{point.x, point.y + 66 - r.h};  // render_tile's placement
      const ScreenPos in_tile = wall ? ScreenPos{66, 20} : ScreenPos{24, 33};
      const Color source = sheets.tile_pixel(tile, in_tile.x, in_tile.y);
      ASSERT_EQ(source.a, 255) << tile << " is not opaque at its probe";
      const double occlusion = ge::tile_occlusion(grid, cell, knight);
      const Color want = darkened(source, modulation(occlusion));
      const Color got = shot.at(tile_corner.x + in_tile.x, tile_corner.y + in_tile.y);
      if (is_outline(got)) continue;
      EXPECT_TRUE(close_to(got, want))
          << "cell (" << x << ", " << y << ") " << tile << " occlusion " << occlusion << ": got "
          << text(got) << ", want " << text(want);
      ++probed;
    }
  }
  EXPECT_GE(probed, 20);
}

// The idle heading (1..8) whose frames best match the square of `cell`, and how well.
std::pair<int, double> best_idle_heading(const Picture& shot, CellPos cell) {
  const durmalt::IsometricGeometry grid = course_geometry();
  const ScreenPos corner = grid.iso_transform(cell.x, cell.y);
  std::pair<int, double> best{0, 0.0};
  for (int direction = 1; direction <= 8; ++direction) {
    const KnightSheet sheet = idle_sheet(direction);
    const int count = sheet.frames.get_frame_rect(0).second;
    for (int frame = 0; frame < count; ++frame) {
      const double match = frame_match(shot, sheet, frame, corner);
      if (match > best.second) best = {direction, match};
    }
  }
  return best;
}

// ---- fixture ----

class GridExplorerWindow : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(kProgram)) << kProgram << " is not built";
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X display (run under xvfb-run)";
    shot_ = fs::temp_directory_path() /
            ("grid_explorer_" + std::to_string(getpid()) + "_" +
             testing::UnitTest::GetInstance()->current_test_info()->name() + ".png");
  }
  void TearDown() override {
    std::error_code ec;
    if (!HasFailure()) fs::remove(shot_, ec);
  }

  // Runs the program to its end from the source tree; its picture.
  Picture run(std::vector<std::string> args) {
    args.insert(args.end(), {"--screenshot", shot_.string()});
    Explorer program(args, kSourceDir);
    const auto status = program.wait_exit();
    EXPECT_EQ(status, 0) << program.err_text();
    // Every binding of conf/grid_explorer reaches an action of the explorer.
    EXPECT_EQ(program.err_text().find("which is no action"), std::string::npos)
        << program.err_text();
    return Picture(shot_.string());
  }

  fs::path shot_;
};

TEST_F(GridExplorerWindow, StartsOnTheCourseWithTheKnightAtHomeAndFarTilesDarker) {
  const Picture shot = run({"--no-dialog", "--frames", "4"});
  ASSERT_EQ(shot.width(), 800);
  ASSERT_EQ(shot.height(), 600);

  expect_course_lit_from(shot, ge::kHome);

  // The fourth frame shows frame 3 of the idle sheet facing 1, undarkened, in the square whose
  // corner is the home cell's screen point.
  const durmalt::IsometricGeometry grid = course_geometry();
  const ScreenPos corner = grid.iso_transform(ge::kHome.x, ge::kHome.y);
  EXPECT_GE(frame_match(shot, idle_sheet(1), 3, corner), 0.97);

  // The status line names the knight's cell on a white box; the buttons have a light face and
  // a black outline while the pointer is elsewhere.
  EXPECT_TRUE(is_white(shot.at(4, 4)));
  for (const ge::Button& b : ge::kButtons) {
    EXPECT_EQ(shot.at(b.rect.x, b.rect.y + b.rect.h / 2), (Color{0, 0, 0, 255})) << b.label;
    EXPECT_EQ(shot.at(b.rect.x + b.rect.w - 4, b.rect.y + 4), (Color{225, 225, 225, 255}))
        << b.label;
  }
}

// "--course" plays another map: its walls, wherever the map puts them, are drawn and no others.
TEST_F(GridExplorerWindow, TheWallsFollowTheCourseMap) {
  const std::vector<std::string> rows{"#......", ".......", "..#.#..", "......#", "#..#..."};
  std::ifstream in(kSourceDir + "/" + ge::kCourseFile);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The committed course with the cells of `rows`, its picture named by an absolute path.
  const std::string relative = "\"../../assets/";
  for (auto at = text.find(relative); at != std::string::npos; at = text.find(relative, at)) {
    text.replace(at, relative.size(), "\"" + kSourceDir + "/assets/");
  }
  const std::string data_start = "<data encoding=\"csv\">";
  const auto from = text.find(data_start) + data_start.size();
  const auto to = text.find("</data>");
  ASSERT_LT(from, to);
  std::string csv;
  for (const std::string& row : rows) {
    for (char c : row) csv += std::string(csv.empty() ? "" : ",") + (c == '#' ? "2" : "1");
  }
  text.replace(from, to - from, csv);
  const fs::path file = shot_.string() + ".tmx";
  std::ofstream(file) << text;
  const ge::Course course = ge::load_course(file);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 7; ++x) {
      ASSERT_EQ(course.wall({x, y}),
                rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#');
    }
  }

  const Picture shot = run({"--course", file.string(), "--no-dialog", "--frames", "4"});
  expect_course_lit_from(shot, ge::kHome, course);
  std::error_code ec;
  if (!HasFailure()) fs::remove(file, ec);
}

// "--walk-to 6 0" sets off before the first frame; each cell takes 4 frames, so the 14th frame
// shows the knight on the third cell of its way, (3, 3), walking towards (4, 3) (heading 7) in
// frame 13 of the walk sheet (its frame count goes on across the change of sheet). The cells
// still ahead carry marks in the middle of their faces, the target a larger one; the marks of
// cells behind a wall are hidden by it.
TEST_F(GridExplorerWindow, WalkToShowsTheKnightOnItsWayWithTheCellsAheadMarked) {
  const Picture shot = run({"--no-dialog", "--walk-to", "6", "0", "--frames", "14"});
  const durmalt::IsometricGeometry grid = course_geometry();
  const ScreenPos corner = grid.iso_transform(3, 3);
  const KnightSheet walking = walk_sheet(7);
  EXPECT_GE(frame_match(shot, walking, 13, corner), 0.97);
  EXPECT_LT(frame_match(shot, idle_sheet(7), 13, corner), 0.9);
  expect_course_lit_from(shot, {3, 3});

  const Color mark{255, 215, 0, 255};
  const auto face_centre = [&](CellPos c) {
    const ScreenPos p = grid.iso_transform(c.x, c.y);
    return ScreenPos{p.x + 66, p.y + 66};
  };
  const ScreenPos target = face_centre({6, 0});
  EXPECT_EQ(shot.at(target.x + 5, target.y - 5), mark) << "the target's 12-pixel mark";
  EXPECT_NE(shot.at(target.x + 8, target.y - 8), mark);
  const ScreenPos ahead = face_centre({5, 0});
  EXPECT_EQ(shot.at(ahead.x + 2, ahead.y - 2), mark) << "a 6-pixel mark";
  EXPECT_NE(shot.at(ahead.x + 5, ahead.y - 5), mark);
  const ScreenPos hidden = face_centre({4, 2});
  EXPECT_NE(shot.at(hidden.x, hidden.y), mark) << "behind the wall at (5, 3)";
  const ScreenPos passed = face_centre({2, 3});
  EXPECT_NE(shot.at(passed.x, passed.y), mark) << "a cell already walked";
}

TEST_F(GridExplorerWindow, WelcomeDialogShowsTheBoxTheKnightsHeadingsTitleAndScores) {
  const Picture shot = run({"--frames", "3"});

  // The white box 50 pixels inside the window's edges.
  for (const ScreenPos p : {ScreenPos{50, 50}, ScreenPos{749, 549}, ScreenPos{60, 300},
                            ScreenPos{740, 120}, ScreenPos{100, 530}}) {
    EXPECT_TRUE(is_white(shot.at(p.x, p.y))) << p.x << "," << p.y << " " << text(shot.at(p.x, p.y));
  }
  EXPECT_FALSE(is_white(shot.at(45, 300)));
  EXPECT_FALSE(is_white(shot.at(400, 555)));

  // The picture: the first idle frame of each heading, 60 x 84 pixels cut from the square's
  // columns 36 on, side by side and centred, its top at 300 - 2 * 84.
  int opaque = 0;
  int same = 0;
  for (int direction = 1; direction <= 8; ++direction) {
    const KnightSheet sheet = idle_sheet(direction);
    const Rect square = sheet.frames.get_frame_rect(0).first;
    for (int y = 0; y < 84; ++y) {
      for (int x = 0; x < 60; ++x) {
        const Color want = sheet.picture.at(square.x + 36 + x, square.y + y);
        if (want.a != 255) continue;
        ++opaque;
        same += close_to(shot.at(160 + (direction - 1) * 60 + x, 132 + y), want);
      }
    }
  }
  ASSERT_GT(opaque, 2000);
  EXPECT_GE(static_cast<double>(same) / opaque, 0.97);

  // Dark text in the bands of the title (centred on y 300), the subtitle and "Scores:" (from
  // y 330) and each of the five score lines (tops at 380, 410, ..., 500).
  const auto dark_in = [&](int top, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = 60; x < 740; ++x) n += shot.at(x, y).r < 80;
    return n;
  };
  EXPECT_GT(dark_in(285, 315), 300) << "title";
  EXPECT_GT(dark_in(330, 375), 300) << "subtitle and label";
  for (int line = 0; line < 5; ++line) {
    EXPECT_GT(dark_in(380 + 30 * line, 400 + 30 * line), 100) << "score line " << line;
  }
  EXPECT_EQ(dark_in(220, 278), 0) << "nothing between the picture and the title";
}

// Real clicks: the first closes the welcome dialog, the second sends the knight to (6, 0) round
// the wall column; then the pointer rests on the "Quit" button. The program runs long enough
// for the walk (8 cells, 4 frames each) to end well before its last frame.
TEST_F(GridExplorerWindow, ClickedCellIsWalkedToAndTheKnightFacesItsLastStep) {
  const std::string has_xdotool = shell("command -v xdotool").second;
  if (has_xdotool.empty()) GTEST_SKIP() << "xdotool is not installed";

  Explorer program({"--frames", "160", "--screenshot", shot_.string()}, kSourceDir);
  const auto [found, ids] =
      shell(std::string("timeout 60 xdotool search --sync --onlyvisible --name '") + kTitle +
            "' 2>/dev/null | head -n 1");
  ASSERT_FALSE(ids.empty()) << "the window did not appear";
  const std::string window = ids.substr(0, ids.find('\n'));

  const durmalt::IsometricGeometry grid = course_geometry();
  const CellPos target{6, 0};
  const ScreenPos face = grid.iso_transform(target.x + 1, target.y + 1);  // the face's centre
  const auto xdo = [&](const std::string& what) {
    EXPECT_EQ(shell("xdotool " + what + " 2>&1").first, 0) << what;
    std::this_thread::sleep_for(300ms);
  };
  xdo("mousemove --window " + window + " 400 300 click 1");
  xdo("mousemove --window " + window + " " + std::to_string(face.x + 66) + " " +
      std::to_string(face.y) + " click 1");
  const Rect quit = ge::kButtons[2].rect;
  xdo("mousemove --window " + window + " " + std::to_string(quit.x + 40) + " " +
      std::to_string(quit.y + 20));

  ASSERT_EQ(program.wait_exit(), 0) << program.err_text();
  const Picture shot(shot_.string());

  // No dialog, the knight standing at the target facing 7 (down and right: the last step went
  // from (5, 0) to (6, 0)), the course lit from there and nothing of the knight left at home.
  EXPECT_FALSE(is_white(shot.at(60, 300)));
  const auto [heading, match] = best_idle_heading(shot, target);
  EXPECT_EQ(heading, 7);
  EXPECT_GE(match, 0.97);
  EXPECT_LT(best_idle_heading(shot, ge::kHome).second, 0.5);
  expect_course_lit_from(shot, target);

  // The hovered button is outlined in blue, the others in black.
  EXPECT_EQ(shot.at(quit.x, quit.y + 22), (Color{0, 0, 255, 255}));
  EXPECT_EQ(shot.at(ge::kButtons[0].rect.x, ge::kButtons[0].rect.y + 22), (Color{0, 0, 0, 255}));
}

// Keys go through the explorer's own binding set (conf/grid_explorer/keymap_explorer.json): "h"
// runs walk_home wherever the knight is on its walk, Escape runs quit long before the frame
// count would end the program, and the last frame is still saved.
TEST_F(GridExplorerWindow, BoundKeysWalkHomeAndQuit) {
  if (shell("command -v xdotool").second.empty()) GTEST_SKIP() << "xdotool is not installed";

  const auto started = Clock::now();
  Explorer program(
      {"--no-dialog", "--walk-to", "6", "0", "--frames", "2000", "--screenshot", shot_.string()},
      kSourceDir);
  const std::string ids =
      shell(std::string("timeout 60 xdotool search --sync --onlyvisible --name '") + kTitle +
            "' 2>/dev/null | head -n 1")
          .second;
  ASSERT_FALSE(ids.empty()) << "the window did not appear";
  const std::string window = ids.substr(0, ids.find('\n'));
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(shell("xdotool key --window " + window + " h").first, 0);
  // A walk home from anywhere on the course takes at most 11 cells of 4 frames of 50 ms.
  std::this_thread::sleep_for(4s);
  EXPECT_EQ(shell("xdotool key --window " + window + " Escape").first, 0);

  ASSERT_EQ(program.wait_exit(60s), 0) << program.err_text();
  EXPECT_LT(Clock::now() - started, 60s) << "2000 frames would take 100 s";
  const Picture shot(shot_.string());
  EXPECT_GE(best_idle_heading(shot, ge::kHome).second, 0.97) << "the knight is home, standing";
  expect_course_lit_from(shot, ge::kHome);
}

// ---- failed start-ups ----

struct StartupCase {
  const char* name;
  std::vector<std::string> args;
  // What the working folder holds, copied from the source tree.
  std::vector<std::string> copied;
  int status;
  std::string stderr_start;
  // Files written into the working folder: (path, text).
  std::vector<std::pair<std::string, std::string>> written = {};
};

// A 2 x 2 course of the sheet's floor with a wall on the knight's home cell (1, 1).
const char* const kHomeWallCourse = R"(<?xml version="1.0" encoding="UTF-8"?>
<map version="1.8" orientation="isometric" width="2" height="2" tilewidth="132" tileheight="66">
 <tileset firstgid="1" name="course" tilewidth="132" tileheight="165" tilecount="2" columns="0">
  <tile id="0" x="134" y="0" width="132" height="99">
   <properties><property name="sheet_tile" value="landscapeTiles_067"/></properties>
   <image width="400" height="266" source="assets/tiles/landscapeTiles_sheet.png"/>
  </tile>
  <tile id="1" x="0" y="0" width="132" height="165">
   <properties><property name="sheet_tile" value="landscapeTiles_066"/>
    <property name="wall" type="bool" value="true"/></properties>
   <image width="400" height="266" source="assets/tiles/landscapeTiles_sheet.png"/>
  </tile>
 </tileset>
 <layer id="1" name="course" width="2" height="2"><data encoding="csv">1,1,1,2</data></layer>
</map>
)";

class GridExplorerStartup : public testing::TestWithParam<StartupCase> {};

TEST_P(GridExplorerStartup, FailsWithOneLineOnStderr) {
  const StartupCase& c = GetParam();
  const fs::path dir = fs::temp_directory_path() /
                       ("grid_explorer_start_" + std::to_string(getpid()) + "_" + c.name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const std::string& path : c.copied) {
    fs::create_directories((dir / path).parent_path());
    fs::copy(fs::path(kSourceDir) / path, dir / path, fs::copy_options::recursive);
  }
  for (const auto& [path, text] : c.written) std::ofstream(dir / path) << text;
  Explorer program(c.args, dir.string());
  EXPECT_EQ(program.wait_exit(), c.status) << program.err_text();
  const std::string& err = program.err_text();
  EXPECT_EQ(err.rfind(c.stderr_start, 0), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GridExplorerStartup,
    testing::Values(
        StartupCase{"ZeroFrames",
                    {"--frames", "0"},
                    {},
                    2,
                    "grid_explorer: --frames needs a positive whole number, not \"0\" (usage: "},
        StartupCase{"ScreenshotWithoutFile",
                    {"--screenshot"},
                    {},
                    2,
                    "grid_explorer: --screenshot needs a file name after it (usage: "},
        StartupCase{"WalkToWithOneNumber",
                    {"--walk-to", "3"},
                    {},
                    2,
                    "grid_explorer: --walk-to needs a cell's column and row after it (usage: "},
        StartupCase{"UnknownArgument",
                    {"--opengl"},
                    {},
                    2,
                    "grid_explorer: unknown argument \"--opengl\" (usage: "},
        StartupCase{"CourseWithoutFile",
                    {"--course"},
                    {},
                    2,
                    "grid_explorer: --course needs a file name after it (usage: "},
        StartupCase{"NoBindings", {}, {}, 1, "conf/grid_explorer: cannot open folder ("},
        StartupCase{
            "NoCourse", {}, {"conf/grid_explorer"}, 1, "examples/grid_explorer/course.tmx: "},
        // The course names the sheet's picture; without it the course cannot be used.
        StartupCase{
            "NoTileSheet",
            {},
            {"conf/grid_explorer", "examples/grid_explorer/course.tmx", "assets/decterm.ttf"},
            1,
            "examples/grid_explorer/course.tmx: tileset \"course\": tile 0: image "
            "\"assets/tiles/landscapeTiles_sheet.png\" not found"},
        StartupCase{
            "CourseOfOtherCells",
            {"--course", "tests/maps/sheet.tmx"},
            {"conf/grid_explorer", "tests/maps"},
            1,
            "tests/maps/sheet.tmx: the course's cells are 32 x 16, the explorer's 132 x 66"},
        StartupCase{"HomeIsAWall",
                    {"--course", "home_wall.tmx"},
                    {"conf/grid_explorer", "assets/tiles"},
                    1,
                    "home_wall.tmx: the knight's home cell (1, 1) must be floor",
                    {{"home_wall.tmx", kHomeWallCourse}}},
        StartupCase{"NoFont",
                    {},
                    {"conf/grid_explorer", "examples/grid_explorer/course.tmx", "assets/tiles"},
                    1,
                    "assets/decterm.ttf: "},
        StartupCase{"NoKnight",
                    {},
                    {"conf/grid_explorer", "examples/grid_explorer/course.tmx",
                     "assets/decterm.ttf", "assets/tiles"},
                    1,
                    "assets/KnightBasic/Idle/knight_idle_dir1.png: cannot load the image: "}),
    [](const testing::TestParamInfo<StartupCase>& info) { return std::string(info.param.name); });

}  // namespace
