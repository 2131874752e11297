// The TMJ (map) and TSJ (tileset) reader, on nlohmann/json. It builds the same model as the TMX
// reader and names elements the same way in its messages.
#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "errors.h"
#include "read_file.h"
#include "tiled/tiled_readers.h"
#include "tiled/tiled_text.h"

namespace durmalt::tiled::detail {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A JSON value as written, quoted for a message; long values are cut short.
std::string snippet(const json& value) {
  std::string text = value.dump();
  if (text.size() > 40) text = text.substr(0, 37) + "...";
  return quote(text);
}

// A big map's file is nearly all layer data, and nlohmann/json reads a string a character at a
// time into a buffer that it then copies. So before parsing, the long "data" strings of layers
// and chunks are cut out of the text: each is replaced by a short stand-in, "\u0001" and its
// number, and the reader takes the data from the file's text itself.
struct CutData {
  std::string text;                    // the document with the stand-ins; unused if none
  std::vector<std::string_view> cuts;  // the cut strings' contents (views into the file's text)
};

// Strings shorter than this are left to the parser.
constexpr std::size_t kCutLength = 4096;

// Whether the parser would take `s` as it stands: printable ASCII without escapes (base64 is).
bool plain_string(std::string_view s) {
  bool plain = true;
  for (const char c : s) {
    const auto u = static_cast<unsigned char>(c);
    plain &= u >= 0x20 && u < 0x80 && u != '\\';
  }
  return plain;
}

// Finds the long "data" strings of the objects in "layers" and "chunks" arrays, and the long
// "value" and "text" strings of any object (property values, text objects), which would cost
// the parser's buffers three times their size. The scan only
// follows the document's structure (strings, brackets, commas); anything it cannot follow
// leaves the text uncut, for the parser to judge.
CutData cut_layer_data(std::string_view text) {
  CutData out;
  // A stand-in must not be taken for a string of the file: none of them holds U+0001.
  if (text.find("\\u0001") != std::string_view::npos) return out;
  struct Frame {
    bool object = false;
    bool want_key = false;      // an object before its next key
    bool holds_layers = false;  // an array of layers or chunks
    bool layer = false;         // an object in such an array
  };
  std::vector<Frame> stack;
  std::string_view key;    // the last key read in the innermost object
  std::size_t copied = 0;  // text[0, copied) is in out.text
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    switch (text[i]) {
      case '"': {
        std::size_t close = i + 1;
        while (true) {
          const void* quote = std::memchr(text.data() + close, '"', n - close);
          if (quote == nullptr) return {};
          close = static_cast<std::size_t>(static_cast<const char*>(quote) - text.data());
          std::size_t backslashes = 0;
          while (text[close - 1 - backslashes] == '\\') ++backslashes;
          if (backslashes % 2 == 0) break;
          ++close;
        }
        const std::string_view content = text.substr(i + 1, close - i - 1);
        if (!stack.empty() && stack.back().object) {
          Frame& frame = stack.back();
          if (frame.want_key) {
            key = content;
            frame.want_key = false;
          } else if (((frame.layer && key == "data") || key == "value" || key == "text") &&
                     content.size() >= kCutLength && plain_string(content)) {
            out.text.append(text, copied, i - copied);
            out.text += "\"\\u0001" + std::to_string(out.cuts.size()) + "\"";
            out.cuts.push_back(content);
            copied = close + 1;
          }
        }
        i = close;
        break;
      }
      case '{':
      case '[': {
        Frame frame;
        frame.object = text[i] == '{';
        frame.want_key = frame.object;
        const bool in_object = !stack.empty() && stack.back().object;
        const bool in_layers = !stack.empty() && stack.back().holds_layers;
        frame.holds_layers = !frame.object && in_object && (key == "layers" || key == "chunks");
        frame.layer = frame.object && in_layers;
        stack.push_back(frame);
        break;
      }
      case '}':
      case ']':
        if (stack.empty()) return {};
        stack.pop_back();
        break;
      case ',':
        if (!stack.empty() && stack.back().object) stack.back().want_key = true;
        break;
      default:
        break;
    }
  }
  if (!out.cuts.empty()) out.text.append(text, copied);
  return out;
}

// Empties `value` from its leaves up without allocating, so that destroying it afterwards
// allocates nothing either: nlohmann/json's own destructor gathers the children of a tree on a
// heap stack, and a failure to allocate in a destructor ends the program. Below `depth` levels
// of nesting the rest is left to that destructor, so that this never recurses far.
void release(json& value, int depth = 0) {
  constexpr int kReleasedDepth = 256;
  if (depth >= kReleasedDepth) return;
  if (value.is_array()) {
    auto& array = value.get_ref<json::array_t&>();
    while (!array.empty()) {
      release(array.back(), depth + 1);
      array.pop_back();
    }
  } else if (value.is_object()) {
    auto& object = value.get_ref<json::object_t&>();
    while (!object.empty()) {
      const auto last = std::prev(object.end());
      release(last->second, depth + 1);
      object.erase(last);
    }
  }
}

// A parsed document, released (see release) before it is destroyed: when memory runs out while
// the model is built, the unwinding destroys it without allocating.
struct Document {
  json root;
  Document() {}  // not defaulted: json's own constructor may throw
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
  ~Document() {
    // release allocates nothing and asks each value only for the type it has, so nothing it
    // calls throws; should that ever change, the document is still destroyed as it is.
    try {
      release(root);
    } catch (...) {
    }
  }
};

// Builds a document from nlohmann/json's SAX events as its own parser does, with two
// differences: strings and keys are moved from the parser's buffer instead of copied, and when
// memory runs out the parse stops instead of throwing through the half-built document.
class DocumentBuilder {
 public:
  explicit DocumentBuilder(json& root) : root_(root) {}

  bool out_of_memory() const { return out_of_memory_; }

  bool null() { return add(json(nullptr)); }
  bool boolean(bool value) { return add(json(value)); }
  bool number_integer(json::number_integer_t value) { return add(json(value)); }
  bool number_unsigned(json::number_unsigned_t value) { return add(json(value)); }
  bool number_float(json::number_float_t value, const std::string&) { return add(json(value)); }
  bool string(std::string& value) { return add(json(std::move(value))); }
  bool binary(json::binary_t& value) { return add(json::binary(std::move(value))); }
  bool start_object(std::size_t) { return open(json::value_t::object); }
  bool key(std::string& name) {
    return guarded([&] {
      member_ = &stack_.back()->get_ref<json::object_t&>()[std::move(name)];
      return true;
    });
  }
  bool end_object() {
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t) { return open(json::value_t::array); }
  bool end_array() {
    stack_.pop_back();
    return true;
  }
  template <typename Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& error) {
    throw error;
  }

 private:
  template <typename Step>
  bool guarded(Step step) {
    try {
      return step();
    } catch (const std::bad_alloc&) {
      out_of_memory_ = true;
      return false;
    }
  }
  // Puts `value` where the document is at: the root, the next element of the open array, or
  // the member whose key came last. A pointer to it stays valid until its container closes.
  json* place(json&& value) {
    if (stack_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    if (json& top = *stack_.back(); top.is_array()) {
      auto& array = top.get_ref<json::array_t&>();
      array.push_back(std::move(value));
      return &array.back();
    }
    *member_ = std::move(value);
    return member_;
  }
  bool add(json&& value) {
    return guarded([&] {
      place(std::move(value));
      return true;
    });
  }
  bool open(json::value_t type) {
    return guarded([&] {
      json* container = place(json(type));
      stack_.push_back(container);
      return true;
    });
  }

  json& root_;
  std::vector<json*> stack_;  // the open arrays and objects, innermost last
  json* member_ = nullptr;    // the member whose key came last
  bool out_of_memory_ = false;
};

// Reads one TMJ or TSJ document. Every message names `path_` and the element at fault.
class TmjReader {
 public:
  TmjReader(const fs::path& path, SharedFiles* shared)
      : file_(path), path_(path.string()), shared_(shared != nullptr ? *shared : own_shared_) {}

  TiledMap read_map(std::string_view text) {
    Document document;
    parse(text, "map", document);
    const json& root = document.root;
    TiledMap map;
    map.path = file_;
    const std::string where = "map";
    read_orientation(map, string_or(root, "orientation", where, ""),
                     string_or(root, "staggeraxis", where, ""),
                     string_or(root, "staggerindex", where, ""), path_);
    map.class_name = string_or(root, "class", where, "");
    map.width = required_int(root, "width", where);
    map.height = required_int(root, "height", where);
    map.tile_width = required_int(root, "tilewidth", where);
    map.tile_height = required_int(root, "tileheight", where);
    map.infinite = bool_or(root, "infinite", where, false);
    check_map_sizes(map, path_);
    map.background_color = color_or_none(root, "backgroundcolor", where);
    map.properties = read_properties(root, where);
    infinite_ = map.infinite;
    map_width_ = map.width;
    map_height_ = map.height;
    if (const json* tilesets = array_or_null(root, "tilesets", where)) {
      for (const json& node : *tilesets) map.tilesets.push_back(read_map_tileset(node));
    }
    map.layers = read_layers(root, where, 1);
    finish_map(map);
    return map;
  }

  Tileset read_tileset_file(std::string_view text) {
    Document document;
    parse(text, "tileset", document);
    const json& root = document.root;
    Tileset tileset = read_tileset(root);
    tileset.source = file_;
    return tileset;
  }

 private:
  [[noreturn]] void fail(const std::string& element, const std::string& problem) const {
    throw LoadError(path_, element + ": " + problem);
  }

  // Parses `text` into `document`. Throws LoadError for invalid JSON, a top level that is no
  // object, or a document that does not fit in memory.
  void parse(std::string_view text, const char* what, Document& document) {
    durmalt::detail::check_json_depth(text, path_);
    const auto parse_into = [&](std::string_view input) {
      release(document.root);
      document.root = json();
      DocumentBuilder builder(document.root);
      bool out_of_memory = false;
      try {
        json::sax_parse(input.begin(), input.end(), &builder);
        out_of_memory = builder.out_of_memory();
      } catch (const std::bad_alloc&) {
        out_of_memory = true;  // in the parser's own buffers
      }
      if (out_of_memory) {
        release(document.root);
        throw LoadError(path_, "not enough memory to read it (" + std::to_string(input.size()) +
                                   " bytes of JSON)");
      }
    };
    try {
      CutData cut = cut_layer_data(text);
      if (cut.cuts.empty()) {
        parse_into(text);
      } else {
        try {
          parse_into(cut.text);
          cuts_ = std::move(cut.cuts);
        } catch (const json::exception&) {
          // The error's place is the file's, not the cut text's.
          parse_into(text);
        }
      }
    } catch (const json::exception& error) {
      throw LoadError(path_, "not valid JSON: " + durmalt::detail::json_error_text(error.what()));
    }
    if (!document.root.is_object()) {
      throw LoadError(path_, std::string("not a ") + what + " (the document is not a JSON object)");
    }
  }

  // --- strings, which may have been cut out of the document (see cut_layer_data)

  // The string `value` of the reader's own document, read once: the file's text of a cut
  // string, else moved out of the document instead of copied.
  std::string take_string(const json& value) const {
    auto& text = const_cast<json&>(value).get_ref<std::string&>();  // NOLINT
    const std::string_view cut = data_text(text);
    if (cut.data() != text.data()) return std::string(cut);
    return std::move(text);
  }
  // A JSON value as written, quoted for a message; long values are cut short.
  std::string snippet(const json& value) const {
    if (value.is_string()) {
      const std::string_view text = data_text(value.get_ref<const std::string&>());
      return durmalt::tiled::detail::snippet(json(std::string(text.substr(0, 64))));
    }
    return durmalt::tiled::detail::snippet(value);
  }

  // Frees what `value` (of the reader's own document, read) holds as soon as the model has it,
  // so that a long list of small things is not held twice over, as the document and as the
  // model, at the end.
  static void done_with(const json& value) { release(const_cast<json&>(value)); }  // NOLINT

  // --- members

  static const json* member(const json& node, const char* name) {
    const auto it = node.find(name);
    return it == node.end() || it->is_null() ? nullptr : &*it;
  }
  // `value` as a whole number within std::int64_t; nothing when it is none.
  static std::optional<std::int64_t> whole_number(const json& value) {
    if (value.is_number_unsigned()) {
      if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
      return static_cast<std::int64_t>(value.get<std::uint64_t>());
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    // Tiled writes whole numbers without a fraction, but a float that is one is fine.
    if (value.is_number_float()) {
      // The range first: converting a double beyond std::int64_t is undefined.
      const double number = value.get<double>();
      if (std::abs(number) < 9e18 && number == std::trunc(number)) {
        return static_cast<std::int64_t>(number);
      }
    }
    return std::nullopt;
  }
  std::optional<std::int64_t> optional_int64(const json& node, const char* name,
                                             const std::string& where) const {
    const json* value = member(node, name);
    if (value == nullptr) return std::nullopt;
    if (value->is_number_unsigned() &&
        value->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
      fail(where, std::string("\"") + name + "\" is out of range");
    }
    const std::optional<std::int64_t> number = whole_number(*value);
    if (!number) fail(where, std::string("\"") + name + "\" is not an integer: " + snippet(*value));
    return number;
  }
  std::optional<int> optional_int(const json& node, const char* name,
                                  const std::string& where) const {
    const auto value = optional_int64(node, name, where);
    if (!value) return std::nullopt;
    if (*value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max()) {
      fail(where, std::string("\"") + name + "\" is not an integer: " + std::to_string(*value));
    }
    return static_cast<int>(*value);
  }
  int required_int(const json& node, const char* name, const std::string& where) const {
    if (member(node, name) == nullptr) fail(where, std::string("no \"") + name + "\"");
    return *optional_int(node, name, where);
  }
  double double_or(const json& node, const char* name, const std::string& where,
                   double fallback) const {
    const json* value = member(node, name);
    if (value == nullptr) return fallback;
    if (!value->is_number()) {
      fail(where, std::string("\"") + name + "\" is not a number: " + snippet(*value));
    }
    return value->get<double>();
  }
  bool bool_or(const json& node, const char* name, const std::string& where, bool fallback) const {
    const json* value = member(node, name);
    if (value == nullptr) return fallback;
    if (!value->is_boolean()) {
      fail(where, std::string("\"") + name + "\" is not true or false: " + snippet(*value));
    }
    return value->get<bool>();
  }
  std::string string_or(const json& node, const char* name, const std::string& where,
                        const char* fallback) const {
    const json* value = member(node, name);
    if (value == nullptr) return fallback;
    if (!value->is_string()) {
      fail(where, std::string("\"") + name + "\" is not a string: " + snippet(*value));
    }
    return std::string(data_text(value->get_ref<const std::string&>()));
  }
  std::optional<Color> color_or_none(const json& node, const char* name,
                                     const std::string& where) const {
    const std::string text = string_or(node, name, where, "");
    if (text.empty()) return std::nullopt;
    const auto color = parse_color(text);
    if (!color) fail(where, std::string("\"") + name + "\" is not a colour: " + quote(text));
    return color;
  }
  const json* array_or_null(const json& node, const char* name, const std::string& where) const {
    const json* value = member(node, name);
    if (value != nullptr && !value->is_array()) {
      fail(where, std::string("\"") + name + "\" is not an array");
    }
    return value;
  }
  const json& object_in(const json& node, const std::string& where) const {
    if (!node.is_object()) fail(where, "is not a JSON object");
    return node;
  }
  std::string class_of(const json& node, const std::string& where) const {
    // Tiled 1.9 renamed "type" to "class"; older files still say "type".
    if (member(node, "class") != nullptr) return string_or(node, "class", where, "");
    return string_or(node, "type", where, "");
  }
  std::uint32_t gid_of(const json& value, const std::string& where) const {
    if (!value.is_number_unsigned() || value.get<std::uint64_t>() > 0xffffffffu) {
      if (value.is_number_integer() && value.get<std::int64_t>() >= 0 &&
          value.get<std::int64_t>() <= 0xffffffffll) {
        return static_cast<std::uint32_t>(value.get<std::int64_t>()) & kKeptGidBits;
      }
      fail(where, "GID " + snippet(value) + " is not a number from 0 to 4294967295");
    }
    return static_cast<std::uint32_t>(value.get<std::uint64_t>()) & kKeptGidBits;
  }

  // --- properties

  Properties read_properties(const json& node, const std::string& where) const {
    Properties properties;
    const json* list = array_or_null(node, "properties", where);
    if (list == nullptr) return properties;
    properties.reserve(list->size());
    for (const json& item : *list) {
      object_in(item, where + ": property");
      Property property;
      property.name = string_or(item, "name", where + ": property", "");
      const std::string what = where + ": property " + quote(property.name);
      const std::string type = string_or(item, "type", what, "string");
      const json* value = member(item, "value");
      property.value = read_value(type, value, what, 0);
      if (property.value.type == PropertyType::Class) {
        property.value.text = string_or(item, "propertytype", what, "");
      }
      properties.push_back(std::move(property));
      done_with(item);
    }
    return properties;
  }

  // One value. Class members are written without their types; each takes the type its JSON
  // value has (a whole number an Int, an object a Class).
  PropertyValue read_value(std::string_view type, const json* value, const std::string& what,
                           int depth) const {
    if (depth > kMaxGroupDepth) fail(what, "class properties nested too deep");
    static const json kNull;
    const json& v = value != nullptr ? *value : kNull;
    PropertyValue out;
    auto text = [&]() -> std::string {
      if (v.is_null()) return "";
      if (!v.is_string()) fail(what, snippet(v) + " is not a string");
      return take_string(v);
    };
    if (type == "int") {
      out.type = PropertyType::Int;
      if (!v.is_number_integer()) fail(what, snippet(v) + " is not an int");
      if (v.is_number_unsigned() && v.get<std::uint64_t>() > INT64_MAX) {
        fail(what, snippet(v) + " is not an int");
      }
      out.integer = v.get<std::int64_t>();
      out.number = static_cast<double>(out.integer);
    } else if (type == "float") {
      out.type = PropertyType::Float;
      if (!v.is_number()) fail(what, snippet(v) + " is not a float");
      out.number = v.get<double>();
    } else if (type == "bool") {
      out.type = PropertyType::Bool;
      if (!v.is_boolean()) fail(what, snippet(v) + " is not a bool");
      out.boolean = v.get<bool>();
    } else if (type == "color") {
      out.type = PropertyType::Color;
      out.text = text();
      if (!out.text.empty()) {
        const auto color = parse_color(out.text);
        if (!color) fail(what, quote(out.text) + " is not a colour");
        out.color = *color;
      }
    } else if (type == "file") {
      out.type = PropertyType::File;
      out.text = text();
      if (!out.text.empty()) out.file = (file_.parent_path() / out.text).lexically_normal();
    } else if (type == "object") {
      out.type = PropertyType::Object;
      if (!v.is_null() && !v.is_number_integer()) fail(what, snippet(v) + " is not an object id");
      out.integer = v.is_null() ? 0 : v.get<std::int64_t>();
    } else if (type == "class") {
      out.type = PropertyType::Class;
      if (!v.is_null()) {
        if (!v.is_object()) fail(what, "the class value is not a JSON object");
        for (const auto& [name, member_value] : v.items()) {
          const char* member_type = member_value.is_boolean()          ? "bool"
                                    : member_value.is_number_integer() ? "int"
                                    : member_value.is_number()         ? "float"
                                    : member_value.is_object()         ? "class"
                                                                       : "string";
          out.members.push_back({name, read_value(member_type, &member_value,
                                                  what + ": member " + quote(name), depth + 1)});
        }
      }
    } else {
      // "string", and a type from a later Tiled, kept as its text.
      out.type = PropertyType::String;
      out.text = v.is_string() ? take_string(v) : (v.is_null() ? "" : v.dump());
    }
    return out;
  }

  // --- tilesets

  Tileset read_map_tileset(const json& node) {
    object_in(node, "tileset");
    const std::string name = node.contains("name") && node["name"].is_string()
                                 ? node["name"].get<std::string>()
                                 : std::string();
    const std::string where = describe("tileset", name, 0);
    const json* first = member(node, "firstgid");
    if (first == nullptr) fail(where, "no \"firstgid\"");
    const std::uint32_t first_gid =
        checked_first_gid(whole_number(*first), snippet(*first), path_, where);
    Tileset tileset;
    if (member(node, "source") != nullptr) {
      const std::string source = string_or(node, "source", where, "");
      const fs::path file = (file_.parent_path() / source).lexically_normal();
      std::error_code ec;
      if (!fs::exists(file, ec)) {
        fail("tileset " + quote(source), "file " + quote(file.string()) + " not found");
      }
      tileset = shared_.tileset(file);
    } else {
      tileset = read_tileset(node);
    }
    tileset.first_gid = first_gid;
    return tileset;
  }

  std::optional<TileImage> read_image(const json& node, const std::string& where) const {
    if (member(node, "image") == nullptr) return std::nullopt;
    const std::string source = string_or(node, "image", where, "");
    if (source.empty()) fail(where, "image has no source");
    TileImage image;
    image.source = (file_.parent_path() / source).lexically_normal();
    image.width = optional_int(node, "imagewidth", where).value_or(0);
    image.height = optional_int(node, "imageheight", where).value_or(0);
    if (image.width < 0 || image.height < 0) fail(where, "image size is negative");
    image.transparent = color_or_none(node, "transparentcolor", where);
    complete_image_size(image, shared_, path_, where);
    return image;
  }

  Tileset read_tileset(const json& node) {
    Tileset tileset;
    tileset.name = string_or(node, "name", "tileset", "");
    const std::string where = describe_tileset(tileset);
    tileset.class_name = string_or(node, "class", where, "");
    tileset.tile_width = required_int(node, "tilewidth", where);
    tileset.tile_height = required_int(node, "tileheight", where);
    tileset.spacing = optional_int(node, "spacing", where).value_or(0);
    tileset.margin = optional_int(node, "margin", where).value_or(0);
    tileset.tile_count = optional_int(node, "tilecount", where).value_or(-1);
    tileset.columns = optional_int(node, "columns", where).value_or(0);
    tileset.object_alignment = parse_alignment(string_or(node, "objectalignment", where, ""));
    if (const json* offset = member(node, "tileoffset")) {
      object_in(*offset, where + ": tileoffset");
      tileset.tile_offset = {optional_int(*offset, "x", where + ": tileoffset").value_or(0),
                             optional_int(*offset, "y", where + ": tileoffset").value_or(0)};
    }
    tileset.image = read_image(node, where);
    tileset.properties = read_properties(node, where);
    if (const json* tiles = array_or_null(node, "tiles", where)) {
      for (const json& tile : *tiles) tileset.tiles.push_back(read_tile(tile, where));
    }
    check_tileset(tileset, path_);
    return tileset;
  }

  Tile read_tile(const json& node, const std::string& tileset_where) const {
    object_in(node, tileset_where + ": tile");
    Tile tile;
    tile.id = required_int(node, "id", tileset_where + ": tile");
    const std::string where = tileset_where + ": tile " + std::to_string(tile.id);
    tile.class_name = class_of(node, where);
    tile.properties = read_properties(node, where);
    tile.image = read_image(node, where);
    if (const json* frames = array_or_null(node, "animation", where)) {
      for (const json& frame : *frames) {
        object_in(frame, where + ": animation frame");
        tile.animation.push_back({required_int(frame, "tileid", where + ": animation frame"),
                                  required_int(frame, "duration", where + ": animation frame")});
      }
    }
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

  std::vector<Layer> read_layers(const json& parent, const std::string& parent_where, int depth) {
    std::vector<Layer> layers;
    const json* list = array_or_null(parent, "layers", parent_where);
    if (list == nullptr) return layers;
    for (const json& node : *list) {
      object_in(node, parent_where + ": layer");
      const std::string type = string_or(node, "type", parent_where + ": layer", "");
      if (type == "tilelayer") {
        layers.push_back(read_layer_common(node, "tile layer"));
        read_tile_layer(node, layers.back());
      } else if (type == "objectgroup") {
        layers.push_back(read_layer_common(node, "object layer"));
        read_object_layer(node, layers.back());
      } else if (type == "imagelayer") {
        layers.push_back(read_layer_common(node, "image layer"));
        read_image_layer(node, layers.back());
      } else if (type == "group") {
        layers.push_back(read_layer_common(node, "group"));
        const std::string where = describe("group", layers.back().name, layers.back().id);
        check_group_depth(depth, path_, where);
        layers.back().content = GroupLayer{read_layers(node, where, depth + 1)};
      }
    }
    return layers;
  }

  Layer read_layer_common(const json& node, const char* kind) const {
    Layer layer;
    layer.name = string_or(node, "name", kind, "");
    layer.id = optional_int(node, "id", kind).value_or(0);
    const std::string where = describe(kind, layer.name, layer.id);
    layer.class_name = string_or(node, "class", where, "");
    layer.visible = bool_or(node, "visible", where, true);
    layer.opacity = double_or(node, "opacity", where, 1.0);
    check_opacity(layer.opacity, path_, where);
    layer.offset = {double_or(node, "offsetx", where, 0.0), double_or(node, "offsety", where, 0.0)};
    layer.tint = color_or_none(node, "tintcolor", where);
    layer.parallax = {double_or(node, "parallaxx", where, 1.0),
                      double_or(node, "parallaxy", where, 1.0)};
    layer.properties = read_properties(node, where);
    return layer;
  }

  void read_image_layer(const json& node, Layer& layer) const {
    const std::string where = describe("image layer", layer.name, layer.id);
    ImageLayer picture;
    // An image layer without a picture has "image": "".
    if (!string_or(node, "image", where, "").empty()) picture.image = read_image(node, where);
    picture.repeat_x = bool_or(node, "repeatx", where, false);
    picture.repeat_y = bool_or(node, "repeaty", where, false);
    layer.content = std::move(picture);
  }

  void read_tile_layer(const json& node, Layer& layer) {
    const std::string where = describe("tile layer", layer.name, layer.id);
    TileLayer tiles;
    if (infinite_) {
      if (const json* chunks = array_or_null(node, "chunks", where)) {
        for (const json& chunk_node : *chunks) {
          object_in(chunk_node, where + ": chunk");
          Chunk chunk;
          chunk.x = required_int(chunk_node, "x", where + ": chunk");
          chunk.y = required_int(chunk_node, "y", where + ": chunk");
          const std::string chunk_where = where + ": chunk at (" + std::to_string(chunk.x) + ", " +
                                          std::to_string(chunk.y) + ")";
          chunk.width = required_int(chunk_node, "width", chunk_where);
          chunk.height = required_int(chunk_node, "height", chunk_where);
          check_chunk(chunk, path_, chunk_where);
          chunk.gids =
              read_cells(node, chunk_node, std::int64_t{chunk.width} * chunk.height, chunk_where);
          tiles.chunks.push_back(std::move(chunk));
        }
      }
    } else {
      Chunk chunk;
      chunk.width = optional_int(node, "width", where).value_or(map_width_);
      chunk.height = optional_int(node, "height", where).value_or(map_height_);
      if (chunk.width <= 0 || chunk.height <= 0) fail(where, "size is not positive");
      chunk.gids = read_cells(node, node, std::int64_t{chunk.width} * chunk.height, where);
      tiles.chunks.push_back(std::move(chunk));
    }
    layer.content = std::move(tiles);
  }

  // The cells of `holder` (the layer, or one of its chunks): its "data", encoded as the layer's
  // "encoding" and "compression" say.
  std::vector<std::uint32_t> read_cells(const json& layer, const json& holder, std::int64_t cells,
                                        const std::string& where) {
    total_cells_ += cells;
    check_cell_count(cells, total_cells_, path_, where);
    const std::string encoding = string_or(layer, "encoding", where, "csv");
    const std::string compression = string_or(layer, "compression", where, "");
    Compression how = Compression::None;
    if (compression == "zlib") {
      how = Compression::Zlib;
    } else if (compression == "gzip") {
      how = Compression::Gzip;
    } else if (compression == "zstd") {
      how = Compression::Zstd;
    } else if (!compression.empty()) {
      fail(where, "unknown compression " + quote(compression));
    }
    const json* data = member(holder, "data");
    if (data == nullptr) fail(where, "no \"data\"");
    const auto count = static_cast<std::size_t>(cells);
    if (encoding == "csv") {
      if (how != Compression::None) fail(where, "CSV data cannot be compressed");
      if (!data->is_array()) fail(where, "\"data\" is not an array of GIDs");
      if (data->size() != count) {
        fail(where, "data holds " + std::to_string(data->size()) + " cells, the layer needs " +
                        std::to_string(count));
      }
      std::vector<std::uint32_t> gids;
      gids.reserve(count);
      for (const json& value : *data) gids.push_back(gid_of(value, where));
      return gids;
    }
    if (encoding != "base64") fail(where, "unknown encoding " + quote(encoding));
    if (!data->is_string()) fail(where, "\"data\" is not a base64 string");
    return decode_layer_data(data_text(data->get_ref<const std::string&>()), Encoding::Base64, how,
                             count, path_, where);
  }

  // The text of a string value: the file's own for a stand-in of a cut string.
  std::string_view data_text(const std::string& value) const {
    if (cuts_.empty() || value.empty() || value[0] != '\x01') return value;
    std::size_t index = 0;
    const auto [end, error] = std::from_chars(value.data() + 1, value.data() + value.size(), index);
    if (error != std::errc() || end != value.data() + value.size() || index >= cuts_.size()) {
      return value;
    }
    return cuts_[index];
  }

  void read_object_layer(const json& node, Layer& layer) const {
    const std::string where = describe("object layer", layer.name, layer.id);
    ObjectLayer objects;
    objects.color = color_or_none(node, "color", where);
    objects.draw_order = string_or(node, "draworder", where, "topdown") == "index"
                             ? DrawOrder::Index
                             : DrawOrder::TopDown;
    if (const json* list = array_or_null(node, "objects", where)) {
      objects.objects.reserve(list->size());
      for (const json& object : *list) {
        objects.objects.push_back(read_object(object, where));
        done_with(object);
      }
    }
    layer.content = std::move(objects);
  }

  MapObject read_object(const json& node, const std::string& layer_where) const {
    object_in(node, layer_where + ": object");
    MapObject object;
    object.name = string_or(node, "name", layer_where + ": object", "");
    object.id = optional_int(node, "id", layer_where + ": object").value_or(0);
    const std::string where = layer_where + ": " + describe("object", object.name, object.id);
    object.class_name = class_of(node, where);
    object.x = double_or(node, "x", where, 0.0);
    object.y = double_or(node, "y", where, 0.0);
    object.width = double_or(node, "width", where, 0.0);
    object.height = double_or(node, "height", where, 0.0);
    object.rotation = double_or(node, "rotation", where, 0.0);
    object.visible = bool_or(node, "visible", where, true);
    if (const json* gid = member(node, "gid")) object.gid = gid_of(*gid, where);
    object.properties = read_properties(node, where);
    if (bool_or(node, "ellipse", where, false)) object.shape = ObjectShape::Ellipse;
    if (bool_or(node, "point", where, false)) object.shape = ObjectShape::Point;
    for (const char* kind : {"polygon", "polyline"}) {
      const json* points = array_or_null(node, kind, where);
      if (points == nullptr) continue;
      object.shape =
          std::string_view(kind) == "polygon" ? ObjectShape::Polygon : ObjectShape::Polyline;
      for (const json& point : *points) {
        object_in(point, where + ": point");
        object.points.push_back({double_or(point, "x", where + ": point", 0.0),
                                 double_or(point, "y", where + ": point", 0.0)});
      }
    }
    if (const json* text = member(node, "text")) {
      object_in(*text, where + ": text");
      object.shape = ObjectShape::Text;
      object.text = string_or(*text, "text", where + ": text", "");
    }
    return object;
  }

  fs::path file_;
  std::string path_;
  SharedFiles own_shared_;  // the files read when the caller keeps none
  SharedFiles& shared_;
  bool infinite_ = false;
  int map_width_ = 0;
  int map_height_ = 0;
  std::int64_t total_cells_ = 0;
  std::vector<std::string_view> cuts_;  // the "data" strings cut out before parsing
};

}  // namespace

TiledMap parse_tmj_text(std::string_view text, const std::filesystem::path& path,
                        SharedFiles* shared) {
  return TmjReader(path, shared).read_map(text);
}

Tileset parse_tsj_text(std::string_view text, const std::filesystem::path& path,
                       SharedFiles* shared) {
  return TmjReader(path, shared).read_tileset_file(text);
}

}  // namespace durmalt::tiled::detail
