// Texts, dialogs and buttons of gui.h drawn by the SDL2 backend and by the OpenGL backend, read
// back and compared: the same pixels outside the text glyphs; the SDL2 backend's own dialog as the
// reference layout.
#include <gtest/gtest.h>
#include <unistd.h>

#include <SFML/Graphics/Image.hpp>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "gui.h"
#include "opengl_wrapper.h"
#include "sdl2_wrapper.h"

// Xlib last: its macros (None, Bool, Status) would clash with the C++ headers above.
#include <X11/Xlib.h>
#include "x_display_support.h"
#undef None
#undef Bool
#undef Status

namespace fs = std::filesystem;
using namespace durmalt;

namespace {

const DialogText kDialogText{"A game by us", {"ann - 12", "bob - 9"}};

/// The text rectangles a scene draws, as measured by a backend: where glyphs may differ.
std::vector<Rect> text_rects(GraphicsBackend& g) {
  std::vector<Rect> rects;
  const auto add = [&](const std::string& text, int size, TextPlace place) {
    const auto [tw, th] = g.text_size(text, size);
    const auto [w, h] = g.window_size();
    const int x = place.x ? *place.x : floor_div(w, 2) - floor_div(tw, 2);
    const int y = place.y ? *place.y : floor_div(h, 2) - floor_div(th, 2);
    rects.push_back(Rect{x, y, tw, th});
  };
  add("Paused", 30, {});
  add(kDialogText.subtitle, 20, {std::nullopt, 350});
  add("Scores:", 30, {350, 330});
  add(kDialogText.lines[0], 15, {std::nullopt, 380});
  add(kDialogText.lines[1], 15, {std::nullopt, 410});
  // Button labels, centred on their buttons.
  const std::pair<const char*, int> buttons[] = {{"Walk", 60}, {"Stop", 240}, {"Quit", 420}};
  for (const auto& [label, left] : buttons) {
    const auto [tw, th] = g.text_size(label, 20);
    rects.push_back(Rect{left + floor_div(120 - tw, 2), 500 + floor_div(40 - th, 2), tw, th});
  }
  return rects;
}

/// The scene: a dialog and three buttons, one idle, one hovered, one pressed.
void draw_scene(GraphicsBackend& g) {
  g.clear_screen();
  draw_dialog(g, "Paused", kDialogText);
  Button idle({60, 500, 120, 40}, "Walk");
  Button hovered({240, 500, 120, 40}, "Stop");
  Button pressed({420, 500, 120, 40}, "Quit");
  hovered.handle(MouseMotionEvent{{250, 510}});
  pressed.handle(MouseButtonEvent{true, MouseButton::left, {430, 510}, 1});
  idle.draw(g);
  hovered.draw(g);
  pressed.draw(g);
}

class GuiAgree : public XDisplayHeldTest {
 protected:
  void SetUp() override {
    fs::current_path(DURMALT_SOURCE_DIR);  // assets/decterm.ttf
    dir = fs::temp_directory_path() / ("durmalt_gui_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

int difference(sf::Color a, sf::Color b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

TEST_F(GuiAgree, TheSdlBackendsOwnDialogGivesTheSamePixels) {
  SDL2Wrapper sdl;
  sdl.clear_screen();
  sdl.dialog("Paused", DialogOptions{kDialogText.subtitle, nullptr, {{"ann", "12"}, {"bob", "9"}}});
  sdl.save_screenshot((dir / "own.png").string());

  sdl.clear_screen();
  draw_dialog(sdl, "Paused", kDialogText);
  sdl.save_screenshot((dir / "portable.png").string());

  sf::Image own;
  sf::Image portable;
  ASSERT_TRUE(own.loadFromFile((dir / "own.png").string()));
  ASSERT_TRUE(portable.loadFromFile((dir / "portable.png").string()));
  long differing = 0;
  long dark_in_box = 0;
  for (unsigned y = 0; y < own.getSize().y; ++y) {
    for (unsigned x = 0; x < own.getSize().x; ++x) {
      differing += own.getPixel(x, y) == portable.getPixel(x, y) ? 0 : 1;
      if (x > 50 && x < 750 && y > 50 && y < 550 && portable.getPixel(x, y).r < 128) ++dark_in_box;
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(dark_in_box, 500) << "no text drawn";
  EXPECT_EQ(portable.getPixel(49, 49), sf::Color::Black);  // outside the dialog
  EXPECT_EQ(portable.getPixel(50, 50), sf::Color::White);
}

TEST_F(GuiAgree, BothBackendsDrawTheSameDialogAndButtonsOutsideTheGlyphs) {
  std::vector<Rect> sdl_texts;
  {
    SDL2Wrapper sdl;
    draw_scene(sdl);
    sdl_texts = text_rects(sdl);
    sdl.save_screenshot((dir / "sdl.png").string());
  }
  std::vector<Rect> gl_texts;
  {
    OpenGLWrapper gl;
    draw_scene(gl);
    gl_texts = text_rects(gl);
    gl.save_screenshot((dir / "gl.png").string());
  }
  // The same text measures the same in both backends, so every text lands in the same place.
  ASSERT_EQ(sdl_texts.size(), gl_texts.size());
  for (std::size_t i = 0; i < sdl_texts.size(); ++i) {
    EXPECT_EQ(sdl_texts[i], gl_texts[i]) << "text " << i;
  }

  sf::Image sdl;
  sf::Image gl;
  ASSERT_TRUE(sdl.loadFromFile((dir / "sdl.png").string()));
  ASSERT_TRUE(gl.loadFromFile((dir / "gl.png").string()));
  ASSERT_EQ(sdl.getSize(), gl.getSize());
  const auto in_text = [&](int x, int y) {
    return std::any_of(sdl_texts.begin(), sdl_texts.end(), [&](const Rect& r) {
      return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
    });
  };
  long compared = 0;
  long differing = 0;
  long gl_ink = 0;
  long sdl_ink = 0;
  std::string first;
  for (unsigned y = 0; y < sdl.getSize().y; ++y) {
    for (unsigned x = 0; x < sdl.getSize().x; ++x) {
      const sf::Color a = sdl.getPixel(x, y);
      const sf::Color b = gl.getPixel(x, y);
      if (in_text(static_cast<int>(x), static_cast<int>(y))) {
        sdl_ink += a.r < 128 ? 1 : 0;
        gl_ink += b.r < 128 ? 1 : 0;
        continue;
      }
      ++compared;
      if (difference(a, b) > 8) {
        if (++differing <= 10) first += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
      }
    }
  }
  EXPECT_EQ(differing, 0) << "of " << compared << "; first:" << first;
  // Both drew their glyphs, about as much ink each (the rasterisers differ only at the edges).
  EXPECT_GT(sdl_ink, 800);
  EXPECT_GT(gl_ink, sdl_ink * 8 / 10);
  EXPECT_LT(gl_ink, sdl_ink * 12 / 10);
  // And the boxes are where they belong: the buttons' outlines and their idle, hovered and
  // pressed plates.
  const WidgetStyle style;
  const auto sf_colour = [](Color c) { return sf::Color(c.r, c.g, c.b); };
  for (const sf::Image* shown : {&sdl, &gl}) {
    EXPECT_EQ(shown->getPixel(60, 500), sf_colour(style.outline));
    EXPECT_EQ(shown->getPixel(539, 539), sf_colour(style.outline));
    EXPECT_EQ(shown->getPixel(63, 503), sf_colour(style.fill));
    EXPECT_EQ(shown->getPixel(243, 536), sf_colour(style.hover_fill));
    EXPECT_EQ(shown->getPixel(425, 535), sf_colour(style.pressed_fill));
    EXPECT_EQ(shown->getPixel(59, 500), sf::Color::White);  // the dialog beside it
  }
  EXPECT_EQ(gl.getPixel(50, 50), sf::Color::White);
  EXPECT_EQ(gl.getPixel(49, 50), sf::Color::Black);
}

}  // namespace
