// engine_demo: the durmalt demo. Opens the window "My Game" and runs the frame loop until the
// window is closed.
//
// Exit status: 0 after the window has been closed (or the frames of "--frames" are done);
// 1 when start-up or a frame fails (a missing or broken file: one line on stderr naming it);
// 2 for a command line that cannot be used (one line on stderr with the usage).
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "errors.h"
#include "game_engine.h"

namespace {

void print_line(const std::string& message) { durmalt::print_one_line(std::cerr, message); }

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    DemoOptions options;
    try {
      options = parse_demo_options(args);
    } catch (const UsageError& error) {
      print_line(std::string(error.what()) + " (" + usage_line() + ")");
      return 2;
    }
    GameEngine engine(options);
    engine.run();
    if (options.timing) std::cout << engine.timing_report() << std::endl;
  } catch (const durmalt::LoadError& error) {
    print_line(error.what());
    return 1;
  } catch (const std::exception& error) {
    print_line(std::string("engine_demo: ") + error.what());
    return 1;
  } catch (...) {
    print_line("engine_demo: unexpected error");
    return 1;
  }
  return 0;
}
