#include "map_renderer.h"

#include "../pixel_buffer.h"
#include "drawn_layers.h"
#include "scroll_cache.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <tuple>
#include <utility>

namespace durmalt::tiled {

namespace {

/// `v` held within int's range.
int saturated_int(long long v) {
  return static_cast<int>(
      std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

/// Whether `names` holds `name`, letters A to Z matching a to z as Tiled's rasterizer matches
/// layer names (other bytes must be equal).
bool contains(const std::vector<std::string>& names, const std::string& name) {
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  return std::any_of(names.begin(), names.end(), [&](const std::string& n) {
    return std::equal(n.begin(), n.end(), name.begin(), name.end(),
                      [&](char a, char b) { return lower(a) == lower(b); });
  });
}

/// `v` rounded down (up) and held within +-2^62, so that views and cells anywhere stay defined
/// (every cell of an int position has its x + y and x - y well inside) and sums of two of them
/// do not overflow; NaN gives 0.
long long floor_ll(double v) {
  constexpr double kLimit = 4611686018427387904.0;
  return v == v ? static_cast<long long>(std::clamp(std::floor(v), -kLimit, kLimit)) : 0;
}
long long ceil_ll(double v) { return -floor_ll(-v); }

/// The visible part of screen space for a layer shifted by `offset`.
struct ScreenWindow {
  double left, top, right, bottom;
};

/// The part of screen space that a w x h picture shows, whose pixel (shift_x, shift_y) is the
/// view's origin.
ScreenWindow screen_window(int w, int h, int shift_x, int shift_y, const MapView& view,
                           PointF offset) {
  const double left = view.origin.x - offset.x - shift_x / view.scale;
  const double top = view.origin.y - offset.y - shift_y / view.scale;
  return {left, top, left + w / view.scale, top + h / view.scale};
}

constexpr Color kWhite{255, 255, 255, 255};

/// `a` times `b`, channel by channel (each product over 255, rounded), as the loader combines
/// a layer's tint with its groups'.
Color multiplied(Color a, Color b) {
  const auto times = [](std::uint8_t x, std::uint8_t y) {
    return static_cast<std::uint8_t>((x * y + 127) / 255);
  };
  return Color{times(a.r, b.r), times(a.g, b.g), times(a.b, b.b), times(a.a, b.a)};
}

/// Draws an unturned tile onto `canvas`: tinted unless its tint is white.
void draw_flat(ImageCanvas& canvas, const TileDraw& t) {
  if (t.tint == kWhite) {
    canvas.draw_image_rect(t.image, t.source, t.dest, t.flip, t.opacity);
  } else {
    canvas.draw_tinted_image_rect(t.image, t.source, t.dest, t.flip, t.opacity, t.tint);
  }
}

/// The copies of a picture `size` canvas pixels long, whose copy 0 starts at `start`, that cover
/// a pixel centre of 0 .. extent: copy 0 alone without `repeat`, else every copy along the
/// axis. Costs at most one step per pixel of `extent`, however small the picture is drawn; none
/// for a position or size that is not finite.
std::vector<long long> copies(double start, double size, int extent, bool repeat) {
  if (!repeat) return {0};
  std::vector<long long> out;
  if (!std::isfinite(start) || !(size > 0) || !std::isfinite(size) || extent <= 0) return out;
  const double first = std::floor((0.5 - start) / size) - 1;
  const double last = std::ceil((extent - start) / size);
  constexpr double kExact = 4503599627370496.0;  // 2^52: whole doubles still count by one
  if (last - first <= extent + 2.0 && std::abs(first) < kExact && std::abs(last) < kExact) {
    for (auto k = static_cast<long long>(first); k <= static_cast<long long>(last); ++k) {
      out.push_back(k);
    }
    return out;
  }
  // Copies smaller than a pixel, or so far away that the division lost the copies' count: the
  // copy under each pixel's centre, once.
  for (int p = 0; p < extent; ++p) {
    const double k = std::ceil((p + 0.5 - start) / size) - 1;
    if (std::abs(k) > 4e18) continue;
    const auto index = static_cast<long long>(k);
    if (out.empty() || out.back() != index) out.push_back(index);
  }
  return out;
}

void walk_layers(const std::vector<Layer>& layers, const std::function<void(const Layer&)>& f);
/// Whether `layer` is one of `hidden` (the very layer, not one of the same name).
bool hidden_by_identity(const std::vector<const Layer*>& hidden, const Layer& layer);

}  // namespace

namespace {

/// `base` grown so that it also holds `base` moved by each layer's offset.
MapBounds widened_by_offsets(const MapBounds& base, const std::vector<const Layer*>& leaves) {
  MapBounds out = base;
  for (const Layer* layer : leaves) {
    const PointF o = layer->effective_offset;
    out.left = std::min(out.left, base.left + o.x);
    out.top = std::min(out.top, base.top + o.y);
    out.right = std::max(out.right, base.right + o.x);
    out.bottom = std::max(out.bottom, base.bottom + o.y);
  }
  return out;
}

/// The side of the square blocks in which Tiled keeps an infinite map's cells.
constexpr long long kTiledBlock = 16;

}  // namespace

namespace {

/// The rectangle that holds the diamonds of layer cells x0 .. x1, y0 .. y1 (x0 <= x1, y0 <= y1)
/// of a staggered map: the extremes lie at the rectangle's first or last two rows and columns
/// (the shifted and the unshifted ones).
MapBounds staggered_cells_bounds(const Projection& projection, long long x0, long long y0,
                                 long long x1, long long y1) {
  const double w = projection.tile_width();
  const double h = projection.tile_height();
  MapBounds out{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest()};
  for (const long long x : {x0, std::min(x0 + 1, x1), std::max(x1 - 1, x0), x1}) {
    for (const long long y : {y0, std::min(y0 + 1, y1), std::max(y1 - 1, y0), y1}) {
      const PointF top = projection.layer_cell_to_map(CellPos{saturated_int(x), saturated_int(y)});
      out.left = std::min(out.left, top.x - w / 2);
      out.top = std::min(out.top, top.y);
      out.right = std::max(out.right, top.x + w / 2);
      out.bottom = std::max(out.bottom, top.y + h);
    }
  }
  return out;
}

/// The rectangle Tiled frames a staggered map's picture with: the map's size from (0, 0) for a
/// finite map (a shifted row or column at the far edge of a one-row map is cut, as in Tiled's
/// picture), the blocks holding tiles for an infinite one (see picture_bounds), framed the
/// same way from their first cell's unshifted place.
MapBounds staggered_frame(const Projection& projection, long long x0, long long y0,
                          long long columns, long long rows) {
  const double w = projection.tile_width();
  const double h = projection.tile_height();
  const auto x = static_cast<double>(x0);
  const auto y = static_cast<double>(y0);
  const auto cols = static_cast<double>(columns);
  const auto rws = static_cast<double>(rows);
  if (projection.stagger().axis == Stagger::Axis::Y) {
    const double width = cols * w + (rows > 1 ? w / 2 : 0);
    return {x * w, y * h / 2, x * w + width, y * h / 2 + (rws + 1) * h / 2};
  }
  const double height = rws * h + (columns > 1 ? h / 2 : 0);
  return {x * w / 2, y * h, x * w / 2 + (cols + 1) * w / 2, y * h + height};
}

}  // namespace

MapBounds picture_bounds(const TiledMap& map) {
  return widened_by_offsets(picture_frame(map), map.leaf_layers());
}

MapBounds picture_frame(const TiledMap& map) {
  if (!map.infinite) {
    if (map.orientation == Orientation::Staggered) {
      return staggered_frame(map.projection(), 0, 0, map.width, map.height);
    }
    const double half_w = map.tile_width / 2.0;
    const double half_h = map.tile_height / 2.0;
    return {0, 0, (map.width + map.height) * half_w, (map.width + map.height) * half_h};
  }
  const std::vector<const Layer*> leaves = map.leaf_layers();
  // The cells holding a tile, as a range of columns and rows (64-bit: chunks may lie anywhere).
  long long x0 = std::numeric_limits<long long>::max();
  long long y0 = x0;
  long long x1 = std::numeric_limits<long long>::min();
  long long y1 = x1;
  for (const Layer* layer : leaves) {
    const TileLayer* tiles = layer->tile_layer();
    if (tiles == nullptr) continue;
    for (const Chunk& c : tiles->chunks) {
      for (int j = 0; j < c.height; ++j) {
        for (int i = 0; i < c.width; ++i) {
          if (c.gids[static_cast<std::size_t>(j) * static_cast<std::size_t>(c.width) +
                     static_cast<std::size_t>(i)] == 0) {
            continue;
          }
          x0 = std::min(x0, static_cast<long long>(c.x) + i);
          x1 = std::max(x1, static_cast<long long>(c.x) + i);
          y0 = std::min(y0, static_cast<long long>(c.y) + j);
          y1 = std::max(y1, static_cast<long long>(c.y) + j);
        }
      }
    }
  }
  const double half_w = map.tile_width / 2.0;
  const double half_h = map.tile_height / 2.0;
  MapBounds base{0, 0, static_cast<double>(map.tile_width), static_cast<double>(map.tile_height)};
  if (x0 <= x1) {
    // Out to the blocks holding those cells.
    x0 = floor_div64(x0, kTiledBlock) * kTiledBlock;
    y0 = floor_div64(y0, kTiledBlock) * kTiledBlock;
    x1 = (floor_div64(x1, kTiledBlock) + 1) * kTiledBlock;
    y1 = (floor_div64(y1, kTiledBlock) + 1) * kTiledBlock;
    if (map.orientation == Orientation::Staggered) {
      base = staggered_frame(map.projection(), x0, y0, x1 - x0, y1 - y0);
    } else {
      const auto side = static_cast<double>(x1 - x0 + y1 - y0);
      const auto corner = static_cast<double>(x0 + y0);
      base = {corner * half_w, corner * half_h, (corner + side) * half_w, (corner + side) * half_h};
    }
  } else if (map.orientation == Orientation::Staggered) {
    const Projection projection = map.projection();
    base = {0, 0, projection.tile_width(), projection.tile_height()};
  }
  return base;
}

MapBounds map_bounds(const TiledMap& map) {
  if (map.orientation == Orientation::Staggered) {
    const Projection projection = map.projection();
    const std::vector<const Layer*> leaves = map.leaf_layers();
    MapBounds base{0, 0, projection.tile_width(), projection.tile_height()};
    bool any = false;
    const auto add = [&](long long x0, long long y0, long long x1, long long y1) {
      const MapBounds b = staggered_cells_bounds(projection, x0, y0, x1, y1);
      base = any ? MapBounds{std::min(base.left, b.left), std::min(base.top, b.top),
                             std::max(base.right, b.right), std::max(base.bottom, b.bottom)}
                 : b;
      any = true;
    };
    if (!map.infinite) add(0, 0, map.width - 1, map.height - 1);
    for (const Layer* layer : leaves) {
      const TileLayer* tiles = map.infinite ? layer->tile_layer() : nullptr;
      if (tiles == nullptr) continue;
      for (const Chunk& c : tiles->chunks) {
        if (c.width <= 0 || c.height <= 0) continue;
        add(c.x, c.y, static_cast<long long>(c.x) + c.width - 1,
            static_cast<long long>(c.y) + c.height - 1);
      }
    }
    return widened_by_offsets(base, leaves);
  }
  const double half_w = map.tile_width / 2.0;
  const double half_h = map.tile_height / 2.0;
  MapBounds base{0, 0, (map.width + map.height) * half_w, (map.width + map.height) * half_h};
  bool any = !map.infinite;
  // An infinite map is framed by its chunks' diamonds.
  const Projection projection = map.projection();
  std::vector<const Layer*> leaves = map.leaf_layers();
  if (map.infinite) {
    for (const Layer* layer : leaves) {
      const TileLayer* tiles = layer->tile_layer();
      if (tiles == nullptr) continue;
      for (const Chunk& c : tiles->chunks) {
        if (c.width <= 0 || c.height <= 0) continue;
        // The chunk's diamond: its left, top, right and bottom corners.
        const auto corner = [&projection](long long x, long long y) {
          return projection.cell_to_map({static_cast<double>(x), static_cast<double>(y)});
        };
        const double l = corner(c.x, static_cast<long long>(c.y) + c.height).x;
        const double t = corner(c.x, c.y).y;
        const double r = corner(static_cast<long long>(c.x) + c.width, c.y).x;
        const double b =
            corner(static_cast<long long>(c.x) + c.width, static_cast<long long>(c.y) + c.height).y;
        if (!any) {
          base = {l, t, r, b};
          any = true;
        } else {
          base = {std::min(base.left, l), std::min(base.top, t), std::max(base.right, r),
                  std::max(base.bottom, b)};
        }
      }
    }
  }
  return widened_by_offsets(base, leaves);
}

/// Layers drawn together into one cache, and the cache.
struct MapRenderer::CacheRun {
  std::vector<DrawnLayer> layers;
  std::vector<AnimatedTile> animated;  ///< the animated tiles of `layers`
  std::vector<int> frames;             ///< the frame each of `animated` showed in the cache
  detail::ScrollCache cache;
};

MapRenderer::MapRenderer(const TiledMap& map, ImageCanvas& canvas, MapRendererOptions options)
    : map_(map), canvas_(canvas), options_(options) {
  options_.cache_margin = std::clamp(options_.cache_margin, 0, 4096);
  // The cell's size as drawn (a staggered map's is rounded to even pixels).
  const double cell_width = map.projection().tile_width();
  const double cell_height = map.projection().tile_height();
  sets_.reserve(map.tilesets.size());
  for (const Tileset& set : map.tilesets) {
    SetImages images;
    int largest = std::max(set.tile_width, set.tile_height);
    if (set.image) {
      images.image = canvas.load_image_file(set.image->source.string(), set.image->transparent);
    } else {
      for (const Tile& tile : set.tiles) {
        ImageId id = -1;
        if (tile.image) {
          id = canvas.load_image_file(tile.image->source.string(), tile.image->transparent);
          const auto [w, h] = canvas.image_size(id);
          largest = std::max({largest, w, h, tile.rect.w, tile.rect.h});
        }
        images.tile_images.push_back(id);
      }
    }
    // A tile may be drawn transposed, so either side can lie along either axis.
    const double half_w = cell_width / 2;
    const ScreenPos offset = set.tile_offset;
    images.reach_left = half_w - offset.x;
    images.reach_right = static_cast<double>(largest) - half_w + offset.x;
    images.reach_up = static_cast<double>(largest) - cell_height - offset.y;
    images.reach_down = cell_height + offset.y;
    sets_.push_back(std::move(images));
  }
  walk_layers(map.layers, [this](const Layer& layer) {
    const ObjectLayer* objects = layer.object_layer();
    if (objects == nullptr) return;
    ObjectOrder order{&layer, {}};
    for (const MapObject& object : objects->objects) {
      if (object.gid != 0 && map_.tile(object.gid)) order.objects.push_back(&object);
    }
    if (objects->draw_order == DrawOrder::TopDown) {
      std::stable_sort(order.objects.begin(), order.objects.end(),
                       [](const MapObject* a, const MapObject* b) { return a->y < b->y; });
    }
    object_orders_.push_back(std::move(order));
  });
  for (const Layer* layer : map.leaf_layers()) {
    const ImageLayer* picture = layer->image_layer();
    if (picture == nullptr || !picture->image) continue;
    pictures_.emplace_back(layer, canvas.load_image_file(picture->image->source.string(),
                                                         picture->image->transparent));
  }
  if (options_.cache_layers) {
    for (const Tileset& set : map.tilesets) {
      for (const Tile& tile : set.tiles) {
        if (!tile.animation.empty()) {
          animated_gids_.push_back(static_cast<std::uint32_t>(set.first_gid) +
                                   static_cast<std::uint32_t>(tile.id));
        }
      }
    }
    std::sort(animated_gids_.begin(), animated_gids_.end());
  }
}

MapRenderer::~MapRenderer() {
  for (CacheRun& run : runs_) run.cache.release(canvas_);
}

namespace {

void walk_layers(const std::vector<Layer>& layers, const std::function<void(const Layer&)>& f) {
  for (const Layer& layer : layers) {
    f(layer);
    if (const GroupLayer* group = layer.group()) walk_layers(group->layers, f);
  }
}

}  // namespace

namespace detail {

std::vector<DrawnLayer> drawn_layers(const TiledMap& map, const LayerFilter& filter) {
  std::vector<DrawnLayer> out;
  int order = 0;
  const std::function<void(const Layer&, bool, double, PointF, Color)> walk =
      [&](const Layer& layer, bool visible, double opacity, PointF offset, Color tint) {
        visible = visible && (filter.ignore_visibility || layer.visible);
        opacity *= layer.opacity;
        offset = PointF{offset.x + layer.offset.x, offset.y + layer.offset.y};
        if (layer.tint) tint = multiplied(tint, *layer.tint);
        if (const GroupLayer* group = layer.group()) {
          for (const Layer& child : group->layers) walk(child, visible, opacity, offset, tint);
          return;
        }
        const int mine = order++;
        // As Tiled's rasterizer does, the names choose tile and object layers, not groups.
        if (!visible || opacity <= 0 || contains(filter.hidden, layer.name) ||
            (!filter.shown.empty() && !contains(filter.shown, layer.name))) {
          return;
        }
        out.push_back(DrawnLayer{&layer, opacity, offset, mine, tint});
      };
  for (const Layer& layer : map.layers) walk(layer, true, 1.0, PointF{0, 0}, kWhite);
  return out;
}

}  // namespace detail

void MapRenderer::draw(const MapView& view, const LayerFilter& filter) {
  draw_chosen(view, filter, {});
}

void MapRenderer::draw_layers(const MapView& view, const std::vector<const Layer*>& layers) {
  std::vector<const Layer*> hidden;
  for (const Layer* leaf : map_.leaf_layers()) {
    if (std::find(layers.begin(), layers.end(), leaf) == layers.end()) hidden.push_back(leaf);
  }
  LayerFilter all;
  all.ignore_visibility = true;
  draw_chosen(view, all, hidden);
}

void MapRenderer::draw_chosen(const MapView& view, const LayerFilter& filter,
                              const std::vector<const Layer*>& hidden) {
  tiles_drawn_ = 0;
  cells_looked_at_ = 0;
  caches_redrawn_ = 0;
  if (!(view.scale > 0) || !std::isfinite(view.scale)) return;
  const auto [cw, ch] = canvas_.canvas_size();
  const detail::DrawArea area{cw, ch, view.origin_pixel.x, view.origin_pixel.y};
  if (options_.cache_layers) {
    draw_cached(view, filter, hidden, area);
    return;
  }
  for (const DrawnLayer& d : detail::drawn_layers(map_, filter)) {
    if (!hidden_by_identity(hidden, *d.layer)) draw_layer(d, view, area);
  }
}

namespace {

bool same_filter(const LayerFilter& a, const LayerFilter& b) {
  return a.ignore_visibility == b.ignore_visibility && a.hidden == b.hidden && a.shown == b.shown;
}

bool hidden_by_identity(const std::vector<const Layer*>& hidden, const Layer& layer) {
  return std::find(hidden.begin(), hidden.end(), &layer) != hidden.end();
}

}  // namespace

std::vector<MapRenderer::AnimatedTile> MapRenderer::animated_tiles_of(const Layer& layer) const {
  std::vector<AnimatedTile> out;
  if (animated_gids_.empty()) return out;
  std::vector<std::uint32_t> found;
  const auto look = [&](std::uint32_t gid) {
    const std::uint32_t index = gid_index(gid);
    if (index < animated_gids_.front() || index > animated_gids_.back()) return;
    if (std::binary_search(animated_gids_.begin(), animated_gids_.end(), index)) {
      found.push_back(index);
    }
  };
  if (const TileLayer* tiles = layer.tile_layer()) {
    for (const Chunk& c : tiles->chunks) {
      for (const std::uint32_t gid : c.gids) look(gid);
    }
  }
  if (const ObjectLayer* objects = layer.object_layer()) {
    for (const MapObject& object : objects->objects) look(object.gid);
  }
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  for (const std::uint32_t gid : found) {
    const TileRef ref = map_.tile(gid);
    if (ref) out.push_back(AnimatedTile{ref.tileset, ref.id});
  }
  return out;
}

bool MapRenderer::holds_tiles(const Layer& layer) const {
  if (layer.image_layer() != nullptr) return picture_of(layer) >= 0;
  if (const TileLayer* tiles = layer.tile_layer()) {
    for (const Chunk& c : tiles->chunks) {
      if (std::any_of(c.gids.begin(), c.gids.end(), [](std::uint32_t g) { return g != 0; })) {
        return true;
      }
    }
  }
  return std::any_of(object_orders_.begin(), object_orders_.end(), [&layer](const ObjectOrder& o) {
    return o.layer == &layer && !o.objects.empty();
  });
}

void MapRenderer::plan_runs(const LayerFilter& filter, const std::vector<const Layer*>& hidden) {
  for (CacheRun& run : runs_) run.cache.release(canvas_);
  runs_.clear();
  // The leaves the uncached draw draws, in its order, with what their groups give them; a
  // layer without a tile to draw needs no cache.
  std::vector<DrawnLayer> leaves;
  for (const DrawnLayer& d : detail::drawn_layers(map_, filter)) {
    if (!hidden_by_identity(hidden, *d.layer) && holds_tiles(*d.layer)) leaves.push_back(d);
  }
  // Still layers in a row share a cache; a layer with animated tiles has one of its own, drawn
  // again when one of its tiles changes frame.
  bool last_animated = true;
  for (const DrawnLayer& leaf : leaves) {
    std::vector<AnimatedTile> animated = animated_tiles_of(*leaf.layer);
    const bool is_animated = !animated.empty();
    if (runs_.empty() || is_animated || last_animated) runs_.emplace_back();
    runs_.back().layers.push_back(leaf);
    runs_.back().animated = std::move(animated);
    last_animated = is_animated;
  }
  runs_filter_ = filter;
  runs_hidden_ = hidden;
  runs_planned_ = true;
}

bool MapRenderer::draw_layer(const DrawnLayer& layer, const MapView& view,
                             const detail::DrawArea& area) {
  const std::size_t before = tiles_drawn_;
  cells_looked_at_ += walk(*layer.layer, view, layer.opacity, layer.offset, layer.tint, area,
                           [&](const TileDraw& t) {
                             draw_tile(t, Rect{0, 0, area.width, area.height});
                             ++tiles_drawn_;
                           });
  return tiles_drawn_ > before;
}

void MapRenderer::draw_cached(const MapView& view, const LayerFilter& filter,
                              const std::vector<const Layer*>& hidden,
                              const detail::DrawArea& area) {
  if (!runs_planned_ || !same_filter(filter, runs_filter_) || runs_hidden_ != hidden) {
    plan_runs(filter, hidden);
  }
  if (area.width <= 0 || area.height <= 0) return;
  std::vector<int> frames;
  for (CacheRun& run : runs_) {
    frames.clear();
    for (const AnimatedTile& a : run.animated) {
      frames.push_back(a.set->animated_tile(a.id, view.time_ms));
    }
    // The first cache lies over the canvas's background, where it is most often opaque.
    const bool bottom = &run == &runs_.front();
    const auto fill = [&](const detail::DrawArea& into) {
      bool any = false;
      for (const DrawnLayer& leaf : run.layers) any = draw_layer(leaf, view, into) || any;
      return any;
    };
    const auto drawn = run.cache.draw(canvas_, view, area.width, area.height, options_.cache_margin,
                                      run.frames == frames, bottom, fill);
    if (drawn == detail::ScrollCache::Result::Redrawn) {
      run.frames = frames;
      ++caches_redrawn_;
    } else if (drawn == detail::ScrollCache::Result::NoTarget) {
      for (const DrawnLayer& leaf : run.layers) draw_layer(leaf, view, area);
    }
  }
}

std::size_t MapRenderer::walk(const Layer& layer, const MapView& view, double opacity,
                              PointF offset, Color tint, const detail::DrawArea& area,
                              const TileVisit& visit) const {
  TileDraw tile;
  tile.layer = &layer;
  // The tint's alpha acts as an opacity (picking and the drawing rule see it there).
  tile.opacity = opacity * tint.a / 255.0;
  tile.tint = Color{tint.r, tint.g, tint.b, 255};
  if (!(tile.opacity > 0)) return 0;
  std::size_t looked_at = 0;
  if (const TileLayer* tiles = layer.tile_layer()) {
    looked_at = walk_cells(*tiles, view, offset, area, tile, visit);
  }
  if (layer.object_layer() != nullptr) walk_objects(layer, view, offset, area, tile, visit);
  if (layer.image_layer() != nullptr) walk_picture(layer, view, offset, area, tile, visit);
  return looked_at;
}

ImageId MapRenderer::picture_of(const Layer& layer) const {
  const auto found = std::find_if(pictures_.begin(), pictures_.end(),
                                  [&layer](const auto& p) { return p.first == &layer; });
  return found == pictures_.end() ? -1 : found->second;
}

void MapRenderer::walk_picture(const Layer& layer, const MapView& view, PointF offset,
                               const detail::DrawArea& area, TileDraw& tile,
                               const TileVisit& visit) const {
  const ImageId image = picture_of(layer);
  if (image < 0) return;
  const ImageLayer& picture = *layer.image_layer();
  const auto [iw, ih] = canvas_.image_size(image);
  if (iw <= 0 || ih <= 0) return;
  // The picture's top-left corner is the layer's offset in screen space.
  const double x = (offset.x - view.origin.x) * view.scale + area.shift_x;
  const double y = (offset.y - view.origin.y) * view.scale + area.shift_y;
  const double w = iw * view.scale;
  const double h = ih * view.scale;
  const std::vector<long long> columns = copies(x, w, area.width, picture.repeat_x);
  const std::vector<long long> rows = copies(y, h, area.height, picture.repeat_y);
  tile.source = Rect{0, 0, iw, ih};
  tile.flip = ImageFlip{};
  tile.object = nullptr;
  tile.cell = CellPos{0, 0};
  tile.image = image;
  for (const long long j : rows) {
    for (const long long i : columns) {
      tile.dest = RectF{x + static_cast<double>(i) * w, y + static_cast<double>(j) * h, w, h};
      const auto [x0, x1] = covered_pixels(tile.dest.x, tile.dest.x + tile.dest.w, area.width);
      const auto [y0, y1] = covered_pixels(tile.dest.y, tile.dest.y + tile.dest.h, area.height);
      if (x0 < x1 && y0 < y1) visit(tile);
    }
  }
}

std::size_t MapRenderer::walk_cells(const TileLayer& layer, const MapView& view, PointF offset,
                                    const detail::DrawArea& area, TileDraw& tile,
                                    const TileVisit& visit) const {
  if (sets_.empty()) return 0;
  if (map_.orientation == Orientation::Staggered) {
    return walk_staggered_cells(layer, view, offset, area, tile, visit);
  }
  std::size_t looked_at = 0;
  const Projection projection = map_.projection();
  const double half_w = map_.tile_width / 2.0;
  const double half_h = map_.tile_height / 2.0;
  const double origin_x = projection.cell_to_map({0, 0}).x;
  const auto [reach_left, reach_right, reach_up, reach_down] = reach();
  const ScreenWindow win =
      screen_window(area.width, area.height, area.shift_x, area.shift_y, view, offset);
  // A cell whose diamond's top corner is (sx, sy) draws within [sx - reach_left, sx + half_w
  // + reach_right] x [sy - reach_up, sy + reach_down]; sx and sy follow from d = x - y and
  // s = x + y.
  const long long s_lo = floor_ll((win.top - reach_down) / half_h);
  const long long s_hi = ceil_ll((win.bottom + reach_up) / half_h);
  const long long d_lo = floor_ll((win.left - reach_right - half_w - origin_x) / half_w);
  const long long d_hi = ceil_ll((win.right + reach_left - origin_x) / half_w);
  if (s_lo > s_hi || d_lo > d_hi) return 0;

  struct Span {
    long long first;
    long long last;
    const Chunk* chunk;
  };
  // A chunk's first and last screen row (s = x + y), in 64 bits: chunks may lie anywhere.
  const auto first_row = [](const Chunk* c) { return static_cast<long long>(c->x) + c->y; };
  const auto last_row = [&first_row](const Chunk* c) {
    return first_row(c) + c->width - 1 + c->height - 1;
  };
  std::vector<const Chunk*> chunks;
  for (const Chunk& c : layer.chunks) {
    if (c.width <= 0 || c.height <= 0) continue;
    const long long cd_lo =
        static_cast<long long>(c.x) - (static_cast<long long>(c.y) + c.height - 1);
    const long long cd_hi = static_cast<long long>(c.x) + c.width - 1 - c.y;
    if (last_row(&c) < s_lo || first_row(&c) > s_hi || cd_hi < d_lo || cd_lo > d_hi) continue;
    chunks.push_back(&c);
  }
  if (chunks.empty()) return 0;
  // The rows are swept top to bottom with the chunks that hold a cell of the row, so a row costs
  // what its chunks do, not what every chunk of the view does (many small chunks at a small
  // scale), and rows without any chunk are jumped over.
  std::sort(chunks.begin(), chunks.end(),
            [&first_row](const Chunk* a, const Chunk* b) { return first_row(a) < first_row(b); });
  long long last_s = s_lo;
  for (const Chunk* c : chunks) last_s = std::max(last_s, last_row(c));
  last_s = std::min(last_s, s_hi);

  std::vector<const Chunk*> active;
  std::size_t next = 0;
  std::vector<Span> spans;
  for (long long s = std::max(first_row(chunks.front()), s_lo); s <= last_s; ++s) {
    if (active.empty() && next < chunks.size()) s = std::max(s, first_row(chunks[next]));
    while (next < chunks.size() && first_row(chunks[next]) <= s) active.push_back(chunks[next++]);
    std::erase_if(active, [&](const Chunk* c) { return last_row(c) < s; });
    spans.clear();
    for (const Chunk* c : active) {
      // x - y = d and x + y = s give x = (s + d) / 2.
      const long long lo = std::max<long long>({static_cast<long long>(c->x),
                                                s - (static_cast<long long>(c->y) + c->height - 1),
                                                floor_div64(s + d_lo + 1, 2)});
      const long long hi = std::min<long long>(
          {static_cast<long long>(c->x) + c->width - 1, s - c->y, floor_div64(s + d_hi, 2)});
      if (lo <= hi) spans.push_back(Span{lo, hi, c});
    }
    // Chunks never share a cell, so within one screen row their spans do not overlap.
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.first < b.first; });
    for (const Span& span : spans) {
      const Chunk& c = *span.chunk;
      looked_at += static_cast<std::size_t>(span.last - span.first + 1);
      for (long long x = span.first; x <= span.last; ++x) {
        const long long y = s - x;
        const std::uint32_t gid =
            c.gids[static_cast<std::size_t>(y - c.y) * static_cast<std::size_t>(c.width) +
                   static_cast<std::size_t>(x - c.x)];
        if (gid == 0) continue;
        const PointF top = projection.cell_to_map({static_cast<double>(x), static_cast<double>(y)});
        tile.cell = CellPos{saturated_int(x), saturated_int(y)};
        if (place_gid(gid, top.x - half_w + offset.x, top.y + map_.tile_height + offset.y, 0, 0,
                      view, area, tile)) {
          visit(tile);
        }
      }
    }
  }
  return looked_at;
}

MapRenderer::Reach MapRenderer::reach() const {
  Reach r;
  for (const SetImages& s : sets_) {
    r.left = std::max(r.left, s.reach_left);
    r.right = std::max(r.right, s.reach_right);
    r.up = std::max(r.up, s.reach_up);
    r.down = std::max(r.down, s.reach_down);
  }
  return r;
}

std::size_t MapRenderer::walk_staggered_cells(const TileLayer& layer, const MapView& view,
                                              PointF offset, const detail::DrawArea& area,
                                              TileDraw& tile, const TileVisit& visit) const {
  const Projection projection = map_.projection();
  const bool rows = projection.stagger().axis == Stagger::Axis::Y;
  const long long even = projection.stagger().even ? 1 : 0;
  const double w = projection.tile_width();
  const double h = projection.tile_height();
  const auto [reach_left, reach_right, reach_up, reach_down] = reach();
  const ScreenWindow win =
      screen_window(area.width, area.height, area.shift_x, area.shift_y, view, offset);
  // The top corners (sx, sy) of the diamonds whose tiles can reach the window, and the layer
  // cells that have them: along the staggered axis cells are half a diamond apart, across it
  // a whole one, and the shift of half a diamond is covered by one cell more on each side.
  const double sx_lo = win.left - w / 2 - reach_right;
  const double sx_hi = win.right + reach_left;
  const double sy_lo = win.top - reach_down;
  const double sy_hi = win.bottom + reach_up;
  const double step_x = rows ? w : w / 2;
  const double step_y = rows ? h / 2 : h;
  const long long x_lo = floor_ll((sx_lo - w / 2) / step_x) - 1;
  const long long x_hi = ceil_ll((sx_hi - w / 2) / step_x) + 1;
  const long long y_lo = floor_ll(sy_lo / step_y) - 1;
  const long long y_hi = ceil_ll(sy_hi / step_y) + 1;

  std::vector<const Chunk*> chunks;
  for (const Chunk& c : layer.chunks) {
    if (c.width <= 0 || c.height <= 0) continue;
    if (static_cast<long long>(c.x) + c.width - 1 < x_lo || c.x > x_hi ||
        static_cast<long long>(c.y) + c.height - 1 < y_lo || c.y > y_hi) {
      continue;
    }
    chunks.push_back(&c);
  }
  if (chunks.empty()) return 0;
  std::sort(chunks.begin(), chunks.end(), [](const Chunk* a, const Chunk* b) {
    return std::tie(a->y, a->x) < std::tie(b->y, b->x);
  });
  const auto last_row = [](const Chunk* c) { return static_cast<long long>(c->y) + c->height - 1; };
  long long last_y = y_lo;
  for (const Chunk* c : chunks) last_y = std::max(last_y, last_row(c));
  last_y = std::min(last_y, y_hi);

  struct Span {
    long long first;
    long long last;
    const Chunk* chunk;
  };
  std::size_t looked_at = 0;
  std::vector<const Chunk*> active;
  std::vector<Span> spans;
  std::size_t next = 0;
  const auto visit_cell = [&](const Chunk& c, long long x, long long y) {
    const std::uint32_t gid =
        c.gids[static_cast<std::size_t>(y - c.y) * static_cast<std::size_t>(c.width) +
               static_cast<std::size_t>(x - c.x)];
    if (gid == 0) return;
    const CellPos layer_cell{saturated_int(x), saturated_int(y)};
    tile.cell = projection.cell_from_layer(layer_cell);
    const PointF top = projection.layer_cell_to_map(layer_cell);
    if (place_gid(gid, top.x - w / 2 + offset.x, top.y + h + offset.y, 0, 0, view, area, tile)) {
      visit(tile);
    }
  };
  for (long long y = std::max<long long>(chunks.front()->y, y_lo); y <= last_y; ++y) {
    if (active.empty() && next < chunks.size()) y = std::max<long long>(y, chunks[next]->y);
    while (next < chunks.size() && chunks[next]->y <= y) active.push_back(chunks[next++]);
    std::erase_if(active, [&](const Chunk* c) { return last_row(c) < y; });
    spans.clear();
    for (const Chunk* c : active) {
      const long long lo = std::max<long long>(c->x, x_lo);
      const long long hi = std::min<long long>(static_cast<long long>(c->x) + c->width - 1, x_hi);
      if (lo <= hi) spans.push_back(Span{lo, hi, c});
    }
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.first < b.first; });
    for (const Span& span : spans)
      looked_at += static_cast<std::size_t>(span.last - span.first + 1);
    if (rows) {
      // Shifted or not, a row lies on one line of the screen: left to right.
      for (const Span& span : spans) {
        for (long long x = span.first; x <= span.last; ++x) visit_cell(*span.chunk, x, y);
      }
      continue;
    }
    // A row of columns lies on two lines of the screen, the unshifted columns' above the
    // shifted ones': each line left to right, the upper first.
    for (const long long shifted : {0LL, 1LL}) {
      for (const Span& span : spans) {
        long long x = span.first;
        if (((x + even) & 1) != shifted) ++x;
        for (; x <= span.last; x += 2) visit_cell(*span.chunk, x, y);
      }
    }
  }
  return looked_at;
}

void MapRenderer::walk_objects(const Layer& layer, const MapView& view, PointF offset,
                               const detail::DrawArea& area, TileDraw& tile,
                               const TileVisit& visit) const {
  const auto order = std::find_if(object_orders_.begin(), object_orders_.end(),
                                  [&layer](const ObjectOrder& o) { return o.layer == &layer; });
  if (order == object_orders_.end()) return;
  for (const MapObject* object : order->objects) {
    if (!object->visible) continue;
    const TileRef ref = map_.tile(object->gid);
    const Tileset& set = *ref.tileset;
    const Rect rect = set.tile_rect(ref.id);
    const double w = object->width > 0 ? object->width : rect.w;
    const double h = object->height > 0 ? object->height : rect.h;
    const PointF at = map_.object_screen_position(*object);
    double left = at.x - w / 2;
    double bottom = at.y;
    ObjectAlignment alignment = set.object_alignment;
    // Tiled's default is the bottom centre on an isometric map, the bottom-left corner on others.
    if (alignment == ObjectAlignment::Unspecified && map_.orientation == Orientation::Staggered) {
      alignment = ObjectAlignment::BottomLeft;
    }
    switch (alignment) {
      case ObjectAlignment::TopLeft:
        left = at.x, bottom = at.y + h;
        break;
      case ObjectAlignment::Top:
        bottom = at.y + h;
        break;
      case ObjectAlignment::TopRight:
        left = at.x - w, bottom = at.y + h;
        break;
      case ObjectAlignment::Left:
        left = at.x, bottom = at.y + h / 2;
        break;
      case ObjectAlignment::Center:
        bottom = at.y + h / 2;
        break;
      case ObjectAlignment::Right:
        left = at.x - w, bottom = at.y + h / 2;
        break;
      case ObjectAlignment::BottomLeft:
        left = at.x;
        break;
      case ObjectAlignment::BottomRight:
        left = at.x - w;
        break;
      case ObjectAlignment::Unspecified:
      case ObjectAlignment::Bottom:
        break;
    }
    tile.object = object;
    tile.turn =
        object->rotation == 0
            ? ImageTurn{}
            : ImageTurn{object->rotation,
                        PointF{(at.x + offset.x - view.origin.x) * view.scale + area.shift_x,
                               (at.y + offset.y - view.origin.y) * view.scale + area.shift_y}};
    if (place_gid(object->gid, left + offset.x, bottom + offset.y, w, h, view, area, tile)) {
      visit(tile);
    }
  }
}

bool MapRenderer::place_gid(std::uint32_t gid, double left, double bottom, double w, double h,
                            const MapView& view, const detail::DrawArea& area,
                            TileDraw& tile) const {
  const TileRef ref = map_.tile(gid);
  if (!ref) return false;
  const Tileset& set = *ref.tileset;
  const SetImages& images = sets_[static_cast<std::size_t>(ref.tileset - map_.tilesets.data())];
  const int id = set.animated_tile(ref.id, view.time_ms);
  ImageId image = images.image;
  Rect source = set.tile_rect(id);
  if (!set.image) {
    const Tile* listed = set.tile(id);
    if (listed == nullptr) return false;
    image = images.tile_images[static_cast<std::size_t>(listed - set.tiles.data())];
    if (source.w <= 0 || source.h <= 0) {
      const auto [iw, ih] = canvas_.image_size(image);
      source = Rect{0, 0, iw, ih};
    }
  }
  const ImageFlip flip{flipped_horizontally(gid), flipped_vertically(gid), flipped_diagonally(gid)};
  const int pw = flip.diagonal ? source.h : source.w;
  const int ph = flip.diagonal ? source.w : source.h;
  if (pw <= 0 || ph <= 0) return false;
  if (w <= 0 || h <= 0) {
    w = pw;
    h = ph;
  }
  // A tile drawn larger or smaller (a tile object's size) has its offset scaled with it.
  const double x = left + set.tile_offset.x * (w / pw);
  const double y = bottom + set.tile_offset.y * (h / ph) - h;
  const RectF dest{(x - view.origin.x) * view.scale + area.shift_x,
                   (y - view.origin.y) * view.scale + area.shift_y, w * view.scale, h * view.scale};
  // Only a tile that covers a pixel's centre (the drawing rule of ImageCanvas) is drawn: at a
  // small scale most tiles cover none, and a window's driver pays for every draw all the same.
  if (tile.turn.turned()) {
    const Rect box = turned_cover(dest, tile.turn, Rect{0, 0, area.width, area.height});
    if (box.w <= 0 || box.h <= 0) return false;
  } else {
    const auto [x0, x1] = covered_pixels(dest.x, dest.x + dest.w, area.width);
    const auto [y0, y1] = covered_pixels(dest.y, dest.y + dest.h, area.height);
    if (x0 >= x1 || y0 >= y1) return false;
  }
  tile.image = image;
  tile.source = source;
  tile.dest = dest;
  tile.flip = flip;
  return true;
}

void MapRenderer::draw_tile(const TileDraw& tile, const Rect& clip) {
  if (tile.turn.turned()) {
    draw_turned(tile, clip);
  } else {
    draw_flat(canvas_, tile);
  }
}

void MapRenderer::draw_turned(const TileDraw& tile, const Rect& clip) {
  const Rect box = turned_cover(tile.dest, tile.turn, clip);
  if (box.w <= 0 || box.h <= 0) return;
  // Relative to the pixel holding dest's corner: a view moved by whole pixels gives the same
  // numbers, and the picture made before serves.
  const double ox = std::floor(tile.dest.x);
  const double oy = std::floor(tile.dest.y);
  TurnedPicture wanted;
  wanted.source_image = tile.image;
  wanted.source = tile.source;
  wanted.flip = tile.flip;
  wanted.degrees = tile.turn.degrees;
  wanted.dest = RectF{tile.dest.x - ox, tile.dest.y - oy, tile.dest.w, tile.dest.h};
  wanted.pivot = PointF{tile.turn.pivot.x - ox, tile.turn.pivot.y - oy};
  wanted.box =
      RectF{box.x - ox, box.y - oy, static_cast<double>(box.w), static_cast<double>(box.h)};
  TurnedPicture& kept = turned_[tile.object];
  if (kept.image < 0 || !kept.same_as(wanted)) {
    auto found = source_pixels_.find(tile.image);
    if (found == source_pixels_.end()) {
      PixelBuffer pixels;
      if (!canvas_.read_image(tile.image, pixels)) pixels = PixelBuffer();
      found = source_pixels_.emplace(tile.image, std::move(pixels)).first;
    }
    if (found->second.width <= 0) return;
    turned_pixels(found->second, tile.source, tile.dest, tile.flip, tile.turn, box,
                  turned_scratch_);
    const ImageId made = canvas_.image_from_pixels(turned_scratch_, kept.image);
    if (made < 0) return;
    wanted.image = made;
    kept = wanted;
  }
  TileDraw made = tile;
  made.image = kept.image;
  made.source = Rect{0, 0, box.w, box.h};
  made.dest = RectF{static_cast<double>(box.x), static_cast<double>(box.y),
                    static_cast<double>(box.w), static_cast<double>(box.h)};
  made.flip = ImageFlip{};
  draw_flat(canvas_, made);
}

std::vector<ImageId> MapRenderer::images() const {
  std::vector<ImageId> out;
  for (const SetImages& set : sets_) {
    if (set.image >= 0) out.push_back(set.image);
    for (const ImageId id : set.tile_images) {
      if (id >= 0) out.push_back(id);
    }
  }
  for (const auto& [layer, id] : pictures_) out.push_back(id);
  return out;
}

std::vector<ImageId> MapRenderer::images_of(const Tileset& set) const {
  const auto index = static_cast<std::size_t>(&set - map_.tilesets.data());
  if (index >= sets_.size()) return {};
  std::vector<ImageId> out;
  if (sets_[index].image >= 0) out.push_back(sets_[index].image);
  for (const ImageId id : sets_[index].tile_images) {
    if (id >= 0) out.push_back(id);
  }
  return out;
}

void MapRenderer::list_tiles(const Layer& layer, const MapView& view, double opacity, PointF offset,
                             const Rect& clip, std::vector<TileDraw>& out, Color tint) {
  if (clip.w <= 0 || clip.h <= 0 || !(view.scale > 0) || !std::isfinite(view.scale)) return;
  // The clip is walked as an area of its own whose pixel (0, 0) is the clip's corner.
  const detail::DrawArea area{clip.w, clip.h, view.origin_pixel.x - clip.x,
                              view.origin_pixel.y - clip.y};
  walk(layer, view, opacity, offset, tint, area, [&](const TileDraw& t) {
    out.push_back(t);
    out.back().dest.x += clip.x;
    out.back().dest.y += clip.y;
    out.back().turn.pivot.x += clip.x;
    out.back().turn.pivot.y += clip.y;
  });
}

}  // namespace durmalt::tiled
