// durmalt's speed, measured against what the same machine and driver cost with nothing of ours
// in the way. Pairs that are compared run interleaved in the same benchmark, so that both sides
// see the same driver, clock and load; their ratio is reported as a counter.
//
// Needs a display (scripts/bench.sh runs it under Xvfb) and the source tree's assets.
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "isogeometry.h"
#include "sdl2_wrapper.h"
#include "spritemanager.h"
#include "tilemanager.h"
#include "types.h"

namespace {

using durmalt::Map;
using durmalt::MapCell;
using durmalt::SDL2Wrapper;
using Clock = std::chrono::steady_clock;

const std::string kSource = DURMALT_SOURCE_DIR;
const std::string kFont = kSource + "/assets/decterm.ttf";
const std::string kTileSheet = kSource + "/assets/tiles/landscapeTiles_sheet.png";
const std::string kAtlas = kSource + "/assets/tiles/landscapeTiles_sheet.xml";
const std::string kKnightFolder = kSource + "/assets/KnightBasic";
const std::string kKnight = "knight_idle_dir1";

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

/// The calling thread's CPU time in milliseconds: the work done, without the time the thread
/// waited for a processor.
double thread_cpu_ms() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

/// The calling thread's minor page faults so far: each is a page of fresh memory from the
/// system, which costs far more on this kind of machine than the work done in it.
double thread_page_faults() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return static_cast<double>(usage.ru_minflt);
}

/// Durations in milliseconds, with the order statistics the results page reports.
class Samples {
 public:
  void add(double ms) { ms_.push_back(ms); }
  double percentile(double p) {
    if (ms_.empty()) return 0.0;
    std::sort(ms_.begin(), ms_.end());
    const auto at =
        static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(ms_.size())));
    return ms_[std::clamp<std::size_t>(at, 1, ms_.size()) - 1];
  }
  double median() { return percentile(50.0); }
  double max() { return percentile(100.0); }

 private:
  std::vector<double> ms_;
};

/// The sprite sheets of the demo's knight: every frame list under assets/KnightBasic, by its
/// lower-cased name.
std::vector<std::pair<std::string, std::string>> knight_sheets() {
  std::vector<std::pair<std::string, std::string>> sheets;
  for (const auto& folder : std::filesystem::directory_iterator(kKnightFolder)) {
    if (!folder.is_directory()) continue;
    for (const auto& file : std::filesystem::directory_iterator(folder.path())) {
      if (file.path().extension() != ".json") continue;
      sheets.emplace_back(durmalt::to_lower_utf8(file.path().stem().string()),
                          file.path().string());
    }
  }
  std::sort(sheets.begin(), sheets.end());
  return sheets;
}

/// Every PNG the demo decodes at start: the tile sheet and the knight's sheets.
std::vector<std::string> demo_pngs() {
  std::vector<std::string> pngs{kTileSheet};
  for (const auto& [name, json] : knight_sheets()) {
    pngs.push_back(json.substr(0, json.size() - 5) + ".png");
  }
  return pngs;
}

/// The demo's backend with its sheets: what the engine has before its first frame.
std::unique_ptr<SDL2Wrapper> open_demo_backend() {
  auto backend = std::make_unique<SDL2Wrapper>(kFont);
  backend->load_tilesheet("tiles", kTileSheet);
  for (const auto& [name, json] : knight_sheets()) backend->load_spritesheet(name, json);
  backend->cursor = {400, 300};
  return backend;
}

/// One backend shared by the benchmarks that draw; the start-up benchmark closes it, since SDL
/// can only be started and stopped as a whole.
std::unique_ptr<SDL2Wrapper>& shared_slot() {
  static std::unique_ptr<SDL2Wrapper> backend;
  return backend;
}
SDL2Wrapper& shared_backend() {
  if (!shared_slot()) shared_slot() = open_demo_backend();
  return *shared_slot();
}

/// A map of `columns` x `rows` cells like the demo's: plain ground with a wall tile in every
/// seventh cell. The demo's own map for 10 x 8. Made once per size.
const Map& map_of(int columns, int rows) {
  static std::map<std::pair<int, int>, Map> maps;
  const auto key = std::make_pair(columns, rows);
  if (auto found = maps.find(key); found != maps.end()) return found->second;
  Map map;
  if (columns == 10 && rows == 8) {
    map = durmalt::builtin_map();
  } else {
    map.assign(static_cast<std::size_t>(rows),
               std::vector<MapCell>(static_cast<std::size_t>(columns)));
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < columns; ++x) {
        map[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)].tile =
            (x + 3 * y) % 7 == 0 ? "landscapeTiles_066" : "landscapeTiles_067";
      }
    }
  }
  return maps.emplace(key, std::move(map)).first->second;
}

/// The view for a map: the demo's start view for the demo's map; for larger maps the middle
/// cell at the window's centre, so that tiles fill the whole window.
void set_view(SDL2Wrapper& backend, int columns, int rows) {
  backend.view_offset_x = 400;
  backend.view_offset_y = 200;
  if (columns == 10 && rows == 8) return;
  backend.view_offset_x = 0;
  backend.view_offset_y = 0;
  const durmalt::ScreenPos middle = backend.iso_transform(columns / 2, rows / 2);
  backend.view_offset_x = 400 - middle.x;
  backend.view_offset_y = 300 - middle.y;
}

/// The status text for a frame time, as the demo writes it.
std::string status_for(double frame_time) {
  const auto ms = static_cast<long>(durmalt::round_half_even(frame_time));
  const long rate =
      frame_time == 0.0 ? 1 : static_cast<long>(durmalt::round_half_even(1000.0 / frame_time));
  return "Frame time: " + std::to_string(ms) + "ms - FPS: " + std::to_string(rate);
}

/// One frame of the demo: clear, background, cursor, knight, status, present.
void demo_frame(SDL2Wrapper& backend, int& knight_frame, double last_frame_time) {
  backend.clear_screen();
  backend.render_background();
  const durmalt::CellPos cursor = backend.draw_cursor();
  const durmalt::ScreenPos knight = backend.iso_transform(0, 0);
  const double occlusion = backend.get_distance({0, 0}, cursor) / 4.0;
  knight_frame = backend.render_sprite(kKnight, knight.x, knight.y - backend.cell_size / 2,
                                       knight_frame, occlusion < 0.8 ? occlusion : 0.0);
  backend.update_status(status_for(last_frame_time));
  backend.present_renderer();
}

/// An opaque window-sized texture, for the floor frame.
durmalt::TexturePtr window_sized_texture(SDL2Wrapper& backend) {
  const durmalt::SurfacePtr surface(SDL_CreateRGBSurface(0, 800, 600, 32, 0, 0, 0, 0));
  SDL_FillRect(surface.get(), nullptr, SDL_MapRGB(surface->format, 40, 90, 40));
  return backend.factory.from_surface(surface.get());
}

/// The least a frame can cost on this renderer: clear, one copy of a window-sized texture,
/// present.
void floor_frame(SDL_Renderer* renderer, SDL_Texture* texture) {
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, nullptr, nullptr);
  SDL_RenderPresent(renderer);
}

void set_ratio_counters(benchmark::State& state, const char* ours_name, Samples& ours,
                        const char* base_name, Samples& base) {
  const double ours_median = ours.median();
  const double base_median = base.median();
  state.counters[std::string(ours_name) + "_median_ms"] = ours_median;
  state.counters[std::string(ours_name) + "_p99_ms"] = ours.percentile(99.0);
  state.counters[std::string(base_name) + "_median_ms"] = base_median;
  state.counters[std::string(base_name) + "_p99_ms"] = base.percentile(99.0);
  state.counters["ratio"] = base_median > 0.0 ? ours_median / base_median : 0.0;
}

// ---- geometry and lookups ----

void BM_IsoTransform(benchmark::State& state) {
  durmalt::IsometricGeometry view;
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(view.iso_transform(i & 1023, (i >> 10) & 1023));
    ++i;
  }
}
BENCHMARK(BM_IsoTransform);

void BM_InvIsoTransform(benchmark::State& state) {
  durmalt::IsometricGeometry view;
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(view.inv_iso_transform((i & 2047) - 1024, (i >> 11) & 1023));
    ++i;
  }
}
BENCHMARK(BM_InvIsoTransform);

void BM_GetTileRect(benchmark::State& state) {
  const durmalt::TileManager tiles(kAtlas, nullptr, nullptr, 132);
  const std::vector<std::string> names = tiles.get_tile_names();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(tiles.get_tile_rect(names[i % names.size()]));
    ++i;
  }
}
BENCHMARK(BM_GetTileRect);

void BM_GetFrameRect(benchmark::State& state) {
  const durmalt::SpriteManager knight(kKnightFolder + "/Idle/knight_idle_dir1.json", nullptr,
                                      nullptr, 132);
  int frame = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(knight.get_frame_rect(frame));
    ++frame;
  }
}
BENCHMARK(BM_GetFrameRect);

// ---- the background ----

/// create_background for a map of state.range(0) columns and state.range(1) rows.
void BM_CreateBackground(benchmark::State& state) {
  const int columns = static_cast<int>(state.range(0));
  const int rows = static_cast<int>(state.range(1));
  const Map& map = map_of(columns, rows);
  SDL2Wrapper& backend = shared_backend();
  set_view(backend, columns, rows);
  Samples rebuilds;
  Samples work;
  Samples faults;
  for (auto _ : state) {
    const double faults_start = thread_page_faults();
    const double cpu_start = thread_cpu_ms();
    const auto start = Clock::now();
    backend.create_background(map, "tiles");
    const double ms = ms_since(start);
    work.add(thread_cpu_ms() - cpu_start);
    faults.add(thread_page_faults() - faults_start);
    rebuilds.add(ms);
    state.SetIterationTime(ms / 1000.0);
  }
  state.counters["cells"] = static_cast<double>(columns) * rows;
  state.counters["median_ms"] = rebuilds.median();
  state.counters["p99_ms"] = rebuilds.percentile(99.0);
  state.counters["max_ms"] = rebuilds.max();
  // The same rebuilds in the thread's CPU time: a wall-clock maximum far above this one is
  // time the process spent waiting for a processor, not work.
  state.counters["cpu_median_ms"] = work.median();
  state.counters["max_cpu_ms"] = work.max();
  // Minor page faults per rebuild (the samples are counts here, not milliseconds): a rebuild that
  // takes fresh memory from the system every time pays for it in both times above.
  state.counters["faults_median"] = faults.median();
  state.counters["faults_max"] = faults.max();
}
BENCHMARK(BM_CreateBackground)
    ->Args({10, 8})
    ->Args({64, 64})
    ->Args({256, 256})
    ->Args({1024, 1024})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

/// The demo map's rebuild against the bare cost of its 80 blits onto a surface that already
/// exists (no image made, no texture uploaded).
void BM_RebuildVsBareBlits(benchmark::State& state) {
  const Map& map = map_of(10, 8);
  SDL2Wrapper& backend = shared_backend();
  set_view(backend, 10, 8);
  const durmalt::TileManager& tiles = backend.tile_managers.at("tiles");
  const durmalt::SurfacePtr target(SDL_CreateRGBSurface(0, 800, 600, 32, 0, 0, 0, 0));
  std::vector<std::pair<SDL_Rect, SDL_Rect>> blits;  // source, destination
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 10; ++x) {
      const auto rect =
          tiles.get_tile_rect(*map[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)].tile);
      const auto iso = backend.iso_transform(x, y);
      blits.push_back({SDL_Rect{rect->x, rect->y, rect->w, rect->h},
                       SDL_Rect{iso.x + 132 - rect->w, iso.y + 132 - rect->h, rect->w, rect->h}});
    }
  }
  Samples rebuild;
  Samples bare;
  for (auto _ : state) {
    auto start = Clock::now();
    backend.create_background(map, "tiles");
    const double ms = ms_since(start);
    rebuild.add(ms);
    state.SetIterationTime(ms / 1000.0);

    start = Clock::now();
    for (auto [src, dst] : blits) {
      SDL_BlitSurface(tiles.get_tilesheet_surface(), &src, target.get(), &dst);
    }
    bare.add(ms_since(start));
  }
  set_ratio_counters(state, "rebuild", rebuild, "bare_blits", bare);
}
BENCHMARK(BM_RebuildVsBareBlits)->UseManualTime()->Unit(benchmark::kMillisecond);

/// The rebuild of a 1024 x 1024 map (viewed in its middle) against the demo map's.
void BM_LargeRebuildVsDemoRebuild(benchmark::State& state) {
  const Map& large = map_of(1024, 1024);
  const Map& demo = map_of(10, 8);
  SDL2Wrapper& backend = shared_backend();
  Samples large_ms;
  Samples demo_ms;
  for (auto _ : state) {
    set_view(backend, 1024, 1024);
    auto start = Clock::now();
    backend.create_background(large, "tiles");
    const double ms = ms_since(start);
    large_ms.add(ms);
    state.SetIterationTime(ms / 1000.0);

    set_view(backend, 10, 8);
    start = Clock::now();
    backend.create_background(demo, "tiles");
    demo_ms.add(ms_since(start));
  }
  set_ratio_counters(state, "large", large_ms, "demo", demo_ms);
}
BENCHMARK(BM_LargeRebuildVsDemoRebuild)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- frames ----

/// The demo's frame (with the background of a map of state.range(0) x state.range(1) cells)
/// against the floor frame, interleaved on the same renderer.
void BM_DemoFrameVsFloor(benchmark::State& state) {
  const int columns = static_cast<int>(state.range(0));
  const int rows = static_cast<int>(state.range(1));
  SDL2Wrapper& backend = shared_backend();
  set_view(backend, columns, rows);
  backend.create_background(map_of(columns, rows), "tiles");
  const durmalt::TexturePtr full = window_sized_texture(backend);
  int knight_frame = 0;
  double last = 0.0;
  Samples demo;
  Samples floor;
  for (auto _ : state) {
    auto start = Clock::now();
    demo_frame(backend, knight_frame, last);
    last = ms_since(start);
    demo.add(last);
    state.SetIterationTime(last / 1000.0);

    start = Clock::now();
    floor_frame(backend.renderer.get(), full.get());
    floor.add(ms_since(start));
  }
  state.counters["cells"] = static_cast<double>(columns) * rows;
  set_ratio_counters(state, "demo_frame", demo, "floor_frame", floor);
}
BENCHMARK(BM_DemoFrameVsFloor)
    ->Args({10, 8})
    ->Args({64, 64})
    ->Args({256, 256})
    ->Args({1024, 1024})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ---- start-up ----

/// From nothing to the demo's first presented frame: SDL, window, renderer, 60 fonts, the
/// sheets, the background and one frame.
double demo_startup_ms() {
  const auto start = Clock::now();
  std::unique_ptr<SDL2Wrapper> backend = open_demo_backend();
  backend->create_background(durmalt::builtin_map(), "tiles");
  int frame = 0;
  demo_frame(*backend, frame, 0.0);
  const double ms = ms_since(start);
  backend.reset();  // shutting down is not start-up
  return ms;
}

/// From nothing to a first presented frame with bare SDL: SDL, a window, a renderer, and the
/// same PNG files decoded.
double bare_startup_ms(const std::vector<std::string>& pngs) {
  const auto start = Clock::now();
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    throw std::runtime_error(std::string("cannot start SDL: ") + SDL_GetError());
  }
  SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                        800, 600, SDL_WINDOW_SHOWN);
  SDL_Renderer* renderer =
      window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
  if (!renderer) {
    const std::string error = SDL_GetError();
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
    throw std::runtime_error("cannot open a window and renderer: " + error);
  }
  std::vector<durmalt::SurfacePtr> images;
  for (const std::string& png : pngs) images.emplace_back(IMG_Load(png.c_str()));
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderPresent(renderer);
  const double ms = ms_since(start);
  images.clear();
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return ms;
}

/// A start that fails (no display, a missing file) ends this benchmark with its error, reported
/// by the benchmark program, instead of ending the whole run.
void BM_StartupVsBare(benchmark::State& state) {
  shared_slot().reset();  // SDL must be down between starts
  const std::vector<std::string> pngs = demo_pngs();
  Samples demo;
  Samples bare;
  try {
    demo_startup_ms();  // the first start loads the image codecs and the driver: not counted
    bare_startup_ms(pngs);
    for (auto _ : state) {
      const double ours = demo_startup_ms();
      demo.add(ours);
      state.SetIterationTime(ours / 1000.0);
      bare.add(bare_startup_ms(pngs));
    }
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
    return;
  }
  set_ratio_counters(state, "demo_startup", demo, "bare_startup", bare);
}
BENCHMARK(BM_StartupVsBare)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
