// SDL2Wrapper's start-up, shutdown, event translation, clearing and screenshots.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "errors.h"
#include "sdl2_test_support.h"

namespace {

using durmalt::Color;
using durmalt::LoadError;
using durmalt::SDL2Wrapper;
using namespace sdl2_test;

// ---- start-up and shutdown ----

TEST(SDL2WrapperStart, DefaultConstructorOpensTheWindowAndFontsFromTheWorkingDirectory) {
  const std::string previous = std::filesystem::current_path();
  std::filesystem::current_path(DURMALT_SOURCE_DIR);
  SDL2Wrapper backend;
  std::filesystem::current_path(previous);

  EXPECT_STREQ(SDL_GetWindowTitle(backend.window.get()), "My Game");
  int w = 0;
  int h = 0;
  SDL_GetWindowSize(backend.window.get(), &w, &h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  EXPECT_TRUE(SDL_GetWindowFlags(backend.window.get()) & SDL_WINDOW_SHOWN);
  SDL_RendererInfo info;
  ASSERT_EQ(SDL_GetRendererInfo(backend.renderer.get(), &info), 0);
  EXPECT_FALSE(info.flags & SDL_RENDERER_PRESENTVSYNC);

  EXPECT_EQ(backend.view_size, (std::pair<int, int>{800, 600}));
  EXPECT_EQ(backend.target_size, (std::pair<int, int>{800, 600}));
  EXPECT_EQ(backend.cell_size, 132);
  EXPECT_EQ(backend.view_offset_x, 400);
  EXPECT_EQ(backend.view_offset_y, 200);
  EXPECT_EQ(backend.surface_width, 0);
  EXPECT_EQ(backend.surface_height, 0);
  EXPECT_EQ(backend.cursor, (durmalt::ScreenPos{0, 0}));
  EXPECT_TRUE(backend.tile_managers.empty());
  EXPECT_TRUE(backend.sprite_managers.empty());
  EXPECT_FALSE(backend.background_texture);

  // One font of its own for each point size 10..69, ascending.
  ASSERT_EQ(backend.fonts.size(), 60u);
  EXPECT_EQ(backend.fonts.begin()->first, 10);
  EXPECT_EQ(backend.fonts.rbegin()->first, 69);
  int last_height = 0;
  for (const auto& [size, font] : backend.fonts) {
    ASSERT_TRUE(font) << size;
    EXPECT_GT(TTF_FontHeight(font.get()), last_height) << size;
    last_height = TTF_FontHeight(font.get());
  }
  EXPECT_EQ(backend.fonts.count(70), 0u);
}

TEST(SDL2WrapperStart, QuitReleasesEverythingAndShutsSdlDown) {
  auto backend = std::make_unique<SDL2Wrapper>(kFont);
  backend->update_status("x");
  backend->quit();
  EXPECT_FALSE(backend->renderer);
  EXPECT_FALSE(backend->window);
  EXPECT_TRUE(backend->fonts.empty());
  EXPECT_EQ(TTF_WasInit(), 0);
  EXPECT_EQ(SDL_WasInit(0), 0u);
  backend->quit();  // harmless
  EXPECT_EQ(SDL_WasInit(0), 0u);
  backend.reset();  // the destructor after quit releases nothing twice

  {
    SDL2Wrapper without_quit(kFont);
    EXPECT_NE(SDL_WasInit(0), 0u);
  }
  EXPECT_EQ(SDL_WasInit(0), 0u);
  EXPECT_EQ(TTF_WasInit(), 0);

  // A second backend after the first one's shutdown starts afresh.
  SDL2Wrapper again(kFont);
  EXPECT_EQ(again.fonts.size(), 60u);
}

TEST(SDL2WrapperStart, AMissingFontIsALoadErrorAndLeavesNothingOpen) {
  const std::string missing = "/nonexistent-durmalt/decterm.ttf";
  try {
    SDL2Wrapper backend(missing);
    FAIL() << "no LoadError";
  } catch (const LoadError& e) {
    EXPECT_EQ(e.path(), missing);
    // Said plainly: not SDL's "Parameter 'src' is invalid".
    EXPECT_EQ(std::string(e.what()), missing + ": no such file");
  }
  EXPECT_EQ(TTF_WasInit(), 0);
  EXPECT_EQ(SDL_WasInit(0), 0u);
}

TEST(SDL2WrapperStart, NoUsableDisplayIsAOneLineRuntimeError) {
  // A video driver that does not exist stands in for a machine without a display.
  ASSERT_EQ(setenv("SDL_VIDEODRIVER", "no-such-driver", 1), 0);
  try {
    SDL2Wrapper backend(kFont);
    unsetenv("SDL_VIDEODRIVER");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    unsetenv("SDL_VIDEODRIVER");
    const std::string what = e.what();
    EXPECT_EQ(what.rfind("cannot open the window: ", 0), 0u) << what;
    EXPECT_NE(what.find("no display"), std::string::npos) << what;
    EXPECT_EQ(what.find('\n'), std::string::npos) << what;
  }
  EXPECT_EQ(SDL_WasInit(0), 0u);
}

TEST(SDL2WrapperStart, WithoutADisplayItRefusesTheInvisibleOffscreenDriver) {
  // SDL would quietly fall back to its off-screen driver in both cases.
  // Nothing else is printed: without a runtime folder SDL's Wayland probe made the Wayland
  // library print a line of its own.
  struct Case {
    const char* name;
    const char* display;  // nullptr: unset
    const char* runtime;  // XDG_RUNTIME_DIR; nullptr: unset
  };
  const Case cases[] = {
      {"no DISPLAY", nullptr, "/tmp"},
      {"a DISPLAY nobody serves", ":4321", "/tmp"},
      {"a DISPLAY nobody serves, no runtime folder", ":4321", nullptr},
      {"a DISPLAY nobody serves, a runtime folder missing", ":4321", "/nonexistent-durmalt"}};
  const std::string display = getenv("DISPLAY") ? getenv("DISPLAY") : "";
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  const std::string runtime_dir = runtime ? runtime : "";
  ASSERT_EQ(unsetenv("SDL_VIDEODRIVER"), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.display) {
      setenv("DISPLAY", c.display, 1);
    } else {
      unsetenv("DISPLAY");
    }
    if (c.runtime) {
      setenv("XDG_RUNTIME_DIR", c.runtime, 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
    std::string what;
    testing::internal::CaptureStderr();
    try {
      SDL2Wrapper backend(kFont);
    } catch (const std::runtime_error& e) {
      what = e.what();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(what,
              "cannot open the window: no display (set DISPLAY, or SDL_VIDEODRIVER to choose a "
              "video driver)");
    EXPECT_EQ(SDL_WasInit(0), 0u);
  }
  if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
  if (runtime_dir.empty()) {
    unsetenv("XDG_RUNTIME_DIR");
  } else {
    setenv("XDG_RUNTIME_DIR", runtime_dir.c_str(), 1);
  }
}

TEST(SDL2WrapperStart, AnOffscreenDriverAskedForByNameIsTaken) {
  ASSERT_EQ(setenv("SDL_VIDEODRIVER", "offscreen", 1), 0);
  EXPECT_NO_THROW({
    SDL2Wrapper backend(kFont);
    backend.quit();
  });
  unsetenv("SDL_VIDEODRIVER");
  EXPECT_EQ(SDL_WasInit(0), 0u);
}

// ---- events ----

// The backend's window with its start-up events flushed; SDL events are pushed into its queue.
using EventTest = EventQueueTest;

TEST_F(EventTest, EachKindBecomesItsEventString) {
  struct Case {
    const char* name;
    SDL_Event event;
    std::string expected;
  };
  const Case cases[] = {
      {"quit", of_type(SDL_QUIT), "QUIT"},
      {"key_down", key(SDL_KEYDOWN, SDLK_UP), "keydown:up"},
      {"key_up", key(SDL_KEYUP, SDLK_UP), "keyup:up"},
      {"letter_lowered", key(SDL_KEYDOWN, SDLK_a), "keydown:a"},
      {"name_with_blank", key(SDL_KEYDOWN, SDLK_LSHIFT), "keydown:left shift"},
      {"function_key", key(SDL_KEYUP, SDLK_F1), "keyup:f1"},
      {"non_ascii_letter_lowered", key(SDL_KEYDOWN, 0xC4 /* Ä */), "keydown:\xC3\xA4"},
      {"key_without_a_name", key(SDL_KEYDOWN, SDLK_UNKNOWN), "keydown:"},
      {"motion_not_lowered", motion(120, 45), "MOUSEMOTION:120:45"},
      {"motion_negative", motion(-3, 0), "MOUSEMOTION:-3:0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    push(c.event);
    EXPECT_EQ(backend->handle_events(), std::optional<std::string>(c.expected));
    EXPECT_EQ(backend->handle_events(), std::nullopt);
  }
}

TEST_F(EventTest, OnlyTheFirstReportedEventOfABatchCountsAndTheRestIsDropped) {
  EXPECT_EQ(backend->handle_events(), std::nullopt);  // empty queue

  SDL_Event window_event = of_type(SDL_WINDOWEVENT);
  window_event.window.event = SDL_WINDOWEVENT_MOVED;
  push(window_event);
  push(motion(120, 45));
  push(key(SDL_KEYDOWN, SDLK_UP));
  EXPECT_EQ(backend->handle_events(), std::optional<std::string>("MOUSEMOTION:120:45"));
  EXPECT_EQ(backend->handle_events(), std::nullopt);

  // A batch longer than one chunk of the drain: the key behind 100 other events still counts,
  // and nothing is left for the next call.
  const Uint32 user_type = SDL_RegisterEvents(1);
  for (int i = 0; i < 100; ++i) push(of_type(user_type));
  push(key(SDL_KEYUP, SDLK_DOWN));
  for (int i = 0; i < 100; ++i) push(key(SDL_KEYDOWN, SDLK_LEFT));
  EXPECT_EQ(backend->handle_events(), std::optional<std::string>("keyup:down"));
  EXPECT_EQ(backend->handle_events(), std::nullopt);

  for (int i = 0; i < 5; ++i) push(of_type(user_type));
  EXPECT_EQ(backend->handle_events(), std::nullopt);
}

TEST_F(EventTest, AQuitAnywhereInTheBatchIsWhatIsReported) {
  // Closing the window while the pointer moves over it, or during a held key: the close must not
  // be lost behind the input of the same frame.
  struct Case {
    const char* name;
    std::vector<SDL_Event> batch;
  };
  std::vector<SDL_Event> long_batch;
  for (int i = 0; i < 150; ++i) long_batch.push_back(motion(i, i));
  long_batch.push_back(of_type(SDL_QUIT));
  long_batch.push_back(key(SDL_KEYDOWN, SDLK_UP));
  const Case cases[] = {
      {"behind_a_motion", {motion(120, 45), of_type(SDL_QUIT)}},
      {"behind_keys", {key(SDL_KEYDOWN, SDLK_UP), key(SDL_KEYDOWN, SDLK_UP), of_type(SDL_QUIT)}},
      {"first", {of_type(SDL_QUIT), motion(1, 2)}},
      {"behind_more_than_one_chunk", long_batch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const SDL_Event& e : c.batch) push(e);
    EXPECT_EQ(backend->handle_events(), std::optional<std::string>("QUIT"));
    EXPECT_EQ(backend->handle_events(), std::nullopt);  // one report; nothing left behind
  }
}

// ---- clearing, timing, screenshots ----

TEST_F(BackendTest, ClearScreenFillsTheWindowOpaqueBlackByDefault) {
  clear(Color{10, 20, 30, 255});
  EXPECT_EQ(Pixels(renderer()).at(799, 599), (Color{10, 20, 30, 255}));
  backend->clear_screen();
  const Pixels px(renderer());
  EXPECT_EQ(px.at(0, 0), kBlackPx);
  EXPECT_EQ(px.at(799, 599), kBlackPx);
}

// The demo paces its frames to 50 ms: a frame whose work took 10 ms sleeps 40 ms, and the frame
// time then measured is the whole 50 ms period's share since the counter, in milliseconds. Read
// against the wall clock around it: a frame time in seconds, or a delay_frame that does not
// sleep, falls far below 40.
TEST_F(BackendTest, DelayFrameSleepsTheRestOfTheFrameAndTheFrameTimeIsInMilliseconds) {
  const auto wall_start = std::chrono::steady_clock::now();
  const std::uint64_t counter = backend->get_perf_counter();
  backend->delay_frame(10.0, 50);
  const double frame_time = backend->get_frame_time(counter);
  const double wall_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall_start)
          .count();
  EXPECT_GE(frame_time, 39.9) << "delay_frame(10, 50) sleeps 40 ms";
  EXPECT_LE(frame_time, wall_ms + 0.5) << "the frame time runs with the wall clock";

  // A frame over its target is not paced (a delay of target - work, negative here, would wrap
  // to weeks of sleep).
  const auto late = std::chrono::steady_clock::now();
  backend->delay_frame(60.0, 50);
  EXPECT_LT(std::chrono::steady_clock::now() - late, std::chrono::seconds(1));
}

TEST_F(BackendTest, SaveScreenshotWritesWhatWasDrawn) {
  TempDir dir;
  clear(Color{10, 20, 30, 255});
  backend->draw_rectangle(100, 50, 20, 10, "win", durmalt::kRed, kGreenPx);
  const std::string path = dir.file("shot.png");
  backend->save_screenshot(path);

  const durmalt::SurfacePtr loaded(IMG_Load(path.c_str()));
  ASSERT_TRUE(loaded) << IMG_GetError();
  const durmalt::SurfacePtr rgba(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
  ASSERT_TRUE(rgba);
  EXPECT_EQ(rgba->w, 800);
  EXPECT_EQ(rgba->h, 600);
  auto at = [&](int x, int y) {
    const auto* p = static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch + x * 4;
    return Color{p[0], p[1], p[2], 255};
  };
  EXPECT_EQ(at(0, 0), (Color{10, 20, 30, 255}));
  EXPECT_EQ(at(100, 50), kGreenPx);
  EXPECT_EQ(at(119, 59), kGreenPx);
  EXPECT_EQ(at(120, 59), (Color{10, 20, 30, 255}));

  const std::string bad = dir.file("no-such-folder") + "/x/shot.png";
  try {
    backend->save_screenshot(bad);
    FAIL() << "no LoadError";
  } catch (const LoadError& e) {
    EXPECT_EQ(e.path(), bad);
  }
}

}  // namespace
