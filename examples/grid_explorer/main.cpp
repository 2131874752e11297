// grid_explorer: a knight on a small walled course walks, cell by cell, to the cell you click.
// Reads conf/grid_explorer/, assets/ and the course, a Tiled map (examples/grid_explorer/course.tmx
// unless --course names another), from the working directory (the repository's root).
//
//   grid_explorer [--course FILE] [--dialog | --no-dialog] [--walk-to X Y] [--frames N]
//                 [--screenshot FILE]
//   grid_explorer --help | --version
//
// Click a cell and the knight walks there round the walls; the arrow keys scroll, H walks home,
// F1 shows the welcome dialog again, Escape or Q ends (conf/grid_explorer/keymap_explorer.json).
//
// "--help" prints every flag on a line of its own, "--version" the version; both on standard
// output, without a window.
//
// Exit status: 0 after the window has been closed (or the frames of "--frames" are done, or the
// help or the version printed);
// 1 when start-up or a frame fails (one line on stderr naming the file or the problem);
// 2 for a command line that cannot be used (one line on stderr with the usage).
#include <durmalt/config.h>

#include <exception>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "errors.h"
#include "explorer.h"

#ifdef __EMSCRIPTEN__
#include "browser_frames.h"
#endif

namespace {

void print_line(const std::string& message) { durmalt::print_one_line(std::cerr, message); }

/// Runs `body` and passes on what it returns; what it throws becomes the program's one error
/// line on stderr and the status 1.
std::optional<int> reporting_errors(const std::function<std::optional<int>()>& body) {
  return durmalt::run_reporting_errors(std::cerr, "grid_explorer", body);
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<int> status = reporting_errors([&]() -> std::optional<int> {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    grid_explorer::ExplorerOptions options;
    try {
      options = grid_explorer::parse_explorer_options(args);
    } catch (const grid_explorer::UsageError& error) {
      print_line(std::string(error.what()) + " (" + grid_explorer::explorer_usage() + ")");
      return 2;
    }
    if (options.help) {
      std::cout << grid_explorer::explorer_help() << std::flush;
      return 0;
    }
    if (options.version) {
      std::cout << "grid_explorer (durmalt) " DURMALT_VERSION_STRING << std::endl;
      return 0;
    }
#ifdef __EMSCRIPTEN__
    // main returns before the first frame; the explorer lives on in the browser's frame
    // callback.
    auto explorer = std::make_shared<grid_explorer::GridExplorer>(options);
    explorer->start();
    durmalt::run_frames_in_browser([explorer]() -> std::optional<int> {
      return reporting_errors([&]() -> std::optional<int> {
        if (explorer->step()) return std::nullopt;
        explorer->finish();
        return 0;
      });
    });
#else
    grid_explorer::GridExplorer explorer(options);
    explorer.run();
#endif
    return 0;
  });
  return status.value_or(0);
}
