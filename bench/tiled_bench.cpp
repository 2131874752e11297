// Tiled maps: durmalt_render against Tiled's own rasterizer on the same map, and a window frame
// that draws a large map against the floor frame. Compared pairs run interleaved, iteration by
// iteration, so that both sides see the same machine load; their ratio is a counter.
//
// Needs a display (the frame benchmark opens a window; run it under Xvfb), and tmxrasterizer
// (Debian's "tiled" package) for the rasterizer comparison.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "pixel_buffer.h"
#include "scene/character.h"
#include "scene/map_renderer.h"
#include "scene/map_scene.h"
#include "sdl2_utils/image_drawing.h"
#include "sdl2_wrapper.h"
#include "tiled/tiled_map.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using durmalt::PixelBuffer;

const std::string kFont = std::string(DURMALT_SOURCE_DIR) + "/assets/decterm.ttf";
const std::string kRender =
    std::string(DURMALT_BINARY_DIR) + "/tools/durmalt_render/durmalt_render";

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[(v.size() - 1) / 2];
}

/// A folder for the generated map, removed at exit.
const fs::path& work_dir() {
  static const struct Dir {
    fs::path path;
    Dir() : path(fs::temp_directory_path() / ("durmalt_tiled_bench_" + std::to_string(getpid()))) {
      fs::create_directories(path);
    }
    ~Dir() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  } dir;
  return dir.path;
}

/// Our tileset art: four 32 x 32 tiles side by side, a flat ground diamond in two colours and
/// two tall blocks, with a soft pattern so that compression and sampling have work to do.
PixelBuffer tileset_art() {
  PixelBuffer art(128, 32);
  for (int t = 0; t < 4; ++t) {
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        const double dx = std::abs(x + 0.5 - 16) / 16;
        const bool ground = t < 2;
        // Ground: a diamond in the lower half; blocks: a diamond top on a column.
        const double dy = ground ? std::abs(y + 0.5 - 24) / 8 : std::abs(y + 0.5 - 8) / 8;
        const bool inside =
            ground
                ? dx + dy <= 1
                : (dx + dy <= 1 || (y >= 8 && y < 28 && dx <= 1 - std::max(0.0, (y - 20) / 8.0)));
        if (!inside) continue;
        const auto shade = static_cast<std::uint8_t>(120 + 8 * ((x * 3 + y * 5 + t) % 13));
        art.set(t * 32 + x, y,
                durmalt::Color{static_cast<std::uint8_t>(t == 0 ? 60 : shade), shade,
                               static_cast<std::uint8_t>(t == 3 ? 200 : 90), 255});
      }
    }
  }
  return art;
}

std::string base64(const std::vector<unsigned char>& bytes) {
  static const char* const table =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const unsigned v = (bytes[i] << 16) | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0) |
                       (i + 2 < bytes.size() ? bytes[i + 2] : 0);
    out += table[(v >> 18) & 63];
    out += table[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? table[(v >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? table[v & 63] : '=';
  }
  return out;
}

/// A layer's cells as Tiled writes them: little-endian GIDs, zlib, base64.
std::string zlib_layer(const std::vector<std::uint32_t>& gids) {
  std::vector<unsigned char> raw;
  raw.reserve(gids.size() * 4);
  for (const std::uint32_t g : gids) {
    for (int k = 0; k < 4; ++k) raw.push_back(static_cast<unsigned char>(g >> (8 * k)));
  }
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<unsigned char> packed(size);
  if (compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) {
    throw std::runtime_error("zlib failed");
  }
  packed.resize(size);
  return base64(packed);
}

/// Ground everywhere, and a block on every third cell, of a side x side map.
std::vector<std::vector<std::uint32_t>> layer_cells(int side) {
  std::vector<std::uint32_t> ground(static_cast<std::size_t>(side) * side);
  std::vector<std::uint32_t> blocks(ground.size(), 0);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const auto i = static_cast<std::size_t>(y) * side + x;
      ground[i] = 1 + static_cast<std::uint32_t>((x / 4 + y / 4) % 2);
      if ((x * 7 + y * 3) % 3 == 0) blocks[i] = 3 + static_cast<std::uint32_t>((x + y) % 2);
    }
  }
  return {ground, blocks};
}

/// Writes the side x side two-layer zlib map and its tileset image; returns the map's path.
/// `orientation` is the map element's orientation and stagger attributes, `stem` the start of the
/// file's name.
std::string write_map(int side, const std::string& orientation = "orientation=\"isometric\"",
                      const std::string& stem = "bench") {
  const fs::path dir = work_dir();
  durmalt::write_png(tileset_art(), (dir / "bench_tiles.png").string());
  const auto layers = layer_cells(side);
  const std::string path = (dir / (stem + "_" + std::to_string(side) + ".tmx")).string();
  std::ofstream out(path);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<map version=\"1.10\" " << orientation << " renderorder=\"right-down\" width=\"" << side
      << "\" height=\"" << side
      << "\" tilewidth=\"32\" tileheight=\"16\" infinite=\"0\" nextlayerid=\"3\" "
         "nextobjectid=\"1\">\n"
      << " <tileset firstgid=\"1\" name=\"bench\" tilewidth=\"32\" tileheight=\"32\" "
         "tilecount=\"4\" columns=\"4\">\n"
      << "  <image source=\"bench_tiles.png\" width=\"128\" height=\"32\"/>\n </tileset>\n";
  for (std::size_t l = 0; l < layers.size(); ++l) {
    out << " <layer id=\"" << l + 1 << "\" name=\"layer" << l + 1 << "\" width=\"" << side
        << "\" height=\"" << side << "\">\n  <data encoding=\"base64\" compression=\"zlib\">"
        << zlib_layer(layers[l]) << "</data>\n </layer>\n";
  }
  out << "</map>\n";
  if (!out) throw std::runtime_error("cannot write " + path);
  return path;
}

/// Runs a program to its end and returns its wall time in ms; throws when it fails.
double run_ms(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    throw std::runtime_error("cannot start " + args[0]);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const double ms = ms_since(start);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(args[0] + " failed");
  return ms;
}

/// durmalt_render (software, no display) and tmxrasterizer --no-smoothing on the same
/// side x side two-layer zlib map at scale 0.5, interleaved; `orientation` as write_map takes it.
void render_vs_tmxrasterizer(benchmark::State& state, const std::string& orientation,
                             const std::string& stem) {
  const int side = static_cast<int>(state.range(0));
  const std::string map = write_map(side, orientation, stem);
  const std::string ours_png = (work_dir() / "ours.png").string();
  const std::string theirs_png = (work_dir() / "theirs.png").string();
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::vector<double> ours;
  std::vector<double> theirs;
  try {
    for (auto _ : state) {
      const double ms = run_ms({kRender, "--scale", "0.5", map, ours_png});
      ours.push_back(ms);
      state.SetIterationTime(ms / 1000.0);
      theirs.push_back(
          run_ms({"tmxrasterizer", "--no-smoothing", "--scale", "0.5", map, theirs_png}));
    }
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  state.counters["durmalt_render_median_ms"] = median(ours);
  state.counters["tmxrasterizer_median_ms"] = median(theirs);
  state.counters["ratio"] = median(ours) / median(theirs);
}

/// An isometric map: render_vs_tmxrasterizer.
void BM_RenderVsTmxrasterizer(benchmark::State& state) {
  render_vs_tmxrasterizer(state, "orientation=\"isometric\"", "bench");
}
BENCHMARK(BM_RenderVsTmxrasterizer)
    ->Arg(256)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

/// A staggered map (rows shifted, the odd ones): render_vs_tmxrasterizer. Its picture is about
/// half the isometric map's height and its full width (8208 x 2056 pixels at 256 x 256).
void BM_StaggeredRenderVsTmxrasterizer(benchmark::State& state) {
  render_vs_tmxrasterizer(state, "orientation=\"staggered\" staggeraxis=\"y\" staggerindex=\"odd\"",
                          "bench_staggered");
}
BENCHMARK(BM_StaggeredRenderVsTmxrasterizer)
    ->Arg(256)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

/// A side x side map of three layers (ground, blocks, and a second block layer shifted by half a
/// cell) in memory, drawn from the generated tileset.
durmalt::tiled::TiledMap three_layer_map(int side) {
  durmalt::tiled::TiledMap map;
  map.path = work_dir() / "frame.tmx";
  map.width = side;
  map.height = side;
  map.tile_width = 32;
  map.tile_height = 16;
  durmalt::tiled::Tileset set;
  set.first_gid = 1;
  set.tile_width = 32;
  set.tile_height = 32;
  set.tile_count = 4;
  set.columns = 4;
  set.image = durmalt::tiled::TileImage{work_dir() / "bench_tiles.png", 128, 32, std::nullopt};
  map.tilesets.push_back(set);
  auto cells = layer_cells(side);
  cells.push_back(cells[1]);
  for (std::size_t l = 0; l < cells.size(); ++l) {
    durmalt::tiled::Layer layer;
    layer.name = "layer" + std::to_string(l + 1);
    if (l == 2) layer.offset = {0, -8};
    layer.effective_offset = layer.offset;
    layer.content = durmalt::tiled::TileLayer{{durmalt::tiled::Chunk{0, 0, side, side, cells[l]}}};
    map.layers.push_back(std::move(layer));
  }
  return map;
}

/// How BM_MapFrameVsFloor draws the map.
enum FrameMode : int {
  kEveryTile = 0,      ///< without caches: every tile that reaches the window, every frame
  kCachedStill = 1,    ///< through the layer caches, the view still
  kCachedScrolled = 2  ///< through the layer caches, the view moving a pixel right a frame
};

/// An 800 x 600 frame of a three-layer map of state.range(0)^2 cells in the SDL2 window
/// (clear, the map, present) against the floor frame (clear, one window-sized copy, present),
/// interleaved on the same renderer; state.range(1) is a FrameMode.
void BM_MapFrameVsFloor(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  const auto mode = static_cast<FrameMode>(state.range(1));
  durmalt::write_png(tileset_art(), (work_dir() / "bench_tiles.png").string());
  const durmalt::tiled::TiledMap map = three_layer_map(side);
  durmalt::SDL2Wrapper backend(kFont);
  durmalt::tiled::MapRendererOptions options;
  options.cache_layers = mode != kEveryTile;
  durmalt::tiled::MapRenderer renderer(map, backend, options);
  const durmalt::SurfacePtr surface(SDL_CreateRGBSurface(0, 800, 600, 32, 0, 0, 0, 0));
  SDL_FillRect(surface.get(), nullptr, SDL_MapRGB(surface->format, 40, 90, 40));
  const durmalt::TexturePtr full = backend.factory.from_surface(surface.get());
  // The middle of the map at the window's centre.
  durmalt::tiled::MapView view;
  view.origin = {side * 16.0 - 400, side * 8.0 - 300};
  std::vector<double> frames;
  std::vector<double> floors;
  std::size_t drawn = 0;
  std::size_t redrawn = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    backend.clear_screen();
    renderer.draw(view);
    backend.present_renderer();
    const double ms = ms_since(start);
    frames.push_back(ms);
    state.SetIterationTime(ms / 1000.0);
    drawn = std::max(drawn, renderer.tiles_drawn());
    redrawn += renderer.caches_redrawn();
    view.time_ms += 16;
    if (mode == kCachedScrolled) view.origin.x += 1;

    start = Clock::now();
    SDL_SetRenderDrawColor(backend.renderer.get(), 0, 0, 0, 255);
    SDL_RenderClear(backend.renderer.get());
    SDL_RenderCopy(backend.renderer.get(), full.get(), nullptr, nullptr);
    SDL_RenderPresent(backend.renderer.get());
    floors.push_back(ms_since(start));
  }
  state.counters["most_tiles_in_a_frame"] = static_cast<double>(drawn);
  state.counters["caches_redrawn"] = static_cast<double>(redrawn);
  state.counters["map_frame_median_ms"] = median(frames);
  state.counters["floor_frame_median_ms"] = median(floors);
  state.counters["ratio"] = median(frames) / median(floors);
}
BENCHMARK(BM_MapFrameVsFloor)
    ->ArgNames({"side", "mode"})
    ->Args({16, kEveryTile})
    ->Args({1024, kEveryTile})
    ->Args({1024, kCachedStill})
    ->Args({1024, kCachedScrolled})
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

/// A side x side map of three layers for a scene: ground and a layer of blocks on every third
/// cell drawn below, and a sorted layer whose cells are 10% tall blocks (the rest empty).
durmalt::tiled::TiledMap scene_map(int side) {
  durmalt::tiled::TiledMap map = three_layer_map(side);
  durmalt::tiled::Chunk& top = std::get<durmalt::tiled::TileLayer>(map.layers[2].content).chunks[0];
  std::mt19937 random(7);
  for (std::uint32_t& gid : top.gids) gid = random() % 10 == 0 ? 3 + random() % 2 : 0;
  map.layers[2].name = "walls";
  map.layers[2].offset = {0, 0};
  map.layers[2].effective_offset = {0, 0};
  durmalt::tiled::PropertyValue yes;
  yes.type = durmalt::tiled::PropertyType::Bool;
  yes.boolean = true;
  map.layers[2].properties.push_back(durmalt::tiled::Property{"sorted", yes});
  return map;
}

/// A walker of 16 x 32 pixels (four frames), partly transparent, standing on (8, 30).
durmalt::PixelBuffer walker_art() {
  durmalt::PixelBuffer art(64, 32);
  for (int f = 0; f < 4; ++f) {
    for (int y = 2; y < 32; ++y) {
      for (int x = 3; x < 13; ++x) {
        if (y < 10 && (x < 5 || x > 10)) continue;  // a head narrower than the body
        art.set(f * 16 + x, y,
                durmalt::Color{static_cast<std::uint8_t>(150 + 20 * f), 60,
                               static_cast<std::uint8_t>(40 + 4 * y), 255});
      }
    }
  }
  return art;
}

/// `total` characters walking to and fro on a side x side map: `visible` of them in the view
/// (whose map-pixel rectangle is `view` x 800 x 600), the others outside it.
std::vector<durmalt::Character> walkers(durmalt::ImageCanvas& canvas, int side, int total,
                                        int visible, const durmalt::tiled::MapView& view) {
  const std::string art = (work_dir() / "walker.png").string();
  durmalt::write_png(walker_art(), art);
  durmalt::SpriteAnimation walk;
  walk.image = canvas.load_image_file(art, std::nullopt);
  for (int f = 0; f < 4; ++f) walk.frames.push_back({durmalt::Rect{f * 16, 0, 16, 32}, 120});
  walk.anchor = {8, 30};
  std::mt19937 random(11);
  std::vector<durmalt::Character> out;
  const auto in_view = [&](int x, int y) {
    // The cell's centre on screen, with a character's reach around it.
    const double sx = side * 16.0 + (x - y) * 16.0;
    const double sy = (x + y) * 8.0 + 8;
    return sx > view.origin.x - 16 && sx < view.origin.x + 816 && sy > view.origin.y - 4 &&
           sy < view.origin.y + 636;
  };
  while (static_cast<int>(out.size()) < total) {
    const int x = static_cast<int>(random() % static_cast<unsigned>(side - 2));
    const int y = static_cast<int>(random() % static_cast<unsigned>(side - 2));
    const bool seen = static_cast<int>(out.size()) < visible;
    if (in_view(x, y) != seen) continue;
    durmalt::Character c(durmalt::CellPosF{static_cast<double>(x), static_cast<double>(y)});
    c.set_animation("walk", 0, walk);
    c.action = "walk";
    c.speed = 1.5 + (random() % 100) / 100.0;
    c.walk({{x + 1, y}, {x + 1, y + 1}, {x, y + 1}, {x, y}});
    out.push_back(std::move(c));
  }
  return out;
}

/// An 800 x 600 frame of a scene in the SDL2 window (clear, MapScene::draw with the layer caches,
/// present) against the floor frame, interleaved: a three-layer map of state.range(0)^2 cells
/// (one sorted, 10% of its cells tall blocks) and state.range(1) characters walking, of which
/// state.range(2) are in the view. The characters walk between frames, outside the time.
void BM_SceneFrameVsFloor(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  const int total = static_cast<int>(state.range(1));
  const int visible = static_cast<int>(state.range(2));
  durmalt::write_png(tileset_art(), (work_dir() / "bench_tiles.png").string());
  const durmalt::tiled::TiledMap map = scene_map(side);
  durmalt::SDL2Wrapper backend(kFont);
  durmalt::tiled::SceneOptions options;
  options.layers.cache_layers = true;
  durmalt::tiled::MapScene scene(map, backend, options);
  const durmalt::SurfacePtr surface(SDL_CreateRGBSurface(0, 800, 600, 32, 0, 0, 0, 0));
  SDL_FillRect(surface.get(), nullptr, SDL_MapRGB(surface->format, 40, 90, 40));
  const durmalt::TexturePtr full = backend.factory.from_surface(surface.get());
  durmalt::tiled::MapView view;
  view.origin = {side * 16.0 - 400, side * 8.0 - 300};
  std::vector<durmalt::Character> characters = walkers(backend, side, total, visible, view);
  std::vector<double> frames;
  std::vector<double> floors;
  std::size_t sorted = 0;
  std::size_t silhouettes = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    backend.clear_screen();
    scene.draw(view, characters);
    backend.present_renderer();
    const double ms = ms_since(start);
    frames.push_back(ms);
    state.SetIterationTime(ms / 1000.0);
    sorted = std::max(sorted, scene.sorted_drawn());
    silhouettes = std::max(silhouettes, scene.silhouettes_drawn());

    start = Clock::now();
    SDL_SetRenderDrawColor(backend.renderer.get(), 0, 0, 0, 255);
    SDL_RenderClear(backend.renderer.get());
    SDL_RenderCopy(backend.renderer.get(), full.get(), nullptr, nullptr);
    SDL_RenderPresent(backend.renderer.get());
    floors.push_back(ms_since(start));

    for (durmalt::Character& c : characters) {
      c.update(16);
      if (!c.walking()) {
        const durmalt::CellPos at = c.cell();
        c.walk({{at.x + 1, at.y}, {at.x + 1, at.y + 1}, {at.x, at.y + 1}, at});
      }
    }
    view.time_ms += 16;
  }
  state.counters["most_sorted_drawn"] = static_cast<double>(sorted);
  state.counters["most_silhouettes"] = static_cast<double>(silhouettes);
  state.counters["pass_caches_drawn"] = static_cast<double>(scene.pass_caches_drawn());
  state.counters["scene_frame_median_ms"] = median(frames);
  state.counters["floor_frame_median_ms"] = median(floors);
  state.counters["ratio"] = median(frames) / median(floors);
}
BENCHMARK(BM_SceneFrameVsFloor)
    ->ArgNames({"side", "characters", "visible"})
    ->Args({1024, 1000, 50})
    ->Args({64, 1000, 50})
    ->Args({1024, 10, 10})
    ->Args({1024, 10000, 10})
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

/// MapScene::pick at pixels spread over the window, after a frame of the 1024 x 1024 scene with
/// 1,000 characters (50 in view).
void BM_ScenePick(benchmark::State& state) {
  durmalt::write_png(tileset_art(), (work_dir() / "bench_tiles.png").string());
  const durmalt::tiled::TiledMap map = scene_map(1024);
  durmalt::SDL2Wrapper backend(kFont);
  durmalt::tiled::SceneOptions options;
  options.layers.cache_layers = true;
  durmalt::tiled::MapScene scene(map, backend, options);
  durmalt::tiled::MapView view;
  view.origin = {1024 * 16.0 - 400, 1024 * 8.0 - 300};
  const std::vector<durmalt::Character> characters = walkers(backend, 1024, 1000, 50, view);
  backend.clear_screen();
  scene.draw(view, characters);
  std::mt19937 random(5);
  std::vector<durmalt::ScreenPos> pixels;
  for (int i = 0; i < 4096; ++i) {
    pixels.push_back({static_cast<int>(random() % 800), static_cast<int>(random() % 600)});
  }
  std::size_t i = 0;
  int characters_hit = 0;
  for (auto _ : state) {
    const durmalt::tiled::PickResult r = scene.pick(pixels[i++ % pixels.size()]);
    characters_hit += r.kind == durmalt::tiled::PickResult::Kind::Character;
    benchmark::DoNotOptimize(r);
  }
  state.counters["characters_hit"] = characters_hit;
}
BENCHMARK(BM_ScenePick)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
