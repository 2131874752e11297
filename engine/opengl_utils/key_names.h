// Key names of the OpenGL backend's event strings.
#pragma once

#include <durmalt/config.h>

#include <SFML/Window/Keyboard.hpp>
#include <optional>
#include <string>

namespace durmalt::gl {

/// The name that SDL2 gives the same key (SDL_GetKeyName of its key code), lower-cased, so that
/// both backends produce the same event strings and one set of key bindings serves both: Up gives
/// "up", LShift "left shift", Numpad1 "keypad 1", A "a", Num1 "1", Enter "return". A key without
/// an SDL counterpart gives "". Menu gives SDL's name of its scancode, "application"; the
/// backend names it from its X keysym, "menu", as SDL does (sdl_key_of_keysym).
DURMALT_OPENGL_API std::string sdl_key_name(sf::Keyboard::Key key);

/// A key as SDL2 reports it: its name (SDL_GetKeyName, lower-cased) and scancode.
struct SdlKey {
  std::string name;  ///< lower-cased; "" for a key SDL does not name
  int scancode = 0;  ///< USB HID usage id, as SDL numbers its scancodes
};

/// The key SDL2 reports for a key whose unshifted X keysym is `keysym`, for the keys SFML's key
/// codes lack or do not tell apart: the lock keys, print screen, pause's neighbours, keypad
/// enter, "." and "=", menu, AltGr and the mode switch, the volume, media, browser and brightness
/// keys, the key beside left shift ("<") and the Japanese conversion keys SDL leaves unnamed.
/// Checked against SDL 2.26 under X with its evdev key map. Nothing for any other keysym: SFML's
/// key code names those.
DURMALT_OPENGL_API std::optional<SdlKey> sdl_key_of_keysym(unsigned long keysym);

/// The key's USB HID usage id, as SDL numbers its scancodes (A 4, Return 40, Up 82, left shift
/// 225), for a US layout; 0 for a key without one.
int hid_scancode(sf::Keyboard::Key key);

}  // namespace durmalt::gl
