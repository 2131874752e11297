/*
 * Turns a cell's tile or a sprite frame into one SheetCopy by looking its rectangle up in the
 * sheet's manager, placing it in window pixels and choosing its grey shade. Tile copies always
 * carry a shade, taken from the cell's occlusion or from 0 when it has none. Sprite copies carry
 * one only for a nonzero occlusion, and they also report the frame index to draw next.
 */
#include "sheet_drawing.h"

#include "screen_placement.h"

namespace durmalt {

std::optional<SheetCopy> tile_copy(const IsometricGeometry& view, const TileManager& sheet,
                                   const MapCell& cell, int x, int y) {
  if (!cell.tile) return std::nullopt;
  const std::optional<Rect> tile = sheet.get_tile_rect(*cell.tile);
  if (!tile) return std::nullopt;
  // When tile_destination gives no place, there is no copy, so the tile is not drawn.
  const std::optional<Rect> place = tile_destination(view, *tile, x, y);
  if (!place) return std::nullopt;
  return SheetCopy{*tile, *place, shade_level(cell.occlusion.value_or(0.0))};
}

std::optional<SheetCopy> cell_tile_copy(const IsometricGeometry& view, const TileManager& sheet,
                                        const MapCell& cell, CellPos at) {
  if (!cell.tile) return std::nullopt;
  const std::optional<Rect> tile = sheet.get_tile_rect(*cell.tile);
  if (!tile || tile->w <= 0 || tile->h <= 0) return std::nullopt;
  const ScreenPos box = view.cell_to_screen(at);
  // The tile is aligned on the box's bottom-right corner, so taller tiles rise above the cell. For
  // example, with cell_size 32, a 32 x 48 tile and a box at (100, 50), dest is (100, 34, 32, 48).
  const Rect dest{box.x + view.cell_size - tile->w, box.y + view.cell_size - tile->h, tile->w,
                  tile->h};
  return SheetCopy{*tile, dest, shade_level(cell.occlusion.value_or(0.0))};
}

SpriteCopy sprite_copy(const IsometricGeometry& view, const SpriteManager& frames, int x, int y,
                       int frame, double occlusion) {
  const auto [square, count] = frames.get_frame_rect(frame);
  // For a sheet with no frames, `frame` is returned unchanged and nothing is drawn.
  if (count == 0) return SpriteCopy{std::nullopt, frame};
  // From the wrapped index, so that the largest frame number does not overflow.
  const int next = floor_mod(floor_mod(frame, count) + 1, count);
  // Empty frames and a non-positive cell_size still advance the animation; they only skip the
  // copy.
  if (frames.frame_is_empty(frame) || view.cell_size <= 0) return SpriteCopy{std::nullopt, next};
  std::optional<std::uint8_t> shade;
  if (occlusion != 0.0) shade = shade_level(occlusion);
  return SpriteCopy{SheetCopy{square, Rect{x, y, view.cell_size, view.cell_size}, shade}, next};
}

}  // namespace durmalt
