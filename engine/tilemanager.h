// One tile sheet: its image handles and the named tile rectangles of its XML atlas.
#pragma once

#include <durmalt/config.h>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sdl_handles.h"
#include "types.h"

namespace durmalt {

/// Reads the text of one atlas: every SubTexture's name (".png" removed) and rectangle, in
/// document order, repeated names included. `xml_path` only names the file in errors, which are
/// those of loading (see TileManager). Every returned rectangle has w > 0, h > 0, and x + w and
/// y + h within int.
DURMALT_CORE_API std::vector<std::pair<std::string, Rect>> parse_atlas_text(
    std::string_view text, const std::string& xml_path);

/// A tile sheet: the sheet image as a surface (the source of blits) and a texture (the source of
/// drawing), both owned from construction on, and the tile table read from the atlas.
///
/// Atlas format: an XML document whose root's direct children named "SubTexture" carry "name",
/// "x", "y", "width" and "height". Every ".png" in a name is removed; the integers are decimal,
/// with optional sign and surrounding white space. A later entry of the same name replaces the
/// rectangle and keeps the name's first place.
///
/// Loading throws LoadError "<path>: ..." when the atlas cannot be read, is not well-formed XML
/// (with the byte offset), or a SubTexture lacks an attribute or has a value that is not an
/// integer, or a rectangle whose width or height is not positive or whose right/bottom edge
/// passes 2^31-1 (naming the element by its number and name). Nothing is kept of a failed atlas.
class DURMALT_CORE_API TileManager {
 public:
  /// Takes ownership of both handles (either may be null, for a backend that has none) and
  /// reads the atlas at `path`. `cell_size` is the map cell size in pixels that the backend
  /// loads its sheets with. Throws LoadError as described above; the handles are released then.
  /// Movable, not copyable: the manager is the handles' one owner.
  TileManager(const std::string& path, SurfacePtr surface, TexturePtr texture, int cell_size);

  /// Reads the atlas at `xml_path` and merges its tiles into the table: new names are appended,
  /// a name already there gets the new rectangle and keeps its place. On error (LoadError, as
  /// above) the table is left as it was.
  void load_tilemap(const std::string& xml_path);
  /// The rectangle filed under `tile_name` (exact match), or nothing.
  std::optional<Rect> get_tile_rect(const std::string& tile_name) const;
  /// Every tile name, in the order in which each was first filed. The reference is valid until
  /// the next load_tilemap.
  const std::vector<std::string>& get_tile_names() const { return tile_order_; }
  /// The sheet image in memory, the source of blits. Still owned by the manager: valid while it
  /// lives; null when the backend gave none.
  SDL_Surface* get_tilesheet_surface() const { return tilesheet_surface.get(); }
  /// The sheet image as a texture of the renderer that loaded it, the source of drawing. Owned
  /// and valid as get_tilesheet_surface.
  SDL_Texture* get_tilesheet_texture() const { return tilesheet_texture.get(); }

  TexturePtr tilesheet_texture;                          ///< owned; see get_tilesheet_texture
  std::unordered_map<std::string, Rect> tile_positions;  ///< tile name -> rectangle, pixels
  SurfacePtr tilesheet_surface;                          ///< owned; see get_tilesheet_surface
  int cell_size;  ///< the cell size the sheet was loaded with, pixels; the atlas never reads it

 private:
  std::vector<std::string> tile_order_;
};

}  // namespace durmalt
