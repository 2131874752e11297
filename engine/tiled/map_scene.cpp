#include "tiled/map_scene.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <tuple>
#include <utility>

namespace durmalt::tiled {

/// One thing of the sorted pass: a tile (cell or tile object) or a character, with its key.
struct MapScene::Item {
  double depth = 0;          ///< column + row of its place (CellPosF units)
  double column = 0;         ///< the column of its place
  int kind = 0;              ///< 0 cell, 1 tile object, 2 character
  int layer_order = 0;       ///< the layer's place among the map's leaves; characters after all
  std::size_t sequence = 0;  ///< Tiled's order within the layer, or the character's index
  TileDraw tile;             ///< what is drawn (for a character: its frame; layer null)
  Color tint{255, 255, 255, 255};  ///< characters: their tint

  bool operator<(const Item& o) const {
    return std::tie(depth, column, kind, layer_order, sequence) <
           std::tie(o.depth, o.column, o.kind, o.layer_order, o.sequence);
  }
};

namespace {

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

/// A tile or object layer that a draw draws, with what its groups give it.
struct Leaf {
  const Layer* layer = nullptr;
  double opacity = 1;
  PointF offset;
  int order = 0;  ///< its place among all of the map's leaves
};

/// The leaves that `filter` lets through, in drawing order, as MapRenderer chooses them.
std::vector<Leaf> drawn_leaves(const TiledMap& map, const LayerFilter& filter) {
  std::vector<Leaf> out;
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
        if (!visible || opacity <= 0 || contains(filter.hidden, layer.name) ||
            (!filter.shown.empty() && !contains(filter.shown, layer.name))) {
          return;
        }
        if (layer.tile_layer() != nullptr || layer.object_layer() != nullptr) {
          out.push_back(Leaf{&layer, opacity, offset, mine});
        }
      };
  for (const Layer& layer : map.layers) walk(layer, true, 1.0, PointF{0, 0});
  return out;
}

int floor_to_int(double v) {
  if (!(v == v)) return 0;
  return static_cast<int>(std::clamp(std::floor(v), -2147483648.0, 2147483647.0));
}

}  // namespace

MapScene::MapScene(const TiledMap& map, ImageCanvas& canvas, SceneOptions options)
    : map_(map), canvas_(canvas), options_(options) {
  below_ = std::make_unique<MapRenderer>(map, canvas, options_.layers);
  above_ = std::make_unique<MapRenderer>(map, canvas, options_.layers);
}

MapScene::~MapScene() = default;

bool MapScene::is_sorted(const Layer& layer) {
  return bool_property(layer.properties, "sorted").value_or(false);
}

PointF MapScene::foot_point(CellPosF position) const {
  // CellPosF's whole numbers are cell centres; the map's cell coordinates put them on corners.
  return map_.cell_to_screen(PointF{position.x + 0.5, position.y + 0.5});
}

CellPosF MapScene::position_at(PointF screen) const {
  const double half_w = map_.tile_width / 2.0;
  const double half_h = map_.tile_height / 2.0;
  const double d = (screen.x - map_.height * half_w) / half_w;  // x - y
  const double s = screen.y / half_h;                           // x + y
  return CellPosF{(s + d) / 2 - 0.5, (s - d) / 2 - 0.5};
}

CellPos MapScene::cell_at(PointF screen) const {
  const CellPosF p = position_at(screen);
  return CellPos{floor_to_int(p.x + 0.5), floor_to_int(p.y + 0.5)};
}

void MapScene::draw(const MapView& view, std::span<const Character> characters,
                    const LayerFilter& filter) {
  items_.clear();
  sorted_drawn_ = 0;
  if (!(view.scale > 0) || !std::isfinite(view.scale)) return;
  const auto [cw, ch] = canvas_.canvas_size();
  const std::vector<Leaf> leaves = drawn_leaves(map_, filter);
  const auto first_sorted =
      std::find_if(leaves.begin(), leaves.end(), [](const Leaf& l) { return is_sorted(*l.layer); });
  std::vector<const Layer*> below;
  std::vector<const Layer*> above;
  std::vector<Leaf> sorted;
  for (auto it = leaves.begin(); it != leaves.end(); ++it) {
    if (it < first_sorted) {
      below.push_back(it->layer);
    } else if (is_sorted(*it->layer)) {
      sorted.push_back(*it);
    } else {
      above.push_back(it->layer);
    }
  }
  // The renderers draw exactly the layers chosen here; their filters stay the same from frame
  // to frame while the choice does, so their caches last.
  below_->draw_layers(view, below);

  const Rect whole{0, 0, cw, ch};
  std::vector<TileDraw> tiles;
  for (const Leaf& leaf : sorted) {
    tiles.clear();
    below_->list_tiles(*leaf.layer, view, leaf.opacity, leaf.offset, whole, tiles);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
      Item item;
      item.tile = tiles[i];
      item.layer_order = leaf.order;
      item.sequence = i;
      if (item.tile.object == nullptr) {
        item.kind = 0;
        item.depth = static_cast<double>(item.tile.cell.x) + item.tile.cell.y;
        item.column = item.tile.cell.x;
      } else {
        // The cell under the foot point, half a map pixel up.
        const PointF foot = map_.object_screen_position(*item.tile.object);
        const CellPos cell = cell_at(PointF{foot.x, foot.y - 0.5});
        item.kind = 1;
        item.tile.cell = cell;
        item.depth = static_cast<double>(cell.x) + cell.y;
        item.column = cell.x;
      }
      items_.push_back(item);
    }
  }
  for (std::size_t i = 0; i < characters.size(); ++i) {
    const Character& c = characters[i];
    const SpriteAnimation* shown = c.animation();
    if (shown == nullptr || shown->frames.empty()) continue;
    const Rect& source = shown->frames[static_cast<std::size_t>(c.frame())].source;
    const double s = c.scale * view.scale;
    if (source.w <= 0 || source.h <= 0 || !(s > 0) || !std::isfinite(s)) continue;
    const double opacity = c.alpha > 0 ? std::min(c.alpha, 1.0) : 0.0;  // NaN too gives 0
    if (opacity <= 0) continue;
    const PointF foot = foot_point(c.position);
    const double foot_x = (foot.x - view.origin.x) * view.scale + view.origin_pixel.x;
    const double foot_y = (foot.y - view.origin.y) * view.scale + view.origin_pixel.y;
    // Mirrored, the anchor's column is counted from the frame's right edge, as Character::draw.
    const double anchor_x = c.flip ? source.w - shown->anchor.x : shown->anchor.x;
    const RectF dest{foot_x - anchor_x * s, foot_y - shown->anchor.y * s, source.w * s,
                     source.h * s};
    if (!std::isfinite(dest.x) || !std::isfinite(dest.y) || dest.x >= cw || dest.y >= ch ||
        dest.x + dest.w <= 0 || dest.y + dest.h <= 0) {
      continue;
    }
    Item item;
    item.kind = 2;
    item.depth = c.position.x + c.position.y;
    item.column = c.position.x;
    item.layer_order = std::numeric_limits<int>::max();
    item.sequence = i;
    item.tile.image = shown->image;
    item.tile.source = source;
    item.tile.dest = dest;
    item.tile.flip = ImageFlip{c.flip, false, false};
    item.tile.opacity = opacity;
    item.tile.cell = c.cell();
    item.tint = c.tint;
    items_.push_back(item);
  }
  std::sort(items_.begin(), items_.end());
  for (const Item& item : items_) {
    const TileDraw& t = item.tile;
    canvas_.draw_image_rect(t.image, t.source, t.dest, t.flip, t.opacity);
  }
  sorted_drawn_ = items_.size();

  if (!above.empty()) above_->draw_layers(view, above);
}

}  // namespace durmalt::tiled
