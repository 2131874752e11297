/*
 * Turns typed input events into the event strings that binding files use, checks such strings, and
 * counts mouse presses into clicks. binding_string dispatches through std::visit to one overload
 * per event kind. is_known_event_string goes the other way: it splits a string at its prefix and
 * checks the rest against the key names, the button table or the four wheel directions.
 * ClickCounter keeps the previous press between calls, so presses must reach it in time order.
 */
#include "input_events.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace durmalt {

namespace {

// MouseButton::unknown has no entry, so name lookup falls back to "unknown" and lookup by text
// gives nothing for it.
constexpr std::array<std::pair<MouseButton, std::string_view>, 5> kButtonNames{{
    {MouseButton::left, "left"},
    {MouseButton::middle, "middle"},
    {MouseButton::right, "right"},
    {MouseButton::x1, "x1"},
    {MouseButton::x2, "x2"},
}};

// Every key name of more than one character that SDL gives (SDL_GetKeyName of each scancode's
// key), lower-cased and sorted. Keys whose name is one character are named by that character.
constexpr std::string_view kLongKeyNames[] = {
    "ac back",
    "ac bookmarks",
    "ac forward",
    "ac home",
    "ac refresh",
    "ac search",
    "ac stop",
    "again",
    "alterase",
    "app1",
    "app2",
    "application",
    "audiofastforward",
    "audiomute",
    "audionext",
    "audioplay",
    "audioprev",
    "audiorewind",
    "audiostop",
    "backspace",
    "brightnessdown",
    "brightnessup",
    "calculator",
    "call",
    "cancel",
    "capslock",
    "clear",
    "clear / again",
    "computer",
    "copy",
    "crsel",
    "currencysubunit",
    "currencyunit",
    "cut",
    "decimalseparator",
    "delete",
    "displayswitch",
    "down",
    "eject",
    "end",
    "endcall",
    "escape",
    "execute",
    "exsel",
    "f1",
    "f10",
    "f11",
    "f12",
    "f13",
    "f14",
    "f15",
    "f16",
    "f17",
    "f18",
    "f19",
    "f2",
    "f20",
    "f21",
    "f22",
    "f23",
    "f24",
    "f3",
    "f4",
    "f5",
    "f6",
    "f7",
    "f8",
    "f9",
    "find",
    "help",
    "home",
    "insert",
    "kbdillumdown",
    "kbdillumtoggle",
    "kbdillumup",
    "keypad !",
    "keypad #",
    "keypad %",
    "keypad &",
    "keypad &&",
    "keypad (",
    "keypad )",
    "keypad *",
    "keypad +",
    "keypad +/-",
    "keypad ,",
    "keypad -",
    "keypad .",
    "keypad /",
    "keypad 0",
    "keypad 00",
    "keypad 000",
    "keypad 1",
    "keypad 2",
    "keypad 3",
    "keypad 4",
    "keypad 5",
    "keypad 6",
    "keypad 7",
    "keypad 8",
    "keypad 9",
    "keypad :",
    "keypad <",
    "keypad =",
    "keypad = (as400)",
    "keypad >",
    "keypad @",
    "keypad ^",
    "keypad a",
    "keypad b",
    "keypad backspace",
    "keypad binary",
    "keypad c",
    "keypad clear",
    "keypad clearentry",
    "keypad d",
    "keypad decimal",
    "keypad e",
    "keypad enter",
    "keypad f",
    "keypad hexadecimal",
    "keypad memadd",
    "keypad memclear",
    "keypad memdivide",
    "keypad memmultiply",
    "keypad memrecall",
    "keypad memstore",
    "keypad memsubtract",
    "keypad octal",
    "keypad space",
    "keypad tab",
    "keypad xor",
    "keypad {",
    "keypad |",
    "keypad ||",
    "keypad }",
    "left",
    "left alt",
    "left ctrl",
    "left gui",
    "left shift",
    "mail",
    "mediaselect",
    "menu",
    "modeswitch",
    "mute",
    "numlock",
    "oper",
    "out",
    "pagedown",
    "pageup",
    "paste",
    "pause",
    "power",
    "printscreen",
    "prior",
    "return",
    "right",
    "right alt",
    "right ctrl",
    "right gui",
    "right shift",
    "scrolllock",
    "select",
    "separator",
    "sleep",
    "softleft",
    "softright",
    "space",
    "stop",
    "sysreq",
    "tab",
    "thousandsseparator",
    "undo",
    "up",
    "volumedown",
    "volumeup",
    "www",
};

// Whether `text` is exactly one UTF-8 encoded character (any code point).
bool one_character(std::string_view text) {
  if (text.empty()) return false;
  // The lead byte fixes the sequence length: below 0x80 is one byte, 110xxxxx starts two, 1110xxxx
  // three and 11110xxx four; a continuation byte (10xxxxxx) or any other lead is rejected, e.g.
  // lead 0xC3 gives length 2.
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  if (lead < 0x80) {
    length = 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
  } else {
    return false;
  }
  // The text must be exactly that one sequence with every later byte a continuation byte, so "ab"
  // or a cut-off sequence fails.
  if (text.size() != length) return false;
  return std::all_of(text.begin() + 1, text.end(),
                     [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; });
}

// Accepts the empty name, any single character except an ASCII capital, and the entries of
// kLongKeyNames.
bool known_key_name(std::string_view key) {
  // "" is what a key without a name gives; upper-case letters never arrive (names are lowered).
  if (key.empty()) return true;
  if (one_character(key)) return !(key[0] >= 'A' && key[0] <= 'Z');
  // binary_search needs kLongKeyNames sorted in plain byte order, as std::string_view compares; an
  // entry added out of order may not be found.
  return std::binary_search(std::begin(kLongKeyNames), std::end(kLongKeyNames), key);
}

// There is one overload per alternative of InputEvent, and std::visit in binding_string needs all
// of them, so a new event kind must get one here.
struct BindingStringOf {
  std::optional<std::string> operator()(const KeyEvent& e) const {
    return (e.down ? "keydown:" : "keyup:") + e.key;
  }
  std::optional<std::string> operator()(const MouseButtonEvent& e) const {
    if (e.button == MouseButton::unknown) return std::nullopt;
    return (e.down ? "mousedown:" : "mouseup:") + std::string(mouse_button_name(e.button));
  }
  std::optional<std::string> operator()(const WheelEvent& e) const {
    // A vertical turn wins over a horizontal one: dy = 0.5 with dx = -3 gives "wheel:up"; only dx
    // and dy both 0 give nothing.
    if (e.dy > 0) return "wheel:up";
    if (e.dy < 0) return "wheel:down";
    if (e.dx > 0) return "wheel:right";
    if (e.dx < 0) return "wheel:left";
    return std::nullopt;
  }
  std::optional<std::string> operator()(const MouseMotionEvent& e) const {
    // Coordinates are written as decimal integers, so a pointer at (10, -3) gives
    // "MOUSEMOTION:10:-3".
    return "MOUSEMOTION:" + std::to_string(e.position.x) + ":" + std::to_string(e.position.y);
  }
  std::optional<std::string> operator()(const CloseRequestEvent&) const { return "QUIT"; }
  std::optional<std::string> operator()(const TextEvent&) const { return std::nullopt; }
  std::optional<std::string> operator()(const WindowResizeEvent&) const { return std::nullopt; }
  std::optional<std::string> operator()(const WindowFocusEvent&) const { return std::nullopt; }
};

}  // namespace

std::string_view mouse_button_name(MouseButton button) {
  for (const auto& [b, name] : kButtonNames) {
    if (b == button) return name;
  }
  return "unknown";
}

// Exact, case-sensitive match against the table; "unknown" and "Left" give nothing, so only the
// five named buttons round-trip through mouse_button_name.
std::optional<MouseButton> mouse_button_from_name(std::string_view name) {
  for (const auto& [b, n] : kButtonNames) {
    if (n == name) return b;
  }
  return std::nullopt;
}

std::optional<std::string> binding_string(const InputEvent& event) {
  return std::visit(BindingStringOf{}, event);
}

bool is_known_event_string(std::string_view event) {
  const auto after = [&event](std::string_view prefix) -> std::optional<std::string_view> {
    if (!event.starts_with(prefix)) return std::nullopt;
    return event.substr(prefix.size());
  };
  // Any text after MOUSEMOTION, or none, is accepted, matching the varying coordinates
  // binding_string writes after it.
  if (event == "QUIT" || event.starts_with("MOUSEMOTION")) return true;
  if (const auto key = after("keydown:")) return known_key_name(*key);
  if (const auto key = after("keyup:")) return known_key_name(*key);
  if (const auto button = after("mousedown:")) return mouse_button_from_name(*button).has_value();
  if (const auto button = after("mouseup:")) return mouse_button_from_name(*button).has_value();
  if (const auto way = after("wheel:")) {
    return *way == "up" || *way == "down" || *way == "left" || *way == "right";
  }
  return false;
}

int ClickCounter::press(MouseButton button, ScreenPos position, std::uint64_t now_ms) {
  // A press counts up only if it is the same button, not earlier in time, at most interval_ms_
  // later and within radius_ on each axis. The now_ms >= last_time_ test keeps the unsigned
  // subtraction from wrapping. The differences are taken in long long so they cannot overflow int.
  // With the defaults, a press 300 ms later and 3 pixels away counts up; one 501 ms later restarts
  // at 1.
  const bool follows = count_ > 0 && last_button_ == button && now_ms >= last_time_ &&
                       now_ms - last_time_ <= interval_ms_ &&
                       std::abs(static_cast<long long>(position.x) - last_position_.x) <= radius_ &&
                       std::abs(static_cast<long long>(position.y) - last_position_.y) <= radius_;
  count_ = follows ? count_ + 1 : 1;
  last_button_ = button;
  last_position_ = position;
  last_time_ = now_ms;
  return count_;
}

int ClickCounter::last_count(MouseButton button) const {
  // Gives the stored count only when the last press was of this button; a release of another
  // button, or one before any press, gets 1.
  return last_button_ == button && count_ > 0 ? count_ : 1;
}

}  // namespace durmalt
