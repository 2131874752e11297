// The queries of the Tiled map model: properties, tiles, cells, and the isometric projection.
#include "tiled/tiled_map.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace durmalt::tiled {

// A linear search; when a name appears twice, the first wins.
const PropertyValue* find_property(const Properties& properties, std::string_view name) {
  for (const auto& property : properties) {
    if (property.name == name) return &property.value;
  }
  return nullptr;
}

std::optional<bool> bool_property(const Properties& properties, std::string_view name) {
  const PropertyValue* value = find_property(properties, name);
  // The typed getters give nullopt for a value of another type rather than converting it.
  if (value == nullptr || value->type != PropertyType::Bool) return std::nullopt;
  return value->boolean;
}

std::optional<std::int64_t> int_property(const Properties& properties, std::string_view name) {
  const PropertyValue* value = find_property(properties, name);
  // Object properties are returned too, read from `integer`.
  if (value == nullptr ||
      (value->type != PropertyType::Int && value->type != PropertyType::Object)) {
    return std::nullopt;
  }
  return value->integer;
}

std::optional<double> float_property(const Properties& properties, std::string_view name) {
  const PropertyValue* value = find_property(properties, name);
  // Int properties are accepted as well; both types are read from `number`.
  if (value == nullptr ||
      (value->type != PropertyType::Float && value->type != PropertyType::Int)) {
    return std::nullopt;
  }
  return value->number;
}

std::optional<std::string> string_property(const Properties& properties, std::string_view name) {
  const PropertyValue* value = find_property(properties, name);
  // File and Color properties come back as their text.
  if (value == nullptr ||
      (value->type != PropertyType::String && value->type != PropertyType::File &&
       value->type != PropertyType::Color)) {
    return std::nullopt;
  }
  return value->text;
}

const Tile* Tileset::tile(int id) const {
  // A binary search, so `tiles` must be sorted by id, as check_tileset leaves it.
  const auto it = std::lower_bound(tiles.begin(), tiles.end(), id,
                                   [](const Tile& t, int wanted) { return t.id < wanted; });
  return it != tiles.end() && it->id == id ? &*it : nullptr;
}

bool Tileset::has_tile(int id) const {
  if (id < 0) return false;
  if (image) return id < tile_count;
  const Tile* data = tile(id);
  return data != nullptr && data->image.has_value();
}

Rect Tileset::tile_rect(int id) const {
  if (!has_tile(id)) return {};
  if (!image) return tile(id)->rect;
  // In 64 bits: a huge margin or spacing puts a tile beyond int, and then beyond every image.
  const std::int64_t per_row = std::max(columns, 1);
  // With 8 columns, margin 1, spacing 2 and 16 × 16 tiles, tile 10 is at x = 1 + 2 × 18 = 37 and y
  // = 1 + 1 × 18 = 19. Using at least one column avoids dividing by zero.
  const std::int64_t x = margin + (id % per_row) * (std::int64_t{tile_width} + spacing);
  const std::int64_t y = margin + (id / per_row) * (std::int64_t{tile_height} + spacing);
  constexpr std::int64_t kMax = std::numeric_limits<int>::max();
  if (x < 0 || y < 0 || x > kMax - tile_width || y > kMax - tile_height) return {};
  return {static_cast<int>(x), static_cast<int>(y), tile_width, tile_height};
}

// `ends` holds each frame's running end time, with negative durations counted as 0. `stop` is the
// first frame lasting 0 or less, where the animation halts. Durations 100, 200 and 0 give ends
// 100, 300, 300 and stop 2.
FrameTimes frame_times(const std::vector<Frame>& animation) {
  FrameTimes times;
  times.ends.reserve(animation.size());
  std::int64_t end = 0;
  for (std::size_t i = 0; i < animation.size(); ++i) {
    end += std::max(animation[i].duration_ms, 0);
    times.ends.push_back(end);
    if (animation[i].duration_ms <= 0 && times.stop < 0) times.stop = static_cast<int>(i);
  }
  return times;
}

namespace {

/// The frame of `animation` (whose times are `times`) shown at `time_ms`, by
/// Tileset::animated_tile's rule.
std::size_t frame_at(const FrameTimes& times, std::int64_t time_ms) {
  // Negative times count as 0.
  std::int64_t t = std::max<std::int64_t>(time_ms, 0);
  if (times.stop < 0) {
    // Every frame lasts: the animation repeats, and the end of its last frame still shows that
    // frame (a time of a whole number of rounds, other than 0, shows the last frame).
    const std::int64_t total = times.ends.back();
    // Here every duration is positive, so `total` is never 0. With ends 100 and 300, t = 300 shows
    // frame 1, t = 301 becomes 1 and shows frame 0, and t = 100 still shows frame 0.
    if (t > 0) t = (t - 1) % total + 1;
  } else if (times.stop == 0 || t > times.ends[static_cast<std::size_t>(times.stop)]) {
    return static_cast<std::size_t>(times.stop);
  }
  // The first frame that has not ended before t.
  return static_cast<std::size_t>(std::lower_bound(times.ends.begin(), times.ends.end(), t) -
                                  times.ends.begin());
}

}  // namespace

int Tileset::animated_tile(int id, std::int64_t time_ms) const {
  const Tile* data = tile(id);
  // An unknown tile or one without animation is shown as itself. When the stored times do not
  // match the animation in size, they are worked out on the spot.
  if (data == nullptr || data->animation.empty()) return id;
  if (data->frame_times.ends.size() == data->animation.size()) {
    return data->animation[frame_at(data->frame_times, time_ms)].tile_id;
  }
  return data->animation[frame_at(frame_times(data->animation), time_ms)].tile_id;
}

std::uint32_t Chunk::at(int cell_x, int cell_y) const {
  // Offsets are computed in 64 bits. For a chunk at (-16, 0) that is 16 wide, cell (-15, 1) is
  // index 1 × 16 + 1 = 17. A cell outside the chunk gives 0.
  const std::int64_t i = std::int64_t{cell_x} - x;
  const std::int64_t j = std::int64_t{cell_y} - y;
  if (i < 0 || j < 0 || i >= width || j >= height) return 0;
  return gids[static_cast<std::size_t>(j * width + i)];
}

std::uint32_t TileLayer::at(int x, int y) const {
  // The chunks are searched in order and the first one holding the cell wins.
  for (const Chunk& chunk : chunks) {
    if (const std::int64_t i = std::int64_t{x} - chunk.x, j = std::int64_t{y} - chunk.y;
        i >= 0 && j >= 0 && i < chunk.width && j < chunk.height) {
      return chunk.gids[static_cast<std::size_t>(j * chunk.width + i)];
    }
  }
  return 0;
}

std::size_t TileLayer::cell_bytes() const {
  std::size_t bytes = 0;
  // Uses capacity rather than size, so it measures the memory reserved.
  for (const Chunk& chunk : chunks) bytes += chunk.gids.capacity() * sizeof(std::uint32_t);
  return bytes;
}

std::size_t TileLayer::cell_count() const {
  std::size_t cells = 0;
  for (const Chunk& chunk : chunks) cells += chunk.gids.size();
  return cells;
}

TileRef TiledMap::tile(std::uint32_t gid) const {
  const std::uint32_t index = gid_index(gid);
  if (index == 0) return {};
  // The first tileset whose first GID exceeds the index is found; the one before it owns the GID.
  // With tilesets at 1 and 65, index 70 gives the second one and tile 5. This does not check that
  // the tile exists.
  const auto it = std::upper_bound(
      tilesets.begin(), tilesets.end(), index,
      [](std::uint32_t wanted, const Tileset& set) { return wanted < set.first_gid; });
  if (it == tilesets.begin()) return {};
  const Tileset& set = *std::prev(it);
  return {&set, static_cast<int>(index - set.first_gid)};
}

namespace {

void collect_leaves(const std::vector<Layer>& layers, std::vector<const Layer*>& out) {
  for (const Layer& layer : layers) {
    if (const GroupLayer* group = layer.group()) {
      collect_leaves(group->layers, out);
    } else {
      out.push_back(&layer);
    }
  }
}

}  // namespace

// Depth first: each group is replaced by its leaves, kept in order.
std::vector<const Layer*> TiledMap::leaf_layers() const {
  std::vector<const Layer*> out;
  collect_leaves(layers, out);
  return out;
}

Projection TiledMap::projection() const {
  if (orientation == Orientation::Staggered) {
    return Projection::staggered(tile_width, tile_height, stagger, width);
  }
  // The origin is shifted right by the map's height times half a tile width; for example, 10 rows
  // of 64-wide tiles give 320.
  return Projection(tile_width, tile_height, PointF{height * (tile_width / 2.0), 0});
}

PointF TiledMap::projected_to_cell(PointF projected) const {
  return projection().object_to_cell(projected);
}

PointF TiledMap::cell_to_screen(PointF cell) const { return projection().cell_to_map(cell); }

PointF TiledMap::projected_to_screen(PointF projected) const {
  return projection().object_to_map(projected);
}

CellPos TiledMap::object_cell(const MapObject& object) const {
  PointF at{object.x, object.y};
  // On a staggered map a tile object's image rises from its bottom-left corner: it stands where
  // the middle of its bottom edge is.
  if (orientation == Orientation::Staggered && object.gid != 0) at.x += object.width / 2;
  return projection().object_cell(at, object.gid != 0);
}

PointF TiledMap::object_screen_position(const MapObject& object) const {
  // Uses the object's corner without the half-width shift that object_cell applies on staggered
  // maps.
  return projected_to_screen({object.x, object.y});
}

}  // namespace durmalt::tiled
