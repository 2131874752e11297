// The OpenGL backend against a real X display and Mesa's OpenGL: events sent through the X
// server, pixels read back from the window.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <SFML/OpenGL.hpp>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "errors.h"
#include "opengl_utils/font_metrics.h"
#include "opengl_utils/key_names.h"
#include "opengl_utils/raster.h"
#include "opengl_wrapper.h"
#include "scratch_folder.h"
#include "screen_placement.h"

// Xlib last: its macros (None, Bool, Status) would clash with the C++ headers above.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include "x_display_support.h"
#include "x_event_sender.h"
#undef None
#undef Bool
#undef Status

namespace fs = std::filesystem;
using durmalt::CellPos;
using durmalt::Color;
using durmalt::LoadError;
using durmalt::MapCell;
using durmalt::OpenGLWrapper;
using durmalt::Rect;
using durmalt::ScreenPos;

namespace {

// ---------------------------------------------------------------------------------------------
// Helpers

/// What the window shows now (its back buffer), top row first.
sf::Image capture(OpenGLWrapper& gl) {
  // Copies the window's current contents into a texture of the same size and reads that texture
  // back into an image, so a check sees what has been drawn so far without presenting the frame.
  sf::RenderWindow& window = gl.window.target();
  sf::Texture texture;
  texture.create(window.getSize().x, window.getSize().y);
  texture.update(window);
  return texture.copyToImage();
}

// The Uint8 channels are promoted to int before subtracting, so a difference can go negative and
// std::abs works; with tolerance 1, 127 and 128 match but 126 and 128 do not.
bool same(sf::Color a, sf::Color b, int tolerance = 0) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

// Formats a colour as "(r,g,b,a)" for failure messages, because sf::Color has no stream output of
// its own.
std::string str(sf::Color c) {
  return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
         std::to_string(c.a) + ")";
}

/// Writes a PNG of w x h pixels, each of the colour that `paint(x, y)` gives.
template <typename Paint>
void write_png(const fs::path& path, unsigned w, unsigned h, Paint paint) {
  // Creates the parent folders first, so a path such as "a.png.d/b.png" inside the scratch folder
  // can be written.
  fs::create_directories(path.parent_path());
  sf::Image image;
  image.create(w, h);
  for (unsigned y = 0; y < h; ++y) {
    for (unsigned x = 0; x < w; ++x) image.setPixel(x, y, paint(x, y));
  }
  // ASSERT_TRUE in a void helper returns only from write_png; the calling test goes on, with the
  // failure recorded.
  ASSERT_TRUE(image.saveToFile(path.string())) << path;
}

void write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  // The temporary stream is flushed and closed at the end of this statement, so the file is
  // complete before the next line of the test reads it.
  std::ofstream(path) << text;
}

/// An atlas with the given "SubTexture" lines.
std::string atlas(const std::string& subtextures) {
  // The root names "sheet.png" as its image, but the loaders in these tests find the image from
  // the path they are given, not from this attribute.
  return "<TextureAtlas imagePath=\"sheet.png\">\n" + subtextures + "</TextureAtlas>\n";
}

// For example, subtexture("t.png", {1, 0, 2, 2}) gives <SubTexture name="t.png" x="1" y="0"
// width="2" height="2"/>.
std::string subtexture(const std::string& name, Rect r) {
  return "<SubTexture name=\"" + name + "\" x=\"" + std::to_string(r.x) + "\" y=\"" +
         std::to_string(r.y) + "\" width=\"" + std::to_string(r.w) + "\" height=\"" +
         std::to_string(r.h) + "\"/>\n";
}

/// Calls handle_events until it reports something (the X server delivers sent events to the
/// window's own connection asynchronously); gives up after about two seconds.
std::optional<std::string> next_event(OpenGLWrapper& gl) {
  // 200 tries of 10 ms each give the two seconds. Timing out returns nullopt, so an expectation
  // against an event string fails instead of hanging.
  for (int i = 0; i < 200; ++i) {
    if (auto event = gl.handle_events()) return event;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::nullopt;
}

/// Runs every test in the source tree, where assets/decterm.ttf is, with a fresh scratch folder.
class OpenGLWindowTest : public XDisplayHeldTest {
 protected:
  void SetUp() override {
    // Asset paths in the wrapper are relative, such as "assets/decterm.ttf", so every test starts
    // in the source tree.
    fs::current_path(DURMALT_SOURCE_DIR);
    // Each test gets its own folder, so files written by one test never reach another.
    scratch = durmalt::testing::fresh_scratch_folder("durmalt_gl");
  }
  // Deletes everything a test wrote, even when the test has changed the current folder into the
  // scratch folder.
  void TearDown() override { fs::remove_all(scratch); }

  /// A sheet "sheet.png" of 4 x 2 distinct opaque pixels under `dir`, with an atlas of `tiles`.
  fs::path small_sheet(const fs::path& dir, const std::string& tiles) {
    // The sheet sits under `dir`, and its atlas is "sheet.xml" beside it, the path the loader
    // derives by turning ".png" into ".xml".
    fs::path image = dir / "sheet.png";
    // Red is 40x + 10 (10, 50, 90, 130) and green is 100y + 20 (20, 120), so each of the eight
    // pixels has its own colour and can be told apart on screen.
    write_png(image, 4, 2, [](unsigned x, unsigned y) {
      return sf::Color(static_cast<sf::Uint8>(40 * x + 10), static_cast<sf::Uint8>(100 * y + 20),
                       200);
    });
    write_text(dir / "sheet.xml", atlas(tiles));
    return image;
  }

  // Set in SetUp and removed in TearDown.
  fs::path scratch;
};

// ---------------------------------------------------------------------------------------------
// Pure helpers

TEST(OpenGLPaths, EveryPngOfASheetPathBecomesXmlAndEveryJsonOfAFrameListPng) {
  // One path, with what atlas_path and frame_image_path should make of it.
  struct Row {
    const char* name;
    const char* path;
    const char* atlas;
    const char* frame_image;
  };
  // The rows show that every ".png" turns into ".xml", in folder names and in back-to-back matches
  // too, and that ".json" turns into ".png". The match is case-sensitive, and a path with nothing
  // to replace comes back unchanged.
  const Row rows[] = {
      {"demo sheet", "assets/tiles/landscapeTiles_sheet.png",
       "assets/tiles/landscapeTiles_sheet.xml", "assets/tiles/landscapeTiles_sheet.png"},
      {"in a folder name too", "a.png.d/b.png", "a.xml.d/b.xml", "a.png.d/b.png"},
      {"frame list", "k/a.json.d/idle.json", "k/a.json.d/idle.json", "k/a.png.d/idle.png"},
      {"case matters", "x.PNG", "x.PNG", "x.PNG"},
      {"adjacent", "t.png.png", "t.xml.xml", "t.png.png"},
  };
  // SCOPED_TRACE labels every failure inside the loop with the row's name.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(OpenGLWrapper::atlas_path(row.path), row.atlas);
    EXPECT_EQ(OpenGLWrapper::frame_image_path(row.path), row.frame_image);
  }
}

TEST(OpenGLKeyNames, SfmlKeysGetSdlsLowerCasedNames) {
  using K = sf::Keyboard;
  // Names are lower case; keypad keys begin with "keypad", Enter is "return", and a key with no
  // name gives an empty string.
  const std::pair<K::Key, const char*> rows[] = {
      {K::Up, "up"},
      {K::Down, "down"},
      {K::Left, "left"},
      {K::Right, "right"},
      {K::LShift, "left shift"},
      {K::RControl, "right ctrl"},
      {K::LAlt, "left alt"},
      {K::RSystem, "right gui"},
      {K::A, "a"},
      {K::W, "w"},
      {K::Z, "z"},
      {K::Num0, "0"},
      {K::Num9, "9"},
      {K::Numpad1, "keypad 1"},
      {K::Add, "keypad +"},
      {K::Space, "space"},
      {K::Enter, "return"},
      {K::Escape, "escape"},
      {K::Backspace, "backspace"},
      {K::PageUp, "pageup"},
      {K::F1, "f1"},
      {K::F12, "f12"},
      {K::F15, "f15"},
      {K::Hyphen, "-"},
      {K::Tilde, "`"},
      {K::Unknown, ""},
  };
  // The key is cast to int for the message so that a failure shows a number.
  for (const auto& [key, name] : rows) {
    EXPECT_EQ(durmalt::gl::sdl_key_name(key), name) << "key " << static_cast<int>(key);
  }
}

TEST(OpenGLRaster, LinesStepDiagonallyAtExactHalves) {
  using V = std::vector<ScreenPos>;
  // From (0, 0) to (4, 2) the ideal y is exactly 0.5 at x = 1 and 1.5 at x = 3; the walk steps to
  // y 1 and y 2, toward the end point.
  EXPECT_EQ(durmalt::gl::line_pixels(0, 0, 4, 2), (V{{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}));
  // Drawn the other way the ties fall elsewhere, as in SDL: the walk is not symmetric.
  EXPECT_EQ(durmalt::gl::line_pixels(4, 2, 0, 0), (V{{4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}));
  // Both end points are included, so a vertical run of two steps covers three pixels.
  EXPECT_EQ(durmalt::gl::line_pixels(5, 5, 5, 7), (V{{5, 5}, {5, 6}, {5, 7}}));
  // A line whose ends coincide still gives its one pixel.
  EXPECT_EQ(durmalt::gl::line_pixels(3, 3, 3, 3), (V{{3, 3}}));
}

TEST(OpenGLFontMetrics, DemoFontAt20PixelsHasSdlTtfsAscentAndHeight) {
  // The expected values are the ones SDL_ttf reports for the same font and size, so text lays out
  // as it does in the SDL backend.
  const auto metrics =
      durmalt::gl::read_font_metrics(std::string(DURMALT_SOURCE_DIR) + "/assets/decterm.ttf", 20);
  EXPECT_EQ(metrics.ascent, 19);  // TTF_FontAscent
  EXPECT_EQ(metrics.height, 24);  // TTF_FontHeight
  // A missing font throws a LoadError whose message is the path followed by ": no such file".
  try {
    durmalt::gl::read_font_metrics("no/such.ttf", 20);
    FAIL() << "no error";
  } catch (const LoadError& e) {
    EXPECT_STREQ(e.what(), "no/such.ttf: no such file");
  }
}

// ---------------------------------------------------------------------------------------------
// Start-up

TEST_F(OpenGLWindowTest, WithoutADisplayConstructionFailsWithOneLine) {
  // The value is kept so it can be put back before this test ends.
  const char* const set = std::getenv("DISPLAY");
  ASSERT_NE(set, nullptr) << "run under a display";
  const std::string display = set;
  // With DISPLAY unset the constructor cannot reach the X server.
  unsetenv("DISPLAY");
  try {
    OpenGLWrapper gl;
    // DISPLAY is restored on both paths before anything is reported, because FAIL returns at once
    // and later tests in this process need the display.
    setenv("DISPLAY", display.c_str(), 1);
    FAIL() << "a window opened without a display";
  } catch (const std::runtime_error& e) {
    setenv("DISPLAY", display.c_str(), 1);
    EXPECT_STREQ(e.what(), "cannot open the OpenGL window: no display");
  }
}

TEST_F(OpenGLWindowTest, WithoutTheFontConstructionNamesIt) {
  // The scratch folder has no assets folder, so the relative font path cannot be found.
  fs::current_path(scratch);  // no assets/ here
  try {
    OpenGLWrapper gl;
    FAIL() << "constructed without a font";
  } catch (const LoadError& e) {
    // The error keeps the path as it was given, relative, and not resolved against the current
    // folder.
    EXPECT_EQ(e.path(), "assets/decterm.ttf");
    EXPECT_STREQ(e.what(), "assets/decterm.ttf: no such file");
  }
}

TEST_F(OpenGLWindowTest, StartsWithTheSdlBackendsGeometryAndEmptyTables) {
  OpenGLWrapper gl;
  // 800 x 600 is the size that capture, the screenshot test and every pixel check below rely on.
  EXPECT_EQ(gl.window.target().getSize(), sf::Vector2u(800, 600));
  EXPECT_TRUE(gl.running);
  EXPECT_EQ(gl.cell_size, 132);
  EXPECT_EQ(gl.view_offset_x, 400);
  EXPECT_EQ(gl.view_offset_y, 200);
  EXPECT_EQ(gl.cursor, (ScreenPos{0, 0}));
  // 466 = 400 + 66 and 233 = 200 + 33: one step in x moves half a 132-pixel cell right and a
  // quarter cell down from the view offset.
  EXPECT_EQ(gl.iso_transform(1, 0), (ScreenPos{466, 233}));
  EXPECT_TRUE(gl.spritesheets.empty());
  EXPECT_TRUE(gl.tile_managers.empty());
  EXPECT_TRUE(gl.sprite_managers.empty());
}

// ---------------------------------------------------------------------------------------------
// Events

TEST_F(OpenGLWindowTest, NothingPendingGivesNothingAndCloseGivesQuitForGood) {
  OpenGLWrapper gl;
  // The result is ignored; this only drains events that mapping the window left in the queue.
  gl.handle_events();  // whatever mapping the window produced
  // With nothing queued, each call returns nullopt and leaves the window running.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(gl.handle_events(), std::nullopt) << "call " << i;
  EXPECT_TRUE(gl.running);

  // The sender posts events through the X server to the window's own handle, so they arrive as
  // real window events.
  durmalt::testing::XEventSender x(gl.window.system_handle());
  x.close_request();
  // Polls because the close request reaches the window's connection asynchronously.
  EXPECT_EQ(next_event(gl), "QUIT");
  EXPECT_FALSE(gl.running);
  // Once closed, every later call reports "QUIT" again instead of nothing.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(gl.handle_events(), "QUIT") << "later call " << i;
}

/// Whether `window` is among the top-level windows of the display.
bool x_window_exists(::Window window) {
  // Opens a second, separate connection, so the answer reflects the server's state and not the
  // window's own connection.
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  ::Window root = 0;
  ::Window parent = 0;
  ::Window* children = nullptr;
  unsigned count = 0;
  bool found = false;
  // XQueryTree lists only the root window's direct children and returns zero on failure, in which
  // case the window counts as absent.
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
    for (unsigned i = 0; i < count; ++i) found = found || children[i] == window;
    // Xlib allocates the child list, so XFree releases it; the list may be null when there are no
    // children.
    if (children != nullptr) XFree(children);
  }
  XCloseDisplay(display);
  return found;
}

TEST_F(OpenGLWindowTest, QuitReleasesEverythingAndClosesTheWindowOnce) {
  OpenGLWrapper gl;
  // A tile sheet, an animated sheet and a background are loaded, so quit has something in every
  // table to release.
  gl.load_tilesheet("tiles", "assets/tiles/landscapeTiles_sheet.png");
  gl.load_spritesheet("knight", "assets/KnightBasic/Idle/knight_idle_dir1.json");
  gl.create_background(durmalt::builtin_map(), "tiles");
  // The handle is read before quit, because afterwards the window no longer has one to give.
  const auto handle = static_cast<::Window>(gl.window.system_handle());
  ASSERT_TRUE(x_window_exists(handle));
  gl.quit();
  EXPECT_TRUE(gl.window.exit_requested());
  EXPECT_FALSE(gl.window.is_open());
  EXPECT_FALSE(x_window_exists(handle)) << "the X window outlives quit()";
  EXPECT_TRUE(gl.spritesheets.empty());
  EXPECT_TRUE(gl.sprite_images.empty());
  EXPECT_TRUE(gl.tile_managers.empty());
  EXPECT_TRUE(gl.sprite_managers.empty());
  // Calling quit twice must be harmless, because the destructor runs after it.
  gl.quit();  // a second call does nothing; the destructor follows
  EXPECT_FALSE(gl.window.is_open());
}

TEST_F(OpenGLWindowTest, CloseOutranksInputOfTheSameBatch) {
  OpenGLWrapper gl;
  gl.handle_events();
  durmalt::testing::XEventSender x(gl.window.system_handle());
  // The key press goes first, so "QUIT" can win only because close outranks input in the same
  // batch.
  x.key(true, XK_Up);
  x.close_request();
  // The pause lets both events arrive before the first poll, so they are read as one batch.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(next_event(gl), "QUIT");
}

TEST_F(OpenGLWindowTest, KeysAndMotionBecomeEventStringsOnePerCall) {
  OpenGLWrapper gl;
  gl.handle_events();
  durmalt::testing::XEventSender x(gl.window.system_handle());

  // Each event is one call's result; the names follow sdl_key_name, prefixed by "keydown:" or
  // "keyup:".
  x.key(true, XK_Up);
  EXPECT_EQ(next_event(gl), "keydown:up");
  x.key(false, XK_Shift_L);
  EXPECT_EQ(next_event(gl), "keyup:left shift");
  x.key(true, XK_KP_1);
  EXPECT_EQ(next_event(gl), "keydown:keypad 1");

  // A batch: the motion decides, the key press behind it is dropped for good.
  x.motion(120, 45);
  x.key(true, XK_a);
  // Both events must be queued before polling, or they would be read one per call instead of as a
  // batch.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(next_event(gl), "MOUSEMOTION:120:45");
  // The dropped key press never comes back on a later call.
  EXPECT_EQ(gl.handle_events(), std::nullopt);
}

TEST_F(OpenGLWindowTest, ADrawNotificationClearsTheWindowAndReportsNothing) {
  OpenGLWrapper gl;
  gl.handle_events();
  // The red clear sets the colour that the draw handler is expected to clear to later.
  gl.clear_screen(Color{255, 0, 0, 255});
  sf::RectangleShape mark(sf::Vector2f(20, 20));
  mark.setPosition(100, 100);
  mark.setFillColor(sf::Color::Green);
  // The green square is drawn straight through SFML, so only the handler's clear can remove it.
  gl.window.target().draw(mark);
  // Checks the square is there first; otherwise the red seen later would prove nothing.
  ASSERT_EQ(capture(gl).getPixel(110, 110), sf::Color::Green);

  durmalt::testing::XEventSender x(gl.window.system_handle());
  // A focus event is what this test sends to bring about the draw handling.
  x.focus(true);
  bool cleared = false;
  // Polls up to 200 times, 10 ms apart. Each poll must report nothing, and the loop stops once the
  // marked pixel shows the red of the last clear.
  for (int i = 0; i < 200 && !cleared; ++i) {
    EXPECT_EQ(gl.handle_events(), std::nullopt);
    cleared = capture(gl).getPixel(110, 110) == sf::Color::Red;
    if (!cleared) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(cleared) << "on_draw did not clear the window";
  EXPECT_TRUE(gl.running);
}

// ---------------------------------------------------------------------------------------------
// Clearing

TEST_F(OpenGLWindowTest, ClearScreenSetsTheGlClearColourAndFillsTheWindow) {
  struct Row {
    const char* name;
    std::optional<Color> color;
    float expected[4];
  };
  // 51, 102 and 204 out of 255 give exactly 0.2, 0.4 and 0.8. With no colour given, the clear is
  // opaque black.
  const Row rows[] = {
      {"default", std::nullopt, {0.0f, 0.0f, 0.0f, 1.0f}},
      {"red", Color{255, 0, 0, 255}, {1.0f, 0.0f, 0.0f, 1.0f}},
      {"mixed", Color{51, 102, 204, 255}, {0.2f, 0.4f, 0.8f, 1.0f}},
  };
  OpenGLWrapper gl;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Clearing to (9, 9, 9) first means a call that changed nothing would leave both the GL value
    // and the pixels visibly wrong.
    gl.clear_screen(Color{9, 9, 9, 255});
    if (row.color) {
      gl.clear_screen(*row.color);
    } else {
      gl.clear_screen();
    }
    gl.window.target();
    // The -1 sentinels make the check fail if the query writes nothing.
    float value[4] = {-1, -1, -1, -1};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, value);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(value[i], row.expected[i]) << "channel " << i;
    const Color c = row.color.value_or(Color{0, 0, 0, 255});
    const sf::Image shown = capture(gl);
    // Two opposite corners and the centre show that the whole window was filled, not only part of
    // it.
    for (const auto& [x, y] : {std::pair{0u, 0u}, {799u, 599u}, {400u, 300u}}) {
      // The expected colour is built from r, g and b only, so it is opaque, whatever alpha the
      // clear colour had.
      EXPECT_EQ(shown.getPixel(x, y), sf::Color(c.r, c.g, c.b)) << x << "," << y;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Sheets and tiles

TEST_F(OpenGLWindowTest, ImageSheetReadsTheAtlasOfEveryPngReplaced) {
  // The folder keeps ".png" in its name, so the derived atlas "a.xml.d/b.xml" also tells whether
  // folder names are rewritten.
  const fs::path image = scratch / "a.png.d" / "b.png";
  write_png(image, 4, 2, [](unsigned, unsigned) { return sf::Color::White; });
  // The atlas names the tile "t.png", but it is found below as "t", so the ".png" ending of a
  // SubTexture name is dropped.
  write_text(scratch / "a.xml.d" / "b.xml", atlas(subtexture("t.png", {1, 0, 2, 2})));
  OpenGLWrapper gl;
  gl.load_spritesheet("s", image.string());
  ASSERT_EQ(gl.tile_managers.count("s"), 1u);
  EXPECT_EQ(gl.tile_managers.at("s").get_tile_rect("t"), (Rect{1, 0, 2, 2}));
  // The sheet's texture is stored under its name, at the image's own size.
  EXPECT_EQ(gl.spritesheets.at("s").getSize(), sf::Vector2u(4, 2));

  // Beside the image, where the folder keeps its ".png", there is no atlas.
  try {
    // This atlas sits beside the image, but the loader derives "c.xml.d/b.xml" and looks there
    // instead.
    write_text(scratch / "c.png.d" / "b.xml", atlas(""));
    write_png(scratch / "c.png.d" / "b.png", 1, 1,
              [](unsigned, unsigned) { return sf::Color::White; });
    gl.load_spritesheet("s", (scratch / "c.png.d" / "b.png").string());
    FAIL() << "an atlas was found";
  } catch (const LoadError& e) {
    EXPECT_EQ(e.path(), (scratch / "c.xml.d" / "b.xml").string());
  }
  // The failed load replaced nothing.
  EXPECT_EQ(gl.spritesheets.at("s").getSize(), sf::Vector2u(4, 2));
  EXPECT_EQ(gl.tile_managers.at("s").get_tile_rect("t"), (Rect{1, 0, 2, 2}));
}

TEST_F(OpenGLWindowTest, AMissingImageIsALoadErrorNamingIt) {
  OpenGLWrapper gl;
  const std::string path = (scratch / "none.png").string();
  try {
    gl.load_tilesheet("tiles", path);
    FAIL() << "no error";
  } catch (const LoadError& e) {
    EXPECT_EQ(e.path(), path);
    // A missing file reads "path: no such file", as for the font.
    EXPECT_EQ(e.what(), path + ": no such file");
  }
  // A file named like a PNG that holds text, so opening it succeeds but decoding fails.
  std::ofstream(scratch / "bad.png") << "not an image";
  try {
    // bad.json is never written, yet the error is about bad.png, so for a frame list the image is
    // read before the list itself.
    gl.load_spritesheet("tiles", (scratch / "bad.json").string());  // its image is bad.png
    FAIL() << "no error";
  } catch (const LoadError& e) {
    // The text after "cannot load the image: " is the image decoder's own reason.
    EXPECT_EQ(e.what(), (scratch / "bad.png").string() +
                            ": cannot load the image: Image not of any known type, or corrupt");
  }
  // No failed load left anything in any table.
  EXPECT_TRUE(gl.spritesheets.empty());
  EXPECT_TRUE(gl.tile_managers.empty());
  EXPECT_TRUE(gl.sprite_managers.empty());
  EXPECT_TRUE(gl.sprite_images.empty());
}

/// Whether two captures show the same pixels.
bool same_pixels(const sf::Image& a, const sf::Image& b) {
  // Sizes are compared first, so std::equal never reads past the end of b; each pixel is 4 bytes
  // of RGBA.
  return a.getSize() == b.getSize() &&
         std::equal(a.getPixelsPtr(), a.getPixelsPtr() + 4 * a.getSize().x * a.getSize().y,
                    b.getPixelsPtr());
}

TEST_F(OpenGLWindowTest, BrokenImagesGiveOneLineOfOursAndNothingElseOnStderr) {
  OpenGLWrapper gl;
  // x * 4 and y * 4 stay below 256 for 64 pixels, so no channel wraps around.
  write_png(scratch / "good.png", 64, 64, [](unsigned x, unsigned y) {
    return sf::Color(static_cast<sf::Uint8>(x * 4), static_cast<sf::Uint8>(y * 4), 7);
  });
  std::string good;
  {
    std::ifstream in(scratch / "good.png", std::ios::binary);
    good.assign(std::istreambuf_iterator<char>(in), {});
  }
  // The first half of a valid PNG, which fails to decode part-way through.
  std::ofstream(scratch / "cut.png", std::ios::binary) << good.substr(0, good.size() / 2);
  // The byte count is given because the header contains zero bytes, at which a plain string
  // literal would stop.
  std::string huge("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x4e\x20\0\0\x4e\x20", 24);
  std::ofstream(scratch / "huge.png", std::ios::binary) << huge + std::string(9, '\0');
  // A folder with an image's name, which the loader rejects before trying to decode it.
  fs::create_directories(scratch / "folder.png");
  const unsigned limit = sf::Texture::getMaximumSize();
  // The header image is 20000 pixels on each side, so the test is meaningful only when the
  // renderer's limit is smaller.
  ASSERT_LT(limit, 20000u);
  const struct {
    const char* name;
    fs::path path;
    std::string problem;
  } cases[] = {
      {"truncated", scratch / "cut.png", "cannot load the image: "},
      {"20000 x 20000", scratch / "huge.png",
       "the image is 20000 x 20000 pixels, larger than the renderer's limit of " +
           std::to_string(limit) + " x " + std::to_string(limit)},
      {"a folder", scratch / "folder.png", "not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Stderr is captured around each load, so anything the image or texture code prints would show
    // up here.
    testing::internal::CaptureStderr();
    try {
      gl.load_tilesheet("tiles", c.path.string());
      // ADD_FAILURE, unlike FAIL, does not return, so the stderr capture below still ends and the
      // other cases still run.
      ADD_FAILURE() << "no error";
    } catch (const LoadError& e) {
      const std::string expected = c.path.string() + ": " + c.problem;
      // Only the start is compared, because the decoder's reason for the truncated file is not
      // fixed.
      EXPECT_EQ(std::string(e.what()).substr(0, expected.size()), expected) << e.what();
    }
    // The LoadError must be the only report; nothing may go to stderr.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
  EXPECT_TRUE(gl.spritesheets.empty());
}

TEST_F(OpenGLWindowTest, TilesAndFramesOutsideTheImageAreKeptWithOneWarningPerSheet) {
  OpenGLWrapper gl;
  // 260 x 50 is the image size that both warnings quote.
  write_png(scratch / "odd.png", 260, 50, [](unsigned, unsigned) { return sf::Color::White; });
  // The root element's name does not matter. "past" ends at x 270, past 260, and "below" at y 55,
  // past 50; "in" fits.
  write_text(scratch / "odd.xml", R"(<A>
  <SubTexture name="in" x="0" y="0" width="10" height="10"/>
  <SubTexture name="past" x="250" y="0" width="20" height="10"/>
  <SubTexture name="below" x="0" y="45" width="10" height="10"/>
</A>)");
  const std::string json = (scratch / "odd.json").string();
  write_text(json, R"({"frames": [{"frame": {"x": 0, "y": 0, "w": 50, "h": 50}}]})");
  testing::internal::CaptureStderr();
  gl.load_tilesheet("odd", (scratch / "odd.png").string());
  gl.load_spritesheet("odd", json);
  // The first tile outside the image is named, numbered from 1, and the others are only counted.
  // The frame's check uses a 132-pixel square centred on the 50 x 50 frame: 25 - 66 = -41.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            (scratch / "odd.xml").string() +
                ": SubTexture 2 (\"past\"), 20 x 10 at (250, 0), reaches outside the sheet's 260 "
                "x 50 image, and so does 1 more tile; they draw in part or not at all\n" +
                json +
                ": the square of frames[0], 132 x 132 at (-41, -41), reaches outside the sheet's "
                "260 x 50 image; they draw in part or not at all\n");
  // The tile outside the image is kept with its rect exactly as the atlas gave it.
  EXPECT_EQ(gl.tile_managers.at("odd").get_tile_rect("past"), (Rect{250, 0, 20, 10}));
}

TEST_F(OpenGLWindowTest, EmptyTilesAndFramesDrawNothing) {
  OpenGLWrapper gl;
  // "upside" and "leftward" would show the white image mirrored, were they drawn.
  write_png(scratch / "empty.png", 100, 100, [](unsigned, unsigned) { return sf::Color::White; });
  // "flat" has zero width, and "upside" and "leftward" have negative height and width.
  write_text(scratch / "empty.xml", R"(<A>
  <SubTexture name="flat" x="0" y="0" width="0" height="50"/>
  <SubTexture name="upside" x="0" y="50" width="100" height="-50"/>
  <SubTexture name="leftward" x="100" y="0" width="-100" height="50"/>
</A>)");
  // The frame list's image is the k/empty.png written below; frame 0 has zero width and frame 1 is
  // the whole 100 x 100 image.
  write_text(scratch / "k" / "empty.json",
             R"({"frames": [{"frame": {"x": 0, "y": 0, "w": 0, "h": 100}},
                            {"frame": {"x": 0, "y": 0, "w": 100, "h": 100}}]})");
  write_png(scratch / "k" / "empty.png", 100, 100,
            [](unsigned, unsigned) { return sf::Color::White; });
  gl.load_tilesheet("empty", (scratch / "empty.png").string());
  gl.load_spritesheet("empty", (scratch / "k" / "empty.json").string());
  gl.clear_screen();
  const sf::Image black = capture(gl);
  for (const char* name : {"flat", "upside", "leftward"}) {
    // Each empty tile is tried both ways: as a map cell at cell (2, 1) and by name at pixel (10,
    // 10).
    gl.render_tile("empty", MapCell{name, false, std::nullopt}, 2, 1);
    gl.render_tile("empty", name, 10, 10);
  }
  // Frame 0 is empty and draws nothing, but 1 is still returned as the next frame.
  EXPECT_EQ(gl.render_sprite("empty", 10, 10, 0), 1);
  // Frame 2 of 2 wraps to the empty frame 0, whose next frame is 1.
  EXPECT_EQ(gl.render_sprite("empty", 10, 10, 2), 1);
  gl.create_background(durmalt::Map(3, std::vector<MapCell>(3, MapCell{"upside", false, {}})),
                       "empty");
  gl.render_background();
  // Not one pixel changed after all the empty tiles, frames and the background.
  EXPECT_TRUE(same_pixels(capture(gl), black));
  // Frame 1 does draw, and from the last frame the next one wraps to 0.
  EXPECT_EQ(gl.render_sprite("empty", 10, 10, 1), 0);
  EXPECT_EQ(capture(gl).getPixel(60, 60), sf::Color::White);
}

TEST_F(OpenGLWindowTest, ExtremeFramePointerAndTileSizeNeitherOverflowNorDraw) {
  OpenGLWrapper gl;
  // Three 132-pixel bands, red, green and blue, one for each frame.
  write_png(scratch / "k" / "three.png", 396, 132, [](unsigned x, unsigned) {
    return x < 132 ? sf::Color::Red : x < 264 ? sf::Color::Green : sf::Color::Blue;
  });
  write_text(scratch / "k" / "three.json",
             R"({"frames": [{"frame": {"x": 0, "y": 0, "w": 132, "h": 132}},
                            {"frame": {"x": 132, "y": 0, "w": 132, "h": 132}},
                            {"frame": {"x": 264, "y": 0, "w": 132, "h": 132}}]})");
  gl.load_spritesheet("three", (scratch / "k" / "three.json").string());
  // The largest frame number wraps from its index: 2147483647 is frame 1 of 3, next is 2.
  gl.clear_screen();
  // 2147483647 = 3 x 715827882 + 1, so frame 1, the green band, is drawn; adding 1 before taking
  // the remainder would overflow int.
  EXPECT_EQ(gl.render_sprite("three", 0, 0, 2147483647), 2);
  EXPECT_EQ(capture(gl).getPixel(60, 60), sf::Color::Green);

  gl.clear_screen();
  const sf::Image black = capture(gl);
  const struct {
    const char* name;
    ScreenPos pointer;
  } pointers[] = {{"x at the int limit", {2147483647, 0}},
                  {"y at the int limit", {0, -2147483647 - 1}}};
  for (const auto& p : pointers) {
    SCOPED_TRACE(p.name);
    gl.cursor = p.pointer;
    // At both extremes the cell returned matches pointer_cell for the same pointer.
    EXPECT_EQ(gl.draw_cursor(), durmalt::pointer_cell(gl, p.pointer));
  }
  // A cell that far off screen draws nothing.
  EXPECT_TRUE(same_pixels(capture(gl), black));
  gl.cursor = {2147483647, 0};
  const CellPos far = gl.draw_cursor();
  // The difference is taken in 64 bits because it can exceed int. (2147483647 - 400) / 66 is about
  // 32.5 million, so a result above 30 million shows no wraparound.
  EXPECT_GT(std::int64_t{far.x} - far.y, 30'000'000);

  // A tile almost 2^31 pixels high, drawn after the view has been scrolled up past its top.
  write_png(scratch / "tall.png", 8, 8, [](unsigned, unsigned) { return sf::Color::White; });
  write_text(scratch / "tall.xml",
             R"(<A><SubTexture name="tall" x="0" y="0" width="8" height="2147483000"/></A>)");
  testing::internal::CaptureStderr();  // its warning: the tile reaches outside the image
  gl.load_tilesheet("tall", (scratch / "tall.png").string());
  EXPECT_NE(testing::internal::GetCapturedStderr(), "");
  // With the bottom edge at iso_y + 66, the top edge is -1000 + 66 - 2147483000 = -2147483934,
  // below int's minimum of -2147483648.
  gl.view_offset_y = -1000;
  gl.render_tile("tall", MapCell{"tall", false, std::nullopt}, 0, 0);
  EXPECT_TRUE(same_pixels(capture(gl), black));
}

TEST_F(OpenGLWindowTest, RenderTileCopiesTheRegionAtAPixelPositionOrNothing) {
  // t2 covers source pixels x 2..3, y 0..1 of the 4 x 2 sheet.
  const fs::path image = small_sheet(scratch, subtexture("t2", {2, 0, 2, 2}));
  OpenGLWrapper gl;
  gl.load_spritesheet("s", image.string());
  sf::Image source;
  ASSERT_TRUE(source.loadFromFile(image.string()));

  const sf::Color ground(10, 20, 30);
  gl.clear_screen(Color{10, 20, 30, 255});
  const sf::Image before = capture(gl);
  gl.render_tile("s", "t3", 100, 50);        // not in the atlas
  gl.render_tile("nosheet", "t2", 100, 50);  // never loaded
  const sf::Image after = capture(gl);
  // Compares the whole 800 x 600 RGBA buffer; the size_t keeps the product out of int arithmetic.
  EXPECT_EQ(std::memcmp(before.getPixelsPtr(), after.getPixelsPtr(), std::size_t{800} * 600 * 4), 0)
      << "a tile the atlas lacks drew something";

  // The tile is copied one to one, with no scaling: its top left lands on (100, 50) and its bottom
  // right on (101, 51).
  gl.render_tile("s", "t2", 100, 50);
  const sf::Image shown = capture(gl);
  EXPECT_EQ(shown.getPixel(100, 50), source.getPixel(2, 0));
  EXPECT_EQ(shown.getPixel(101, 51), source.getPixel(3, 1));
  // The pixels just outside on each side still show the clear colour, so the copy is exactly 2 x
  // 2.
  EXPECT_EQ(shown.getPixel(99, 50), ground);
  EXPECT_EQ(shown.getPixel(102, 50), ground);
  EXPECT_EQ(shown.getPixel(100, 52), ground);

  // Called without a frame on a sheet with no frame list, render_sprite draws the whole 4 x 2
  // image.
  gl.render_sprite("s", 200, 300);  // the whole image
  const sf::Image whole = capture(gl);
  EXPECT_EQ(whole.getPixel(200, 300), source.getPixel(0, 0));
  EXPECT_EQ(whole.getPixel(203, 301), source.getPixel(3, 1));
  EXPECT_EQ(whole.getPixel(204, 301), ground);
}

TEST_F(OpenGLWindowTest, ASecondLoadUnderTheSameNameReplacesImageAndAtlas) {
  const fs::path first = scratch / "one" / "sheet.png";
  // The two loads differ in colour, size and tile name, so any leftover from the first is visible.
  write_png(first, 2, 2, [](unsigned, unsigned) { return sf::Color::Red; });
  write_text(scratch / "one" / "sheet.xml", atlas(subtexture("a", {0, 0, 2, 2})));
  const fs::path second = scratch / "two" / "sheet.png";
  write_png(second, 3, 3, [](unsigned, unsigned) { return sf::Color::Green; });
  write_text(scratch / "two" / "sheet.xml", atlas(subtexture("b", {1, 1, 2, 2})));

  OpenGLWrapper gl;
  gl.load_spritesheet("s", first.string());
  gl.load_spritesheet("s", second.string());
  EXPECT_EQ(gl.spritesheets.size(), 1u);
  // The second atlas replaces the first completely; it is not merged, so "a" is gone.
  EXPECT_EQ(gl.tile_managers.at("s").get_tile_rect("a"), std::nullopt);

  gl.clear_screen();
  gl.render_tile("s", "a", 10, 10);
  gl.render_tile("s", "b", 20, 20);
  gl.render_sprite("s", 30, 30);
  const sf::Image shown = capture(gl);
  // The old tile "a" draws nothing, so the pixel keeps the black of the clear.
  EXPECT_EQ(shown.getPixel(10, 10), sf::Color::Black);
  // Tile b is source (1..2, 1..2) drawn at 20, so (21, 21) shows source (2, 2) of the green image.
  EXPECT_EQ(shown.getPixel(21, 21), sf::Color::Green);
  // (32, 32) is the last pixel of a 3 x 3 image drawn at 30, so the whole image is the green one.
  EXPECT_EQ(shown.getPixel(32, 32), sf::Color::Green);
}

TEST_F(OpenGLWindowTest, MapCellTilesSitOnTheirCellAndDarkenByOcclusion) {
  // A white tile of 10 x 12: drawn for cell (0, 0) its left edge is at iso_x 400 and its bottom
  // edge at iso_y + 66 = 266.
  write_png(scratch / "w.png", 10, 12, [](unsigned, unsigned) { return sf::Color::White; });
  write_text(scratch / "w.xml", atlas(subtexture("white", {0, 0, 10, 12})));
  OpenGLWrapper gl;
  gl.load_tilesheet("tiles", (scratch / "w.png").string());

  struct Row {
    const char* name;
    std::optional<double> occlusion;
    int level;
  };
  // Each level is 255 x (1 - occlusion) within one step, the tolerance used below: 0.5 gives
  // 127.5, expected as 127.
  const Row rows[] = {{"absent", std::nullopt, 255},
                      {"0", 0.0, 255},
                      {"0.2", 0.2, 204},
                      {"0.5", 0.5, 127},
                      {"0.8", 0.8, 50}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    gl.clear_screen();
    gl.render_tile("tiles", MapCell{"white", false, row.occlusion}, 0, 0);
    const sf::Image shown = capture(gl);
    const auto level = static_cast<sf::Uint8>(row.level);
    // The tile covers x 400..409 and y 254..265; this checks its middle, and the next two lines
    // check opposite corners.
    EXPECT_TRUE(same(shown.getPixel(405, 260), sf::Color(level, level, level), 1))
        << str(shown.getPixel(405, 260));
    EXPECT_TRUE(same(shown.getPixel(400, 254), sf::Color(level, level, level), 1));
    EXPECT_TRUE(same(shown.getPixel(409, 265), sf::Color(level, level, level), 1));
    // One pixel beyond each edge stays black.
    EXPECT_EQ(shown.getPixel(399, 260), sf::Color::Black);
    EXPECT_EQ(shown.getPixel(410, 260), sf::Color::Black);
    EXPECT_EQ(shown.getPixel(405, 253), sf::Color::Black);
    EXPECT_EQ(shown.getPixel(405, 266), sf::Color::Black);
  }
  gl.clear_screen();
  // A cell with no tile, or with a tile the atlas lacks, draws nothing and throws nothing.
  gl.render_tile("tiles", MapCell{std::nullopt, false, 0.0}, 0, 0);  // no tile at all
  gl.render_tile("tiles", MapCell{"grey", false, 0.0}, 0, 0);        // not in the atlas
  EXPECT_EQ(capture(gl).getPixel(405, 260), sf::Color::Black);
}

TEST_F(OpenGLWindowTest, AnimatedSheetsDrawTheFrameSquareAndReturnTheNextFrame) {
  // Two frames of 132 x 132 side by side: white, then grey 200.
  write_png(scratch / "k" / "idle.png", 264, 132, [](unsigned x, unsigned) {
    return x < 132 ? sf::Color::White : sf::Color(200, 200, 200);
  });
  write_text(scratch / "k" / "idle.json",
             R"({"frames": [{"frame": {"x": 0, "y": 0, "w": 132, "h": 132}},
                            {"frame": {"x": 132, "y": 0, "w": 132, "h": 132}}]})");
  OpenGLWrapper gl;
  // A ".json" path makes this an animated sheet: it goes under sprite_managers and not under
  // spritesheets.
  gl.load_spritesheet("knight_idle_dir1", (scratch / "k" / "idle.json").string());
  EXPECT_TRUE(gl.spritesheets.empty());
  ASSERT_EQ(gl.sprite_managers.count("knight_idle_dir1"), 1u);

  gl.clear_screen();
  // Frame 1, the grey one, is drawn at half shade; it is the last frame, so the next one is 0.
  EXPECT_EQ(gl.render_sprite("knight_idle_dir1", 10, 20, 1, 0.5), 0);
  EXPECT_EQ(gl.render_sprite("knight_idle_dir1", 300, 20, 2), 1);  // 2 is frame 0
  // An unknown sheet draws nothing and returns the frame it was given.
  EXPECT_EQ(gl.render_sprite("unknown", 500, 20, 7, 0.0), 7);
  const sf::Image shown = capture(gl);
  EXPECT_TRUE(same(shown.getPixel(10, 20), sf::Color(100, 100, 100), 1))  // 200 * 127 / 255
      << str(shown.getPixel(10, 20));
  // The frame square reaches 10 + 131 = 141 and 20 + 131 = 151; the next pixel is black.
  EXPECT_TRUE(same(shown.getPixel(141, 151), sf::Color(100, 100, 100), 1));
  EXPECT_EQ(shown.getPixel(142, 151), sf::Color::Black);
  EXPECT_EQ(shown.getPixel(300, 20), sf::Color::White);
  EXPECT_EQ(shown.getPixel(431, 151), sf::Color::White);
  EXPECT_EQ(shown.getPixel(505, 30), sf::Color::Black);
}

// ---------------------------------------------------------------------------------------------
// Background, cursor, status line, screenshot

TEST_F(OpenGLWindowTest, BackgroundHasTheSdlSizeAndBlitPlacementOverBlack) {
  // A 10 x 10 tile: its left half opaque white, its right half red at alpha 128.
  write_png(scratch / "t.png", 10, 10, [](unsigned x, unsigned) {
    // The half-transparent right half shows whether tiles are blended over the black background.
    return x < 5 ? sf::Color::White : sf::Color(255, 0, 0, 128);
  });
  write_text(scratch / "t.xml", atlas(subtexture("t", {0, 0, 10, 10})));
  OpenGLWrapper gl;
  gl.load_tilesheet("tiles", (scratch / "t.png").string());

  gl.clear_screen(Color{0, 0, 255, 255});
  gl.render_background();  // none yet: nothing drawn
  // With no background built, rendering leaves the blue clear untouched.
  EXPECT_EQ(capture(gl).getPixel(10, 10), sf::Color::Blue);

  // A small map: the background covers its own rectangle, black where no tile reaches.
  gl.create_background(durmalt::Map(2, std::vector<MapCell>(3, MapCell{"t", false, {}})), "tiles");
  EXPECT_EQ(gl.surface_width, 560);   // 132 * 3 * sqrt 2 = 559.97
  EXPECT_EQ(gl.surface_height, 187);  // 66 * 2 * sqrt 2 = 186.68
  gl.render_background();
  const sf::Image small = capture(gl);
  // The background is exactly surface_width x surface_height, black where no tile reaches, and the
  // window's blue shows past it.
  EXPECT_EQ(small.getPixel(559, 186), sf::Color::Black);
  EXPECT_EQ(small.getPixel(560, 186), sf::Color::Blue);
  EXPECT_EQ(small.getPixel(559, 187), sf::Color::Blue);

  // The demo's 8 x 10: 1867 x 747, over the whole window.
  const durmalt::Map map(8, std::vector<MapCell>(10, MapCell{"t", false, std::nullopt}));
  gl.create_background(map, "tiles");
  EXPECT_EQ(gl.surface_width, 1867);
  EXPECT_EQ(gl.surface_height, 747);
  gl.render_background();
  const sf::Image shown = capture(gl);
  // Cell (0, 0): right edge at 400 + 132, bottom edge at 200 + 132.
  EXPECT_EQ(shown.getPixel(522, 322), sf::Color::White);
  EXPECT_EQ(shown.getPixel(526, 331), sf::Color::White);
  // Red at alpha 128 over black comes out at about 128 red.
  EXPECT_TRUE(same(shown.getPixel(527, 322), sf::Color(128, 0, 0), 2))
      << str(shown.getPixel(527, 322));
  EXPECT_EQ(shown.getPixel(521, 322), sf::Color::Black);
  EXPECT_EQ(shown.getPixel(532, 322), sf::Color::Black);
  EXPECT_EQ(shown.getPixel(522, 321), sf::Color::Black);
  EXPECT_EQ(shown.getPixel(522, 332), sf::Color::Black);
  // Cell (0, 1) at iso (334, 233).
  EXPECT_EQ(shown.getPixel(456, 355), sf::Color::White);
  EXPECT_EQ(shown.getPixel(799, 599), sf::Color::Black);

  // Scrolling down by 10 and rebuilding moves every tile 10 pixels lower.
  gl.view_offset_y += 10;
  gl.create_background(map, "tiles");
  gl.clear_screen();
  gl.render_background();
  const sf::Image scrolled = capture(gl);
  EXPECT_EQ(scrolled.getPixel(522, 322), sf::Color::Black);
  // The tile's top row moves from y 322 to y 332.
  EXPECT_EQ(scrolled.getPixel(522, 332), sf::Color::White);
}

TEST_F(OpenGLWindowTest, CursorDiamondCoversTheSdlPixels) {
  OpenGLWrapper gl;
  gl.cursor = {400, 300};
  gl.clear_screen();
  // The diamond is drawn for cell (0, 1), whose iso origin is (334, 233): corners at 334 and 466
  // on row 299, with top and bottom at 266 and 332 on column 400.
  EXPECT_EQ(gl.draw_cursor(), (CellPos{0, 1}));
  const sf::Image shown = capture(gl);

  // Gathers every red pixel, and requires every other pixel to be the black of the clear.
  std::set<std::pair<unsigned, unsigned>> red;
  for (unsigned y = 0; y < 600; ++y) {
    for (unsigned x = 0; x < 800; ++x) {
      const sf::Color c = shown.getPixel(x, y);
      if (c == sf::Color::Red) {
        red.insert({x, y});
      } else {
        ASSERT_EQ(c, sf::Color::Black) << x << "," << y;
      }
    }
  }
  // SDL2's renderer draws this diamond on 264 pixels; these are some where a line passes
  // exactly half-way between two pixels, and the corners.
  EXPECT_EQ(red.size(), 264u);
  for (const auto& p : std::set<std::pair<unsigned, unsigned>>{{334, 299},
                                                               {400, 332},
                                                               {466, 299},
                                                               {400, 266},
                                                               {401, 266},
                                                               {398, 267},
                                                               {399, 267},
                                                               {335, 299},
                                                               {337, 298},
                                                               {353, 290}}) {
    EXPECT_EQ(red.count(p), 1u) << p.first << "," << p.second;
  }
  // This pixel lies just beside the line, and SDL leaves it unlit.
  EXPECT_EQ(red.count({335, 298}), 0u);

  gl.cursor = {0, 0};
  // A pointer above and to the left of the map still maps to a cell, a negative one, with no
  // clamping.
  EXPECT_EQ(gl.draw_cursor(), (CellPos{-8, 0}));
}

TEST_F(OpenGLWindowTest, StatusBoxIsWhiteAroundBlackText) {
  OpenGLWrapper gl;
  const std::string text = "Frame time: 0ms - FPS: 1";
  // SDL2_ttf renders this text 288 x 24 pixels in the demo font at 20 px.
  EXPECT_EQ(gl.status_box(text), (Rect{3, 3, 298, 28}));
  gl.clear_screen(Color{0, 0, 255, 255});
  gl.update_status(text);
  const sf::Image shown = capture(gl);
  // The box's corners are (3, 3) and (300, 30); the pixel one beyond each edge keeps the blue
  // clear.
  EXPECT_EQ(shown.getPixel(3, 3), sf::Color::White);
  EXPECT_EQ(shown.getPixel(300, 30), sf::Color::White);
  EXPECT_EQ(shown.getPixel(2, 3), sf::Color::Blue);
  EXPECT_EQ(shown.getPixel(301, 30), sf::Color::Blue);
  EXPECT_EQ(shown.getPixel(300, 31), sf::Color::Blue);
  int dark = 0;
  int dark_outside_text = 0;
  for (unsigned y = 3; y < 31; ++y) {
    for (unsigned x = 3; x < 301; ++x) {
      const sf::Color c = shown.getPixel(x, y);
      // A pixel darker than 100 in every channel counts as text, since the box itself is white.
      if (c.r < 100 && c.g < 100 && c.b < 100) {
        ++dark;
        // The text occupies x 8..295 and y 5..28; no dark pixel may fall outside it.
        if (x < 8 || x >= 296 || y < 5 || y >= 29) ++dark_outside_text;
      }
    }
  }
  EXPECT_GT(dark, 300) << "no text drawn";
  EXPECT_EQ(dark_outside_text, 0) << "text outside (8, 5, 288, 24)";
}

TEST_F(OpenGLWindowTest, ScreenshotSavesWhatWasDrawnSinceTheClear) {
  OpenGLWrapper gl;
  gl.clear_screen(Color{0, 255, 0, 255});
  gl.cursor = {400, 300};
  // The diamond for cell (0, 1) reaches from y 266 to y 332 on column 400.
  gl.draw_cursor();
  const std::string path = (scratch / "shot.png").string();
  gl.save_screenshot(path);
  sf::Image saved;
  ASSERT_TRUE(saved.loadFromFile(path));
  ASSERT_EQ(saved.getSize(), sf::Vector2u(800, 600));
  EXPECT_EQ(saved.getPixel(0, 0), sf::Color::Green);
  EXPECT_EQ(saved.getPixel(400, 266), sf::Color::Red);  // top corner: rows are not upside down
  EXPECT_EQ(saved.getPixel(400, 332), sf::Color::Red);
  // One row below the diamond's bottom corner is the clear colour again.
  EXPECT_EQ(saved.getPixel(400, 333), sf::Color::Green);

  // The folder "missing" does not exist, and saving does not create it.
  const std::string bad = (scratch / "missing" / "shot.png").string();
  try {
    gl.save_screenshot(bad);
    FAIL() << "no error";
  } catch (const LoadError& e) {
    EXPECT_STREQ(e.what(), (bad + ": cannot write the screenshot").c_str());
  }
}

// The demo paces its frames to 50 ms: a frame whose work took 10 ms sleeps 40 ms, and the frame
// time then measured since the counter is that in milliseconds. Read against the wall clock
// around it: a frame time in seconds, or a delay_frame that does not sleep, falls far below 40.
TEST_F(OpenGLWindowTest, DelayFrameSleepsTheRestOfTheFrameAndTheFrameTimeIsInMilliseconds) {
  OpenGLWrapper gl;
  const auto wall_start = std::chrono::steady_clock::now();
  const auto counter = gl.get_perf_counter();
  // 10 ms of work against a 50 ms target: the call should sleep the remaining 40 ms.
  gl.delay_frame(10.0, 50);
  const double frame_time = gl.get_frame_time(counter);
  const double wall_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall_start)
          .count();
  // 39.9 rather than 40 allows for the clock's granularity.
  EXPECT_GE(frame_time, 39.9) << "delay_frame(10, 50) sleeps 40 ms";
  // The frame time falls within the wall-clock interval around it, plus 0.5 ms for clock
  // differences.
  EXPECT_LE(frame_time, wall_ms + 0.5) << "the frame time runs with the wall clock";

  // A frame over its target is not paced (a delay of target - work, negative here, would be
  // taken as no delay or wrap around).
  const auto late = std::chrono::steady_clock::now();
  // 60 ms of work is over the 50 ms target, so the call must return at once; a second is a
  // generous bound.
  gl.delay_frame(60.0, 50);
  EXPECT_LT(std::chrono::steady_clock::now() - late, std::chrono::seconds(1));
}

}  // namespace
