// What a toolkit must do for the library: window, events, timing, present, text, sheet images,
// the background image, lines and boxes, reading pixels back. Everything that is decided (which
// tile goes where, the darkening, the cursor cell, the event strings, the GUI's layout, frame
// pacing) is decided once by BackendCore over this interface.
#pragma once

#include <durmalt/config.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "background.h"
#include "image_canvas.h"
#include "input_events.h"
#include "sdl_handles.h"
#include "sheet_drawing.h"
#include "tilemanager.h"
#include "types.h"

namespace durmalt {

/// The two kinds of sheet a backend keeps by name: tile sheets (an atlas of named tiles) and
/// animated sheets (a frame list). A name may be used once of each kind.
enum class SheetKind { tiles, frames };

/// A sheet image just loaded by Driver::load_sheet_image, not yet filed under a name.
struct DURMALT_CORE_API SheetImage {
  int width = 0;   ///< pixels
  int height = 0;  ///< pixels
  /// The image in memory and as a texture, for a driver whose sheet tables hold them (SDL2):
  /// the sheet's TileManager or SpriteManager owns them from then on. Null for other drivers.
  SurfacePtr surface;
  TexturePtr texture;  ///< see `surface`
};

/// One toolkit under BackendCore. A driver draws into its window (or the target image chosen
/// with draw_into) and keeps its own images; it decides nothing a user could see differ between
/// toolkits. As an ImageCanvas it is the window's canvas, which BackendCore forwards to.
///
/// Single-threaded, as its toolkit.
class DURMALT_CORE_API Driver : public ImageCanvas {
 public:
  ~Driver() override = default;

  // Window and events.

  /// The size in pixels of the window's drawable area now (texts and dialogs are laid out in
  /// it, a background must cover it).
  virtual std::pair<int, int> window_size() const = 0;
  /// The largest size the window may reach: the display's for a window that can change its
  /// size (resizable or fullscreen), window_size() otherwise. A background is made this large
  /// at once, so that a resize does not make it again.
  virtual std::pair<int, int> largest_window_size() const = 0;
  /// The size in pixels of what is drawn into now: the window, or the target image.
  virtual std::pair<int, int> target_size() const = 0;
  /// Appends to `out`, in arrival order, every event waiting in the toolkit's queue as a typed
  /// value (key names as SDL names keys), leaving the queue empty. A resize is applied to the
  /// view before it is appended.
  virtual void drain_events(std::vector<InputEvent>& out) = 0;
  /// True when the window stays closed for good once asked to close (then every later batch
  /// reports "QUIT"); false for a toolkit that reports the request once, in its batch.
  virtual bool closed() const = 0;

  // Frames and timing.

  /// Fills the whole drawing target with `color`.
  virtual void clear(Color color) = 0;
  /// Shows what was drawn since the last clear.
  virtual void present() = 0;
  /// A reading of a monotonic high-resolution counter.
  virtual std::uint64_t perf_counter() = 0;
  /// The counter's ticks per second.
  virtual std::uint64_t perf_frequency() = 0;
  /// Sleeps `ms` milliseconds (0: returns at once). A driver in a browser page, whose frames the
  /// page paces, does not sleep.
  virtual void sleep_ms(int ms) = 0;
  /// Releases every image, the font, the window and the toolkit. A second call does nothing;
  /// nothing but the destructor may follow it.
  virtual void release() = 0;

  // Sheets, the background and the cursor.

  /// Loads the image of a sheet and keeps it pending until keep_sheet_image files it; a pending
  /// image not filed is dropped by the next load. Throws LoadError naming `path` when the image
  /// cannot be loaded.
  virtual SheetImage load_sheet_image(const std::string& path) = 0;
  /// Files the pending image as the image of the sheet `name` of `kind`, replacing (and
  /// releasing) the image that name had.
  virtual void keep_sheet_image(SheetKind kind, const std::string& name) = 0;
  /// Copies `copy` from the image of the sheet `name` of `kind` onto the drawing target: its
  /// source cut to the image and stretched over its dest, as SDL_RenderCopy does, darkened by its
  /// shade. The sheet is one that keep_sheet_image filed.
  virtual void draw_sheet_rect(SheetKind kind, const std::string& name, const SheetCopy& copy) = 0;
  /// Makes the background image of width x height pixels (both positive): black, with every tile
  /// that `plan` lists for that part blitted from the image of the tile sheet `tiles`
  /// (plan.sheet_name()), each pixel blended over those below it. Replaces the previous one.
  /// Throws std::runtime_error when the image cannot be made (no background is kept then).
  virtual void make_background(const BackgroundPlan& plan, const TileManager& tiles, int width,
                               int height) = 0;
  /// Releases the background image.
  virtual void drop_background() = 0;
  /// The background image's size; (0, 0) when there is none.
  virtual std::pair<int, int> background_size() const = 0;
  /// Copies the background image unscaled to the target's top-left corner; nothing without one.
  virtual void draw_background() = 0;
  /// Draws the one-pixel line from `from` to `to`, both ends included, on the pixels SDL2's
  /// renderer gives it (see gl::line_pixels).
  virtual void draw_line(ScreenPos from, ScreenPos to, Color color) = 0;

  // GUI primitives (see GraphicsBackend).

  /// Fills `area` with `fill` when one is given, then outlines it one pixel wide (its outermost
  /// pixels) with `outline` when one is given.
  virtual void draw_box(const Rect& area, std::optional<Color> outline,
                        std::optional<Color> fill) = 0;
  /// The width of `text` at `point_size` and the font's line height; (0, 0) for an empty text
  /// or a size the driver cannot draw.
  virtual std::pair<int, int> text_size(const std::string& text, int point_size) const = 0;
  /// Draws `text` at `point_size` in `color` with its top-left corner at `top_left`.
  virtual void draw_text(const std::string& text, int point_size, ScreenPos top_left,
                         Color color) = 0;

  // Reading back.

  /// Writes what has been drawn into the target since the last clear as a PNG file at `path`.
  /// Throws LoadError naming `path` when the pixels cannot be read or the file cannot be written.
  virtual void save_screenshot(const std::string& path) = 0;
};

}  // namespace durmalt
