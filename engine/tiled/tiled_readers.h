// The readers behind load_tiled_map: TMX/TSX (XML) and TMJ/TSJ (JSON) text to a TiledMap or a
// Tileset, the decoding of a tile layer's data, and the checks every map passes whatever its
// format. Internal to the library; public here so that the fuzz harnesses and the tests can call
// each reader on its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../read_file.h"
#include "tiled_map.h"

namespace durmalt::tiled::detail {

/// The most cells one tile layer, or one chunk, may have; larger maps are refused before
/// anything is allocated for them (4 bytes a cell: 256 MiB).
inline constexpr std::int64_t kMaxLayerCells = std::int64_t{1} << 26;
/// The most cells all tile layers of one map may have together.
inline constexpr std::int64_t kMaxMapCells = std::int64_t{1} << 27;
/// The deepest nesting of groups accepted (a top-level layer is at depth 1).
inline constexpr int kMaxGroupDepth = 64;

/// The bits of a GID the loader keeps: the three flip flags and the index. The fourth flag (the
/// 120-degree rotation of hexagonal maps) is cleared.
inline constexpr std::uint32_t kKeptGidBits =
    kFlipHorizontal | kFlipVertical | kFlipDiagonal | kGidIndexMask;

/// How a layer's `data` is written.
enum class Encoding { Csv, Base64, Xml };
/// How base64 layer data is compressed.
enum class Compression { None, Zlib, Gzip, Zstd };

/// Decodes the text of one layer's (or chunk's) data into exactly `cells` GIDs, flags kept and
/// the fourth flag bit cleared (Encoding::Xml is not decoded here: its cells are elements).
/// Throws LoadError(path, "<element>: <problem>") for text that is not CSV of unsigned 32-bit
/// numbers, bad base64, a stream that does not decompress, or any number of cells other than
/// `cells`; decompression stops as soon as the stream gives more than it needs, so nothing
/// beyond `cells` GIDs is ever allocated. `cells` must be at most kMaxLayerCells.
std::vector<std::uint32_t> decode_layer_data(std::string_view text, Encoding encoding,
                                             Compression compression, std::size_t cells,
                                             const std::string& path, const std::string& element);

/// The files that one load of a map reads besides the map: each is read once however often the
/// map and its tilesets name it, so that a file named a thousand times costs the time of one.
class SharedFiles {
 public:
  /// The external tileset files of one map may come to at most this many bytes, each counted
  /// as often as the map names it: every naming keeps a copy of the tileset, so this bounds
  /// the memory of the copies as kMaxDataFileBytes bounds one file's.
  static constexpr std::uintmax_t kMaxNamedTilesetBytes = durmalt::detail::kMaxDataFileBytes;

  /// The tileset of the TSX or TSJ file `file` (see load_tileset_file), read at the first call
  /// for the file (by its canonical path) and kept. Throws its LoadError at every call, and
  /// LoadError naming `file` when this naming takes the tileset files named so far beyond
  /// kMaxNamedTilesetBytes.
  const Tileset& tileset(const std::filesystem::path& file);
  /// The width and height of the image file `file` as its header gives them (see
  /// durmalt::detail::image_header_size), read once; nothing when the file is missing or its
  /// header gives no size (a format other than PNG, BMP, GIF and JPEG, or broken). Throws
  /// LoadError naming `file` when it is not a regular file or cannot be read.
  std::optional<std::pair<int, int>> image_size(const std::filesystem::path& file);
  /// How many files were read so far: tilesets and image headers.
  int files_read() const { return files_read_; }

 private:
  struct TilesetFile {
    Tileset tileset;
    std::uintmax_t bytes = 0;  ///< the file's size
  };
  std::map<std::filesystem::path, TilesetFile> tilesets_;
  std::uintmax_t named_tileset_bytes_ = 0;
  std::map<std::filesystem::path, std::optional<std::pair<int, int>>> image_sizes_;
  int files_read_ = 0;
};

/// Reads the text of a TMX map. `path` names the file in errors and is the folder base for its
/// external tilesets and images, which are read from disk. Throws LoadError; see load_tiled_map.
/// `shared` keeps the files read for it (a fresh one when null).
TiledMap parse_tmx_text(std::string_view text, const std::filesystem::path& path,
                        SharedFiles* shared = nullptr);
/// Reads the text of a TMJ map, as parse_tmx_text.
TiledMap parse_tmj_text(std::string_view text, const std::filesystem::path& path,
                        SharedFiles* shared = nullptr);
/// Reads the text of a TSX tileset file (first_gid is left at 1, `source` is set to `path`),
/// and checks it as a map's tileset is checked (see check_tileset).
Tileset parse_tsx_text(std::string_view text, const std::filesystem::path& path,
                       SharedFiles* shared = nullptr);
/// Reads the text of a TSJ tileset file, as parse_tsx_text.
Tileset parse_tsj_text(std::string_view text, const std::filesystem::path& path,
                       SharedFiles* shared = nullptr);

/// Reads the external tileset file `file` (TSX or TSJ, chosen by content); the image sizes it
/// needs are read through `shared`. Throws LoadError naming `file` when it is missing or bad.
Tileset load_tileset_file(const std::filesystem::path& file, SharedFiles& shared);

/// Completes an image as read: where the file leaves out its width or height, takes them from
/// the image file's header (through `shared`), as Tiled takes them from the image. Throws
/// LoadError(path, "<where>: ...") when the size is needed and the header does not give it; a
/// missing file is left to finish_map's check.
void complete_image_size(TileImage& image, SharedFiles& shared, const std::string& path,
                         const std::string& where);

/// Completes and checks one tileset as read: fills columns and tile_count from the image size
/// where the file left them out, sorts its tiles, fills their frame_times, and throws
/// LoadError(path, ...) naming the tileset for non-positive tile sizes, negative margin or spacing,
/// an animation frame naming a tile the set does not have, or a tile id listed twice. Image files
/// are not looked at here.
void check_tileset(Tileset& tileset, const std::string& path);

/// The checks and derived values every map goes through after reading, whatever its format:
/// tilesets sorted by first_gid and distinct, every GID of a cell or a tile object naming a
/// tile, the effective visibility, opacity and offset of every layer, and finally that every
/// image file exists. Throws LoadError naming the map file (or the tileset file for its image).
void finish_map(TiledMap& map);

// The checks that the TMX and the TMJ reader both make, in one place with one message each.
// Each throws LoadError(path, "<where>: <problem>").

/// A map's sizes as read: positive tile sizes and, for a finite map, a positive width and height
/// of at most kMaxLayerCells cells ("map: ...").
void check_map_sizes(const TiledMap& map, const std::string& path);
/// One more layer or chunk of `cells` cells, `total` being all the map's cells with it: at most
/// kMaxLayerCells and kMaxMapCells.
void check_cell_count(std::int64_t cells, std::int64_t total, const std::string& path,
                      const std::string& where);
/// A chunk of an infinite map: a size not negative, and no cell beyond int's range.
void check_chunk(const Chunk& chunk, const std::string& path, const std::string& where);
/// A map tileset's "firstgid": `value` is the whole number read (nothing when it is none) and
/// `written` the value as the file writes it, quoted for the message. Returns the first GID,
/// from 1 to kGidIndexMask.
std::uint32_t checked_first_gid(std::optional<std::int64_t> value, std::string_view written,
                                const std::string& path, const std::string& where);
/// A layer's opacity: within 0 to 1.
void check_opacity(double opacity, const std::string& path, const std::string& where);
/// A group at nesting `depth` (a top-level group is at 1): at most kMaxGroupDepth.
void check_group_depth(int depth, const std::string& path, const std::string& where);

/// A one-line description of a tileset for messages: `tileset "name"`.
std::string describe_tileset(const Tileset& tileset);

}  // namespace durmalt::tiled::detail
