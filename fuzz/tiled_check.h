// What the Tiled harnesses check of an accepted map or tileset: the promises of the model that
// drawing code relies on without checking again. Anything else aborts (see fuzz_check.h).
#pragma once

#include <string>
#include <string_view>

#include "errors.h"
#include "fuzz_check.h"
#include "tiled/tiled_map.h"
#include "tiled/tiled_readers.h"

namespace fuzz {

/// A tileset as the loader hands it out: positive tile sizes, tiles sorted by distinct id, and
/// every animation frame naming a tile of the set.
inline void check_tileset(const durmalt::tiled::Tileset& set) {
  check(set.tile_width > 0 && set.tile_height > 0, "tile sizes are positive");
  // The source rectangles of the first and last tiles (the sanitizer build checks their sums).
  for (const int id : {0, 1, set.tile_count - 1}) {
    const durmalt::Rect r = set.tile_rect(id);
    check(r.w >= 0 && r.h >= 0, "a tile's rectangle is not negative");
  }
  check(set.margin >= 0 && set.spacing >= 0, "margin and spacing are not negative");
  check(set.first_gid >= 1, "first_gid is at least 1");
  for (std::size_t i = 0; i < set.tiles.size(); ++i) {
    check(i == 0 || set.tiles[i - 1].id < set.tiles[i].id, "tiles are sorted by distinct id");
    for (const auto& frame : set.tiles[i].animation) {
      check(set.has_tile(frame.tile_id), "an animation frame names a tile of the set");
      check(frame.duration_ms >= 0, "a frame's duration is not negative");
    }
  }
}

inline void check_layers(const durmalt::tiled::TiledMap& map,
                         const std::vector<durmalt::tiled::Layer>& layers, int depth) {
  using namespace durmalt::tiled;
  check(depth <= detail::kMaxGroupDepth, "groups are nested at most kMaxGroupDepth deep");
  auto check_gid = [&](std::uint32_t gid) {
    check((gid & 0x10000000u) == 0, "the fourth flag bit is cleared");
    if (gid_index(gid) == 0) return;
    // A GID may name a tile its set lacks (between two sets' tiles), but it has a set, and it
    // is not beyond the last set's last tile.
    const TileRef ref = map.tile(gid);
    check(static_cast<bool>(ref), "every GID has a tileset");
    if (ref.tileset != &map.tilesets.back() || ref.tileset->has_tile(ref.id)) return;
    bool below_a_tile = ref.tileset->image && ref.id < ref.tileset->tile_count;
    for (const Tile& tile : ref.tileset->tiles) below_a_tile |= tile.image && tile.id > ref.id;
    check(below_a_tile, "no GID lies beyond the last tileset's last tile");
  };
  for (const Layer& layer : layers) {
    check(layer.effective_opacity >= 0 && layer.effective_opacity <= 1, "opacity is 0 to 1");
    if (const TileLayer* tiles = layer.tile_layer()) {
      check(map.infinite || tiles->chunks.size() == 1, "a finite map's layer is one chunk");
      for (const Chunk& chunk : tiles->chunks) {
        check(chunk.width >= 0 && chunk.height >= 0, "chunk sizes are not negative");
        check(chunk.gids.size() ==
                  static_cast<std::size_t>(chunk.width) * static_cast<std::size_t>(chunk.height),
              "a chunk holds width x height cells");
        for (const std::uint32_t gid : chunk.gids) check_gid(gid);
      }
    } else if (const ObjectLayer* objects = layer.object_layer()) {
      for (const MapObject& object : objects->objects) {
        check_gid(object.gid);
        (void)map.object_cell(object);
      }
    } else if (const ImageLayer* picture = layer.image_layer()) {
      check(!picture->image || !picture->image->source.empty(), "a layer's picture names a file");
    } else if (const GroupLayer* group = layer.group()) {
      check_layers(map, group->layers, depth + 1);
    }
  }
}

/// A map as the loader hands it out: isometric sizes, sorted tilesets, every GID with a tileset.
inline void check_map(const durmalt::tiled::TiledMap& map) {
  check(map.tile_width > 0 && map.tile_height > 0, "tile sizes are positive");
  check(map.infinite || (map.width > 0 && map.height > 0), "a finite map has a positive size");
  (void)map.cell_to_screen({0, 0});
  for (std::size_t i = 0; i < map.tilesets.size(); ++i) {
    check_tileset(map.tilesets[i]);
    check(i == 0 || map.tilesets[i - 1].first_gid < map.tilesets[i].first_gid,
          "tilesets are sorted by distinct first_gid");
  }
  check_layers(map, map.layers, 1);
}

/// A refusal: one line "<file>: <problem>" naming the file read (the map, or a tileset or image
/// file it names).
inline void check_tiled_error(const durmalt::LoadError& error) {
  const std::string_view text = error.what();
  check(!error.path().empty(), "LoadError names a file");
  const std::string path = durmalt::detail::escaped(error.path());
  check(text.starts_with(path + ": ") && text.size() > path.size() + 2,
        "an error message is \"<path>: <problem>\", the path escaped");
  check(printable(text), "an error message is one line without control characters");
}

}  // namespace fuzz
