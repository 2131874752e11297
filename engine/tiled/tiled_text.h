// Reading the scalar values of Tiled files from their text: integers, numbers, colours, and the
// names of elements in messages. Internal to the TMX and TMJ readers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "../read_file.h"
#include "tiled_map.h"

namespace durmalt::tiled::detail {

/// `text` in double quotes, escaped to stay on one line (see durmalt::detail::quoted).
inline std::string quote(std::string_view text) { return durmalt::detail::quoted(text); }

/// A decimal integer with optional sign and surrounding white space, within int; else nothing.
std::optional<int> parse_int(std::string_view text);
/// A decimal integer within [0, 2^32); else nothing.
std::optional<std::uint32_t> parse_uint32(std::string_view text);
/// A decimal integer within int64; else nothing.
std::optional<std::int64_t> parse_int64(std::string_view text);
/// A finite decimal number ("1", "-2.5", "1e3"), read the same in every locale; else nothing.
std::optional<double> parse_double(std::string_view text);
/// A colour "#AARRGGBB", "#RRGGBB", or the same without '#'; else nothing.
std::optional<Color> parse_color(std::string_view text);
/// Sets the map's orientation and stagger from the values of "orientation", "staggeraxis" and
/// "staggerindex" (empty when not written: y and odd). Throws LoadError(path, "map: ...") for an
/// orientation other than "isometric" or "staggered", and for a staggered map's axis other than
/// "x" or "y" or index other than "odd" or "even".
void read_orientation(TiledMap& map, std::string_view orientation, std::string_view axis,
                      std::string_view index, const std::string& path);
/// The object alignment named by Tiled's "objectalignment" value; Unspecified for anything else.
ObjectAlignment parse_alignment(std::string_view text);

/// Element names for messages: `tile layer "Ground"`, with the id when the name is empty.
std::string describe(std::string_view kind, std::string_view name, int id);

}  // namespace durmalt::tiled::detail
