#include "map_renderer.h"

#include "../pixel_buffer.h"
#include "drawn_layers.h"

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

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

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

MapBounds picture_bounds(const TiledMap& map) {
  if (!map.infinite) return map_bounds(map);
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
    const auto side = static_cast<double>(x1 - x0 + y1 - y0);
    const auto corner = static_cast<double>(x0 + y0);
    base = {corner * half_w, corner * half_h, (corner + side) * half_w, (corner + side) * half_h};
  }
  return widened_by_offsets(base, leaves);
}

MapBounds map_bounds(const TiledMap& map) {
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

MapRenderer::MapRenderer(const TiledMap& map, ImageCanvas& canvas, MapRendererOptions options)
    : map_(map), canvas_(canvas), options_(options) {
  options_.cache_margin = std::clamp(options_.cache_margin, 0, 4096);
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
    const double half_w = map.tile_width / 2.0;
    const ScreenPos offset = set.tile_offset;
    images.reach_left = half_w - offset.x;
    images.reach_right = static_cast<double>(largest) - half_w + offset.x;
    images.reach_up = static_cast<double>(largest) - map.tile_height - offset.y;
    images.reach_down = static_cast<double>(map.tile_height) + offset.y;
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
  for (const CacheRun& run : runs_) canvas_.free_target(run.target);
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
  const std::function<void(const Layer&, bool, double, PointF)> walk =
      [&](const Layer& layer, bool visible, double opacity, PointF offset) {
        visible = visible && (filter.ignore_visibility || layer.visible);
        opacity *= layer.opacity;
        offset = PointF{offset.x + layer.offset.x, offset.y + layer.offset.y};
        if (const GroupLayer* group = layer.group()) {
          for (const Layer& child : group->layers) walk(child, visible, opacity, offset);
          return;
        }
        const int mine = order++;
        // As Tiled's rasterizer does, the names choose tile and object layers, not groups.
        if (!visible || opacity <= 0 || contains(filter.hidden, layer.name) ||
            (!filter.shown.empty() && !contains(filter.shown, layer.name))) {
          return;
        }
        if (layer.tile_layer() != nullptr || layer.object_layer() != nullptr) {
          out.push_back(DrawnLayer{&layer, opacity, offset, mine});
        }
      };
  for (const Layer& layer : map.layers) walk(layer, true, 1.0, PointF{0, 0});
  return out;
}

}  // namespace detail

void MapRenderer::draw(const MapView& view, const LayerFilter& filter) {
  tiles_drawn_ = 0;
  cells_looked_at_ = 0;
  caches_redrawn_ = 0;
  if (!(view.scale > 0) || !std::isfinite(view.scale)) return;
  std::tie(canvas_width_, canvas_height_) = canvas_.canvas_size();
  shift_x_ = view.origin_pixel.x;
  shift_y_ = view.origin_pixel.y;
  if (options_.cache_layers) {
    draw_cached(view, filter);
    return;
  }
  for (const detail::DrawnLayer& d : detail::drawn_layers(map_, filter)) {
    if (hidden_by_identity(hidden_layers_, *d.layer)) continue;
    if (const TileLayer* tiles = d.layer->tile_layer())
      draw_tiles(*tiles, view, d.opacity, d.offset);
    if (d.layer->object_layer() != nullptr) draw_objects(*d.layer, view, d.opacity, d.offset);
  }
}

namespace {

bool same_filter(const LayerFilter& a, const LayerFilter& b) {
  return a.ignore_visibility == b.ignore_visibility && a.hidden == b.hidden && a.shown == b.shown;
}

bool hidden_by_identity(const std::vector<const Layer*>& hidden, const Layer& layer) {
  return std::find(hidden.begin(), hidden.end(), &layer) != hidden.end();
}

/// Whether `v` is a whole number of pixels.
bool whole(double v) { return std::isfinite(v) && v == std::floor(v); }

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

void MapRenderer::plan_runs(const LayerFilter& filter) {
  for (const CacheRun& run : runs_) canvas_.free_target(run.target);
  runs_.clear();
  // The leaves the uncached draw draws, in its order, with what their groups give them.
  std::vector<LeafDraw> leaves;
  for (const detail::DrawnLayer& d : detail::drawn_layers(map_, filter)) {
    if (!hidden_by_identity(hidden_layers_, *d.layer)) {
      leaves.push_back(LeafDraw{d.layer, d.opacity, d.offset});
    }
  }
  // Still layers in a row share a cache; a layer with animated tiles has one of its own, drawn
  // again when one of its tiles changes frame.
  bool last_animated = true;
  for (const LeafDraw& leaf : leaves) {
    std::vector<AnimatedTile> animated = animated_tiles_of(*leaf.layer);
    const bool is_animated = !animated.empty();
    if (runs_.empty() || is_animated || last_animated) runs_.emplace_back();
    runs_.back().layers.push_back(leaf);
    runs_.back().animated = std::move(animated);
    last_animated = is_animated;
  }
  runs_filter_ = filter;
  runs_hidden_ = hidden_layers_;
  runs_planned_ = true;
}

void MapRenderer::draw_leaf(const LeafDraw& leaf, const MapView& view) {
  if (const TileLayer* tiles = leaf.layer->tile_layer()) {
    draw_tiles(*tiles, view, leaf.opacity, leaf.offset);
  }
  if (leaf.layer->object_layer() != nullptr) {
    draw_objects(*leaf.layer, view, leaf.opacity, leaf.offset);
  }
}

void MapRenderer::draw_cached(const MapView& view, const LayerFilter& filter) {
  if (!runs_planned_ || !same_filter(filter, runs_filter_) || runs_hidden_ != hidden_layers_) {
    plan_runs(filter);
  }
  const int cw = canvas_width_;
  const int ch = canvas_height_;
  if (cw <= 0 || ch <= 0) return;
  const int margin = options_.cache_margin;
  std::vector<int> frames;
  for (CacheRun& run : runs_) {
    frames.clear();
    for (const AnimatedTile& a : run.animated)
      frames.push_back(a.set->animated_tile(a.id, view.time_ms));
    // The cache's pixel under the canvas's top-left one: a whole pixel, with the canvas inside.
    const double dx =
        run.shift_x - view.origin_pixel.x + (view.origin.x - run.origin.x) * view.scale;
    const double dy =
        run.shift_y - view.origin_pixel.y + (view.origin.y - run.origin.y) * view.scale;
    const bool holds = run.filled && run.scale == view.scale && run.frames == frames && whole(dx) &&
                       whole(dy) && dx >= 0 && dy >= 0 && dx + cw <= run.width &&
                       dy + ch <= run.height;
    int copy_x = static_cast<int>(dx);
    int copy_y = static_cast<int>(dy);
    if (!holds) {
      const int w = cw + 2 * margin;
      const int h = ch + 2 * margin;
      if (run.target < 0 || run.width != w || run.height != h) {
        canvas_.free_target(run.target);
        run.target = -1;
        run.filled = false;
        if (!(run.failed && run.width == w && run.height == h)) {
          run.target = canvas_.create_target(w, h);
        }
        run.width = w;
        run.height = h;
        run.failed = run.target < 0;
      }
      if (run.failed) {
        for (const LeafDraw& leaf : run.layers) draw_leaf(leaf, view);
        continue;
      }
      canvas_.draw_into(run.target);
      canvas_.clear_target(run.target);
      canvas_width_ = w;
      canvas_height_ = h;
      shift_x_ = margin + view.origin_pixel.x;
      shift_y_ = margin + view.origin_pixel.y;
      for (const LeafDraw& leaf : run.layers) draw_leaf(leaf, view);
      canvas_.draw_into(-1);
      canvas_width_ = cw;
      canvas_height_ = ch;
      run.filled = true;
      run.origin = view.origin;
      run.scale = view.scale;
      run.shift_x = shift_x_;
      run.shift_y = shift_y_;
      shift_x_ = view.origin_pixel.x;
      shift_y_ = view.origin_pixel.y;
      run.frames = frames;
      copy_x = margin;
      copy_y = margin;
      ++caches_redrawn_;
    }
    canvas_.draw_image_rect(run.target, Rect{copy_x, copy_y, cw, ch},
                            RectF{0, 0, static_cast<double>(cw), static_cast<double>(ch)}, {}, 1.0);
  }
}

void MapRenderer::draw_tiles(const TileLayer& layer, const MapView& view, double opacity,
                             PointF offset) {
  if (sets_.empty()) return;
  const Projection projection = map_.projection();
  const double half_w = map_.tile_width / 2.0;
  const double half_h = map_.tile_height / 2.0;
  const double origin_x = projection.cell_to_map({0, 0}).x;
  // How far any tile of the map can reach beyond its cell's diamond.
  double reach_left = 0;
  double reach_right = 0;
  double reach_up = 0;
  double reach_down = 0;
  for (const SetImages& s : sets_) {
    reach_left = std::max(reach_left, s.reach_left);
    reach_right = std::max(reach_right, s.reach_right);
    reach_up = std::max(reach_up, s.reach_up);
    reach_down = std::max(reach_down, s.reach_down);
  }
  const ScreenWindow win =
      screen_window(canvas_width_, canvas_height_, shift_x_, shift_y_, view, offset);
  // A cell whose diamond's top corner is (sx, sy) draws within [sx - reach_left, sx + half_w
  // + reach_right] x [sy - reach_up, sy + reach_down]; sx and sy follow from d = x - y and
  // s = x + y.
  const int s_lo = floor_to_int((win.top - reach_down) / half_h);
  const int s_hi = ceil_to_int((win.bottom + reach_up) / half_h);
  const int d_lo = floor_to_int((win.left - reach_right - half_w - origin_x) / half_w);
  const int d_hi = ceil_to_int((win.right + reach_left - origin_x) / half_w);
  if (s_lo > s_hi || d_lo > d_hi) return;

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
  if (chunks.empty()) return;
  // The rows are swept top to bottom with the chunks that hold a cell of the row, so a row costs
  // what its chunks do, not what every chunk of the view does (many small chunks at a small
  // scale), and rows without any chunk are jumped over.
  std::sort(chunks.begin(), chunks.end(),
            [&first_row](const Chunk* a, const Chunk* b) { return first_row(a) < first_row(b); });
  long long last_s = s_lo;
  for (const Chunk* c : chunks) last_s = std::max(last_s, last_row(c));
  last_s = std::min<long long>(last_s, s_hi);

  std::vector<const Chunk*> active;
  std::size_t next = 0;
  std::vector<Span> spans;
  for (long long s = std::max<long long>(first_row(chunks.front()), s_lo); s <= last_s; ++s) {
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
      cells_looked_at_ += static_cast<std::size_t>(span.last - span.first + 1);
      for (long long x = span.first; x <= span.last; ++x) {
        const long long y = s - x;
        const std::uint32_t gid =
            c.gids[static_cast<std::size_t>(y - c.y) * static_cast<std::size_t>(c.width) +
                   static_cast<std::size_t>(x - c.x)];
        if (gid == 0) continue;
        const PointF top = projection.cell_to_map({static_cast<double>(x), static_cast<double>(y)});
        listing_tile_.cell = CellPos{saturated_int(x), saturated_int(y)};
        draw_gid(gid, top.x - half_w + offset.x, top.y + map_.tile_height + offset.y, 0, 0, view,
                 opacity);
      }
    }
  }
}

void MapRenderer::draw_objects(const Layer& layer, const MapView& view, double opacity,
                               PointF offset) {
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
    switch (set.object_alignment) {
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
    listing_tile_.object = object;
    draw_gid(object->gid, left + offset.x, bottom + offset.y, w, h, view, opacity);
  }
}

void MapRenderer::draw_gid(std::uint32_t gid, double left, double bottom, double w, double h,
                           const MapView& view, double opacity) {
  const TileRef ref = map_.tile(gid);
  if (!ref) return;
  const Tileset& set = *ref.tileset;
  const SetImages& images = sets_[static_cast<std::size_t>(ref.tileset - map_.tilesets.data())];
  const int id = set.animated_tile(ref.id, view.time_ms);
  ImageId image = images.image;
  Rect source = set.tile_rect(id);
  if (!set.image) {
    const Tile* tile = set.tile(id);
    if (tile == nullptr) return;
    image = images.tile_images[static_cast<std::size_t>(tile - set.tiles.data())];
    if (source.w <= 0 || source.h <= 0) {
      const auto [iw, ih] = canvas_.image_size(image);
      source = Rect{0, 0, iw, ih};
    }
  }
  const ImageFlip flip{flipped_horizontally(gid), flipped_vertically(gid), flipped_diagonally(gid)};
  const int pw = flip.diagonal ? source.h : source.w;
  const int ph = flip.diagonal ? source.w : source.h;
  if (pw <= 0 || ph <= 0) return;
  if (w <= 0 || h <= 0) {
    w = pw;
    h = ph;
  }
  // A tile drawn larger or smaller (a tile object's size) has its offset scaled with it.
  const double x = left + set.tile_offset.x * (w / pw);
  const double y = bottom + set.tile_offset.y * (h / ph) - h;
  const RectF dest{(x - view.origin.x) * view.scale + shift_x_,
                   (y - view.origin.y) * view.scale + shift_y_, w * view.scale, h * view.scale};
  // Only a tile that covers a pixel's centre (the drawing rule of ImageCanvas) is drawn: at a
  // small scale most tiles cover none, and a window's driver pays for every draw all the same.
  const auto [x0, x1] = covered_pixels(dest.x, dest.x + dest.w, canvas_width_);
  const auto [y0, y1] = covered_pixels(dest.y, dest.y + dest.h, canvas_height_);
  if (x0 >= x1 || y0 >= y1) return;
  if (listing_ != nullptr) {
    TileDraw tile = listing_tile_;
    tile.image = image;
    tile.source = source;
    tile.dest = RectF{dest.x + listing_corner_.x, dest.y + listing_corner_.y, dest.w, dest.h};
    tile.flip = flip;
    tile.opacity = opacity;
    listing_->push_back(tile);
    return;
  }
  canvas_.draw_image_rect(image, source, dest, flip, opacity);
  ++tiles_drawn_;
}

std::vector<ImageId> MapRenderer::images() const {
  std::vector<ImageId> out;
  for (const SetImages& set : sets_) {
    if (set.image >= 0) out.push_back(set.image);
    for (const ImageId id : set.tile_images) {
      if (id >= 0) out.push_back(id);
    }
  }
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

void MapRenderer::draw_layers(const MapView& view, const std::vector<const Layer*>& layers) {
  hidden_layers_.clear();
  for (const Layer* leaf : map_.leaf_layers()) {
    if (std::find(layers.begin(), layers.end(), leaf) == layers.end()) {
      hidden_layers_.push_back(leaf);
    }
  }
  LayerFilter all;
  all.ignore_visibility = true;
  draw(view, all);
  hidden_layers_.clear();
}

void MapRenderer::list_tiles(const Layer& layer, const MapView& view, double opacity, PointF offset,
                             const Rect& clip, std::vector<TileDraw>& out) {
  if (clip.w <= 0 || clip.h <= 0 || !(view.scale > 0) || !std::isfinite(view.scale)) return;
  const std::size_t drawn = tiles_drawn_;
  const std::size_t looked_at = cells_looked_at_;
  const int width = canvas_width_;
  const int height = canvas_height_;
  const int shift_x = shift_x_;
  const int shift_y = shift_y_;
  // The clip is drawn as a canvas of its own whose pixel (0, 0) is the clip's corner.
  canvas_width_ = clip.w;
  canvas_height_ = clip.h;
  shift_x_ = view.origin_pixel.x - clip.x;
  shift_y_ = view.origin_pixel.y - clip.y;
  listing_ = &out;
  listing_corner_ = ScreenPos{clip.x, clip.y};
  listing_tile_ = TileDraw{};
  listing_tile_.layer = &layer;
  if (const TileLayer* tiles = layer.tile_layer()) draw_tiles(*tiles, view, opacity, offset);
  if (layer.object_layer() != nullptr) draw_objects(layer, view, opacity, offset);
  listing_ = nullptr;
  canvas_width_ = width;
  canvas_height_ = height;
  shift_x_ = shift_x;
  shift_y_ = shift_y;
  tiles_drawn_ = drawn;
  cells_looked_at_ = looked_at;
}

}  // namespace durmalt::tiled
