// What the art and map generators (gen_art, gen_maps) share: the SDL surface they save through,
// writing files, and the integer hash that makes every random choice repeatable.
#pragma once

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

namespace gen_support {

struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const noexcept { SDL_FreeSurface(s); }
};
/// An SDL surface with its one owner.
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

/// `v` rounded to the nearest byte value, clamped into 0 .. 255.
inline std::uint8_t to_byte(double v) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

/// Creates the folder that will hold `path`, when it names one.
inline void make_parent(const std::filesystem::path& path) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
}

/// Writes `text` to `path` as it is (folders created); throws naming the file when it cannot.
inline void write_text(const std::filesystem::path& path, const std::string& text) {
  make_parent(path);
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) throw std::runtime_error(path.string() + ": cannot write");
}

/// A well-mixed 32-bit hash of a point and a seed: the source of every random choice.
inline std::uint32_t hash3(std::int32_t x, std::int32_t y, std::uint32_t seed) {
  std::uint32_t h = seed * 0x9E3779B9u;
  h ^= static_cast<std::uint32_t>(x) * 0x85EBCA6Bu;
  h = (h << 13) | (h >> 19);
  h ^= static_cast<std::uint32_t>(y) * 0xC2B2AE35u;
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return h;
}

/// hash3 as a number in [0, 1).
inline double rand01(int x, int y, std::uint32_t seed) {
  return (hash3(x, y, seed) >> 8) / 16777216.0;
}

}  // namespace gen_support

// The tilesets that gen_art draws for Tiled maps and gen_maps places: the ids of their tiles.
namespace gen_support {

/// assets/tiles/ground.tsx: 132 x 165 tiles, each a block standing on its cell (the demo's
/// blocks and mud), moved down by half a cell so that a block's top face lies on its cell.
enum GroundTile : int {
  kGrass = 0,
  kFlowerGrass,
  kDirt,
  kSandPath,
  kMud,
  kWater,
  kWall,
  kGroundTileCount
};

/// assets/props/props.tsx: 132 x 264 props for tile objects, each standing on the centre of the
/// cell its object is placed on.
enum PropTile : int { kTree = 0, kCrate, kBarrel, kWell, kBush, kPropTileCount };

constexpr int kGroundTileW = 132, kGroundTileH = 165, kGroundColumns = 4;
constexpr int kPropTileW = 132, kPropTileH = 264;
/// How far above a prop picture's bottom edge its foot stands: the props tileset moves its tiles
/// down by as much (its tile offset), so that the foot lands on the object's point.
constexpr int kPropFootAbove = 33;

}  // namespace gen_support
