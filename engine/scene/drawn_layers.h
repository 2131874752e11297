// The layers of a map that a draw draws (internal, not installed).
#pragma once

#include <vector>

#include "../tiled/tiled_map.h"
#include "map_renderer.h"

namespace durmalt::tiled::detail {

/// The tile, object and image layers of `map` that `filter` lets through, bottom first: visible
/// with all their groups (unless the filter ignores visibility), not wholly transparent, and chosen
/// by name as Tiled's rasterizer chooses them (a group's name chooses nothing).
std::vector<DrawnLayer> drawn_layers(const TiledMap& map, const LayerFilter& filter);

}  // namespace durmalt::tiled::detail
