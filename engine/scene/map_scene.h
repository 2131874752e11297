// A Tiled map and a game's characters drawn together in isometric depth order.
#pragma once

#include <durmalt/config.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "../image_canvas.h"
#include "../pixel_buffer.h"
#include "../tiled/tiled_map.h"
#include "../types.h"
#include "character.h"
#include "map_renderer.h"

namespace durmalt::tiled {

namespace detail {
class ZoomedCanvas;
}

/// How a MapScene draws.
struct DURMALT_SCENE_API SceneOptions {
  /// How the layers are drawn (see MapRendererOptions): with `cache_layers` the layers outside
  /// the sorted pass cost about a copy each per frame, which is what a window game wants; off
  /// (the default) they are drawn tile by tile, the exact picture MapRenderer draws.
  ///
  /// With `cache_layers`, the sorted pass's tiles are cached too, with the layers below them,
  /// when that gives the same picture: when every pixel of the images the sorted layers use is
  /// opaque or clear, the sorted layers are drawn at full opacity, no tile of the map is
  /// animated, and the canvas keeps targets. A frame is then one copy, the characters in view,
  /// and the tiles after each of them in the pass that reach it, drawn again over it. Otherwise
  /// every tile of the pass is drawn every frame.
  MapRendererOptions layers;
  /// Show the parts of a character that a sorted tile in front of it hides as a flat colour.
  bool silhouettes = true;
  /// The silhouette's colour (its alpha is not used) ...
  Color silhouette_color{70, 150, 255, 255};
  /// ... and its opacity, 0..1.
  double silhouette_alpha = 0.5;
};

/// What pick() found at a canvas pixel.
struct DURMALT_SCENE_API PickResult {
  /// The kinds of things a pixel can show.
  enum class Kind {
    Ground,     ///< nothing opaque: `cell` is the cell under the point
    Tile,       ///< a tile of a tile layer: `layer` and `cell`
    Object,     ///< a tile object: `layer` and `object` (`cell` is the cell it is sorted by)
    Character,  ///< a character: `character`
  };
  Kind kind = Kind::Ground;  ///< what was found
  /// Ground and Tile: the cell (for Ground negative or beyond the map outside it); Object: the
  /// cell it is sorted by; Character: the cell its foot point is on.
  CellPos cell;
  const Layer* layer = nullptr;       ///< Tile and Object: the layer; else null
  const MapObject* object = nullptr;  ///< Object: the object (its id is object->id); else null
  std::size_t character = 0;          ///< Character: its index in the last draw's characters
  /// Equal when every field is.
  friend bool operator==(const PickResult&, const PickResult&) = default;
};

/// Which of the things drawn pick() looks at; what it does not look at is as if not drawn:
///
///     scene.pick(pointer);                                         // the front-most thing
///     scene.pick(pointer, {PickFilter::Only::Ground});             // the cell under the pointer
///     scene.pick(pointer, {PickFilter::Only::Characters});         // also behind a wall
///     scene.pick(pointer, {PickFilter::Only::Layer, &map.layers[2]});  // that layer's tiles
struct DURMALT_SCENE_API PickFilter {
  /// The things looked at.
  enum class Only {
    Everything,  ///< characters, tiles and tile objects of every layer drawn
    /// Nothing drawn: the ground cell under the pixel (Kind::Ground), so that a pointer over the
    /// ground in front of a tall tile or a character still names the cell it is on.
    Ground,
    Characters,  ///< characters only: one behind a wall is found through it
    Layer,       ///< the tiles and tile objects of `layer` only (of every layer in a group)
  };
  Only only = Only::Everything;  ///< what is looked at
  /// For Only::Layer: a layer of the map drawn (a group stands for its layers); null finds
  /// nothing but the ground.
  const Layer* layer = nullptr;
};

/// Draws one Tiled map and a game's characters onto one canvas, in isometric depth order, and
/// tells what is drawn at a pixel.
///
/// Sorting: the tile and object layers whose boolean property `sorted` is true are drawn
/// together in one pass, at the place of the first of them that is drawn, with the characters:
/// back to front by depth, the sum of the column and row of a thing's place, in the units of
/// CellPosF (whole numbers are cell centres). A tile's place is its cell; a tile object's is
/// the cell it stands on, TiledMap::object_cell (the cell under its foot point, the point of
/// the object the map positions it by, taken half a map pixel up so that a foot point on the
/// bottom corner of a cell counts for that cell):
/// for an object wider than one cell placed the usual way (its foot at the bottom corner of
/// its footprint), that is its front-most cell. A character's place is its fractional
/// position, so its depth changes smoothly as it walks. Ties go to the smaller column, then
/// tiles before tile objects before characters, then the lower layer, then Tiled's order within
/// a layer (for characters their order in the span), so the order is the same from frame to
/// frame. Every other layer keeps Tiled's order and its place: those below the first sorted
/// layer are drawn before the pass, the others after it. Each tile keeps its layer's opacity
/// and offset; characters are drawn at their positions in map screen space (no layer offset).
/// A map without sorted layers (or whose sorted layers the filter leaves out) is drawn exactly
/// as MapRenderer draws it, with the characters over all of its layers in depth order.
///
/// Characters are drawn as Character::draw draws them (foot point on foot_point(position),
/// scale times the view's scale, flip, alpha) and with their tint as a colour modulation.
///
/// A view with MapView::smooth_zoom at a scale other than 1 (Camera::smooth_zoom) is drawn as
/// that view at scale 1 into a target image of the canvas, characters placed there to a fraction
/// of a pixel by linear sampling, and the target is then drawn onto the canvas scaled with
/// linear sampling; silhouettes and highlights are scaled with it, and pick() answers for the
/// pixel of that picture that the canvas pixel's centre falls in. On a canvas that keeps no
/// target that large, the view is drawn as without it.
///
/// Silhouettes (SceneOptions::silhouettes): where an opaque pixel of a character is covered by
/// an opaque pixel of a sorted tile or tile object drawn after it, and by no character drawn
/// after it, the pass ends by drawing that pixel in the silhouette colour. "Opaque" is the
/// picking threshold below. Silhouettes need a canvas that can read back its images and make
/// images from memory (ImageCanvas::read_image and image_from_pixels; every canvas of this
/// library can); others draw none.
///
/// The map and the canvas must outlive the scene, and the map must not change meanwhile.
class DURMALT_SCENE_API MapScene {
 public:
  /// Loads every tileset image into `canvas` (see MapRenderer) and reads back their pixels for
  /// picking and silhouettes. Throws the canvas's LoadError naming an image that cannot be
  /// loaded.
  MapScene(const TiledMap& map, ImageCanvas& canvas, SceneOptions options = {});
  ~MapScene();
  MapScene(const MapScene&) = delete;
  MapScene& operator=(const MapScene&) = delete;

  /// Draws the layers that `filter` lets through and `characters`, as `view` shows them, onto
  /// the canvas (over whatever is there already; with smooth zoom, the canvas itself and not a
  /// target the caller draws into). The characters' animation images must be
  /// loaded into this scene's canvas. pick() answers for this draw until the next one; the
  /// characters are not kept, only where they were drawn.
  void draw(const MapView& view, std::span<const Character> characters,
            const LayerFilter& filter = {});

  /// The front-most thing among those `filter` looks at that the last draw drew at canvas pixel
  /// `pixel` whose alpha there (the picture's alpha times its layer's opacity, or the
  /// character's alpha and tint's alpha) is at least 128: a character, a tile object or a tile,
  /// of any layer drawn. Silhouettes are not picked: where one shows, the tile covering the
  /// character is (with Only::Characters, the character). Where nothing opaque was drawn, for a
  /// pixel outside the canvas, before the first draw and with Only::Ground: the ground cell
  /// under the pixel's centre (Kind::Ground, cell_at), also outside the map.
  PickResult pick(ScreenPos pixel, const PickFilter& filter = {}) const;

  /// Lays `colour` over the picture of the thing `thing` names (a pick() result of the last
  /// draw: a tile, a tile object or a character) where that picture is opaque by picking's
  /// rule, blended at colour's alpha: a highlight of what the pointer is on, drawn after the
  /// scene, over what stands in front of it too. Nothing for Kind::Ground (CellMarker marks a
  /// cell), for a thing the last draw did not draw, or on a canvas that cannot make images.
  void draw_highlight(const PickResult& thing, Color colour);

  /// Whether `layer` is drawn in the sorted pass: its boolean property `sorted` is true.
  static bool is_sorted(const Layer& layer);

  /// The point of the map's screen space (see TiledMap) that a character standing at
  /// `position` has its foot on: the centre of the cell's diamond for whole numbers.
  PointF foot_point(CellPosF position) const;
  /// The inverse of foot_point: the fractional cell position under a point of screen space.
  CellPosF position_at(PointF screen) const;
  /// The cell under a point of screen space: position_at rounded to the nearest cell (as
  /// Character::cell rounds), held within int's range; outside the map it is negative or beyond
  /// the map's size.
  CellPos cell_at(PointF screen) const;

  /// Number of tiles and characters in the last draw's sorted pass (with the pass's cache,
  /// most tiles come from the cache), for tests and measuring.
  std::size_t sorted_drawn() const { return sorted_drawn_; }
  /// Number of characters the last draw drew a silhouette of.
  std::size_t silhouettes_drawn() const { return silhouettes_drawn_; }
  /// Number of times the sorted pass's cache was drawn (see SceneOptions::layers), for tests
  /// and measuring.
  std::size_t pass_caches_drawn() const { return pass_caches_drawn_; }

 private:
  /// One thing of the sorted pass.
  struct Item;
  /// The cache of the layers below and the pass's tiles, and the layers it holds.
  struct PassCache;
  /// The alpha of an image's pixels, read back from the canvas.
  struct Alpha {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> alpha;  ///< row by row; empty when the image cannot be read
    bool read = false;                ///< read_image was asked
  };

  /// What the last draw did with smooth zoom.
  struct Zoomed {
    bool active = false;  ///< the last draw drew through the zoom target
    MapView view;         ///< the view it was asked for
    double x = 0;         ///< where the zoom target's top-left corner landed on the canvas
    double y = 0;
    std::pair<int, int> canvas_size;  ///< the canvas's size
  };

  /// draw without smooth zoom.
  void draw_view(const MapView& view, std::span<const Character> characters,
                 const LayerFilter& filter);
  /// draw with smooth zoom; false when the canvas keeps no target of the size, and nothing was
  /// drawn.
  bool draw_zoomed(const MapView& view, std::span<const Character> characters,
                   const LayerFilter& filter);
  /// What the last draw drew at pixel `pixel` of what it drew into (the canvas, or the zoom
  /// target), as pick answers it; nothing where it drew nothing `filter` looks at.
  std::optional<PickResult> pick_drawn(ScreenPos pixel, const PickFilter& filter) const;
  /// Appends the tiles of the sorted layers `sorted` that reach `clip` (canvas pixels) as items.
  void list_sorted(const std::vector<DrawnLayer>& sorted, const MapView& view, const Rect& clip,
                   std::vector<Item>& out);
  /// Draws one item of the pass onto the canvas.
  void draw_item(const Item& item);
  /// Whether the pass's tiles go in a cache (see draw).
  bool use_pass_cache(const std::vector<DrawnLayer>& sorted) const;
  /// Draws the layers below and the pass's tiles through the cache; false when the canvas
  /// keeps no target of the size, and nothing was drawn.
  bool draw_pass_cache(const MapView& view, const std::vector<DrawnLayer>& sorted, int cw, int ch);
  /// Reads back the alpha of `image` once.
  void learn_alpha(ImageId image);
  /// What is known of `image`'s alpha (nothing for a handle never read).
  const Alpha& alpha_of(ImageId image) const;
  /// The alpha of `image`'s pixel (x, y) times `opacity`, compared with the threshold.
  bool opaque_at(ImageId image, int x, int y, double opacity) const;
  /// Whether `tile` draws an opaque pixel on canvas pixel (px, py).
  bool covers(const TileDraw& tile, int px, int py) const;
  /// What a tile or tile object of `tile` is, as pick answers it.
  PickResult picked(const TileDraw& tile) const;
  /// The cell a tile object is sorted by.
  CellPos object_cell(const MapObject& object) const;
  /// Draws the silhouettes of the characters of items_ (the pass just drawn).
  void draw_silhouettes(int canvas_width, int canvas_height);

  const TiledMap& map_;
  /// The canvas drawn onto, in front of which the zoom target can stand (see draw_zoomed).
  std::unique_ptr<detail::ZoomedCanvas> front_;
  ImageCanvas& canvas_;  ///< *front_: everything is drawn through it
  SceneOptions options_;
  std::unique_ptr<MapRenderer> below_;    ///< draws the layers before the pass; lists tiles
  std::unique_ptr<MapRenderer> above_;    ///< draws the layers after the pass
  std::vector<Item> items_;               ///< the last draw's sorted pass, in drawing order
  std::vector<DrawnLayer> below_leaves_;  ///< the last draw's layers before the pass ...
  std::vector<DrawnLayer> above_leaves_;  ///< ... and after it
  MapView view_;                          ///< the last draw's view
  bool drawn_ = false;                    ///< a draw happened
  std::pair<int, int> drawn_size_;        ///< the canvas's size at the last draw
  std::vector<Alpha> alphas_;             ///< by ImageId
  ImageId silhouette_image_ = -1;         ///< the image the silhouettes are drawn from
  ImageId highlight_image_ = -1;          ///< the image draw_highlight draws from
  PixelBuffer silhouette_atlas_;          ///< its pixels, kept from frame to frame
  int silhouette_rows_ = 0;               ///< the rows of silhouette_atlas_ the last draw used
  std::unique_ptr<PassCache> pass_cache_;
  bool sharp_sorted_ = false;  ///< the sorted layers' images are opaque or clear everywhere
  bool animated_ = false;      ///< some tile of the map is animated
  std::size_t sorted_drawn_ = 0;
  std::size_t silhouettes_drawn_ = 0;
  std::size_t pass_caches_drawn_ = 0;
  Zoomed zoomed_;                  ///< the last draw's smooth zoom
  bool smoothing_ = false;         ///< drawing into the zoom target now
  ImageId zoom_target_ = -1;       ///< the target a smooth zoom draws into, or -1
  std::pair<int, int> zoom_size_;  ///< its size
};

}  // namespace durmalt::tiled
