// Key names of the OpenGL backend's event strings.
#pragma once

#include <durmalt/config.h>

#include <SFML/Window/Keyboard.hpp>
#include <string>

namespace durmalt::gl {

/// The name that SDL2 gives the same key (SDL_GetKeyName of its key code), lower-cased, so that
/// both backends produce the same event strings and one set of key bindings serves both: Up gives
/// "up", LShift "left shift", Numpad1 "keypad 1", A "a", Num1 "1", Enter "return". A key without
/// an SDL counterpart gives "".
DURMALT_OPENGL_API std::string sdl_key_name(sf::Keyboard::Key key);

/// The key's USB HID usage id, as SDL numbers its scancodes (A 4, Return 40, Up 82, left shift
/// 225), for a US layout; 0 for a key without one.
int hid_scancode(sf::Keyboard::Key key);

}  // namespace durmalt::gl
