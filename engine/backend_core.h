// Every GraphicsBackend operation written once, over a Driver: the backends are drivers.
#pragma once

#include <durmalt/config.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "background.h"
#include "driver.h"
#include "graphics_backend.h"
#include "spritemanager.h"
#include "tilemanager.h"

namespace durmalt {

/// A GraphicsBackend whose every operation is decided here and drawn by its Driver: the event
/// strings from the typed events, frame timing and pacing, the sheet tables, the look-up,
/// placement and darkening of tiles and sprites, the background's plan and when to make more of
/// it, the cursor cell and outline, the status box. The ImageCanvas operations are the driver's.
///
/// A backend derives from it and hands it its driver; what is written here is the same in every
/// backend, so the backends cannot drift apart.
class DURMALT_CORE_API BackendCore : public GraphicsBackend {
 public:
  ~BackendCore() override;
  BackendCore(const BackendCore&) = delete;
  BackendCore& operator=(const BackendCore&) = delete;

  /// Loads the image at `path` and its atlas (every ".png" of `path` replaced by ".xml") as the
  /// tile sheet `name`, replacing a sheet of that name. Throws the image's LoadError, then the
  /// atlas's; a failed load leaves the tables as they were. Tiles that reach outside the image
  /// are kept, with one warning line on stderr.
  void load_tilesheet(const std::string& name, const std::string& path) override;
  /// Loads the image (every ".json" of `path` replaced by ".png"), then the frame list at
  /// `path`, as the animated sheet `name`; errors and the warning as load_tilesheet.
  void load_spritesheet(const std::string& name, const std::string& path) override;
  /// The background of `map` with the tile sheet `spritesheet_name` at the current view: the
  /// part of it the window can show at its largest (see BackgroundPlan and
  /// Driver::largest_window_size). A map without rows or columns leaves no background; an
  /// unknown sheet changes nothing (the old background stays).
  void create_background(const Map& map, const std::string& spritesheet_name) override;
  /// The driver's counter.
  std::uint64_t get_perf_counter() override;
  /// Drains the driver's queue into input_events(). "QUIT" when a close request is anywhere in
  /// the batch (or the driver's window stays closed); otherwise the event string of the first
  /// key or motion event of the batch; otherwise nothing.
  std::optional<std::string> handle_events() override;
  using GraphicsBackend::clear_screen;
  void clear_screen(Color color) override;
  /// Copies the background unscaled to the top-left corner. When the window has grown beyond the
  /// part kept, the part for its new size is made first, so that the background covers the
  /// window at any size as the whole background would.
  void render_background() override;
  /// Outlines in red the cell under `cursor` (pointer_cell) and returns it; nothing is drawn
  /// when the outline lies wholly outside the drawing target.
  CellPos draw_cursor() override;
  /// draw_status: the white status box and the text in black.
  void update_status(const std::string& text) override;
  void present_renderer() override;
  void save_screenshot(const std::string& path) override;
  /// The driver's counter ticks since `perf_counter`, in milliseconds.
  double get_frame_time(std::uint64_t perf_counter) override;
  /// Sleeps frame_delay_ms(frame_time, target).
  void delay_frame(double frame_time, int target) override;
  /// Releases the background, the sheets and then everything the driver holds. A second call
  /// does nothing.
  void quit() override;
  using GraphicsBackend::render_sprite;
  int render_sprite(const std::string& name, int x, int y, int frame, double occlusion) override;
  void render_tile(const std::string& spritesheet_name, const MapCell& cell, int x, int y) override;
  void render_cell_tile(const std::string& spritesheet_name, const MapCell& cell,
                        CellPos at) override;

  std::pair<int, int> window_size() const override { return driver_->window_size(); }
  void draw_box(const Rect& area, std::optional<Color> outline, std::optional<Color> fill) override;
  std::pair<int, int> text_size(const std::string& text, int point_size) const override;
  void draw_label(const std::string& text, int point_size, ScreenPos top_left,
                  Color color) override;

  // ImageCanvas: the driver's.

  ImageId load_image_file(const std::string& path, std::optional<Color> trans) override;
  std::pair<int, int> image_size(ImageId image) const override;
  void draw_image_rect(ImageId image, const Rect& source, const RectF& dest, ImageFlip flip,
                       double opacity) override;
  std::pair<int, int> canvas_size() const override;
  void set_sampling(Sampling sampling) override;
  Sampling sampling() const override;
  void draw_tinted_image_rect(ImageId image, const Rect& source, const RectF& dest, ImageFlip flip,
                              double opacity, Color tint) override;
  bool read_image(ImageId image, PixelBuffer& out) const override;
  ImageId image_from_pixels(const PixelBuffer& pixels, ImageId reuse) override;
  ImageId create_target(int width, int height) override;
  void draw_into(ImageId target) override;
  void clear_target(ImageId target) override;
  void free_target(ImageId target) override;
  bool read_target(ImageId target, PixelBuffer& out) override;
  void copy_image_rect(ImageId image, const Rect& source, const RectF& dest) override;

  /// Tile sheets by name: their atlases (and, for SDL2, their images).
  std::unordered_map<std::string, TileManager> tile_managers;
  /// Animated sheets by name: their frame squares (and, for SDL2, their images).
  std::unordered_map<std::string, SpriteManager> sprite_managers;
  /// The whole background's width in pixels (see BackgroundPlan); 0 before create_background.
  int surface_width = 0;
  int surface_height = 0;  ///< the whole background's height, as surface_width

 protected:
  /// A backend drawn by `driver`, with the view at start (cell size 132, offsets 400 and 200).
  /// The backend's destructor calls quit(), so that the sheets' images go while the driver's
  /// window and renderer still live.
  explicit BackendCore(std::unique_ptr<Driver> driver);
  /// The driver.
  Driver& driver() const { return *driver_; }

 private:
  // Makes the part of background_plan_ for an area of area_w x area_h the background image.
  void build_background(int area_w, int area_h);

  std::unique_ptr<Driver> driver_;
  std::optional<BackgroundPlan> background_plan_;  // what create_background was given last
};

}  // namespace durmalt
