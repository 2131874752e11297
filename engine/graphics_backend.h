// The interface through which the engine, the controls and the entities use a backend.
#pragma once

#include <durmalt/config.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "image_canvas.h"
#include "input_events.h"
#include "isogeometry.h"
#include "types.h"

namespace durmalt {

/// What the engine, the key-binding controls and the entities need of a backend. BackendCore
/// implements it once over a Driver, and both backends (SDL2Wrapper, OpenGLWrapper) are drivers
/// of it; tests use a recording fake.
///
/// A backend is also the view's geometry: it is an IsometricGeometry, whose cell_size and view
/// offsets it owns (132, 400 and 200 at start in both backends).
///
/// Loading operations throw LoadError naming the file when an image, atlas or frame list cannot
/// be used. Drawing operations given an unknown sheet or tile name draw nothing.
///
/// A backend is also an ImageCanvas over its window: images loaded with load_image_file are
/// drawn with draw_image_rect (for tile maps), and canvas_size is the window's size.
class DURMALT_CORE_API GraphicsBackend : public IsometricGeometry, public ImageCanvas {
 public:
  ~GraphicsBackend() override = default;

  /// Mouse position in window pixels; (0, 0) until the first mouse motion. Read by draw_cursor.
  ScreenPos cursor{0, 0};

  /// Registers under `name` the tile sheet image at `path`; its atlas is `path` with every
  /// ".png" replaced by ".xml". Replaces a sheet of the same name.
  virtual void load_tilesheet(const std::string& name, const std::string& path) = 0;
  /// Registers under `name` the animated sheet whose JSON frame list is at `path`; its image is
  /// `path` with every ".json" replaced by ".png". Replaces a sheet of the same name.
  virtual void load_spritesheet(const std::string& name, const std::string& path) = 0;
  /// Pre-renders every cell's tile from the named tile sheet at the current view offsets into a
  /// new background image, replacing the previous one.
  virtual void create_background(const Map& map, const std::string& spritesheet_name) = 0;
  /// A reading of the high-resolution counter, only for get_frame_time.
  virtual std::uint64_t get_perf_counter() = 0;
  /// At most one event string for input that arrived since the last call ("QUIT",
  /// "keydown:<key>", "keyup:<key>", "MOUSEMOTION:<x>:<y>"), or nothing. Drains the rest.
  /// Every event it drained, reported or not, is kept as a typed value in input_events() until
  /// the next call.
  virtual std::optional<std::string> handle_events() = 0;

  /// Every event that the last handle_events() call drained from the window's queue, as typed
  /// values in arrival order: nothing is dropped, however many arrived since the frame before.
  /// Empty before the first call.
  const std::vector<InputEvent>& input_events() const { return input_events_; }
  /// Drains the window's queue (handle_events(), whose event string is then dropped) and returns
  /// every event of it in arrival order. Call it once a frame:
  ///
  ///     for (const durmalt::InputEvent& event : backend.poll_input()) {
  ///       if (std::holds_alternative<durmalt::CloseRequestEvent>(event)) running = false;
  ///     }
  const std::vector<InputEvent>& poll_input() {
    handle_events();
    return input_events_;
  }
  /// Fills the whole window with `color`.
  virtual void clear_screen(Color color) = 0;
  /// Fills the whole window with opaque black.
  /// clear_screen in opaque black.
  void clear_screen() { clear_screen(Color{0, 0, 0, 255}); }
  /// Copies the pre-rendered background to the window; draws nothing before the first
  /// create_background.
  virtual void render_background() = 0;
  /// Outlines the cell under `cursor` in red and returns it (not clamped to the map).
  virtual CellPos draw_cursor() = 0;
  /// Draws `text` in the white status box at the window's top-left corner.
  virtual void update_status(const std::string& text) = 0;
  /// Shows what was drawn since the last clear.
  virtual void present_renderer() = 0;
  /// Saves what has been drawn since the last clear as a PNG file at `path` (the engine calls it
  /// just before present_renderer of the frame to keep). Throws LoadError naming `path` when the
  /// pixels cannot be read or the file cannot be written.
  virtual void save_screenshot(const std::string& path) = 0;
  /// Milliseconds elapsed since the reading `perf_counter`.
  virtual double get_frame_time(std::uint64_t perf_counter) = 0;
  /// Sleeps target - round_half_even(frame_time) ms when frame_time < target, else 0 ms.
  virtual void delay_frame(double frame_time, int target) = 0;
  /// Releases everything the backend holds and shuts its toolkit down. Called once.
  virtual void quit() = 0;
  /// Draws the tile of `cell` from the named tile sheet at cell position (x, y), darkened by the
  /// cell's occlusion (0 when absent). Draws nothing for an unknown sheet or tile.
  virtual void render_tile(const std::string& spritesheet_name, const MapCell& cell, int x,
                           int y) = 0;
  /// Draws frame `frame` (modulo the frame count) of the named animated sheet as a cell_size
  /// square at screen position (x, y), darkened by `occlusion` (0 = none); returns the next
  /// frame index. For an unknown sheet draws nothing and returns `frame` unchanged.
  virtual int render_sprite(const std::string& name, int x, int y, int frame, double occlusion) = 0;
  /// Draws the tile of `cell` from the named tile sheet where the background shows cell `at`:
  /// the tile's bottom-right corner on the bottom-right corner of the cell's box (see
  /// IsometricGeometry), darkened by the cell's occlusion. Draws nothing for an unknown sheet or
  /// tile.
  virtual void render_cell_tile(const std::string& spritesheet_name, const MapCell& cell,
                                CellPos at) = 0;

  // GUI primitives, from which gui.h composes texts, dialogs and buttons with the same layout in
  // both backends.

  /// The size (width, height) in pixels of the area texts and dialogs are laid out in: the
  /// window's drawable area, following resizes.
  virtual std::pair<int, int> window_size() const = 0;
  /// Fills `area` with `fill` when one is given, then outlines it one pixel wide (its outermost
  /// pixels) with `outline` when one is given.
  virtual void draw_box(const Rect& area, std::optional<Color> outline,
                        std::optional<Color> fill) = 0;
  /// The size in pixels of `text` (UTF-8) drawn at `point_size` with the backend's font: its
  /// width, and the font's line height. (0, 0) for an empty text or a size the backend cannot
  /// draw (the SDL2 backend has sizes 10..69).
  virtual std::pair<int, int> text_size(const std::string& text, int point_size) const = 0;
  /// Draws `text` at `point_size` in `color` with its top-left corner at `top_left`. Nothing for
  /// an empty text or a size the backend cannot draw.
  virtual void draw_label(const std::string& text, int point_size, ScreenPos top_left,
                          Color color) = 0;

  /// render_sprite without darkening.
  int render_sprite(const std::string& name, int x, int y, int frame) {
    return render_sprite(name, x, y, frame, 0.0);
  }

 protected:
  /// What handle_events() drained last; each backend refills it at every call.
  std::vector<InputEvent> input_events_;
};

}  // namespace durmalt
