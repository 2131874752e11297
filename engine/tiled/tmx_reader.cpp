// The TMX (map) and TSX (tileset) reader, on pugixml.
#include <pugixml.hpp>

#include <string>
#include <string_view>
#include <utility>

#include "errors.h"
#include "read_file.h"
#include "tiled/tiled_readers.h"
#include "tiled/tiled_text.h"

namespace durmalt::tiled::detail {
namespace {

namespace fs = std::filesystem;

// Compares by string contents, so a node with no name (whose name() is an empty string) matches
// only an empty `name`.
bool named(const pugi::xml_node& node, const char* name) {
  return std::string_view(node.name()) == name;
}

// Reads one TMX or TSX document. Every message names `path_` and the element at fault.
class TmxReader {
 public:
  // `shared_` binds to the caller's SharedFiles when one is given, else to `own_shared_`. That
  // works because `own_shared_` is declared before `shared_` and so is constructed first.
  TmxReader(const fs::path& path, SharedFiles* shared)
      : file_(path), path_(path.string()), shared_(shared != nullptr ? *shared : own_shared_) {}

  // Reads the root's attributes, then its <properties> and <tileset> children, then the layers.
  // The map size and the infinite flag are copied into members before read_layers, because
  // read_tile_layer sizes its cells from them.
  TiledMap read_map(std::string_view text) {
    const pugi::xml_node root = parse(text, "map", "TMX map");
    TiledMap map;
    map.path = file_;
    const std::string where = "map";
    read_orientation(map, root.attribute("orientation").value(),
                     root.attribute("staggeraxis").value(), root.attribute("staggerindex").value(),
                     path_);
    map.class_name = root.attribute("class").value();
    map.width = required_int(root, "width", where);
    map.height = required_int(root, "height", where);
    map.tile_width = required_int(root, "tilewidth", where);
    map.tile_height = required_int(root, "tileheight", where);
    map.infinite = optional_int(root, "infinite", where).value_or(0) != 0;
    check_map_sizes(map, path_);
    map.background_color = optional_color(root, "backgroundcolor", where);
    // These must be set before read_layers below: a finite tile layer without its own width or
    // height falls back to map_width_ and map_height_, and infinite_ chooses chunked or
    // whole-layer data.
    infinite_ = map.infinite;
    map_width_ = map.width;
    map_height_ = map.height;
    // Tilesets are kept in document order. Children other than <properties> and <tileset> are
    // ignored here; the layers are picked up by read_layers from the same root.
    for (const pugi::xml_node child : root.children()) {
      if (named(child, "properties")) {
        map.properties = read_properties(child, where, 0);
      } else if (named(child, "tileset")) {
        map.tilesets.push_back(read_map_tileset(child));
      }
    }
    map.layers = read_layers(root, 1);
    finish_map(map);
    return map;
  }

  // Reads a standalone TSX document. The result's `source` is this reader's file, and its
  // first_gid is left as read_tileset makes it, since a map sets that per use.
  Tileset read_tileset_file(std::string_view text) {
    const pugi::xml_node root = parse(text, "tileset", "TSX tileset");
    Tileset tileset = read_tileset(root);
    tileset.source = file_;
    return tileset;
  }

 private:
  // Every reader error goes through here or throws LoadError directly, so the message always
  // starts with the file path. The element description comes before the problem, as in "tile layer
  // ...: no <data>".
  [[noreturn]] void fail(const std::string& element, const std::string& problem) const {
    throw LoadError(path_, element + ": " + problem);
  }

  // The document lives in the `document_` member because pugixml nodes point into their document.
  // The returned root, and every node read from it, stays valid only while this reader lives.
  pugi::xml_node parse(std::string_view text, const char* root_name, const char* what) {
    const pugi::xml_parse_result result = document_.load_buffer(text.data(), text.size());
    if (!result) {
      // result.offset is pugixml's byte offset of the parse error, so the message points into
      // `text`.
      throw LoadError(path_, std::string("not well-formed XML at byte ") +
                                 std::to_string(result.offset) + ": " + result.description());
    }
    const pugi::xml_node root = document_.document_element();
    if (!named(root, root_name)) {
      throw LoadError(path_, std::string("not a ") + what + " (the root element is " +
                                 quote(root.name()) + ", not \"" + root_name + "\")");
    }
    return root;
  }

  // --- attributes

  std::optional<int> optional_int(const pugi::xml_node& node, const char* name,
                                  const std::string& where) const {
    // An absent attribute gives nullopt and the caller's default. An attribute that is present but
    // unparsable throws instead of falling back.
    const pugi::xml_attribute attribute = node.attribute(name);
    if (attribute.empty()) return std::nullopt;
    const auto value = parse_int(attribute.value());
    if (!value)
      fail(where, std::string("\"") + name + "\" is not an integer: " + quote(attribute.value()));
    return value;
  }
  // Presence is checked first, so the dereference is sound: optional_int returns a value or throws
  // when the attribute exists.
  int required_int(const pugi::xml_node& node, const char* name, const std::string& where) const {
    if (node.attribute(name).empty()) fail(where, std::string("no \"") + name + "\"");
    return *optional_int(node, name, where);
  }
  std::optional<double> optional_double(const pugi::xml_node& node, const char* name,
                                        const std::string& where) const {
    const pugi::xml_attribute attribute = node.attribute(name);
    if (attribute.empty()) return std::nullopt;
    const auto value = parse_double(attribute.value());
    if (!value)
      fail(where, std::string("\"") + name + "\" is not a number: " + quote(attribute.value()));
    return value;
  }
  std::optional<Color> optional_color(const pugi::xml_node& node, const char* name,
                                      const std::string& where) const {
    const pugi::xml_attribute attribute = node.attribute(name);
    // Unlike the number readers, an attribute written as an empty string counts as absent, so
    // backgroundcolor="" gives no colour rather than an error.
    if (attribute.empty() || *attribute.value() == '\0') return std::nullopt;
    const auto value = parse_color(attribute.value());
    if (!value)
      fail(where, std::string("\"") + name + "\" is not a colour: " + quote(attribute.value()));
    return value;
  }
  // A missing "gid" reads as 0. A present value must parse as a 32-bit unsigned number and is then
  // masked with kKeptGidBits before it is stored.
  std::uint32_t gid_attribute(const pugi::xml_node& node, const std::string& where) const {
    const pugi::xml_attribute attribute = node.attribute("gid");
    if (attribute.empty()) return 0;
    const auto value = parse_uint32(attribute.value());
    if (!value) fail(where, "\"gid\" is not a GID: " + quote(attribute.value()));
    return *value & kKeptGidBits;
  }
  std::string class_of(const pugi::xml_node& node) const {
    // Tiled 1.9 renamed "type" to "class"; older files still say "type".
    const pugi::xml_attribute attribute = node.attribute("class");
    // When "class" exists it wins even if empty; "type" is consulted only when "class" is missing
    // altogether.
    return attribute.empty() ? node.attribute("type").value() : attribute.value();
  }

  // --- properties

  Properties read_properties(const pugi::xml_node& node, const std::string& where, int depth) {
    // `depth` rises by one only for each nested class property. Top-level property lists of maps,
    // tilesets, tiles, layers and objects start at 0.
    if (depth > kMaxGroupDepth) fail(where, "class properties nested too deep");
    Properties properties;
    for (const pugi::xml_node child : node.children("property")) {
      Property property;
      property.name = child.attribute("name").value();
      const std::string what = where + ": property " + quote(property.name);
      PropertyValue& value = property.value;
      const std::string_view type = child.attribute("type").value();
      const pugi::xml_attribute value_attribute = child.attribute("value");
      // Multi-line strings are written as the element's text instead of "value".
      std::string text = value_attribute.empty() ? child.text().get() : value_attribute.value();
      if (type == "int") {
        value.type = PropertyType::Int;
        const auto number = parse_int64(text);
        if (!number) fail(what, quote(text) + " is not an int");
        // An int property fills both `integer` and `number`, so a reader of `number` sees the same
        // value; 42 gives integer 42 and number 42.0.
        value.integer = *number;
        value.number = static_cast<double>(*number);
      } else if (type == "float") {
        value.type = PropertyType::Float;
        const auto number = parse_double(text);
        if (!number) fail(what, quote(text) + " is not a float");
        value.number = *number;
      } else if (type == "bool") {
        value.type = PropertyType::Bool;
        if (text != "true" && text != "false") fail(what, quote(text) + " is not a bool");
        value.boolean = text == "true";
      } else if (type == "color") {
        value.type = PropertyType::Color;
        // The raw text is kept. An empty colour is allowed and leaves `color` unset, so only
        // non-empty text is checked.
        value.text = text;
        if (!text.empty()) {
          const auto color = parse_color(text);
          if (!color) fail(what, quote(text) + " is not a colour");
          value.color = *color;
        }
      } else if (type == "file") {
        value.type = PropertyType::File;
        value.text = text;
        // Resolved against the directory of this file, not the working directory: "../img/a.png"
        // in "maps/town.tmx" becomes "img/a.png". An empty value keeps no path.
        if (!text.empty()) value.file = (file_.parent_path() / text).lexically_normal();
      } else if (type == "object") {
        value.type = PropertyType::Object;
        // An empty object reference reads as id 0.
        const auto id = parse_int64(text.empty() ? "0" : text);
        if (!id) fail(what, quote(text) + " is not an object id");
        value.integer = *id;
      } else if (type == "class") {
        value.type = PropertyType::Class;
        value.text = child.attribute("propertytype").value();
        if (const pugi::xml_node members = child.child("properties")) {
          // A class property without a <properties> child keeps empty members. Only the type name
          // goes into `text`.
          value.members = read_properties(members, what, depth + 1);
        }
      } else {
        // "string", and a type from a later Tiled, kept as its text.
        value.type = PropertyType::String;
        value.text = std::move(text);
      }
      properties.push_back(std::move(property));
    }
    return properties;
  }

  // --- tilesets

  Tileset read_map_tileset(const pugi::xml_node& node) {
    const std::string where = "tileset";
    const pugi::xml_attribute first = node.attribute("firstgid");
    // The name is used only for the error description. The id passed to describe is 0 because
    // tileset elements carry none.
    if (first.empty())
      fail(describe("tileset", node.attribute("name").value(), 0), "no \"firstgid\"");
    const std::uint32_t first_gid =
        checked_first_gid(parse_int64(first.value()), quote(first.value()), path_,
                          describe("tileset", node.attribute("name").value(), 0));
    Tileset tileset;
    // An external tileset is resolved relative to the map's directory and fetched through
    // `shared_`. The error_code overload of exists keeps a filesystem error from throwing, so it
    // is reported as "not found".
    if (const pugi::xml_attribute source = node.attribute("source")) {
      const fs::path file = (file_.parent_path() / source.value()).lexically_normal();
      std::error_code ec;
      if (!fs::exists(file, ec)) {
        fail("tileset " + quote(source.value()), "file " + quote(file.string()) + " not found");
      }
      tileset = shared_.tileset(file);
    } else {
      tileset = read_tileset(node);
    }
    // Set after the tileset is obtained, so this map's firstgid always overrides whatever the
    // shared or inline tileset carried.
    tileset.first_gid = first_gid;
    return tileset;
  }

  TileImage read_image(const pugi::xml_node& node, const std::string& where) const {
    TileImage image;
    const pugi::xml_attribute source = node.attribute("source");
    // A <tileset> or <tile> image must name a file. Image layers filter out empty sources before
    // they call this.
    if (source.empty() || *source.value() == '\0') fail(where, "image has no \"source\"");
    image.source = (file_.parent_path() / source.value()).lexically_normal();
    // Width and height default to 0 when absent. Only negative values are rejected here, before
    // complete_image_size receives the image.
    image.width = optional_int(node, "width", where).value_or(0);
    image.height = optional_int(node, "height", where).value_or(0);
    if (image.width < 0 || image.height < 0) fail(where, "image size is negative");
    image.transparent = optional_color(node, "trans", where);
    complete_image_size(image, shared_, path_, where);
    return image;
  }

  Tileset read_tileset(const pugi::xml_node& node) {
    Tileset tileset;
    tileset.name = node.attribute("name").value();
    // Built after `name` is set, because describe_tileset reads from the tileset it is given.
    const std::string where = describe_tileset(tileset);
    tileset.class_name = node.attribute("class").value();
    tileset.tile_width = required_int(node, "tilewidth", where);
    tileset.tile_height = required_int(node, "tileheight", where);
    tileset.spacing = optional_int(node, "spacing", where).value_or(0);
    tileset.margin = optional_int(node, "margin", where).value_or(0);
    // -1 marks a missing "tilecount", so it stays distinct from a declared count of 0.
    tileset.tile_count = optional_int(node, "tilecount", where).value_or(-1);
    tileset.columns = optional_int(node, "columns", where).value_or(0);
    tileset.object_alignment = parse_alignment(node.attribute("objectalignment").value());
    for (const pugi::xml_node child : node.children()) {
      if (named(child, "tileoffset")) {
        // An offset coordinate that is not given reads as 0.
        tileset.tile_offset = {optional_int(child, "x", where + ": tileoffset").value_or(0),
                               optional_int(child, "y", where + ": tileoffset").value_or(0)};
      } else if (named(child, "image")) {
        tileset.image = read_image(child, where);
      } else if (named(child, "properties")) {
        tileset.properties = read_properties(child, where, 0);
      } else if (named(child, "tile")) {
        tileset.tiles.push_back(read_tile(child, where));
      }
    }
    // Runs after all children are read, so the check sees the image, the tiles and the counts
    // together.
    check_tileset(tileset, path_);
    return tileset;
  }

  Tile read_tile(const pugi::xml_node& node, const std::string& tileset_where) {
    Tile tile;
    // The tile's id is not known yet, so a bad "id" is reported against the plain "tile" element.
    tile.id = required_int(node, "id", tileset_where + ": tile");
    const std::string where = tileset_where + ": tile " + std::to_string(tile.id);
    tile.class_name = class_of(node);
    for (const pugi::xml_node child : node.children()) {
      if (named(child, "properties")) {
        tile.properties = read_properties(child, where, 0);
      } else if (named(child, "image")) {
        tile.image = read_image(child, where);
      } else if (named(child, "animation")) {
        for (const pugi::xml_node frame : child.children("frame")) {
          // Each frame needs both "tileid" and "duration"; frames keep document order.
          tile.animation.push_back({required_int(frame, "tileid", where + ": animation frame"),
                                    required_int(frame, "duration", where + ": animation frame")});
        }
      }
    }
    // The rectangle is read only for tiles with their own image. Missing width and height take the
    // image's size, so a 64x32 image with no attributes gives {0, 0, 64, 32}.
    if (tile.image) {
      tile.rect = {optional_int(node, "x", where).value_or(0),
                   optional_int(node, "y", where).value_or(0),
                   optional_int(node, "width", where).value_or(tile.image->width),
                   optional_int(node, "height", where).value_or(tile.image->height)};
      if (tile.rect.x < 0 || tile.rect.y < 0 || tile.rect.w < 0 || tile.rect.h < 0) {
        fail(where, "the image rectangle is negative");
      }
    }
    return tile;
  }

  // --- layers

  std::vector<Layer> read_layers(const pugi::xml_node& parent, int depth) {
    // Layers are kept in document order. Each one is pushed with its common attributes first, and
    // its content is then filled in through layers.back(). Unrecognised children are skipped.
    std::vector<Layer> layers;
    for (const pugi::xml_node child : parent.children()) {
      if (named(child, "layer")) {
        layers.push_back(read_layer_common(child, "tile layer"));
        read_tile_layer(child, layers.back());
      } else if (named(child, "objectgroup")) {
        layers.push_back(read_layer_common(child, "object layer"));
        read_object_layer(child, layers.back());
      } else if (named(child, "imagelayer")) {
        layers.push_back(read_layer_common(child, "image layer"));
        read_image_layer(child, layers.back());
      } else if (named(child, "group")) {
        layers.push_back(read_layer_common(child, "group"));
        // The depth is checked before recursing, and `depth` grows by one per nesting level. A
        // map's top level starts at 1.
        check_group_depth(depth, path_, describe("group", layers.back().name, layers.back().id));
        layers.back().content = GroupLayer{read_layers(child, depth + 1)};
      }
    }
    return layers;
  }

  Layer read_layer_common(const pugi::xml_node& node, const char* kind) {
    Layer layer;
    layer.name = node.attribute("name").value();
    // The description is not built yet, so a bad id is reported against the bare kind. A missing
    // id gives 0.
    layer.id = node.attribute("id").empty() ? 0 : optional_int(node, "id", kind).value_or(0);
    const std::string where = describe(kind, layer.name, layer.id);
    layer.class_name = node.attribute("class").value();
    // Absent attributes take the values that leave a layer unchanged: visible, opacity 1.0, zero
    // offset, no tint and parallax 1.0.
    layer.visible = optional_int(node, "visible", where).value_or(1) != 0;
    layer.opacity = optional_double(node, "opacity", where).value_or(1.0);
    // Only the parsed number is checked here; its permitted range is left to check_opacity.
    check_opacity(layer.opacity, path_, where);
    layer.offset = {optional_double(node, "offsetx", where).value_or(0.0),
                    optional_double(node, "offsety", where).value_or(0.0)};
    layer.tint = optional_color(node, "tintcolor", where);
    layer.parallax = {optional_double(node, "parallaxx", where).value_or(1.0),
                      optional_double(node, "parallaxy", where).value_or(1.0)};
    // Only the first <properties> child is read.
    if (const pugi::xml_node properties = node.child("properties")) {
      layer.properties = read_properties(properties, where, 0);
    }
    return layer;
  }

  void read_image_layer(const pugi::xml_node& node, Layer& layer) {
    const std::string where = describe("image layer", layer.name, layer.id);
    ImageLayer picture;
    // Tiled writes an image layer without a picture with an empty <image/>, or none.
    const pugi::xml_node image = node.child("image");
    // A picture is read only when <image> exists and has a non-empty source. Otherwise the layer
    // keeps no image and still gets its repeat flags.
    if (image && *image.attribute("source").value() != '\0') {
      picture.image = read_image(image, where);
    }
    picture.repeat_x = optional_int(node, "repeatx", where).value_or(0) != 0;
    picture.repeat_y = optional_int(node, "repeaty", where).value_or(0) != 0;
    layer.content = std::move(picture);
  }

  void read_tile_layer(const pugi::xml_node& node, Layer& layer) {
    const std::string where = describe("tile layer", layer.name, layer.id);
    TileLayer tiles;
    const pugi::xml_node data = node.child("data");
    // On an infinite map a tile layer may lack <data>; it then holds no chunks instead of failing.
    if (infinite_) {
      if (data) {
        for (const pugi::xml_node chunk_node : data.children("chunk")) {
          Chunk chunk;
          chunk.x = required_int(chunk_node, "x", where + ": chunk");
          chunk.y = required_int(chunk_node, "y", where + ": chunk");
          // The chunk description carries its coordinates, e.g. "...: chunk at (-16, 0)", so each
          // chunk error can be told apart.
          const std::string chunk_where = where + ": chunk at (" + std::to_string(chunk.x) + ", " +
                                          std::to_string(chunk.y) + ")";
          chunk.width = required_int(chunk_node, "width", chunk_where);
          chunk.height = required_int(chunk_node, "height", chunk_where);
          check_chunk(chunk, path_, chunk_where);
          chunk.gids =
              read_cells(data, chunk_node, std::int64_t{chunk.width} * chunk.height, chunk_where);
          tiles.chunks.push_back(std::move(chunk));
        }
      }
    } else {
      Chunk chunk;
      // A finite layer is stored as a single chunk whose x and y are never set here. Its size
      // falls back to the map's, so a 200x150 map asks for 30000 cells.
      chunk.width = optional_int(node, "width", where).value_or(map_width_);
      chunk.height = optional_int(node, "height", where).value_or(map_height_);
      if (chunk.width <= 0 || chunk.height <= 0) fail(where, "size is not positive");
      if (!data) fail(where, "no <data>");
      chunk.gids = read_cells(data, data, std::int64_t{chunk.width} * chunk.height, where);
      tiles.chunks.push_back(std::move(chunk));
    }
    layer.content = std::move(tiles);
  }

  // The cells of `holder` (the <data> element, or one of its <chunk>s), encoded as `data` says.
  std::vector<std::uint32_t> read_cells(const pugi::xml_node& data, const pugi::xml_node& holder,
                                        std::int64_t cells, const std::string& where) {
    // `total_cells_` sums the cells of every layer and chunk this reader has read, so
    // check_cell_count sees both this holder's count and the running total.
    total_cells_ += cells;
    check_cell_count(cells, total_cells_, path_, where);
    const std::string_view encoding = data.attribute("encoding").value();
    const std::string_view compression = data.attribute("compression").value();
    Compression how = Compression::None;
    // An absent "compression" means none; any other unlisted name fails, whatever the encoding.
    if (compression == "zlib") {
      how = Compression::Zlib;
    } else if (compression == "gzip") {
      how = Compression::Gzip;
    } else if (compression == "zstd") {
      how = Compression::Zstd;
    } else if (!compression.empty()) {
      fail(where, "unknown compression " + quote(compression));
    }
    const auto count = static_cast<std::size_t>(cells);
    // With no encoding there must be one <tile> per cell. Extra cells fail as soon as the count is
    // exceeded; too few fail after the loop.
    if (encoding.empty()) {
      // The oldest form: one <tile gid="..."/> per cell.
      if (how != Compression::None) fail(where, "compressed data needs an encoding");
      std::vector<std::uint32_t> gids;
      for (const pugi::xml_node tile : holder.children("tile")) {
        if (gids.size() == count) {
          fail(where,
               "data holds more than the " + std::to_string(count) + " cells the layer needs");
        }
        gids.push_back(gid_attribute(tile, where));
      }
      if (gids.size() != count) {
        fail(where, "data holds " + std::to_string(gids.size()) + " cells, the layer needs " +
                        std::to_string(count));
      }
      return gids;
    }
    // Only "csv" and "base64" are accepted; any other non-empty encoding fails.
    Encoding as = Encoding::Csv;
    if (encoding == "base64") {
      as = Encoding::Base64;
    } else if (encoding != "csv") {
      fail(where, "unknown encoding " + quote(encoding));
    }
    // The text of the holder itself, not of its chunks.
    std::string_view text;
    // Only the first text or CDATA child is used. If there is none, `text` stays empty and
    // decode_layer_data receives an empty string along with the expected `count`.
    for (const pugi::xml_node child : holder.children()) {
      if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
        text = child.value();
        break;
      }
    }
    // The expected cell count is passed down so the decoded data can be checked against it.
    return decode_layer_data(text, as, how, count, path_, where);
  }

  void read_object_layer(const pugi::xml_node& node, Layer& layer) {
    const std::string where = describe("object layer", layer.name, layer.id);
    ObjectLayer objects;
    objects.color = optional_color(node, "color", where);
    // Only "index" selects index order; a missing or unrecognised value gives top-down.
    objects.draw_order = std::string_view(node.attribute("draworder").value()) == "index"
                             ? DrawOrder::Index
                             : DrawOrder::TopDown;
    for (const pugi::xml_node child : node.children("object")) {
      objects.objects.push_back(read_object(child, where));
    }
    layer.content = std::move(objects);
  }

  MapObject read_object(const pugi::xml_node& node, const std::string& layer_where) {
    MapObject object;
    object.name = node.attribute("name").value();
    object.id = optional_int(node, "id", layer_where + ": object").value_or(0);
    // The object's description is nested under its layer's, so an error names both.
    const std::string where = layer_where + ": " + describe("object", object.name, object.id);
    object.class_name = class_of(node);
    object.x = optional_double(node, "x", where).value_or(0.0);
    object.y = optional_double(node, "y", where).value_or(0.0);
    object.width = optional_double(node, "width", where).value_or(0.0);
    object.height = optional_double(node, "height", where).value_or(0.0);
    object.rotation = optional_double(node, "rotation", where).value_or(0.0);
    object.visible = optional_int(node, "visible", where).value_or(1) != 0;
    // Tile objects are told apart by a non-zero gid; a missing gid reads as 0.
    object.gid = gid_attribute(node, where);
    // Shape elements are read in document order, so a later one overrides an earlier one. With
    // none, `shape` keeps its default.
    for (const pugi::xml_node child : node.children()) {
      if (named(child, "properties")) {
        object.properties = read_properties(child, where, 0);
      } else if (named(child, "ellipse")) {
        object.shape = ObjectShape::Ellipse;
      } else if (named(child, "point")) {
        object.shape = ObjectShape::Point;
      } else if (named(child, "polygon") || named(child, "polyline")) {
        object.shape = named(child, "polygon") ? ObjectShape::Polygon : ObjectShape::Polyline;
        // Only polygons and polylines carry points; other shapes leave `points` empty.
        object.points = read_points(child.attribute("points").value(), where);
      } else if (named(child, "text")) {
        object.shape = ObjectShape::Text;
        object.text = child.text().get();
      }
    }
    return object;
  }

  // Splits on single spaces only, skipping runs of them, and parses each "x,y" pair. "0,0 32,0
  // 32,16" gives three points, and empty text gives none.
  std::vector<PointF> read_points(std::string_view text, const std::string& where) const {
    std::vector<PointF> points;
    std::size_t i = 0;
    while (true) {
      while (i < text.size() && text[i] == ' ') ++i;
      if (i == text.size()) break;
      // find returns npos when no space is left, and min turns that into the end of the text, so
      // the last pair is read too.
      const std::size_t end = std::min(text.find(' ', i), text.size());
      const std::string_view pair = text.substr(i, end - i);
      const std::size_t comma = pair.find(',');
      const auto x =
          comma == std::string_view::npos ? std::nullopt : parse_double(pair.substr(0, comma));
      const auto y =
          comma == std::string_view::npos ? std::nullopt : parse_double(pair.substr(comma + 1));
      // A pair without a comma, or with either half unparsable, fails and quotes the whole pair.
      if (!x || !y) fail(where, "point " + quote(pair) + " is not \"x,y\"");
      points.push_back({*x, *y});
      i = end;
    }
    return points;
  }

  // Kept as a path to resolve relative references against its parent directory; `path_` is the
  // string form used in every message.
  fs::path file_;
  std::string path_;
  SharedFiles own_shared_;  // the files read when the caller keeps none
  SharedFiles& shared_;
  // Owns the parsed tree that all nodes returned by parse point into.
  pugi::xml_document document_;
  // These are set by read_map and read only by read_tile_layer. A tileset-only read never sets
  // them.
  bool infinite_ = false;
  int map_width_ = 0;
  int map_height_ = 0;
  // Running sum across every read_cells call of this reader.
  std::int64_t total_cells_ = 0;
};

}  // namespace

TiledMap parse_tmx_text(std::string_view text, const std::filesystem::path& path,
                        SharedFiles* shared) {
  // Each call uses a fresh reader, so the cell total and the parse tree start over. A null
  // `shared` falls back to the reader's own set of files.
  return TmxReader(path, shared).read_map(text);
}

Tileset parse_tsx_text(std::string_view text, const std::filesystem::path& path,
                       SharedFiles* shared) {
  // Reads a TSX document through the same reader, using its tileset path alone.
  return TmxReader(path, shared).read_tileset_file(text);
}

}  // namespace durmalt::tiled::detail
