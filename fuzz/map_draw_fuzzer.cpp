// Fuzzes loading AND drawing a Tiled map: the bytes are a TMX or TMJ map (chosen by content as
// load_tiled_map chooses), read as if it were a file of tests/maps (so it can name the tilesets
// and pictures there), then drawn in software onto a 64 x 64 canvas by MapRenderer, listed
// tile by tile, and drawn and picked by MapScene, from several views:
//  - the whole picture fitted into the canvas;
//  - scale 1 at the top-left corner of the map's bounds;
//  - scale 1 around the picture's centre, at a late animation time;
//  - the view the map's own properties ask for, so that the fuzzer can vary it: `view_x`,
//    `view_y` (the origin, map pixels), `view_scale` (held within 1/64 .. 16 so that a view
//    shows a bounded part of any map), `view_time` (ms) and `view_pixel_x`, `view_pixel_y`
//    (MapView::origin_pixel, held within +-2^20).
// An accepted map must keep the model's promises (tiled_check.h) and draw without a crash or
// undefined behaviour; a refusal must be one line naming its file.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scene/map_renderer.h"
#include "scene/map_scene.h"
#include "sdl2_utils/image_drawing.h"
#include "tiled_check.h"

namespace {

using namespace durmalt::tiled;

constexpr int kCanvas = 64;

/// `value`, or `fallback` when it is not a finite number, held within lo .. hi.
double held(std::optional<double> value, double fallback, double lo, double hi) {
  const double v = value && std::isfinite(*value) ? *value : fallback;
  return std::clamp(v, lo, hi);
}

std::vector<MapView> views_of(const TiledMap& map) {
  std::vector<MapView> views;
  const MapBounds b = picture_bounds(map);
  const double w = b.right - b.left;
  const double h = b.bottom - b.top;
  MapView fitted;
  fitted.origin = {b.left, b.top};
  fitted.scale = held(kCanvas / std::max(w, h), 1, 1.0 / 64, 16);
  views.push_back(fitted);
  const MapBounds all = map_bounds(map);
  MapView corner;
  corner.origin = {all.left, all.top};
  views.push_back(corner);
  MapView centre;
  centre.origin = {b.left + w / 2 - kCanvas / 2.0, b.top + h / 2 - kCanvas / 2.0};
  centre.time_ms = 123456789;
  views.push_back(centre);
  MapView asked;
  asked.origin = {held(float_property(map.properties, "view_x"), b.left, -1e15, 1e15),
                  held(float_property(map.properties, "view_y"), b.top, -1e15, 1e15)};
  asked.scale = held(float_property(map.properties, "view_scale"), 1, 1.0 / 64, 16);
  asked.time_ms = int_property(map.properties, "view_time").value_or(0);
  constexpr double kPixels = 1 << 20;
  asked.origin_pixel = {
      static_cast<int>(held(float_property(map.properties, "view_pixel_x"), 0, -kPixels, kPixels)),
      static_cast<int>(held(float_property(map.properties, "view_pixel_y"), 0, -kPixels, kPixels))};
  views.push_back(asked);
  return views;
}

void draw(const TiledMap& map) {
  durmalt::PixelCanvas canvas(kCanvas, kCanvas);
  MapRenderer renderer(map, canvas);
  MapScene scene(map, canvas);
  const std::vector<const Layer*> leaves = map.leaf_layers();
  const bool sorted = std::any_of(leaves.begin(), leaves.end(),
                                  [](const Layer* l) { return MapScene::is_sorted(*l); });
  std::vector<TileDraw> listed;
  for (const MapView& view : views_of(map)) {
    canvas.clear();
    renderer.draw(view);
    const std::vector<std::uint8_t> drawn = canvas.pixels().rgba;
    for (const Layer* layer : leaves) {
      listed.clear();
      renderer.list_tiles(*layer, view, layer->effective_opacity, layer->effective_offset,
                          durmalt::Rect{0, 0, kCanvas, kCanvas}, listed);
      for (const TileDraw& tile : listed) {
        // A turned tile object reaches the clip by its turned rectangle.
        const durmalt::Rect turned =
            durmalt::turned_cover(tile.dest, tile.turn, durmalt::Rect{0, 0, kCanvas, kCanvas});
        fuzz::check(tile.turn.turned()
                        ? turned.w > 0 && turned.h > 0
                        : tile.dest.x < kCanvas && tile.dest.y < kCanvas &&
                              tile.dest.x + tile.dest.w > 0 && tile.dest.y + tile.dest.h > 0,
                    "a listed tile reaches the clip");
      }
    }
    canvas.clear();
    scene.draw(view, {});
    fuzz::check(sorted || canvas.pixels().rgba == drawn,
                "a scene without sorted layers draws what the renderer draws");
    for (const int p : {0, kCanvas / 2, kCanvas - 1}) (void)scene.pick({p, p});
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  const bool json = first != std::string_view::npos && text[first] == '{';
  const std::string path = std::string(DURMALT_FUZZ_MAPS_DIR) + (json ? "/fuzz.tmj" : "/fuzz.tmx");
  std::optional<TiledMap> map;
  try {
    map = json ? detail::parse_tmj_text(text, path) : detail::parse_tmx_text(text, path);
  } catch (const durmalt::LoadError& error) {
    fuzz::check_tiled_error(error);
    return 0;
  }
  fuzz::check_map(*map);
  try {
    draw(*map);
  } catch (const durmalt::LoadError& error) {
    fuzz::check_tiled_error(error);  // a picture that cannot be loaded
  }
  return 0;
}
