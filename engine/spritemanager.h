// One animated sprite sheet: its image handles and the cell-sized frame squares.
#pragma once

#include <durmalt/config.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sdl_handles.h"
#include "types.h"

namespace durmalt {

/// Reads the text of one frame list into one cell_size square per frame, in list order.
/// `json_path` only names the file in errors, which are those of loading (see SpriteManager).
/// The result is never empty.
DURMALT_CORE_API std::vector<Rect> parse_frame_list_text(std::string_view text,
                                                         const std::string& json_path,
                                                         int cell_size);

/// An animated sheet: the image as surface and texture (owned from construction on) and one
/// cell_size square per frame, centred on the frame's rectangle (floor division).
///
/// Frame list format: {"frames": [{"frame": {"x":..,"y":..,"w":..,"h":..}}, ...]}; other members
/// are ignored. Loading throws LoadError "<path>: ..." when the file cannot be read, is not valid
/// JSON (with line and column), has no "frames" array, an element lacks "frame" or one of its
/// four integers, a value is not an integer (or does not fit 32 bits), or "frames" is empty.
/// Nothing is kept of a failed list.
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

  TexturePtr spritesheet_texture;  ///< the sheet image as a texture (owned); drawn from
  SurfacePtr spritesheet_surface;  ///< the sheet image in memory (owned)
  int cell_size;                   ///< the side of every frame square, pixels
  std::vector<Rect> frames_rect;   ///< one square per frame, in animation order, sheet pixels
};

}  // namespace durmalt
