/*
 * Parses the demo's command line, builds its status line and runs GameEngine, which owns the
 * backend, the map and the knight entity. Construction reads the key bindings through the
 * UserControls base, then has the factory make the backend, loads the tile sheet and every knight
 * frame list, and registers the actions that bindings may name. run is start, then step until it
 * returns false, then finish; each step reads one event, draws map, cursor, knight and status
 * line, and paces the frame. The flags run_started_, running_ and finished_ let each phase happen
 * only once and only in that order.
 */
#include "game_engine.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>

#include "errors.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kKeymap = "keymap_game";
constexpr const char* kTileSheet = "tiles";
constexpr const char* kTileSheetPath = "assets/tiles/landscapeTiles_sheet.png";
constexpr const char* kKnightFolder = "assets/KnightBasic";
constexpr int kFrameTargetMs = 50;

// A rounded value as a whole decimal number: no decimal point, no leading zeros, no "-0".
std::string whole_number(double value) {
  char text[400];
  // Adding 0.0 turns a negative zero into positive zero, so "%.0f" prints "0" rather than "-0".
  std::snprintf(text, sizeof text, "%.0f", durmalt::round_half_even(value) + 0.0);
  return text;
}

bool ends_with_json(const std::string& name) {
  constexpr std::string_view suffix = ".json";
  return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(),
                                                      suffix.data(), suffix.size()) == 0;
}

// The names of the entries of `folder`, sorted by byte value so that a sheet name derived twice
// always resolves the same way. Throws LoadError when the folder cannot be listed.
std::vector<fs::directory_entry> list_folder(const std::string& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) {
    if (ec == std::errc::no_such_file_or_directory)
      throw durmalt::LoadError(folder, "no such folder");
    if (ec == std::errc::not_a_directory) throw durmalt::LoadError(folder, "not a folder");
    throw durmalt::LoadError(folder, "cannot list folder: " + ec.message());
  }
  std::vector<fs::directory_entry> entries;
  // A failure while stepping is stored in ec and turned into a LoadError after the loop, which
  // drops the entries read so far.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    entries.push_back(*it);
  }
  if (ec) throw durmalt::LoadError(folder, "cannot list folder: " + ec.message());
  std::sort(entries.begin(), entries.end(),
            [](const fs::directory_entry& a, const fs::directory_entry& b) {
              return a.path().filename().native() < b.path().filename().native();
            });
  return entries;
}

}  // namespace

// Reads the arguments once and skips any it does not know; a repeated flag sets its field again,
// so "--frames 5 --frames 9" ends after 9 frames.
DemoOptions parse_demo_options(const std::vector<std::string>& args) {
  DemoOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--opengl") {
      options.opengl = true;
    } else if (command_line::read_run_flag("engine_demo", args, i, options.frames,
                                           options.screenshot)) {
      continue;
    } else if (arg == "--timing") {
      options.timing = true;
    }
  }
  return options;
}

std::string usage_line() {
  return "usage: engine_demo [--opengl] [--frames N] [--screenshot FILE] [--timing]";
}

std::string status_text(double frame_time) {
  // frame_time is 0 on the first frame, before any measurement, and dividing would fail, so the
  // rate is fixed at 1; for 20 ms the rate is 1000 / 20 = 50, giving "Frame time: 20ms - FPS: 50".
  const std::string rate = frame_time == 0 ? "1" : whole_number(1000.0 / frame_time);
  return "Frame time: " + whole_number(frame_time) + "ms - FPS: " + rate;
}

GameEngine::GameEngine(const BackendFactory& make_backend, DemoOptions options, std::ostream& out,
                       std::ostream& err)
    : UserControls("conf", out),
      graphics(make_backend()),
      map(durmalt::builtin_map()),
      options_(std::move(options)),
      err_(err) {
  if (!graphics) throw std::logic_error("GameEngine: the backend factory made no backend");
  // A LoadError here leaves the constructor, so a broken asset stops start-up; only the bound
  // reload catches it.
  load_assets();
  register_host_actions();
  report_unknown_actions(err);
}

void GameEngine::register_host_actions() {
  register_action("run", [this] { run(); });
  // Bound to a key, reloading must not end the game: a file that broke since start is reported
  // on one line, and the sheet it belongs to keeps what was loaded before (a failed load
  // replaces nothing). At start-up a broken file stays a stop.
  register_action("load_assets", [this] {
    try {
      load_assets();
    } catch (const durmalt::LoadError& e) {
      durmalt::print_one_line(err_, e.what());
    }
  });
  register_action("render_background", [this] { render_background(); });
}

void GameEngine::run() {
  // run is reachable as a bound action; entering it again from inside the frame loop (or after
  // the backend has been shut down) would draw through a backend that has quit.
  if (run_started_) return;
  start();
  while (step()) {
  }
  finish();
}

void GameEngine::start() {
  if (run_started_) return;
  run_started_ = true;
  running_ = true;
  graphics->create_background(map, kTileSheet);
  entities.emplace_back("knight", 0, 0, "idle", 1, 1.0, *this);
}

bool GameEngine::step() {
  if (!run_started_ || !running_ || finished_) return false;
  const std::uint64_t perf_counter = graphics->get_perf_counter();
  // With "--timing", period is the time from the previous frame's start to this one's; the first
  // timed frame has none.
  std::optional<double> period;
  if (options_.timing) {
    if (previous_start_) period = graphics->get_frame_time(*previous_start_);
    previous_start_ = perf_counter;
  }
  const std::optional<std::string> event = graphics->handle_events();
  const bool has_event = event && !event->empty();
  if (has_event) handle_events(kKeymap, *event);
  running_ = !(has_event && *event == "QUIT");
  ++frames_done_;
  // frames_done_ already counts this frame, so with "--frames 3" the third call draws and then
  // returns false.
  if (options_.frames && frames_done_ >= *options_.frames) running_ = false;

  graphics->clear_screen();
  graphics->render_background();
  cursor_pos = graphics->draw_cursor();
  for (durmalt::Entity& entity : entities) entity.update();
  // frame_time still holds the previous frame's work time, because it is replaced only after
  // presenting; the status lags one frame and the first frame shows 0 ms.
  graphics->update_status(status_text(frame_time));
  // The screenshot is saved before present_renderer and only on the last frame, so the file holds
  // the frame that ends the run.
  if (!running_ && options_.screenshot) graphics->save_screenshot(*options_.screenshot);
  graphics->present_renderer();
  // Measured after presenting and before the delay, so the pacing wait never counts as work.
  frame_time = graphics->get_frame_time(perf_counter);
  if (options_.timing) timings.add_frame(frame_time, period);
  graphics->delay_frame(frame_time, kFrameTargetMs);
  return running_;
}

void GameEngine::finish() {
  if (!run_started_ || finished_) return;
  finished_ = true;
  running_ = false;
  graphics->quit();
}

std::string GameEngine::timing_report() const { return timings.report(kFrameTargetMs); }

void GameEngine::set_cursor(int x, int y) { graphics->cursor = durmalt::ScreenPos{x, y}; }

double GameEngine::get_occlusion(int x, int y) const {
  const durmalt::CellPos cell{x, y};
  if (cell == cursor_pos) return 0.0;
  const double distance = graphics->get_distance(cell, cursor_pos);
  if (distance < 2) return 0.2;
  if (distance < 3) return 0.5;
  return 0.8;
}

void GameEngine::render_background() {
  // Each row is walked by its own size. Occlusion is written first, so render_tile draws every
  // cell with the value for the current cursor_pos.
  for (std::size_t y = 0; y < map.size(); ++y) {
    for (std::size_t x = 0; x < map[y].size(); ++x) {
      const int cx = static_cast<int>(x);
      const int cy = static_cast<int>(y);
      map[y][x].occlusion = get_occlusion(cx, cy);
      graphics->render_tile(kTileSheet, map[y][x], cx, cy);
    }
  }
}

void GameEngine::load_assets() {
  graphics->load_tilesheet(kTileSheet, kTileSheetPath);
  for (const fs::directory_entry& knight_entry : list_folder(kKnightFolder)) {
    // ec takes in a failed status check, which makes is_directory return false, so such an entry
    // is skipped instead of throwing.
    std::error_code ec;
    // Only sub-folders hold sprite sheets; plain files (hidden ones too) are passed over.
    if (!knight_entry.is_directory(ec)) continue;
    const std::string folder = knight_entry.path().filename().string();
    const std::string folder_path = std::string(kKnightFolder) + "/" + folder;
    for (const fs::directory_entry& entry : list_folder(folder_path)) {
      const std::string file = entry.path().filename().string();
      if (!ends_with_json(file)) continue;
      std::string path = folder_path;
      path.append("/").append(file);
      // Drops the five characters of ".json" and lower-cases the rest, so "Knight_Idle_dir1.json"
      // registers as "knight_idle_dir1".
      graphics->load_spritesheet(durmalt::to_lower_utf8(file.substr(0, file.size() - 5)), path);
    }
  }
}

durmalt::GraphicsBackend& GameEngine::controls_backend() { return *graphics; }
const durmalt::Map& GameEngine::controls_map() const { return map; }
durmalt::GraphicsBackend& GameEngine::entity_backend() { return *graphics; }
durmalt::CellPos GameEngine::entity_cursor_pos() const { return cursor_pos; }
