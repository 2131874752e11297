/*
 * Maps SFML key codes to the names and scancodes SDL2 gives the same keys, and X keysyms to SDL
 * keys for keys SFML's codes cannot name. sdl_key_name and hid_scancode turn runs of consecutive
 * key codes (letters, digits, keypad digits, function keys) into names or numbers by offset, and
 * list every other key in a switch, giving "" or 0 for the rest. sdl_key_of_keysym searches a
 * fixed table by keysym. The three functions share no state and can be called in any order.
 */
#include "opengl_utils/key_names.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <utility>

namespace durmalt::gl {

std::string sdl_key_name(sf::Keyboard::Key key) {
  using K = sf::Keyboard;
  // Letters and digits rely on SFML's codes for A to Z, Num0 to Num9 and Numpad0 to Numpad9 being
  // consecutive: C is two past A and gives "c", and Numpad7 gives "keypad 7".
  if (key >= K::A && key <= K::Z) return std::string(1, static_cast<char>('a' + (key - K::A)));
  if (key >= K::Num0 && key <= K::Num9) {
    return std::string(1, static_cast<char>('0' + (key - K::Num0)));
  }
  if (key >= K::Numpad0 && key <= K::Numpad9) {
    return "keypad " + std::string(1, static_cast<char>('0' + (key - K::Numpad0)));
  }
  // F1 to F15 give "f1" to "f15" from the offset plus one, so F12 gives "f12".
  if (key >= K::F1 && key <= K::F15) return "f" + std::to_string(key - K::F1 + 1);
  switch (key) {
    case K::Escape:
      return "escape";
    case K::LControl:
      return "left ctrl";
    case K::LShift:
      return "left shift";
    case K::LAlt:
      return "left alt";
    case K::LSystem:
      return "left gui";
    case K::RControl:
      return "right ctrl";
    case K::RShift:
      return "right shift";
    case K::RAlt:
      return "right alt";
    case K::RSystem:
      return "right gui";
    case K::Menu:
      return "application";  // SDL's name of its scancode; SDL names the key "menu" (see below)
    case K::LBracket:
      return "[";
    case K::RBracket:
      return "]";
    case K::Semicolon:
      return ";";
    case K::Comma:
      return ",";
    case K::Period:
      return ".";
    case K::Quote:
      return "'";
    case K::Slash:
      return "/";
    case K::Backslash:
      return "\\";
    case K::Tilde:
      return "`";
    case K::Equal:
      return "=";
    case K::Hyphen:
      return "-";
    case K::Space:
      return "space";
    case K::Enter:
      return "return";
    case K::Backspace:
      return "backspace";
    case K::Tab:
      return "tab";
    case K::PageUp:
      return "pageup";
    case K::PageDown:
      return "pagedown";
    case K::End:
      return "end";
    case K::Home:
      return "home";
    case K::Insert:
      return "insert";
    case K::Delete:
      return "delete";
    case K::Add:
      return "keypad +";
    case K::Subtract:
      return "keypad -";
    case K::Multiply:
      return "keypad *";
    case K::Divide:
      return "keypad /";
    case K::Left:
      return "left";
    case K::Right:
      return "right";
    case K::Up:
      return "up";
    case K::Down:
      return "down";
    case K::Pause:
      return "pause";
    default:
      // Any other key code gives the empty name.
      return "";
  }
}

int hid_scancode(sf::Keyboard::Key key) {
  using K = sf::Keyboard;
  // Letters take consecutive ids from 4, so C gives 4 + 2 = 6 and Z gives 29.
  if (key >= K::A && key <= K::Z) return 4 + (key - K::A);
  // Digits 1 to 9 give 30 to 38, and Num0 gets 39 in the switch because its id follows Num9's
  // instead of preceding Num1's; the keypad digits split the same way, 1 to 9 giving 89 to 97 and
  // Numpad0 98.
  if (key >= K::Num1 && key <= K::Num9) return 30 + (key - K::Num1);
  if (key >= K::Numpad1 && key <= K::Numpad9) return 89 + (key - K::Numpad1);
  // The function keys come in two runs: F1 to F12 give 58 to 69, and F13 to F15 continue from 104,
  // so F14 gives 105.
  if (key >= K::F1 && key <= K::F12) return 58 + (key - K::F1);
  if (key >= K::F13 && key <= K::F15) return 104 + (key - K::F13);
  switch (key) {
    case K::Num0:
      return 39;
    case K::Numpad0:
      return 98;
    case K::Enter:
      return 40;
    case K::Escape:
      return 41;
    case K::Backspace:
      return 42;
    case K::Tab:
      return 43;
    case K::Space:
      return 44;
    case K::Hyphen:
      return 45;
    case K::Equal:
      return 46;
    case K::LBracket:
      return 47;
    case K::RBracket:
      return 48;
    case K::Backslash:
      return 49;
    case K::Semicolon:
      return 51;
    case K::Quote:
      return 52;
    case K::Tilde:
      return 53;
    case K::Comma:
      return 54;
    case K::Period:
      return 55;
    case K::Slash:
      return 56;
    case K::Pause:
      return 72;
    case K::Insert:
      return 73;
    case K::Home:
      return 74;
    case K::PageUp:
      return 75;
    case K::Delete:
      return 76;
    case K::End:
      return 77;
    case K::PageDown:
      return 78;
    case K::Right:
      return 79;
    case K::Left:
      return 80;
    case K::Down:
      return 81;
    case K::Up:
      return 82;
    case K::Divide:
      return 84;
    case K::Multiply:
      return 85;
    case K::Subtract:
      return 86;
    case K::Add:
      return 87;
    case K::Menu:
      return 101;
    case K::LControl:
      return 224;
    case K::LShift:
      return 225;
    case K::LAlt:
      return 226;
    case K::LSystem:
      return 227;
    case K::RControl:
      return 228;
    case K::RShift:
      return 229;
    case K::RAlt:
      return 230;
    case K::RSystem:
      return 231;
    default:
      return 0;
  }
}

namespace {

// One table row holds an X keysym with the name and scancode SDL reports for it; an empty name
// marks a key SDL numbers but does not name.
struct KeysymKey {
  unsigned long keysym;
  const char* name;
  int scancode;
};

// SDL's names and scancodes of these keys, as SDL 2.26 reports them under X (xvfb's evdev map).
constexpr std::array kKeysymKeys{
    KeysymKey{XK_Caps_Lock, "capslock", 57},
    KeysymKey{XK_Num_Lock, "numlock", 83},
    KeysymKey{XK_Scroll_Lock, "scrolllock", 71},
    KeysymKey{XK_Print, "printscreen", 70},
    KeysymKey{XK_Sys_Req, "printscreen", 70},
    KeysymKey{XK_KP_Decimal, "keypad .", 99},
    KeysymKey{XK_KP_Delete, "keypad .", 99},
    KeysymKey{XK_KP_Equal, "keypad =", 103},
    KeysymKey{XK_KP_Enter, "keypad enter", 88},
    KeysymKey{XK_Menu, "menu", 101},
    KeysymKey{XK_ISO_Level3_Shift, "right alt", 230},
    KeysymKey{XK_Mode_switch, "modeswitch", 257},
    KeysymKey{XK_less, "<", 100},  // the key between left shift and z (US keymap)
    KeysymKey{XK_Help, "help", 117},
    KeysymKey{XK_Cancel, "cancel", 155},
    KeysymKey{XK_Redo, "again", 121},
    KeysymKey{XK_Undo, "undo", 122},
    KeysymKey{XK_Find, "find", 126},
    KeysymKey{XK_Henkan, "", 138},
    KeysymKey{XK_Muhenkan, "", 139},
    KeysymKey{XK_Hiragana_Katakana, "", 136},
    KeysymKey{XF86XK_AudioRaiseVolume, "volumeup", 128},
    KeysymKey{XF86XK_AudioLowerVolume, "volumedown", 129},
    KeysymKey{XF86XK_AudioMute, "mute", 127},
    KeysymKey{XF86XK_AudioPlay, "audioplay", 261},
    KeysymKey{XF86XK_AudioNext, "audionext", 258},
    KeysymKey{XF86XK_AudioPrev, "audioprev", 259},
    KeysymKey{XF86XK_AudioStop, "audiostop", 260},
    KeysymKey{XF86XK_AudioMedia, "mediaselect", 263},
    KeysymKey{XF86XK_Sleep, "sleep", 282},
    KeysymKey{XF86XK_PowerOff, "power", 102},
    KeysymKey{XF86XK_Calculator, "calculator", 266},
    KeysymKey{XF86XK_Mail, "mail", 265},
    KeysymKey{XF86XK_WWW, "www", 264},
    KeysymKey{XF86XK_Back, "ac back", 270},
    KeysymKey{XF86XK_Forward, "ac forward", 271},
    KeysymKey{XF86XK_Search, "ac search", 268},
    KeysymKey{XF86XK_Favorites, "ac bookmarks", 274},
    KeysymKey{XF86XK_HomePage, "ac home", 269},
    KeysymKey{XF86XK_MyComputer, "computer", 267},
    KeysymKey{XF86XK_Eject, "eject", 281},
    KeysymKey{XF86XK_MonBrightnessUp, "brightnessup", 276},
    KeysymKey{XF86XK_MonBrightnessDown, "brightnessdown", 275},
    KeysymKey{XF86XK_KbdBrightnessUp, "kbdillumup", 280},
    KeysymKey{XF86XK_KbdBrightnessDown, "kbdillumdown", 279},
    KeysymKey{XF86XK_KbdLightOnOff, "kbdillumtoggle", 278},
    KeysymKey{XF86XK_Display, "displayswitch", 277},
    KeysymKey{XF86XK_Copy, "copy", 124},
    KeysymKey{XF86XK_Cut, "cut", 123},
    KeysymKey{XF86XK_Paste, "paste", 125},
};

}  // namespace

// A linear search over the fixed table returns the first row whose keysym matches. Several keysyms
// share a result: print and sys req both give "printscreen" with 70, and the keypad decimal and
// delete keysyms both give "keypad .".
std::optional<SdlKey> sdl_key_of_keysym(unsigned long keysym) {
  const auto* found = std::find_if(kKeysymKeys.begin(), kKeysymKeys.end(),
                                   [keysym](const KeysymKey& k) { return k.keysym == keysym; });
  if (found == kKeysymKeys.end()) return std::nullopt;
  // The row's name becomes the returned string, so the conversion keys still come back with their
  // scancodes and an empty name.
  return SdlKey{found->name, found->scancode};
}

}  // namespace durmalt::gl
