// The walls and step costs of a Tiled map, for finding paths across it.
#pragma once

#include <durmalt/config.h>

#include "../tiled/tiled_map.h"
#include "path_grid.h"

namespace durmalt::tiled {

/// The map's cells as a PathGrid, from the custom properties of the tiles on them:
///  - a cell is a wall when a tile on it, in any tile layer, has the Bool property `wall` set to
///    true;
///  - otherwise its cost is the `cost` property (Int or Float) of the tile on it in the top-most
///    tile layer whose tile there has one, so that a road or bridge drawn over water decides the
///    cost of crossing it; 1 when no tile on the cell has one. A cost of 0 or less makes the cell
///    a wall, like `wall`.
///
///  - a tile object (a prop: a tree, a crate) is an obstacle on the cell it stands on, the cell
///    the scene sorts it by (TiledMap::object_cell), when its own Bool property `wall` is true,
///    or when it has none and its tile's is true. An object's own `wall` set to false makes a
///    prop of a wall tile passable. Objects that are not tile objects (shapes, points, texts)
///    and the `cost` of a tile object's tile do not count.
///
/// Every tile layer and object layer counts, in groups too, whether it is visible or not (a
/// hidden layer of wall tiles is a common way to mark where one cannot walk), as does a hidden
/// object. Properties of another type than those named (a `wall` written as a string, say) are
/// ignored, as are those of layers and tilesets: only a tile's and a tile object's own
/// properties count. An animated tile counts with the
/// properties of the tile placed on the map, not of its frames.
///
/// The grid is width x height cells from cell (0, 0). For an infinite map those are the width and
/// height as saved; tiles outside them are not part of the grid. A staggered map's grid is in the
/// cells of its projection (the diamonds, numbered as an isometric map's, see
/// Projection::cell_from_layer), so that a path's steps go to the eight diamonds around a cell
/// as on an isometric map: it is the bounding box of the map's diamonds, those outside the map
/// walls. Throws LoadError naming the map when the grid would have more than
/// PathGrid::kMaxCells cells.
DURMALT_SCENE_API PathGrid path_grid_from_map(const TiledMap& map);

}  // namespace durmalt::tiled
