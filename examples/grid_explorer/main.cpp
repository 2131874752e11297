// grid_explorer: a knight on a small walled course walks, cell by cell, to the cell you click.
// Reads conf/grid_explorer/, assets/ and the course, a Tiled map (examples/grid_explorer/course.tmx
// unless --course names another), from the working directory (the repository's root).
//
//   grid_explorer [--course FILE] [--dialog | --no-dialog] [--walk-to X Y] [--frames N]
//                 [--screenshot FILE]
//
// Click a cell and the knight walks there round the walls; the arrow keys scroll, H walks home,
// F1 shows the welcome dialog again, Escape or Q ends (conf/grid_explorer/keymap_explorer.json).
//
// Exit status: 0 after the window has been closed (or the frames of "--frames" are done);
// 1 when start-up or a frame fails (one line on stderr naming the file or the problem);
// 2 for a command line that cannot be used (one line on stderr with the usage).
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "errors.h"
#include "explorer.h"

namespace {

void print_line(const std::string& message) { durmalt::print_one_line(std::cerr, message); }

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    grid_explorer::ExplorerOptions options;
    try {
      options = grid_explorer::parse_explorer_options(args);
    } catch (const grid_explorer::UsageError& error) {
      print_line(std::string(error.what()) + " (" + grid_explorer::explorer_usage() + ")");
      return 2;
    }
    grid_explorer::GridExplorer explorer(options);
    explorer.run();
  } catch (const durmalt::LoadError& error) {
    print_line(error.what());
    return 1;
  } catch (const std::exception& error) {
    print_line(std::string("grid_explorer: ") + error.what());
    return 1;
  } catch (...) {
    print_line("grid_explorer: unexpected error");
    return 1;
  }
  return 0;
}
