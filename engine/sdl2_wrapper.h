// The SDL2 backend: window, renderer, input, frame timing, sheets, background and cursor.
#pragma once

#include <durmalt/config.h>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "background.h"
#include "errors.h"
#include "graphics_backend.h"
#include "sdl2_utils/gui.h"
#include "sdl2_utils/image_drawing.h"
#include "sdl2_utils/sdl_ptr.h"
#include "sdl2_utils/texture_factory.h"
#include "sheet_drawing.h"
#include "spritemanager.h"
#include "tilemanager.h"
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

/// The SDL2 backend. Construction starts SDL (video and events), opens the window (by default
/// the 800 x 600 window "My Game" with a hardware-accelerated renderer, no vertical sync; see
/// WindowOptions) and opens the font at the 60 point sizes 10..69. It owns every SDL object it
/// makes; quit() (or the destructor) releases them and shuts SDL2_ttf and SDL down.
///
/// The text, box and dialog drawing comes from SDL2Gui; the view it centres on is target_size
/// (the IsometricGeometry fields `width` and `height` are the grid's, not the view's).
///
/// Operations without a comment here do what GraphicsBackend says of them. Positions are window
/// pixels unless a comment says cells; the sheet tables, the background and the fonts are owned
/// here, and every raw SDL pointer handed out stays owned by the backend.
///
/// Tile placement: render_tile puts a tile's left edge at its cell's iso_transform x and its
/// bottom edge cell_size/2 below the cell's iso_transform y; create_background puts a tile's
/// right edge at x + cell_size and its bottom edge at y + cell_size, where draw_cursor and the
/// sprites show the cell. For tiles as wide as a cell the two differ by cell_size/2 straight
/// down, which is one step along both axes: render_tile given (x + 1, y + 1) draws the tile of
/// cell (x, y) where the background would.
///
/// Single-threaded: every call, construction included, must come from the same thread.
class DURMALT_SDL2_API SDL2Wrapper final : public GraphicsBackend, public SDL2Gui<SDL2Wrapper> {
 public:
  /// Opens the backend with the font "assets/decterm.ttf" relative to the working directory.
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

  using GraphicsBackend::clear_screen;
  using GraphicsBackend::render_sprite;

  // Window, input and frame timing.

  /// Drains SDL's queue. Returns "QUIT" when a quit request is anywhere in it (a close
  /// outranks the input of the same frame); otherwise the first key or mouse-motion event as an
  /// event string, or nothing. Key strings are "keydown:"/"keyup:" and SDL's key name,
  /// lower-cased as a whole; "MOUSEMOTION:<x>:<y>" is not lower-cased. No other event gets a
  /// string, but every key, text, mouse, wheel, window-size, focus and quit event of the queue
  /// is kept in input_events(), in arrival order. A window-size event also sets view_size and
  /// target_size.
  std::optional<std::string> handle_events() override;
  void clear_screen(Color color) override;
  void present_renderer() override;
  std::uint64_t get_perf_counter() override;
  double get_frame_time(std::uint64_t perf_counter) override;
  void delay_frame(double frame_time, int target) override;
  /// Releases the background, the sheets, the fonts, the renderer and the window, in this
  /// order, then shuts SDL2_ttf and SDL down. A second call does nothing; nothing but the
  /// destructor may follow it.
  void quit() override;

  // Sheets, tiles, sprites, background and cursor.

  /// Loads the image at `path` and its atlas (every ".png" of `path` replaced by ".xml") as the
  /// tile sheet `name`, replacing (and releasing) a sheet of that name. Throws LoadError naming
  /// the image when it cannot be loaded, and the atlas's LoadError when that cannot be used; a
  /// failed load leaves the tables as they were. The image must be a regular file of at most
  /// detail::kMaxDataFileBytes; a PNG larger than the renderer's largest texture is refused from
  /// its header, before decoding; the decoder's own complaints go into the one message, not to
  /// stderr. Tiles that reach outside the image are kept, with one warning line on stderr.
  void load_tilesheet(const std::string& name, const std::string& path) override;
  /// Loads the image (every ".json" of `path` replaced by ".png"), then the frame list at
  /// `path`, as the sprite sheet `name`, replacing a sheet of that name. Errors, checks and the
  /// warning (for frame squares outside the image) as load_tilesheet.
  void load_spritesheet(const std::string& name, const std::string& path) override;
  /// The rectangle of tile `name` in the tile sheet `spritesheet`; nothing when the sheet or the
  /// tile is unknown.
  std::optional<Rect> load_sprite(const std::string& spritesheet, const std::string& name) const;
  /// Sets the texture's colour modulation to (m, m, m) with m = shade_level(occlusion): 255 *
  /// (1 - occlusion) truncated, clamped to 0..255, 0 for NaN. Returns the modulation it had. The
  /// caller puts it back after its one copy.
  ColorMod apply_texture_color_mdod(SDL_Texture* texture, double occlusion);
  int render_sprite(const std::string& name, int x, int y, int frame, double occlusion) override;
  void render_tile(const std::string& spritesheet_name, const MapCell& cell, int x, int y) override;
  void render_cell_tile(const std::string& spritesheet_name, const MapCell& cell,
                        CellPos at) override;
  /// Pictures every cell's tile at the current view offsets on a black background of
  /// surface_width x surface_height = round(cell_size * columns * sqrt 2) x
  /// round(cell_size / 2 * rows * sqrt 2) pixels (columns of the first row), makes it the
  /// background texture and releases the old one. Only the part of it that the window can show
  /// is made (background_width x background_height, from its top-left corner; see
  /// BackgroundPlan), and only the cells whose tiles reach that part are blitted, so the cost
  /// stays that of one window whatever the map's size. A map without rows or columns leaves no
  /// background. An unknown sheet changes nothing. Throws std::runtime_error when SDL cannot
  /// make the image.
  void create_background(const Map& map, const std::string& spritesheet_name) override;
  /// Copies the background unscaled to the window's top-left corner; nothing when there is none.
  /// When the window has grown beyond the part kept, the part for its new size is made first
  /// (from the map, sheet and view that create_background was given), so that the background
  /// covers the window at any size as the whole background would.
  void render_background() override;
  /// Outlines in red the cell under `cursor`, found from the pointer shifted by the view
  /// offsets (x + view_offset_x, y - view_offset_y) through inv_iso_transform, and returns it.
  /// The outline is the cell's diamond centred cell_size/2 right of and below its
  /// iso_transform point, where the background and the sprites show the cell. A shifted
  /// coordinate beyond the int range is taken at the range's end (see pointer_cell); an outline
  /// wholly outside the drawing target is not drawn.
  CellPos draw_cursor() override;
  /// Reads the current render target (the window, or a texture made the target) and writes it
  /// as a 24-bit PNG file.
  void save_screenshot(const std::string& path) override;

  // GUI primitives of GraphicsBackend (see gui.h). Point sizes 10..69, as the font table.

  /// target_size.
  std::pair<int, int> window_size() const override { return target_size; }
  void draw_box(const Rect& area, std::optional<Color> outline, std::optional<Color> fill) override;
  std::pair<int, int> text_size(const std::string& text, int point_size) const override;
  void draw_label(const std::string& text, int point_size, ScreenPos top_left,
                  Color color) override;

  // Images for tile maps (ImageCanvas): textures on the window's renderer, released by quit().

  ImageId load_image_file(const std::string& path, std::optional<Color> trans) override;
  std::pair<int, int> image_size(ImageId image) const override { return images.size(image); }
  void draw_image_rect(ImageId image, const Rect& source, const RectF& dest, ImageFlip flip,
                       double opacity) override;
  void draw_tinted_image_rect(ImageId image, const Rect& source, const RectF& dest, ImageFlip flip,
                              double opacity, Color tint) override;
  bool read_image(ImageId image, PixelBuffer& out) const override {
    return images.read(image, out);
  }
  ImageId image_from_pixels(const PixelBuffer& pixels, ImageId reuse) override;
  /// The renderer's output size (the window's, or a texture's while it is the target).
  std::pair<int, int> canvas_size() const override;
  /// Render-target textures of the renderer; -1 from SDL's software renderer.
  ImageId create_target(int width, int height) override;
  void draw_into(ImageId target) override;
  void clear_target(ImageId target) override;
  bool read_target(ImageId target, PixelBuffer& out) override;
  void copy_image_rect(ImageId image, const Rect& source, const RectF& dest) override;
  void free_target(ImageId target) override;

  // What SDL2Gui needs of its host beyond the fields below.

  void update_status(const std::string& text) override { SDL2Gui::update_status(text); }
  /// (width, height) of an image in pixels.
  std::pair<int, int> get_image_size(SDL_Texture* image) const;
  /// Copies `image` unscaled with its top-left corner at (x, y); `tag` does not change it.
  void draw_image(int x, int y, SDL_Texture* image, const std::string& tag);

  // Fields. Declaration order is the reverse of destruction order: textures go before the
  // renderer, the renderer before the window, fonts before TTF_Quit, all before SDL_Quit.
  // cell_size, view_offset_x/y and cursor live in the bases.

  SdlInitGuard sdl_guard;                     ///< SDL_Init(VIDEO | EVENTS) .. SDL_Quit
  std::pair<int, int> view_size{800, 600};    ///< the window's size
  std::pair<int, int> target_size{800, 600};  ///< where texts and dialogs are centred
  int surface_width = 0;                      ///< the background's width in pixels
  int surface_height = 0;                     ///< the background's height in pixels
  int background_width = 0;   ///< the part of it kept in background_texture: at most the window's
  int background_height = 0;  ///< width and height
  WindowPtr window;           ///< the one window, "My Game", 800 x 600; owned, released by quit()
  RendererPtr renderer;       ///< the window's renderer; every drawing call goes through it; owned
  std::unordered_map<std::string, TileManager> tile_managers;      ///< by sheet name
  std::unordered_map<std::string, SpriteManager> sprite_managers;  ///< by sheet name
  TextureFactory factory;         ///< makes textures on `renderer`; the caller owns each
  TtfInitGuard ttf_guard;         ///< TTF_Init .. TTF_Quit, around the fonts
  FontTable fonts;                ///< the font at point sizes 10..69, opened once
  TexturePtr background_texture;  ///< absent until create_background
  RendererImages images;          ///< the images of load_image_file, on `renderer`
  int w_offset = 0;  ///< the view's offset for the GUI, pixels: shifts the dialog's image left
  int h_offset = 0;  ///< and up, and get_view_center right and down
  ButtonCoords button_cursor{0, 0};  ///< the highlighted button

 private:
  static WindowOptions font_options(const std::string& font_file);
  // Copies the sheet rectangle of `copy` from `texture`, modulated by its shade.
  void copy_sheet_rect(SDL_Texture* texture, const SheetCopy& copy);
  // The renderer's output size, at least view_size.
  std::pair<int, int> output_size() const;
  // Makes the part of background_plan_ for an area of area_w x area_h the background texture.
  void build_background(int area_w, int area_h);
  std::optional<BackgroundPlan> background_plan_;  // what create_background was given last
  bool resizable_ = false;  // the window may change its size (resizable or fullscreen)
  // The pixels of the surface that create_background assembles the background on, kept from one
  // rebuild to the next: a new window-sized allocation at every rebuild is fresh memory from the
  // system, whose page faults cost several times the blits.
  std::vector<std::uint32_t> background_pixels_;
};

}  // namespace durmalt
