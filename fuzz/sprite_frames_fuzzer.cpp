// Fuzzes the reader of sprite frame lists with durations (the characters' animations) with
// arbitrary file contents.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "scene/sprite_animation.h"

// An accepted list must be non-empty, with non-negative durations and source rectangles whose far
// edges fit in int, and frame_at must land inside the list; a refusal must be a LoadError whose
// message names path.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string path = "assets/Fuzz/walk.json";
  try {
    durmalt::SpriteAnimation animation;
    animation.frames = durmalt::parse_sprite_frames(text, path);
    fuzz::check(!animation.frames.empty(), "an accepted frame list has at least one frame");
    constexpr std::int64_t kMax = std::numeric_limits<int>::max();
    for (const durmalt::SpriteFrame& frame : animation.frames) {
      fuzz::check(frame.duration_ms >= 0, "durations are not negative");
      // Summed in 64 bits so the check cannot overflow itself: x = 2147483647 with w = 1 gives
      // 2^31, which exceeds kMax and aborts.
      fuzz::check(std::int64_t{frame.source.x} + frame.source.w <= kMax, "x + w fits in int");
      fuzz::check(std::int64_t{frame.source.y} + frame.source.h <= kMax, "y + h fits in int");
    }
    // Every time picks a frame of the list.
    for (const double t : {0.0, 99.5, 1e6, 1e18, -1.0}) {
      // The times include a negative one and one far past any list's total length; whatever
      // frame_at does with them, the index it gives must stay within the list.
      const int f = animation.frame_at(t);
      fuzz::check(f >= 0 && static_cast<std::size_t>(f) < animation.frames.size(),
                  "frame_at gives a frame of the list");
    }
  } catch (const durmalt::LoadError& error) {
    fuzz::check_error(error, path);
  }
  return 0;
}
