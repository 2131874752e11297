// The OpenGL backend: the driver of the drawing core on SFML (window, input, timing, drawing).
#pragma once

#include <durmalt/config.h>

#include <SFML/Graphics.hpp>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "backend_core.h"
#include "errors.h"
#include "opengl_utils/font_metrics.h"
#include "opengl_utils/image_drawing.h"
#include "opengl_utils/toolkit.h"
#include "window_options.h"

namespace durmalt::gl {
struct SdlKey;
}  // namespace durmalt::gl

namespace durmalt {

/// The second backend: the driver of BackendCore on OpenGL, with SFML as its toolkit. It offers
/// the whole GraphicsBackend with the SDL2 backend's results (event strings, pixel placement,
/// darkening, status box), since everything the operations decide is BackendCore's, and besides
/// it the toolkit-level operations of its own: the draw and close handlers, the `running` flag,
/// drawing a whole sheet image and drawing a named tile at a pixel position.
///
/// Implemented here: the window, SFML's events as typed events with SDL's key names (read from
/// the X server beside SFML), the steady clock and sf::sleep, sheet images and the background as
/// textures, lines as their pixels (those of SDL2's renderer), boxes, texts with SDL2_ttf's
/// metrics, screenshots by reading the window back, and ImageCanvas with offscreen targets.
/// Missing: nothing of GraphicsBackend.
///
/// What the driver adds to the core's operations: once the window has been closed,
/// handle_events() reports "QUIT" at every call. A key SDL has no name for is named "". As in
/// the SDL2 backend, the pointer entering the window is a motion to where it entered, and a
/// resize is reported only when the size changes (none at start); after a resize one drawing
/// unit stays one window pixel.
///
/// Ownership: the window (opened by the constructor), the sheet images, their atlases and frame
/// lists, the background image and the font all belong to the backend. quit() (or the
/// destructor) releases them, the images before the window, and closes the window.
class DURMALT_OPENGL_API OpenGLWrapper final : public BackendCore {
  // First: held from before the display is first asked until after the window has closed.
  gl::DisplayGuard display_;
  WindowOptions options_;  // as the window was opened

 public:
  static constexpr const char* kFontPath = "assets/decterm.ttf";  ///< the font, from the cwd
  static constexpr int kStatusFontSize = 20;                      ///< the status line's point size

  /// Opens the 800 x 600 window "My Game", registers on_draw and on_close with it and loads the
  /// status font assets/decterm.ttf (or the installed package's copy when the working directory
  /// has none: library_font_file()). Throws std::runtime_error "cannot open the OpenGL window:
  /// ..." without a display or GL context, LoadError naming the font when it cannot be loaded.
  OpenGLWrapper();
  /// Opens the window that `options` describe (see WindowOptions): its title, size (clamped to
  /// the desktop), resizing, fullscreen, vertical sync, font (default_font_file() when empty)
  /// and, with software_rendering, Mesa's software rasteriser (LIBGL_ALWAYS_SOFTWARE is set for
  /// the process; it takes effect only when no OpenGL context existed before). After a resize
  /// one drawing unit stays one window pixel. Throws std::invalid_argument for a width or height
  /// below 1, and otherwise fails as the default constructor.
  explicit OpenGLWrapper(const WindowOptions& options);
  ~OpenGLWrapper() override;
  OpenGLWrapper(const OpenGLWrapper&) = delete;
  OpenGLWrapper& operator=(const OpenGLWrapper&) = delete;

  /// The window is to be drawn: clears it. Called by the toolkit's event dispatch only.
  void on_draw();
  /// The user asked to close the window: `running` becomes false for good, and handle_events()
  /// reports "QUIT" from then on. Called by the toolkit's event dispatch only.
  void on_close();

  /// A path ending in ".json" is an animated sheet: its frame list, the image being the path with
  /// every ".json" replaced by ".png". Any other path is a sheet image whose atlas is the path
  /// with every ".png" replaced by ".xml" (as load_tilesheet). Loading a name again replaces the
  /// earlier sheet of that kind. Throws LoadError naming the file that cannot be used; nothing is
  /// replaced then.
  void load_spritesheet(const std::string& name, const std::string& path) override;

  using BackendCore::render_sprite;
  /// Draws the whole image of the sheet `name` with its top-left corner at pixel (x, y): an image
  /// sheet first, else an animated sheet's image. Nothing for an unknown name.
  void render_sprite(const std::string& name, int x, int y);

  using BackendCore::render_tile;
  /// Draws the tile `tile_name` of the image sheet `spritesheet_name` with its top-left corner at
  /// pixel (x, y), unscaled. Nothing for an unknown sheet or a tile its atlas lacks.
  void render_tile(const std::string& spritesheet_name, const std::string& tile_name, int x, int y);

  /// `path` with every ".png" replaced by ".xml": the atlas beside a sheet image.
  static std::string atlas_path(const std::string& image_path);
  /// `path` with every ".json" replaced by ".png": the image beside a frame list.
  static std::string frame_image_path(const std::string& json_path);

  /// The status box of update_status for `text`: (3, 3, tw + 10, th + 4), where tw x th is the
  /// size of the rendered text (th being the font's line height).
  Rect status_box(const std::string& text) const;

  gl::GlWindow window;  ///< the one window; owned, closed by the destructor
  /// True from construction; false once the close notification has been handled.
  bool running = true;
  /// Image sheets (load_tilesheet, or load_spritesheet of a non-".json" path): name to image.
  /// Their atlases are tile_managers, under the same names.
  std::unordered_map<std::string, sf::Texture> spritesheets;
  std::unordered_map<std::string, sf::Texture> sprite_images;  ///< animated sheets' images

 private:
  friend class GlDriver;
  OpenGLWrapper(const WindowOptions& checked, int);
  int text_width(const std::string& text, int point_size) const;
  const gl::FontMetrics& metrics(int point_size) const;

  std::string font_file_;
  mutable std::unordered_map<int, gl::FontMetrics> metrics_;  // by point size, read once
  void keep_typed(const sf::Event& event, const gl::SdlKey& key, std::vector<InputEvent>& out);

  bool resizable_ = false;  // the window may change its size (resizable or fullscreen)
  std::array<bool, sf::Keyboard::KeyCount> keys_down_{};  // for the repeat flag
  ClickCounter clicks_;

  std::unique_ptr<sf::RenderTexture> background_;
  sf::Texture pending_sheet_;  // loaded by load_sheet_image, not filed yet
  gl::TargetImages images_;
  std::string font_bytes_;  // the font file; font_ reads from it while it lives, so declared first
  sf::Font font_;
  gl::FontMetrics font_metrics_;
};

}  // namespace durmalt
