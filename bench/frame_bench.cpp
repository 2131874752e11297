// A game's frame against the floor frame (clear, one window-sized copy, present), side by side:
// the walkabout example's frame, and a large map of the library's landscape tiles with a sorted
// wall layer and 50 knights, in both backends. Frames run unpaced, interleaved with floor frames
// on the same window, so that both see the same machine load; the ratio of their medians is a
// counter. CPU time is the process's (llvmpipe draws on threads of its own).
//
// Needs a display (run it under Xvfb) and the repository's assets (DURMALT_SOURCE_DIR).
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <SFML/Graphics.hpp>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "../examples/walkabout/world.h"
#include "opengl_wrapper.h"
#include "scene/camera.h"
#include "scene/character.h"
#include "scene/map_scene.h"
#include "scene/path_grid.h"
#include "scene/sprite_animation.h"
#include "sdl2_wrapper.h"
#include "tiled/tiled_map.h"

namespace {

namespace fs = std::filesystem;
namespace tiled = durmalt::tiled;
using Clock = std::chrono::steady_clock;

const std::string kSource = DURMALT_SOURCE_DIR;
const std::string kFont = kSource + "/assets/decterm.ttf";

/// Wall-clock and process CPU time of one piece of work, milliseconds.
struct Cost {
  double wall = 0;
  double cpu = 0;
};

double cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

Cost measure(const std::function<void()>& work) {
  const double cpu = cpu_ms();
  const auto start = Clock::now();
  work();
  return {std::chrono::duration<double, std::milli>(Clock::now() - start).count(), cpu_ms() - cpu};
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[(v.size() - 1) / 2];
}

/// The two backends, as a benchmark argument.
enum BackendKind : int { kSdl2 = 0, kOpenGL = 1 };

/// A window of one backend with its floor frame: clear, one copy of an opaque window-sized
/// picture without blending, present.
struct Window {
  std::unique_ptr<durmalt::SDL2Wrapper> sdl;
  std::unique_ptr<durmalt::OpenGLWrapper> gl;
  durmalt::TexturePtr sdl_full;
  sf::Texture gl_full;
  int width = 0;
  int height = 0;

  Window(BackendKind kind, int w, int h) : width(w), height(h) {
    durmalt::WindowOptions options;
    options.width = w;
    options.height = h;
    options.font_file = kFont;
    if (kind == kSdl2) {
      sdl = std::make_unique<durmalt::SDL2Wrapper>(options);
      const durmalt::SurfacePtr surface(SDL_CreateRGBSurface(0, w, h, 32, 0, 0, 0, 0));
      SDL_FillRect(surface.get(), nullptr, SDL_MapRGB(surface->format, 40, 90, 40));
      sdl_full = sdl->factory.from_surface(surface.get());
    } else {
      gl = std::make_unique<durmalt::OpenGLWrapper>(options);
      gl->window.target();
      sf::Image image;
      image.create(static_cast<unsigned>(w), static_cast<unsigned>(h), sf::Color(40, 90, 40));
      gl_full.loadFromImage(image);
    }
  }
  durmalt::ImageCanvas& canvas() {
    if (sdl) return *sdl;
    return *gl;
  }
  void clear() {
    if (sdl) {
      sdl->clear_screen();
    } else {
      gl->clear_screen(durmalt::Color{0, 0, 0, 255});
    }
  }
  void present() {
    if (sdl) {
      sdl->present_renderer();
    } else {
      gl->present_renderer();
    }
  }
  void floor_frame() {
    if (sdl) {
      SDL_SetRenderDrawColor(sdl->renderer.get(), 0, 0, 0, 255);
      SDL_RenderClear(sdl->renderer.get());
      SDL_RenderCopy(sdl->renderer.get(), sdl_full.get(), nullptr, nullptr);
      SDL_RenderPresent(sdl->renderer.get());
      return;
    }
    gl->clear_screen(durmalt::Color{0, 0, 0, 255});
    sf::Sprite sprite(gl_full);
    gl->window.target().draw(sprite, sf::RenderStates(sf::BlendNone));
    gl->present_renderer();
  }
};

/// Per-frame figures of a game frame and the floor frame, interleaved, as counters.
struct SideBySide {
  std::vector<double> frame_wall, frame_cpu, floor_wall, floor_cpu;

  void add(Cost frame, Cost floor) {
    frame_wall.push_back(frame.wall);
    frame_cpu.push_back(frame.cpu);
    floor_wall.push_back(floor.wall);
    floor_cpu.push_back(floor.cpu);
  }
  void report(benchmark::State& state) const {
    state.counters["frame_ms"] = median(frame_wall);
    state.counters["floor_ms"] = median(floor_wall);
    state.counters["frame_cpu_ms"] = median(frame_cpu);
    state.counters["floor_cpu_ms"] = median(floor_cpu);
    state.counters["ratio"] = median(frame_wall) / median(floor_wall);
    state.counters["cpu_ratio"] = median(frame_cpu) / median(floor_cpu);
  }
};

/// The knight's animations, idle and walking, in eight directions, as walkabout loads them.
void give_knight_looks(durmalt::Character& knight, durmalt::ImageCanvas& canvas) {
  const std::pair<const char*, const char*> actions[] = {{"Idle", "idle"}, {"Walk", "walk"}};
  for (const auto& [folder, action] : actions) {
    for (int direction = 1; direction <= 8; ++direction) {
      const std::string base = kSource + "/assets/KnightBasic/" + folder + "/knight_" + action +
                               "_dir" + std::to_string(direction);
      knight.set_animation(action, direction,
                           durmalt::load_sprite_animation(canvas, base + ".json", base + ".png",
                                                          durmalt::ScreenPos{66, 78}));
    }
  }
}

/// walkabout's frame in its 800 x 600 SDL2 window (clear, MapScene::draw of its map and the
/// knight through the camera at `zoom`, smooth or not, caches on, present) against the floor
/// frame: the knight idle, or `walking` to and fro across the map with the camera following.
void walkabout_vs_floor(benchmark::State& state, bool walking, double zoom, bool smooth) {
  const walkabout::World world = walkabout::load_world(kSource + "/" + walkabout::kMapFile);
  Window window(kSdl2, 800, 600);
  tiled::SceneOptions options;
  options.layers.cache_layers = true;
  tiled::MapScene scene(world.map, window.canvas(), options);
  durmalt::Character knight(
      durmalt::CellPosF{static_cast<double>(world.start.x), static_cast<double>(world.start.y)});
  give_knight_looks(knight, window.canvas());
  knight.scale = 0.75;
  knight.speed = 3;
  tiled::Camera camera(tiled::map_bounds(world.map), 800, 600);
  camera.center_on(walkabout::map_point(world.map, knight.position));
  camera.set_zoom(zoom);
  camera.smooth_zoom = smooth;
  // Two far cells he walks between.
  const durmalt::CellPos ends[2] = {world.start, durmalt::CellPos{2, 21}};
  int leg = 0;
  SideBySide figures;
  double clock_ms = 0;
  for (auto _ : state) {
    if (walking && !knight.walking()) {
      leg = 1 - leg;
      if (auto path = durmalt::find_path(world.grid, knight.cell(), ends[leg])) {
        knight.walk(*path);
        knight.action = "walk";
      }
    }
    knight.update(16);
    clock_ms += 16;
    if (walking) camera.follow(walkabout::map_point(world.map, knight.position), 16);
    const Cost frame = measure([&] {
      window.clear();
      scene.draw(camera.view(static_cast<std::int64_t>(clock_ms)),
                 std::span<const durmalt::Character>(&knight, 1));
      window.present();
    });
    state.SetIterationTime(frame.wall / 1000.0);
    figures.add(frame, measure([&] { window.floor_frame(); }));
  }
  figures.report(state);
  state.counters["silhouettes"] = static_cast<double>(scene.silhouettes_drawn());
}

/// walkabout's frame at zoom 1. state.range(0): 0 the knight stands idle, 1 he walks.
void BM_WalkaboutVsFloor(benchmark::State& state) {
  walkabout_vs_floor(state, state.range(0) != 0, 1, false);
}
BENCHMARK(BM_WalkaboutVsFloor)
    ->ArgName("walking")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);

/// walkabout's frame at zoom 2: state.range(0) as BM_WalkaboutVsFloor's, state.range(1) 1 with
/// smooth zoom (the view drawn at zoom 1 and scaled with linear filtering), 0 without.
void BM_WalkaboutZoomedVsFloor(benchmark::State& state) {
  walkabout_vs_floor(state, state.range(0) != 0, 2, state.range(1) != 0);
}
BENCHMARK(BM_WalkaboutZoomedVsFloor)
    ->ArgNames({"walking", "smooth"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->UseManualTime()
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);

/// The landscape sheet's tiles as one image-collection tileset (sub-rectangles of the sheet):
/// local id 0 the tall block, 1 .. 5 the ground blocks.
tiled::Tileset landscape_tileset() {
  tiled::Tileset set;
  set.first_gid = 1;
  set.name = "landscape";
  set.tile_width = 132;
  set.tile_height = 165;
  set.tile_count = 6;
  const tiled::TileImage sheet{kSource + "/assets/tiles/landscapeTiles_sheet.png", 400, 266,
                               std::nullopt};
  const durmalt::Rect rects[6] = {{0, 0, 132, 165},  {134, 0, 132, 99},   {268, 0, 132, 99},
                                  {0, 167, 132, 99}, {134, 167, 132, 99}, {268, 167, 132, 99}};
  for (int id = 0; id < 6; ++id) {
    tiled::Tile tile;
    tile.id = id;
    tile.image = sheet;
    tile.rect = rects[id];
    set.tiles.push_back(tile);
  }
  return set;
}

/// A side x side map of 132 x 66 cells: a ground layer of the five ground blocks and a layer
/// with the property `sorted` whose cells are 10% tall blocks.
tiled::TiledMap landscape_map(int side) {
  tiled::TiledMap map;
  map.path = kSource + "/assets/tiles/landscape.tmx";
  map.width = side;
  map.height = side;
  map.tile_width = 132;
  map.tile_height = 66;
  map.tilesets.push_back(landscape_tileset());
  std::mt19937 random(3);
  std::vector<std::uint32_t> ground(static_cast<std::size_t>(side) * side);
  std::vector<std::uint32_t> walls(ground.size(), 0);
  for (std::size_t i = 0; i < ground.size(); ++i) {
    ground[i] = 2 + random() % 5;
    if (random() % 10 == 0) walls[i] = 1;
  }
  const std::vector<std::uint32_t>* cells[2] = {&ground, &walls};
  for (int l = 0; l < 2; ++l) {
    tiled::Layer layer;
    layer.name = l == 0 ? "ground" : "walls";
    layer.content = tiled::TileLayer{{tiled::Chunk{0, 0, side, side, *cells[l]}}};
    if (l == 1) {
      tiled::PropertyValue yes;
      yes.type = tiled::PropertyType::Bool;
      yes.boolean = true;
      layer.properties.push_back(tiled::Property{"sorted", yes});
    }
    map.layers.push_back(std::move(layer));
  }
  return map;
}

/// A frame of the 256 x 256 landscape map with 50 knights walking squares of cells in the view
/// (silhouettes on, caches on) against the floor frame of the same size, in the same window:
/// state.range(0) is a BackendKind, state.range(1) x state.range(2) the window's size.
void BM_LandscapeVsFloor(benchmark::State& state) {
  const auto kind = static_cast<BackendKind>(state.range(0));
  const int w = static_cast<int>(state.range(1));
  const int h = static_cast<int>(state.range(2));
  constexpr int kSide = 256;
  constexpr int kKnights = 50;
  const tiled::TiledMap map = landscape_map(kSide);
  Window window(kind, w, h);
  tiled::SceneOptions options;
  options.layers.cache_layers = true;
  tiled::MapScene scene(map, window.canvas(), options);
  tiled::MapView view;
  // The map's middle at the window's centre.
  view.origin = {kSide * 66.0 - w / 2.0, kSide * 33.0 - h / 2.0};
  durmalt::Character looks;
  give_knight_looks(looks, window.canvas());
  std::mt19937 random(11);
  std::vector<durmalt::Character> knights;
  while (static_cast<int>(knights.size()) < kKnights) {
    const int x = kSide / 2 - 12 + static_cast<int>(random() % 24);
    const int y = kSide / 2 - 12 + static_cast<int>(random() % 24);
    const durmalt::tiled::PointF foot = map.cell_to_screen({x + 1.5, y + 1.5});
    // The whole square walked stays in the view, with the knight's figure.
    if (foot.x < view.origin.x + 140 || foot.x > view.origin.x + w - 140 ||
        foot.y < view.origin.y + 110 || foot.y > view.origin.y + h - 10) {
      continue;
    }
    durmalt::Character c = looks;
    c.position = durmalt::CellPosF{static_cast<double>(x), static_cast<double>(y)};
    c.action = "walk";
    c.speed = 1.5 + (random() % 100) / 100.0;
    c.walk({{x + 1, y}, {x + 1, y + 1}, {x, y + 1}, {x, y}});
    knights.push_back(std::move(c));
  }
  SideBySide figures;
  std::size_t silhouettes = 0;
  for (auto _ : state) {
    const Cost frame = measure([&] {
      window.clear();
      scene.draw(view, knights);
      window.present();
    });
    state.SetIterationTime(frame.wall / 1000.0);
    figures.add(frame, measure([&] { window.floor_frame(); }));
    silhouettes = std::max(silhouettes, scene.silhouettes_drawn());
    for (durmalt::Character& c : knights) {
      c.update(16);
      if (!c.walking()) {
        const durmalt::CellPos at = c.cell();
        c.walk({{at.x + 1, at.y}, {at.x + 1, at.y + 1}, {at.x, at.y + 1}, at});
      }
    }
    view.time_ms += 16;
  }
  figures.report(state);
  state.counters["most_silhouettes"] = static_cast<double>(silhouettes);
  state.counters["sorted_drawn"] = static_cast<double>(scene.sorted_drawn());
}
BENCHMARK(BM_LandscapeVsFloor)
    ->ArgNames({"backend", "w", "h"})
    ->Args({kSdl2, 800, 600})
    ->Args({kSdl2, 1024, 768})
    ->Args({kOpenGL, 800, 600})
    ->Args({kOpenGL, 1024, 768})
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
