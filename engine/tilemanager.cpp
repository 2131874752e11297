/*
 * Loads a tile sheet's XML atlas into a name-to-rectangle table and reports tiles that lie outside
 * the sheet image. parse_atlas_text parses the text with pugixml, checks each SubTexture's
 * attributes and edges, and returns the entries in document order. load_tilemap reads the file,
 * parses it, merges the entries into tile_positions and tile_order_, and only then stores the path
 * and the raw entries in last_atlas_ and last_tiles_. image_bounds_warning reads only those two
 * members, so it describes the last atlas that loaded without error.
 */
#include "tilemanager.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string_view>
#include <utility>

#include <pugixml.hpp>

#include "errors.h"
#include "read_file.h"

namespace durmalt {

namespace {

// Every ".png" removed in one pass from left to right (case-sensitive): "a.png.png" gives "a",
// "b.pngx" gives "bx".
std::string strip_png(std::string_view name) {
  constexpr std::string_view kPng = ".png";
  std::string out;
  out.reserve(name.size());
  std::size_t i = 0;
  while (i < name.size()) {
    // substr stops at the end of the name, so a trailing ".pn" compares unequal and is copied byte
    // by byte.
    if (name.substr(i, kPng.size()) == kPng) {
      i += kPng.size();
    } else {
      out += name[i++];
    }
  }
  return out;
}

enum class IntError { kNone, kNotInteger, kOutOfRange };

// A decimal integer: optional white space, an optional sign, digits, optional white space.
IntError parse_int(std::string_view text, int& value) {
  constexpr std::string_view kSpace = " \t\r\n";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return IntError::kNotInteger;
  // The npos check above ensures at least one non-space byte, so "  -12 " trims to "-12" and
  // front() below is never called on empty text.
  text = text.substr(first, text.find_last_not_of(kSpace) - first + 1);
  // from_chars takes a leading '-' but not '+'; a '+' must be followed by a digit.
  if (text.front() == '+') {
    text.remove_prefix(1);
    if (text.empty() || text.front() < '0' || text.front() > '9') return IntError::kNotInteger;
  }
  const char* const end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // from_chars reports out of range only after matching every digit, so "99999999999" gives
  // kOutOfRange while "9999999999x" stops before the x and gives kNotInteger.
  if (ec == std::errc::result_out_of_range && ptr == end) return IntError::kOutOfRange;
  if (ec != std::errc{} || ptr != end) return IntError::kNotInteger;
  return IntError::kNone;
}

}  // namespace

TileManager::TileManager(const std::string& path, SurfacePtr surface, TexturePtr texture,
                         int cell_size)
    : tilesheet_texture(std::move(texture)),
      tilesheet_surface(std::move(surface)),
      cell_size(cell_size) {
  // The members are already built when this runs, so if it throws, their destructors release both
  // handles.
  load_tilemap(path);
}

std::vector<std::pair<std::string, Rect>> parse_atlas_text(std::string_view text,
                                                           const std::string& xml_path) {
  pugi::xml_document document;
  const pugi::xml_parse_result result = document.load_buffer(text.data(), text.size());
  if (!result) {
    throw LoadError(xml_path, std::string("not well-formed XML: ") + result.description() +
                                  " at byte offset " + std::to_string(result.offset));
  }

  std::vector<std::pair<std::string, Rect>> tiles;
  int number = 0;
  for (const pugi::xml_node child : document.document_element().children("SubTexture")) {
    // Only elements are counted, so the number in an error message is the element's position among
    // the SubTexture elements.
    if (child.type() != pugi::node_element) continue;
    ++number;
    const std::string element = "SubTexture " + std::to_string(number);
    const pugi::xml_attribute name = child.attribute("name");
    if (!name) throw LoadError(xml_path, element + " has no \"name\"");
    const std::string label = element + " (" + detail::quoted(name.value()) + ")";

    // Each switch case returns or throws, except kNotInteger, which falls through to the throw at
    // the end.
    const auto read = [&](const char* attribute) {
      const pugi::xml_attribute a = child.attribute(attribute);
      if (!a) throw LoadError(xml_path, label + " has no " + detail::quoted(attribute));
      int value = 0;
      switch (parse_int(a.value(), value)) {
        case IntError::kNone:
          return value;
        case IntError::kOutOfRange:
          throw LoadError(xml_path, label + " " + detail::quoted(attribute) +
                                        " does not fit in 32 bits: " + detail::quoted(a.value()));
        case IntError::kNotInteger:
          break;
      }
      throw LoadError(xml_path, label + " " + detail::quoted(attribute) +
                                    " is not an integer: " + detail::quoted(a.value()));
    };
    // A braced list evaluates its items left to right, so a missing "x" is reported before a
    // missing "y".
    const Rect rect{read("x"), read("y"), read("width"), read("height")};

    // A width or height of 0 or less is kept: such a tile draws nothing. Its far edges must
    // still be pixels, so that no one who adds the size to the corner overflows.
    constexpr std::int64_t kMin = std::numeric_limits<int>::min();
    constexpr std::int64_t kMax = std::numeric_limits<int>::max();
    // The sums are taken in 64 bits so they cannot overflow. For example, x = 2147483000 and w =
    // 1000 give right = 2147484000, which is above kMax and throws.
    const std::int64_t right = std::int64_t{rect.x} + rect.w;
    const std::int64_t bottom = std::int64_t{rect.y} + rect.h;
    if (right > kMax || bottom > kMax) {
      throw LoadError(xml_path, label + " reaches beyond pixel " + std::to_string(kMax));
    }
    if (right < kMin || bottom < kMin) {
      throw LoadError(xml_path, label + " reaches beyond pixel " + std::to_string(kMin));
    }
    tiles.emplace_back(strip_png(name.value()), rect);
  }
  return tiles;
}

void TileManager::load_tilemap(const std::string& xml_path) {
  auto tiles = parse_atlas_text(detail::read_text_file(xml_path), xml_path);
  for (const auto& [tile_name, rect] : tiles) {
    // For a repeated name, inserted is false, so the rectangle is replaced and the name keeps its
    // first place in tile_order_.
    const auto [it, inserted] = tile_positions.insert_or_assign(tile_name, rect);
    if (inserted) tile_order_.push_back(it->first);
  }
  last_atlas_ = xml_path;
  // Duplicates are kept here, so index i + 1 is the element's SubTexture number.
  last_tiles_ = std::move(tiles);
}

std::optional<std::string> TileManager::image_bounds_warning(int image_width,
                                                             int image_height) const {
  std::size_t first = 0;
  int outside = 0;
  for (std::size_t i = 0; i < last_tiles_.size(); ++i) {
    const Rect& r = last_tiles_[i].second;
    if (r.w <= 0 || r.h <= 0) continue;  // draws nothing anyway
    // An edge equal to the image size is inside: x = 0 and w = 64 fit a 64-pixel-wide image.
    if (r.x >= 0 && r.y >= 0 && std::int64_t{r.x} + r.w <= image_width &&
        std::int64_t{r.y} + r.h <= image_height) {
      continue;
    }
    // The post-increment sets first only for the first tile found outside.
    if (outside++ == 0) first = i;
  }
  if (outside == 0) return std::nullopt;
  const auto& [name, r] = last_tiles_[first];
  std::string text = detail::escaped(last_atlas_) + ": SubTexture " + std::to_string(first + 1) +
                     " (" + detail::quoted(name) + "), " + std::to_string(r.w) + " x " +
                     std::to_string(r.h) + " at (" + std::to_string(r.x) + ", " +
                     std::to_string(r.y) + "), reaches outside the sheet's " +
                     std::to_string(image_width) + " x " + std::to_string(image_height) + " image";
  // outside includes the tile already named, so the remaining count is outside - 1.
  if (outside == 2) text += ", and so does 1 more tile";
  if (outside > 2) text += ", and so do " + std::to_string(outside - 1) + " more tiles";
  return text + "; they draw in part or not at all";
}

std::optional<Rect> TileManager::get_tile_rect(const std::string& tile_name) const {
  const auto it = tile_positions.find(tile_name);
  // Lookup is by the stored name, which has ".png" already removed; the argument itself is not
  // stripped.
  if (it == tile_positions.end()) return std::nullopt;
  return it->second;
}

}  // namespace durmalt
