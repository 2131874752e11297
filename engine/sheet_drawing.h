// What render_tile, render_cell_tile and render_sprite draw, decided once for every backend: the
// look-up in the sheet, the placement and the darkening. A backend only copies the rectangle.
#pragma once

#include <durmalt/config.h>

#include <cstdint>
#include <optional>

#include "isogeometry.h"
#include "spritemanager.h"
#include "tilemanager.h"
#include "types.h"

namespace durmalt {

/// One copy of a rectangle of a sheet image onto the window: `source` (sheet pixels) stretched
/// over `dest` (window pixels), its red, green and blue multiplied by `shade` / 255 when a shade
/// is given (shade_level of the occlusion), unmodulated otherwise.
struct DURMALT_CORE_API SheetCopy {
  Rect source;                        ///< in the sheet image
  Rect dest;                          ///< in the window, positive width and height
  std::optional<std::uint8_t> shade;  ///< grey modulation; none: drawn as it is
};

/// render_tile's copy of `cell`'s tile from `sheet` for cell position (x, y): placed by
/// tile_destination, darkened by the cell's occlusion (0 when absent). Nothing for a cell
/// without a tile, a tile the sheet lacks or one that draws nothing.
DURMALT_CORE_API std::optional<SheetCopy> tile_copy(const IsometricGeometry& view,
                                                    const TileManager& sheet, const MapCell& cell,
                                                    int x, int y);

/// render_cell_tile's copy of `cell`'s tile from `sheet` where the background shows cell `at`:
/// the tile's bottom-right corner on the bottom-right corner of the cell's box, darkened by the
/// cell's occlusion. Nothing as for tile_copy.
DURMALT_CORE_API std::optional<SheetCopy> cell_tile_copy(const IsometricGeometry& view,
                                                         const TileManager& sheet,
                                                         const MapCell& cell, CellPos at);

/// What render_sprite draws and answers for frame `frame` of `frames` at (x, y).
struct DURMALT_CORE_API SpriteCopy {
  std::optional<SheetCopy> copy;  ///< the frame's square over a cell_size square; none: nothing
  int next = 0;                   ///< the frame index render_sprite returns
};

/// render_sprite's frame: the frame (modulo the count) as a cell_size square at (x, y), shaded
/// only when `occlusion` is not 0, and the next frame index; for a sheet without frames nothing
/// and `frame` unchanged; for an empty frame nothing and the next index.
DURMALT_CORE_API SpriteCopy sprite_copy(const IsometricGeometry& view, const SpriteManager& frames,
                                        int x, int y, int frame, double occlusion);

}  // namespace durmalt
