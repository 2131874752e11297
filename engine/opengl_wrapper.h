// The OpenGL backend: the engine's window, input, drawing and frame timing on SFML.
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

#include "background.h"
#include "errors.h"
#include "graphics_backend.h"
#include "opengl_utils/font_metrics.h"
#include "opengl_utils/image_drawing.h"
#include "opengl_utils/toolkit.h"
#include "sheet_drawing.h"
#include "spritemanager.h"
#include "tilemanager.h"
#include "window_options.h"

namespace durmalt::gl {
struct SdlKey;
}  // namespace durmalt::gl

namespace durmalt {

/// The second backend, drawing through OpenGL with SFML as its toolkit. It offers the whole
/// GraphicsBackend with the SDL2 backend's results (event strings, pixel placement, darkening,
/// status box), and besides it the toolkit-level operations of its own: the draw and close
/// handlers, the `running` flag, drawing a whole sheet image and drawing a named tile at a pixel
/// position.
///
/// Ownership: the window (opened by the constructor), the sheet images, their atlases and frame
/// lists, the background image and the font all belong to the backend. quit() (or the
/// destructor) releases them, the images before the window, and closes the window.
class DURMALT_OPENGL_API OpenGLWrapper final : public GraphicsBackend {
  // First: held from before the display is first asked until after the window has closed.
  gl::DisplayGuard display_;
  WindowOptions options_;  // as the window was opened

 public:
  static constexpr const char* kFontPath = "assets/decterm.ttf";  ///< the font, from the cwd
  static constexpr int kStatusFontSize = 20;                      ///< the status line's point size

  /// Opens the 800 x 600 window "My Game", registers on_draw and on_close with it and loads the
  /// status font assets/decterm.ttf. Throws std::runtime_error "cannot open the OpenGL window:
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
  /// The user asked to close the window: `running` becomes false for good. Called by the
  /// toolkit's event dispatch only.
  void on_close();

  /// Ticks the toolkit clock and dispatches every pending event. Returns "QUIT" once the window
  /// has been closed (on that call and every later one); otherwise the first key press, key
  /// release or mouse motion of the batch as "keydown:<key>", "keyup:<key>" (the key's SDL name,
  /// lower-cased; "" for a key SDL has no name for) or "MOUSEMOTION:<x>:<y>"; otherwise nothing.
  /// The rest of the batch gets no string, but every key, text, mouse, wheel, resize, focus and
  /// close event of it is kept in input_events(), in arrival order. As in the SDL2 backend, the
  /// pointer entering the window is a motion to where it entered, and a resize is reported only
  /// when the size changes (none at start).
  std::optional<std::string> handle_events() override;

  using GraphicsBackend::clear_screen;
  /// Sets the GL clear colour to the channels / 255.0 and clears the window with it.
  void clear_screen(Color color) override;
  /// Swaps the window's buffers.
  void present_renderer() override;
  /// Releases the background, the images, the sheets and the font, in this order, then closes
  /// the window (window.exit_requested() becomes true). A second call does nothing; nothing but
  /// the destructor may follow it.
  void quit() override;

  /// A path ending in ".json" is an animated sheet: its frame list, the image being the path with
  /// every ".json" replaced by ".png". Any other path is a sheet image whose atlas is the path
  /// with every ".png" replaced by ".xml" (as load_tilesheet). Loading a name again replaces the
  /// earlier sheet of that kind. Throws LoadError naming the file that cannot be used; nothing is
  /// replaced then.
  void load_spritesheet(const std::string& name, const std::string& path) override;
  void load_tilesheet(const std::string& name, const std::string& path) override;

  using GraphicsBackend::render_sprite;
  /// Draws the whole image of the sheet `name` with its top-left corner at pixel (x, y): an image
  /// sheet first, else an animated sheet's image. Nothing for an unknown name.
  void render_sprite(const std::string& name, int x, int y);
  int render_sprite(const std::string& name, int x, int y, int frame, double occlusion) override;

  /// Draws the tile `tile_name` of the image sheet `spritesheet_name` with its top-left corner at
  /// pixel (x, y), unscaled. Nothing for an unknown sheet or a tile its atlas lacks.
  void render_tile(const std::string& spritesheet_name, const std::string& tile_name, int x, int y);
  void render_tile(const std::string& spritesheet_name, const MapCell& cell, int x, int y) override;
  void render_cell_tile(const std::string& spritesheet_name, const MapCell& cell,
                        CellPos at) override;

  /// Pictures every cell's tile as the SDL2 backend does, on a black image of surface_width x
  /// surface_height, of which only the part that the window shows is made (from its top-left
  /// corner; see BackgroundPlan) and only the cells whose tiles reach that part are drawn. An
  /// unknown sheet changes nothing. Throws std::runtime_error when the image cannot be made.
  void create_background(const Map& map, const std::string& spritesheet_name) override;
  /// As the SDL2 backend's: a window that has grown beyond the part kept gets the part for its
  /// new size first, so the background covers the window at any size.
  void render_background() override;
  CellPos draw_cursor() override;
  void update_status(const std::string& text) override;
  void save_screenshot(const std::string& path) override;

  // GUI primitives of GraphicsBackend (see gui.h), with the SDL2 backend's text metrics.
  // Point sizes 10..69, as the SDL2 backend's.

  /// The window's drawable size.
  std::pair<int, int> window_size() const override;
  void draw_box(const Rect& area, std::optional<Color> outline, std::optional<Color> fill) override;
  std::pair<int, int> text_size(const std::string& text, int point_size) const override;
  void draw_label(const std::string& text, int point_size, ScreenPos top_left,
                  Color color) override;

  // Images for tile maps (ImageCanvas), drawn into the window.

  ImageId load_image_file(const std::string& path, std::optional<Color> trans) override;
  std::pair<int, int> image_size(ImageId image) const override { return images_.size(image); }
  void draw_image_rect(ImageId image, const Rect& source, const RectF& dest, ImageFlip flip,
                       double opacity) override;
  void draw_tinted_image_rect(ImageId image, const Rect& source, const RectF& dest, ImageFlip flip,
                              double opacity, Color tint) override;
  bool read_image(ImageId image, PixelBuffer& out) const override {
    return images_.read(image, out);
  }
  ImageId image_from_pixels(const PixelBuffer& pixels, ImageId reuse) override;
  /// The window's size.
  std::pair<int, int> canvas_size() const override;
  /// Offscreen render textures in the window's context.
  ImageId create_target(int width, int height) override;
  void draw_into(ImageId target) override;
  void clear_target(ImageId target) override;
  bool read_target(ImageId target, PixelBuffer& out) override;
  void copy_image_rect(ImageId image, const Rect& source, const RectF& dest) override;
  void free_target(ImageId target) override;

  std::uint64_t get_perf_counter() override;
  double get_frame_time(std::uint64_t perf_counter) override;
  void delay_frame(double frame_time, int target) override;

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
  std::unordered_map<std::string, sf::Texture> spritesheets;
  /// The atlases of the image sheets, under the same names.
  std::unordered_map<std::string, TileManager> tile_managers;
  /// Animated sheets: name to frame list, and name to image.
  std::unordered_map<std::string, SpriteManager> sprite_managers;
  std::unordered_map<std::string, sf::Texture> sprite_images;  ///< animated sheets' images
  /// Width of the background image as the map covers it (the image kept is cut to the window);
  /// 0 until the first create_background.
  int surface_width = 0;
  int surface_height = 0;  ///< height of the background image, as surface_width

 private:
  OpenGLWrapper(const WindowOptions& checked, int);
  int text_width(const std::string& text, int point_size) const;
  const gl::FontMetrics& metrics(int point_size) const;

  std::string font_file_;
  mutable std::unordered_map<int, gl::FontMetrics> metrics_;  // by point size, read once
  void keep_typed(const sf::Event& event, const gl::SdlKey& key);

  bool resizable_ = false;  // the window may change its size (resizable or fullscreen)
  std::array<bool, sf::Keyboard::KeyCount> keys_down_{};  // for the repeat flag
  ClickCounter clicks_;

  // Copies the sheet rectangle of `copy` from `image`, modulated by its shade.
  void copy_sheet_rect(const sf::Texture& image, const SheetCopy& copy);
  // Makes the part of background_plan_ for an area of area_w x area_h the background image.
  void build_background(int area_w, int area_h);
  std::optional<BackgroundPlan> background_plan_;  // what create_background was given last
  std::unique_ptr<sf::RenderTexture> background_;
  gl::TargetImages images_;
  std::string font_bytes_;  // the font file; font_ reads from it while it lives, so declared first
  sf::Font font_;
  gl::FontMetrics font_metrics_;
};

}  // namespace durmalt
