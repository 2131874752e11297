// Live editing, save to frame: how long after a file of walkabout's map is saved the game's window
// shows the map as saved. The game runs as walkabout does: frames of 16 ms (its work, then a
// sleep for the rest), each asking its MapWatcher once; when the map comes, the world, its path
// grid and a new MapScene are made on the window's ReloadingCanvas, and the frame draws it. The
// time is from just before the save starts to just after that frame is presented (manual time).
// Counters: the longest time, the frames run from the save to that frame, and that frame's own
// wall-clock and process CPU time (reading the map, making the world and the scene, drawing,
// presenting).
//
// Rows: how the file is saved (the map renamed over, as Tiled saves; the map rewritten in
// place; the tileset image renamed over) and how the watcher learns of it (inotify; comparing
// sizes and times every 100 ms, the default elsewhere).
//
// Needs a display (run it under Xvfb) and the repository's files (DURMALT_SOURCE_DIR).
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "../examples/walkabout/world.h"
#include "pixel_buffer.h"
#include "scene/camera.h"
#include "scene/character.h"
#include "scene/live_map.h"
#include "scene/map_scene.h"
#include "sdl2_utils/image_drawing.h"
#include "sdl2_wrapper.h"
#include "tiled/map_watcher.h"
#include "window_options.h"

namespace {

namespace fs = std::filesystem;
namespace tiled = durmalt::tiled;
using Clock = std::chrono::steady_clock;

const std::string kSource = DURMALT_SOURCE_DIR;
constexpr auto kFrame = std::chrono::milliseconds(16);

durmalt::PixelBuffer decode(const std::string& path, std::optional<durmalt::Color> trans) {
  durmalt::PixelCanvas decoder(0, 0);
  durmalt::PixelBuffer pixels;
  decoder.read_image(decoder.load_image_file(path, trans), pixels);
  return pixels;
}

std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_text(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

/// The process's CPU time (llvmpipe draws on threads of its own), milliseconds.
double cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

enum class Save { MapRenamed, MapInPlace, ImageRenamed };

/// state.range(0): the Save; state.range(1): 1 to compare sizes and times instead of inotify.
void BM_SaveToNewFrame(benchmark::State& state) {
  const auto save_kind = static_cast<Save>(state.range(0));
  const fs::path dir =
      fs::temp_directory_path() / ("durmalt_live_edit_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path map_file = dir / "walkabout.tmx";
  const fs::path image_file = dir / "walkabout.png";
  fs::copy_file(kSource + "/" + walkabout::kMapFile, map_file);
  fs::copy_file(kSource + "/examples/walkabout/walkabout.png", image_file);

  // Two versions of each file: the map with a grass corner or a mud one, the image as it is or
  // with red and blue swapped.
  const std::string map_a = read_text(map_file);
  std::string map_b = map_a;
  const auto ground = map_b.find("<data", map_b.find("name=\"ground\""));
  map_b[map_b.find("1,", ground)] = '3';
  durmalt::PixelBuffer image_a = decode(image_file.string(), std::nullopt);
  durmalt::PixelBuffer image_b = image_a;
  for (std::size_t i = 0; i + 3 < image_b.rgba.size(); i += 4) {
    std::swap(image_b.rgba[i], image_b.rgba[i + 2]);
  }

  durmalt::WindowOptions window_options;
  window_options.title = "durmalt live edit bench";
  window_options.font_file = kSource + "/assets/decterm.ttf";
  durmalt::SDL2Wrapper window(window_options);
  auto images = std::make_unique<tiled::ReloadingCanvas>(window, decode);
  tiled::SceneOptions options;
  options.layers.cache_layers = true;
  auto world = std::make_unique<walkabout::World>(walkabout::load_world(map_file.string()));
  auto scene = std::make_unique<tiled::MapScene>(world->map, *images, options);
  tiled::WatchOptions watch;
  watch.force_polling = state.range(1) != 0;
  tiled::MapWatcher watcher(world->map, watch);
  tiled::Camera camera(tiled::map_bounds(world->map), 800, 600);
  // The corner changed in the map is in view.
  camera.center_on(world->map.cell_to_screen({2, 2}));
  const durmalt::Character knight(
      durmalt::CellPosF{static_cast<double>(world->start.x), static_cast<double>(world->start.y)});

  // One frame: the watcher asked, the new map taken when it came, the picture drawn and
  // presented. True when it took a new map.
  const auto frame = [&] {
    bool fresh = false;
    tiled::MapReload reload = watcher.poll();
    if (reload.map) {
      auto next_world =
          std::make_unique<walkabout::World>(walkabout::world_of(std::move(*reload.map)));
      auto next = std::make_unique<tiled::MapScene>(next_world->map, *images, options);
      scene = std::move(next);
      world = std::move(next_world);
      images->keep();
      camera.set_bounds(tiled::map_bounds(world->map));
      fresh = true;
    } else if (reload) {
      state.SkipWithError(reload.error.c_str());
    }
    window.clear_screen();
    scene->draw(camera.view(), std::span<const durmalt::Character>(&knight, 1));
    window.present_renderer();
    return fresh;
  };
  for (int i = 0; i < 5; ++i) frame();  // caches filled

  bool second = false;
  double longest_ms = 0;
  int frames_waited = 0;
  double reload_frames_ms = 0;  // the frames that read the map again and drew it
  double reload_frames_cpu_ms = 0;
  for (auto _ : state) {
    second = !second;
    const auto saved = Clock::now();
    switch (save_kind) {
      case Save::MapRenamed:
        write_text(dir / "saving.tmx", second ? map_b : map_a);
        fs::rename(dir / "saving.tmx", map_file);
        break;
      case Save::MapInPlace:
        write_text(map_file, second ? map_b : map_a);
        break;
      case Save::ImageRenamed:
        durmalt::write_png(second ? image_b : image_a, (dir / "saving.png").string());
        fs::rename(dir / "saving.png", image_file);
        break;
    }
    // Frames as the game runs them; a save comes at any point of a frame period, half a period
    // before the next frame on average: the first frame starts then.
    auto next_frame = saved + kFrame / 2;
    for (;;) {
      std::this_thread::sleep_until(next_frame);
      next_frame += kFrame;
      ++frames_waited;
      const auto start = Clock::now();
      const double cpu_start = cpu_ms();
      if (frame()) {
        reload_frames_ms += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        reload_frames_cpu_ms += cpu_ms() - cpu_start;
        break;
      }
      if (Clock::now() - saved > std::chrono::seconds(5)) {
        state.SkipWithError("the save never showed");
        break;
      }
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - saved).count();
    longest_ms = std::max(longest_ms, ms);
    state.SetIterationTime(ms / 1000.0);
  }
  state.counters["longest_ms"] = longest_ms;
  state.counters["frames"] =
      benchmark::Counter(static_cast<double>(frames_waited), benchmark::Counter::kAvgIterations);
  state.counters["reload_frame_ms"] =
      benchmark::Counter(reload_frames_ms, benchmark::Counter::kAvgIterations);
  state.counters["reload_frame_cpu_ms"] =
      benchmark::Counter(reload_frames_cpu_ms, benchmark::Counter::kAvgIterations);
  state.counters["inotify"] = watcher.uses_inotify() ? 1 : 0;
  scene.reset();
  images.reset();
  window.quit();
  std::error_code ec;
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_SaveToNewFrame)
    ->ArgNames({"save", "polling"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
