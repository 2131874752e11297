// Texts, dialogs and buttons over the recording fake backend: layout and button state.
#include "gui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_backend.h"

namespace {

using namespace durmalt;
using durmalt::testing::FakeBackend;

std::vector<std::string> drawn(const FakeBackend& fake) {
  std::vector<std::string> out;
  for (const auto& call : fake.calls) out.push_back(call.str());
  return out;
}

TEST(GuiLayout, TextIsCentredOnTheWindowAlongEachOpenAxis) {
  FakeBackend fake;
  fake.fake_window_size = {801, 600};
  draw_text_at(fake, "abc", 20, {}, Color{1, 2, 3, 255});      // 30 x 20
  draw_text_at(fake, "abcd", 15, {5, std::nullopt}, Color{});  // 40 x 15
  draw_text_at(fake, "", 20, {}, Color{});                     // nothing
  EXPECT_EQ(drawn(fake), (std::vector<std::string>{"draw_label(abc, 20, 385, 290, 1 2 3 255)",
                                                   "draw_label(abcd, 15, 5, 293, 0 0 0 255)"}));
}

TEST(GuiLayout, DialogHasTheSdlBackendsLayout) {
  FakeBackend fake;
  draw_dialog(fake, "Paused", {"press P", {"a - 1", "b - 2", "c", "d", "e", "f"}});
  EXPECT_EQ(drawn(fake), (std::vector<std::string>{
                             "draw_box(50, 50, 700, 500, -, 255 255 255 255)",
                             "draw_label(Paused, 30, 370, 285, 0 0 0 255)",
                             "draw_label(press P, 20, 365, 350, 0 0 0 255)",
                             "draw_label(Scores:, 30, 350, 330, 0 0 0 255)",
                             "draw_label(a - 1, 15, 375, 380, 0 0 0 255)",
                             "draw_label(b - 2, 15, 375, 410, 0 0 0 255)",
                             "draw_label(c, 15, 395, 440, 0 0 0 255)",
                             "draw_label(d, 15, 395, 470, 0 0 0 255)",
                             "draw_label(e, 15, 395, 500, 0 0 0 255)",
                         }));
  fake.calls.clear();
  draw_dialog(fake, "Bye");
  EXPECT_EQ(fake.calls.size(), 2u) << "no subtitle and no lines: box and title only";
}

TEST(GuiLayout, StatusBoxFitsTheTextWithTheFontsLineHeight) {
  FakeBackend fake;
  draw_status(fake, "FPS: 60");  // 70 x 20
  draw_status(fake, "");         // no width of its own, still the line's height
  EXPECT_EQ(drawn(fake), (std::vector<std::string>{
                             "draw_box(3, 3, 80, 24, -, 255 255 255 255)",
                             "draw_label(FPS: 60, 20, 8, 5, 0 0 0 255)",
                             "draw_box(3, 3, 10, 24, -, 255 255 255 255)",
                             "draw_label(, 20, 8, 5, 0 0 0 255)",
                         }));
  EXPECT_EQ(status_box(fake, "abc"), (Rect{3, 3, 40, 24}));
}

TEST(Button, HitTestIncludesTheTopLeftEdgesOnly) {
  const Button b({10, 20, 30, 40}, "ok");
  struct Case {
    ScreenPos p;
    bool inside;
  };
  const Case cases[] = {{{10, 20}, true},  {{39, 59}, true}, {{40, 20}, false},
                        {{10, 60}, false}, {{9, 30}, false}, {{20, 19}, false}};
  for (const Case& c : cases) EXPECT_EQ(b.contains(c.p), c.inside) << c.p.x << ", " << c.p.y;
  const Button far({2147483600, 0, 100, 10}, "edge");
  EXPECT_TRUE(far.contains({2147483647, 5}));
}

TEST(Button, StateFollowsTheInputStreamAndAClickNeedsPressAndReleaseInside) {
  Button b({100, 100, 50, 20}, "Walk");
  const auto press = [](int x, int y, MouseButton which = MouseButton::left) {
    return InputEvent{MouseButtonEvent{true, which, {x, y}, 1}};
  };
  const auto release = [](int x, int y, MouseButton which = MouseButton::left) {
    return InputEvent{MouseButtonEvent{false, which, {x, y}, 1}};
  };
  EXPECT_FALSE(b.handle(MouseMotionEvent{{120, 110}}));
  EXPECT_TRUE(b.hovered());
  EXPECT_FALSE(b.pressed());
  EXPECT_FALSE(b.handle(press(120, 110)));
  EXPECT_TRUE(b.pressed());
  EXPECT_TRUE(b.handle(release(121, 111)));  // the click
  EXPECT_FALSE(b.pressed());

  // Pressed inside, released outside: no click.
  b.handle(press(120, 110));
  b.handle(MouseMotionEvent{{300, 300}});
  EXPECT_FALSE(b.hovered());
  EXPECT_TRUE(b.pressed());
  EXPECT_FALSE(b.handle(release(300, 300)));
  EXPECT_FALSE(b.pressed());

  // Pressed outside, released inside: no click either.
  b.handle(press(10, 10));
  EXPECT_FALSE(b.pressed());
  EXPECT_FALSE(b.handle(release(120, 110)));

  // Other buttons neither press nor click it.
  EXPECT_FALSE(b.handle(press(120, 110, MouseButton::right)));
  EXPECT_FALSE(b.pressed());
  EXPECT_FALSE(b.handle(release(120, 110, MouseButton::right)));

  // Focus lost mid-press: nothing stays held.
  b.handle(press(120, 110));
  b.handle(WindowFocusEvent{false});
  EXPECT_FALSE(b.pressed());
  EXPECT_FALSE(b.hovered());
  EXPECT_FALSE(b.handle(release(120, 110)));
}

TEST(Button, DrawsItsStateWithTheSdlBackendsButtonLayout) {
  FakeBackend fake;
  Button b({100, 100, 50, 20}, "Walk");
  b.draw(fake);
  b.handle(MouseMotionEvent{{120, 110}});
  b.draw(fake);
  b.handle(MouseButtonEvent{true, MouseButton::left, {120, 110}, 1});
  b.draw(fake);
  EXPECT_EQ(drawn(fake), (std::vector<std::string>{
                             "draw_box(100, 100, 50, 20, 0 0 0 255, -)",
                             "draw_label(Walk, 20, 110, 110, 0 0 0 255)",
                             "draw_box(100, 100, 50, 20, 0 0 255 255, -)",
                             "draw_label(Walk, 20, 110, 110, 0 0 0 255)",
                             "draw_box(100, 100, 50, 20, -, 200 200 200 255)",
                             "draw_box(100, 100, 50, 20, 0 0 255 255, -)",
                             "draw_label(Walk, 20, 110, 110, 0 0 0 255)",
                         }));
}

}  // namespace
