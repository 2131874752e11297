// The demo's engine: owns the backend, the map and the entities, and runs the frame loop.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Entities/entity.h"
#include "command_line.h"
#include "controls.h"
#include "frame_timings.h"
#include "graphics_backend.h"
#include "types.h"

/// What the command line asks of the demo. Every argument other than the flags below is ignored;
/// flags count only as whole arguments in exactly this spelling.
struct DemoOptions {
  /// "--opengl": draw through the OpenGL backend instead of SDL2.
  bool opengl = false;
  /// "--frames N": end after the Nth frame as if "QUIT" had arrived in it (N > 0).
  std::optional<long> frames;
  /// "--screenshot FILE": save the last frame as a PNG file at FILE.
  std::optional<std::string> screenshot;
  /// "--timing": measure every frame and let the entry print the summary (timing_report) when
  /// the run ends.
  bool timing = false;
};

/// A command line that cannot be used (a flag without its value, a bad frame count).
/// what() is one line; the entry prints it with usage_line() and exits with status 2.
using command_line::UsageError;

/// Reads the demo's flags from the arguments (without the program name).
/// Throws UsageError for "--frames" without a positive whole number after it, or "--screenshot"
/// without a file name after it.
DemoOptions parse_demo_options(const std::vector<std::string>& args);

/// "usage: engine_demo [--opengl] [--frames N] [--screenshot FILE] [--timing]".
std::string usage_line();

/// The status line for a frame that took `frame_time` ms of work:
/// "Frame time: <ms>ms - FPS: <rate>", both rounded half to even, the rate being
/// 1000 / frame_time, or 1 when frame_time is 0.
std::string status_text(double frame_time);

/// Makes the engine's backend; it runs after the key bindings have been read.
using BackendFactory = std::function<std::unique_ptr<durmalt::GraphicsBackend>()>;

/// The program's backends: an OpenGLWrapper when `opengl` is set, else an SDL2Wrapper. Each
/// opens the window when the factory runs. Throws std::runtime_error for `opengl` in a build
/// without the OpenGL backend (DURMALT_WITH_OPENGL off, as on the web).
BackendFactory real_backend_factory(bool opengl);

/// The demo's engine. Its key-binding controls are its base: the bindings are read (and
/// "UserControls init" printed) before the backend, and so the window, exists.
///
/// Entities hold references to the engine, so it can be neither copied nor moved.
/// Construction throws durmalt::LoadError naming the file when a binding file or an asset cannot
/// be used.
class GameEngine final : public durmalt::UserControls, public durmalt::EntityHost {
 public:
  /// The demo as the command line asks: the SDL2 backend, or the OpenGL backend for "--opengl".
  explicit GameEngine(const DemoOptions& options);
  /// An engine over the backend that `make_backend` returns. The start-up line goes to `out`,
  /// reports of bindings to unknown actions and of a failed reload of the assets (the action
  /// "load_assets" bound to a key) to `err`, which must outlive the engine. Binding files are read
  /// from "conf" and assets from "assets", relative to the working directory.
  GameEngine(const BackendFactory& make_backend, DemoOptions options, std::ostream& out,
             std::ostream& err);

  GameEngine(const GameEngine&) = delete;
  GameEngine& operator=(const GameEngine&) = delete;
  GameEngine(GameEngine&&) = delete;
  GameEngine& operator=(GameEngine&&) = delete;

  /// Pre-renders the background, adds the knight and runs the frame loop until "QUIT" arrives
  /// (or the frame count of "--frames" is reached); then shuts the backend down once.
  /// Runs once: a later call (such as a key bound to the action "run") returns at once.
  void run();

  // The frame loop in pieces, for hosts that drive frames themselves (a browser's animation
  // callback): start(), then step() once a frame while it returns true, then finish(). run() is
  // exactly these three.

  /// Pre-renders the background and adds the knight. Does nothing after the first call (of it
  /// or of run()).
  void start();
  /// Runs one frame: reads at most one event and hands it to the bindings, draws the frame,
  /// saves the screenshot when it is the last, presents it and paces it to the 50 ms target.
  /// Returns whether another frame should follow: false once "QUIT" arrived in this frame or the
  /// frame count of "--frames" is reached. Returns false at once, drawing nothing, before
  /// start(), after finish(), or once a frame has returned false.
  bool step();
  /// Shuts the backend down once; does nothing before start() or on a second call.
  void finish();

  /// Stores a pointer position (window pixels) as the backend's cursor.
  void set_cursor(int x, int y) override;

  /// Darkening of map cell (x, y) by its distance d from cursor_pos: 0 on the cursor cell,
  /// else 0.2 for d < 2, 0.5 for d < 3, 0.8 beyond.
  double get_occlusion(int x, int y) const;

  /// The per-cell drawing path: writes get_occlusion into every map cell, then draws it with the
  /// backend's render_tile, row 0 first and each row from column 0.
  void render_background();

  /// Registers the demo's sheets with the backend: the tile sheet "tiles" and every frame list
  /// "assets/KnightBasic/<folder>/<name>.json" under its lower-cased name. Plain files directly
  /// in assets/KnightBasic are skipped; sub-folders are listed in name order.
  /// Throws LoadError("assets/KnightBasic", ...) when that folder cannot be listed.
  void load_assets();

  std::unique_ptr<durmalt::GraphicsBackend> graphics;
  durmalt::Map map;
  double frame_time = 0.0;  ///< work time of the last frame in ms, pacing excluded
  /// Every frame's work time and period, recorded by run with "--timing" only.
  FrameTimings timings;

  /// The one-line summary of `timings` against the 50 ms frame target (see FrameTimings).
  std::string timing_report() const;
  durmalt::CellPos cursor_pos{0, 0};
  std::vector<durmalt::Entity> entities;

 protected:
  durmalt::GraphicsBackend& controls_backend() override;
  const durmalt::Map& controls_map() const override;
  durmalt::GraphicsBackend& entity_backend() override;
  durmalt::CellPos entity_cursor_pos() const override;

 private:
  void register_host_actions();

  DemoOptions options_;
  std::ostream& err_;  ///< where run-time reports go (a reload that failed)
  bool run_started_ = false;
  bool running_ = false;
  bool finished_ = false;
  long frames_done_ = 0;
  std::optional<std::uint64_t> previous_start_;  // for "--timing": the last frame's start
};
