// The real engine_demo program in the test run's X display: its start-up line, its window, what
// real pointer moves and key presses do to the picture, closing it as a window manager does, and
// failed start-ups. The picture is read back from the X server (x11_probe grab).
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "needs.h"
#include "poll_until.h"
#include "types.h"

// Xlib last: its macros (None, Bool, Status) would clash with the C++ headers above.
#include "x_clients_settled.h"
#include "x_window_search.h"
#undef None
#undef Bool
#undef Status

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kProgram = DURMALT_BINARY_DIR "/engine_demo/engine_demo";
const std::string kProbe = DURMALT_BINARY_DIR "/tests/support/x11_probe";
const std::string kSourceDir = DURMALT_SOURCE_DIR;

// ---- the program as a child process ----

using durmalt::testing::x_client;

int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// One connection to the X server, held by the test program from its first use on: the tests
// watch the server through it without making new connections, which could meet the Xvfb race
// told at x_client. X errors (a window that went away during a search) are ignored.
Display* held_display() {
  struct Closer {
    void operator()(Display* d) const noexcept { XCloseDisplay(d); }
  };
  static const std::unique_ptr<Display, Closer> display = [] {
    XSetErrorHandler(ignore_x_error);
    std::unique_ptr<Display, Closer> opened(XOpenDisplay(nullptr));
    for (const auto end = Clock::now() + 2s; !opened && Clock::now() < end;) {
      std::this_thread::sleep_for(20ms);
      opened.reset(XOpenDisplay(nullptr));
    }
    if (!opened) throw std::runtime_error("cannot open the X display");
    return opened;
  }();
  return display.get();
}

// Returns `program` once the X server has closed the connections of the clients that have
// ended (see x_client), so that the program's own connections do not meet that race.
const std::string& after_x_settles(const std::string& program) {
  if (!durmalt::testing::wait_for_ended_clients_closed(held_display(), 5s)) {
    throw std::runtime_error("the X server still holds an ended client's connection after 5 s");
  }
  return program;
}

// engine_demo started with `args` in the working directory `dir`.
class DemoProcess : public durmalt::testing::ChildProcess {
 public:
  DemoProcess(const std::vector<std::string>& args, const std::string& dir)
      : ChildProcess(after_x_settles(kProgram), args, dir) {}
};

// ---- pictures ----

struct Rgb {
  int r = 0, g = 0, b = 0;
};

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
  Rgb at(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                           static_cast<std::size_t>(x)) *
                          3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

std::optional<Picture> read_ppm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  Picture p;
  int max = 0;
  if (!(in >> magic >> p.width >> p.height >> max) || magic != "P6" || max != 255) {
    return std::nullopt;
  }
  in.get();
  p.rgb.resize(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 3);
  if (!in.read(reinterpret_cast<char*>(p.rgb.data()), static_cast<std::streamsize>(p.rgb.size()))) {
    return std::nullopt;
  }
  return p;
}

bool is_red(Rgb c) { return c.r == 255 && c.g == 0 && c.b == 0; }

// Whether a pure red pixel lies within `radius` pixels of (x, y).
bool red_near(const Picture& p, int x, int y, int radius = 2) {
  for (int dy = -radius; dy <= radius; ++dy) {
    for (int dx = -radius; dx <= radius; ++dx) {
      if (is_red(p.at(x + dx, y + dy))) return true;
    }
  }
  return false;
}

// The window position of a cell's centre at the start view (cells of 132 px, view at
// (400, 200)).
durmalt::ScreenPos cell_centre(int cx, int cy) {
  return {466 + (cx - cy) * 66, 266 + (cx + cy) * 33};
}

// The four corners of the red diamond that outlines the cell whose centre is `c`.
std::array<durmalt::ScreenPos, 4> diamond_corners(durmalt::ScreenPos c) {
  return {{{c.x - 66, c.y}, {c.x, c.y + 33}, {c.x + 66, c.y}, {c.x, c.y - 33}}};
}

bool diamond_drawn(const Picture& p, durmalt::ScreenPos centre) {
  for (const auto corner : diamond_corners(centre)) {
    if (!red_near(p, corner.x, corner.y)) return false;
  }
  return true;
}

bool no_red_at_diamond(const Picture& p, durmalt::ScreenPos centre) {
  for (const auto corner : diamond_corners(centre)) {
    if (red_near(p, corner.x, corner.y)) return false;
  }
  return true;
}

// The knight's sheet "knight_idle_dir1" as the demo loads it: RGBA pixels and frame squares.
struct KnightSheet {
  int width = 0;
  std::vector<unsigned char> rgba;
  std::vector<durmalt::Rect> frames;

  static KnightSheet load() {
    KnightSheet sheet;
    std::string json_path;
    for (const auto& folder : fs::directory_iterator(kSourceDir + "/assets/KnightBasic")) {
      const fs::path candidate = folder.path() / "knight_idle_dir1.json";
      if (fs::exists(candidate)) json_path = candidate.string();
    }
    if (json_path.empty()) throw std::runtime_error("no knight_idle_dir1.json in the assets");
    const nlohmann::json list = nlohmann::json::parse(std::ifstream(json_path));
    for (const auto& f : list.at("frames")) {
      const auto& r = f.at("frame");
      sheet.frames.push_back(durmalt::Rect{r.at("x").get<int>(), r.at("y").get<int>(),
                                           r.at("w").get<int>(), r.at("h").get<int>()});
    }
    const std::string png = json_path.substr(0, json_path.size() - 5) + ".png";
    SDL_Surface* loaded = IMG_Load(png.c_str());
    if (!loaded) throw std::runtime_error(png + ": " + IMG_GetError());
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) throw std::runtime_error(png + ": " + SDL_GetError());
    sheet.width = rgba->w;
    for (int y = 0; y < rgba->h; ++y) {
      const auto* row = static_cast<const unsigned char*>(rgba->pixels) + y * rgba->pitch;
      sheet.rgba.insert(sheet.rgba.end(), row, row + rgba->w * 4);
    }
    SDL_FreeSurface(rgba);
    return sheet;
  }

  // Of the opaque pixels of the best-matching frame, the share that the picture shows at
  // `corner` with every channel scaled by modulation / 255 (within `tolerance`).
  double best_match(const Picture& p, durmalt::ScreenPos corner, int modulation,
                    int tolerance) const {
    double best = 0;
    for (const durmalt::Rect& f : frames) {
      int opaque = 0;
      int same = 0;
      for (int y = 0; y < f.h; ++y) {
        for (int x = 0; x < f.w; ++x) {
          const std::size_t i =
              (static_cast<std::size_t>(f.y + y) * static_cast<std::size_t>(width) +
               static_cast<std::size_t>(f.x + x)) *
              4;
          if (rgba[i + 3] != 255) continue;
          ++opaque;
          const Rgb shown = p.at(corner.x + x, corner.y + y);
          const auto near = [&](int shown_value, unsigned char source) {
            return std::abs(shown_value - source * modulation / 255) <= tolerance;
          };
          if (near(shown.r, rgba[i]) && near(shown.g, rgba[i + 1]) && near(shown.b, rgba[i + 2])) {
            ++same;
          }
        }
      }
      if (opaque > 0) best = std::max(best, static_cast<double>(same) / opaque);
    }
    return best;
  }
};

// Share of the pixels of the area (x0, y0)-(x1, y1) where `after` shows what `before` showed
// (dx, dy) pixels away: the picture moved by (dx, dy).
double moved_share(const Picture& before, const Picture& after, int dx, int dy) {
  const int x0 = 560, x1 = 790, y0 = 240, y1 = 560;
  int same = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const Rgb a = after.at(x, y);
      const Rgb b = before.at(x - dx, y - dy);
      same += a.r == b.r && a.g == b.g && a.b == b.b;
    }
  }
  return static_cast<double>(same) / ((x1 - x0) * (y1 - y0));
}

class DemoWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DURMALT_TEST_NEEDS(durmalt::testing::has_display(), "needs an X display (run under Xvfb)");
    shot_ = (fs::temp_directory_path() / ("durmalt_demo_" + std::to_string(getpid()) + ".ppm"))
                .string();
  }
  void TearDown() override { fs::remove(shot_); }

  // The id of the window "My Game", once it exists; nothing when `demo` ends first. Looked for
  // through the held connection: no new client meets the program's connections as it starts.
  static std::optional<std::string> find_window(DemoProcess& demo) {
    Display* d = held_display();
    const auto end = Clock::now() + 20s;
    while (Clock::now() < end && demo.running()) {
      if (const auto w = durmalt::testing::find_x_window(d, DefaultRootWindow(d), "My Game")) {
        return std::to_string(*w);
      }
      std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
  }

  // The window "My Game" once the demo draws into it. SDL may replace the window it made first
  // when its renderer starts (an OpenGL renderer wants a window made for OpenGL), so a window
  // that goes away before it shows a drawn picture is looked for again. It is moved to the
  // screen's top-left corner on the way: without a window manager a toolkit may place it partly
  // off the screen, where the X server cannot read it back.
  std::optional<std::string> drawn_window(DemoProcess& demo) const {
    std::optional<std::string> drawn;
    durmalt::testing::poll_until(20s, 20ms, [&] {
      const auto window = find_window(demo);
      if (!window) return true;  // the demo ended, or never showed a window
      if (x_client("xdotool windowmove " + *window + " 0 0").first != 0 ||
          x_client(kProbe + " grab " + *window + " " + shot_).first != 0) {
        return false;
      }
      const auto picture = read_ppm(shot_);
      const auto lit = [](const Picture& p) {
        return std::any_of(p.rgb.begin(), p.rgb.end(), [](unsigned char c) { return c != 0; });
      };
      if (picture && lit(*picture)) drawn = window;
      return drawn.has_value();
    });
    return drawn;
  }

  // What the window shows now. A window that exists but is not mapped yet cannot be read; the
  // grab is tried again for a while.
  Picture grab(const std::string& window) const {
    const auto end = Clock::now() + 10s;
    while (x_client(kProbe + " grab " + window + " " + shot_).first != 0) {
      if (Clock::now() > end) throw std::runtime_error("cannot grab window " + window);
      std::this_thread::sleep_for(100ms);
    }
    auto picture = read_ppm(shot_);
    if (!picture) throw std::runtime_error("cannot read " + shot_);
    return *picture;
  }

  // Grabs the window until `wanted` holds of the picture (the program draws every 50 ms);
  // fails the test when it never does. `again`, when given, repeats the input that should lead
  // there, once a second, for input sent before the window was ready for it.
  Picture wait_for_picture(const std::string& window, const std::string& what,
                           const std::function<bool(const Picture&)>& wanted,
                           const std::function<void()>& again = {}) const {
    const auto end = Clock::now() + 15s;
    auto next_try = Clock::now() + 1s;
    Picture p = grab(window);
    while (!wanted(p) && Clock::now() < end) {
      std::this_thread::sleep_for(100ms);
      if (again && Clock::now() > next_try) {
        again();
        next_try = Clock::now() + 1s;
      }
      p = grab(window);
    }
    if (!wanted(p)) {
      const fs::path kept = fs::temp_directory_path() /
                            ("durmalt_demo_failed_" + std::to_string(++failures_) + ".ppm");
      fs::copy_file(shot_, kept, fs::copy_options::overwrite_existing);
      ADD_FAILURE() << "the window never showed " << what << "; last picture: " << kept.string();
    }
    return p;
  }

  // Moves the real pointer to a window position, by way of a neighbouring pixel so that the
  // move is a motion even when the pointer is there already.
  static void pointer_to(const std::string& window, durmalt::ScreenPos pos) {
    for (const int step : {1, 0}) {
      ASSERT_EQ(x_client("xdotool mousemove --window " + window + " " +
                         std::to_string(pos.x + step) + " " + std::to_string(pos.y))
                    .first,
                0);
    }
  }
  static void press(const std::string& key) { ASSERT_EQ(x_client("xdotool key " + key).first, 0); }

  // Moves the pointer to `pos` and waits until `wanted` holds, moving it again while it does not.
  Picture point_and_wait(const std::string& window, durmalt::ScreenPos pos, const std::string& what,
                         const std::function<bool(const Picture&)>& wanted) const {
    pointer_to(window, pos);
    return wait_for_picture(window, what, wanted, [&] { pointer_to(window, pos); });
  }

  std::string shot_;
  mutable int failures_ = 0;
};

struct BackendCase {
  const char* name;
  std::vector<std::string> args;
};

void PrintTo(const BackendCase& c, std::ostream* os) { *os << c.name; }

class DemoBackendTest : public DemoWindowTest, public ::testing::WithParamInterface<BackendCase> {};

TEST_P(DemoBackendTest, StartsAnswersPointerAndKeysAndEndsWhenTheWindowIsClosed) {
  DURMALT_TEST_NEEDS(durmalt::testing::has_program("xdotool"), "needs xdotool");
  const KnightSheet knight = KnightSheet::load();
  ASSERT_FALSE(knight.frames.empty());
  // SFML opens and closes X connections while it makes its window, and aborts when one of them
  // meets the Xvfb race told at x_client; a start that ends by a signal before any window shows
  // is tried again, at most three times.
  std::unique_ptr<DemoProcess> started;
  std::optional<std::string> first_line;
  std::optional<std::string> window;
  for (int attempt = 0; attempt < 3 && !window; ++attempt) {
    started = std::make_unique<DemoProcess>(GetParam().args, kSourceDir);
    first_line = started->first_stdout_line(20s);
    window = drawn_window(*started);
    if (!window && !started->ended_by_signal()) break;
  }
  DemoProcess& demo = *started;
  EXPECT_EQ(first_line, "UserControls init");
  ASSERT_TRUE(window) << "no window \"My Game\"; stderr: " << demo.err_text();
  EXPECT_EQ(x_client(kProbe + " geometry " + *window).second, "800 600\n");
  // Without a window manager a toolkit may place the window partly off the screen, where the X
  // server cannot read it back: put it at the screen's top-left corner.
  ASSERT_EQ(x_client("xdotool windowmove " + *window + " 0 0").first, 0);

  // The knight stands on cell (0, 0), drawn in the 132 px square from (400, 200).
  const durmalt::ScreenPos knight_corner{400, 200};
  const durmalt::ScreenPos far_cell = cell_centre(3, 3);  // 4.24 cells from the knight

  point_and_wait(
      *window, far_cell, "the red diamond on cell (3, 3) and no knight", [&](const Picture& p) {
        return diamond_drawn(p, far_cell) && knight.best_match(p, knight_corner, 255, 0) < 0.1;
      });

  point_and_wait(
      *window, cell_centre(0, 0), "the knight at full brightness", [&](const Picture& p) {
        return knight.best_match(p, knight_corner, 255, 0) > 0.99 && no_red_at_diamond(p, far_cell);
      });

  // One cell away the knight is darkened by a quarter: its colours are scaled by 191 / 255.
  point_and_wait(*window, cell_centre(1, 0), "the knight darkened by 0.25", [&](const Picture& p) {
    return knight.best_match(p, knight_corner, 191, 2) > 0.99 &&
           knight.best_match(p, knight_corner, 255, 0) < 0.5 && diamond_drawn(p, cell_centre(1, 0));
  });

  // Scrolling: Up moves the map 10 px down, Left 10 px right (conf/keymap_game.json).
  const Picture start =
      point_and_wait(*window, far_cell, "the knight gone again", [&](const Picture& p) {
        return knight.best_match(p, knight_corner, 255, 0) < 0.1 && diamond_drawn(p, far_cell);
      });
  ASSERT_LT(moved_share(start, start, 0, 10), 0.9) << "the compared area is too plain";
  press("Up");
  const Picture down = wait_for_picture(*window, "the map 10 px lower", [&](const Picture& p) {
    return moved_share(start, p, 0, 10) > 0.995;
  });
  press("Left");
  wait_for_picture(*window, "the map 10 px lower and 10 px to the right", [&](const Picture& p) {
    return moved_share(down, p, 10, 0) > 0.995 && moved_share(start, p, 10, 10) > 0.995;
  });

  ASSERT_EQ(x_client(kProbe + " close " + *window).first, 0);
  EXPECT_EQ(demo.wait_exit(20s), 0);
  EXPECT_EQ(demo.err_text(), "");
  EXPECT_EQ(demo.out_text(), "UserControls init\n");
}

INSTANTIATE_TEST_SUITE_P(Backends, DemoBackendTest,
                         ::testing::Values(BackendCase{"sdl2", {}},
                                           BackendCase{"opengl", {"--opengl"}}),
                         [](const ::testing::TestParamInfo<BackendCase>& info) {
                           return info.param.name;
                         });

TEST_F(DemoWindowTest, FailedStartUpPrintsOneLineNamingTheFileAndExitsWithOne) {
  struct Case {
    const char* name;
    std::vector<std::string> keep;  // what of the source tree the working folder holds
    const char* message_start;
  };
  const Case cases[] = {
      {"no_knight_folder",
       {"conf", "assets/tiles", "assets/decterm.ttf"},
       "assets/KnightBasic: no such folder"},
      {"no_font", {"conf", "assets/tiles", "assets/KnightBasic"}, "assets/decterm.ttf: "},
      {"no_tile_sheet",
       {"conf", "assets/KnightBasic", "assets/decterm.ttf"},
       "assets/tiles/landscapeTiles_sheet.png: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = fs::temp_directory_path() /
                         ("durmalt_demo_start_" + std::to_string(getpid()) + "_" + c.name);
    fs::remove_all(dir);
    fs::create_directories(dir / "assets");
    for (const std::string& part : c.keep) {
      fs::create_symlink(fs::path(kSourceDir) / part, dir / part);
    }
    {
      DemoProcess demo({}, dir.string());
      EXPECT_EQ(demo.wait_exit(30s), 1);
      const std::string& err = demo.err_text();
      EXPECT_EQ(err.rfind(c.message_start, 0), 0u) << err;
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    fs::remove_all(dir);
  }
}

TEST_F(DemoWindowTest, BadFrameCountIsAUsageErrorWithStatusTwo) {
  DemoProcess demo({"--frames", "many"}, kSourceDir);
  EXPECT_EQ(demo.wait_exit(20s), 2);
  EXPECT_EQ(demo.err_text(),
            "engine_demo: --frames needs a positive whole number, not \"many\" (usage: "
            "engine_demo [--opengl] [--frames N] [--screenshot FILE] [--timing])\n");
  EXPECT_EQ(demo.out_text(), "") << "the command line is checked before anything starts";
}

TEST_F(DemoWindowTest, TimingPrintsTheSummaryAfterTheLastFrame) {
  DemoProcess demo({"--frames", "6", "--timing"}, kSourceDir);
  EXPECT_EQ(demo.wait_exit(60s), 0) << demo.err_text();
  const std::string& out = demo.out_text();
  // "UserControls init" first, the summary as the last line.
  const auto at = out.find("\ntiming: 6 frames; work median ");
  ASSERT_NE(at, std::string::npos) << out;
  EXPECT_NE(out.find(" ms over 5 periods (", at), std::string::npos) << out;
  EXPECT_EQ(out.back(), '\n');
  EXPECT_EQ(out.find('\n', at + 1), out.size() - 1) << out;
}

// The OpenGL demo as the only client of a fresh X server, started again and again. Such a server
// resets itself when its last client leaves and refuses connections meanwhile; the toolkit opens
// and closes connections while it starts, and aborts the process when one is refused. A start
// must hold the display throughout: each one ends with status 0, never by a signal.
TEST(DemoAlone, TheOpenGLDemoStartsEveryTimeAsTheDisplaysOnlyClient) {
  DURMALT_TEST_NEEDS(durmalt::testing::has_program("Xvfb"), "needs Xvfb");
  constexpr int kStarts = 12;
  const std::string script =
      "cd '" + kSourceDir + "' || exit 1; for i in $(seq " + std::to_string(kStarts) +
      "); do f=$(mktemp); Xvfb -displayfd 3 -screen 0 1024x768x24 3>\"$f\" 2>/dev/null & x=$!; "
      "for t in $(seq 200); do [ -s \"$f\" ] && break; sleep 0.05; done; "
      "DISPLAY=:$(head -n1 \"$f\") '" +
      kProgram +
      "' --opengl --frames 2 >/dev/null 2>&1; echo $?; rm -f \"$f\"; kill $x; wait $x 2>/dev/null; "
      "done";
  const auto [status, out] = durmalt::testing::shell(script);
  ASSERT_EQ(status, 0) << out;
  std::string expected;
  for (int i = 0; i < kStarts; ++i) expected += "0\n";
  // 134 is an abort (SIGABRT).
  EXPECT_EQ(out, expected) << "exit statuses, one a start";
}

}  // namespace
