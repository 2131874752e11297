// Typed input events without a window: binding strings, event-string checks, button names and
// click counting; window options' checks and the default font.
#include "input_events.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "window_options.h"

namespace {

using namespace durmalt;

// Events give "keydown:"/"keyup:" plus the key's name, with a repeat counted as a key down. Wheel
// events give a direction from the sign of the movement, and vertical movement beats horizontal.
// Motion gives its upper-case form with signed coordinates. Text, resize, focus, an unknown button
// and a still wheel give no string.
TEST(BindingString, EachEventKindHasItsStringOrNone) {
  struct Case {
    const char* name;
    InputEvent event;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"key_down", KeyEvent{true, "left shift", 225, {}, false}, "keydown:left shift"},
      {"key_up", KeyEvent{false, "a", 4, {}, false}, "keyup:a"},
      {"key_repeat_is_a_key_down", KeyEvent{true, "up", 82, {}, true}, "keydown:up"},
      {"button_down", MouseButtonEvent{true, MouseButton::left, {3, 4}, 2}, "mousedown:left"},
      {"button_up", MouseButtonEvent{false, MouseButton::x2, {3, 4}, 1}, "mouseup:x2"},
      {"unknown_button", MouseButtonEvent{true, MouseButton::unknown, {0, 0}, 1}, std::nullopt},
      {"wheel_up", WheelEvent{0.0f, 1.0f, {}}, "wheel:up"},
      {"wheel_down", WheelEvent{0.0f, -0.25f, {}}, "wheel:down"},
      {"wheel_right", WheelEvent{2.0f, 0.0f, {}}, "wheel:right"},
      {"wheel_left", WheelEvent{-1.0f, 0.0f, {}}, "wheel:left"},
      {"wheel_vertical_wins", WheelEvent{-1.0f, 1.0f, {}}, "wheel:up"},
      {"wheel_still", WheelEvent{0.0f, 0.0f, {}}, std::nullopt},
      {"motion", MouseMotionEvent{{-3, 45}}, "MOUSEMOTION:-3:45"},
      {"close", CloseRequestEvent{}, "QUIT"},
      {"text", TextEvent{"a"}, std::nullopt},
      {"resize", WindowResizeEvent{640, 480}, std::nullopt},
      {"focus", WindowFocusEvent{false}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(binding_string(c.event), c.expected);
    // Every string an event gives is one a binding file may name.
    if (c.expected) {
      EXPECT_TRUE(is_known_event_string(*c.expected));
    }
  }
}

// A key name must be a known name or exactly one UTF-8 character, and names are lower-case with
// single spaces. The empty name after "keydown:" is accepted. "QUIT" and "MOUSEMOTION" are matched
// only in upper case, and button names only as binding_string writes them.
TEST(BindingString, KnownAndUnknownEventStrings) {
  struct Case {
    const char* event;
    bool known;
  };
  const Case cases[] = {
      {"QUIT", true},
      {"MOUSEMOTION", true},
      {"keydown:up", true},
      {"keyup:left shift", true},
      {"keydown:keypad 1", true},
      {"keydown:f12", true},
      {"keydown:a", true},
      {"keydown:\xC3\xA4", true},  // "ä": one character
      {"keydown:", true},          // a key without a name
      {"keydown:keypad ||", true},
      {"keydown:uup", false},
      {"keydown:A", false},  // names arrive lower-cased
      {"keydown:left  shift", false},
      {"keydown:ab", false},
      {"keydown:\xC3", false},  // a broken UTF-8 sequence
      {"keypress:a", false},
      {"mousedown:left", true},
      {"mouseup:middle", true},
      {"mousedown:x1", true},
      {"mousedown:Left", false},
      {"mousedown:middel", false},
      {"mousedown:unknown", false},
      {"wheel:up", true},
      {"wheel:left", true},
      {"wheel:sideways", false},
      {"quit", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_known_event_string(c.event), c.known) << '"' << c.event << '"';
  }
}

// The five named buttons round-trip through their names. "unknown" is a name going out but not
// coming back, so no binding string can name an unknown button. Name matching is case-sensitive.
TEST(MouseButtons, NamesRoundTripAndUnknownHasNoName) {
  for (MouseButton b : {MouseButton::left, MouseButton::middle, MouseButton::right, MouseButton::x1,
                        MouseButton::x2}) {
    EXPECT_EQ(mouse_button_from_name(mouse_button_name(b)), b) << mouse_button_name(b);
  }
  EXPECT_EQ(mouse_button_name(MouseButton::unknown), "unknown");
  EXPECT_EQ(mouse_button_from_name("unknown"), std::nullopt);
  EXPECT_EQ(mouse_button_from_name("LEFT"), std::nullopt);
}

TEST(ClickCounter, CountsQuickNearPressesOfOneButton) {
  // Before any press, a button's last count is 1.
  ClickCounter clicks(500, 4);
  EXPECT_EQ(clicks.last_count(MouseButton::left), 1);
  EXPECT_EQ(clicks.press(MouseButton::left, {100, 100}, 1000), 1);
  // An offset of 3 and 4 still counts as near even though its straight-line length is 5. A move of
  // 5 along x alone, a few lines below, resets the count.
  EXPECT_EQ(clicks.press(MouseButton::left, {103, 96}, 1400), 2);
  EXPECT_EQ(clicks.last_count(MouseButton::left), 2);
  EXPECT_EQ(clicks.press(MouseButton::left, {103, 96}, 1900), 3);   // 500 ms apart: still counts
  EXPECT_EQ(clicks.press(MouseButton::left, {103, 96}, 2401), 1);   // too late
  EXPECT_EQ(clicks.press(MouseButton::left, {108, 96}, 2500), 1);   // too far
  // Each button keeps its own count. The right button starts at 1 here, and left keeps the 1 its
  // last press left.
  EXPECT_EQ(clicks.press(MouseButton::right, {108, 96}, 2600), 1);  // another button
  EXPECT_EQ(clicks.last_count(MouseButton::left), 1);
  EXPECT_EQ(clicks.press(MouseButton::right, {108, 96}, 2700), 2);
  // A press time earlier than the last one starts a new count instead of counting as quick.
  EXPECT_EQ(clicks.press(MouseButton::right, {108, 96}, 100), 1);  // a clock going back
}

TEST(WindowOptions, DefaultsAreTheClassicWindow) {
  const WindowOptions options;
  EXPECT_EQ(options.title, "My Game");
  EXPECT_EQ(options.width, 800);
  EXPECT_EQ(options.height, 600);
  EXPECT_FALSE(options.resizable);
  EXPECT_FALSE(options.fullscreen);
  EXPECT_FALSE(options.vsync);
  EXPECT_FALSE(options.software_rendering);
  EXPECT_TRUE(options.font_file.empty());
  // The defaults must pass the check unchanged.
  EXPECT_NO_THROW(check_window_options(options));
}

TEST(WindowOptions, ASizeBelowOneIsRefusedNamingTheField) {
  struct Case {
    int width;
    int height;
    const char* message;
  };
  // The lowest int is written as -2147483647 - 1 because 2147483648 does not fit in an int
  // literal. The message must still print it in full.
  const Case cases[] = {
      {0, 600, "window width must be at least 1, not 0"},
      {-5, 600, "window width must be at least 1, not -5"},
      {800, 0, "window height must be at least 1, not 0"},
      {800, -2147483647 - 1, "window height must be at least 1, not -2147483648"},
  };
  for (const Case& c : cases) {
    WindowOptions options;
    options.width = c.width;
    options.height = c.height;
    try {
      check_window_options(options);
      // ADD_FAILURE rather than FAIL, so the loop goes on to the remaining sizes.
      ADD_FAILURE() << "no error for " << c.width << " x " << c.height;
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(WindowOptions, DefaultFontIsFoundFromAnyWorkingFolder) {
  namespace fs = std::filesystem;
  const fs::path old = fs::current_path();
  // The process id keeps concurrent runs from sharing the folder.
  const fs::path empty = fs::temp_directory_path() / ("durmalt_font_" + std::to_string(getpid()));
  fs::create_directories(empty / "assets");
  fs::current_path(empty);
  // Taken from a folder whose assets directory holds no font, so the lookup has to find one
  // elsewhere.
  const std::string elsewhere = default_font_file();
  // In a folder with its own font, that one is taken.
  { std::ofstream(empty / "assets" / "decterm.ttf") << "x"; }
  // A one-byte file is enough here: the local path is returned because the file exists.
  const std::string local = default_font_file();
  // The old working folder is restored before the temporary folder is removed, and both happen
  // before the checks. A failed check therefore leaves neither the working folder changed nor the
  // folder behind.
  fs::current_path(old);
  fs::remove_all(empty);

  // Found elsewhere, the font comes back as an absolute path to a real file. The local font comes
  // back relative.
  EXPECT_NE(elsewhere, "assets/decterm.ttf");
  EXPECT_TRUE(fs::path(elsewhere).is_absolute()) << elsewhere;
  EXPECT_TRUE(fs::is_regular_file(elsewhere)) << elsewhere;
  EXPECT_EQ(local, "assets/decterm.ttf");
}

}  // namespace
