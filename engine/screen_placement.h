// Where the backends put a tile and the cursor outline on the screen, worked out in 64 bits so
// that extreme view offsets, pointer positions and tile sizes cannot overflow. Shared by both
// backends, so that they place the same pixels.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include <durmalt/config.h>

#include "isogeometry.h"
#include "types.h"

namespace durmalt {

/// The cell under the pointer at window position `pointer`: inv_iso_transform of the pointer
/// shifted by the view offsets, (pointer.x + view_offset_x, pointer.y - view_offset_y). A
/// shifted coordinate beyond the int range is taken at the range's end: such a pointer lies more
/// than 2^31 pixels from the view, and the cell still lies on its side of it.
DURMALT_CORE_API CellPos pointer_cell(const IsometricGeometry& view, ScreenPos pointer);

/// The corners of the cursor outline of `cell`, closed (the fifth is the first again): the
/// cell's diamond, cell_size wide and cell_size/2 high, whose left corner lies cell_size/2 below
/// the cell's iso_transform point, so that it is centred cell_size/2 right of and below it.
/// Nothing when the outline lies wholly outside the area (0, 0, area_width, area_height): then
/// it would draw no pixel, however far away the cell is.
DURMALT_CORE_API std::optional<std::array<ScreenPos, 5>> cursor_outline(
    const IsometricGeometry& view, CellPos cell, int area_width, int area_height);

/// Where render_tile draws `tile` for cell (x, y), unscaled: its left edge at the cell's
/// iso_transform x and its bottom edge cell_size/2 below the cell's iso_transform y. Nothing for
/// a tile of width or height 0 or less (it draws nothing), nor when the rectangle's left or top
/// edge lies beyond the int range: as a tile is at most 2^31 - 1 pixels wide and high, it then
/// lies wholly outside any window.
DURMALT_CORE_API std::optional<Rect> tile_destination(const IsometricGeometry& view,
                                                      const Rect& tile, int x, int y);

/// The grey that darkens a picture by `occlusion` (0 = none, 1 = black) as a colour modulation:
/// 255 * (1 - occlusion) truncated in double precision (0.8 gives 50, as 1 - 0.8 lies just
/// below 0.2), clamped to 0..255. A NaN occlusion gives 0, as an occlusion of 1 does.
DURMALT_CORE_API std::uint8_t shade_level(double occlusion);

}  // namespace durmalt
