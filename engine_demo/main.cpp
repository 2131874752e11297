// engine_demo: the durmalt demo. Opens the window "My Game" and runs the frame loop until the
// window is closed. In a web page (Emscripten build) the browser runs the frames and the canvas
// is the window.
//
// Exit status: 0 after the window has been closed (or the frames of "--frames" are done);
// 1 when start-up or a frame fails (a missing or broken file: one line on stderr naming it);
// 2 for a command line that cannot be used (one line on stderr with the usage).
#include <exception>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "errors.h"
#include "game_engine.h"

#ifdef __EMSCRIPTEN__
#include "browser_frames.h"
#endif

namespace {

void print_line(const std::string& message) { durmalt::print_one_line(std::cerr, message); }

/// Runs `body` and passes on what it returns; what it throws becomes the program's one error
/// line on stderr and the status 1.
std::optional<int> reporting_errors(const std::function<std::optional<int>()>& body) {
  return durmalt::run_reporting_errors(std::cerr, "engine_demo", body);
}

/// The demo's end once its frames are done: the "--timing" summary on stdout.
void report_timing(const DemoOptions& options, const GameEngine& engine) {
  if (options.timing) std::cout << engine.timing_report() << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<int> status = reporting_errors([&]() -> std::optional<int> {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    DemoOptions options;
    try {
      options = parse_demo_options(args);
    } catch (const UsageError& error) {
      print_line(std::string(error.what()) + " (" + usage_line() + ")");
      return 2;
    }
#ifdef __EMSCRIPTEN__
    // main returns before the first frame; the engine lives on in the browser's frame callback.
    auto engine = std::make_shared<GameEngine>(options);
    engine->start();
    durmalt::run_frames_in_browser([engine, options]() -> std::optional<int> {
      return reporting_errors([&]() -> std::optional<int> {
        if (engine->step()) return std::nullopt;
        engine->finish();
        report_timing(options, *engine);
        return 0;
      });
    });
#else
    GameEngine engine(options);
    engine.run();
    report_timing(options, engine);
#endif
    return 0;
  });
  return status.value_or(0);
}
