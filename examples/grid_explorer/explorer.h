// The grid explorer: a knight on a small walled course walks to the cells the user clicks.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Entities/entity.h"
#include "command_line.h"
#include "controls.h"
#include "course.h"
#include "sdl2_wrapper.h"
#include "types.h"

namespace grid_explorer {

/// What the command line asks of the explorer. Flags count only as whole arguments.
struct ExplorerOptions {
  /// "--frames N": end after the Nth frame as if the window had been closed in it (N > 0).
  std::optional<long> frames;
  /// "--screenshot FILE": save the last frame as a PNG file at FILE.
  std::optional<std::string> screenshot;
  /// "--dialog" (the default) shows the welcome dialog until a key or a click; "--no-dialog"
  /// starts on the course. The later of the two flags wins.
  bool welcome = true;
  /// "--walk-to X Y": the knight sets off for cell (X, Y) before the first frame, as if that
  /// cell had been clicked.
  std::optional<durmalt::CellPos> walk_to;
  /// "--course FILE": the Tiled map of the course (see load_course); kCourseFile by default.
  std::string course = kCourseFile;
  /// "--help": print explorer_help() and open no window.
  bool help = false;
  /// "--version": print the version and open no window.
  bool version = false;
};

/// A command line that cannot be used; what() is one line.
using command_line::UsageError;

/// Reads the flags from the arguments (without the program name). "--help" or "--version" ends
/// the reading: the flags before it must be usable, what follows is not looked at. Throws
/// UsageError for an
/// unknown argument, "--frames" without a positive whole number after it, "--screenshot" or
/// "--course" without a file name after it, or "--walk-to" without two whole numbers after it.
ExplorerOptions parse_explorer_options(const std::vector<std::string>& args);

/// "usage: grid_explorer [--course FILE] [--dialog | --no-dialog] [--walk-to X Y] [--frames N]
/// [--screenshot FILE]".
std::string explorer_usage();

/// What "--help" prints: explorer_usage(), what the explorer is, then every flag on a line of
/// its own, each line ending in a newline.
std::string explorer_help();

/// One finished walk, for the welcome dialog's scores.
struct WalkRecord {
  durmalt::CellPos from;
  durmalt::CellPos to;
  int moves = 0;       ///< cells walked, diagonal steps included
  int grid_steps = 0;  ///< min_steps_to_target: steps along rows and columns, walls ignored
};

/// The explorer. It is its own key-binding host (the set "keymap_explorer" of
/// conf/grid_explorer) and the knight's EntityHost. It draws with an SDL2Wrapper, whose
/// IsometricGeometry part carries the course (width, height, battlefield).
///
/// Input comes from the backend's event stream (poll_input): every waiting event is handled in
/// every frame, keys and pointer moves through the bindings, left clicks here.
///
/// Construction prints "UserControls init", reads the bindings and the course, opens the window
/// and loads the tile sheet and the knight's idle and walk sheets. It throws durmalt::LoadError
/// naming the file when a binding file, the course or an asset cannot be used (a course whose
/// home cell, kHome, is off the course or a wall cannot), std::runtime_error when the window
/// cannot be opened. Neither copyable nor movable: the knight holds a reference to it.
class GridExplorer final : public durmalt::UserControls, public durmalt::EntityHost {
 public:
  explicit GridExplorer(ExplorerOptions options);
  ~GridExplorer() override;
  GridExplorer(const GridExplorer&) = delete;
  GridExplorer& operator=(const GridExplorer&) = delete;

  /// Runs the frame loop (50 ms frames) until the window is closed, "quit" runs or the frame
  /// count of "--frames" is reached; then shuts the backend down. Runs once.
  void run();

  // The frame loop in pieces, for hosts that drive frames themselves (a browser's animation
  // callback): start(), then step() once a frame while it returns true, then finish(). run() is
  // exactly these three.

  /// Shows the welcome dialog (unless "--no-dialog") and starts the walk of "--walk-to". Does
  /// nothing after the first call (of it or of run()).
  void start();
  /// Runs one frame: handles the waiting input, moves the knight, draws and presents the frame
  /// (saving the screenshot when it is the last) and paces it to the 50 ms target. Returns
  /// whether another frame should follow; false at once, drawing nothing, before start(), after
  /// finish() or once a frame has returned false.
  bool step();
  /// Releases the welcome picture and shuts the backend down once; does nothing before start()
  /// or on a second call.
  void finish();

  /// Starts a walk of the knight to `target`. A wall, a cell off the course or one that cannot
  /// be reached leaves the knight where it is and says so in the status line.
  void walk_to(durmalt::CellPos target);
  /// The knight walks back to its start cell.
  void walk_home();
  /// Shows the welcome dialog until the next key or click.
  void show_welcome();
  /// Ends the frame loop after the current frame.
  void request_quit();

  /// The status line: the knight's cell, the grid steps to its target or its heading, whether a
  /// wall is next to it, or the message of the last refused click.
  std::string status_text() const;

  const Course course;  ///< read before the window opens
  std::unique_ptr<durmalt::SDL2Wrapper> graphics;
  durmalt::Map map;  ///< the course's tiles, with the occlusion of the last frame drawn

 protected:
  durmalt::GraphicsBackend& controls_backend() override;
  const durmalt::Map& controls_map() const override;
  void set_cursor(int x, int y) override;
  durmalt::GraphicsBackend& entity_backend() override;
  /// The knight's own cell: the light follows the knight, so it is drawn at full brightness.
  durmalt::CellPos entity_cursor_pos() const override;

 private:
  void load_assets();
  void make_welcome_image();
  void pump_events();
  void click(durmalt::ScreenPos pixel);
  void advance_knight();
  void draw_course();
  void draw_path_mark(durmalt::CellPos cell);
  void draw_buttons();
  std::vector<std::vector<std::string>> welcome_scores() const;
  durmalt::CellPos knight_cell() const;

  ExplorerOptions options_;
  // Made on graphics' renderer from the knight's sheets; released before the backend quits.
  durmalt::TexturePtr welcome_image_;
  std::optional<durmalt::Entity> knight_;
  std::vector<durmalt::CellPos> path_;  ///< cells still to walk, the target last
  std::optional<durmalt::CellPos> target_;
  durmalt::CellPos walk_start_{};
  int walk_moves_ = 0;
  int step_timer_ = 0;  ///< frames spent on the current cell of a walk
  std::string message_;
  std::vector<WalkRecord> walks_;
  bool welcome_shown_ = false;
  bool running_ = false;
  bool ran_ = false;
  bool finished_ = false;
  long frame_ = 0;
};

}  // namespace grid_explorer
