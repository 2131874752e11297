#include "map_scene.h"

#include "drawn_layers.h"
#include "scroll_cache.h"
#include "zoomed_canvas.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <tuple>
#include <utility>

namespace durmalt::tiled {

/// One thing of the sorted pass: a tile (cell or tile object) or a character, with its key.
struct MapScene::Item {
  double depth = 0;          ///< column + row of its place (CellPosF units)
  double column = 0;         ///< the column of its place
  int kind = 0;              ///< kCell, kObject or kCharacter
  int layer_order = 0;       ///< the layer's place among the map's leaves; characters after all
  std::size_t sequence = 0;  ///< Tiled's order within the layer, or the character's index
  TileDraw tile;             ///< what is drawn (for a character: its frame; layer null)
  Color tint{255, 255, 255, 255};  ///< characters: their tint

  bool operator<(const Item& o) const {
    return std::tie(depth, column, kind, layer_order, sequence) <
           std::tie(o.depth, o.column, o.kind, o.layer_order, o.sequence);
  }
};

/// The cache of the layers below and the pass's tiles, and the layers it holds.
struct MapScene::PassCache {
  detail::ScrollCache cache;
  std::vector<const Layer*> layers;  ///< below and sorted, when it was drawn
};

namespace {

constexpr int kCell = 0;
constexpr int kObject = 1;
constexpr int kCharacter = 2;

/// Picking and silhouettes count a pixel whose alpha is at least this.
constexpr double kOpaque = 128;

bool white(Color c) { return c.r == 255 && c.g == 255 && c.b == 255; }

/// Whether `layer` is `outer` or one of the layers of the group `outer`, at any depth.
bool holds_layer(const Layer& outer, const Layer* layer) {
  if (&outer == layer) return true;
  if (const GroupLayer* group = outer.group()) {
    for (const Layer& inner : group->layers) {
      if (holds_layer(inner, layer)) return true;
    }
  }
  return false;
}

/// The canvas pixels a rectangle covers (ImageCanvas's rule), clipped to w x h:
/// [x0, x1) x [y0, y1).
struct PixelBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
  /// The part of this box inside `other`.
  PixelBox within(const PixelBox& other) const {
    return PixelBox{std::max(x0, other.x0), std::max(y0, other.y0), std::min(x1, other.x1),
                    std::min(y1, other.y1)};
  }
};
PixelBox pixel_box(const RectF& r, int w, int h) {
  const auto [x0, x1] = covered_pixels(r.x, r.x + r.w, w);
  const auto [y0, y1] = covered_pixels(r.y, r.y + r.h, h);
  return PixelBox{x0, y0, x1, y1};
}
/// The canvas pixels a tile may cover, turned or not, clipped to w x h.
PixelBox pixel_box(const TileDraw& t, int w, int h) {
  if (!t.turn.turned()) return pixel_box(t.dest, w, h);
  const Rect r = turned_cover(t.dest, t.turn, Rect{0, 0, w, h});
  return PixelBox{r.x, r.y, r.x + r.w, r.y + r.h};
}

/// Which pixels of a box of the canvas a picture (TileDraw) draws opaque, by the drawing rule,
/// for many pixels at a time: the source column and row of each canvas column and row are found
/// once.
class Sampler {
 public:
  /// `alpha` (width x height) is the image's alpha; the box is [x0, x1) x [y0, y1), inside the
  /// picture's pixels. A pixel counts when its alpha times the picture's opacity is at least
  /// `threshold`.
  Sampler(const TileDraw& t, const std::vector<std::uint8_t>& alpha, int width, int height, int x0,
          int y0, int x1, int y1, double threshold = kOpaque)
      : alpha_(alpha),
        width_(width),
        height_(height),
        x0_(x0),
        y0_(y0),
        diagonal_(t.flip.diagonal) {
    least_ = t.opacity > 0 ? threshold / t.opacity : 1e9;
    if (t.turn.turned()) {
      // A turned picture's rows and columns do not follow the canvas's: each pixel is looked up.
      turned_ = &t;
      return;
    }
    // A pixel inside the picture on the other axis, to read one axis at a time.
    const int mid_x = x0;
    const int mid_y = y0;
    for (int x = x0; x < x1; ++x) {
      const std::optional<ScreenPos> at = source_pixel(t.source, t.dest, t.flip, x, mid_y);
      columns_.push_back(at ? (diagonal_ ? at->y : at->x) : -1);
    }
    for (int y = y0; y < y1; ++y) {
      const std::optional<ScreenPos> at = source_pixel(t.source, t.dest, t.flip, mid_x, y);
      rows_.push_back(at ? (diagonal_ ? at->x : at->y) : -1);
    }
  }
  /// Whether canvas pixel (x, y) of the box is drawn opaque.
  bool opaque(int x, int y) const {
    if (turned_ != nullptr) {
      const std::optional<ScreenPos> at =
          source_pixel(turned_->source, turned_->dest, turned_->flip, turned_->turn, x, y);
      return at && alpha_at(at->x, at->y);
    }
    const int c = columns_[static_cast<std::size_t>(x - x0_)];
    const int r = rows_[static_cast<std::size_t>(y - y0_)];
    if (c < 0 || r < 0) return false;
    return alpha_at(diagonal_ ? r : c, diagonal_ ? c : r);
  }

 private:
  bool alpha_at(int ix, int iy) const {
    if (ix < 0 || iy < 0 || ix >= width_ || iy >= height_ || alpha_.empty()) return false;
    return alpha_[static_cast<std::size_t>(iy) * static_cast<std::size_t>(width_) +
                  static_cast<std::size_t>(ix)] >= least_;
  }

  const std::vector<std::uint8_t>& alpha_;
  int width_, height_, x0_, y0_;
  bool diagonal_;
  double least_;                      ///< the least alpha that counts as opaque, at the opacity
  std::vector<int> columns_;          ///< per canvas column: the picture's column (row if diagonal)
  std::vector<int> rows_;             ///< per canvas row: the picture's row (column if diagonal)
  const TileDraw* turned_ = nullptr;  ///< a turned picture, looked up pixel by pixel
};

/// Sets a canvas's sampling while it lives, then puts back the sampling set before.
class SamplingWhileAlive {
 public:
  SamplingWhileAlive(ImageCanvas& canvas, Sampling sampling)
      : canvas_(canvas), before_(canvas.sampling()) {
    canvas_.set_sampling(sampling);
  }
  ~SamplingWhileAlive() { canvas_.set_sampling(before_); }
  SamplingWhileAlive(const SamplingWhileAlive&) = delete;
  SamplingWhileAlive& operator=(const SamplingWhileAlive&) = delete;
  SamplingWhileAlive(SamplingWhileAlive&&) = delete;
  SamplingWhileAlive& operator=(SamplingWhileAlive&&) = delete;

 private:
  ImageCanvas& canvas_;
  Sampling before_;
};

}  // namespace

MapScene::MapScene(const TiledMap& map, ImageCanvas& canvas, SceneOptions options)
    : map_(map),
      front_(std::make_unique<detail::ZoomedCanvas>(canvas)),
      canvas_(*front_),
      options_(options),
      pass_cache_(std::make_unique<PassCache>()) {
  below_ = std::make_unique<MapRenderer>(map, canvas, options_.layers);
  above_ = std::make_unique<MapRenderer>(map, canvas, options_.layers);
  // Picking lists tiles through below_: its images are the ones whose pixels count.
  for (const ImageId image : below_->images()) learn_alpha(image);
  // Whether the sorted layers' tiles may be cached: every pixel of their images opaque or
  // clear (a tile drawn twice over itself is then the tile), and no animation anywhere.
  sharp_sorted_ = true;
  for (const Layer* layer : map.leaf_layers()) {
    if (!is_sorted(*layer)) continue;
    std::vector<std::uint32_t> gids;
    if (const TileLayer* t = layer->tile_layer()) {
      for (const Chunk& c : t->chunks) gids.insert(gids.end(), c.gids.begin(), c.gids.end());
    }
    if (const ObjectLayer* o = layer->object_layer()) {
      for (const MapObject& object : o->objects) gids.push_back(object.gid);
    }
    std::vector<const Tileset*> sets;
    for (const std::uint32_t gid : gids) {
      const TileRef ref = map.tile(gid);
      if (ref && std::find(sets.begin(), sets.end(), ref.tileset) == sets.end()) {
        sets.push_back(ref.tileset);
      }
    }
    for (const Tileset* set : sets) {
      for (const ImageId image : below_->images_of(*set)) {
        const Alpha* a = image >= 0 && static_cast<std::size_t>(image) < alphas_.size()
                             ? &alphas_[static_cast<std::size_t>(image)]
                             : nullptr;
        if (a == nullptr || a->alpha.empty() ||
            std::any_of(a->alpha.begin(), a->alpha.end(),
                        [](std::uint8_t v) { return v != 0 && v != 255; })) {
          sharp_sorted_ = false;
        }
      }
    }
  }
  for (const Tileset& set : map.tilesets) {
    for (const Tile& tile : set.tiles) animated_ = animated_ || !tile.animation.empty();
  }
}

MapScene::~MapScene() {
  pass_cache_->cache.release(canvas_);
  canvas_.free_target(zoom_target_);
}

bool MapScene::is_sorted(const Layer& layer) {
  return bool_property(layer.properties, "sorted").value_or(false);
}

PointF MapScene::foot_point(CellPosF position) const {
  return map_.projection().foot_point(position);
}

CellPosF MapScene::position_at(PointF screen) const {
  return map_.projection().position_at(screen);
}

CellPos MapScene::cell_at(PointF screen) const { return map_.projection().cell_at(screen); }

CellPos MapScene::object_cell(const MapObject& object) const { return map_.object_cell(object); }

void MapScene::learn_alpha(ImageId image) {
  if (image < 0) return;
  if (alphas_.size() <= static_cast<std::size_t>(image)) {
    alphas_.resize(static_cast<std::size_t>(image) + 1);
  }
  Alpha& a = alphas_[static_cast<std::size_t>(image)];
  if (a.read) return;
  a.read = true;
  PixelBuffer pixels;
  if (!canvas_.read_image(image, pixels)) return;
  a.width = pixels.width;
  a.height = pixels.height;
  a.alpha.resize(static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.height));
  for (std::size_t i = 0; i < a.alpha.size(); ++i) a.alpha[i] = pixels.rgba[i * 4 + 3];
}

const MapScene::Alpha& MapScene::alpha_of(ImageId image) const {
  static const Alpha kNone;
  if (image < 0 || static_cast<std::size_t>(image) >= alphas_.size()) return kNone;
  return alphas_[static_cast<std::size_t>(image)];
}

bool MapScene::opaque_at(ImageId image, int x, int y, double opacity) const {
  if (image < 0 || static_cast<std::size_t>(image) >= alphas_.size()) return false;
  const Alpha& a = alphas_[static_cast<std::size_t>(image)];
  if (x < 0 || y < 0 || x >= a.width || y >= a.height || a.alpha.empty()) return false;
  return a.alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(a.width) +
                 static_cast<std::size_t>(x)] *
             opacity >=
         kOpaque;
}

bool MapScene::covers(const TileDraw& tile, int px, int py) const {
  const std::optional<ScreenPos> at =
      source_pixel(tile.source, tile.dest, tile.flip, tile.turn, px, py);
  return at && opaque_at(tile.image, at->x, at->y, tile.opacity);
}

PickResult MapScene::picked(const TileDraw& tile) const {
  PickResult r;
  r.layer = tile.layer;
  if (tile.object != nullptr) {
    r.kind = PickResult::Kind::Object;
    r.object = tile.object;
    r.cell = object_cell(*tile.object);
  } else {
    r.kind = PickResult::Kind::Tile;
    r.cell = tile.cell;
  }
  return r;
}

void MapScene::draw(const MapView& view, std::span<const Character> characters,
                    const LayerFilter& filter) {
  zoomed_.active = false;
  const bool zoom =
      view.smooth_zoom && view.scale != 1 && view.scale > 0 && std::isfinite(view.scale);
  if (!zoom || !draw_zoomed(view, characters, filter)) draw_view(view, characters, filter);
}

bool MapScene::draw_zoomed(const MapView& view, std::span<const Character> characters,
                           const LayerFilter& filter) {
  const auto [cw, ch] = canvas_.canvas_size();
  if (cw <= 0 || ch <= 0) return false;
  // The view at scale 1 is the picture whose pixel (0, 0) has the view's origin at its top-left
  // corner; canvas pixel p shows its point (p - origin_pixel) / scale. The target holds the part
  // of it under the canvas and a pixel more on every side, which the filter reads at the
  // canvas's edges: what lies beyond the target then never shows. Its size depends on the
  // canvas and the scale only, so that a scrolling view keeps its caches (drawn into it, the
  // size of the canvas they see).
  const double s = view.scale;
  const double left = std::floor(-view.origin_pixel.x / s) - 1;
  const double top = std::floor(-view.origin_pixel.y / s) - 1;
  const double width = std::ceil(cw / s) + 3;
  const double height = std::ceil(ch / s) + 3;
  constexpr double kLargest = 16384;
  if (!(width <= kLargest && height <= kLargest) ||
      !(std::abs(left) < 1e9 && std::abs(top) < 1e9)) {
    return false;
  }
  const int tw = static_cast<int>(width);
  const int th = static_cast<int>(height);
  // The target is made again when the view no longer fits or leaves most of it unused (a zoom
  // gone up a lot), not while the view moves or zooms a step.
  auto& [kept_w, kept_h] = zoom_size_;
  if (zoom_target_ < 0 || kept_w < tw || kept_h < th || kept_w > 2 * tw || kept_h > 2 * th) {
    canvas_.free_target(zoom_target_);
    zoom_target_ = canvas_.create_target(tw, th);
    zoom_size_ = zoom_target_ < 0 ? std::pair{0, 0} : std::pair{tw, th};
    if (zoom_target_ < 0) return false;
  }
  MapView unscaled = view;
  unscaled.scale = 1;
  unscaled.smooth_zoom = false;
  unscaled.origin_pixel = ScreenPos{static_cast<int>(-left), static_cast<int>(-top)};
  canvas_.clear_target(zoom_target_);
  {
    // Drawing goes back to the canvas however draw_view ends, a throw included.
    struct OnTheCanvasAgain {
      MapScene& scene;
      ~OnTheCanvasAgain() {
        scene.smoothing_ = false;
        scene.front_->show_canvas();
      }
    };
    front_->show_target(zoom_target_, tw, th);
    smoothing_ = true;
    const OnTheCanvasAgain again{*this};
    draw_view(unscaled, characters, filter);
  }
  const RectF dest{left * s + view.origin_pixel.x, top * s + view.origin_pixel.y, tw * s, th * s};
  {
    const SamplingWhileAlive linear(canvas_, Sampling::linear);
    canvas_.draw_image_rect(zoom_target_, Rect{0, 0, tw, th}, dest, ImageFlip{}, 1.0);
  }
  zoomed_ = Zoomed{true, view, dest.x, dest.y, {cw, ch}};
  return true;
}

void MapScene::draw_view(const MapView& view, std::span<const Character> characters,
                         const LayerFilter& filter) {
  items_.clear();
  below_leaves_.clear();
  above_leaves_.clear();
  sorted_drawn_ = 0;
  silhouettes_drawn_ = 0;
  view_ = view;
  drawn_ = true;
  drawn_size_ = canvas_.canvas_size();
  if (!(view.scale > 0) || !std::isfinite(view.scale)) return;
  const auto [cw, ch] = drawn_size_;
  const std::vector<DrawnLayer> leaves = detail::drawn_layers(map_, filter);
  const auto first_sorted = std::find_if(leaves.begin(), leaves.end(),
                                         [](const DrawnLayer& l) { return is_sorted(*l.layer); });
  std::vector<const Layer*> below;
  std::vector<const Layer*> above;
  std::vector<DrawnLayer> sorted;
  for (auto it = leaves.begin(); it != leaves.end(); ++it) {
    if (it < first_sorted) {
      below.push_back(it->layer);
      below_leaves_.push_back(*it);
    } else if (is_sorted(*it->layer)) {
      sorted.push_back(*it);
    } else {
      above.push_back(it->layer);
      above_leaves_.push_back(*it);
    }
  }
  // With the pass's tiles kept in a cache with the layers below, only the characters and the
  // tiles in front of them are drawn; else the renderer draws the layers below (through its
  // caches when asked; they last while the choice of layers stays the same) and the pass every
  // tile.
  const bool cached = use_pass_cache(sorted) && draw_pass_cache(view, sorted, cw, ch);
  if (!cached) below_->draw_layers(view, below);

  const Rect whole{0, 0, cw, ch};
  list_sorted(sorted, view, whole, items_);
  const Projection projection = map_.projection().viewed(view.placement());
  for (std::size_t i = 0; i < characters.size(); ++i) {
    const Character& c = characters[i];
    // Far outside the canvas (most characters of a large map): skipped before its animation is
    // looked up.
    const double reach = c.reach() * c.scale * view.scale;
    const PointF foot = projection.foot_point(c.position);
    const PointF at = projection.map_to_viewport(foot);
    const double foot_x = at.x;
    const double foot_y = at.y;
    if (foot_x + reach < 0 || foot_x - reach > cw || foot_y + reach < 0 || foot_y - reach > ch) {
      continue;
    }
    const SpriteAnimation* shown = c.animation();
    if (shown == nullptr || shown->frames.empty()) continue;
    const SpriteFrame& frame = shown->frames[static_cast<std::size_t>(c.frame())];
    const Rect& source = frame.source;
    const double s = c.scale * view.scale;
    if (source.w <= 0 || source.h <= 0 || !(s > 0) || !std::isfinite(s)) continue;
    const double opacity = c.opacity();
    if (opacity <= 0 || c.tint.a == 0) continue;
    // Mirrored, the anchor's column is counted from the frame's right edge, as Character::draw.
    const ScreenPos anchor = shown->anchor_in(frame);
    const double anchor_x = c.flip ? source.w - anchor.x : anchor.x;
    const RectF dest{foot_x - anchor_x * s, foot_y - anchor.y * s, source.w * s, source.h * s};
    if (!std::isfinite(dest.x) || !std::isfinite(dest.y) || dest.x >= cw || dest.y >= ch ||
        dest.x + dest.w <= 0 || dest.y + dest.h <= 0) {
      continue;
    }
    learn_alpha(shown->image);
    Item item;
    item.kind = kCharacter;
    item.depth = c.position.x + c.position.y;
    item.column = c.position.x;
    item.layer_order = std::numeric_limits<int>::max();
    item.sequence = i;
    item.tile.image = shown->image;
    item.tile.source = source;
    item.tile.dest = dest;
    item.tile.flip = ImageFlip{c.flip, false, false};
    // What picking and silhouettes take as the character's opacity.
    item.tile.opacity = opacity * c.tint.a / 255.0;
    item.tile.cell = c.cell();
    item.tint = c.tint;
    items_.push_back(item);
  }
  std::sort(items_.begin(), items_.end());
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const Item& item = items_[i];
    if (!cached) {
      draw_item(item);
      continue;
    }
    if (item.kind != kCharacter) continue;
    // The cache holds every tile of the pass: drawn again over the character are the tiles
    // after it whose pixels meet its pixels (any alpha), which (their pixels opaque or clear)
    // gives the pass's picture.
    draw_item(item);
    const PixelBox box = pixel_box(item.tile.dest, cw, ch);
    const Alpha& mine = alpha_of(item.tile.image);
    for (std::size_t j = i + 1; j < items_.size(); ++j) {
      const TileDraw& t = items_[j].tile;
      if (items_[j].kind == kCharacter) continue;
      const PixelBox o = pixel_box(t, cw, ch).within(box);
      if (o.empty()) continue;
      const Alpha& theirs = alpha_of(t.image);
      const Sampler a(item.tile, mine.alpha, mine.width, mine.height, o.x0, o.y0, o.x1, o.y1, 0.5);
      const Sampler b(t, theirs.alpha, theirs.width, theirs.height, o.x0, o.y0, o.x1, o.y1, 0.5);
      // Unknown pixels, or a character sampled linearly (its pixels reach a little beyond
      // those nearest sampling makes opaque): drawn again to be safe.
      bool meet = mine.alpha.empty() || smoothing_;
      for (int y = o.y0; y < o.y1 && !meet; ++y) {
        for (int x = o.x0; x < o.x1 && !meet; ++x) meet = a.opaque(x, y) && b.opaque(x, y);
      }
      if (meet) draw_item(items_[j]);
    }
  }
  sorted_drawn_ = items_.size();
  if (options_.silhouettes && !sorted.empty()) draw_silhouettes(cw, ch);

  if (!above.empty()) above_->draw_layers(view, above);
}

void MapScene::list_sorted(const std::vector<DrawnLayer>& sorted, const MapView& view,
                           const Rect& clip, std::vector<Item>& out) {
  std::vector<TileDraw> tiles;
  for (const DrawnLayer& leaf : sorted) {
    tiles.clear();
    below_->list_tiles(*leaf.layer, view, leaf.opacity, leaf.offset, clip, tiles, leaf.tint);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
      Item item;
      item.tile = tiles[i];
      item.layer_order = leaf.order;
      item.sequence = i;
      if (item.tile.object == nullptr) {
        item.kind = kCell;
      } else {
        item.kind = kObject;
        item.tile.cell = object_cell(*item.tile.object);
      }
      item.depth = static_cast<double>(item.tile.cell.x) + item.tile.cell.y;
      item.column = item.tile.cell.x;
      out.push_back(item);
    }
  }
}

void MapScene::draw_item(const Item& item) {
  const TileDraw& t = item.tile;
  if (item.kind != kCharacter) {
    const auto [cw, ch] = canvas_.canvas_size();
    below_->draw_tile(t, Rect{0, 0, cw, ch});
    return;
  }
  // Into the zoom target, a character is placed to a fraction of a pixel by linear sampling,
  // so that it moves as smoothly as the scaled picture scrolls.
  std::optional<SamplingWhileAlive> linear;
  if (smoothing_) linear.emplace(canvas_, Sampling::linear);
  if (white(item.tint)) {
    canvas_.draw_image_rect(t.image, t.source, t.dest, t.flip, t.opacity);
  } else {
    // The tint's alpha is in t.opacity already.
    Color tint = item.tint;
    tint.a = 255;
    canvas_.draw_tinted_image_rect(t.image, t.source, t.dest, t.flip, t.opacity, tint);
  }
}

bool MapScene::use_pass_cache(const std::vector<DrawnLayer>& sorted) const {
  if (!options_.layers.cache_layers || !sharp_sorted_ || animated_) return false;
  return std::all_of(sorted.begin(), sorted.end(),
                     [](const DrawnLayer& l) { return l.opacity == 1; });
}

bool MapScene::draw_pass_cache(const MapView& view, const std::vector<DrawnLayer>& sorted, int cw,
                               int ch) {
  std::vector<const Layer*> layers;
  for (const DrawnLayer& l : below_leaves_) layers.push_back(l.layer);
  for (const DrawnLayer& l : sorted) layers.push_back(l.layer);
  PassCache& c = *pass_cache_;
  const auto drawn = c.cache.draw(
      canvas_, view, cw, ch, options_.layers.cache_margin, c.layers == layers, true,
      [&](const detail::DrawArea& area) {
        // The picture of the layers below and the pass without characters, in their order,
        // listed for the cache's area as a clip of the canvas around it.
        const Rect clip{view.origin_pixel.x - area.shift_x, view.origin_pixel.y - area.shift_y,
                        area.width, area.height};
        const auto draw = [&](TileDraw t) {
          t.dest.x -= clip.x;
          t.dest.y -= clip.y;
          t.turn.pivot = PointF{t.turn.pivot.x - clip.x, t.turn.pivot.y - clip.y};
          below_->draw_tile(t, Rect{0, 0, area.width, area.height});
        };
        std::vector<TileDraw> tiles;
        bool any = false;
        for (const DrawnLayer& leaf : below_leaves_) {
          tiles.clear();
          below_->list_tiles(*leaf.layer, view, leaf.opacity, leaf.offset, clip, tiles, leaf.tint);
          for (const TileDraw& t : tiles) draw(t);
          any = any || !tiles.empty();
        }
        std::vector<Item> pass;
        list_sorted(sorted, view, clip, pass);
        std::sort(pass.begin(), pass.end());
        for (const Item& item : pass) draw(item.tile);
        return any || !pass.empty();
      });
  if (drawn == detail::ScrollCache::Result::Redrawn) {
    c.layers = layers;
    ++pass_caches_drawn_;
  }
  return drawn != detail::ScrollCache::Result::NoTarget;
}

void MapScene::draw_silhouettes(int canvas_width, int canvas_height) {
  struct Region {
    PixelBox box;           ///< canvas pixels
    std::size_t first = 0;  ///< its pixels' start in `covered`
  };
  std::vector<Region> regions;
  // Per region, box-sized: where the silhouette shows, and where a character drawn later
  // covers the character (it never shows there).
  constexpr std::uint8_t kShows = 1;
  constexpr std::uint8_t kTakenBack = 2;
  std::vector<std::uint8_t> covered;
  std::vector<std::uint8_t> mine_opaque;  // the character's box: 1 where it is opaque
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const Item& c = items_[i];
    if (c.kind != kCharacter) continue;
    const PixelBox box = pixel_box(c.tile.dest, canvas_width, canvas_height);
    if (box.empty()) continue;
    const int bw = box.x1 - box.x0;
    const std::size_t first = covered.size();
    bool sized = false;
    bool any_cover = false;
    // What is drawn after it over each pixel: a tile shows the silhouette, a character takes
    // the pixel back for good. Only pixels some later tile reaches are looked at.
    for (std::size_t j = i + 1; j < items_.size(); ++j) {
      const TileDraw& t = items_[j].tile;
      const bool tile = items_[j].kind != kCharacter;
      const PixelBox o = pixel_box(t, canvas_width, canvas_height).within(box);
      if (o.empty()) continue;
      if (!sized) {
        // Once per character: where its own pixels are opaque.
        covered.resize(first + static_cast<std::size_t>(bw) * (box.y1 - box.y0), 0);
        const Alpha& a = alpha_of(c.tile.image);
        const Sampler mine(c.tile, a.alpha, a.width, a.height, box.x0, box.y0, box.x1, box.y1);
        mine_opaque.assign(covered.size() - first, 0);
        for (int y = box.y0; y < box.y1; ++y) {
          for (int x = box.x0; x < box.x1; ++x) {
            mine_opaque[static_cast<std::size_t>((y - box.y0) * bw + x - box.x0)] =
                mine.opaque(x, y) ? 1 : 0;
          }
        }
        sized = true;
      }
      const Sampler later(t, alpha_of(t.image).alpha, alpha_of(t.image).width,
                          alpha_of(t.image).height, o.x0, o.y0, o.x1, o.y1);
      for (int y = o.y0; y < o.y1; ++y) {
        for (int x = o.x0; x < o.x1; ++x) {
          const auto at = static_cast<std::size_t>((y - box.y0) * bw + x - box.x0);
          std::uint8_t& state = covered[first + at];
          if (state == kTakenBack || (tile && state == kShows) || !later.opaque(x, y)) continue;
          if (tile && mine_opaque[at] == 0) {
            state = kTakenBack;  // not the character's pixel: it never shows here
            continue;
          }
          state = tile ? kShows : kTakenBack;
          any_cover = any_cover || tile;
        }
      }
    }
    if (!any_cover) {
      covered.resize(first);
      continue;
    }
    regions.push_back(Region{box, first});
  }
  if (regions.empty()) return;

  // One image holds every silhouette of the frame, in rows; its size only grows, so that the
  // canvas writes the same image again, and only the rows used are cleared.
  int atlas_w = 512;
  for (const Region& r : regions) atlas_w = std::max(atlas_w, r.box.x1 - r.box.x0);
  std::vector<ScreenPos> places;
  int x = 0;
  int y = 0;
  int row_h = 0;
  for (const Region& r : regions) {
    const int w = r.box.x1 - r.box.x0;
    const int h = r.box.y1 - r.box.y0;
    if (x + w > atlas_w) {
      x = 0;
      y += row_h;
      row_h = 0;
    }
    places.push_back(ScreenPos{x, y});
    x += w;
    row_h = std::max(row_h, h);
  }
  const int atlas_h = y + row_h;
  int keep_w = std::max(silhouette_atlas_.width, atlas_w);
  int keep_h = std::max(silhouette_atlas_.height, 64);
  while (keep_h < atlas_h) keep_h *= 2;
  if (keep_w != silhouette_atlas_.width || keep_h != silhouette_atlas_.height) {
    silhouette_atlas_ = PixelBuffer(keep_w, keep_h);
  } else {
    std::fill_n(silhouette_atlas_.rgba.begin(),
                static_cast<std::size_t>(silhouette_rows_) * static_cast<std::size_t>(keep_w) * 4,
                std::uint8_t{0});
  }
  silhouette_rows_ = atlas_h;
  const double alpha = std::clamp(options_.silhouette_alpha, 0.0, 1.0);
  const Color colour{options_.silhouette_color.r, options_.silhouette_color.g,
                     options_.silhouette_color.b,
                     static_cast<std::uint8_t>(std::lround(alpha * 255))};
  for (std::size_t r = 0; r < regions.size(); ++r) {
    const PixelBox& box = regions[r].box;
    const int bw = box.x1 - box.x0;
    for (int py = box.y0; py < box.y1; ++py) {
      for (int px = box.x0; px < box.x1; ++px) {
        if (covered[regions[r].first +
                    static_cast<std::size_t>((py - box.y0) * bw + px - box.x0)] == kShows) {
          silhouette_atlas_.set(places[r].x + px - box.x0, places[r].y + py - box.y0, colour);
        }
      }
    }
  }
  silhouette_image_ = canvas_.image_from_pixels(silhouette_atlas_, silhouette_image_);
  if (silhouette_image_ < 0) return;
  for (std::size_t r = 0; r < regions.size(); ++r) {
    const PixelBox& box = regions[r].box;
    const int w = box.x1 - box.x0;
    const int h = box.y1 - box.y0;
    canvas_.draw_image_rect(silhouette_image_, Rect{places[r].x, places[r].y, w, h},
                            RectF{static_cast<double>(box.x0), static_cast<double>(box.y0),
                                  static_cast<double>(w), static_cast<double>(h)},
                            ImageFlip{}, 1.0);
  }
  silhouettes_drawn_ = regions.size();
}

void MapScene::draw_highlight(const PickResult& thing, Color colour) {
  if (!drawn_ || thing.kind == PickResult::Kind::Ground || colour.a == 0) return;
  // What the last draw drew for it: in the pass, or in a layer before or after it.
  std::optional<TileDraw> found;
  for (const Item& item : items_) {
    const bool match = thing.kind == PickResult::Kind::Character
                           ? item.kind == kCharacter && item.sequence == thing.character
                           : item.kind != kCharacter && picked(item.tile) == thing;
    if (match) found = item.tile;
  }
  if (!found && thing.kind != PickResult::Kind::Character) {
    const Rect whole{0, 0, drawn_size_.first, drawn_size_.second};
    std::vector<TileDraw> tiles;
    for (const std::vector<DrawnLayer>* leaves : {&below_leaves_, &above_leaves_}) {
      for (const DrawnLayer& leaf : *leaves) {
        if (leaf.layer != thing.layer) continue;
        tiles.clear();
        below_->list_tiles(*leaf.layer, view_, leaf.opacity, leaf.offset, whole, tiles, leaf.tint);
        for (const TileDraw& t : tiles) {
          if (picked(t) == thing) found = t;
        }
      }
    }
  }
  if (!found) return;
  const PixelBox box = pixel_box(*found, drawn_size_.first, drawn_size_.second);
  if (box.empty()) return;
  const Alpha& a = alpha_of(found->image);
  const Sampler opaque(*found, a.alpha, a.width, a.height, box.x0, box.y0, box.x1, box.y1);
  PixelBuffer pixels(box.x1 - box.x0, box.y1 - box.y0);
  bool any = false;
  for (int y = box.y0; y < box.y1; ++y) {
    for (int x = box.x0; x < box.x1; ++x) {
      if (!opaque.opaque(x, y)) continue;
      pixels.set(x - box.x0, y - box.y0, colour);
      any = true;
    }
  }
  if (!any) return;
  highlight_image_ = canvas_.image_from_pixels(pixels, highlight_image_);
  if (highlight_image_ < 0) return;
  RectF dest{static_cast<double>(box.x0), static_cast<double>(box.y0),
             static_cast<double>(pixels.width), static_cast<double>(pixels.height)};
  if (!zoomed_.active) {
    canvas_.draw_image_rect(highlight_image_, Rect{0, 0, pixels.width, pixels.height}, dest,
                            ImageFlip{}, 1.0);
    return;
  }
  // Scaled as the picture it lies on was.
  const double s = zoomed_.view.scale;
  dest = RectF{zoomed_.x + dest.x * s, zoomed_.y + dest.y * s, dest.w * s, dest.h * s};
  const SamplingWhileAlive linear(canvas_, Sampling::linear);
  canvas_.draw_image_rect(highlight_image_, Rect{0, 0, pixels.width, pixels.height}, dest,
                          ImageFlip{}, 1.0);
}

PickResult MapScene::pick(ScreenPos pixel, const PickFilter& filter) const {
  std::optional<PickResult> found;
  if (!zoomed_.active) {
    found = pick_drawn(pixel, filter);
  } else if (pixel.x >= 0 && pixel.y >= 0 && pixel.x < zoomed_.canvas_size.first &&
             pixel.y < zoomed_.canvas_size.second) {
    // The pixel of the unscaled picture that the canvas pixel's centre falls in.
    const double s = zoomed_.view.scale;
    found = pick_drawn(ScreenPos{static_cast<int>(std::floor((pixel.x + 0.5 - zoomed_.x) / s)),
                                 static_cast<int>(std::floor((pixel.y + 0.5 - zoomed_.y) / s))},
                       filter);
  }
  if (found) return *found;
  PickResult ground;
  ViewPlacement placement = (zoomed_.active ? zoomed_.view : view_).placement();
  if (!(placement.scale > 0) || !std::isfinite(placement.scale)) placement.scale = 1;
  ground.cell = map_.projection().viewed(placement).cell_at_pixel(pixel);
  return ground;
}

std::optional<PickResult> MapScene::pick_drawn(ScreenPos pixel, const PickFilter& filter) const {
  using Only = PickFilter::Only;
  const MapView& view = view_;
  const bool on_canvas =
      pixel.x >= 0 && pixel.y >= 0 && pixel.x < drawn_size_.first && pixel.y < drawn_size_.second;
  if (drawn_ && on_canvas && filter.only != Only::Ground && view.scale > 0 &&
      std::isfinite(view.scale)) {
    const auto looked_at = [&](const Layer* layer) {
      return filter.only == Only::Everything ||
             (filter.only == Only::Layer && filter.layer != nullptr &&
              holds_layer(*filter.layer, layer));
    };
    const Rect clip{pixel.x, pixel.y, 1, 1};
    std::vector<TileDraw> tiles;
    // Front to back: the layers after the pass, the pass, the layers before it.
    const auto in_layers = [&](const std::vector<DrawnLayer>& leaves) -> std::optional<PickResult> {
      for (auto leaf = leaves.rbegin(); leaf != leaves.rend(); ++leaf) {
        // An image layer's picture is a backdrop, not a thing to pick: the ground shows through.
        if (leaf->layer->image_layer() != nullptr || !looked_at(leaf->layer)) continue;
        tiles.clear();
        below_->list_tiles(*leaf->layer, view, leaf->opacity, leaf->offset, clip, tiles,
                           leaf->tint);
        for (auto t = tiles.rbegin(); t != tiles.rend(); ++t) {
          if (covers(*t, pixel.x, pixel.y)) return picked(*t);
        }
      }
      return std::nullopt;
    };
    if (auto found = in_layers(above_leaves_)) return *found;
    for (auto item = items_.rbegin(); item != items_.rend(); ++item) {
      const bool character = item->kind == kCharacter;
      if (character ? filter.only == Only::Layer || filter.only == Only::Ground
                    : !looked_at(item->tile.layer)) {
        continue;
      }
      if (!covers(item->tile, pixel.x, pixel.y)) continue;
      if (!character) return picked(item->tile);
      PickResult r;
      r.kind = PickResult::Kind::Character;
      r.character = item->sequence;
      r.cell = item->tile.cell;
      return r;
    }
    if (auto found = in_layers(below_leaves_)) return *found;
  }
  return std::nullopt;
}

}  // namespace durmalt::tiled
