// Reading the frame lists of sprite sheets ({"frames": [{"frame": {"x", "y", "w", "h"},
// "duration"}, ...]}), shared by the sprite manager (core) and the sprite animations (scene).
// Internal to the library: not installed, but exported from the core's shared library for the
// scene component.
#pragma once

#include <durmalt/config.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "types.h"

namespace durmalt::detail {

/// One element of a frame list: its rectangle (each value an integer within 32 bits, kept in
/// 64 so that sums of them cannot overflow) and its "duration" when asked for and present.
struct FrameListEntry {
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::int64_t w = 0;
  std::int64_t h = 0;
  std::optional<int> duration_ms;
};

/// The elements of the frame list `text`, read from `path` (which the messages name), in order.
/// "duration" is read, and must be a whole number >= 0 within 32 bits, only when
/// `with_durations` is true; otherwise it is ignored. Throws LoadError for text that is not JSON,
/// a missing or empty "frames" array, an element without a "frame" object or one of its members,
/// and a value that is not an integer or does not fit in 32 bits. With `foot`, also reads the
/// list's "foot" member ({"x": int, "y": int}, each within 32 bits) into it, nothing when the
/// list has none; a "foot" that is not such an object is a LoadError too.
DURMALT_CORE_API std::vector<FrameListEntry> read_frame_list(
    std::string_view text, const std::string& path, bool with_durations,
    std::optional<ScreenPos>* foot = nullptr);

}  // namespace durmalt::detail
