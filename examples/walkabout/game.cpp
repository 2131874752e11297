#include "game.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "errors.h"
#include "input_events.h"
#include "pixel_buffer.h"
#include "sdl2_utils/image_drawing.h"
#include "window_options.h"

namespace walkabout {

namespace {

constexpr int kFrameMs = 16;             // the frame rate aimed at, about 60 a second
constexpr double kScriptFrameMs = 20;    // the game's time per frame under "--frames"
constexpr double kLongestFrameMs = 100;  // a stall's frame, so that it does not make a leap
constexpr double kZoomStep = 1.25;       // one wheel notch or key press
constexpr double kKnightScale = 0.75;
constexpr double kKnightSpeed = 3;  // cells per second
// The characters' animations: a folder per action, a frame list per direction, each list naming
// its foot point.
constexpr const char* kKnightFolder = "assets/KnightBasic";
constexpr const char* kVillagerFolder = "assets/Villager";
// The villagers walk the same ways on every run.
constexpr double kVillagerScale = 0.75;
constexpr std::uint32_t kVillagerSeed = 2026;

// The starts of the first "--villagers" of the map's villagers.
std::vector<durmalt::CellPos> villager_starts(const World& world, const Options& options) {
  std::vector<durmalt::CellPos> starts = world.villagers;
  if (options.villagers && static_cast<std::size_t>(*options.villagers) < starts.size()) {
    starts.resize(static_cast<std::size_t>(*options.villagers));
  }
  return starts;
}

std::unique_ptr<durmalt::SDL2Wrapper> open_window() {
  durmalt::WindowOptions options;
  options.title = "durmalt walkabout";
  options.font_file = "assets/decterm.ttf";
  options.resizable = true;
  return std::make_unique<durmalt::SDL2Wrapper>(options);
}

// The layers outside the sorted pass (the ground) kept in the window's images: a copy a frame.
durmalt::tiled::SceneOptions scene_options() {
  durmalt::tiled::SceneOptions options;
  options.layers.cache_layers = true;
  return options;
}

void say(const std::string& line) { std::cout << line << std::endl; }

#ifndef __EMSCRIPTEN__
// An image file saved again, decoded as the window's own loading decodes it (SDL_image).
durmalt::PixelBuffer decode_image(const std::string& path, std::optional<durmalt::Color> trans) {
  durmalt::PixelCanvas decoder(0, 0);
  durmalt::PixelBuffer pixels;
  decoder.read_image(decoder.load_image_file(path, trans), pixels);
  return pixels;
}
#endif

std::string cell_words(durmalt::CellPos cell) {
  return std::to_string(cell.x) + " " + std::to_string(cell.y);
}

}  // namespace

Game::Game(Options options)
    : options_(std::move(options)),
      world_(std::make_unique<World>(load_world(options_.map))),
      window_(open_window()),
#ifndef __EMSCRIPTEN__
      images_(std::make_unique<durmalt::tiled::ReloadingCanvas>(*window_, decode_image)),
      scene_(std::make_unique<durmalt::tiled::MapScene>(world_->map, *images_, scene_options())),
      watcher_(world_->map),
#else
      scene_(std::make_unique<durmalt::tiled::MapScene>(world_->map, *window_, scene_options())),
#endif
      knight_(durmalt::CellPosF{static_cast<double>(world_->start.x),
                                static_cast<double>(world_->start.y)}),
      villagers_(villager_starts(*world_, options_), kVillagerSeed),
      script_(options_.clicks.begin(), options_.clicks.end()) {
  knight_.load_animations(*window_, kKnightFolder);
  knight_.scale = kKnightScale;
  knight_.speed = kKnightSpeed;
  if (!villagers_.characters().empty()) {
    // Loaded once; each villager gets the same animations (the images are shared).
    durmalt::Character looks;
    looks.load_animations(*window_, kVillagerFolder);
    for (durmalt::Character& villager : villagers_.characters()) {
      for (const char* action : {"idle", "walk"}) {
        for (int direction = 1; direction <= 8; ++direction) {
          looks.action = action;
          looks.direction = direction;
          villager.set_animation(action, direction, *looks.animation());
        }
      }
      villager.scale = kVillagerScale;
    }
  }
  const auto [w, h] = window_->window_size();
  camera_ = durmalt::tiled::Camera(durmalt::tiled::map_bounds(world_->map), w, h);
  camera_.set_zoom(options_.zoom);
  camera_.center_on(map_point(world_->map, knight_.position));
}

Game::~Game() {
  // The map's images are the window's: they go before it.
  scene_.reset();
#ifndef __EMSCRIPTEN__
  images_.reset();
#endif
}

void Game::run() {
  while (step()) {
  }
  finish();
}

bool Game::step() {
  if (!running_ || finished_) return false;
  const std::uint64_t start = window_->get_perf_counter();
  const double dt_ms = frame_ms();
  handle_input();
#ifndef __EMSCRIPTEN__
  follow_map_files();
#endif
  ++frame_;
  if (options_.frames && frame_ >= *options_.frames) running_ = false;
  update(dt_ms);
  draw();
  if (!running_ && options_.screenshot) window_->save_screenshot(*options_.screenshot);
  window_->present_renderer();
  if (!options_.frames) window_->delay_frame(window_->get_frame_time(start), kFrameMs);
  return running_;
}

void Game::finish() {
  if (finished_) return;
  finished_ = true;
  running_ = false;
  scene_.reset();
#ifndef __EMSCRIPTEN__
  images_.reset();
#endif
  window_->quit();
}

double Game::frame_ms() {
  // Under "--frames" a fixed step, so that a run's pictures do not depend on the machine's speed.
  if (options_.frames) return kScriptFrameMs;
#ifdef __EMSCRIPTEN__
  // The browser calls the frames at its own pace: the real time since the last one, held below
  // 100 ms so that a stall (a page in the background) does not make a leap.
  const std::uint64_t now = window_->get_perf_counter();
  const std::optional<std::uint64_t> last = std::exchange(last_frame_start_, now);
  if (!last) return kFrameMs;
  return std::clamp(window_->get_frame_time(*last), 0.0, kLongestFrameMs);
#else
  // The frames are paced to kFrameMs (delay_frame); a slower one's time is not made up.
  return kFrameMs;
#endif
}

void Game::handle_input() {
  for (const durmalt::InputEvent& event : window_->poll_input()) {
    if (std::holds_alternative<durmalt::CloseRequestEvent>(event)) {
      running_ = false;
    } else if (const auto* key = std::get_if<durmalt::KeyEvent>(&event)) {
      if (!key->down) continue;
      const auto [w, h] = window_->window_size();
      const durmalt::ScreenPos middle{w / 2, h / 2};
      if (key->key == "escape") running_ = false;
      if (key->key == "p") {
        paused_ = !paused_;
        say(paused_ ? "paused" : "resumed");
      }
      if (key->key == "+" || key->key == "=" || key->key == "keypad +") {
        zoom_about(camera_.zoom() * kZoomStep, middle);
      }
      if (key->key == "-" || key->key == "keypad -") zoom_about(camera_.zoom() / kZoomStep, middle);
      if (key->key == "s") {
        camera_.smooth_zoom = !camera_.smooth_zoom;
        say(camera_.smooth_zoom ? "smooth zoom on" : "smooth zoom off");
      }
    } else if (const auto* button = std::get_if<durmalt::MouseButtonEvent>(&event)) {
      if (button->down && button->button == durmalt::MouseButton::left) {
        click(button->position);
      }
    } else if (const auto* wheel = std::get_if<durmalt::WheelEvent>(&event)) {
      if (wheel->dy != 0)
        zoom_about(camera_.zoom() * std::pow(kZoomStep, wheel->dy), wheel->position);
    } else if (const auto* resized = std::get_if<durmalt::WindowResizeEvent>(&event)) {
      camera_.set_viewport(resized->width, resized->height);
    }
  }
}

void Game::click(durmalt::ScreenPos pixel) {
  // What the last frame shows there: a tall wall or a prop is clicked on its own cell, however
  // high above it the click lands; the knight or a villager is clicked on the cell it stands on.
  walk_to(scene_->pick(pixel).cell);
}

void Game::walk_to(durmalt::CellPos cell) {
  // From where he stands, without stepping back to a cell's centre, round the villagers; a cell
  // he cannot reach (a wall, walled off, off the map) or a villager's cell sends him to the
  // reachable cell nearest to it.
  const std::vector<durmalt::CellPos> crowd = villagers_.held_cells();
  const std::optional<durmalt::CellPos> to = knight_.walk_to(cell, world_->grid, crowd);
  if (!to || *to != cell) {
    const bool held = std::find(crowd.begin(), crowd.end(), cell) != crowd.end();
    say((held ? "occupied " : "unreachable ") + cell_words(cell));
  }
  if (!knight_.walking()) return;  // no cell nearer than the one he stands on
  following_ = true;
  say("walk " + cell_words(*to));
}

void Game::zoom_about(double zoom, durmalt::ScreenPos pointer) {
  const double before = camera_.zoom();
  camera_.zoom_about(zoom, pointer);
  if (camera_.zoom() == before) return;
  char text[32];
  std::snprintf(text, sizeof text, "zoom %g", camera_.zoom());
  say(text);
}

void Game::update(double dt_ms) {
  if (paused_) return;
  clock_ms_ += dt_ms;
  if (!knight_.walking() && !script_.empty()) {
    walk_to(script_.front());
    script_.pop_front();
  }
  // Each moves round the cells the others hold just before it moves (see Villagers).
  villagers_.update(world_->grid, dt_ms, knight_.held_cells());
  const bool was_walking = knight_.walking();
  walk_among(knight_, knight_waited_ms_, world_->grid, villagers_.held_cells(), dt_ms);
  if (was_walking && !knight_.walking()) say("arrived " + cell_words(knight_.cell()));
  if (following_) {
    const durmalt::tiled::PointF target = map_point(world_->map, knight_.position);
    const durmalt::tiled::PointF before = camera_.center();
    camera_.follow(target, dt_ms);
    const durmalt::tiled::PointF now = camera_.center();
    // Caught up to within a fraction of a pixel (or held by the map's edge) once the knight
    // stands still: the camera settles on him exactly and rests, so that zooming about the
    // pointer is not undone.
    const double moved = std::hypot(now.x - before.x, now.y - before.y) * camera_.zoom();
    if (!knight_.walking() && moved < 0.05) {
      camera_.center_on(target);
      following_ = false;
    }
  }
}

void Game::draw() {
  window_->clear_screen();
  // One span of characters for the depth-sorted pass. Assigning over last frame's copies reuses
  // their storage (the tables of animations above all) instead of building them afresh.
  const std::vector<durmalt::Character>& villagers = villagers_.characters();
  cast_.resize(1 + villagers.size());
  cast_[0] = knight_;
  std::copy(villagers.begin(), villagers.end(), cast_.begin() + 1);
  scene_->draw(camera_.view(static_cast<std::int64_t>(clock_ms_)), cast_);
}

#ifndef __EMSCRIPTEN__
void Game::follow_map_files() {
  durmalt::tiled::MapReload reload = watcher_.poll();
  if (!reload) return;
  if (!reload.map) {
    durmalt::print_one_line(std::cerr, reload.error);
    return;
  }
  // All or nothing: the new world and its scene are made beside the ones shown, and replace
  // them only when both could be made.
  try {
    auto world = std::make_unique<World>(world_of(std::move(*reload.map)));
    auto scene = std::make_unique<durmalt::tiled::MapScene>(world->map, *images_, scene_options());
    scene_ = std::move(scene);  // the old scene goes before the map it draws
    world_ = std::move(world);
    images_->keep();
  } catch (const durmalt::LoadError& error) {
    images_->discard();
    durmalt::print_one_line(std::cerr, error.what());
    return;
  }
  // The camera keeps its place and zoom within the new map's bounds; the knight keeps his
  // position where it is still on the map, and walks on to where he was going round the new
  // walls.
  camera_.set_bounds(durmalt::tiled::map_bounds(world_->map));
  knight_.position = durmalt::tiled::position_kept_on(world_->map, knight_.position);
  // The villagers stop where they are (on the map) and set off again on the new map's paths.
  for (durmalt::Character& villager : villagers_.characters()) {
    villager.position = durmalt::tiled::position_kept_on(world_->map, villager.position);
  }
  villagers_.halt();
  const std::vector<durmalt::CellPos> remaining = knight_.remaining_path();
  say("reloaded");
  if (!remaining.empty()) walk_to(remaining.back());
}
#endif

}  // namespace walkabout
