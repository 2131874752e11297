// Where a sheet's companion file lies: the rules both backends load sheets by.
#pragma once

#include <cstddef>
#include <string>

namespace durmalt {

/// `text` with every occurrence of `from` replaced by `to`, left to right.
inline std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

/// The atlas of a tile sheet image: every ".png" in the path becomes ".xml"
/// ("a.png.d/b.png" gives "a.xml.d/b.xml").
inline std::string atlas_path(const std::string& image_path) {
  return replace_all(image_path, ".png", ".xml");
}

/// The image of an animated sheet's frame list: every ".json" in the path becomes ".png".
inline std::string frame_image_path(const std::string& json_path) {
  return replace_all(json_path, ".json", ".png");
}

}  // namespace durmalt
