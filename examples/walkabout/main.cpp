// walkabout: a knight on a Tiled map walks to the cell you click, round walls, trees and crates
// and slower over mud; walls in front of him hide him, his silhouette showing through, and the
// camera follows him; villagers wander about ("--villagers N": the first N of the map's). Reads
// its map (examples/walkabout/walkabout.tmx unless --map names another) and assets/ from the
// working directory (the repository's root).
//
//   walkabout [--map FILE] [--zoom Z] [--villagers N] [--click CX,CY]... [--frames N
//             [--screenshot FILE]]
//   walkabout --help | --version
//
// Click a cell to walk there; the mouse wheel zooms about the pointer, + and - about the
// window's centre (0.25 to 4 times), S switches smooth zoom (linear filtering) on and off; P
// pauses and goes on; Escape or closing the window ends. "--click" plays a script of moves, each
// once the knight stands still; "--frames N" ends after N frames of 20 ms of game time each,
// "--screenshot FILE" saves the last one. Each walk, arrival, unreachable cell, zoom and switch
// is one line on standard output ("walk CX CY", "arrived CX CY", "unreachable CX CY" or
// "occupied CX CY" for a villager's cell, "zoom Z", "smooth zoom on"), and so is P ("paused",
// "resumed").
//
// The map's files (the map, its tilesets, their images) are watched while the game runs: a save
// shows in the window, "reloaded" on standard output; a save that cannot be used is one line on
// stderr and the game goes on with the map it shows. (Not in the browser, where the files never
// change.)
//
// "--help" prints every flag on a line of its own, "--version" the version; both on standard
// output, without a window.
//
// Exit status: 0 after the window has been closed (or the frames are done, or the help or the
// version printed); 1 when the map, an
// asset or the window cannot be used (one line on stderr naming the file or the problem); 2 for
// a command line that cannot be used (one line on stderr with the usage).
#include <durmalt/config.h>

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "errors.h"
#include "game.h"
#include "world.h"

#ifdef __EMSCRIPTEN__
#include "browser_frames.h"
#endif

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  walkabout::Options options;
  try {
    options = walkabout::parse_options(args);
  } catch (const walkabout::UsageError& error) {
    durmalt::print_one_line(std::cerr, std::string(error.what()) + " (" + walkabout::usage() + ")");
    return 2;
  }
  if (options.help) {
    std::cout << walkabout::help() << std::flush;
    return 0;
  }
  if (options.version) {
    std::cout << "walkabout (durmalt) " DURMALT_VERSION_STRING << std::endl;
    return 0;
  }
  const std::optional<int> status =
      durmalt::run_reporting_errors(std::cerr, "walkabout", [&]() -> std::optional<int> {
#ifdef __EMSCRIPTEN__
        // main returns before the first frame; the game lives on in the browser's frame
        // callback.
        auto game = std::make_shared<walkabout::Game>(options);
        durmalt::run_frames_in_browser([game]() -> std::optional<int> {
          return durmalt::run_reporting_errors(std::cerr, "walkabout", [&]() -> std::optional<int> {
            if (game->step()) return std::nullopt;
            game->finish();
            return 0;
          });
        });
#else
        walkabout::Game game(options);
        game.run();
#endif
        return 0;
      });
  return status.value_or(0);
}
