// load_tiled_map, and the checks that every map and tileset passes whatever its format.
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <system_error>

#include "errors.h"
#include "read_file.h"
#include "tiled/tiled_map.h"
#include "tiled/tiled_readers.h"
#include "tiled/tiled_text.h"

namespace durmalt::tiled {
namespace detail {
namespace {

enum class Format { Xml, Json, Unknown };

Format sniff(std::string_view text) {
  // A UTF-8 byte order mark may precede either.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return Format::Unknown;
  if (text[first] == '<') return Format::Xml;
  if (text[first] == '{') return Format::Json;
  return Format::Unknown;
}

// The file an error about this tileset names: its own file when it came from an external file
// (`source` set), else the map's file, which holds an embedded tileset.
std::string error_path(const Tileset& tileset, const TiledMap& map) {
  return tileset.source.empty() ? map.path.string() : tileset.source.string();
}

// The GID of the last tile of `tileset` (first_gid - 1 when it has none): the end of its tile
// image's grid, or the collection's highest id that has an image.
std::uint64_t last_gid(const Tileset& tileset) {
  // For example, an image tileset with first GID 1 and 64 tiles gives 1 + 63 = 64; a collection
  // starting at 65 whose ids 0, 3 and 7 have images gives 65 + 7 = 72.
  std::int64_t last = tileset.image ? std::int64_t{tileset.tile_count} - 1 : -1;
  if (!tileset.image) {
    for (const Tile& tile : tileset.tiles)
      if (tile.image) last = std::max<std::int64_t>(last, tile.id);
  }
  return static_cast<std::uint64_t>(std::int64_t{tileset.first_gid} + last);
}

// The check of every cell's and tile object's GID: it must belong to a tileset (the one with
// the highest first GID not above it) and not lie beyond every tileset's tiles. So the GIDs
// that may stay are 0 and one range, from the first tileset's first GID to the last one's last
// tile; within it, a GID between two tilesets' tiles, or naming a tile a collection lacks, is
// kept and draws nothing, as in Tiled.
class GidChecker {
 public:
  // Assumes the tilesets are already sorted by first GID, as finish_map sorts them before building
  // the checker. With no tileset, `first_` and `last_` stay 0, so only GID 0 passes. The checker
  // keeps a reference to `map` and must not outlive it.
  explicit GidChecker(const TiledMap& map) : map_(map) {
    if (map.tilesets.empty()) return;
    first_ = map.tilesets.front().first_gid;
    last_ = last_gid(map.tilesets.back());
  }

  // Whether every GID of `gids` may stay: one pass without branches, as cheap as a copy.
  bool all_fine(const std::vector<std::uint32_t>& gids) const {
    // index - first_ wraps around for an index below first_, so one comparison checks both ends.
    const std::uint64_t span = last_ >= first_ ? last_ - first_ : 0;
    // False with no tileset (`first_` 0) or when the last tileset has no tiles at all; then only 0
    // passes. For first 1 and last 64 the span is 63: index 64 gives 63 and passes, while index 65
    // gives 64 and fails.
    const bool any_tile = last_ >= first_ && first_ > 0;
    bool fine = true;
    for (const std::uint32_t gid : gids) {
      const std::uint32_t index = gid_index(gid);
      // Using &= rather than an early return keeps the loop free of branches. A chunk that fails
      // is then searched again cell by cell with problem() to find and name the first bad cell.
      fine &= index == 0 || (any_tile && std::uint64_t{index - first_} <= span);
    }
    return fine;
  }

  // Empty when `gid` may stay, else what is wrong with it.
  std::optional<std::string> problem(std::uint32_t gid) const {
    // Applies the same rule as all_fine but tells the reasons apart. Any index from `first_` to
    // `last_` passes, even when no tileset's tiles cover it.
    const std::uint32_t index = gid_index(gid);
    if (index == 0) return std::nullopt;
    const std::string name = "GID " + std::to_string(index);
    // Tested first because `first_` and `last_` are both 0 here, so every nonzero index would
    // otherwise be reported as beyond every tileset.
    if (map_.tilesets.empty()) return name + " names a tile, but the map has no tileset";
    if (index < first_) {
      return name + " is below every tileset (the first starts at GID " + std::to_string(first_) +
             ")";
    }
    if (index > last_) {
      return name + " is beyond every tileset (the last tile is GID " + std::to_string(last_) + ")";
    }
    return std::nullopt;
  }

 private:
  const TiledMap& map_;
  std::uint32_t first_ = 0;  // the first tileset's first GID
  std::uint64_t last_ = 0;   // the GID of the last tileset's last tile
};

// Walks the layer tree depth first and throws a LoadError naming the map file at the first bad
// GID. A tile cell is named by its map position and an object by its name and id.
void check_layers(const std::vector<Layer>& layers, const TiledMap& map,
                  const GidChecker& checker) {
  for (const Layer& layer : layers) {
    if (const TileLayer* tiles = layer.tile_layer()) {
      for (const Chunk& chunk : tiles->chunks) {
        // The fast path: only a chunk holding a bad GID is searched again.
        if (checker.all_fine(chunk.gids)) continue;
        for (std::size_t i = 0; i < chunk.gids.size(); ++i) {
          const std::optional<std::string> problem = checker.problem(chunk.gids[i]);
          if (!problem) continue;
          const auto w = static_cast<std::size_t>(chunk.width);
          // The position is the chunk's corner plus the cell's column and row. For a chunk at
          // (-16, 0) that is 16 wide, cell 17 is reported as (-15, 1).
          throw LoadError(map.path.string(),
                          describe("tile layer", layer.name, layer.id) + ": cell (" +
                              std::to_string(chunk.x + static_cast<std::int64_t>(i % w)) + ", " +
                              std::to_string(chunk.y + static_cast<std::int64_t>(i / w)) +
                              "): " + *problem);
        }
      }
    } else if (const ObjectLayer* objects = layer.object_layer()) {
      for (const MapObject& object : objects->objects) {
        // An object that is not a tile object has GID 0, which always passes.
        const std::optional<std::string> problem = checker.problem(object.gid);
        if (!problem) continue;
        throw LoadError(map.path.string(), describe("object layer", layer.name, layer.id) + ": " +
                                               describe("object", object.name, object.id) + ": " +
                                               *problem);
      }
    } else if (const GroupLayer* group = layer.group()) {
      check_layers(group->layers, map, checker);
    }
  }
}

/// `a` times `b`, channel by channel, each channel's product over 255 rounded to the nearest.
Color multiplied(Color a, Color b) {
  // The product is computed in int, so 255 × 255 + 127 cannot overflow. times(255, x) gives x
  // back, and times(128, 128) = 16511 / 255 = 64.
  const auto times = [](std::uint8_t x, std::uint8_t y) {
    return static_cast<std::uint8_t>((x * y + 127) / 255);
  };
  return Color{times(a.r, b.r), times(a.g, b.g), times(a.b, b.b), times(a.a, b.a)};
}

// Pushes the group values down the tree: visibility is ANDed, opacity multiplied, offsets added
// and tints multiplied. A layer at opacity 0.5 inside a group at 0.5 ends at 0.25; a layer offset
// of (5, 5) inside a group at (10, 0) ends at (15, 5).
void set_effective(std::vector<Layer>& layers, bool visible, double opacity, PointF offset,
                   Color tint) {
  for (Layer& layer : layers) {
    layer.effective_visible = visible && layer.visible;
    layer.effective_opacity = opacity * layer.opacity;
    layer.effective_offset = {offset.x + layer.offset.x, offset.y + layer.offset.y};
    // A layer without a tint of its own takes its parent's effective tint unchanged.
    layer.effective_tint = layer.tint ? multiplied(tint, *layer.tint) : tint;
    if (auto* group = std::get_if<GroupLayer>(&layer.content)) {
      set_effective(group->layers, layer.effective_visible, layer.effective_opacity,
                    layer.effective_offset, layer.effective_tint);
    }
  }
}

void check_image(const TileImage& image, const std::string& path, const std::string& what) {
  // status() is given an error_code so that a missing or unreadable path ends in this LoadError
  // rather than a filesystem exception. A failed status counts as not existing.
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(image.source, ec);
  if (!std::filesystem::exists(status)) {
    throw LoadError(path, what + ": image " + quote(image.source.string()) + " not found");
  }
  if (!std::filesystem::is_regular_file(status)) {
    throw LoadError(path,
                    what + ": image " + quote(image.source.string()) + " is not a regular file");
  }
}

}  // namespace

// Tile sizes are checked for every map. An infinite map returns before the width, height and
// cell-limit checks.
void check_map_sizes(const TiledMap& map, const std::string& path) {
  const auto fail = [&](const std::string& problem) { throw LoadError(path, "map: " + problem); };
  if (map.tile_width <= 0)
    fail("tile width " + std::to_string(map.tile_width) + " is not positive");
  if (map.tile_height <= 0) {
    fail("tile height " + std::to_string(map.tile_height) + " is not positive");
  }
  if (map.infinite) return;
  if (map.width <= 0) fail("width " + std::to_string(map.width) + " is not positive");
  if (map.height <= 0) fail("height " + std::to_string(map.height) + " is not positive");
  // Done in 64 bits, so 100000 × 100000 = 10^10 is compared with kMaxLayerCells instead of
  // overflowing int.
  const std::int64_t cells = std::int64_t{map.width} * map.height;
  if (cells > kMaxLayerCells) {
    fail(std::to_string(cells) + " cells are more than the " + std::to_string(kMaxLayerCells) +
         " a layer may have");
  }
}

// `cells` is one layer's count and `total` the count over the map's layers so far. The per-layer
// limit is reported first.
void check_cell_count(std::int64_t cells, std::int64_t total, const std::string& path,
                      const std::string& where) {
  if (cells > kMaxLayerCells) {
    throw LoadError(path, where + ": " + std::to_string(cells) + " cells are more than the " +
                              std::to_string(kMaxLayerCells) + " a layer may have");
  }
  if (total > kMaxMapCells) {
    throw LoadError(path, where + ": the map's layers have more than the " +
                              std::to_string(kMaxMapCells) + " cells a map may have");
  }
}

void check_chunk(const Chunk& chunk, const std::string& path, const std::string& where) {
  if (chunk.width < 0 || chunk.height < 0) throw LoadError(path, where + ": size is negative");
  // The sums are taken in 64 bits to avoid overflow. A chunk may end exactly at INT_MAX, which
  // keeps its last cell below INT_MAX. A chunk at INT_MAX - 10 that is 11 wide reaches INT_MAX + 1
  // and is rejected. Negative corners are not checked here.
  if (std::int64_t{chunk.x} + chunk.width > std::numeric_limits<int>::max() ||
      std::int64_t{chunk.y} + chunk.height > std::numeric_limits<int>::max()) {
    throw LoadError(path, where + ": reaches past the largest cell position");
  }
}

std::uint32_t checked_first_gid(std::optional<std::int64_t> value, std::string_view written,
                                const std::string& path, const std::string& where) {
  // A missing value and one outside 1 to kGidIndexMask are rejected alike. `written` is the text
  // as found, quoted in the message. What passes fits in uint32.
  if (!value || *value < 1 || *value > kGidIndexMask) {
    throw LoadError(path, where + ": \"firstgid\" is not a GID from 1 to " +
                              std::to_string(kGidIndexMask) + ": " + std::string(written));
  }
  return static_cast<std::uint32_t>(*value);
}

// The shortest text that reads back as `value` ("1.5", "-0.25", "nan"), as std::to_chars writes
// it; Emscripten's C++ library has no to_chars for floating-point numbers.
std::string shortest_text(double value) {
  // 40 bytes is enough for the longest "%.17g" text of a double, for example
  // "-1.2345678901234567e-308" at 24 characters.
  char text[40];
  // Precisions are tried from 1 upward. For 1.5, "%.1g" gives "2", which does not read back as
  // 1.5, and "%.2g" gives "1.5", which does. Seventeen significant digits always read back as the
  // same double, so the loop ends with exact text. NaN and infinity stop after the first try.
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (!std::isfinite(value) || std::strtod(text, nullptr) == value) break;
  }
  return text;
}

void check_opacity(double opacity, const std::string& path, const std::string& where) {
  // NaN fails both comparisons, so it is rejected and shown as "nan".
  if (opacity >= 0 && opacity <= 1) return;
  throw LoadError(path, where + ": opacity " + shortest_text(opacity) + " is not within 0 to 1");
}

void check_group_depth(int depth, const std::string& path, const std::string& where) {
  // Nesting exactly kMaxGroupDepth deep is still allowed.
  if (depth > kMaxGroupDepth) {
    throw LoadError(
        path, where + ": groups nested more than " + std::to_string(kMaxGroupDepth) + " deep");
  }
}

std::string describe_tileset(const Tileset& tileset) {
  return describe("tileset", tileset.name, 0);
}

// Checks the tileset and completes it in place. It fills in `columns` when not positive and
// `tile_count` when negative, sorts the tiles by id, rejects bad or repeated ids, checks the
// animation frames and stores each tile's frame_times. The tiles must be sorted before the frame
// check, because has_tile looks tiles up by binary search.
void check_tileset(Tileset& tileset, const std::string& path) {
  const std::string what = describe_tileset(tileset);
  auto fail = [&](const std::string& problem) { throw LoadError(path, what + ": " + problem); };
  if (tileset.tile_width <= 0) {
    fail("tile width " + std::to_string(tileset.tile_width) + " is not positive");
  }
  if (tileset.tile_height <= 0) {
    fail("tile height " + std::to_string(tileset.tile_height) + " is not positive");
  }
  if (tileset.margin < 0) fail("margin " + std::to_string(tileset.margin) + " is negative");
  if (tileset.spacing < 0) fail("spacing " + std::to_string(tileset.spacing) + " is negative");
  if (tileset.image) {
    // As Tiled cuts an image: tiles from the margin on while a whole tile fits (the margin is
    // not kept free at the right and bottom edges).
    const auto fit = [&](int image_size, int tile_size) {
      // Adding one spacing back covers the gap the last tile does not need. For an image 100 wide
      // with margin 2, spacing 1 and tile 16: room = 99 and 99 / 17 = 5 columns, at x = 2, 19, 36,
      // 53 and 70. A margin wider than the image gives 0.
      const std::int64_t room =
          std::int64_t{image_size} - std::int64_t{tileset.margin} + tileset.spacing;
      return static_cast<int>(
          std::max<std::int64_t>(room / (tile_size + std::int64_t{tileset.spacing}), 0));
    };
    if (tileset.columns <= 0) tileset.columns = fit(tileset.image->width, tileset.tile_width);
    if (tileset.tile_count < 0) {
      // Capped at kGidIndexMask, so a count worked out from the image never fails the check below.
      // Only a written count above the cap does.
      tileset.tile_count = static_cast<int>(std::min<std::int64_t>(
          std::int64_t{tileset.columns} * fit(tileset.image->height, tileset.tile_height),
          kGidIndexMask));
    }
  } else {
    tileset.columns = 0;
    // A collection has no grid; its count defaults to the number of tiles listed.
    if (tileset.tile_count < 0) tileset.tile_count = static_cast<int>(tileset.tiles.size());
  }
  if (tileset.tile_count > static_cast<int>(kGidIndexMask)) {
    fail("tile count " + std::to_string(tileset.tile_count) + " is too large");
  }
  // The sort is stable, so tiles with the same id stay next to each other in file order, and the
  // loop below finds repeats by comparing neighbours.
  std::stable_sort(tileset.tiles.begin(), tileset.tiles.end(),
                   [](const Tile& a, const Tile& b) { return a.id < b.id; });
  for (std::size_t i = 0; i < tileset.tiles.size(); ++i) {
    const Tile& tile = tileset.tiles[i];
    if (tile.id < 0 || tile.id > static_cast<int>(kGidIndexMask)) {
      fail("tile id " + std::to_string(tile.id) + " is out of range");
    }
    if (i > 0 && tileset.tiles[i - 1].id == tile.id) {
      fail("tile " + std::to_string(tile.id) + " is listed twice");
    }
  }
  for (const Tile& tile : tileset.tiles) {
    for (std::size_t f = 0; f < tile.animation.size(); ++f) {
      const Frame& frame = tile.animation[f];
      const std::string where =
          "tile " + std::to_string(tile.id) + ": animation frame " + std::to_string(f + 1);
      // For an image tileset any id below `tile_count` counts; for a collection only an id whose
      // tile has an image.
      if (!tileset.has_tile(frame.tile_id)) {
        fail(where + " names tile " + std::to_string(frame.tile_id) +
             ", which the tileset does not have");
      }
      if (frame.duration_ms < 0) {
        fail(where + " has a negative duration " + std::to_string(frame.duration_ms));
      }
    }
  }
  // Stored only after every check has passed. Tileset::animated_tile uses them when their size
  // matches the animation.
  for (Tile& tile : tileset.tiles) tile.frame_times = frame_times(tile.animation);
}

// The order matters. Tilesets are sorted by first GID first, because GidChecker and TiledMap::tile
// need them in rising order. Equal first GIDs are rejected next, then the GIDs are checked, the
// effective values set, and last every image is checked to exist.
void finish_map(TiledMap& map) {
  const std::string path = map.path.string();
  std::stable_sort(map.tilesets.begin(), map.tilesets.end(),
                   [](const Tileset& a, const Tileset& b) { return a.first_gid < b.first_gid; });
  for (std::size_t i = 1; i < map.tilesets.size(); ++i) {
    // After the sort, equal first GIDs sit next to each other, so one pass finds any pair.
    if (map.tilesets[i].first_gid == map.tilesets[i - 1].first_gid) {
      throw LoadError(path, describe_tileset(map.tilesets[i - 1]) + " and " +
                                describe_tileset(map.tilesets[i]) + " both start at GID " +
                                std::to_string(map.tilesets[i].first_gid));
    }
  }
  const GidChecker checker(map);
  check_layers(map.layers, map, checker);
  // The root values (visible, full opacity, no offset, opaque white) leave each top-level layer
  // with its own values, since multiplying by 255 returns the other channel unchanged.
  set_effective(map.layers, true, 1.0, {}, Color{255, 255, 255, 255});
  for (const Tileset& tileset : map.tilesets) {
    const std::string where = error_path(tileset, map);
    if (tileset.image) check_image(*tileset.image, where, describe_tileset(tileset));
    for (const Tile& tile : tileset.tiles) {
      if (tile.image) {
        check_image(*tile.image, where,
                    describe_tileset(tileset) + ": tile " + std::to_string(tile.id));
      }
    }
  }
  // leaf_layers flattens the groups, so image layers inside groups are checked too.
  for (const Layer* layer : map.leaf_layers()) {
    const ImageLayer* picture = layer->image_layer();
    if (picture != nullptr && picture->image) {
      check_image(*picture->image, path, describe("image layer", layer->name, layer->id));
    }
  }
}

// Caches tilesets by canonical path, or by the lexically normal path when that fails, so two
// spellings of one file load it once. Each time a file is named, its size is added to the total,
// so one 1 MB file named ten times counts as 10 MB. A size that cannot be read counts as 0. A load
// that throws caches nothing.
const Tileset& SharedFiles::tileset(const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::path key = std::filesystem::weakly_canonical(file, ec);
  if (ec) key = file.lexically_normal();
  auto it = tilesets_.find(key);
  if (it == tilesets_.end()) {
    ++files_read_;
    Tileset tileset = load_tileset_file(file, *this);
    const std::uintmax_t bytes = std::filesystem::file_size(file, ec);
    it = tilesets_.emplace(std::move(key), TilesetFile{std::move(tileset), ec ? 0 : bytes}).first;
  }
  named_tileset_bytes_ += it->second.bytes;
  if (named_tileset_bytes_ > kMaxNamedTilesetBytes) {
    throw LoadError(file.string(),
                    "the map's tileset files, each counted as often as it is "
                    "named, come to more than the limit of " +
                        std::to_string(kMaxNamedTilesetBytes) + " bytes");
  }
  return it->second.tileset;
}

// Cached by the same key, failures included, so each image file is looked at once per load. Only
// the first 2^18 = 262144 bytes are read. A header size above INT32_MAX counts as no size.
std::optional<std::pair<int, int>> SharedFiles::image_size(const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::path key = std::filesystem::weakly_canonical(file, ec);
  if (ec) key = file.lexically_normal();
  if (const auto it = image_sizes_.find(key); it != image_sizes_.end()) return it->second;
  std::optional<std::pair<int, int>> size;
  if (std::filesystem::exists(file, ec)) {
    ++files_read_;
    // A JPEG's frame header may follow its other segments (a thumbnail, colour profiles).
    constexpr std::size_t kHeaderBytes = std::size_t{1} << 18;
    const auto header = durmalt::detail::image_header_size(
        durmalt::detail::read_file_start(file.string(), kHeaderBytes));
    if (header && header->first <= INT32_MAX && header->second <= INT32_MAX) {
      size = std::pair{static_cast<int>(header->first), static_cast<int>(header->second)};
    }
  }
  image_sizes_.emplace(std::move(key), size);
  return size;
}

void complete_image_size(TileImage& image, SharedFiles& shared, const std::string& path,
                         const std::string& where) {
  // Only a missing or non-positive size is filled in. Given width 64 and height 0, only the height
  // comes from the header.
  if (image.width > 0 && image.height > 0) return;
  std::error_code ec;
  // A missing image returns without error, so that finish_map reports it as not found.
  if (!std::filesystem::exists(image.source, ec)) return;  // finish_map names it
  const auto size = shared.image_size(image.source);
  if (!size) {
    throw LoadError(path, where + ": image " + quote(image.source.string()) +
                              " has no width and height, and its header gives none (a PNG, "
                              "BMP, GIF or JPEG file's does)");
  }
  if (image.width <= 0) image.width = size->first;
  if (image.height <= 0) image.height = size->second;
}

// Picks the parser by the file's first character. Passing `shared` lets the tileset's own images
// go through the same cache.
Tileset load_tileset_file(const std::filesystem::path& file, SharedFiles& shared) {
  const std::string text = durmalt::detail::read_text_file(file.string());
  switch (sniff(text)) {
    case Format::Xml:
      return parse_tsx_text(text, file, &shared);
    case Format::Json:
      return parse_tsj_text(text, file, &shared);
    case Format::Unknown:
      break;
  }
  throw LoadError(file.string(), "neither a TSX (XML) nor a TSJ (JSON) tileset");
}

}  // namespace detail

// A bad_alloc anywhere in reading or parsing becomes a LoadError naming the map; other exceptions,
// LoadError among them, pass through unchanged. An unrecognised format leaves the try block and
// reaches the final throw.
TiledMap load_tiled_map(const std::filesystem::path& path) {
  try {
    const std::string text = durmalt::detail::read_text_file(path.string());
    switch (detail::sniff(text)) {
      case detail::Format::Xml:
        return detail::parse_tmx_text(text, path);
      case detail::Format::Json:
        return detail::parse_tmj_text(text, path);
      case detail::Format::Unknown:
        break;
    }
  } catch (const std::bad_alloc&) {
    // Everything the load held, its text included, is free again by now.
    throw LoadError(path.string(), "not enough memory to load it");
  }
  throw LoadError(path.string(), "neither a TMX (XML) nor a TMJ (JSON) map");
}

}  // namespace durmalt::tiled
