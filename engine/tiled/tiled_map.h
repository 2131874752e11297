// Tiled isometric and staggered maps in memory: the map, its tilesets, its layers and objects, as
// read from a TMX or TMJ file by load_tiled_map. Platform-free: nothing here draws or loads an
// image.
#pragma once

#include <durmalt/config.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "../errors.h"
#include "../projection.h"
#include "../types.h"

namespace durmalt::tiled {

// ---------------------------------------------------------------------------------------------
// Global tile ids

/// A cell or a tile object names its tile by a global tile id (GID): the low 28 bits pick the
/// tile (0 = no tile), the top bits are flip flags. The loader keeps the three flip flags and
/// clears the fourth (used only by hexagonal maps), so every stored GID is `flags | index`.
inline constexpr std::uint32_t kFlipHorizontal = 0x80000000u;  ///< mirrored left-right
inline constexpr std::uint32_t kFlipVertical = 0x40000000u;    ///< mirrored top-bottom
/// Mirrored along the top-left to bottom-right diagonal (x and y swapped), applied before the
/// other two flips; with them it gives the 90-degree rotations.
inline constexpr std::uint32_t kFlipDiagonal = 0x20000000u;
/// The bits that pick the tile.
inline constexpr std::uint32_t kGidIndexMask = 0x0fffffffu;

/// The tile-picking part of a GID, flags removed. 0 means no tile.
constexpr std::uint32_t gid_index(std::uint32_t gid) { return gid & kGidIndexMask; }
/// Whether the GID's tile is mirrored left-right.
constexpr bool flipped_horizontally(std::uint32_t gid) { return (gid & kFlipHorizontal) != 0; }
/// Whether the GID's tile is mirrored top-bottom.
constexpr bool flipped_vertically(std::uint32_t gid) { return (gid & kFlipVertical) != 0; }
/// Whether the GID's tile is mirrored along its diagonal (see kFlipDiagonal).
constexpr bool flipped_diagonally(std::uint32_t gid) { return (gid & kFlipDiagonal) != 0; }

// ---------------------------------------------------------------------------------------------
// Properties

/// A point with fractional coordinates (the core's PointF). Its unit is given where it is used.
using durmalt::PointF;

/// The type a property was written with in Tiled.
enum class PropertyType { String, Int, Float, Bool, Color, File, Object, Class };

struct Property;
/// The custom properties of a map, tileset, tile, layer or object, in the order of the file
/// (Tiled writes them sorted by name). Names are unique within one list.
using Properties = std::vector<Property>;

/// The value of one custom property. `type` says which fields carry it; the others keep their
/// defaults:
///  - String: `text`.
///  - Int: `integer`, and the same value in `number`.
///  - Float: `number`.
///  - Bool: `boolean`.
///  - Color: `color` ("#AARRGGBB" or "#RRGGBB" in the file; an empty colour gives 0, 0, 0, 0),
///    and the text as written in `text`.
///  - File: `text` is the path as written (relative to the file that holds the property),
///    `file` the same path joined to that file's folder.
///  - Object: `integer` is the id of the object referred to, 0 for none.
///  - Class: `text` is the class's name, `members` the members the file sets (members left at
///    their defaults are not written by Tiled and so are absent here).
struct DURMALT_CORE_API PropertyValue {
  PropertyType type = PropertyType::String;  ///< which of the fields below carry the value
  std::string text;                          ///< String, Color, File, Class (see above)
  std::int64_t integer = 0;                  ///< Int, Object
  double number = 0;                         ///< Float, Int
  bool boolean = false;                      ///< Bool
  Color color{0, 0, 0, 0};                   ///< Color
  std::filesystem::path file;                ///< File, joined to the holding file's folder
  std::vector<Property> members;             ///< Class: the members the file sets
};

/// One named custom property.
struct DURMALT_CORE_API Property {
  std::string name;     ///< unique within its list
  PropertyValue value;  ///< its type and value
};

/// The property named `name` in `properties`, or null. The pointer is valid as long as the list.
DURMALT_CORE_API const PropertyValue* find_property(const Properties& properties,
                                                    std::string_view name);
/// The value of the Bool property `name`, or nothing when there is none or it has another type.
DURMALT_CORE_API std::optional<bool> bool_property(const Properties& properties,
                                                   std::string_view name);
/// The value of the Int property `name` (or of an Object property: its object id), or nothing.
DURMALT_CORE_API std::optional<std::int64_t> int_property(const Properties& properties,
                                                          std::string_view name);
/// The value of a Float or Int property `name`, or nothing.
DURMALT_CORE_API std::optional<double> float_property(const Properties& properties,
                                                      std::string_view name);
/// The text of a String, File or Color property `name`, or nothing.
DURMALT_CORE_API std::optional<std::string> string_property(const Properties& properties,
                                                            std::string_view name);

// ---------------------------------------------------------------------------------------------
// Tilesets

/// An image file that a tileset or a tile uses. The loader checks that the file exists; it reads
/// only the header of an image whose size the map leaves out (as older Tiled files do), for the
/// size, and never decodes it.
struct DURMALT_CORE_API TileImage {
  /// The image file: the path written in the map or tileset, joined to the folder of the file
  /// that names it (the external tileset's folder for a TSX/TSJ tileset).
  std::filesystem::path source;
  int width = 0;   ///< the image's width in pixels as the file states it, else its header's
  int height = 0;  ///< the image's height in pixels as the file states it, else its header's
  /// The colour that is to be drawn transparent ("trans" in the file), alpha 255; none when unset.
  std::optional<Color> transparent;
};

/// One frame of a tile animation.
struct DURMALT_CORE_API Frame {
  int tile_id = 0;      ///< the tile shown, a local id of the same tileset (see Tile::id)
  int duration_ms = 0;  ///< how long it is shown, milliseconds, >= 0
};

/// When the frames of an animation end, so that the frame shown at a time is found by a binary
/// search instead of a walk through every frame (an animation may hold many thousands).
struct DURMALT_CORE_API FrameTimes {
  /// ends[i]: when frame i stops being shown, in milliseconds from the animation's start (the
  /// durations of frames 0 .. i added up).
  std::vector<std::int64_t> ends;
  /// The first frame of duration 0, or -1 when every frame has a duration: once the animation
  /// reaches that frame it stays on it, as Tiled's animations do.
  int stop = -1;
};

/// The FrameTimes of `animation`.
DURMALT_CORE_API FrameTimes frame_times(const std::vector<Frame>& animation);

/// The data a tileset keeps for one of its tiles. Only tiles that have something of their own
/// (properties, a class, an animation, an image of an image collection) are listed.
struct DURMALT_CORE_API Tile {
  int id = 0;              ///< local id within its tileset: GID - first_gid, >= 0
  std::string class_name;  ///< "class" (Tiled 1.9+) or "type" (older files); empty when unset
  Properties properties;   ///< its custom properties
  /// The animation, in order; empty for a still tile. Every frame names a tile of the tileset.
  std::vector<Frame> animation;
  /// frame_times(animation), filled by the loader. Fill it again after changing `animation`;
  /// while its size differs from the animation's (a tile made by hand), Tileset::animated_tile
  /// walks the frames instead.
  FrameTimes frame_times;
  /// Image collections only: this tile's own image.
  std::optional<TileImage> image;
  /// Image collections only: the part of `image` that is the tile, in image pixels (x, y,
  /// width, height in the file; the whole image when not given and the size is known, else
  /// 0 x 0). Image tilesets: (0, 0, 0, 0); use Tileset::tile_rect.
  Rect rect;
};

/// Where a tile object's image is anchored on the object's (x, y).
enum class ObjectAlignment {
  Unspecified,  ///< Tiled's default: Bottom on isometric maps, BottomLeft on staggered ones
  TopLeft,
  Top,
  TopRight,
  Left,
  Center,
  Right,
  BottomLeft,
  Bottom,
  BottomRight
};

/// A tileset as the map uses it: either one image cut into a grid of tiles (`image` set) or an
/// image collection (`image` empty, each listed tile has its own image).
struct DURMALT_CORE_API Tileset {
  std::uint32_t first_gid = 1;  ///< the GID of local tile 0, >= 1
  std::string name;             ///< as written
  std::string class_name;       ///< empty when unset
  /// The TSX or TSJ file this tileset was read from; empty for a tileset written in the map.
  std::filesystem::path source;
  int tile_width = 0;   ///< width of a tile in pixels (the largest tile in a collection), > 0
  int tile_height = 0;  ///< height of a tile in pixels (the largest in a collection), > 0
  int spacing = 0;      ///< pixels between neighbouring tiles of the image, >= 0
  int margin = 0;       ///< pixels around the image's edge before the first tile, >= 0
  /// Number of tiles. For an image collection, the number of listed tiles, whose ids may have
  /// gaps; for an image tileset, the tiles of the image, ids 0 .. tile_count - 1.
  int tile_count = 0;
  int columns = 0;  ///< tiles per row of the image; 0 for an image collection
  /// Pixel shift of every tile of the set when drawn (x right, y down): "tileoffset".
  ScreenPos tile_offset;
  ObjectAlignment object_alignment = ObjectAlignment::Unspecified;  ///< where tile objects anchor
  std::optional<TileImage> image;  ///< the one image of an image tileset; none for a collection
  std::vector<Tile> tiles;         ///< tiles with data of their own, sorted by id
  Properties properties;           ///< its custom properties

  /// The data of local tile `id`, or null when the tileset lists nothing for it.
  const Tile* tile(int id) const;
  /// Whether local id `id` is a tile of this set: 0 .. tile_count - 1 for an image tileset, a
  /// listed tile with an image for a collection.
  bool has_tile(int id) const;
  /// The source rectangle of local tile `id` in pixels: within `image` for an image tileset
  /// (margin and spacing applied), Tile::rect for a collection. (0, 0, 0, 0) when !has_tile(id),
  /// and when margin and spacing put the tile beyond int's range (past every image).
  Rect tile_rect(int id) const;
  /// The local id shown for tile `id` at `time_ms` milliseconds after the animation started,
  /// as Tiled shows it: a frame is shown until its duration has passed, and still at that very
  /// millisecond (frames of 50 ms: the first at 0 .. 50, the second at 51 .. 100, the first
  /// again at 101); the animation repeats after the sum of its durations, except that it stays
  /// for good on the first frame of duration 0 it reaches. `id` itself for a tile without
  /// animation; time_ms < 0 counts as 0. Costs a binary search over the frames (see
  /// Tile::frame_times).
  int animated_tile(int id, std::int64_t time_ms) const;
};

// ---------------------------------------------------------------------------------------------
// Layers

/// A rectangle of cells of a tile layer, row by row. A finite map's tile layer is one chunk
/// covering the whole map at (0, 0); an infinite map's has one chunk per chunk of the file.
struct DURMALT_CORE_API Chunk {
  int x = 0;       ///< column of the chunk's first cell, may be negative
  int y = 0;       ///< row of the chunk's first cell, may be negative
  int width = 0;   ///< columns, >= 0
  int height = 0;  ///< rows, >= 0
  /// width * height GIDs (flags kept, see kFlipHorizontal), row-major: the cell
  /// (x + i, y + j) is gids[j * width + i]. 0 = empty cell. Every non-zero GID belongs to one
  /// of the map's tilesets (see TiledMap::tile), though not always to a tile it has.
  std::vector<std::uint32_t> gids;

  /// The GID of map cell (cell_x, cell_y), or 0 when the chunk does not cover it.
  std::uint32_t at(int cell_x, int cell_y) const;
};

/// The cells of a tile layer.
struct DURMALT_CORE_API TileLayer {
  /// The chunks, in the file's order, none overlapping; a finite map's layer has exactly one.
  std::vector<Chunk> chunks;

  /// The GID of cell (x, y), 0 for a cell no chunk covers.
  std::uint32_t at(int x, int y) const;
  /// Bytes the layer holds for its cells (the GID arrays' allocations).
  std::size_t cell_bytes() const;
  /// The number of cells the chunks cover.
  std::size_t cell_count() const;
};

/// The kind of an object's outline.
enum class ObjectShape {
  Rectangle,  ///< x, y, width, height; also every tile object (gid != 0)
  Ellipse,    ///< inscribed in the rectangle x, y, width, height
  Point,      ///< only x, y
  Polygon,    ///< `points`, closed
  Polyline,   ///< `points`, open
  Text        ///< a text box x, y, width, height holding `text`
};

/// One object of an object layer.
///
/// Units: on an isometric map Tiled keeps object positions in its projected space, where both
/// axes count pixels of `tile_height` per cell: x / tile_height is the column, y / tile_height
/// the row (fractional). x, y, width, height and the points are in that space; use
/// TiledMap::projected_to_cell and TiledMap::projected_to_screen for the cell and the screen
/// position. Tile objects are the exception for their size: width and height are the drawn
/// image's size in screen pixels.
struct DURMALT_CORE_API MapObject {
  int id = 0;              ///< unique within the map, > 0 when the file gives one
  std::string name;        ///< as written; may be empty
  std::string class_name;  ///< "class" (Tiled 1.9+) or "type"; empty when unset
  double x = 0;            ///< projected space (see above)
  double y = 0;            ///< projected space (see above)
  double width = 0;        ///< projected space; screen pixels for a tile object
  double height = 0;       ///< projected space; screen pixels for a tile object
  double rotation = 0;     ///< degrees, clockwise, around (x, y)
  bool visible = true;     ///< false when Tiled hides it
  /// The tile of a tile object, flags kept (see kFlipHorizontal); 0 for other objects.
  std::uint32_t gid = 0;
  ObjectShape shape = ObjectShape::Rectangle;  ///< what the object is
  /// Polygon and polyline corners, relative to (x, y), in projected space; empty otherwise.
  std::vector<PointF> points;
  std::string text;       ///< Text objects: the text; empty otherwise
  Properties properties;  ///< its custom properties
};

/// The order in which Tiled draws an object layer's objects.
enum class DrawOrder {
  TopDown,  ///< by y, then by file order ("topdown", the default)
  Index     ///< in file order ("index")
};

/// The objects of an object layer, in file order.
struct DURMALT_CORE_API ObjectLayer {
  std::optional<Color> color;  ///< the colour Tiled shows the outlines in; none when unset
  DrawOrder draw_order = DrawOrder::TopDown;  ///< how Tiled orders the objects when drawing
  std::vector<MapObject> objects;             ///< in file order
};

/// An image layer: one picture, placed with its top-left corner at the layer's offset (its
/// groups' added) in the map's screen space, optionally repeated.
struct DURMALT_CORE_API ImageLayer {
  /// The picture ("image" and its "trans" colour); none for a layer without one (Tiled allows
  /// it), which draws nothing.
  std::optional<TileImage> image;
  /// "repeatx": the picture repeats left and right of its place, across the whole view.
  bool repeat_x = false;
  /// "repeaty": the picture repeats above and below its place, across the whole view.
  bool repeat_y = false;
};

struct Layer;
/// A group of layers, drawn in order from first (bottom) to last (top).
struct DURMALT_CORE_API GroupLayer {
  std::vector<Layer> layers;  ///< bottom first
};

/// One layer of a map or group: what all layers share, and its kind-specific content.
///
/// `visible`, `opacity`, `offset` and `tint` are the layer's own values as written. The
/// `effective_` ones combine them with every enclosing group's, which is what drawing uses:
/// visible only when the layer and all its groups are, opacity the product of all of them, offset
/// their sum, the tint the product of every tint set (channel by channel, alpha included).
struct DURMALT_CORE_API Layer {
  int id = 0;              ///< unique within the map, > 0 when the file gives one
  std::string name;        ///< as written; may be empty
  std::string class_name;  ///< empty when unset
  bool visible = true;     ///< the layer's own visibility
  double opacity = 1;      ///< 0 .. 1
  PointF offset;           ///< "offsetx", "offsety": shift when drawn, screen pixels
  /// The layer's tint ("tintcolor"); none when unset. Drawing multiplies the red, green and blue
  /// of every pixel of the layer's tiles or picture by the tint's over 255, and their opacity by
  /// its alpha over 255.
  std::optional<Color> tint;
  /// "parallaxx", "parallaxy": how fast the layer scrolls with a camera, 1 = with the map. Kept
  /// for the game; drawing ignores it, as Tiled's rasterizer does (see the README).
  PointF parallax{1, 1};
  Properties properties;  ///< its custom properties

  bool effective_visible = true;  ///< visible, and so is every enclosing group
  double effective_opacity = 1;   ///< the product of its and its groups' opacities
  PointF effective_offset;        ///< the sum of its and its groups' offsets
  /// The product of its and its groups' tints; white (255, 255, 255, 255) when none is set.
  Color effective_tint{255, 255, 255, 255};

  /// The kind-specific part.
  std::variant<TileLayer, ObjectLayer, GroupLayer, ImageLayer> content;

  /// The content when the layer is a tile layer, else null.
  const TileLayer* tile_layer() const { return std::get_if<TileLayer>(&content); }
  /// The content when the layer is an object layer, else null.
  const ObjectLayer* object_layer() const { return std::get_if<ObjectLayer>(&content); }
  /// The content when the layer is a group, else null.
  const GroupLayer* group() const { return std::get_if<GroupLayer>(&content); }
  /// The content when the layer is an image layer, else null.
  const ImageLayer* image_layer() const { return std::get_if<ImageLayer>(&content); }
};

// ---------------------------------------------------------------------------------------------
// The map

/// Where a GID leads: its tileset and the local tile id.
struct DURMALT_CORE_API TileRef {
  const Tileset* tileset = nullptr;  ///< null for GID 0 or a GID of no tileset
  int id = 0;                        ///< local id within tileset
  /// True when the reference names a tile (its tileset is known).
  explicit operator bool() const { return tileset != nullptr; }
};

/// How a map lays out its cells ("orientation").
enum class Orientation {
  Isometric,  ///< a diamond of diamonds
  Staggered   ///< a rectangle of diamonds: every other row or column shifted (see Stagger)
};

/// A Tiled map with isometric (diamond) or staggered orientation.
///
/// Screen space: the map's own picture in pixels, y down, before any layer offset: the top
/// corner of cell (0, 0)'s diamond is at (height * tile_width / 2, 0), one step along x moves
/// (tile_width / 2, tile_height / 2), one step along y moves (-tile_width / 2, tile_height / 2).
/// A finite map's diamonds all fit in the rectangle 0 .. (width + height) * tile_width / 2 by
/// 0 .. (width + height) * tile_height / 2.
///
/// A staggered map's tile layers store their cells by (column, row) of the rectangle, and its
/// screen space has the bounding box of cell (0, 0)'s diamond at (0, 0) when that cell is not
/// shifted; its object space is screen space. Its projection() numbers the same diamonds as an
/// isometric map does (see Projection): every cell, position and path of the game is in those
/// numbers, and Projection::layer_cell gives the layer's (column, row).
struct DURMALT_CORE_API TiledMap {
  std::filesystem::path path;  ///< the file it was loaded from
  std::string class_name;      ///< empty when unset
  int width = 0;          ///< columns, > 0 (for an infinite map: as saved, chunks may lie outside)
  int height = 0;         ///< rows, > 0 (likewise)
  int tile_width = 0;     ///< width of a cell's diamond in pixels, > 0
  int tile_height = 0;    ///< height of a cell's diamond in pixels, > 0
  bool infinite = false;  ///< true when the layers are stored in chunks without fixed bounds
  Orientation orientation = Orientation::Isometric;  ///< how the cells are laid out
  /// Staggered maps: which rows or columns are shifted ("staggeraxis", "staggerindex"; Tiled's
  /// defaults y and odd when unset). Axis::None on an isometric map.
  Stagger stagger;
  std::optional<Color> background_color;  ///< "backgroundcolor"; none when unset
  Properties properties;                  ///< its custom properties
  std::vector<Tileset> tilesets;          ///< sorted by first_gid, first_gid all distinct
  std::vector<Layer> layers;              ///< top level, bottom first; groups hold their own

  /// The tileset and local id of `gid` (flags ignored): the tileset with the highest first_gid
  /// not above gid_index(gid). Empty for GID 0. Every GID the loader stored has a tileset, and
  /// none lies beyond the last tile of the last tileset; but a GID between two tilesets' tiles
  /// (above the last tile of one, below the next's first_gid) or naming a tile that a
  /// collection does not list is kept, as Tiled keeps it: its local id is one for which
  /// Tileset::has_tile is false, and MapRenderer draws nothing for it (Tiled's rasterizer draws
  /// a placeholder mark).
  TileRef tile(std::uint32_t gid) const;
  /// Every tile, object and image layer, groups unfolded, in drawing order (bottom first); the
  /// pointers are valid as long as the map is not changed.
  std::vector<const Layer*> leaf_layers() const;

  /// The map's projection: cells, screen space (the map's picture, as above) and Tiled's object
  /// space; view it through a MapView (MapView::placement) for canvas pixels. On a staggered
  /// map its cells are the diamonds' numbers, not the layers' (see above).
  Projection projection() const;
  /// The fractional cell (column, row) of a point of the projected object space.
  PointF projected_to_cell(PointF projected) const;
  /// The screen position (see above) of a point of the projected object space.
  PointF projected_to_screen(PointF projected) const;
  /// The screen position of a fractional cell position; whole cells give the top corner of
  /// their diamond.
  PointF cell_to_screen(PointF cell) const;
  /// The cell the object stands on (Projection::object_cell), the cell MapScene sorts a tile
  /// object by. A tile object stands on the diamond whose lower edges or bottom corner its
  /// (x, y) is on, as Tiled places it: one snapped to the grid at ((c + 1) * tile_height,
  /// (r + 1) * tile_height) stands on cell (c, r), its image rising from that cell's bottom
  /// corner. Any other object is on the cell holding its (x, y): projected_to_cell rounded
  /// towards -infinity. Held within int's range. On a staggered map a tile object's image rises
  /// from its bottom-left corner, and it stands on the diamond whose lower edges or bottom corner
  /// the middle of its bottom edge is on.
  CellPos object_cell(const MapObject& object) const;
  /// The screen position of an object's (x, y).
  PointF object_screen_position(const MapObject& object) const;
};

/// Reads a Tiled map: TMX (XML) or TMJ (JSON), chosen by the content (a document starting with
/// '<' is TMX, with '{' TMJ), with its external tilesets (TSX or TSJ, likewise) read relative
/// to the file naming them. Only isometric and staggered maps are accepted. Both forms give the
/// same model, except that TMJ writes a class property's members without their types: each member
/// takes the type of its JSON value (bool, int for whole numbers, float, class for objects, else
/// string).
///
/// Throws LoadError with one line "<file>: <problem>" naming the file at fault (the map or a
/// tileset) and the element: a missing or unreadable file, malformed XML or JSON, another
/// orientation (named), a stagger axis or index other than x, y, odd, even, missing or non-positive
/// sizes, a layer whose data does not hold the cells it must (wrong count, bad base64, a stream
/// that does not decompress), a GID below every tileset or beyond the last tile of the last one, a
/// missing tileset or image file, an animation frame naming a missing tile, absurd nesting. Nothing
/// is returned in part.
DURMALT_CORE_API TiledMap load_tiled_map(const std::filesystem::path& path);

}  // namespace durmalt::tiled
