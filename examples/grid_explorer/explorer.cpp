/*
 * Runs the grid explorer, where a knight walks round walls to the cell clicked on a course read
 * from a Tiled map, with a welcome dialog and on-screen buttons. The constructor loads the course
 * and checks its home cell, opens the SDL2 window, loads the knight's sixteen sprite sheets and
 * builds the dialog's picture from them. run is start, then step until it returns false, then
 * finish. Each step handles input through pump_events and click, moves the knight along path_ one
 * cell every kFramesPerStep frames, then draws course, path marks, knight, buttons, status line
 * and, when shown, the dialog. walk_to fills path_ and target_, and advance_knight uses up path_
 * and on arrival records the walk in walks_, which welcome_scores lists.
 */
#include "explorer.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <iostream>
#include <system_error>
#include <tuple>
#include <utility>
#include <variant>

#include "errors.h"
#include "input_events.h"
#include "layout.h"
#include "walk.h"
#include "window_options.h"

namespace grid_explorer {

namespace {

constexpr int kFrameTargetMs = 50;
constexpr const char* kKnightFolder = "assets/KnightBasic";

// The knight's sheets: each action's folder and sheet-name piece.
constexpr std::array<std::pair<const char*, const char*>, 2> kKnightActions{{
    {"Idle", "idle"},
    {"Walk", "walk"},
}};

// The welcome dialog's picture: the knight's first idle frame in its eight headings, each cut to
// the columns and rows of its 132-pixel square that the figure fills.
constexpr SDL_Rect kFigure{36, 0, 60, 84};

constexpr durmalt::Color kButtonFace{225, 225, 225, 255};
constexpr durmalt::Color kPathMark{255, 215, 0, 255};

std::string cell_text(durmalt::CellPos cell) {
  return "(" + std::to_string(cell.x) + ", " + std::to_string(cell.y) + ")";
}

using command_line::whole_number;

// Half-open: a point on the right or bottom edge lies outside, so two touching rectangles never
// both contain it.
bool inside(const durmalt::Rect& rect, durmalt::ScreenPos p) {
  return p.x >= rect.x && p.x < rect.x + rect.w && p.y >= rect.y && p.y < rect.y + rect.h;
}

// The button under the pointer, if any.
std::optional<std::size_t> button_at(durmalt::ScreenPos p) {
  for (std::size_t i = 0; i < kButtons.size(); ++i) {
    if (inside(kButtons[i].rect, p)) return i;
  }
  return std::nullopt;
}

}  // namespace

// Unlike the demo, any argument it does not know is a UsageError. "--dialog" and "--no-dialog" may
// both appear, and the last one counts.
ExplorerOptions parse_explorer_options(const std::vector<std::string>& args) {
  ExplorerOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "--version") {
      (arg == "--help" ? options.help : options.version) = true;
      return options;
    }
    if (arg == "--dialog") {
      options.welcome = true;
    } else if (arg == "--no-dialog") {
      options.welcome = false;
    } else if (command_line::read_run_flag("grid_explorer", args, i, options.frames,
                                           options.screenshot)) {
      continue;
    } else if (arg == "--walk-to") {
      const auto x = i + 1 < args.size() ? whole_number(args[i + 1]) : std::nullopt;
      const auto y = i + 2 < args.size() ? whole_number(args[i + 2]) : std::nullopt;
      // whole_number reads a long, so each value is also checked to fit an int; "--walk-to 3" (no
      // row) and a column beyond INT_MAX both throw.
      if (!x || !y || *x < INT_MIN || *x > INT_MAX || *y < INT_MIN || *y > INT_MAX) {
        throw UsageError("grid_explorer: --walk-to needs a cell's column and row after it");
      }
      options.walk_to = durmalt::CellPos{static_cast<int>(*x), static_cast<int>(*y)};
      i += 2;
    } else if (arg == "--course") {
      // The same rule as "--screenshot": the value must exist, be non-empty and not start with
      // "--".
      if (i + 1 == args.size() || args[i + 1].empty() || args[i + 1].starts_with("--")) {
        throw UsageError("grid_explorer: --course needs a file name after it");
      }
      options.course = args[++i];
    } else {
      throw UsageError("grid_explorer: unknown argument \"" + arg + "\"");
    }
  }
  return options;
}

std::string explorer_usage() {
  return "usage: grid_explorer [--course FILE] [--dialog | --no-dialog] [--walk-to X Y] "
         "[--frames N] [--screenshot FILE]";
}

std::string explorer_help() {
  return explorer_usage() +
         "\n"
         "A knight walks, round the walls, to the cell you click on a small course.\n"
         "  --course FILE      the course's Tiled map (examples/grid_explorer/course.tmx)\n"
         "  --dialog           shows the welcome dialog first (the default)\n"
         "  --no-dialog        starts on the course\n"
         "  --walk-to X Y      the knight sets off for cell (X, Y) at the start\n"
         "  --frames N         ends after N frames\n"
         "  --screenshot FILE  saves the last frame as a PNG image\n"
         "  --help             prints this help and ends\n"
         "  --version          prints the program's and durmalt's version and ends\n";
}

namespace {

// The explorer's window: the default one, with its own title and the font of its assets (a
// broken font there is an error, not a reason to take another).
std::unique_ptr<durmalt::SDL2Wrapper> open_backend() {
  durmalt::WindowOptions options;
  options.title = "durmalt grid explorer";
  options.font_file = "assets/decterm.ttf";
  return std::make_unique<durmalt::SDL2Wrapper>(options);
}

// The course of `file`, whose home cell must be floor.
Course course_with_home(const std::string& file) {
  Course course = load_course(file);
  // A course whose home cell lies off the map or on a wall is refused here, before the knight is
  // placed there.
  if (!course.contains(kHome) || course.wall(kHome)) {
    throw durmalt::LoadError(file, "the knight's home cell (" + std::to_string(kHome.x) + ", " +
                                       std::to_string(kHome.y) + ") must be floor");
  }
  return course;
}

}  // namespace

GridExplorer::GridExplorer(ExplorerOptions options)
    : UserControls(kBindingFolder),
      course(course_with_home(options.course)),
      graphics(open_backend()),
      map(course_map(course)),
      options_(std::move(options)) {
  graphics->view_offset_x = kViewOffsetX;
  graphics->view_offset_y = kViewOffsetY;
  set_course(*graphics, course);
  // {-1, -1} marks no button as hovered, the same value draw_buttons sets when the pointer is over
  // none.
  graphics->button_cursor = {-1, -1};

  // Sheets load first because make_welcome_image reads the idle sheets, and sprite_managers.at
  // throws std::out_of_range for one that is missing.
  load_assets();
  make_welcome_image();
  knight_.emplace("knight", kHome.x, kHome.y, "idle", 1, 1.0, *this);

  register_action("walk_home", [this] { walk_home(); });
  register_action("show_welcome", [this] { show_welcome(); });
  register_action("quit", [this] { request_quit(); });
  // Runs after the three actions are registered, so bindings naming them are checked against
  // actions that exist.
  report_unknown_actions(std::cerr);
}

GridExplorer::~GridExplorer() {
  // The picture belongs to the renderer and must go before it.
  welcome_image_.reset();
}

void GridExplorer::load_assets() {
  graphics->load_tilesheet(kTileSheet, kTileSheetPath);
  for (const auto& [folder, action] : kKnightActions) {
    // Two actions times eight headings make sixteen sheets, such as "knight_walk_dir3" from
    // assets/KnightBasic/Walk/knight_walk_dir3.json.
    for (int direction = 1; direction <= 8; ++direction) {
      const std::string name = std::string("knight_") + action + "_dir" + std::to_string(direction);
      graphics->load_spritesheet(name,
                                 std::string(kKnightFolder) + "/" + folder + "/" + name + ".json");
    }
  }
}

void GridExplorer::make_welcome_image() {
  const durmalt::SurfacePtr picture(
      SDL_CreateRGBSurfaceWithFormat(0, kFigure.w * 8, kFigure.h, 32, SDL_PIXELFORMAT_RGBA32));
  if (!picture) {
    throw std::runtime_error(std::string("cannot make the welcome picture (SDL: ") +
                             SDL_GetError() + ")");
  }
  for (int direction = 1; direction <= 8; ++direction) {
    const durmalt::SpriteManager& sheet =
        graphics->sprite_managers.at("knight_idle_dir" + std::to_string(direction));
    // Takes frame 0 of each heading; kFigure's x and y offset the cut inside that frame's
    // rectangle, and each figure lands at column (direction - 1) × 60.
    const durmalt::Rect frame = sheet.get_frame_rect(0).first;
    SDL_Surface* source = sheet.spritesheet_surface.get();
    // Copied, not blended, so that the picture keeps the sheet's transparency as it is.
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    SDL_GetSurfaceBlendMode(source, &mode);
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    SDL_Rect from{frame.x + kFigure.x, frame.y + kFigure.y, kFigure.w, kFigure.h};
    SDL_Rect to{(direction - 1) * kFigure.w, 0, kFigure.w, kFigure.h};
    SDL_BlitSurface(source, &from, picture.get(), &to);
    // Restores the sheet's own blend mode, so its sprites still draw blended afterwards.
    SDL_SetSurfaceBlendMode(source, mode);
  }
  welcome_image_ = graphics->factory.from_surface(picture.get());
  if (!welcome_image_) {
    throw std::runtime_error(std::string("cannot make the welcome picture (SDL: ") +
                             SDL_GetError() + ")");
  }
}

void GridExplorer::run() {
  if (ran_) return;
  start();
  while (step()) {
  }
  finish();
}

void GridExplorer::start() {
  if (ran_) return;
  ran_ = true;
  running_ = true;
  // The dialog state comes from the options, and a "--walk-to" target is planned before the first
  // frame, so its message shows at once.
  welcome_shown_ = options_.welcome;
  if (options_.walk_to) walk_to(*options_.walk_to);
}

bool GridExplorer::step() {
  if (!ran_ || !running_ || finished_) return false;
  const std::uint64_t perf_counter = graphics->get_perf_counter();
  // Input is handled first, so a close request or a click affects the frame drawn below.
  pump_events();
  ++frame_;
  // The frame count ends the run after this frame is drawn, and the knight still moves in it.
  if (options_.frames && frame_ >= *options_.frames) running_ = false;
  advance_knight();

  graphics->clear_screen();
  draw_course();
  // The cursor is drawn only when no dialog covers the course and the pointer's cell lies on it.
  if (!welcome_shown_ && course.contains(cell_under(*graphics, graphics->cursor))) {
    graphics->draw_cursor();
  }
  draw_buttons();
  graphics->update_status(status_text());
  // The dialog is drawn last, over the course, the buttons and the status line.
  if (welcome_shown_) {
    durmalt::DialogOptions welcome;
    welcome.image = welcome_image_.get();
    welcome.scores = welcome_scores();
    graphics->start_dialog(welcome);
  }
  if (!running_ && options_.screenshot) graphics->save_screenshot(*options_.screenshot);
  graphics->present_renderer();
  const double frame_time = graphics->get_frame_time(perf_counter);
  graphics->delay_frame(frame_time, kFrameTargetMs);
  return running_;
}

void GridExplorer::finish() {
  if (!ran_ || finished_) return;
  finished_ = true;
  running_ = false;
  // The welcome picture is released before the backend quits, as the destructor also does.
  welcome_image_.reset();
  graphics->quit();
}

void GridExplorer::pump_events() {
  for (const durmalt::InputEvent& event : graphics->poll_input()) {
    // A close request ends the run after the current frame; the remaining events are still
    // handled.
    if (std::holds_alternative<durmalt::CloseRequestEvent>(event)) {
      running_ = false;
    } else if (const auto* key = std::get_if<durmalt::KeyEvent>(&event)) {
      // The key that closes the welcome dialog does nothing else.
      if (key->down && welcome_shown_) {
        welcome_shown_ = false;
      } else if (const auto binding = durmalt::binding_string(event)) {
        handle_events(kKeymap, *binding);
      }
    } else if (std::holds_alternative<durmalt::MouseMotionEvent>(event)) {
      handle_events(kKeymap, *durmalt::binding_string(event));
    } else if (const auto* button = std::get_if<durmalt::MouseButtonEvent>(&event)) {
      // Only left-button presses act. The pointer is moved to the click first, so the hover state
      // and the cursor cell match it.
      if (!button->down || button->button != durmalt::MouseButton::left) continue;
      set_cursor(button->position.x, button->position.y);
      if (welcome_shown_) {
        welcome_shown_ = false;
      } else {
        click(button->position);
      }
    }
  }
}

void GridExplorer::click(durmalt::ScreenPos pixel) {
  // Buttons are tested before the course, so clicking a button never starts a walk; a button calls
  // the same methods as the bound actions.
  if (const auto button = button_at(pixel)) {
    const std::string action = kButtons[*button].action;
    if (action == "walk_home") walk_home();
    if (action == "show_welcome") show_welcome();
    if (action == "quit") request_quit();
    return;
  }
  walk_to(cell_under(*graphics, pixel));
}

void GridExplorer::walk_to(durmalt::CellPos target) {
  // Cleared first, so a walk that succeeds also wipes an older message; a refused target leaves
  // the current path and target as they were.
  message_.clear();
  if (!course.contains(target)) {
    message_ = cell_text(target) + " is off the course";
    return;
  }
  if (course.wall(target)) {
    message_ = cell_text(target) + " is a wall";
    return;
  }
  const durmalt::CellPos from = knight_cell();
  const auto path = plan_walk(*graphics, from, target);
  if (!path) {
    message_ = cell_text(target) + " cannot be reached";
    return;
  }
  // path_ holds the cells still to enter, not the knight's own, since the knight faces from `from`
  // toward path_.front().
  path_ = *path;
  // An empty path needs no move: any walk in progress is dropped and the knight stands idle where
  // it is.
  if (path_.empty()) {
    target_.reset();
    knight_->action = "idle";
    return;
  }
  target_ = target;
  walk_start_ = from;
  walk_moves_ = static_cast<int>(path_.size());
  knight_->action = "walk";
  knight_->direction = graphics->get_direction(from, path_.front());
  // Reset so that the first move waits a full kFramesPerStep frames, even when a walk is
  // redirected midway.
  step_timer_ = 0;
}

void GridExplorer::walk_home() { walk_to(kHome); }

void GridExplorer::show_welcome() { welcome_shown_ = true; }

void GridExplorer::request_quit() { running_ = false; }

void GridExplorer::advance_knight() {
  if (path_.empty()) return;
  // The knight enters one cell on every kFramesPerStep-th call; on the other calls only the timer
  // counts.
  if (++step_timer_ < kFramesPerStep) return;
  step_timer_ = 0;
  const durmalt::CellPos next = path_.front();
  path_.erase(path_.begin());
  knight_->x = next.x;
  knight_->y = next.y;
  if (!path_.empty()) {
    knight_->direction = graphics->get_direction(next, path_.front());
    return;
  }
  // Arrived: standing, still facing the way of the last step.
  knight_->action = "idle";
  // target_ is set for every non-empty walk, so each arrival is recorded with its moves beside the
  // backend's minimum grid steps.
  if (target_) {
    walks_.push_back(
        {walk_start_, *target_, walk_moves_, graphics->min_steps_to_target(walk_start_, *target_)});
  }
  target_.reset();
}

void GridExplorer::draw_course() {
  const durmalt::CellPos light = knight_cell();
  for (int y = 0; y < course.rows; ++y) {
    for (int x = 0; x < course.columns; ++x) {
      durmalt::MapCell& cell = map[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
      cell.occlusion = tile_occlusion(*graphics, {x, y}, light);
      const durmalt::CellPos anchor = tile_anchor({x, y});
      graphics->render_tile(kTileSheet, cell, anchor.x, anchor.y);
      // Right after their own cell, so that walls in front hide them and the floor around them
      // does not.
      draw_path_mark({x, y});
      // The knight is drawn right after its own cell and path mark, so cells drawn later can hide
      // it.
      if (durmalt::CellPos{x, y} == light) knight_->update();
    }
  }
}

void GridExplorer::draw_path_mark(durmalt::CellPos cell) {
  const auto on_path = std::find(path_.begin(), path_.end(), cell);
  if (on_path == path_.end()) return;
  // A small square in the middle of the cell's face; a larger one on the target.
  const int side = std::next(on_path) == path_.end() ? 12 : 6;
  const durmalt::ScreenPos p = graphics->iso_transform(cell.x, cell.y);
  const int half = graphics->cell_size / 2;
  // Centred on the point half a cell past p; for the 12-pixel target square the corner sits 6
  // pixels up and left of that point.
  graphics->draw_rectangle(p.x + half - side / 2, p.y + half - side / 2, side, side, "path",
                           durmalt::kRed, kPathMark);
}

void GridExplorer::draw_buttons() {
  const auto hovered = button_at(graphics->cursor);
  // The hovered button goes to the backend as {index, 0}, the same form of coordinates each button
  // is drawn with below.
  graphics->button_cursor = hovered ? durmalt::ButtonCoords{static_cast<int>(*hovered), 0}
                                    : durmalt::ButtonCoords{-1, -1};
  for (std::size_t i = 0; i < kButtons.size(); ++i) {
    const durmalt::Rect& r = kButtons[i].rect;
    graphics->draw_rectangle(r.x, r.y, r.w, r.h, "button", durmalt::kRed, kButtonFace);
    graphics->draw_button(r.x, r.y, kButtons[i].label, r.w, r.h, {static_cast<int>(i), 0});
  }
}

std::string GridExplorer::status_text() const {
  const durmalt::CellPos k = knight_cell();
  std::string text;
  // One of three forms, by precedence: a message, else a walk in progress, else the heading; for
  // example "(9, 9) is a wall - knight at (2, 3)".
  if (!message_.empty()) {
    text = message_ + " - knight at " + cell_text(k);
  } else if (target_) {
    text = "Knight " + cell_text(k) + " -> " + cell_text(*target_) + ": " +
           std::to_string(graphics->min_steps_to_target(k, *target_)) + " grid steps";
  } else {
    text = "Knight " + cell_text(k) + " facing " + std::to_string(knight_->direction);
  }
  if (graphics->near_wall(k)) text += ", wall near";
  return text;
}

std::vector<std::vector<std::string>> GridExplorer::welcome_scores() const {
  std::vector<std::vector<std::string>> scores;
  if (!walks_.empty()) {
    // The latest walks first.
    for (auto it = walks_.rbegin(); it != walks_.rend() && scores.size() < 5; ++it) {
      scores.push_back({cell_text(it->from) + " to " + cell_text(it->to),
                        std::to_string(it->moves) + " moves",
                        std::to_string(it->grid_steps) + " grid steps"});
    }
    return scores;
  }
  // Before the first walk: the longest walks from home, the par to match.
  std::vector<std::pair<int, durmalt::CellPos>> farthest;
  for (int y = 0; y < course.rows; ++y) {
    for (int x = 0; x < course.columns; ++x) {
      // Plans a walk from home to every cell and leaves out cells with no path.
      if (const auto path = plan_walk(*graphics, kHome, {x, y})) {
        farthest.emplace_back(static_cast<int>(path->size()), durmalt::CellPos{x, y});
      }
    }
  }
  // stable_sort keeps row-major order among equal lengths, so ties list the smaller row, then the
  // smaller column, first.
  std::stable_sort(farthest.begin(), farthest.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  for (std::size_t i = 0; i < farthest.size() && i < 5; ++i) {
    scores.push_back({"to " + cell_text(farthest[i].second),
                      "par " + std::to_string(farthest[i].first) + " moves"});
  }
  return scores;
}

durmalt::CellPos GridExplorer::knight_cell() const { return {knight_->x, knight_->y}; }

durmalt::GraphicsBackend& GridExplorer::controls_backend() { return *graphics; }
const durmalt::Map& GridExplorer::controls_map() const { return map; }
void GridExplorer::set_cursor(int x, int y) { graphics->cursor = durmalt::ScreenPos{x, y}; }
durmalt::GraphicsBackend& GridExplorer::entity_backend() { return *graphics; }
// The explorer's entities get the knight's own cell as the cursor cell, not the pointer's.
durmalt::CellPos GridExplorer::entity_cursor_pos() const { return knight_cell(); }

}  // namespace grid_explorer
