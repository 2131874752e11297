// The SDL2 backend: the driver of the drawing core on SDL2 (window, renderer, input, timing).
#pragma once

#include <durmalt/config.h>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "backend_core.h"
#include "errors.h"
#include "sdl2_utils/gui.h"
#include "sdl2_utils/image_drawing.h"
#include "sdl2_utils/sdl_ptr.h"
#include "sdl2_utils/texture_factory.h"
#include "window_options.h"

namespace durmalt {

/// A texture's colour modulation (red, green, blue), as saved by apply_texture_color_mdod.
struct DURMALT_SDL2_API ColorMod {
  Uint8 r = 255;  ///< red factor, 255 = unchanged
  Uint8 g = 255;  ///< green factor, 255 = unchanged
  Uint8 b = 255;  ///< blue factor, 255 = unchanged
  /// Equal when all three factors are.
  friend bool operator==(const ColorMod&, const ColorMod&) = default;
};

/// The SDL2 backend: the driver of BackendCore on SDL2's renderer and SDL2_ttf. Construction
/// starts SDL (video and events), opens the window (by default the 800 x 600 window "My Game"
/// with a hardware-accelerated renderer, no vertical sync; see WindowOptions) and opens the font
/// at the 60 point sizes 10..69. It owns every SDL object it makes; quit() (or the destructor)
/// releases them and shuts SDL2_ttf and SDL down.
///
/// Implemented here: the window, SDL's events as typed events (key names are SDL's own),
/// SDL's performance counter and SDL_Delay, sheet images as a surface (the source of the
/// background's blits) and a texture (the source of drawing) held by the sheet's manager, the
/// background as one texture, lines, boxes and SDL2_ttf texts, screenshots by reading the
/// renderer back, and ImageCanvas on the renderer's textures. Everything the operations decide
/// is BackendCore's. Besides GraphicsBackend: SDL2Gui's dialogs and buttons, load_sprite and
/// apply_texture_color_mdod. Missing: nothing of GraphicsBackend; SDL's software renderer keeps
/// no target images (create_target answers -1).
///
/// What the driver adds to the core's operations: a window-size event sets view_size and
/// target_size before it is read. A sheet image must be a regular file of at most
/// detail::kMaxDataFileBytes; a PNG larger than the renderer's largest texture is refused from
/// its header, before decoding, and the decoder's own complaints go into the one LoadError
/// message, not to stderr. The background is assembled with SDL's software blitter into one
/// texture (background_texture, background_width x background_height); std::runtime_error when
/// SDL cannot make it. save_screenshot reads the current render target (the window, or a texture
/// made the target) and writes a 24-bit PNG file.
///
/// The text, box and dialog drawing comes from SDL2Gui; the view it centres on is target_size
/// (the IsometricGeometry fields `width` and `height` are the grid's, not the view's).
///
/// Positions are window pixels unless a comment says cells; the background and the fonts are
/// owned here, the sheets' images by their managers, and every raw SDL pointer handed out stays
/// owned by the backend.
///
/// Tile placement: render_tile puts a tile's left edge at its cell's iso_transform x and its
/// bottom edge cell_size/2 below the cell's iso_transform y; create_background puts a tile's
/// right edge at x + cell_size and its bottom edge at y + cell_size, where draw_cursor and the
/// sprites show the cell. For tiles as wide as a cell the two differ by cell_size/2 straight
/// down, which is one step along both axes: render_tile given (x + 1, y + 1) draws the tile of
/// cell (x, y) where the background would.
///
/// Single-threaded: every call, construction included, must come from the same thread.
class DURMALT_SDL2_API SDL2Wrapper final : public BackendCore, public SDL2Gui<SDL2Wrapper> {
 public:
  /// Opens the backend with the font "assets/decterm.ttf" relative to the working directory, or,
  /// when there is none, the installed package's copy (library_font_file()).
  SDL2Wrapper();
  /// Opens the backend with the TrueType font at `font_file`.
  ///
  /// Throws std::runtime_error when SDL cannot start (no display), or the window or the
  /// renderer cannot be made, and LoadError(font_file, ...) when the font cannot be opened.
  /// Whatever was set up before the failure is released again, SDL shut down included.
  explicit SDL2Wrapper(const std::string& font_file);
  /// Opens the backend with the window that `options` describe (see WindowOptions): its title,
  /// size (clamped to the display's usable area), resizing, fullscreen, vertical sync, font
  /// (default_font_file() when empty) and renderer (software when asked, else accelerated with
  /// a fall-back to software). view_size and target_size are the window's size as opened, and
  /// follow every resize that handle_events() drains.
  ///
  /// Throws std::invalid_argument for a width or height below 1, and otherwise fails as the
  /// constructor taking a font file.
  explicit SDL2Wrapper(const WindowOptions& options);
  ~SDL2Wrapper() override;
  SDL2Wrapper(const SDL2Wrapper&) = delete;
  SDL2Wrapper& operator=(const SDL2Wrapper&) = delete;

  using BackendCore::clear_screen;
  using BackendCore::render_sprite;
  using BackendCore::update_status;

  /// The rectangle of tile `name` in the tile sheet `spritesheet`; nothing when the sheet or the
  /// tile is unknown.
  std::optional<Rect> load_sprite(const std::string& spritesheet, const std::string& name) const;
  /// Sets the texture's colour modulation to (m, m, m) with m = shade_level(occlusion): 255 *
  /// (1 - occlusion) truncated, clamped to 0..255, 0 for NaN. Returns the modulation it had. The
  /// caller puts it back after its one copy.
  ColorMod apply_texture_color_mdod(SDL_Texture* texture, double occlusion);

  /// target_size: where texts and dialogs are laid out.
  std::pair<int, int> window_size() const override { return target_size; }

  // What SDL2Gui needs of its host beyond the fields below.

  /// (width, height) of an image in pixels.
  std::pair<int, int> get_image_size(SDL_Texture* image) const;
  /// Copies `image` unscaled with its top-left corner at (x, y); `tag` does not change it.
  void draw_image(int x, int y, SDL_Texture* image, const std::string& tag);

  // Fields. Declaration order is the reverse of destruction order: textures go before the
  // renderer, the renderer before the window, fonts before TTF_Quit, all before SDL_Quit. The
  // sheet tables (tile_managers, sprite_managers) live in BackendCore and are emptied by quit(),
  // which the destructor calls first. cell_size, view_offset_x/y and cursor live in the bases.

  SdlInitGuard sdl_guard;                     ///< SDL_Init(VIDEO | EVENTS) .. SDL_Quit
  std::pair<int, int> view_size{800, 600};    ///< the window's size
  std::pair<int, int> target_size{800, 600};  ///< where texts and dialogs are centred
  int background_width = 0;   ///< the part of the background kept in background_texture: at
  int background_height = 0;  ///< most the window's width and height (or the display's)
  WindowPtr window;           ///< the one window, "My Game", 800 x 600; owned, released by quit()
  RendererPtr renderer;       ///< the window's renderer; every drawing call goes through it; owned
  TextureFactory factory;     ///< makes textures on `renderer`; the caller owns each
  TtfInitGuard ttf_guard;     ///< TTF_Init .. TTF_Quit, around the fonts
  FontTable fonts;            ///< the font at point sizes 10..69, opened once
  TexturePtr background_texture;  ///< absent until create_background
  RendererImages images;          ///< the images of load_image_file, on `renderer`
  int w_offset = 0;  ///< the view's offset for the GUI, pixels: shifts the dialog's image left
  int h_offset = 0;  ///< and up, and get_view_center right and down
  ButtonCoords button_cursor{0, 0};  ///< the highlighted button

 private:
  friend class SdlDriver;
  static WindowOptions font_options(const std::string& font_file);
  // The renderer's output size, at least view_size.
  std::pair<int, int> output_size() const;
  bool resizable_ = false;  // the window may change its size (resizable or fullscreen)
  // The pixels of the surface that the background is assembled on, kept from one rebuild to the
  // next: a new window-sized allocation at every rebuild is fresh memory from the system, whose
  // page faults cost several times the blits.
  std::vector<std::uint32_t> background_pixels_;
};

}  // namespace durmalt
