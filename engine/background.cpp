/*
 * Sizes the pre-rendered background from the map and the view's cell size, cuts it to a window's
 * area, and lists the tiles to blit for the part a backend keeps. The constructor fixes width_ and
 * height_ once, and kept_size and needs_more compare window areas against them. for_each_tile
 * bounds how far any tile of the sheet reaches, asks VisibleCells which rows and columns can touch
 * the kept part, and hands each drawable tile's sheet rectangle and top-left corner to the
 * caller's blit.
 */
#include "background.h"

#include <algorithm>
#include <climits>
#include <cstddef>

#include "visible_cells.h"

namespace durmalt {

BackgroundPlan::BackgroundPlan(const Map& map, std::string sheet_name,
                               const IsometricGeometry& view)
    : map_(map), sheet_name_(std::move(sheet_name)), view_(view) {
  // An empty map has no first row to read; otherwise the first row's length is the column count
  // used for the width.
  const std::size_t columns = map.empty() ? 0 : map.front().size();
  width_ = background_edge(view.cell_size, columns);
  height_ = background_edge(floor_div(view.cell_size, 2), map.size());
}

std::pair<int, int> BackgroundPlan::kept_size(int area_width, int area_height) const {
  if (empty()) return {0, 0};
  // The area is cut to the whole background, so negative sizes become 0: width_ 640 and an area of
  // 800 x -5 keep 640 x 0.
  return {std::clamp(area_width, 0, width_), std::clamp(area_height, 0, height_)};
}

bool BackgroundPlan::needs_more(int kept_width, int kept_height, int area_width,
                                int area_height) const {
  if (empty()) return false;
  // Both tests are needed: with width_ 640, a kept width of 640 under an area of 800 already holds
  // every column, so it needs no more.
  return (kept_width < area_width && kept_width < width_) ||
         (kept_height < area_height && kept_height < height_);
}

void BackgroundPlan::for_each_tile(const TileManager& tiles, int kept_width, int kept_height,
                                   const Blit& blit) const {
  if (kept_width <= 0 || kept_height <= 0) return;
  const int cell = view_.cell_size;
  // Every tile is blitted with its right edge at iso_x + cell_size and its bottom edge at
  // iso_y + cell_size, so the widest and tallest tile of the sheet bound where a cell can draw.
  TileReach reach{cell, cell, cell, cell};
  for (const auto& [name, rect] : tiles.tile_positions) {
    if (rect.w <= 0 || rect.h <= 0) continue;  // draws nothing
    // A tile wider or taller than a cell reaches past the cell's left or top: a cell of 64 and a
    // tile 100 wide give left = -36.
    reach.left = std::min(reach.left, cell - rect.w);
    reach.top = std::min(reach.top, cell - rect.h);
  }
  const VisibleCells visible(view_, reach, kept_width, kept_height);
  const auto [first_row, last_row] =
      visible.rows(static_cast<int>(std::min<std::size_t>(map_.size(), INT_MAX)));
  for (int y = first_row; y <= last_row; ++y) {
    const auto& row = map_[static_cast<std::size_t>(y)];
    const auto [first, last] =
        visible.columns(y, static_cast<int>(std::min<std::size_t>(row.size(), INT_MAX)));
    for (int x = first; x <= last; ++x) {
      const MapCell& here = row[static_cast<std::size_t>(x)];
      if (!here.tile) continue;
      const std::optional<Rect> tile = tiles.get_tile_rect(*here.tile);
      if (!tile || tile->w <= 0 || tile->h <= 0) continue;
      const ScreenPos iso = view_.iso_transform(x, y);
      // With a cell of 64, a 64 x 100 tile at iso (0, 0) goes to (0, -36), so its bottom edge
      // lands at 64.
      blit(*tile, iso.x + cell - tile->w, iso.y + cell - tile->h);
    }
  }
}

}  // namespace durmalt
