// One animated sprite sheet: its image handles and the cell-sized frame squares.
#pragma once

#include <durmalt/config.h>
#include <cstddef>
#include <optional>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sdl_handles.h"
#include "types.h"

namespace durmalt {

/// One frame of a frame list as the sheet draws it: the cell-sized square centred on the frame's
/// rectangle, and whether that rectangle is empty (a width or height of 0 or less), in which case
/// nothing is drawn for the frame.
struct FrameSquare {
  Rect square;         ///< the cell-sized square centred on the frame's rectangle
  bool empty = false;  ///< the rectangle has a width or height of 0 or less: nothing is drawn
  /// Equal when every field is.
  friend bool operator==(const FrameSquare&, const FrameSquare&) = default;
};

/// Reads the text of one frame list into one cell_size square per frame, in list order.
/// `json_path` only names the file in errors, which are those of loading (see SpriteManager).
/// The result is never empty.
DURMALT_CORE_API std::vector<FrameSquare> parse_frame_list_text(std::string_view text,
                                                                const std::string& json_path,
                                                                int cell_size);

/// An animated sheet: the image as surface and texture (owned from construction on) and one
/// cell_size square per frame, centred on the frame's rectangle (floor division).
///
/// Frame list format: {"frames": [{"frame": {"x":..,"y":..,"w":..,"h":..}}, ...]}; other members
/// are ignored. Loading throws LoadError "<path>: ..." when the file cannot be read, is not valid
/// JSON (with line and column), has no "frames" array, an element lacks "frame" or one of its
/// four integers, a value is not an integer (or does not fit 32 bits), "frames" is empty, or a
/// square would reach beyond the 32-bit pixel range. Nothing is kept of a failed list. A frame
/// whose width or height is 0 or less keeps its square (computed as for any size) and draws
/// nothing: see frame_is_empty.
class DURMALT_CORE_API SpriteManager {
 public:
  /// Takes ownership of both handles (either may be null, for a backend that has none) and
  /// reads the frame list at `path`; `cell_size` (pixels, > 0) is the side of every frame
  /// square. Throws LoadError as described above; the handles are released then. Movable, not
  /// copyable: the manager is the handles' one owner.
  SpriteManager(const std::string& path, SurfacePtr surface, TexturePtr texture, int cell_size);

  /// Reads the frame list at `json_path` and appends its squares after those already there.
  /// On error (LoadError, as above) the list is left as it was.
  void load_spritemap(const std::string& json_path);
  /// The square of frame `frame` modulo the frame count (also for negative numbers), and the
  /// frame count. The count is never 0 after a successful construction; a list emptied by hand
  /// gives an empty rectangle and 0.
  std::pair<Rect, int> get_frame_rect(int frame) const;
  /// Whether frame `frame` (modulo the frame count) came from a rectangle of width or height 0
  /// or less: the backends draw nothing for it. False for a list without frames.
  bool frame_is_empty(int frame) const;
  /// The warning line for the frame list read last when some of its squares (of frames that are
  /// not empty) do not lie wholly inside the sheet image of `image_width` x `image_height`
  /// pixels, naming the list, the first such frame and how many more there are; nothing when all
  /// lie inside. The squares are kept; the backends write this line on stderr when they load the
  /// sheet.
  std::optional<std::string> image_bounds_warning(int image_width, int image_height) const;

  TexturePtr spritesheet_texture;  ///< the sheet image as a texture (owned); drawn from
  SurfacePtr spritesheet_surface;  ///< the sheet image in memory (owned)
  int cell_size;                   ///< the side of every frame square, pixels
  std::vector<Rect> frames_rect;   ///< one square per frame, in animation order, sheet pixels

 private:
  std::vector<bool> empty_frames_;  // per square of frames_rect: drawn from an empty rectangle
  std::string last_list_;           // the frame list read last
  std::size_t last_first_ = 0;      // the index of its first square in frames_rect
};

}  // namespace durmalt
