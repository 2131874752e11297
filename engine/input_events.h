// Typed input events: what a backend's event queue held, in arrival order, one value per event.
// Free of any toolkit: both backends translate their own events into these.
#pragma once

#include <durmalt/config.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "types.h"

namespace durmalt {

/// The modifier keys held when a key event happened (either side counts).
struct DURMALT_CORE_API KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool gui = false;  ///< the "Windows", "Command" or "Super" key
  friend bool operator==(const KeyModifiers&, const KeyModifiers&) = default;
};

/// A key went down (pressed) or up (released).
struct DURMALT_CORE_API KeyEvent {
  bool down = true;  ///< true: pressed; false: released
  /// The key's name as the binding files spell it: SDL's key name lower-cased as a whole ("a",
  /// "up", "left shift", "keypad 1", "f1", "return", "space"); "" for a key without a name. The
  /// same in both backends.
  std::string key;
  /// The key's physical position as a USB HID usage id (SDL's scancode numbering: 4 is the key
  /// labelled A on a US keyboard, 82 is Up); 0 when unknown. Independent of the keyboard layout.
  int scancode = 0;
  KeyModifiers modifiers;
  /// True for a press that the system repeats because the key is held; releases are never
  /// repeats.
  bool repeat = false;
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

/// Text typed by the user, as UTF-8 (one character or a composed sequence). Control characters
/// (Return, Backspace, Tab, Escape, Delete) come only as KeyEvent, never as text.
struct DURMALT_CORE_API TextEvent {
  std::string text;
  friend bool operator==(const TextEvent&, const TextEvent&) = default;
};

/// The pointer moved to `position` (window pixels).
struct DURMALT_CORE_API MouseMotionEvent {
  ScreenPos position;
  friend bool operator==(const MouseMotionEvent&, const MouseMotionEvent&) = default;
};

/// The mouse buttons, named in binding files as mouse_button_name gives.
enum class MouseButton { left, middle, right, x1, x2, unknown };

/// A mouse button went down or up with the pointer at `position` (window pixels).
struct DURMALT_CORE_API MouseButtonEvent {
  bool down = true;  ///< true: pressed; false: released
  MouseButton button = MouseButton::left;
  ScreenPos position;
  /// 1 for a single click, 2 for a double click, and so on: presses of the same button in quick
  /// succession (the system's double-click time, 500 ms where it has none) near the same place
  /// count up. A release carries the count of its press.
  int clicks = 1;
  friend bool operator==(const MouseButtonEvent&, const MouseButtonEvent&) = default;
};

/// The wheel turned: dy > 0 away from the user (scroll up), dy < 0 towards the user; dx > 0 to
/// the right. In wheel steps (a notch is 1; touchpads give fractions).
struct DURMALT_CORE_API WheelEvent {
  float dx = 0.0f;
  float dy = 0.0f;
  ScreenPos position;  ///< the pointer when the wheel turned, window pixels
  friend bool operator==(const WheelEvent&, const WheelEvent&) = default;
};

/// The window's drawable area now has this size in pixels (the user resized it, or it went
/// fullscreen). The backend has already adapted its view when the event is read.
struct DURMALT_CORE_API WindowResizeEvent {
  int width = 0;
  int height = 0;
  friend bool operator==(const WindowResizeEvent&, const WindowResizeEvent&) = default;
};

/// The window gained (true) or lost (false) the keyboard focus.
struct DURMALT_CORE_API WindowFocusEvent {
  bool gained = true;
  friend bool operator==(const WindowFocusEvent&, const WindowFocusEvent&) = default;
};

/// The user asked to close the window (or the program to quit). The window stays open until the
/// game ends; the event string of handle_events() for it is "QUIT".
struct DURMALT_CORE_API CloseRequestEvent {
  friend bool operator==(const CloseRequestEvent&, const CloseRequestEvent&) = default;
};

/// One input event. Test the kind with std::get_if, or visit it:
///
///     for (const durmalt::InputEvent& e : backend.poll_input()) {
///       if (const auto* b = std::get_if<durmalt::MouseButtonEvent>(&e); b && b->down) { ... }
///     }
using InputEvent = std::variant<KeyEvent, TextEvent, MouseMotionEvent, MouseButtonEvent, WheelEvent,
                                WindowResizeEvent, WindowFocusEvent, CloseRequestEvent>;

/// "left", "middle", "right", "x1", "x2"; "unknown" for MouseButton::unknown.
DURMALT_CORE_API std::string_view mouse_button_name(MouseButton button);

/// The button of a name that mouse_button_name gives (exactly, lower case); nothing for any other
/// text, "unknown" included.
DURMALT_CORE_API std::optional<MouseButton> mouse_button_from_name(std::string_view name);

/// The binding-file event string of an event, or nothing for an event no binding can name:
///  - KeyEvent: "keydown:<key>" / "keyup:<key>" (as handle_events() spells keys);
///  - MouseButtonEvent: "mousedown:<button>" / "mouseup:<button>" with mouse_button_name;
///    nothing for an unknown button;
///  - WheelEvent: "wheel:up" (dy > 0), "wheel:down" (dy < 0), else "wheel:right" (dx > 0),
///    "wheel:left" (dx < 0); nothing for a turn of 0;
///  - MouseMotionEvent: "MOUSEMOTION:<x>:<y>";
///  - CloseRequestEvent: "QUIT".
/// Text, resize and focus events have no binding string.
DURMALT_CORE_API std::optional<std::string> binding_string(const InputEvent& event);

/// Whether `event` is an event string a binding file can name: "QUIT", "MOUSEMOTION...", a key
/// string ("keydown:"/"keyup:" followed by anything, as key names are open-ended), or a mouse or
/// wheel string whose button or direction exists ("mousedown:left", "wheel:up", ...). Binding
/// files are checked with it so that a misspelt button is reported rather than never firing.
DURMALT_CORE_API bool is_known_event_string(std::string_view event);

/// Counts presses of the same mouse button into clicks (1, 2, 3, ...) for toolkits that do not:
/// a press counts up from the previous one when it is of the same button, within `interval_ms`
/// of it and within `radius` pixels of it on both axes; otherwise it starts again at 1.
class DURMALT_CORE_API ClickCounter {
 public:
  explicit ClickCounter(std::uint64_t interval_ms = 500, int radius = 4)
      : interval_ms_(interval_ms), radius_(radius) {}
  /// The click count of a press of `button` at `position` at time `now_ms` (any monotonic
  /// millisecond clock).
  int press(MouseButton button, ScreenPos position, std::uint64_t now_ms);
  /// The count of the last press of `button` (for its release); 1 when there was none.
  int last_count(MouseButton button) const;

 private:
  std::uint64_t interval_ms_;
  int radius_;
  std::optional<MouseButton> last_button_;
  ScreenPos last_position_;
  std::uint64_t last_time_ = 0;
  int count_ = 0;
};

}  // namespace durmalt
