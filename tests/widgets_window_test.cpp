// Widgets over a map in both backends' windows: read back, every pixel of a plate and an outline
// is its style's colour over the map's picture, the texts are there in their colour, and nothing
// outside the widgets changes; presses sent through the X server to a button never reach the
// game, while those on the map do.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "input_event_printing.h"
#include "opengl_wrapper.h"
#include "poll_until.h"
#include "sdl2_test_support.h"
#include "sdl2_wrapper.h"
#include "types.h"
#include "widgets.h"
#include "window_pixels.h"

// Xlib last: its macros (None, Bool, Status) would clash with the C++ headers above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include "x_display_support.h"
#include "x_event_sender.h"
#undef None
#undef Bool
#undef Status

namespace {

namespace fs = std::filesystem;
using namespace durmalt;
using durmalt::testing::WindowPixels;
using durmalt::testing::XEventSender;

::Window x_window_of(SDL2Wrapper& backend) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(backend.window.get(), &info) != SDL_TRUE) return 0;
  return info.info.x11.window;
}

::Window x_window_of(OpenGLWrapper& backend) {
  return static_cast<::Window>(backend.window.system_handle());
}

/// The demo's map, pre-rendered and drawn: a picture of grass, water and stone under the whole
/// window.
void draw_map(GraphicsBackend& g) {
  g.load_tilesheet("tiles", "assets/tiles/landscapeTiles_sheet.png");
  g.view_offset_y = 60;
  g.create_background(builtin_map(), "tiles");
  g.clear_screen();
  g.render_background();
}

template <typename Backend>
class WidgetsWindow : public XDisplayHeldTest {
 protected:
  void SetUp() override { fs::current_path(DURMALT_SOURCE_DIR); }
};

using Backends = ::testing::Types<SDL2Wrapper, OpenGLWrapper>;
class BackendNames {
 public:
  template <typename T>
  static std::string GetName(int) {
    return std::is_same_v<T, SDL2Wrapper> ? "SDL2" : "OpenGL";
  }
};
TYPED_TEST_SUITE(WidgetsWindow, Backends, BackendNames);

/// Whether two colours are within `levels` of each other on every channel.
bool near(Color a, Color b, int levels) {
  return std::abs(a.r - b.r) <= levels && std::abs(a.g - b.g) <= levels &&
         std::abs(a.b - b.b) <= levels;
}

bool inside(const Rect& r, int x, int y) {
  return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h;
}

/// A widget as the test sees it: its area, style, plate colour, text and where the text lies.
struct Seen {
  std::string name;
  Rect area;
  WidgetStyle style;
  Color plate;
  Rect text;  ///< empty for a panel
};

TYPED_TEST(WidgetsWindow, AStyledButtonLabelAndPanelOverAMapShowTheirPlatesOutlinesAndTexts) {
  TypeParam g;
  draw_map(g);
  const WindowPixels map = durmalt::testing::read_window(g);

  Widgets ui;
  ui.add(Panel({0, 520, 800, 80}));
  Button& walk = ui.add(Button({20, 535, 120, 50}, "Walk"));
  Button& stop = ui.add(Button({160, 535, 120, 50}, "Stop"));
  Label& status = ui.add(Label({60, 330, 0, 0}, "Knight: idle"));
  status.fit(g);
  Button& pause = ui.add(Button({300, 240, 120, 50}, "Pause"));
  WidgetStyle bold;
  bold.fill = {250, 220, 90, 255};
  bold.outline = {90, 30, 10, 255};
  bold.outline_width = 4;
  bold.text = {20, 20, 20, 255};
  bold.font_size = 30;
  Button& build = ui.add(Button({560, 300, 200, 60}, "Build", bold));
  walk.handle(MouseMotionEvent{{30, 545}});
  stop.handle(MouseButtonEvent{true, MouseButton::left, {170, 545}, 1});
  ASSERT_TRUE(walk.hovered());
  ASSERT_TRUE(stop.pressed());
  g.clear_screen();
  g.render_background();
  ui.draw(g);
  const WindowPixels shown = durmalt::testing::read_window(g);

  // Topmost last, as drawn.
  const auto centred = [&](const Button& b) {
    const auto [tw, th] = g.text_size(b.label(), b.style().font_size);
    const Rect& a = b.area();
    return Rect{a.x + floor_div(a.w - tw, 2), a.y + floor_div(a.h - th, 2), tw, th};
  };
  const auto [lw, lh] = g.text_size(status.text(), 20);
  const WidgetStyle plain;
  const std::vector<Seen> widgets{
      {"build", build.area(), bold, bold.fill, centred(build)},
      {"pause", pause.area(), plain, plain.fill, centred(pause)},
      {"status", status.area(), plain, plain.fill, Rect{60 + 10, 330 + 10, lw, lh}},
      {"stop", stop.area(), plain, plain.pressed_fill, centred(stop)},
      {"walk", walk.area(), plain, plain.hover_fill, centred(walk)},
      {"panel", {0, 520, 800, 80}, plain, plain.fill, {}},
  };
  ASSERT_EQ(status.area(), (Rect{60, 330, lw + 20, lh + 20}));

  const auto [w, h] = g.window_size();
  long spilled = 0;
  std::vector<long> wrong(widgets.size());
  std::vector<long> ink(widgets.size());
  std::vector<long> map_like_plate(widgets.size());
  std::vector<long> area(widgets.size());
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const auto top = std::find_if(widgets.begin(), widgets.end(),
                                    [&](const Seen& s) { return inside(s.area, x, y); });
      if (top == widgets.end()) {
        spilled += shown(x, y) == map(x, y) ? 0 : 1;
        continue;
      }
      const auto i = static_cast<std::size_t>(top - widgets.begin());
      const Rect& a = top->area;
      const int from_edge = std::min({x - a.x, y - a.y, a.x + a.w - 1 - x, a.y + a.h - 1 - y});
      const Color c = shown(x, y);
      ++area[i];
      map_like_plate[i] += near(map(x, y), top->plate, 8) ? 1 : 0;
      if (from_edge < top->style.outline_width) {
        wrong[i] += c == top->style.outline ? 0 : 1;
      } else if (inside(top->text, x, y)) {
        ink[i] += near(c, top->style.text, 48) ? 1 : 0;
      } else {
        wrong[i] += c == top->plate ? 0 : 1;
      }
    }
  }
  EXPECT_EQ(spilled, 0) << "pixels outside the widgets changed";
  for (std::size_t i = 0; i < widgets.size(); ++i) {
    const Seen& s = widgets[i];
    SCOPED_TRACE(s.name);
    EXPECT_EQ(wrong[i], 0) << "plate or outline pixels not in the style's colour";
    // The map was there below: what the widget covers is the map's picture, not its plate.
    EXPECT_LT(map_like_plate[i], area[i] / 10);
    if (s.text.w > 0) {
      // The glyphs' cores in the text's colour: a monospaced line inks about a fifth of its box.
      EXPECT_GT(ink[i], s.text.w * s.text.h / 12) << "of " << s.text.w * s.text.h;
    }
  }
}

/// What a game is handed of the mouse's presses and wheel, the places it saw the pointer move
/// to, and whether the button clicked, polled (as frames would) until `count` presses, releases
/// and wheel turns reached the window or two seconds pass. (SDL adds a motion of its own before a
/// press elsewhere than the last motion: motion is kept apart.)
struct Polled {
  std::vector<InputEvent> game;
  std::vector<ScreenPos> moves;
  bool clicked = false;
};

template <typename Backend>
Polled poll_mouse(Backend& g, Widgets& ui, const Button& button, std::size_t count) {
  const auto pressing = [](const InputEvent& e) {
    return std::holds_alternative<MouseButtonEvent>(e) || std::holds_alternative<WheelEvent>(e);
  };
  Polled polled;
  std::size_t arrived = 0;
  durmalt::testing::poll_until(std::chrono::seconds(2), std::chrono::milliseconds(2), [&] {
    const std::vector<InputEvent>& events = g.poll_input();
    arrived += static_cast<std::size_t>(std::count_if(events.begin(), events.end(), pressing));
    for (const InputEvent& e : ui.handle(events)) {
      if (pressing(e)) polled.game.push_back(e);
      if (const auto* m = std::get_if<MouseMotionEvent>(&e)) polled.moves.push_back(m->position);
    }
    polled.clicked = polled.clicked || button.clicked();
    return arrived >= count;
  });
  return polled;
}

TYPED_TEST(WidgetsWindow, PressesOnAButtonNeverReachTheGameThoseOnTheMapDo) {
  TypeParam g;
  for (int i = 0; i < 5; ++i) g.handle_events();  // the window's own start-up events
  Widgets ui;
  ui.add(Panel({0, 520, 800, 80}));
  Button& pause = ui.add(Button({660, 535, 120, 50}, "Pause"));
  XEventSender x(x_window_of(g));

  // Pressed: the game sees the pointer arrive, not the press, and the button shows it held.
  x.motion(700, 560);
  x.button(true, Button1, 700, 560);
  const Polled pressed = poll_mouse(g, ui, pause, 1);
  EXPECT_TRUE(pressed.game.empty());
  EXPECT_EQ(pressed.moves, (std::vector<ScreenPos>{{700, 560}}));
  EXPECT_FALSE(pressed.clicked);
  draw_map(g);
  ui.draw(g);
  EXPECT_EQ(durmalt::testing::read_window(g)(670, 545), WidgetStyle{}.pressed_fill);

  // Dragged off and released over the map: no click, and the release is not the game's either
  // (it never saw the press).
  x.motion(300, 300);
  x.button(false, Button1, 300, 300);
  const Polled dragged_off = poll_mouse(g, ui, pause, 1);
  EXPECT_TRUE(dragged_off.game.empty());
  EXPECT_EQ(dragged_off.moves, (std::vector<ScreenPos>{{300, 300}}));
  EXPECT_FALSE(dragged_off.clicked);

  // Pressed and released on the button: a click, and still nothing for the game.
  x.motion(702, 561);
  x.button(true, Button1, 702, 561);
  x.button(false, Button1, 702, 561);
  const Polled clicked = poll_mouse(g, ui, pause, 2);
  EXPECT_TRUE(clicked.game.empty());
  EXPECT_TRUE(clicked.clicked);

  // On the map: the press, its release and the wheel reach the game; the wheel over the panel
  // does not. (The pointer moves first, as a user's does: SDL takes a press's place from the
  // last motion.)
  x.motion(300, 300);
  x.button(true, Button1, 300, 300);
  x.button(false, Button1, 300, 300);
  x.motion(400, 560);
  x.button(true, 4, 400, 560);  // a wheel notch over the panel
  x.button(false, 4, 400, 560);
  x.motion(300, 300);
  x.button(true, 4, 300, 300);  // and over the map
  x.button(false, 4, 300, 300);
  const Polled on_map = poll_mouse(g, ui, pause, 4);
  EXPECT_EQ(on_map.game,
            (std::vector<InputEvent>{MouseButtonEvent{true, MouseButton::left, {300, 300}, 1},
                                     MouseButtonEvent{false, MouseButton::left, {300, 300}, 1},
                                     WheelEvent{0.0f, 1.0f, {300, 300}}}));
  EXPECT_FALSE(on_map.clicked);
}

}  // namespace
