#include "opengl_utils/key_names.h"

namespace durmalt::gl {

std::string sdl_key_name(sf::Keyboard::Key key) {
  using K = sf::Keyboard;
  if (key >= K::A && key <= K::Z) return std::string(1, static_cast<char>('a' + (key - K::A)));
  if (key >= K::Num0 && key <= K::Num9) {
    return std::string(1, static_cast<char>('0' + (key - K::Num0)));
  }
  if (key >= K::Numpad0 && key <= K::Numpad9) {
    return "keypad " + std::string(1, static_cast<char>('0' + (key - K::Numpad0)));
  }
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
      return "application";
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
      return "";
  }
}

}  // namespace durmalt::gl
