// The OpenGL backend's typed input stream, window options, resizing and cell placement, against
// a real X display: events sent through the X server, pixels read back from the window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <SDL.h>

#include <SFML/Graphics.hpp>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "errors.h"
#include "input_event_printing.h"
#include "input_events.h"
#include "opengl_utils/key_names.h"
#include "opengl_wrapper.h"
#include "window_options.h"

// Xlib last: its macros (None, Bool, Status) would clash with the C++ headers above.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include "x_display_support.h"
#include "x_event_sender.h"
#undef None
#undef Bool
#undef Status

namespace {

namespace fs = std::filesystem;
using namespace durmalt;
using durmalt::testing::XEventSender;

/// Polls the backend (as frames would) until `count` events have arrived or two seconds pass;
/// the X server delivers sent events to the window's own connection asynchronously.
std::vector<InputEvent> collect(OpenGLWrapper& gl, std::size_t count) {
  // Keeps polling until at least `count` events have come or the deadline passes, so it can return
  // fewer than asked (the callers' comparisons then fail) or more, when one poll brings several;
  // it sleeps only while still short, so a full result returns at once.
  std::vector<InputEvent> seen;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (seen.size() < count && std::chrono::steady_clock::now() < deadline) {
    for (const InputEvent& e : gl.poll_input()) seen.push_back(e);
    if (seen.size() < count) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return seen;
}

/// What the window shows now (its back buffer), top row first.
sf::Image capture(OpenGLWrapper& gl) {
  // The texture is sized from the window's current size, so after a resize the capture has the new
  // dimensions; update() copies what the window holds now.
  sf::RenderWindow& window = gl.window.target();
  sf::Texture texture;
  texture.create(window.getSize().x, window.getSize().y);
  texture.update(window);
  return texture.copyToImage();
}

void write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// Each test gets its own scratch folder, named by process id and test name, so parallel runs and
// earlier tests do not share files.
class OpenGLInputTest : public XDisplayHeldTest {
 protected:
  void SetUp() override {
    // Tests that build a backend with default options run from the source folder.
    fs::current_path(DURMALT_SOURCE_DIR);
    scratch = fs::temp_directory_path() /
              ("durmalt_glin_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears anything left by an earlier run that stopped before TearDown.
    fs::remove_all(scratch);
    fs::create_directories(scratch);
  }
  void TearDown() override {
    // Goes back to the source folder first, because a test moves the working directory into
    // `scratch`, which is then removed.
    fs::current_path(DURMALT_SOURCE_DIR);
    fs::remove_all(scratch);
  }
  /// A backend whose start-up events (focus, exposure) have been read already.
  static void settle(OpenGLWrapper& gl) {
    gl.handle_events();
    gl.handle_events();
  }
  fs::path scratch;
};

// ---- names ----

TEST(OpenGLKeyScancodes, EveryNamedKeyHasTheScancodeThatSdlNamesAlike) {
  // Every SFML key either has no name and scancode 0, or a name equal to SDL's lower-cased name
  // for its scancode and usable in a "keydown:" binding.
  int named = 0;
  for (int k = 0; k < sf::Keyboard::KeyCount; ++k) {
    const auto key = static_cast<sf::Keyboard::Key>(k);
    const std::string name = gl::sdl_key_name(key);
    const int scancode = gl::hid_scancode(key);
    if (name.empty()) {
      EXPECT_EQ(scancode, 0) << "key " << k;
      continue;
    }
    ++named;
    ASSERT_GT(scancode, 0) << name;
    // SDL's own name of that scancode, lower-cased: what the SDL2 backend reports for the key.
    EXPECT_EQ(to_lower_utf8(SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode))), name)
        << "key " << k << ", scancode " << scancode;
    EXPECT_TRUE(is_known_event_string("keydown:" + name)) << name;
  }
  // More than 90 named keys guards against a table that is nearly empty yet passes the per-key
  // checks.
  EXPECT_GT(named, 90);
  EXPECT_EQ(gl::hid_scancode(sf::Keyboard::Unknown), 0);
}

// ---- the stream ----

TEST_F(OpenGLInputTest, RealXEventsArriveTypedWithTheSdlBackendsNames) {
  OpenGLWrapper gl;
  settle(gl);
  XEventSender x(gl.window.system_handle());

  // Both presses carry shift and ctrl; the second is expected back with its repeat flag set.
  x.key(true, XK_a, ShiftMask | ControlMask);
  x.key(true, XK_a, ShiftMask | ControlMask);  // held: the system repeats it
  x.key(false, XK_a);
  x.key(true, XK_Up, Mod1Mask | Mod4Mask);
  x.motion(120, 45);
  x.button(true, Button1, 10, 20);
  x.button(false, Button1, 10, 20);
  x.button(true, Button1, 11, 20);  // a second press, quickly, nearby: a double click
  x.button(true, Button3, 300, 200);
  x.button(true, 4, 7, 8);  // a wheel notch away from the user: a click of button 4
  x.button(false, 4, 7, 8);
  x.button(true, 5, 7, 8);  // and towards
  x.button(false, 5, 7, 8);
  x.focus(false);
  x.focus(true);
  // 13 is the 4 key events plus the 9 other events expected below.
  const std::vector<InputEvent> seen = collect(gl, 13);

  // A press of a letter also gives its text; shift and ctrl held give no text of their own.
  std::vector<InputEvent> keys_and_text;
  std::vector<InputEvent> rest;
  for (const InputEvent& e : seen) {
    (std::holds_alternative<KeyEvent>(e) || std::holds_alternative<TextEvent>(e) ? keys_and_text
                                                                                 : rest)
        .push_back(e);
  }
  // The left pair of flags is set by ShiftMask | ControlMask, the right pair by Mod1Mask |
  // Mod4Mask (the "up" event); 4 and 82 are the USB HID usage ids of A and Up.
  const KeyModifiers shift_ctrl{true, true, false, false};
  const std::vector<InputEvent> expected_keys{
      KeyEvent{true, "a", 4, shift_ctrl, false}, KeyEvent{true, "a", 4, shift_ctrl, true},
      KeyEvent{false, "a", 4, {}, false},
      KeyEvent{true, "up", 82, KeyModifiers{false, false, true, true}, false}};
  // Text events are interleaved with key events, so only the key events are compared in order.
  std::vector<InputEvent> keys_only;
  std::copy_if(keys_and_text.begin(), keys_and_text.end(), std::back_inserter(keys_only),
               [](const InputEvent& e) { return std::holds_alternative<KeyEvent>(e); });
  EXPECT_EQ(keys_only, expected_keys);

  // Eleven non-key X events were sent but nine are expected: the releases of wheel buttons 4 and 5
  // give nothing, their presses give a wheel step of +1 and -1, and the quick second left press
  // counts 2 clicks.
  const std::vector<InputEvent> expected_rest{
      MouseMotionEvent{{120, 45}},
      MouseButtonEvent{true, MouseButton::left, {10, 20}, 1},
      MouseButtonEvent{false, MouseButton::left, {10, 20}, 1},
      MouseButtonEvent{true, MouseButton::left, {11, 20}, 2},
      MouseButtonEvent{true, MouseButton::right, {300, 200}, 1},
      WheelEvent{0.0f, 1.0f, {7, 8}},
      WheelEvent{0.0f, -1.0f, {7, 8}},
      WindowFocusEvent{false},
      WindowFocusEvent{true}};
  EXPECT_EQ(rest, expected_rest);
  // And the binding strings the SDL2 backend gives for the same input.
  EXPECT_EQ(binding_string(rest[1]), "mousedown:left");
  EXPECT_EQ(binding_string(rest[4]), "mousedown:right");
  EXPECT_EQ(binding_string(rest[5]), "wheel:up");
}

TEST_F(OpenGLInputTest, TypedTextComesAsUtf8AndControlKeysAsKeysOnly) {
  OpenGLWrapper gl;
  settle(gl);
  XEventSender x(gl.window.system_handle());
  // Only the letter yields text; Return and BackSpace yield key events alone, so four events are
  // awaited: three keys and one text.
  x.key(true, XK_b);
  x.key(true, XK_Return);
  x.key(true, XK_BackSpace);
  std::vector<InputEvent> seen = collect(gl, 4);
  std::vector<InputEvent> texts;
  for (const InputEvent& e : seen) {
    if (std::holds_alternative<TextEvent>(e)) texts.push_back(e);
  }
  EXPECT_EQ(texts, (std::vector<InputEvent>{TextEvent{"b"}}));
  EXPECT_EQ(std::count_if(seen.begin(), seen.end(),
                          [](const InputEvent& e) { return std::holds_alternative<KeyEvent>(e); }),
            3);
}

TEST_F(OpenGLInputTest, TenThousandEventsOfOneFrameAllArriveInOrder) {
  OpenGLWrapper gl;
  settle(gl);
  XEventSender x(gl.window.system_handle());
  std::vector<InputEvent> expected;
  // Even i sends a motion and odd i a middle release, at x = i % 800 and y = i / 800; for example
  // i = 801 is a release at (1, 1).
  for (int i = 0; i < 10000; ++i) {
    const int px = i % 800;
    const int py = i / 800;
    if (i % 2 == 0) {
      x.motion(px, py, false);
      expected.emplace_back(MouseMotionEvent{{px, py}});
    } else {
      x.button(false, Button2, px, py, false);
      expected.emplace_back(MouseButtonEvent{false, MouseButton::middle, {px, py}, 1});
    }
  }
  x.sync();  // all of them are with the X server before the frame starts
  const std::vector<InputEvent> seen = collect(gl, expected.size());
  // Checking the count first keeps the per-index loop in bounds; ASSERT there stops at the first
  // event out of order.
  ASSERT_EQ(seen.size(), expected.size());
  for (std::size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i], expected[i]) << "event " << i;
}

TEST_F(OpenGLInputTest, ACloseRequestIsInTheStreamAndReportedAsQuit) {
  OpenGLWrapper gl;
  settle(gl);
  XEventSender x(gl.window.system_handle());
  x.motion(5, 6);
  x.close_request();
  const std::vector<InputEvent> seen = collect(gl, 2);
  // The close request stays in order behind the motion sent before it.
  EXPECT_EQ(seen, (std::vector<InputEvent>{MouseMotionEvent{{5, 6}}, CloseRequestEvent{}}));
  // After reaching the stream, the close is still reported by handle_events as "QUIT".
  EXPECT_EQ(gl.handle_events(), "QUIT");
}

// ---- window options ----

TEST_F(OpenGLInputTest, DefaultOptionsGiveTheClassicWindow) {
  OpenGLWrapper gl{WindowOptions{}};
  XEventSender x(gl.window.system_handle());
  // Default options give the title "My Game", an 800 x 600 window and one that cannot be resized.
  EXPECT_EQ(x.title(), "My Game");
  EXPECT_EQ(gl.window.target().getSize(), sf::Vector2u(800, 600));
  EXPECT_TRUE(x.fixed_size());
}

TEST_F(OpenGLInputTest, TitleSizeAndResizingAreHonouredAndTheFontIsFoundFromAnyFolder) {
  // With no assets folder in the working directory, construction must still find its font.
  fs::current_path(scratch);  // no assets/ here
  WindowOptions options;
  options.title = "Walker";
  options.width = 320;
  options.height = 200;
  options.resizable = true;
  options.vsync = true;
  OpenGLWrapper gl(options);
  XEventSender x(gl.window.system_handle());
  EXPECT_EQ(x.title(), "Walker");
  EXPECT_EQ(gl.window.target().getSize(), sf::Vector2u(320, 200));
  // resizable = true makes the X window report a size that is not fixed.
  EXPECT_FALSE(x.fixed_size());
}

TEST_F(OpenGLInputTest, ASizeLargerThanTheDesktopIsClampedAndBelowOneRefused) {
  WindowOptions options;
  options.width = 100000;
  options.height = 5000;
  {
    // Both 100000 and 5000 exceed the desktop, so each side is clamped to the desktop mode's size.
    OpenGLWrapper gl(options);
    const sf::VideoMode desktop = sf::VideoMode::getDesktopMode();
    EXPECT_EQ(gl.window.target().getSize(), sf::Vector2u(desktop.width, desktop.height));
  }
  // A zero width or a negative height makes the constructor throw std::invalid_argument.
  for (const auto& [w, h] : {std::pair{0, 600}, std::pair{800, -1}}) {
    options.width = w;
    options.height = h;
    EXPECT_THROW(OpenGLWrapper gl(options), std::invalid_argument) << w << " x " << h;
  }
  options = WindowOptions{};
  options.font_file = (scratch / "missing.ttf").string();
  try {
    OpenGLWrapper gl(options);
    ADD_FAILURE() << "no error";
  } catch (const LoadError& e) {
    // rfind(..., 0) == 0 checks that the message begins with the font's path followed by ": ".
    EXPECT_EQ(std::string(e.what()).rfind(options.font_file + ": ", 0), 0u) << e.what();
  }
}

TEST_F(OpenGLInputTest, ResizingMovesTheViewAndTheBackgroundFillsTheNewArea) {
  WindowOptions options;
  options.resizable = true;
  OpenGLWrapper gl(options);
  settle(gl);
  sf::Image red;
  // One 132 x 99 red tile, repeated over a 40 x 40 map, so any part of the window the background
  // reaches is red.
  red.create(132, 99, sf::Color::Red);
  ASSERT_TRUE(red.saveToFile((scratch / "red.png").string()));
  write_text(scratch / "red.xml",
             "<TextureAtlas imagePath=\"red.png\">\n"
             "<SubTexture name=\"red\" x=\"0\" y=\"0\" width=\"132\" height=\"99\"/>\n"
             "</TextureAtlas>\n");
  gl.load_tilesheet("tiles", (scratch / "red.png").string());
  const Map map(40, std::vector<MapCell>(40, MapCell{std::string("red"), false, std::nullopt}));
  // Offsets that place the map across the window, so after the resize the new area still lies over
  // the map.
  gl.view_offset_x = 2000;
  gl.view_offset_y = -1000;
  gl.create_background(map, "tiles");

  XEventSender x(gl.window.system_handle());
  x.resize(1000, 700);
  std::vector<InputEvent> seen;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  // Keeps polling until the resize to 1000 x 700 appears among the events or two seconds pass.
  while (std::find(seen.begin(), seen.end(), InputEvent{WindowResizeEvent{1000, 700}}) ==
             seen.end() &&
         std::chrono::steady_clock::now() < deadline) {
    for (const InputEvent& e : gl.poll_input()) seen.push_back(e);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_NE(std::find(seen.begin(), seen.end(), InputEvent{WindowResizeEvent{1000, 700}}),
            seen.end());
  // The view follows the window, so one drawing unit stays one pixel.
  EXPECT_EQ(gl.window.target().getView().getSize(), sf::Vector2f(1000.0f, 700.0f));

  // Clearing to blue means any pixel left uncovered by the background would read blue, not red.
  gl.clear_screen(Color{0, 0, 255, 255});
  gl.present_renderer();  // the driver resizes its buffers when a frame is shown
  gl.clear_screen(Color{0, 0, 255, 255});
  gl.render_background();
  const sf::Image shown = capture(gl);
  ASSERT_EQ(shown.getSize(), sf::Vector2u(1000, 700));
  // One window pixel is one drawing unit, and the background reaches the new edge.
  EXPECT_EQ(shown.getPixel(990, 690), sf::Color::Red);
  EXPECT_EQ(shown.getPixel(850, 650), sf::Color::Red);
  EXPECT_EQ(shown.getPixel(400, 300), sf::Color::Red);
}

// ---- placement ----

TEST_F(OpenGLInputTest, RenderCellTileDrawsWhereTheBackgroundShowsTheCell) {
  sf::Image sheet;
  sheet.create(560, 300, sf::Color::Transparent);
  const auto fill = [&sheet](unsigned x0, unsigned y0, unsigned w, unsigned h, sf::Color c) {
    for (unsigned y = y0; y < y0 + h; ++y) {
      for (unsigned x = x0; x < x0 + w; ++x) sheet.setPixel(x, y, c);
    }
  };
  // Four blocks: one exactly a cell's 132 x 99, one wider, one smaller and one far taller than a
  // cell.
  fill(0, 0, 132, 99, sf::Color::Red);
  fill(140, 0, 260, 50, sf::Color::Green);
  fill(400, 0, 40, 30, sf::Color::Blue);
  fill(450, 0, 100, 290, sf::Color::White);
  ASSERT_TRUE(sheet.saveToFile((scratch / "blocks.png").string()));
  write_text(scratch / "blocks.xml", R"(<TextureAtlas imagePath="blocks.png">
  <SubTexture name="cell" x="0" y="0" width="132" height="99"/>
  <SubTexture name="wide" x="140" y="0" width="260" height="50"/>
  <SubTexture name="small" x="400" y="0" width="40" height="30"/>
  <SubTexture name="narrow_tall" x="450" y="0" width="100" height="290"/>
</TextureAtlas>
)");
  OpenGLWrapper gl;
  gl.load_tilesheet("blocks", (scratch / "blocks.png").string());
  const char* names[] = {"cell", "wide", "small", "narrow_tall"};
  Map map(5, std::vector<MapCell>(6));
  for (std::size_t y = 0; y < map.size(); ++y) {
    for (std::size_t x = 0; x < map[y].size(); ++x) {
      // Cells where (x + 2y) % 5 == 4 stay empty, e.g. (4, 0), (2, 1) and (0, 2); the rest cycle
      // through the four names by (x + y) % 4.
      if ((x + 2 * y) % 5 != 4) map[y][x].tile = names[(x + y) % 4];
    }
  }
  gl.create_background(map, "blocks");
  gl.clear_screen();
  gl.render_background();
  const sf::Image background = capture(gl);
  gl.clear_screen();
  for (std::size_t y = 0; y < map.size(); ++y) {
    for (std::size_t x = 0; x < map[y].size(); ++x) {
      // Drawing every cell one by one must reproduce the background exactly where it covers the
      // window.
      gl.render_cell_tile("blocks", map[y][x], {static_cast<int>(x), static_cast<int>(y)});
    }
  }
  const sf::Image cells = capture(gl);
  // The background ends where the map's picture does (1120 x 467 here); inside, all the same.
  const unsigned w = static_cast<unsigned>(std::min(gl.surface_width, 800));
  const unsigned h = static_cast<unsigned>(std::min(gl.surface_height, 600));
  // Guards against a comparison over too few rows to mean anything.
  ASSERT_GT(h, 400u);
  int differing = 0;
  int coloured = 0;
  for (unsigned y = 0; y < h; ++y) {
    for (unsigned x = 0; x < w; ++x) {
      differing += cells.getPixel(x, y) == background.getPixel(x, y) ? 0 : 1;
      coloured += cells.getPixel(x, y) == sf::Color::Black ? 0 : 1;
    }
  }
  EXPECT_EQ(differing, 0);
  // At least 50000 coloured pixels shows the pictures compared are not both blank.
  EXPECT_GT(coloured, 50000) << "a blank picture";

  // The cell's box starts at its screen position; the 132 x 99 tile has its right edge at box.x +
  // 132 and its bottom at box.y + 132, so its top row is at box.y + 132 - 99 = box.y + 33.
  const ScreenPos box = gl.cell_to_screen({0, 0});
  gl.clear_screen();
  gl.render_cell_tile("blocks", map[0][0], {0, 0});
  const sf::Image alone = capture(gl);
  const auto at = [&alone](int px, int py) {
    return alone.getPixel(static_cast<unsigned>(px), static_cast<unsigned>(py));
  };
  EXPECT_EQ(at(box.x, box.y + 131), sf::Color::Red);
  EXPECT_EQ(at(box.x + 131, box.y + 33), sf::Color::Red);
  // One row above the tile's top, at box.y + 32, is still black.
  EXPECT_EQ(at(box.x + 131, box.y + 32), sf::Color::Black);
  EXPECT_EQ(at(box.x + 132, box.y + 131), sf::Color::Black);
  // The pixels just left of the box and just below its bottom edge are outside the tile.
  EXPECT_EQ(at(box.x - 1, box.y + 131), sf::Color::Black);
  EXPECT_EQ(at(box.x, box.y + 132), sf::Color::Black);
}

}  // namespace
