// The SDL2 backend's typed input stream, window options, resizing and cell placement, against
// real SDL events (SDL_PushEvent) and pixels read back from the renderer.
#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "errors.h"
#include "input_event_printing.h"
#include "sdl2_test_support.h"
#include "window_options.h"

namespace {

using durmalt::CellPos;
using durmalt::CloseRequestEvent;
using durmalt::InputEvent;
using durmalt::KeyEvent;
using durmalt::KeyModifiers;
using durmalt::Map;
using durmalt::MapCell;
using durmalt::MouseButton;
using durmalt::MouseButtonEvent;
using durmalt::MouseMotionEvent;
using durmalt::ScreenPos;
using durmalt::SDL2Wrapper;
using durmalt::TextEvent;
using durmalt::WheelEvent;
using durmalt::WindowFocusEvent;
using durmalt::WindowOptions;
using durmalt::WindowResizeEvent;
using namespace sdl2_test;

// The backend's window with its start-up events flushed; SDL events are pushed into its queue.
using InputTest = EventQueueTest;

// Each case pushes one SDL event and compares the typed stream left by one handle_events call; a
// flipped wheel is turned to the normal direction by negating both axes, so 2, -1 arrives as -2,
// 1, and a window move yields no event.
TEST_F(InputTest, EveryKindArrivesTypedInOrderBesideTheEventString) {
  struct Case {
    const char* name;
    SDL_Event event;
    std::vector<InputEvent> expected;
  };
  // Modifier flags run shift, ctrl, alt, gui, and a left or right key sets the same flag: LSHIFT
  // with RCTRL gives the first two, LALT with RGUI the last two; the trailing 1 given to key shows
  // up as the repeat field.
  const Case cases[] = {
      {"key_down_with_modifiers",
       key(SDL_KEYDOWN, SDLK_a, KMOD_LSHIFT | KMOD_RCTRL),
       {KeyEvent{true, "a", SDL_SCANCODE_A, KeyModifiers{true, true, false, false}, false}}},
      {"key_repeat",
       key(SDL_KEYDOWN, SDLK_UP, KMOD_LALT | KMOD_RGUI, 1),
       {KeyEvent{true, "up", SDL_SCANCODE_UP, KeyModifiers{false, false, true, true}, true}}},
      {"key_up",
       key(SDL_KEYUP, SDLK_LSHIFT),
       {KeyEvent{false, "left shift", SDL_SCANCODE_LSHIFT, {}, false}}},
      {"text", text("\xC3\xA4"), {TextEvent{"\xC3\xA4"}}},
      {"motion", motion(-3, 45), {MouseMotionEvent{{-3, 45}}}},
      {"double_click",
       button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20, 2),
       {MouseButtonEvent{true, MouseButton::left, {10, 20}, 2}}},
      {"right_release",
       button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 5, 6, 1),
       {MouseButtonEvent{false, MouseButton::right, {5, 6}, 1}}},
      {"middle",
       button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 0, 0, 1),
       {MouseButtonEvent{true, MouseButton::middle, {0, 0}, 1}}},
      {"x2",
       button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X2, 0, 0, 1),
       {MouseButtonEvent{true, MouseButton::x2, {0, 0}, 1}}},
      {"wheel",
       wheel(0.0f, 1.0f, SDL_MOUSEWHEEL_NORMAL, 30, 40),
       {WheelEvent{0.0f, 1.0f, {30, 40}}}},
      {"wheel_flipped",
       wheel(2.0f, -1.0f, SDL_MOUSEWHEEL_FLIPPED, 1, 2),
       {WheelEvent{-2.0f, 1.0f, {1, 2}}}},
      {"focus_lost", window_event(SDL_WINDOWEVENT_FOCUS_LOST), {WindowFocusEvent{false}}},
      {"focus_gained", window_event(SDL_WINDOWEVENT_FOCUS_GAINED), {WindowFocusEvent{true}}},
      {"window_moved_is_not_told", window_event(SDL_WINDOWEVENT_MOVED, 3, 4), {}},
      {"quit", of_type(SDL_QUIT), {CloseRequestEvent{}}},
  };
  // Running handle_events a second time with nothing queued must leave an empty stream, so nothing
  // from one call carries into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    push(c.event);
    backend->handle_events();
    EXPECT_EQ(backend->input_events(), c.expected);
    backend->handle_events();
    EXPECT_TRUE(backend->input_events().empty()) << "kept for one call only";
  }
}

// Ten thousand events cycle through motion, left press, letter key and wheel, all pushed before a
// single handle_events call.
TEST_F(InputTest, TenThousandEventsOfOneFrameAllArriveInOrder) {
  std::vector<InputEvent> expected;
  for (int i = 0; i < 10000; ++i) {
    switch (i % 4) {
      case 0:
        // Motion x wraps at 800 and y counts the wraps: the first motion, i = 0, is (0, 0), which
        // is why the string is "MOUSEMOTION:0:0", and the last, i = 9996, is (396, 12).
        push(motion(i % 800, i / 800));
        expected.emplace_back(MouseMotionEvent{{i % 800, i / 800}});
        break;
      case 1:
        push(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, i % 800, 7, 1));
        expected.emplace_back(MouseButtonEvent{true, MouseButton::left, {i % 800, 7}, 1});
        break;
      case 2:
        // SDL's letter keycodes and scancodes both run a to z without gaps, so the same offset (i
        // / 4) % 26 from SDLK_a and SDL_SCANCODE_A gives a matching pair and name.
        push(key(SDL_KEYDOWN, SDLK_a + (i / 4) % 26));
        expected.emplace_back(KeyEvent{true, std::string(1, static_cast<char>('a' + (i / 4) % 26)),
                                       SDL_SCANCODE_A + (i / 4) % 26, KeyModifiers{}, false});
        break;
      default:
        // Wheel y cycles through -1, 0 and 1: i = 3, 7 and 11 give i % 3 = 0, 1 and 2.
        push(wheel(0.0f, static_cast<float>(i % 3) - 1.0f, SDL_MOUSEWHEEL_NORMAL, 1, 1));
        expected.emplace_back(WheelEvent{0.0f, static_cast<float>(i % 3) - 1.0f, {1, 1}});
        break;
    }
  }
  // The string keeps its one-event rule; the stream has them all.
  EXPECT_EQ(backend->handle_events(), std::optional<std::string>("MOUSEMOTION:0:0"));
  // The window system's own focus changes (another window opening on a shared display) may
  // arrive among them; they are not part of the case.
  std::vector<InputEvent> got;
  for (const InputEvent& e : backend->input_events()) {
    if (!std::holds_alternative<WindowFocusEvent>(e)) got.push_back(e);
  }
  // ASSERT stops at the first mismatch, so one misplaced event reports its index rather than
  // thousands of failures.
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], expected[i]) << "event " << i;
  // poll_input processes the queue anew and returns that stream; empty here shows the single
  // handle_events call drained every pushed event.
  EXPECT_TRUE(backend->poll_input().empty());
}

// Although motion was pushed first, the returned string names the close request, while the stream
// keeps every event in push order with the close third of four.
TEST_F(InputTest, ACloseBehindInputIsReportedAndStillInItsPlaceInTheStream) {
  push(motion(1, 2));
  push(key(SDL_KEYDOWN, SDLK_UP));
  push(of_type(SDL_QUIT));
  push(motion(3, 4));
  EXPECT_EQ(backend->handle_events(), std::optional<std::string>("QUIT"));
  const std::vector<InputEvent> expected{MouseMotionEvent{{1, 2}},
                                         KeyEvent{true, "up", SDL_SCANCODE_UP, {}, false},
                                         CloseRequestEvent{}, MouseMotionEvent{{3, 4}}};
  EXPECT_EQ(backend->input_events(), expected);
}

// By the time poll_input returns the resize event, view_size and target_size already hold 640 by
// 480, so a game reading the stream sees the new size.
TEST_F(InputTest, ASizeChangeMovesTheViewBeforeTheGameReadsIt) {
  push(window_event(SDL_WINDOWEVENT_SIZE_CHANGED, 640, 480));
  const std::vector<InputEvent>& got = backend->poll_input();
  EXPECT_EQ(got, (std::vector<InputEvent>{WindowResizeEvent{640, 480}}));
  EXPECT_EQ(backend->view_size, (std::pair<int, int>{640, 480}));
  EXPECT_EQ(backend->target_size, (std::pair<int, int>{640, 480}));
}

// ---- window options ----

/// Polls handle_events until `done` holds or two seconds pass; the window system delivers
/// size changes asynchronously.
template <typename Done>
bool poll_until(SDL2Wrapper& backend, std::vector<InputEvent>& seen, Done done) {
  // A two-second deadline on the monotonic clock; done is tested after each poll, so a condition
  // already true returns after one poll, and every event seen along the way is appended to seen.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const InputEvent& e : backend.poll_input()) seen.push_back(e);
    if (done()) return true;
    // A 5 ms pause between polls gives the window system time to deliver the change without a busy
    // loop.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// Each default is read back from SDL's own view of the created window and renderer rather than
// from the options object.
TEST(SDL2WindowOptions, DefaultOptionsGiveTheClassicWindow) {
  WindowOptions options;
  options.font_file = kFont;
  SDL2Wrapper backend(options);
  EXPECT_STREQ(SDL_GetWindowTitle(backend.window.get()), "My Game");
  int w = 0;
  int h = 0;
  SDL_GetWindowSize(backend.window.get(), &w, &h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  const Uint32 flags = SDL_GetWindowFlags(backend.window.get());
  EXPECT_FALSE(flags & SDL_WINDOW_RESIZABLE);
  EXPECT_FALSE(flags & SDL_WINDOW_FULLSCREEN);
  SDL_RendererInfo info;
  ASSERT_EQ(SDL_GetRendererInfo(backend.renderer.get(), &info), 0);
  EXPECT_FALSE(info.flags & SDL_RENDERER_PRESENTVSYNC);
  EXPECT_EQ(backend.view_size, (std::pair<int, int>{800, 600}));
  // The backend loads 60 font entries by default.
  EXPECT_EQ(backend.fonts.size(), 60u);
}

// Every non-default option is read back from SDL; info.name is printed on failure to show which
// renderer was picked when the software flag is missing.
TEST(SDL2WindowOptions, TitleSizeStyleVsyncAndSoftwareAreHonoured) {
  WindowOptions options;
  options.title = "Walker \xC3\xA4";
  options.width = 320;
  options.height = 200;
  options.resizable = true;
  options.vsync = true;
  options.software_rendering = true;
  options.font_file = kFont;
  SDL2Wrapper backend(options);
  EXPECT_STREQ(SDL_GetWindowTitle(backend.window.get()), "Walker \xC3\xA4");
  int w = 0;
  int h = 0;
  SDL_GetWindowSize(backend.window.get(), &w, &h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 200);
  EXPECT_EQ(backend.view_size, (std::pair<int, int>{320, 200}));
  EXPECT_TRUE(SDL_GetWindowFlags(backend.window.get()) & SDL_WINDOW_RESIZABLE);
  SDL_RendererInfo info;
  ASSERT_EQ(SDL_GetRendererInfo(backend.renderer.get(), &info), 0);
  EXPECT_TRUE(info.flags & SDL_RENDERER_SOFTWARE) << info.name;
  EXPECT_TRUE(info.flags & SDL_RENDERER_PRESENTVSYNC);
}

// Fullscreen uses the desktop mode, so the renderer output should reach display 0's size; that
// size arrives asynchronously, hence poll_until rather than a single read.
TEST(SDL2WindowOptions, FullscreenCoversTheDisplay) {
  WindowOptions options;
  options.fullscreen = true;
  options.font_file = kFont;
  SDL2Wrapper backend(options);
  SDL_Rect display{};
  ASSERT_EQ(SDL_GetDisplayBounds(0, &display), 0) << SDL_GetError();
  EXPECT_TRUE(SDL_GetWindowFlags(backend.window.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP);
  std::vector<InputEvent> seen;
  EXPECT_TRUE(poll_until(backend, seen, [&] {
    int w = 0;
    int h = 0;
    SDL_GetRendererOutputSize(backend.renderer.get(), &w, &h);
    return w == display.w && h == display.h;
  }));
}

// An oversized request is clamped to the usable bounds of display 0, not its full bounds, and the
// view size follows the clamped size.
TEST(SDL2WindowOptions, ASizeLargerThanTheDisplayIsClampedAndBelowOneRefused) {
  WindowOptions options;
  options.width = 100000;
  options.height = 5000;
  options.font_file = kFont;
  {
    SDL2Wrapper backend(options);
    SDL_Rect usable{};
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0) << SDL_GetError();
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(backend.window.get(), &w, &h);
    EXPECT_EQ(w, usable.w);
    EXPECT_EQ(h, usable.h);
    EXPECT_EQ(backend.view_size, (std::pair<int, int>{usable.w, usable.h}));
  }
  // A zero width or a negative height is refused with std::invalid_argument, and SDL video is
  // never initialised for it.
  for (const auto& [w, h] : {std::pair{0, 600}, std::pair{800, -1}}) {
    options.width = w;
    options.height = h;
    EXPECT_THROW(SDL2Wrapper backend(options), std::invalid_argument) << w << " x " << h;
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "nothing is opened for a refused size";
  }
}

TEST(SDL2WindowOptions, AMissingFontFileIsALoadErrorNamingIt) {
  WindowOptions options;
  options.font_file = "/nonexistent/font.ttf";
  try {
    SDL2Wrapper backend(options);
    ADD_FAILURE() << "no error";
  } catch (const durmalt::LoadError& e) {
    // rfind from position 0 can only match at the start, so this checks that the message begins
    // with the path followed by ": ".
    EXPECT_EQ(std::string(e.what()).rfind("/nonexistent/font.ttf: ", 0), 0u) << e.what();
  }
}

// A background built before the resize must already reach the enlarged window's edge once the new
// size is in force.
TEST(SDL2WindowOptions, ResizingMovesTheViewAndTheBackgroundFillsTheNewArea) {
  WindowOptions options;
  options.resizable = true;
  options.font_file = kFont;
  SDL2Wrapper backend(options);
  TempDir dir;
  const std::string sheet = dir.file("red.png");
  // A sheet of one solid red 132 by 99 tile, so any background pixel it covers reads exactly red.
  write_png(sheet, 132, 99, {{{0, 0, 132, 99}, kRedPx}});
  write_text(dir.file("red.xml"), R"(<TextureAtlas imagePath="red.png">
  <SubTexture name="red" x="0" y="0" width="132" height="99"/>
</TextureAtlas>
)");
  backend.load_tilesheet("tiles", sheet);
  // A map wide and tall enough to cover any window.
  Map map(40, std::vector<MapCell>(40, MapCell{std::string("red"), false, std::nullopt}));
  // Offsets that shift the view far from the map's origin; the extent checked below must still
  // cover 1000 by 700.
  backend.view_offset_x = 2000;
  backend.view_offset_y = -1000;
  backend.create_background(map, "tiles");
  // These hold before any resize, so the red pixels near (990, 690) later come from this same
  // background.
  EXPECT_GE(backend.background_width, 1000);
  EXPECT_GE(backend.background_height, 700);

  SDL_SetWindowSize(backend.window.get(), 1000, 700);
  std::vector<InputEvent> seen;
  ASSERT_TRUE(poll_until(backend, seen, [&] {
    return backend.view_size == std::pair<int, int>{1000, 700};
  })) << "no size change arrived";
  // The resize must also appear in the typed stream among the events poll_until collected.
  EXPECT_NE(std::find(seen.begin(), seen.end(), InputEvent{WindowResizeEvent{1000, 700}}),
            seen.end());
  EXPECT_EQ(backend.target_size, (std::pair<int, int>{1000, 700}));

  // One frame shown at the new size first, as a game's loop does: the GL driver resizes its
  // buffers when a frame is presented.
  backend.clear_screen(kBluePx);
  backend.present_renderer();
  backend.clear_screen(kBluePx);
  backend.render_background();
  const Pixels pixels(backend.renderer.get());
  ASSERT_EQ(pixels.width(), 1000);
  // The background made before the resize already reaches the window's new edge.
  EXPECT_EQ(pixels.at(990, 690), kRedPx);
  EXPECT_EQ(pixels.at(850, 650), kRedPx);
}

// ---- placement ----

TEST_F(BackendTest, RenderCellTileDrawsWhereTheBackgroundShowsTheCell) {
  // Drawing every cell one by one with render_cell_tile must reproduce the background pixel for
  // pixel, for tiles as wide as a cell, wider, smaller and narrower but taller.
  TempDir dir;
  const std::string sheet = dir.file("blocks.png");
  // Four solid-colour regions of a 560 by 300 sheet, one per atlas entry, so each drawn pixel
  // shows which entry it came from.
  write_png(sheet, 560, 300,
            {{{0, 0, 132, 99}, kRedPx},
             {{140, 0, 260, 50}, kGreenPx},
             {{400, 0, 40, 30}, kBluePx},
             {{450, 0, 100, 290}, kWhitePx}});
  write_text(dir.file("blocks.xml"), R"(<TextureAtlas imagePath="blocks.png">
  <SubTexture name="cell" x="0" y="0" width="132" height="99"/>
  <SubTexture name="wide" x="140" y="0" width="260" height="50"/>
  <SubTexture name="small" x="400" y="0" width="40" height="30"/>
  <SubTexture name="narrow_tall" x="450" y="0" width="100" height="290"/>
</TextureAtlas>
)");
  backend->load_tilesheet("blocks", sheet);
  const char* names[] = {"cell", "wide", "small", "narrow_tall"};
  // Five rows of six cells; a cell stays empty where (x + 2y) % 5 == 4, for example (4, 0) and (2,
  // 1), otherwise it takes names[(x + y) % 4], so empty cells mix with all four shapes.
  Map map(5, std::vector<MapCell>(6));
  for (std::size_t y = 0; y < map.size(); ++y) {
    for (std::size_t x = 0; x < map[y].size(); ++x) {
      if ((x + 2 * y) % 5 != 4) map[y][x].tile = names[(x + y) % 4];
    }
  }
  backend->create_background(map, "blocks");
  clear(kBlackPx);
  backend->render_background();
  const Pixels background(renderer());

  clear(kBlackPx);
  for (std::size_t y = 0; y < map.size(); ++y) {
    for (std::size_t x = 0; x < map[y].size(); ++x) {
      backend->render_cell_tile("blocks", map[y][x],
                                CellPos{static_cast<int>(x), static_cast<int>(y)});
    }
  }
  const Pixels cells(renderer());
  // The background is cut where the map's picture ends; inside it, every pixel is the same.
  ASSERT_GT(backend->background_width, 600);
  ASSERT_GT(backend->background_height, 400);
  // Mismatches are counted rather than asserted per pixel, so a wrong placement fails once instead
  // of once per pixel.
  int differing = 0;
  for (int y = 0; y < backend->background_height; ++y) {
    for (int x = 0; x < backend->background_width; ++x) {
      differing += cells.at(x, y) == background.at(x, y) ? 0 : 1;
    }
  }
  EXPECT_EQ(differing, 0);
  int coloured = 0;
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 800; ++x) coloured += cells.at(x, y) == kBlackPx ? 0 : 1;
  }
  // Both pictures blank would match trivially; over 50,000 of the 480,000 pixels must be
  // non-black.
  EXPECT_GT(coloured, 50000) << "a blank picture";

  // Alone, a cell-wide tile fills the bottom of its cell's box: its bottom-right corner on the
  // box's.
  const ScreenPos box = backend->cell_to_screen({0, 0});
  clear(kBlackPx);
  backend->render_cell_tile("blocks", map[0][0], {0, 0});
  const Pixels alone(renderer());
  // The 132 by 99 tile sits at the bottom of a box 132 pixels high: its rows run from box.y + 33
  // to box.y + 131, since 132 - 99 = 33, and its columns from box.x to box.x + 131; the checks sit
  // on and just past those limits.
  EXPECT_EQ(alone.at(box.x, box.y + 131), kRedPx);
  EXPECT_EQ(alone.at(box.x + 131, box.y + 33), kRedPx);
  EXPECT_EQ(alone.at(box.x + 131, box.y + 32), kBlackPx);
  EXPECT_EQ(alone.at(box.x + 132, box.y + 131), kBlackPx);
  EXPECT_EQ(alone.at(box.x - 1, box.y + 131), kBlackPx);
  EXPECT_EQ(alone.at(box.x, box.y + 132), kBlackPx);

  // For a cell-wide tile, render_tile one cell further on draws the same pixels.
  clear(kBlackPx);
  backend->render_cell_tile("blocks", map[0][0], {2, 1});
  const Pixels one(renderer());
  clear(kBlackPx);
  // render_tile takes coordinates one greater on each axis than the cell position: cell {2, 1}
  // matches render_tile at 3, 2.
  backend->render_tile("blocks", map[0][0], 3, 2);
  EXPECT_EQ(Pixels(renderer()).differences(one), 0u);

  // Nothing for an unknown sheet or tile, or a cell without a tile.
  clear(kBlackPx);
  backend->render_cell_tile("nope", map[0][0], {0, 0});
  backend->render_cell_tile("blocks", MapCell{std::string("nope"), false, std::nullopt}, {0, 0});
  backend->render_cell_tile("blocks", MapCell{}, {0, 0});
  // The probe is the bottom centre of the cell box, 132 / 2 = 66 across, where the red tile would
  // otherwise have been drawn.
  EXPECT_EQ(Pixels(renderer()).at(box.x + 66, box.y + 131), kBlackPx);
}

// For points 41 pixels apart across and 37 down, with the view shifted, the cell draw_cursor
// outlines and returns must equal screen_to_cell of the same point.
TEST_F(BackendTest, ScreenToCellIsTheCellTheCursorOutlines) {
  backend->view_offset_x = 437;
  backend->view_offset_y = 151;
  for (int y = 0; y < 600; y += 37) {
    for (int x = 0; x < 800; x += 41) {
      backend->cursor = {x, y};
      clear(kBlackPx);
      EXPECT_EQ(backend->draw_cursor(), backend->screen_to_cell({x, y})) << x << ", " << y;
    }
  }
}

}  // namespace
