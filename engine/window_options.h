// What a game asks of its window, for both backends. Free of any toolkit.
#pragma once

#include <durmalt/config.h>

#include <string>

#include "data_folder.h"

namespace durmalt {

/// The window a backend opens. The default options give the 800 x 600 window "My Game", not
/// resizable, windowed, without vertical sync, drawing with the GPU, with the library's font.
///
///     durmalt::WindowOptions options;
///     options.title = "Walker";
///     options.width = 1024;
///     options.height = 768;
///     options.resizable = true;
///     durmalt::SDL2Wrapper backend(options);
///
/// Size: width and height must be at least 1; a backend given 0 or less throws
/// std::invalid_argument naming the field. A size larger than the display's usable area is
/// clamped to the display (the window opens as large as the display allows), so a game made on a
/// large screen still opens on a small one.
struct DURMALT_CORE_API WindowOptions {
  std::string title = "My Game";  ///< the window's caption (UTF-8)
  int width = 800;                ///< the drawable area's width in pixels, >= 1
  int height = 600;               ///< the drawable area's height in pixels, >= 1
  /// Whether the user may resize the window. Each new size arrives as a WindowResizeEvent; the
  /// backend's view (what the background, texts and dialogs fill or centre on) follows it.
  bool resizable = false;
  /// Fullscreen at the display's desktop resolution ("borderless fullscreen"); width and height
  /// are then the size the window returns to if the game leaves fullscreen.
  bool fullscreen = false;
  /// Wait for the display's vertical refresh when presenting (no tearing; the frame rate is then
  /// at most the display's refresh rate).
  bool vsync = false;
  /// The TrueType font for texts and the status line. Empty: default_font_file().
  std::string font_file;
  /// Draw without the GPU (SDL2: the software renderer; OpenGL: Mesa's software rasteriser,
  /// LIBGL_ALWAYS_SOFTWARE, which must be asked for before the first window). For machines
  /// without a working GPU driver, and for pictures that are the same on every machine.
  bool software_rendering = false;
};

/// The font a backend opens when WindowOptions::font_file is empty, found in this order:
///  1. "assets/decterm.ttf" in the working folder, where the demo and older games keep it;
///  2. the library's own copy, decterm.ttf in installed_data_dir() (found relative to the
///     installation, wherever it was installed or moved to);
///  3. the monospace font that fontconfig's `fc-match` names, when fontconfig is installed.
/// Returns "assets/decterm.ttf" when none of them exists, so that the backend's error names the
/// file that the library looked for first. Never throws.
DURMALT_CORE_API std::string default_font_file();

/// The first two steps of default_font_file() alone: "assets/decterm.ttf" in the working folder,
/// else the library's installed copy; "assets/decterm.ttf" when neither exists. Never a system
/// font: this is the font of a backend opened without options, whose game either ships the font
/// in assets/ or runs against an installed durmalt, and fails naming assets/decterm.ttf
/// otherwise. Never throws.
DURMALT_CORE_API std::string library_font_file();

/// Throws std::invalid_argument ("window width must be at least 1, not 0") when the options'
/// size is not usable. Both backends call it before opening anything.
DURMALT_CORE_API void check_window_options(const WindowOptions& options);

}  // namespace durmalt
