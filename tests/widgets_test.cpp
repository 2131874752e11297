// Widgets over the recording fake backend: which events a set takes from the game, button state
// and clicks, and the layout of plates, outlines and texts.
#include "widgets.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fake_backend.h"

namespace {

using namespace durmalt;
using durmalt::testing::FakeBackend;
using durmalt::testing::FakeCall;

// Turns each recorded backend call into its text form, in call order, so whole drawing sequences
// compare as vectors of strings.
std::vector<std::string> drawn(const FakeBackend& fake) {
  std::vector<std::string> out;
  for (const auto& call : fake.calls) out.push_back(call.str());
  return out;
}

// A press of the given mouse button at (x, y). `clicks` stays 1 except where a double click is
// wanted, which passes 2.
InputEvent press(int x, int y, MouseButton which = MouseButton::left, int clicks = 1) {
  return MouseButtonEvent{true, which, {x, y}, clicks};
}
// A release always carries a click count of 1, since only presses vary it in these tests.
InputEvent release(int x, int y, MouseButton which = MouseButton::left) {
  return MouseButtonEvent{false, which, {x, y}, 1};
}
InputEvent motion(int x, int y) { return MouseMotionEvent{{x, y}}; }
// One vertical wheel notch (horizontal 0, vertical 1) at the given place, so the cases can tell
// where the pointer was when the wheel turned.
InputEvent wheel(int x, int y) { return WheelEvent{0.0f, 1.0f, {x, y}}; }

// ---- Button on its own ----

TEST(Button, HitTestIncludesTheTopLeftEdgesOnly) {
  // The area is x, y, w, h, so the inside is x 10..39 and y 20..59: (39, 59) is the last pixel
  // inside, and (40, 20) and (10, 60) lie one past the right and bottom edges.
  const Button b({10, 20, 30, 40}, "ok");
  struct Case {
    ScreenPos p;
    bool inside;
  };
  const Case cases[] = {{{10, 20}, true},  {{39, 59}, true}, {{40, 20}, false},
                        {{10, 60}, false}, {{9, 30}, false}, {{20, 19}, false}};
  for (const Case& c : cases) EXPECT_EQ(b.contains(c.p), c.inside) << c.p.x << ", " << c.p.y;
  // Here x + w is 2147483700, beyond INT_MAX (2147483647). A point at INT_MAX must still count as
  // inside, so contains must not wrap when it adds the width.
  const Button far({2147483600, 0, 100, 10}, "edge");
  EXPECT_TRUE(far.contains({2147483647, 5}));
}

TEST(Button, StateFollowsTheInputStreamAndAClickNeedsPressAndReleaseInside) {
  Button b({100, 100, 50, 20}, "Walk");
  // Motion alone only sets the hover state. handle returns true just for the release that
  // completes a click.
  EXPECT_FALSE(b.handle(motion(120, 110)));
  EXPECT_TRUE(b.hovered());
  EXPECT_FALSE(b.pressed());
  EXPECT_FALSE(b.handle(press(120, 110)));
  EXPECT_TRUE(b.pressed());
  // The release lies one pixel away from the press but still inside the button, so it completes
  // the click.
  EXPECT_TRUE(b.handle(release(121, 111)));  // the click
  EXPECT_FALSE(b.pressed());
  // A lone button's clicked() stays false; only a Widgets set updates it.
  EXPECT_FALSE(b.clicked()) << "clicked() is the Widgets set's; handle tells on its own";

  // Pressed inside, released outside: no click.
  b.handle(press(120, 110));
  // Leaving the area clears the hover but keeps the press, so the release's place decides the
  // click.
  b.handle(motion(300, 300));
  EXPECT_FALSE(b.hovered());
  EXPECT_TRUE(b.pressed());
  EXPECT_FALSE(b.handle(release(300, 300)));
  EXPECT_FALSE(b.pressed());

  // Pressed outside, released inside: no click either.
  b.handle(press(10, 10));
  // A press that starts outside never arms the button, so the later release inside is not a click.
  EXPECT_FALSE(b.pressed());
  EXPECT_FALSE(b.handle(release(120, 110)));

  // Other buttons neither press nor click it.
  EXPECT_FALSE(b.handle(press(120, 110, MouseButton::right)));
  EXPECT_FALSE(b.pressed());
  EXPECT_FALSE(b.handle(release(120, 110, MouseButton::right)));

  // Focus lost mid-press: nothing stays held.
  b.handle(press(120, 110));
  // Losing window focus drops both the press and the hover, so the next release finds nothing
  // held.
  b.handle(WindowFocusEvent{false});
  EXPECT_FALSE(b.pressed());
  EXPECT_FALSE(b.hovered());
  EXPECT_FALSE(b.handle(release(120, 110)));

  // Hidden mid-press: it lets go and never clicks until shown again.
  b.handle(press(120, 110));
  b.set_visible(false);
  EXPECT_FALSE(b.handle(release(120, 110)));
  EXPECT_FALSE(b.pressed());
  // While hidden, the button takes no press and sets no hover.
  EXPECT_FALSE(b.handle(press(120, 110)));
  EXPECT_FALSE(b.hovered());
  b.set_visible(true);
  b.handle(press(120, 110));
  EXPECT_TRUE(b.handle(release(120, 110)));
}

// ---- what a set takes ----

/// A bar along the bottom with a button on it, a label and a hidden button over the map.
struct Screen {
  // The bar spans x 0..799 and y 500..599, and the pause button sits on it. The label and the
  // hidden button lie over the map. They are added in this order, which fixes the drawing order.
  Widgets ui;
  Panel& bar = ui.add(Panel({0, 500, 800, 100}));
  Button& pause = ui.add(Button({20, 520, 100, 40}, "Pause"));
  Label& name = ui.add(Label({200, 100, 100, 30}, "Knight"));
  Button& hidden = ui.add(Button({400, 100, 100, 40}, "Hidden"));
  // Hiding happens in the constructor body, after every member reference above has been bound.
  Screen() { hidden.set_visible(false); }
};

TEST(Widgets, ThePressesOnButtonsAndPanelsAndTheirReleasesNeverReachTheGame) {
  struct Case {
    const char* name;
    std::vector<InputEvent> events;
    // The events the set leaves for the game must equal exactly these, in their original order.
    std::vector<std::size_t> passed;  ///< indices of the events the game gets
    bool clicked;                     ///< the pause button's
  };
  // Each mouse button is followed on its own. A press taken by the set also takes its release,
  // wherever that lands. A press the game got passes its release too, even over the button. In
  // "the_edges_of_the_panel", (0, 500) is the panel's corner, while (799, 499) and (0, 600) lie
  // one row outside it. In "buttons_of_the_mouse_are_taken_apart", the left press on the map
  // passes, the right press on the button is taken, the left release follows the map press and
  // passes, and the right release follows the taken press and is taken.
  const Case cases[] = {
      {"click_on_the_button", {motion(50, 540), press(50, 540), release(52, 541)}, {0}, true},
      {"double_click_on_the_button",
       {press(50, 540), release(50, 540), press(50, 540, MouseButton::left, 2), release(50, 540)},
       {},
       true},
      {"press_on_the_button_release_on_the_map",
       {press(50, 540), motion(300, 300), release(300, 300)},
       {1},
       false},
      {"press_on_the_map_release_on_the_button",
       {press(300, 300), motion(50, 540), release(50, 540)},
       {0, 1, 2},
       false},
      {"click_on_the_panel_beside_the_button", {press(500, 550), release(500, 550)}, {}, false},
      {"right_click_on_the_button",
       {press(50, 540, MouseButton::right), release(50, 540, MouseButton::right)},
       {},
       false},
      {"click_on_a_label_falls_through", {press(210, 110), release(210, 110)}, {0, 1}, false},
      {"click_on_a_hidden_button_falls_through",
       {press(410, 110), release(410, 110)},
       {0, 1},
       false},
      {"the_edges_of_the_panel", {press(0, 500), press(799, 499), press(0, 600)}, {1, 2}, false},
      {"wheel_over_the_panel_and_over_the_map", {wheel(500, 550), wheel(300, 300)}, {1}, false},
      {"keys_text_resizes_and_focus_pass",
       {KeyEvent{true, "p", 19, {}, false}, TextEvent{"p"}, WindowResizeEvent{640, 480},
        WindowFocusEvent{true}},
       {0, 1, 2, 3},
       false},
      {"buttons_of_the_mouse_are_taken_apart",
       {press(300, 300), press(50, 540, MouseButton::right), release(50, 540),
        release(300, 300, MouseButton::right)},
       {0, 2},
       false},
      {"a_lost_focus_ends_the_taken_press",
       {press(50, 540), WindowFocusEvent{false}, release(50, 540)},
       {1, 2},
       false},
      {"a_close_request_ends_the_taken_press",
       {press(50, 540), CloseRequestEvent{}, release(300, 300)},
       {1, 2},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen;
    // handle returns a reference to the events left over, which is compared before the set is
    // touched again.
    const std::vector<InputEvent>& rest = screen.ui.handle(c.events);
    std::vector<InputEvent> expected;
    // at() throws if a case lists an index past its events, so a bad table fails loudly.
    for (std::size_t i : c.passed) expected.push_back(c.events.at(i));
    EXPECT_EQ(rest, expected);
    EXPECT_EQ(screen.pause.clicked(), c.clicked);
    EXPECT_FALSE(screen.hidden.clicked());
  }
}

TEST(Widgets, AClickSpansBatchesAndIsToldInTheBatchThatCompletesItOnly) {
  Screen screen;
  // The motion passes to the game and the press is taken, which leaves one event.
  EXPECT_TRUE(screen.ui.handle({motion(50, 540), press(50, 540)}).size() == 1);
  EXPECT_FALSE(screen.pause.clicked());
  EXPECT_TRUE(screen.pause.pressed());
  EXPECT_TRUE(screen.ui.handle({release(50, 540)}).empty());
  EXPECT_TRUE(screen.pause.clicked());
  // clicked() holds only for the batch that completed the click. Even an empty batch clears it.
  EXPECT_TRUE(screen.ui.handle({}).empty());
  EXPECT_FALSE(screen.pause.clicked());

  // A button hidden while the press is taken: the release is still the set's.
  screen.ui.handle({press(50, 540)});
  // Hiding the button while its press is held: the set still takes the release, but no click
  // follows.
  screen.pause.set_visible(false);
  EXPECT_TRUE(screen.ui.handle({release(50, 540)}).empty());
  EXPECT_FALSE(screen.pause.clicked());
  // Hidden, the button no longer covers its place, but the panel below it still does.
  EXPECT_TRUE(screen.ui.covers({50, 540}));
  screen.bar.set_visible(false);
  EXPECT_FALSE(screen.ui.covers({50, 540}));
  // With both hidden, nothing covers the point, so the press and the release both reach the game.
  EXPECT_EQ(screen.ui.handle({press(50, 540), release(50, 540)}).size(), 2u);
}

TEST(Widgets, CoverWhereShownButtonsAndPanelsAre) {
  Screen screen;
  struct Case {
    ScreenPos p;
    bool covered;
  };
  // (799, 599) is the bar's last pixel and (0, 499) the row just above it. Labels never cover.
  const Case cases[] = {{{50, 540}, true},   {{799, 599}, true},
                        {{0, 499}, false},   {{210, 110}, false},  // the label
                        {{410, 110}, false},                       // the hidden button
                        {{300, 300}, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(screen.ui.covers(c.p), c.covered) << c.p.x << ", " << c.p.y;
  }
  // An empty set covers nothing.
  const Widgets none;
  EXPECT_FALSE(none.covers({0, 0}));
}

TEST(Widgets, TheWidgetsAddedStayWhereTheyAreWhenTheSetMoves) {
  Widgets ui;
  Button& first = ui.add(Button({0, 0, 10, 10}, "a"));
  // A hundred more widgets make the set's storage grow. The reference to the first must survive
  // that and the move below.
  for (int i = 0; i < 100; ++i) ui.add(Label({0, 0, 1, 1}, "x"));
  Widgets moved = std::move(ui);
  moved.handle({press(5, 5), release(5, 5)});
  EXPECT_TRUE(first.clicked());
}

TEST(Widgets, ChainedSetsEachTakeThePressesOnTheirOwnWidgets) {
  Widgets menu;
  Button& resume = menu.add(Button({300, 200, 200, 50}, "Resume"));
  Widgets hud;
  Button& pause = hud.add(Button({20, 520, 100, 40}, "Pause"));
  const std::vector<InputEvent> events{press(310, 210),  release(310, 210), press(30, 530),
                                       release(30, 530), press(600, 100),   release(600, 100)};
  // The menu's leftovers feed the HUD. Each set takes its own button's press and release, and only
  // the pair on the map comes out.
  EXPECT_EQ(hud.handle(menu.handle(events)),
            (std::vector<InputEvent>{press(600, 100), release(600, 100)}));
  EXPECT_TRUE(resume.clicked());
  EXPECT_TRUE(pause.clicked());
}

// ---- drawing ----

const std::string kFill = "40 44 56 255";
// These strings are the default style's colours as the fake prints them: red, green, blue, alpha.
const std::string kHover = "72 82 112 255";
const std::string kPressed = "20 22 30 255";
const std::string kLine = "230 230 230 255";
const std::string kText = "255 255 255 255";

TEST(WidgetDrawing, AButtonIsAPlateInsideItsOutlineWithItsLabelCentred) {
  FakeBackend fake;
  // The fake measures "Walk" as 40 x 20. Centred, the label lands at 100 + (81 - 40) / 2 = 120 and
  // 100 + (41 - 20) / 2 = 110, rounded down. The plate is inset by the 2-pixel outline to 102,
  // 102, 77 x 37. The bottom edge sits at 100 + 41 - 2 = 139, and the side strips fill only the
  // rows between.
  Button b({100, 100, 81, 41}, "Walk");  // the label: 40 x 20
  b.draw(fake);
  // Drawn three times: plain, then hovered, then pressed. Only the plate's fill changes between
  // them.
  b.handle(motion(120, 110));
  b.draw(fake);
  b.handle(press(120, 110));
  b.draw(fake);
  const auto button = [](const std::string& fill) {
    return std::vector<std::string>{
        "draw_box(102, 102, 77, 37, -, " + fill + ")",
        "draw_box(100, 100, 81, 2, -, " + kLine + ")",
        "draw_box(100, 139, 81, 2, -, " + kLine + ")",
        "draw_box(100, 102, 2, 37, -, " + kLine + ")",
        "draw_box(179, 102, 2, 37, -, " + kLine + ")",
        "draw_label(Walk, 20, 120, 110, " + kText + ")",
    };
  };
  std::vector<std::string> expected = button(kFill);
  for (const std::string& fill : {kHover, kPressed}) {
    const auto more = button(fill);
    expected.insert(expected.end(), more.begin(), more.end());
  }
  EXPECT_EQ(drawn(fake), expected);
}

TEST(WidgetDrawing, ALabelsTextStartsAtThePaddingAndIsCentredDown) {
  FakeBackend fake;
  WidgetStyle style;
  style.fill = {0, 0, 0, 160};
  style.outline_width = 0;
  style.padding = 4;
  style.font_size = 15;
  style.text = {255, 255, 0, 255};
  Label label({10, 20, 200, 30}, "Knight", style);
  label.draw(fake);
  // The text starts at x 10 + 4 = 14, the area plus the padding. A zero outline width means no
  // outline boxes, just the plate.
  EXPECT_EQ(drawn(fake),
            (std::vector<std::string>{"draw_box(10, 20, 200, 30, -, 0 0 0 160)",
                                      "draw_label(Knight, 15, 14, 27, 255 255 0 255)"}));
  fake.calls.clear();
  // An empty text draws no label call, only the plate.
  label.set_text("");
  label.draw(fake);
  EXPECT_EQ(drawn(fake), (std::vector<std::string>{"draw_box(10, 20, 200, 30, -, 0 0 0 160)"}));
}

TEST(WidgetDrawing, FitSizesToTheTextWithPaddingAndOutlineOnEverySide) {
  FakeBackend fake;
  // The fake measures "Pause" as 50 x 20. fit adds 10 on each side for padding and outline, giving
  // 70 x 40, and keeps the position.
  Button b({5, 6, 0, 0}, "Pause");  // 50 x 20
  b.fit(fake);
  EXPECT_EQ(b.area(), (Rect{5, 6, 50 + 20, 20 + 20}));
  b.set_label("");
  b.fit(fake);
  // With no text, the width is only the 20 of the sides, but the height still holds one line of
  // 20.
  EXPECT_EQ(b.area(), (Rect{5, 6, 20, 40})) << "an empty label keeps the line's height";
  WidgetStyle style;
  style.outline_width = 0;
  style.padding = 3;
  style.font_size = 30;
  Label label({1, 2, 999, 999}, "ab", style);
  label.fit(fake);
  // fit ignores the old 999 size. "ab" at size 30 plus 3 padding on each side gives 26 x 36.
  EXPECT_EQ(label.area(), (Rect{1, 2, 26, 36}));
}

TEST(WidgetDrawing, PlateAndOutlineCoverTheAreaOnceEachPixelInEveryShape) {
  struct Case {
    const char* name;
    Rect area;
    int outline_width;
    int border;  ///< the width of the border drawn
  };
  // The drawn border is limited by the area's shape. A 5 x 3 area with outline 4 gets a 1-pixel
  // border, a 9 x 1 area gets none, and a negative width draws none.
  const Case cases[] = {
      {"wide", {10, 10, 60, 20}, 2, 2},
      {"thick", {0, 0, 30, 30}, 6, 6},
      {"thinner_than_the_outline", {3, 4, 5, 3}, 4, 1},
      {"one_pixel_tall", {0, 0, 9, 1}, 2, 0},
      {"no_outline", {7, 7, 4, 4}, 0, 0},
      {"negative_outline", {7, 7, 4, 4}, -3, 0},
      {"all_outline", {0, 0, 4, 4}, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeBackend fake;
    WidgetStyle style;
    style.outline_width = c.outline_width;
    Panel(c.area, style).draw(fake);
    std::map<std::pair<int, int>, std::vector<std::string>> painted;
    for (const FakeCall& call : fake.calls) {
      ASSERT_EQ(call.name, "draw_box");
      // Every shape is drawn with filled boxes, so the backend's outline argument stays "-".
      EXPECT_EQ(call.args[4], "-") << "fills only: no backend's one-pixel outline";
      const int x0 = static_cast<int>(call.number(0));
      const int y0 = static_cast<int>(call.number(1));
      for (int y = y0; y < y0 + static_cast<int>(call.number(3)); ++y) {
        for (int x = x0; x < x0 + static_cast<int>(call.number(2)); ++x) {
          painted[{x, y}].push_back(call.args[5]);
        }
      }
    }
    const Rect& a = c.area;
    // This check must come before the loop below, because painted[] there inserts empty entries
    // for unpainted pixels.
    EXPECT_EQ(painted.size(), static_cast<std::size_t>(a.w * a.h)) << "nothing outside the area";
    for (int y = a.y; y < a.y + a.h; ++y) {
      for (int x = a.x; x < a.x + a.w; ++x) {
        const auto& colours = painted[{x, y}];
        ASSERT_EQ(colours.size(), 1u) << x << ", " << y;
        // This is the distance to the nearest edge. In the wide case, pixel (11, 15) gives min(1,
        // 5, 58, 14) = 1, which is under the border of 2, so it is outline.
        const int from_edge = std::min({x - a.x, y - a.y, a.x + a.w - 1 - x, a.y + a.h - 1 - y});
        EXPECT_EQ(colours[0], from_edge < c.border ? kLine : kFill) << x << ", " << y;
      }
    }
  }
}

TEST(WidgetDrawing, ClearColoursHiddenWidgetsAndEmptyAreasDrawNothing) {
  FakeBackend fake;
  WidgetStyle clear;
  clear.fill = {1, 2, 3, 0};
  clear.outline = {4, 5, 6, 0};
  Panel({0, 0, 10, 10}, clear).draw(fake);
  Panel({0, 0, 0, 10}).draw(fake);
  Label({0, 0, -5, 10}, "").draw(fake);
  Button hidden({0, 0, 50, 50}, "x");
  hidden.set_visible(false);
  hidden.draw(fake);
  // gtest evaluates this message only when the check fails, so front() is reached only when calls
  // is non-empty.
  EXPECT_TRUE(fake.calls.empty()) << drawn(fake).front();

  // A clear plate still shows its label; a clear fill keeps the outline.
  clear.outline.a = 255;
  // With the fill clear, only the four outline strips are drawn as boxes, and the label still
  // shows.
  Button({0, 0, 50, 40}, "ab", clear).draw(fake);
  EXPECT_EQ(fake.calls_of("draw_box").size(), 4u);
  EXPECT_EQ(fake.calls_of("draw_label").size(), 1u);
}

TEST(WidgetDrawing, ASetDrawsItsShownWidgetsInTheOrderAdded) {
  FakeBackend fake;
  Screen screen;
  screen.ui.draw(fake);
  std::vector<std::string> labels;
  for (const FakeCall& call : fake.calls_of("draw_label")) labels.push_back(call.args[0]);
  EXPECT_EQ(labels, (std::vector<std::string>{"Pause", "Knight"}));
  // The first call is the bar's plate, inset by the 2-pixel outline: 2, 502, 800 - 4, 100 - 4. The
  // hidden button adds no label.
  EXPECT_EQ(fake.calls.front().str(), "draw_box(2, 502, 796, 96, -, " + kFill + ")");
}

}  // namespace
