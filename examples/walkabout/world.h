// The walkabout's world without a window: its command line, the map's walls and the knight's
// start, and where cells and the knight are on the map's screen space.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "command_line.h"
#include "scene/path_grid.h"
#include "tiled/tiled_map.h"
#include "types.h"

namespace walkabout {

/// The map played when "--map" names no other, relative to the repository's root.
inline constexpr const char* kMapFile = "examples/walkabout/walkabout.tmx";

/// What the command line asks of the walkabout. Flags count only as whole arguments.
struct Options {
  /// "--map FILE": the Tiled map played (see load_world); kMapFile by default.
  std::string map = kMapFile;
  /// "--frames N": draw N frames (N > 0), each 20 ms of the game's time whatever the real time
  /// taken, then end as if the window had been closed: the same run gives the same pictures.
  std::optional<long> frames;
  /// "--screenshot FILE": save the last frame drawn as a PNG file at FILE.
  std::optional<std::string> screenshot;
  /// "--click CX,CY", repeatable: the moves of a script. Each is played, in order, once the
  /// knight stands still, as a click on cell (CX, CY) would be.
  std::vector<durmalt::CellPos> clicks;
  /// "--zoom Z": the zoom to start at (clamped to 0.25 .. 4); 1 by default.
  double zoom = 1;
  /// "--villagers N": how many of the map's villagers wander (N >= 0; the first N of
  /// World::villagers); all of them by default.
  std::optional<long> villagers;
  /// "--help": print help() and play nothing.
  bool help = false;
  /// "--version": print the version and play nothing.
  bool version = false;
};

/// A command line that cannot be used; what() is one line.
using command_line::UsageError;

/// Reads the flags (the arguments without the program's name). "--help" or "--version" ends the
/// reading: the flags before it must be usable, what follows is not looked at. Throws UsageError
/// naming the
/// problem: an unknown argument, a flag without its value, "--frames" without a positive whole
/// number, "--click" without "CX,CY" whole numbers, "--zoom" without a positive number,
/// "--villagers" without a whole number >= 0.
Options parse_options(const std::vector<std::string>& args);

/// "usage: walkabout [--map FILE] [--zoom Z] [--villagers N] [--click CX,CY]... [--frames N
/// [--screenshot FILE]]".
std::string usage();

/// What "--help" prints: usage(), what the game is, then every flag on a line of its own, each
/// line ending in a newline.
std::string help();

/// The map and what the game takes from it.
struct World {
  durmalt::tiled::TiledMap map;
  /// Walls and costs of the tiles, and the props whose tile has the Bool property `wall` (trees,
  /// crates) as walls too: path_grid_from_map.
  durmalt::PathGrid grid;
  /// The knight's start: the cell of the point object named "knight".
  durmalt::CellPos start;
  /// Where villagers start: the cells of the point objects named "villager", in the map's order.
  std::vector<durmalt::CellPos> villagers;
};

/// Reads the map at `path` and its walls. Throws durmalt::LoadError naming the file when the map
/// cannot be read, has no point object named "knight", or puts it on a wall or off the map.
World load_world(const std::string& path);
/// The world of a map already read (the map saved again while the game runs), as load_world
/// makes it; the same errors, naming map.path.
World world_of(durmalt::tiled::TiledMap map);

/// The map point of a position between cells (whole numbers: the centres of cells).
durmalt::tiled::PointF map_point(const durmalt::tiled::TiledMap& map, durmalt::CellPosF position);

}  // namespace walkabout
