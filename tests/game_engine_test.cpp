// GameEngine over the recording fake backend: construction, the frame loop's steps, the per-cell
// drawing path, asset loading and the command line.
#include "game_engine.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "errors.h"
#include "fake_backend.h"

namespace {

namespace fs = std::filesystem;
using durmalt::CellPos;
using durmalt::ScreenPos;
using durmalt::testing::FakeBackend;
using durmalt::testing::FakeCall;
using Names = std::vector<std::string>;

// Creates the parent folders first, so a nested asset path can be written in one call. The
// temporary stream is closed at the end of the statement, before the engine reads the file.
void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// Runs each test in a fresh folder holding conf/keymap_game.json and a knight sheet, as the demo
// finds them relative to its working directory.
class EngineTest : public ::testing::Test {
 protected:
  // The folder name joins the process id with a per-test counter, so test processes running side
  // by side, and successive tests in one process, never share files. Any stale folder left by an
  // earlier process with the same id is removed first.
  void SetUp() override {
    old_dir_ = fs::current_path();
    dir_ = fs::temp_directory_path() /
           ("durmalt_engine_test_" + std::to_string(::getpid()) + "_" + std::to_string(++count_));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The engine opens conf/ and assets/ by relative paths, so the test must change into the
    // folder. TearDown restores the old directory before deleting this one.
    fs::current_path(dir_);
    // "QUIT" is bound to scroll_left, so the frame that ends the loop also scrolls. The
    // create_background and render_sprite positions in later tests show this.
    write_bindings(R"({"keydown:up": "scroll_up", "QUIT": "scroll_left"})");
    // One frame list inside a folder of assets/KnightBasic, so construction issues exactly one
    // load_spritesheet and a run ends with a single knight entity.
    write_file("assets/KnightBasic/Knight/knight_idle_dir1.json", "{}");
  }
  void TearDown() override {
    fs::current_path(old_dir_);
    fs::remove_all(dir_);
  }

  // Overwrites the bindings file. Tests call it before make_engine, because construction reads the
  // bindings before the backend exists.
  static void write_bindings(const std::string& json) { write_file("conf/keymap_game.json", json); }

  // An engine over a fresh fake; `fake` observes the backend that the engine owns.
  std::unique_ptr<GameEngine> make_engine(DemoOptions options = {}) {
    // The constructor calls this factory. The factory records a raw pointer before handing
    // ownership to the engine, so `fake` is valid only while the returned engine lives.
    auto engine = std::make_unique<GameEngine>(
        [this] {
          auto backend = std::make_unique<FakeBackend>();
          fake = backend.get();
          return backend;
        },
        std::move(options), out, err);
    // Construction has already loaded assets through the fake. Clearing the record here means a
    // test's first recorded call is one it caused itself, such as run()'s initial
    // create_background.
    fake->calls.clear();  // keep only what happens after construction
    return engine;
  }

  // Non-owning, and re-pointed by every make_engine call. In a test that builds two engines it
  // refers to the newer one.
  FakeBackend* fake = nullptr;
  std::ostringstream out;
  std::ostringstream err;

 private:
  fs::path old_dir_;
  fs::path dir_;
  // Incremented in each SetUp. Being inline static, it needs no definition outside the class.
  static inline int count_ = 0;
};

// The names of one frame's calls when there is no control action and the knight is in range.
Names frame_names() {
  // The order is: the frame's counter reading, one event, drawing the cells, cursor and knight,
  // the status line, presentation, then the measurement and the pacing delay. A bound action that
  // scrolls adds create_background after handle_events, and a hidden knight drops render_sprite.
  return {"get_perf_counter", "handle_events", "clear_screen",  "render_background",
          "draw_cursor",      "render_sprite", "update_status", "present_renderer",
          "get_frame_time",   "delay_frame"};
}

// ---- construction ----

TEST_F(EngineTest, ConstructionReadsBindingsBeforeTheBackendExistsThenLoadsAssets) {
  // Built directly rather than through make_engine, so the factory can capture `out` at the moment
  // the backend is requested. This proves the bindings were read and announced before any backend
  // exists.
  std::string printed_when_backend_made;
  FakeBackend* backend_seen = nullptr;
  GameEngine engine(
      [&] {
        printed_when_backend_made = out.str();
        auto backend = std::make_unique<FakeBackend>();
        backend_seen = backend.get();
        return backend;
      },
      {}, out, err);
  EXPECT_EQ(printed_when_backend_made, "UserControls init\n");
  EXPECT_EQ(out.str(), "UserControls init\n");
  EXPECT_EQ(err.str(), "");
  ASSERT_EQ(engine.graphics.get(), backend_seen);
  EXPECT_EQ(engine.configs.at("keymap_game").at("keydown:up"), "scroll_up");
  // The built-in map has 8 rows, and cell (5, 2) is a wall tile. Cell (0, 0) has no occlusion
  // until the background is drawn cell by cell.
  ASSERT_EQ(engine.map.size(), 8u);
  EXPECT_EQ(engine.map[2][5].tile, "landscapeTiles_066");
  EXPECT_FALSE(engine.map[0][0].occlusion.has_value());
  EXPECT_EQ(engine.frame_time, 0.0);
  EXPECT_EQ(engine.cursor_pos, (CellPos{0, 0}));
  EXPECT_TRUE(engine.entities.empty());
  // Exactly two calls, the tilesheet and then the one knight sheet; construction draws nothing.
  ASSERT_EQ(backend_seen->calls.size(), 2u);
  EXPECT_EQ(backend_seen->calls[0].str(),
            "load_tilesheet(tiles, assets/tiles/landscapeTiles_sheet.png)");
  EXPECT_EQ(backend_seen->calls[1].str(),
            "load_spritesheet(knight_idle_dir1, assets/KnightBasic/Knight/knight_idle_dir1.json)");
}

// Host actions such as run, load_assets and render_background count as known even though they are
// not control actions. Only "fly" is reported, on a single line that names it in quotes.
TEST_F(EngineTest, BindingsToNoActionAreReportedOnceEachAndHostActionsAreKnown) {
  write_bindings(R"({"keydown:a": "run", "keydown:b": "load_assets",
                     "keydown:c": "render_background", "keydown:d": "fly"})");
  auto engine = make_engine();
  EXPECT_TRUE(engine->has_action("run"));
  EXPECT_TRUE(engine->has_action("load_assets"));
  EXPECT_TRUE(engine->has_action("render_background"));
  const std::string report = err.str();
  EXPECT_NE(report.find("\"fly\""), std::string::npos) << report;
  EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 1) << report;
}

// ---- the frame loop ----

TEST_F(EngineTest, FramesRunTheirStepsInOrderAndQuitFollowsTheQuitFrame) {
  auto engine = make_engine();
  fake->events = {std::string("keydown:up"), std::string("QUIT"), std::string("keydown:up")};
  fake->frame_times = {12.4, 3.5};
  engine->run();

  // The fake's record was cleared after construction, so run() itself begins with one
  // create_background before the first frame.
  Names expected = {"create_background"};
  // Frame 1: "keydown:up" is bound to scroll_up, which rebuilds the background at once.
  Names frame1 = frame_names();
  // Inserting at position 2 puts the rebuild after handle_events and before clear_screen, so the
  // scrolled background is drawn in the same frame.
  frame1.insert(frame1.begin() + 2, "create_background");
  // Frame 2: "QUIT" is bound to scroll_left; the frame is still drawn in full.
  Names frame2 = frame1;
  // Frame 2 has the same steps as frame 1, because scroll_left also rebuilds the background. quit
  // follows the last frame's delay.
  expected.insert(expected.end(), frame1.begin(), frame1.end());
  expected.insert(expected.end(), frame2.begin(), frame2.end());
  expected.push_back("quit");
  EXPECT_EQ(fake->names(), expected);

  const std::vector<FakeCall> backgrounds = fake->calls_of("create_background");
  ASSERT_EQ(backgrounds.size(), 3u);
  // The view starts at (400, 200). scroll_up adds 10 to the last argument and scroll_left adds 10
  // to the one before it. Each rebuild uses the offset after its scroll.
  EXPECT_EQ(backgrounds[0].str(), "create_background(tiles, 8, 400, 200)");
  EXPECT_EQ(backgrounds[1].str(), "create_background(tiles, 8, 400, 210)");
  EXPECT_EQ(backgrounds[2].str(), "create_background(tiles, 8, 410, 210)");

  for (const FakeCall& c : fake->calls_of("clear_screen")) {
    EXPECT_EQ(c.str(), "clear_screen(0, 0, 0, 255)");
  }
  // Each frame measures from its own counter reading and paces to 50 ms with what it measured.
  const std::vector<FakeCall> counters = fake->calls_of("get_perf_counter");
  // In each frame, get_frame_time's first argument equals that frame's counter reading.
  // delay_frame then receives the measured milliseconds together with the 50 ms target.
  const std::vector<FakeCall> measured = fake->calls_of("get_frame_time");
  const std::vector<FakeCall> delays = fake->calls_of("delay_frame");
  ASSERT_EQ(measured.size(), 2u);
  ASSERT_EQ(delays.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(measured[i].args[0], counters[i].args[0]);
    EXPECT_EQ(delays[i].number(0), measured[i].number(1));
    EXPECT_EQ(delays[i].args[1], "50");
  }
  // The status shows the previous frame's measurement.
  const std::vector<FakeCall> status = fake->calls_of("update_status");
  ASSERT_EQ(status.size(), 2u);
  // The first frame has no measurement yet, so it shows 0 ms at rate 1. The second shows 12.4
  // rounded to 12, with 1000 / 12.4 ≈ 80.6 rounded to 81.
  EXPECT_EQ(status[0].args[0], "Frame time: 0ms - FPS: 1");
  EXPECT_EQ(status[1].args[0], "Frame time: 12ms - FPS: 81");
  // After run(), frame_time holds the last frame's measurement, 3.5, which no status line showed.
  EXPECT_EQ(engine->frame_time, 3.5);
  // The event queued behind "QUIT" is never read.
  EXPECT_EQ(fake->calls_of("handle_events").size(), 2u);
  ASSERT_EQ(engine->entities.size(), 1u);
  EXPECT_EQ(engine->entities[0].sheet_name(), "knight_idle_dir1");
}

TEST_F(EngineTest, FrameWithoutAnEventCallsNoControls) {
  // An empty string from the backend is no event either, even where a binding file names it.
  write_bindings(R"({"": "scroll_up", "QUIT": "scroll_left"})");
  // The nullopt and the empty string each give a frame with no control call. So only run()'s
  // initial rebuild and the quit frame's scroll_left rebuild appear, the latter at x 410. All
  // three frames are still presented.
  auto engine = make_engine();
  fake->events = {std::nullopt, std::string(""), std::string("QUIT")};
  engine->run();
  const std::vector<FakeCall> backgrounds = fake->calls_of("create_background");
  ASSERT_EQ(backgrounds.size(), 2u);
  EXPECT_EQ(backgrounds[0].str(), "create_background(tiles, 8, 400, 200)");
  EXPECT_EQ(backgrounds[1].str(), "create_background(tiles, 8, 410, 200)");
  EXPECT_EQ(fake->calls_of("present_renderer").size(), 3u);
  EXPECT_EQ(fake->calls_of("quit").size(), 1u);
}

TEST_F(EngineTest, MouseMotionMovesTheCursorBeforeItIsDrawnInTheSameFrame) {
  auto engine = make_engine();
  // The real backend's rule at the start view: the pointer at (466, 266) is over cell (0, 0),
  // the start position (0, 0) over (-8, 0).
  fake->cursor_cell = [](ScreenPos p) {
    // Only the motion's point maps to cell (0, 0). Every other screen point maps to (-8, 0),
    // including the starting cursor at (0, 0).
    return p == ScreenPos{466, 266} ? CellPos{0, 0} : CellPos{-8, 0};
  };
  fake->events = {std::nullopt, std::string("MOUSEMOTION:466:266"), std::string("QUIT")};
  engine->run();

  const std::vector<FakeCall> cursors = fake->calls_of("draw_cursor");
  ASSERT_EQ(cursors.size(), 3u);
  // The arguments are the cursor's screen point, then its cell. Frame 1 draws the unmoved cursor
  // and frame 2 the moved one, which shows the motion was applied before drawing.
  EXPECT_EQ(cursors[0].str(), "draw_cursor(0, 0, -8, 0)");
  EXPECT_EQ(cursors[1].str(), "draw_cursor(466, 266, 0, 0)");
  EXPECT_EQ(fake->cursor, (ScreenPos{466, 266}));
  EXPECT_EQ(engine->cursor_pos, (CellPos{0, 0}));

  // The knight at (0, 0) is hidden in frame 1 (8 cells away) and drawn at full brightness from
  // the frame of the motion on (in the "QUIT" frame the view has scrolled, bound to scroll_left).
  const std::vector<FakeCall> sprites = fake->calls_of("render_sprite");
  // The knight at (0, 0) is drawn at the view offset itself. In frame 3 its animation index is 1,
  // because the animation advanced only on the one drawn frame before it.
  ASSERT_EQ(sprites.size(), 2u);
  EXPECT_EQ(sprites[0].str(), "render_sprite(knight_idle_dir1, 400, 200, 0, 0)");
  EXPECT_EQ(sprites[1].str(), "render_sprite(knight_idle_dir1, 410, 200, 1, 0)");
}

// The loop ends by itself after the third frame. The screenshot is saved once, of that frame only,
// between the status update and presentation. quit follows that frame's delay.
TEST_F(EngineTest, FramesOptionEndsAfterTheNthFrameAndScreenshotsItBeforePresenting) {
  DemoOptions options;
  options.frames = 3;
  options.screenshot = "out/shot.png";
  auto engine = make_engine(options);
  // No QUIT is queued, so only the frame count can end the loop.
  fake->events = {std::string("keydown:up")};
  engine->run();

  EXPECT_EQ(fake->calls_of("present_renderer").size(), 3u);
  EXPECT_EQ(fake->calls_of("delay_frame").size(), 3u);
  ASSERT_EQ(fake->calls_of("save_screenshot").size(), 1u);
  EXPECT_EQ(fake->calls_of("save_screenshot")[0].args[0], "out/shot.png");
  const Names names = fake->names();
  ASSERT_GE(names.size(), 6u);
  const Names tail(names.end() - 6, names.end());
  EXPECT_EQ(tail, (Names{"update_status", "save_screenshot", "present_renderer", "get_frame_time",
                         "delay_frame", "quit"}));
}

TEST_F(EngineTest, TimingRecordsEachFramesWorkAndTheTimeBetweenFrameStarts) {
  DemoOptions options;
  options.frames = 3;
  options.timing = true;
  auto engine = make_engine(options);
  // Frame 1: work 4. Frame 2: period since frame 1's start 50.5, work 6. Frame 3: 49.5, 5.
  fake->frame_times = {4.0, 50.5, 6.0, 49.5, 5.0};
  // The five values are read in order: work, period, work, period, work. The first frame has no
  // previous start, so it reads no period.
  engine->run();

  // The period is read from the previous frame's start, right after this frame's start.
  const auto readings = fake->calls_of("get_frame_time");
  ASSERT_EQ(readings.size(), 5u);
  // Counter readings advance by 1000 per frame. Frame 2 reads its period from frame 1's start at
  // 1000, then its work from its own start at 2000.
  EXPECT_EQ(readings[0].args[0], "1000");
  EXPECT_EQ(readings[1].args[0], "1000");
  EXPECT_EQ(readings[2].args[0], "2000");
  EXPECT_EQ(readings[3].args[0], "2000");
  EXPECT_EQ(readings[4].args[0], "3000");
  // Pacing and the status line still see the work time only.
  const auto delays = fake->calls_of("delay_frame");
  ASSERT_EQ(delays.size(), 3u);
  // Pacing uses frame 2's work of 6 ms, not its 50.5 ms period. Frame 3's status shows 6 ms and
  // 1000 / 6 ≈ 166.7, rounded to 167.
  EXPECT_EQ(delays[1].args[0], "6");
  EXPECT_EQ(fake->calls_of("update_status")[2].args[0], "Frame time: 6ms - FPS: 167");

  EXPECT_EQ(engine->timings.frames(), 3u);
  // Work times 4, 6 and 5 give a median of 5 and a p99 of 6. The periods 50.5 and 49.5 give a
  // median of 49.5 (rank 1 of 2). They sum to exactly 2 × 50, so the drift is zero.
  EXPECT_EQ(engine->timing_report(),
            "timing: 3 frames; work median 5.00 ms, p99 6.00 ms; period median 49.50 ms, "
            "p99 50.50 ms, drift +0.00 ms over 2 periods (+0.00 ms per frame)");
}

TEST_F(EngineTest, WithoutTimingNothingIsRecorded) {
  DemoOptions options;
  options.frames = 2;
  auto engine = make_engine(options);
  engine->run();
  // Without timing, each frame makes only its work measurement, one get_frame_time per frame, and
  // nothing is stored.
  EXPECT_EQ(fake->calls_of("get_frame_time").size(), 2u);
  EXPECT_EQ(engine->timings.frames(), 0u);
}

// QUIT in frame 2 of 10 ends the loop there. The screenshot is still taken once, of that last
// frame.
TEST_F(EngineTest, QuitBeforeTheFrameCountEndsTheLoopAndStillTakesTheScreenshot) {
  DemoOptions options;
  options.frames = 10;
  options.screenshot = "last.png";
  auto engine = make_engine(options);
  fake->events = {std::nullopt, std::string("QUIT")};
  engine->run();
  EXPECT_EQ(fake->calls_of("present_renderer").size(), 2u);
  EXPECT_EQ(fake->calls_of("save_screenshot").size(), 1u);
  EXPECT_EQ(fake->calls_of("quit").size(), 1u);
}

TEST_F(EngineTest, StepByStepMakesTheSameCallsAsRunAndStopsAfterTheQuitFrame) {
  // What run() does, driven one frame at a time as a browser's animation callback would.
  Names by_run;
  {
    auto engine = make_engine();
    fake->events = {std::string("keydown:up"), std::nullopt, std::string("QUIT")};
    engine->run();
    by_run = fake->names();
  }
  auto engine = make_engine();
  fake->events = {std::string("keydown:up"), std::nullopt, std::string("QUIT")};
  // Before start(), a step draws nothing and returns false, and finish() makes no quit call, so
  // the fake's record stays empty.
  EXPECT_FALSE(engine->step()) << "a frame before start() runs nothing";
  engine->finish();
  EXPECT_TRUE(fake->calls.empty()) << fake->calls.front().str();

  // A second start() has no effect, as the equal call lists checked below confirm.
  engine->start();
  engine->start();
  std::vector<bool> go_on;
  for (int i = 0; i < 5; ++i) go_on.push_back(engine->step());
  // step() returns true while the loop goes on and false on the quit frame. Later steps return
  // false and run nothing.
  EXPECT_EQ(go_on, (std::vector<bool>{true, true, false, false, false}));
  // The two finish() calls together make only the single quit call counted below.
  engine->finish();
  engine->finish();
  engine->run();  // run after the steps: the loop has been run already
  EXPECT_EQ(fake->names(), by_run);
  EXPECT_EQ(fake->calls_of("present_renderer").size(), 3u);
  EXPECT_EQ(fake->calls_of("quit").size(), 1u);
  EXPECT_EQ(engine->entities.size(), 1u);
}

// With two frames allowed, the second step (the last frame) already returns false, and later steps
// present nothing more.
TEST_F(EngineTest, StepHonoursTheFrameCount) {
  DemoOptions options;
  options.frames = 2;
  auto engine = make_engine(options);
  engine->start();
  EXPECT_TRUE(engine->step());
  EXPECT_FALSE(engine->step());
  EXPECT_FALSE(engine->step());
  EXPECT_EQ(fake->calls_of("present_renderer").size(), 2u);
}

// Each host action runs in the frame of its key. render_background draws the 10 × 8 cells as 80
// render_tile calls. run starts no nested loop. load_assets reloads one tilesheet and one sheet
// without adding a second knight. Since no key scrolls, only run()'s initial create_background
// appears.
TEST_F(EngineTest, HostActionsRunFromBindingsAndRunIsNotReentered) {
  write_bindings(R"({"keydown:r": "render_background", "keydown:x": "run",
                     "keydown:l": "load_assets"})");
  auto engine = make_engine();
  fake->events = {std::string("keydown:r"), std::string("keydown:x"), std::string("keydown:l"),
                  std::string("QUIT")};
  engine->run();
  EXPECT_EQ(fake->calls_of("render_tile").size(), 80u);
  EXPECT_EQ(fake->calls_of("create_background").size(), 1u);
  EXPECT_EQ(fake->calls_of("quit").size(), 1u);
  EXPECT_EQ(fake->calls_of("present_renderer").size(), 4u);
  EXPECT_EQ(engine->entities.size(), 1u);
  EXPECT_EQ(fake->calls_of("load_tilesheet").size(), 1u);
  EXPECT_EQ(fake->calls_of("load_spritesheet").size(), 1u);
}

TEST_F(EngineTest, ReloadBoundToAKeyReportsABrokenFileAndPlaysOn) {
  write_bindings(R"({"keydown:l": "load_assets", "keydown:up": "scroll_up"})");
  auto engine = make_engine();
  // The knight's frame list broke after the start: its load throws, as a backend's does.
  fake->on_call = [](const FakeCall& call) {
    // The construction loads ran before on_call was set, so only the reload fails and construction
    // succeeds.
    if (call.name == "load_spritesheet") {
      throw durmalt::LoadError(call.args[1], "invalid JSON: parse error at line 1, column 2");
    }
  };
  fake->events = {std::string("keydown:l"), std::string("keydown:up"), std::string("QUIT")};
  engine->run();
  // The engine writes the LoadError to err as one line, path first, and keeps the loop running.
  EXPECT_EQ(err.str(),
            "assets/KnightBasic/Knight/knight_idle_dir1.json: invalid JSON: parse error at line 1, "
            "column 2\n");
  // The game went on: the key after the reload scrolled, and the loop ran to the close.
  EXPECT_EQ(fake->calls_of("create_background").size(), 2u);
  // Two rebuilds appear: run()'s initial one, and the one from scroll_up after the failed reload.
  EXPECT_EQ(fake->calls_of("present_renderer").size(), 3u);
  EXPECT_EQ(fake->calls_of("quit").size(), 1u);
  // The sheet already registered stays; nothing was dropped.
  EXPECT_EQ(fake->frame_counts.count("knight_idle_dir1"), 1u);
}

// During construction the same LoadError is not caught. It leaves the constructor with nothing
// printed, so reporting is left to the caller.
TEST_F(EngineTest, ABrokenFileAtStartStaysAStop) {
  EXPECT_THROW(GameEngine(
                   [] {
                     auto backend = std::make_unique<FakeBackend>();
                     backend->on_call = [](const FakeCall& call) {
                       if (call.name == "load_tilesheet") {
                         throw durmalt::LoadError(call.args[1], "no such file");
                       }
                     };
                     return backend;
                   },
                   {}, out, err),
               durmalt::LoadError);
  EXPECT_EQ(err.str(), "");
}

// ---- the status line ----

TEST(StatusText, RoundsHalfToEvenAndShowsRateOneForZero) {
  struct Case {
    double frame_time;
    const char* text;
  };
  const Case cases[] = {
      {0.0, "Frame time: 0ms - FPS: 1"},       {2.5, "Frame time: 2ms - FPS: 400"},
      {3.5, "Frame time: 4ms - FPS: 286"},     {400.0, "Frame time: 400ms - FPS: 2"},
      {12.4, "Frame time: 12ms - FPS: 81"},    {0.4, "Frame time: 0ms - FPS: 2500"},
      {50.0, "Frame time: 50ms - FPS: 20"},    {1000.0 / 3.5, "Frame time: 286ms - FPS: 4"},
      {1234.5, "Frame time: 1234ms - FPS: 1"}, {1500.0, "Frame time: 1500ms - FPS: 1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(status_text(c.frame_time), c.text) << "frame_time " << c.frame_time;
  }
}

// ---- the per-cell drawing path ----

// Stepped darkening by squared distance, worked out without the backend's geometry.
double expected_occlusion(int dx, int dy) {
  // A squared distance of 0 gives 0, 1 to 3 gives 0.2, 4 to 8 gives 0.5, and 9 or more gives 0.8.
  // So (2, 2), at 8, is still 0.5, while (3, 0), at 9, is 0.8.
  const int d2 = dx * dx + dy * dy;
  if (d2 == 0) return 0.0;
  if (d2 < 4) return 0.2;
  if (d2 < 9) return 0.5;
  return 0.8;
}

TEST_F(EngineTest, PerCellPathDrawsAllEightyCellsInOrderWithSteppedOcclusion) {
  // The cursors lie inside, on the corners of, and outside the 10 × 8 map. Every cell still gets
  // its occlusion from its distance to an off-map cursor.
  const CellPos cursors[] = {{2, 3}, {0, 0}, {9, 7}, {-8, 0}, {-1, 4}, {10, 8}};
  for (const CellPos cursor : cursors) {
    SCOPED_TRACE("cursor (" + std::to_string(cursor.x) + ", " + std::to_string(cursor.y) + ")");
    auto engine = make_engine();
    engine->cursor_pos = cursor;
    engine->render_background();
    const std::vector<FakeCall> tiles = fake->calls_of("render_tile");
    ASSERT_EQ(tiles.size(), 80u);
    // render_background is called directly, outside run(), so the only calls are the 80 tiles.
    // They come row by row with x varying fastest, as the index y × 10 + x assumes.
    EXPECT_EQ(fake->calls.size(), 80u) << "the path draws tiles and nothing else";
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 10; ++x) {
        const FakeCall& c = tiles[static_cast<std::size_t>(y * 10 + x)];
        const bool wall =
            (x == 0 && y == 2) || (x == 5 && y == 2) || (x == 9 && y == 3) || (x == 9 && y == 7);
        const double occlusion = expected_occlusion(x - cursor.x, y - cursor.y);
        EXPECT_EQ(c.args[0], "tiles");
        EXPECT_EQ(c.args[1], wall ? "landscapeTiles_066" : "landscapeTiles_067");
        EXPECT_DOUBLE_EQ(c.number(2), occlusion) << c.str();
        EXPECT_EQ(c.args[3], std::to_string(x));
        EXPECT_EQ(c.args[4], std::to_string(y));
        // The same occlusion is stored in the map cell, and get_occlusion returns it too.
        const auto& cell = engine->map[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
        ASSERT_TRUE(cell.occlusion.has_value());
        EXPECT_DOUBLE_EQ(*cell.occlusion, occlusion);
        EXPECT_DOUBLE_EQ(engine->get_occlusion(x, y), occlusion);
      }
    }
  }
}

TEST_F(EngineTest, OcclusionStepsAtDistanceTwoAndThree) {
  auto engine = make_engine();
  engine->cursor_pos = {4, 4};
  struct Case {
    int x, y;
    double occlusion;
  };
  // The steps fall between squared distances 3 and 4 and between 8 and 9. So (6, 6), at 8, is 0.5
  // and (4, 1), at 9, is 0.8. (-4, 4) lies outside the map, 64 away, and gets 0.8.
  const Case cases[] = {{4, 4, 0.0}, {5, 4, 0.2}, {5, 5, 0.2}, {6, 4, 0.5}, {6, 5, 0.5},
                        {6, 6, 0.5}, {7, 4, 0.8}, {4, 1, 0.8}, {7, 6, 0.8}, {-4, 4, 0.8}};
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(engine->get_occlusion(c.x, c.y), c.occlusion) << c.x << ", " << c.y;
  }
}

// ---- asset loading ----

struct AssetCase {
  const char* name;
  std::vector<std::string> files;                           // under assets/KnightBasic
  std::vector<std::pair<std::string, std::string>> loaded;  // (sheet name, path)
};

void PrintTo(const AssetCase& c, std::ostream* os) { *os << c.name; }

class LoadAssetsTest : public EngineTest, public ::testing::WithParamInterface<AssetCase> {};

// The knight folder is rebuilt for each case. Construction loads these files too, so load_assets
// runs again after the fake's record was cleared, and its first call must be the tilesheet.
TEST_P(LoadAssetsTest, RegistersEveryFrameListInTheKnightFolders) {
  fs::remove_all("assets/KnightBasic");
  fs::create_directories("assets/KnightBasic");
  for (const std::string& f : GetParam().files) write_file("assets/KnightBasic/" + f, "{}");
  auto engine = make_engine();
  engine->load_assets();
  const std::vector<FakeCall> calls = fake->calls;
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].str(), "load_tilesheet(tiles, assets/tiles/landscapeTiles_sheet.png)");
  std::vector<std::pair<std::string, std::string>> loaded;
  for (const FakeCall& c : fake->calls_of("load_spritesheet")) {
    loaded.emplace_back(c.args[0], c.args[1]);
  }
  EXPECT_EQ(loaded, GetParam().loaded);
}

// The sheet name is the file name without its lowercase ".json" suffix, lowercased even beyond
// ASCII; the path keeps its case. Only files exactly one folder below assets/KnightBasic count,
// taken in name order. A file named just ".json" gives an empty name.
INSTANTIATE_TEST_SUITE_P(
    Layouts, LoadAssetsTest,
    ::testing::Values(
        AssetCase{"capitals_lowered_in_the_name_only",
                  {"Knight/Knight_Idle_Dir1.json", "Knight/Knight_Idle_Dir1.png"},
                  {{"knight_idle_dir1", "assets/KnightBasic/Knight/Knight_Idle_Dir1.json"}}},
        AssetCase{"non_ascii_capitals_lowered",
                  {"K/ÄRMEL_IDLE_DIR2.json"},
                  {{"ärmel_idle_dir2", "assets/KnightBasic/K/ÄRMEL_IDLE_DIR2.json"}}},
        AssetCase{"capital_suffix_not_loaded", {"Knight/knight_run_dir1.JSON"}, {}},
        AssetCase{"name_exactly_json_gives_empty_name",
                  {"Knight/.json"},
                  {{"", "assets/KnightBasic/Knight/.json"}}},
        AssetCase{"inner_dots_kept",
                  {"Knight/knight.v2_idle_dir1.json"},
                  {{"knight.v2_idle_dir1", "assets/KnightBasic/Knight/knight.v2_idle_dir1.json"}}},
        AssetCase{"plain_and_hidden_files_in_knight_folder_skipped",
                  {"stray.json", ".hidden.json", ".hidden"},
                  {}},
        AssetCase{"folder_without_frame_lists_registers_nothing",
                  {"Empty/readme.txt", "Empty/sheet.png"},
                  {}},
        AssetCase{"deeper_folders_not_entered", {"Knight/deeper/knight_idle_dir1.json"}, {}},
        AssetCase{"several_folders_in_name_order",
                  {"B/knight_walk_dir2.json", "A/knight_idle_dir1.json", "A/knight_idle_dir8.json"},
                  {{"knight_idle_dir1", "assets/KnightBasic/A/knight_idle_dir1.json"},
                   {"knight_idle_dir8", "assets/KnightBasic/A/knight_idle_dir8.json"},
                   {"knight_walk_dir2", "assets/KnightBasic/B/knight_walk_dir2.json"}}}),
    [](const ::testing::TestParamInfo<AssetCase>& info) { return info.param.name; });

// A missing folder and a plain file fail with different messages. Both are LoadErrors whose path
// is the folder and whose message starts with it.
TEST_F(EngineTest, MissingOrBadKnightFolderStopsConstructionNamingIt) {
  struct Case {
    const char* name;
    bool as_file;
    const char* message;
  };
  const Case cases[] = {{"missing", false, "assets/KnightBasic: no such folder"},
                        {"a_plain_file", true, "assets/KnightBasic: not a folder"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all("assets/KnightBasic");
    // A file at this path makes it exist without being a folder.
    if (c.as_file) write_file("assets/KnightBasic", "");
    try {
      make_engine();
      ADD_FAILURE() << "no LoadError";
    } catch (const durmalt::LoadError& e) {
      EXPECT_STREQ(e.what(), c.message);
      EXPECT_EQ(e.path(), "assets/KnightBasic");
    }
  }
}

// ---- the command line ----

TEST(DemoOptionsTest, OpenGLOnlyForTheWholeExactArgument) {
  struct Case {
    std::vector<std::string> args;
    bool opengl;
  };
  const Case cases[] = {
      {{"--opengl"}, true},    {{"a", "--opengl", "b"}, true}, {{}, false},
      {{"--opengl=1"}, false}, {{"--OPENGL"}, false},          {{"x--opengl"}, false},
      {{"-opengl"}, false},    {{"--opengl "}, false},         {{"--opengl", "--opengl"}, true}};
  // Brackets around each argument make a trailing space, as in "--opengl ", visible in a failure
  // message.
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += "[" + a + "]";
    EXPECT_EQ(parse_demo_options(c.args).opengl, c.opengl) << joined;
  }
}

TEST(DemoOptionsTest, FramesAndScreenshotTakeTheNextArgument) {
  // Forms with "=" and bare words without dashes are ignored rather than refused, leaving every
  // option unset.
  const DemoOptions none = parse_demo_options({"--frames=3", "frames", "3", "--screenshot=x"});
  EXPECT_FALSE(none.frames.has_value());
  EXPECT_FALSE(none.screenshot.has_value());
  EXPECT_FALSE(none.opengl);

  const DemoOptions both =
      parse_demo_options({"--screenshot", "out/demo.png", "--frames", "40", "--opengl"});
  EXPECT_EQ(both.frames, 40);
  EXPECT_EQ(both.screenshot, "out/demo.png");
  EXPECT_TRUE(both.opengl);
  EXPECT_EQ(parse_demo_options({"--frames", "1"}).frames, 1);
  EXPECT_FALSE(both.timing);
  EXPECT_TRUE(parse_demo_options({"--frames", "5", "--timing"}).timing);
  EXPECT_FALSE(parse_demo_options({"--timing=1", "timing"}).timing);
}

// --frames takes only plain decimal digits with a value of at least 1. Signs, fractions, trailing
// letters, empty text and a number too large are refused, each quoted in the message. --screenshot
// refuses an empty name, and --opengl or --timing right after it counts as a missing name.
TEST(DemoOptionsTest, BadFrameCountOrMissingValueIsAUsageError) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"--frames", "0"}, "engine_demo: --frames needs a positive whole number, not \"0\""},
      {{"--frames", "-2"}, "engine_demo: --frames needs a positive whole number, not \"-2\""},
      {{"--frames", "3x"}, "engine_demo: --frames needs a positive whole number, not \"3x\""},
      {{"--frames", "+3"}, "engine_demo: --frames needs a positive whole number, not \"+3\""},
      {{"--frames", "2.5"}, "engine_demo: --frames needs a positive whole number, not \"2.5\""},
      {{"--frames", ""}, "engine_demo: --frames needs a positive whole number, not \"\""},
      {{"--frames", "99999999999999999999"},
       "engine_demo: --frames needs a positive whole number, not \"99999999999999999999\""},
      {{"--frames"}, "engine_demo: --frames needs a number of frames after it"},
      {{"--screenshot"}, "engine_demo: --screenshot needs a file name after it"},
      {{"--screenshot", ""}, "engine_demo: --screenshot needs a file name after it"},
      {{"--screenshot", "--opengl"}, "engine_demo: --screenshot needs a file name after it"},
      {{"--screenshot", "--timing"}, "engine_demo: --screenshot needs a file name after it"},
  };
  for (const Case& c : cases) {
    // A case that throws nothing is recorded as a failure and the loop goes on. The message is
    // checked only when a UsageError is thrown.
    try {
      parse_demo_options(c.args);
      ADD_FAILURE() << "no UsageError for " << c.message;
    } catch (const UsageError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

}  // namespace
