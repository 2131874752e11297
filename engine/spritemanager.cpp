/*
 * Loads a sprite sheet's frame list from JSON. read_frame_list checks the document and reads each
 * frame's integer rectangle, plus durations and a foot point when asked. parse_frame_list_text
 * turns each rectangle into a cell_size square centred on it. load_spritemap appends those squares
 * and their empty flags to frames_rect and empty_frames_, which stay parallel index by index.
 * last_first_ and last_list_ record where the latest list begins, so image_bounds_warning checks
 * only that list, and every lookup wraps the frame index with floor_mod.
 */
#include "spritemanager.h"

#include <cstdint>
#include <limits>
#include <string_view>

#include <nlohmann/json.hpp>

#include "errors.h"
#include "frame_list.h"
#include "read_file.h"
#include "types.h"

namespace durmalt {

// The constructor takes ownership of both handles before loading. If load_spritemap throws, the
// members already built are destroyed, which releases the surface and the texture.
SpriteManager::SpriteManager(const std::string& path, SurfacePtr surface, TexturePtr texture,
                             int cell_size)
    : spritesheet_texture(std::move(texture)),
      spritesheet_surface(std::move(surface)),
      cell_size(cell_size) {
  load_spritemap(path);
}

namespace detail {

std::vector<FrameListEntry> read_frame_list(std::string_view text, const std::string& path,
                                            bool with_durations, std::optional<ScreenPos>* foot) {
  check_json_depth(text, path);
  nlohmann::json document;
  try {
    document = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    // parse_error, and out_of_range for a number beyond double ("1E400").
    throw LoadError(path, "invalid JSON: " + json_error_text(e.what()));
  }

  // find is called only on an object; for any other kind, end() stands for "missing", so one test
  // rejects both cases.
  const auto frames = document.is_object() ? document.find("frames") : document.end();
  if (!document.is_object() || frames == document.end() || !frames->is_array()) {
    throw LoadError(path, "has no \"frames\" array");
  }
  if (frames->empty()) {
    throw LoadError(path, "\"frames\" is empty: an animation needs at least one frame");
  }

  constexpr std::int64_t kMin = std::numeric_limits<int>::min();
  constexpr std::int64_t kMax = std::numeric_limits<int>::max();
  const auto whole = [&](const nlohmann::json& value, const std::string& name) {
    if (!value.is_number_integer()) {
      throw LoadError(path, name + " is not an integer: " + value.dump());
    }
    // The parser keeps non-negative integers as unsigned, so a signed value here is negative and
    // only the lower bound applies. For example, 3000000000 is unsigned and above 2147483647, so
    // it is refused.
    if (value.is_number_unsigned() ? value.get<std::uint64_t>() > static_cast<std::uint64_t>(kMax)
                                   : value.get<std::int64_t>() < kMin) {
      throw LoadError(path, name + " does not fit in 32 bits: " + value.dump());
    }
    return value.get<std::int64_t>();
  };

  std::vector<FrameListEntry> entries;
  entries.reserve(frames->size());
  for (std::size_t i = 0; i < frames->size(); ++i) {
    const nlohmann::json& element = (*frames)[i];
    // Each error names its element by index, as in "frames[2].frame.w".
    const std::string where = "frames[" + std::to_string(i) + "]";
    const auto frame = element.is_object() ? element.find("frame") : element.end();
    if (!element.is_object() || frame == element.end() || !frame->is_object()) {
      throw LoadError(path, where + " has no \"frame\" object");
    }
    const auto read = [&](const char* member) {
      const auto it = frame->find(member);
      if (it == frame->end()) throw LoadError(path, where + ".frame has no \"" + member + "\"");
      return whole(*it, where + ".frame." + member);
    };
    FrameListEntry entry;
    entry.x = read("x");
    entry.y = read("y");
    entry.w = read("w");
    entry.h = read("h");
    // A missing duration leaves duration_ms at FrameListEntry's default; only a present negative
    // one is an error.
    if (with_durations) {
      if (const auto duration = element.find("duration"); duration != element.end()) {
        const std::int64_t ms = whole(*duration, where + ".duration");
        if (ms < 0) throw LoadError(path, where + ".duration is negative: " + duration->dump());
        entry.duration_ms = static_cast<int>(ms);
      }
    }
    entries.push_back(entry);
  }
  if (foot != nullptr) {
    // Cleared first, so a list without "foot" reports none instead of what the caller passed in.
    foot->reset();
    if (const auto it = document.find("foot"); it != document.end()) {
      if (!it->is_object()) throw LoadError(path, "\"foot\" is not an object: " + it->dump());
      const auto read = [&](const char* member) {
        const auto m = it->find(member);
        if (m == it->end())
          throw LoadError(path, std::string("\"foot\" has no \"") + member + "\"");
        return static_cast<int>(whole(*m, std::string("foot.") + member));
      };
      *foot = ScreenPos{read("x"), read("y")};
    }
  }
  return entries;
}

}  // namespace detail

std::vector<FrameSquare> parse_frame_list_text(std::string_view text, const std::string& json_path,
                                               int cell_size) {
  // Durations are not read and no foot is asked for; only the rectangles matter for squares.
  const std::vector<detail::FrameListEntry> entries =
      detail::read_frame_list(text, json_path, false);
  constexpr std::int64_t kMin = std::numeric_limits<int>::min();
  constexpr std::int64_t kMax = std::numeric_limits<int>::max();
  std::vector<FrameSquare> squares;
  squares.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& [x, y, w, h, duration] = entries[i];
    // Centred on the frame; for an odd difference the half pixel goes to the left / top.
    const std::int64_t left = x + floor_div64(w - cell_size, 2);
    const std::int64_t top = y + floor_div64(h - cell_size, 2);
    // The square's right and bottom edges must be pixels too.
    if (left < kMin || left > kMax - cell_size || top < kMin || top > kMax - cell_size) {
      throw LoadError(json_path, "frames[" + std::to_string(i) +
                                     "] gives a square beyond the 32-bit pixel range");
    }
    // A frame of width or height 0 or less keeps its square, and draws nothing.
    squares.push_back(
        FrameSquare{Rect{static_cast<int>(left), static_cast<int>(top), cell_size, cell_size},
                    w <= 0 || h <= 0});
  }
  return squares;
}

void SpriteManager::load_spritemap(const std::string& json_path) {
  // The whole list is parsed before any member changes, so a LoadError leaves the manager as it
  // was.
  const std::vector<FrameSquare> squares =
      parse_frame_list_text(detail::read_text_file(json_path), json_path, cell_size);
  // The flags follow the squares; a list changed by hand beforehand is evened out here.
  empty_frames_.resize(frames_rect.size(), false);
  last_list_ = json_path;
  last_first_ = frames_rect.size();
  for (const FrameSquare& frame : squares) {
    frames_rect.push_back(frame.square);
    empty_frames_.push_back(frame.empty);
  }
}

// With no frames, or an index past empty_frames_, the frame counts as not empty.
bool SpriteManager::frame_is_empty(int frame) const {
  const int count = static_cast<int>(frames_rect.size());
  if (count == 0) return false;
  const auto index = static_cast<std::size_t>(floor_mod(frame, count));
  return index < empty_frames_.size() && empty_frames_[index];
}

std::optional<std::string> SpriteManager::image_bounds_warning(int image_width,
                                                               int image_height) const {
  std::size_t first = 0;
  int outside = 0;
  // Only the frames of the latest list are checked, and the int64 sums keep x + w from
  // overflowing.
  for (std::size_t i = last_first_; i < frames_rect.size(); ++i) {
    if (i < empty_frames_.size() && empty_frames_[i]) continue;  // draws nothing anyway
    const Rect& r = frames_rect[i];
    if (r.x >= 0 && r.y >= 0 && std::int64_t{r.x} + r.w <= image_width &&
        std::int64_t{r.y} + r.h <= image_height) {
      continue;
    }
    if (outside++ == 0) first = i;
  }
  if (outside == 0) return std::nullopt;
  const Rect& r = frames_rect[first];
  // The frame is numbered within its own list. For example, with 5 earlier frames, index 7 is
  // reported as frames[2].
  std::string text = detail::escaped(last_list_) + ": the square of frames[" +
                     std::to_string(first - last_first_) + "], " + std::to_string(r.w) + " x " +
                     std::to_string(r.h) + " at (" + std::to_string(r.x) + ", " +
                     std::to_string(r.y) + "), reaches outside the sheet's " +
                     std::to_string(image_width) + " x " + std::to_string(image_height) + " image";
  if (outside == 2) text += ", and so does 1 more frame";
  // With 3 frames outside, this reads "and so do 2 more frames".
  if (outside > 2) text += ", and so do " + std::to_string(outside - 1) + " more frames";
  return text + "; they draw in part or not at all";
}

std::pair<Rect, int> SpriteManager::get_frame_rect(int frame) const {
  const int count = static_cast<int>(frames_rect.size());
  // The count is returned too, so that sprite_copy can tell an empty sheet (count 0) and wrap its
  // next index.
  if (count == 0) return {Rect{}, 0};  // only after frames_rect was emptied by hand
  return {frames_rect[static_cast<std::size_t>(floor_mod(frame, count))], count};
}

}  // namespace durmalt
