// Scalar values of Tiled files, read the same way by the TMX and the TMJ reader.
#include "tiled/tiled_text.h"

#include <charconv>
#include <cmath>
#include <locale>
#include <sstream>

#include "errors.h"
#include "read_file.h"

namespace durmalt::tiled::detail {
namespace {

// Reads scalar values from Tiled attribute text, returning nothing on malformed input so that each
// reader words its own message. The integer parsers share one template: trim white space, drop a
// leading plus, then require std::from_chars to consume the whole rest. parse_double uses a
// classic-locale stream instead. read_orientation throws LoadError for unknown names,
// parse_alignment falls back to Unspecified, and describe builds element names for messages.
std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

template <typename T>
std::optional<T> parse_integer(std::string_view text) {
  text = trim(text);
  // std::from_chars takes no leading '+', so it is removed here; a '-' stays for the signed types
  // to read.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole trimmed text must be consumed: "12px" gives nothing, as does a value out of T's
  // range or a text that is only "+".
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<int> parse_int(std::string_view text) { return parse_integer<int>(text); }

std::optional<std::uint32_t> parse_uint32(std::string_view text) {
  // Any negative text, even "-0", gives nothing.
  if (!trim(text).empty() && trim(text).front() == '-') return std::nullopt;
  return parse_integer<std::uint32_t>(text);
}

std::optional<std::int64_t> parse_int64(std::string_view text) {
  return parse_integer<std::int64_t>(text);
}

std::optional<double> parse_double(std::string_view text) {
  text = trim(text);
  // The 64-character cap bounds the copy made for the stream.
  if (text.empty() || text.size() > 64) return std::nullopt;
  // Not std::from_chars: some standard libraries still lack it for floating point.
  std::istringstream in{std::string(text)};
  in.imbue(std::locale::classic());
  double value = 0;
  in >> value;
  // Fails on text that starts with no number; isfinite also refuses infinities and NaN.
  if (in.fail() || !std::isfinite(value)) return std::nullopt;
  // Anything left unread, as in "1.5x", gives nothing.
  if (!in.eof() && in.peek() != std::char_traits<char>::eof()) return std::nullopt;
  return value;
}

std::optional<Color> parse_color(std::string_view text) {
  text = trim(text);
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  if (text.size() != 6 && text.size() != 8) return std::nullopt;
  // The bytes are kept as A, R, G, B with alpha 255 by default, and passed to Color as R, G, B, A.
  std::uint8_t bytes[4] = {255, 0, 0, 0};
  // Six digits fill from index 1 and keep alpha 255; eight fill from 0, so "#80FF0000" gives alpha
  // 0x80 and red 0xFF.
  const std::size_t start = text.size() == 8 ? 0 : 1;
  for (std::size_t i = 0; i < text.size() / 2; ++i) {
    const int high = hex_digit(text[2 * i]);
    const int low = hex_digit(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes[start + i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return Color{bytes[1], bytes[2], bytes[3], bytes[0]};
}

void read_orientation(TiledMap& map, std::string_view orientation, std::string_view axis,
                      std::string_view index, const std::string& path) {
  if (orientation == "isometric") {
    map.orientation = Orientation::Isometric;
    // Clears any stagger values so that none carry over to an isometric map.
    map.stagger = {};
    return;
  }
  if (orientation != "staggered") {
    throw LoadError(path, "map: orientation " + quote(orientation) +
                              " is not supported (only \"isometric\" and \"staggered\" maps are)");
  }
  map.orientation = Orientation::Staggered;
  if (axis.empty() || axis == "y") {
    map.stagger.axis = Stagger::Axis::Y;
  } else if (axis == "x") {
    map.stagger.axis = Stagger::Axis::X;
  } else {
    throw LoadError(path, "map: staggeraxis " + quote(axis) + " is neither \"x\" nor \"y\"");
  }
  if (index.empty() || index == "odd") {
    map.stagger.even = false;
  } else if (index == "even") {
    map.stagger.even = true;
  } else {
    throw LoadError(path, "map: staggerindex " + quote(index) + " is neither \"odd\" nor \"even\"");
  }
}

ObjectAlignment parse_alignment(std::string_view text) {
  static constexpr std::pair<std::string_view, ObjectAlignment> kNames[] = {
      {"topleft", ObjectAlignment::TopLeft},        {"top", ObjectAlignment::Top},
      {"topright", ObjectAlignment::TopRight},      {"left", ObjectAlignment::Left},
      {"center", ObjectAlignment::Center},          {"right", ObjectAlignment::Right},
      {"bottomleft", ObjectAlignment::BottomLeft},  {"bottom", ObjectAlignment::Bottom},
      {"bottomright", ObjectAlignment::BottomRight}};
  for (const auto& [name, alignment] : kNames) {
    // Matching is exact and case-sensitive: "TopLeft" gives Unspecified.
    if (name == text) return alignment;
  }
  return ObjectAlignment::Unspecified;
}

std::string describe(std::string_view kind, std::string_view name, int id) {
  std::string out(kind);
  // The name wins over the id; an id of 0 or less is left out, so describe("group", "", 3) gives
  // "group 3".
  if (!name.empty()) return out + " " + quote(name);
  if (id > 0) return out + " " + std::to_string(id);
  return out;
}

}  // namespace durmalt::tiled::detail
