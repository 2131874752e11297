/*
 * Turns the command line into Options and a Tiled map into the World the game plays: the walls
 * grid, the knight's start and the villagers' starts. parse_options reads the arguments once, left
 * to right, each flag taking the argument after it as its value. load_world and world_of share one
 * path, so a map read at start and one saved again while the game runs are checked alike.
 */
#include "world.h"

#include <cstdlib>
#include <string_view>
#include <utility>

#include "errors.h"
#include "scene/map_paths.h"

namespace walkabout {

namespace {

using command_line::whole_number;

// Splits at the first comma: "3,-2" gives (3, -2), while "3" or "3,x" gives no cell.
std::optional<durmalt::CellPos> cell_text(const std::string& text) {
  const auto comma = text.find(',');
  if (comma == std::string::npos) return std::nullopt;
  const auto x = whole_number(std::string_view(text).substr(0, comma));
  const auto y = whole_number(std::string_view(text).substr(comma + 1));
  constexpr long kLimit = 1 << 20;  // far beyond any map; keeps the int conversion defined
  if (!x || !y || std::labs(*x) > kLimit || std::labs(*y) > kLimit) return std::nullopt;
  return durmalt::CellPos{static_cast<int>(*x), static_cast<int>(*y)};
}

}  // namespace

Options parse_options(const std::vector<std::string>& args) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    if (flag == "--help" || flag == "--version") {
      (flag == "--help" ? options.help : options.version) = true;
      return options;
    }
    // Flags read_run_flag takes are done; any other must be one of the four below.
    if (command_line::read_run_flag("walkabout", args, i, options.frames, options.screenshot)) {
      continue;
    }
    const bool known =
        flag == "--map" || flag == "--click" || flag == "--zoom" || flag == "--villagers";
    if (!known) throw UsageError("walkabout: unknown argument \"" + flag + "\"");
    // An empty next argument counts as no value, so "--map ''" is an error rather than an empty
    // path.
    if (i + 1 == args.size() || args[i + 1].empty()) {
      throw UsageError("walkabout: " + flag + " needs a value after it");
    }
    // The increment consumes the value, so the loop does not read it again as a flag.
    const std::string& value = args[++i];
    if (flag == "--map") {
      options.map = value;
    } else if (flag == "--villagers") {
      const auto count = whole_number(value);
      // Zero is allowed and leaves no villager wandering; a later "--villagers" replaces an
      // earlier one, while "--click" values pile up in order.
      if (!count || *count < 0) {
        throw UsageError("walkabout: --villagers needs a whole number >= 0, not \"" + value + "\"");
      }
      options.villagers = count;
    } else if (flag == "--click") {
      const auto cell = cell_text(value);
      if (!cell) throw UsageError("walkabout: --click needs CX,CY, not \"" + value + "\"");
      options.clicks.push_back(*cell);
    } else {
      const std::optional<double> zoom = command_line::decimal_number(value);
      // Written as !(x > 0) so that NaN is refused along with zero and negatives.
      if (!zoom || !(*zoom > 0)) {
        throw UsageError("walkabout: --zoom needs a positive number, not \"" + value + "\"");
      }
      options.zoom = *zoom;
    }
  }
  return options;
}

std::string usage() {
  return "usage: walkabout [--map FILE] [--zoom Z] [--villagers N] [--click CX,CY]... "
         "[--frames N [--screenshot FILE]]";
}

std::string help() {
  return usage() +
         "\n"
         "A knight walks to the cell you click on a Tiled map; the wheel, + and - zoom.\n"
         "  --map FILE         the map played (examples/walkabout/walkabout.tmx)\n"
         "  --zoom Z           the zoom to start at (0.25 to 4; 1)\n"
         "  --villagers N      how many of the map's villagers wander (all)\n"
         "  --click CX,CY      a move of a script, played once the knight stands (repeatable)\n"
         "  --frames N         ends after N frames of 20 ms of game time each\n"
         "  --screenshot FILE  saves the last frame as a PNG image (with --frames)\n"
         "  --help             prints this help and ends\n"
         "  --version          prints the program's and durmalt's version and ends\n";
}

World load_world(const std::string& path) { return world_of(durmalt::tiled::load_tiled_map(path)); }

World world_of(durmalt::tiled::TiledMap map_read) {
  // Grid, start and villagers begin empty and are filled from the map below.
  World world{std::move(map_read), {}, {}, {}};
  const durmalt::tiled::TiledMap& map = world.map;
  const std::string path = map.path.string();
  world.grid = durmalt::tiled::path_grid_from_map(map);
  const durmalt::tiled::MapObject* knight = nullptr;
  // Layers are read in order, so villagers keep the map's order, and with several "knight" points
  // the last one read is the start.
  for (const durmalt::tiled::Layer* layer : map.leaf_layers()) {
    const durmalt::tiled::ObjectLayer* objects = layer->object_layer();
    if (objects == nullptr) continue;
    for (const durmalt::tiled::MapObject& object : objects->objects) {
      if (object.name == "knight" && object.shape == durmalt::tiled::ObjectShape::Point) {
        knight = &object;
      } else if (object.name == "villager" && object.shape == durmalt::tiled::ObjectShape::Point) {
        world.villagers.push_back(map.object_cell(object));
      }
    }
  }
  if (knight == nullptr) {
    throw durmalt::LoadError(path, "no point object named \"knight\" (where the knight starts)");
  }
  world.start = map.object_cell(*knight);
  // The start must be walkable, since every walk is planned from the cell the knight stands on.
  if (!world.grid.contains(world.start) || world.grid.is_wall(world.start)) {
    throw durmalt::LoadError(path, "the knight's start (" + std::to_string(world.start.x) + ", " +
                                       std::to_string(world.start.y) +
                                       ") is a wall or off the map");
  }
  return world;
}

durmalt::tiled::PointF map_point(const durmalt::tiled::TiledMap& map, durmalt::CellPosF position) {
  // Cell (2, 3) maps to the foot point of that cell's centre; fractional positions fall between
  // centres.
  return map.projection().foot_point(position);
}

}  // namespace walkabout
