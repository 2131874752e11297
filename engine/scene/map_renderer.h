// Drawing a Tiled isometric map onto an ImageCanvas the way Tiled draws it.
#pragma once

#include <durmalt/config.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "../image_canvas.h"
#include "../pixel_buffer.h"
#include "../tiled/tiled_map.h"

namespace durmalt::tiled {

/// What part of a map is drawn, how large, and when.
struct DURMALT_SCENE_API MapView {
  /// The point of the map's screen space (see TiledMap, before layer offsets) that lands on the
  /// canvas's top-left corner, in unscaled map pixels.
  PointF origin;
  /// Canvas pixels per map pixel, > 0.
  double scale = 1;
  /// Milliseconds since the animations started: each animated tile shows its frame for it.
  std::int64_t time_ms = 0;
  /// The canvas pixel that `origin` lands on's top-left corner; (0, 0) by default. A picture
  /// larger than its canvas is drawn in parts by moving this by whole pixels, which gives each
  /// part exactly the pixels it has in the whole picture (moving `origin` may round otherwise).
  ScreenPos origin_pixel{0, 0};
  /// Draw a scaled view with linear filtering instead of nearest-pixel sampling (see
  /// Camera::smooth_zoom): MapScene does, MapRenderer (Tiled's exact picture) always samples
  /// nearest. Nothing changes at scale 1.
  bool smooth_zoom = false;

  /// Where the view puts the map, for Projection::viewed (the time left out).
  ViewPlacement placement() const { return ViewPlacement{origin, scale, origin_pixel}; }
};

/// Which layers are drawn. By default the layers that are visible (with all their groups). The
/// names are those of tile, object and image layers, as Tiled's rasterizer takes them: a group's
/// name chooses nothing, and letters match whatever their case ("Trees" chooses "trees"; only
/// A to Z, other characters as written).
struct DURMALT_SCENE_API LayerFilter {
  /// Draw hidden layers (and those of hidden groups) too: only `hidden` and `shown` then decide.
  bool ignore_visibility = false;
  /// Names of layers not to draw.
  std::vector<std::string> hidden;
  /// When not empty, only the layers of these names are drawn.
  std::vector<std::string> shown;
};

/// A rectangle of the map's screen space in map pixels.
struct DURMALT_SCENE_API MapBounds {
  double left = 0;    ///< smallest x
  double top = 0;     ///< smallest y
  double right = 0;   ///< largest x
  double bottom = 0;  ///< largest y
};

/// The rectangle of screen space that a picture of the whole map shows, framed as Tiled's
/// rasterizer frames it (durmalt_render draws this): map_bounds for a finite map. For an infinite
/// map, Tiled keeps cells in blocks of 16 x 16 aligned on multiples of 16 and frames the blocks
/// that hold a tile (in any tile layer, hidden or not): with the blocks spanning columns x0 .. x1
/// and rows y0 .. y1, the frame is (x1 - x0 + y1 - y0) * tile_width / 2 by (x1 - x0 + y1 - y0)
/// * tile_height / 2 with its top-left corner at (x0 + y0) * (tile_width / 2, tile_height / 2).
/// That corner is not the blocks' leftmost point, so cells near the frame's left or right edge
/// can fall outside it, as they do in Tiled's picture. Without any tile, one cell's size at
/// (0, 0). Widened by each tile, object and image layer's offset like map_bounds.
DURMALT_SCENE_API MapBounds picture_bounds(const TiledMap& map);

/// picture_bounds before the layers' offsets widen it: the map's own rectangle, which Tiled's
/// rasterizer fits into the square its --size asks for (durmalt_render --size). A finite map's
/// grid ((width + height) half cells each way when isometric, the staggered grid's frame when
/// staggered); an infinite map's frame of blocks.
DURMALT_SCENE_API MapBounds picture_frame(const TiledMap& map);

/// The rectangle of screen space that holds the map: every cell's diamond (a finite map's whole
/// grid, an infinite map's chunks), widened by each tile, object and image layer's offset.
DURMALT_SCENE_API MapBounds map_bounds(const TiledMap& map);

/// One tile as MapRenderer::draw draws it onto the canvas (see MapRenderer::list_tiles); an
/// image layer's picture (each copy of a repeated one) is listed as a tile too.
struct DURMALT_SCENE_API TileDraw {
  ImageId image = -1;  ///< the image drawn from
  Rect source;         ///< the part of it, image pixels
  RectF dest;          ///< where on the canvas, canvas pixels
  ImageFlip flip;      ///< how it is mirrored
  /// The layer's opacity (its groups' included) times its tint's alpha over 255.
  double opacity = 1;
  /// The red, green and blue of the layer's tint (its groups' included; alpha 255): drawn with
  /// ImageCanvas::draw_tinted_image_rect unless white.
  Color tint{255, 255, 255, 255};
  const Layer* layer = nullptr;       ///< the tile, object or image layer
  const MapObject* object = nullptr;  ///< a tile object: the object; a cell: null
  /// A cell: its cell (the projection's: on a staggered map, Projection::layer_cell gives the
  /// layer's column and row); a tile object or an image layer: (0, 0).
  CellPos cell;
  /// A tile object's rotation: the picture over `dest` turned about the object's position
  /// (canvas pixels); none for cells and image layers.
  ImageTurn turn;
};

/// A tile, object or image layer as a draw draws it: with the opacity, offset and tint its
/// groups give it.
struct DURMALT_SCENE_API DrawnLayer {
  const Layer* layer = nullptr;    ///< the tile, object or image layer
  double opacity = 1;              ///< its opacity times its groups'
  PointF offset;                   ///< its offset plus its groups'
  int order = 0;                   ///< its place among all of the map's layers that are not groups
  Color tint{255, 255, 255, 255};  ///< its tint times its groups' (see Layer::effective_tint)
};

namespace detail {
struct DrawArea;
}

/// How a MapRenderer draws.
struct DURMALT_SCENE_API MapRendererOptions {
  /// Keep the layers' picture in target images of the canvas (see ImageCanvas::create_target):
  /// consecutive layers without animated tiles share one, each layer with animated tiles has
  /// its own. A cache is drawn again only when the view leaves what it holds or moves by a
  /// fraction of a pixel, or the scale, the canvas's size, the layer filter or (for a layer
  /// with animated tiles) a frame shown changes; any other draw is one copy per cache, so a
  /// still or scrolling view costs about what a window-sized copy does. The picture is the
  /// uncached one (see ImageCanvas on partly transparent pixels). Off (the default), and on a
  /// canvas that keeps no targets, every draw draws every tile that reaches the canvas: the
  /// way to put other pictures (entities) between the tiles.
  bool cache_layers = false;
  /// How far beyond the canvas a cache reaches on every side, in canvas pixels (>= 0): a
  /// scrolling view draws its caches again after moving this far.
  int cache_margin = 128;
};

/// Draws one map onto one canvas. Construction loads every tileset image into the canvas; the
/// map and the canvas must outlive the renderer and the map must not change meanwhile.
///
/// Drawing follows Tiled: layers bottom first, each with its opacity, offset and tint combined
/// through its groups (a tint multiplies red, green and blue, its alpha the opacity); an image
/// layer's picture with its top-left corner at the layer's offset, repeated across the whole
/// canvas along x and/or y when the layer says so; a tile layer's cells in rows of the screen, top
/// to bottom and left to right within a row (x + y ascending, then x ascending; on a staggered map
/// the layer's rows top to bottom, each left to right, a row of staggered columns its upper,
/// unshifted columns first); each tile's
/// bottom-left corner at the bottom-left corner of its cell's diamond's bounding box, moved by the
/// tileset's tile offset; flips; the animation frame of the view's time; tile objects (their bottom
/// centre at the object's position, on a staggered map their bottom-left corner, unless the
/// tileset says otherwise; stretched to the object's size), in the layer's draw order, turned by
/// their rotation about their position. Other objects (shapes, texts) are data for the game and
/// are not drawn. Layers' parallax factors are not applied.
///
/// A turned tile object is drawn from a picture of it made in memory (ImageCanvas::read_image
/// and image_from_pixels; on a canvas without them it is not drawn), one per object, made again
/// only when the object is drawn otherwise than the last time (another scale, animation frame,
/// fraction of a pixel, or part of it cut by the canvas's edge): a still or scrolling view
/// makes none.
///
/// Only the cells and objects whose pictures can reach the canvas are looked at, so a frame
/// costs what the canvas shows, whatever the map's size; with MapRendererOptions::cache_layers,
/// most draws cost a copy per cache.
class DURMALT_SCENE_API MapRenderer {
 public:
  /// Loads the images of every tileset (and every tile of an image collection) and of every
  /// image layer into `canvas`, keyed by their "trans" colour. Throws the canvas's LoadError naming
  /// an image that cannot be loaded.
  MapRenderer(const TiledMap& map, ImageCanvas& canvas, MapRendererOptions options = {});
  /// Releases the caches' target images.
  ~MapRenderer();
  MapRenderer(const MapRenderer&) = delete;
  MapRenderer& operator=(const MapRenderer&) = delete;

  /// Draws the layers that `filter` lets through, as `view` shows them, onto the canvas (over
  /// whatever is there already).
  void draw(const MapView& view, const LayerFilter& filter = {});

  /// Draws exactly the tile, object and image layers `layers` of the map (in the map's order, with
  /// what their groups give them, visible or not) as draw does: for choosing among layers that
  /// share a name. With caching, the caches last while the same layers are drawn.
  void draw_layers(const MapView& view, const std::vector<const Layer*>& layers);

  /// Lists instead of drawing: appends to `out` the tiles of the tile, object or image layer
  /// `layer` that draw(view) would draw with a pixel inside `clip` (canvas pixels), in the order
  /// it would draw them, for the layer drawn at `opacity`, shifted by `offset` and tinted by
  /// `tint` (what it and its groups give it; see Layer's effective_ fields and DrawnLayer).
  /// Nothing for a group or an empty clip. Does not change what tiles_drawn() and
  /// cells_looked_at() answer.
  void list_tiles(const Layer& layer, const MapView& view, double opacity, PointF offset,
                  const Rect& clip, std::vector<TileDraw>& out,
                  Color tint = Color{255, 255, 255, 255});

  /// Draws one tile that list_tiles gave (moved as the caller likes) onto what the canvas draws
  /// into now, as draw would: tinted unless its tint is white, a turned tile object through its
  /// picture in memory, of which only the pixels inside `clip` (the canvas pixels worth drawing)
  /// are made.
  void draw_tile(const TileDraw& tile, const Rect& clip);

  /// The handles of every image the renderer loaded into the canvas (tileset images, the tiles
  /// of image collections and image layers' pictures).
  std::vector<ImageId> images() const;
  /// The handles of the images of `set`, a tileset of the map.
  std::vector<ImageId> images_of(const Tileset& set) const;

  /// Number of tiles drawn by the last draw (cells and tile objects, onto the canvas or into its
  /// caches), for tests and measuring.
  std::size_t tiles_drawn() const { return tiles_drawn_; }
  /// Number of cells the last draw looked at (drawn or not), for tests and measuring.
  std::size_t cells_looked_at() const { return cells_looked_at_; }
  /// Number of caches the last draw drew again (0 without caching), for tests and measuring.
  std::size_t caches_redrawn() const { return caches_redrawn_; }

 private:
  /// A tile whose animation changes the picture: its tileset and local id.
  struct AnimatedTile {
    const Tileset* set = nullptr;
    int id = 0;
    friend bool operator==(const AnimatedTile&, const AnimatedTile&) = default;
  };
  /// Layers drawn together into one cache, and the cache.
  struct CacheRun;
  struct SetImages {
    ImageId image = -1;                ///< the tileset's image; -1 for an image collection
    std::vector<ImageId> tile_images;  ///< by position in Tileset::tiles (collections)
    /// How far a tile of the set can reach beyond its cell, map pixels (a double: a tile offset
    /// near int's limits reaches beyond them).
    double reach_left = 0;
    double reach_right = 0;
    double reach_up = 0;
    double reach_down = 0;
  };
  struct ObjectOrder {
    const Layer* layer = nullptr;
    std::vector<const MapObject*> objects;  ///< tile objects in drawing order
  };

  /// A turned tile object's picture made in memory, and what it was made for: every field
  /// but the image relative to the pixel the dest's top-left corner lies in, so that the
  /// picture serves again after whole-pixel moves.
  struct TurnedPicture {
    ImageId source_image = -1;
    Rect source;
    ImageFlip flip;
    double degrees = 0;
    RectF dest;
    PointF pivot;
    RectF box;  ///< the pixels the picture holds
    ImageId image = -1;
    bool same_as(const TurnedPicture& o) const {
      return source_image == o.source_image && source == o.source && flip == o.flip &&
             degrees == o.degrees && dest == o.dest && pivot == o.pivot && box == o.box;
    }
  };

  /// Draws a turned tile object's picture, made or made again as needed.
  void draw_turned(const TileDraw& tile, const Rect& clip);

  /// Called for each tile a walk finds, in drawing order.
  using TileVisit = std::function<void(const TileDraw&)>;

  /// Draws the layers `filter` lets through, leaving out the very layers `hidden`.
  void draw_chosen(const MapView& view, const LayerFilter& filter,
                   const std::vector<const Layer*>& hidden);
  /// Draws through the caches, making and filling them where needed.
  void draw_cached(const MapView& view, const LayerFilter& filter,
                   const std::vector<const Layer*>& hidden, const detail::DrawArea& area);
  /// Splits the layers that `filter` lets through, but `hidden`, into runs_; a layer that can
  /// draw nothing (no tile in its cells, no tile object) has no run.
  void plan_runs(const LayerFilter& filter, const std::vector<const Layer*>& hidden);
  /// The animated tiles that `layer`'s cells or tile objects show.
  std::vector<AnimatedTile> animated_tiles_of(const Layer& layer) const;
  /// Whether `layer` has a tile to draw anywhere.
  bool holds_tiles(const Layer& layer) const;
  /// Draws `layer` onto what the canvas draws into, `area`; true when a tile was drawn.
  bool draw_layer(const DrawnLayer& layer, const MapView& view, const detail::DrawArea& area);
  /// The one walk over a tile, object or image layer drawn at `opacity`, shifted by `offset`,
  /// tinted by `tint`: calls `visit` for each tile (or copy of the picture) that reaches `area`,
  /// in drawing order, with where it lands in the area. Returns the number of cells looked at.
  std::size_t walk(const Layer& layer, const MapView& view, double opacity, PointF offset,
                   Color tint, const detail::DrawArea& area, const TileVisit& visit) const;
  std::size_t walk_cells(const TileLayer& layer, const MapView& view, PointF offset,
                         const detail::DrawArea& area, TileDraw& tile,
                         const TileVisit& visit) const;
  /// walk_cells on a staggered map: the cells in Tiled's order, row by row (see the class).
  std::size_t walk_staggered_cells(const TileLayer& layer, const MapView& view, PointF offset,
                                   const detail::DrawArea& area, TileDraw& tile,
                                   const TileVisit& visit) const;
  /// How far any tile of the map can reach beyond its cell's diamond's top corner (see
  /// SetImages), over every tileset.
  struct Reach {
    double left = 0;
    double right = 0;
    double up = 0;
    double down = 0;
  };
  Reach reach() const;
  void walk_objects(const Layer& layer, const MapView& view, PointF offset,
                    const detail::DrawArea& area, TileDraw& tile, const TileVisit& visit) const;
  void walk_picture(const Layer& layer, const MapView& view, PointF offset,
                    const detail::DrawArea& area, TileDraw& tile, const TileVisit& visit) const;
  /// The image loaded for image layer `layer`, or -1.
  ImageId picture_of(const Layer& layer) const;
  /// Fills in `tile` (image, source, dest, flip) for the tile of `gid` with its bottom-left
  /// corner at screen point (left, bottom), scaled to w x h map pixels (0: the tile's own
  /// size); false when it draws nothing in `area`.
  bool place_gid(std::uint32_t gid, double left, double bottom, double w, double h,
                 const MapView& view, const detail::DrawArea& area, TileDraw& tile) const;

  const TiledMap& map_;
  ImageCanvas& canvas_;
  MapRendererOptions options_;
  std::vector<std::uint32_t> animated_gids_;  ///< GIDs (no flags) of animated tiles, sorted
  std::vector<CacheRun> runs_;
  bool runs_planned_ = false;
  LayerFilter runs_filter_;                ///< the filter runs_ were planned for ...
  std::vector<const Layer*> runs_hidden_;  ///< ... and the layers left out (draw_layers)
  std::size_t caches_redrawn_ = 0;
  std::vector<SetImages> sets_;  ///< parallel to map_.tilesets
  std::vector<ObjectOrder> object_orders_;
  std::vector<std::pair<const Layer*, ImageId>> pictures_;  ///< image layers' images
  std::size_t tiles_drawn_ = 0;
  std::size_t cells_looked_at_ = 0;
  /// Turned tile objects' pictures, by object.
  std::unordered_map<const MapObject*, TurnedPicture> turned_;
  /// The pixels of the images turned objects are drawn from, read back once, by handle.
  std::unordered_map<ImageId, PixelBuffer> source_pixels_;
  PixelBuffer turned_scratch_;  ///< a turned picture's pixels while it is made
};

}  // namespace durmalt::tiled
