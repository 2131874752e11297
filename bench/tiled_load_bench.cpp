// Loading Tiled maps: a 1024 x 1024 isometric map of two zlib layers, loaded by load_tiled_map,
// side by side with the floor of that work, which is only inflating its layers' data and copying
// the cells out. Both run interleaved, iteration by iteration, so that they see the same load
// on the machine; their ratio is the counter `ratio`. Memory: the bytes the loaded model holds
// for its cells, and the peak of the heap while loading, each per cell per layer.
//
// No display needed. Run: build-bench/bench/tiled_load_bench (scripts/bench.sh runs it too).
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>
#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "heap_counter.h"
#include "tiled/tiled_map.h"
#include "tiled_encoding.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using tiled_fixtures::base64;
using tiled_fixtures::raw_bytes;

constexpr int kSide = 1024;
constexpr int kLayers = 2;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string zlib_compress(const std::string& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK) {
    std::abort();
  }
  out.resize(size);
  return out;
}

// The cells of a plausible map: layer 0 a ground of 16 tiles in patches, with noise; layer 1
// sparse props (one cell in 6), some flipped. Deterministic.
std::vector<std::uint32_t> layer_cells(int layer) {
  std::vector<std::uint32_t> cells(static_cast<std::size_t>(kSide) * kSide);
  std::uint32_t seed = 12345u + static_cast<std::uint32_t>(layer);
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      std::uint32_t gid = 0;
      const std::uint32_t r = next();
      if (layer == 0) {
        gid = 1 + static_cast<std::uint32_t>(((x / 7) * 3 + (y / 5) * 5) % 12);
        if (r % 4 == 0) gid = 13 + r % 4;
      } else if (r % 6 == 0) {
        gid = 17 + (r >> 4) % 16;
        if ((r >> 9) % 4 == 0) gid |= durmalt::tiled::kFlipHorizontal;
      }
      cells[static_cast<std::size_t>(y) * kSide + static_cast<std::size_t>(x)] = gid;
    }
  }
  return cells;
}

// The benchmark map, written once into a temporary folder: TMX and TMJ with the same layers.
struct MapFiles {
  fs::path dir;
  fs::path tmx;
  fs::path tmj;
  std::vector<std::string> compressed;  // each layer's zlib stream, the floor's input

  MapFiles() {
    dir = fs::temp_directory_path() / ("durmalt_tiled_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "tiles.png") << "the loader does not read images";
    std::string tmx_text = R"(<?xml version="1.0" encoding="UTF-8"?>
<map version="1.8" orientation="isometric" width="1024" height="1024" tilewidth="64"
     tileheight="32" infinite="0">
 <tileset firstgid="1" name="ground" tilewidth="64" tileheight="32" tilecount="64" columns="8">
  <image source="tiles.png" width="512" height="256"/>
 </tileset>
)";
    std::string tmj_layers;
    for (int layer = 0; layer < kLayers; ++layer) {
      compressed.push_back(zlib_compress(raw_bytes(layer_cells(layer))));
      const std::string data = base64(compressed.back());
      const std::string name = layer == 0 ? "ground" : "props";
      tmx_text += " <layer id=\"" + std::to_string(layer + 1) + "\" name=\"" + name +
                  "\" width=\"1024\" height=\"1024\">\n  <data encoding=\"base64\" "
                  "compression=\"zlib\">\n   " +
                  data + "\n  </data>\n </layer>\n";
      tmj_layers +=
          std::string(layer == 0 ? "" : ",\n") + R"({"type": "tilelayer", "id": )" +
          std::to_string(layer + 1) + R"(, "name": ")" + name +
          R"(", "width": 1024, "height": 1024, "encoding": "base64", "compression": "zlib", "data": ")" +
          data + "\"}";
    }
    tmx_text += "</map>\n";
    tmx = dir / "big.tmx";
    std::ofstream(tmx, std::ios::binary) << tmx_text;
    tmj = dir / "big.tmj";
    std::ofstream(tmj, std::ios::binary)
        << R"({"type": "map", "orientation": "isometric", "width": 1024, "height": 1024,
 "tilewidth": 64, "tileheight": 32, "infinite": false,
 "tilesets": [{"firstgid": 1, "name": "ground", "tilewidth": 64, "tileheight": 32,
   "tilecount": 64, "columns": 8, "image": "tiles.png", "imagewidth": 512, "imageheight": 256}],
 "layers": [)"
        << tmj_layers << "]}\n";
  }
  ~MapFiles() { fs::remove_all(dir); }
};

const MapFiles& files() {
  static const MapFiles kFiles;
  return kFiles;
}

// The floor: inflate each layer's stream and copy its cells into a vector of its own.
std::size_t inflate_and_copy(const std::vector<std::string>& streams) {
  std::size_t cells = 0;
  std::vector<unsigned char> buffer(static_cast<std::size_t>(kSide) * kSide * 4);
  for (const std::string& stream : streams) {
    uLongf size = static_cast<uLongf>(buffer.size());
    if (uncompress(buffer.data(), &size, reinterpret_cast<const Bytef*>(stream.data()),
                   static_cast<uLong>(stream.size())) != Z_OK) {
      std::abort();
    }
    std::vector<std::uint32_t> gids(size / 4);
    std::memcpy(gids.data(), buffer.data(), gids.size() * 4);
    benchmark::DoNotOptimize(gids.data());
    cells += gids.size();
  }
  return cells;
}

void load_vs_floor(benchmark::State& state, const fs::path& path) {
  const MapFiles& map_files = files();
  // Every operator new and every pugixml allocation is counted (heap_counter.h), so that the
  // peak of the heap during a load can be reported.
  pugi::set_memory_management_functions(heap_counter::counted_alloc, heap_counter::counted_free);
  std::vector<double> loads;
  std::vector<double> floors;
  double model_bytes_per_cell = 0;
  double peak_bytes_per_cell = 0;
  for (auto _ : state) {
    const std::int64_t before = heap_counter::heap_bytes();
    heap_counter::reset_peak();
    auto start = Clock::now();
    std::size_t cells = 0;
    std::size_t cell_bytes = 0;
    {
      const durmalt::tiled::TiledMap map = durmalt::tiled::load_tiled_map(path);
      const double load_ms = ms_since(start);
      loads.push_back(load_ms);
      state.SetIterationTime(load_ms / 1000.0);
      for (const auto& layer : map.layers) {
        cells += layer.tile_layer()->cell_count();
        cell_bytes += layer.tile_layer()->cell_bytes();
      }
    }
    const auto peak = static_cast<double>(heap_counter::peak_bytes() - before);
    model_bytes_per_cell = static_cast<double>(cell_bytes) / static_cast<double>(cells);
    peak_bytes_per_cell = std::max(peak_bytes_per_cell, peak / static_cast<double>(cells));

    start = Clock::now();
    benchmark::DoNotOptimize(inflate_and_copy(map_files.compressed));
    floors.push_back(ms_since(start));
  }
  const double load = median(loads);
  const double floor = median(floors);
  state.counters["load_median_ms"] = load;
  state.counters["inflate_copy_median_ms"] = floor;
  state.counters["ratio"] = floor > 0 ? load / floor : 0;
  state.counters["model_bytes_per_cell_per_layer"] = model_bytes_per_cell;
  state.counters["peak_heap_bytes_per_cell_per_layer"] = peak_bytes_per_cell;
  state.counters["file_bytes"] = static_cast<double>(fs::file_size(path));
}

void BM_LoadTmxVsInflate(benchmark::State& state) { load_vs_floor(state, files().tmx); }
BENCHMARK(BM_LoadTmxVsInflate)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_LoadTmjVsInflate(benchmark::State& state) { load_vs_floor(state, files().tmj); }
BENCHMARK(BM_LoadTmjVsInflate)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
