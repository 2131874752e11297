#include "sprite_animation.h"

#include <cmath>
#include <limits>

#include "../errors.h"
#include "../frame_list.h"
#include "../read_file.h"

namespace durmalt {

namespace {

int frame_ms(const SpriteAnimation& animation, const SpriteFrame& frame) {
  if (frame.duration_ms > 0) return frame.duration_ms;
  return animation.default_frame_ms > 0 ? animation.default_frame_ms : 100;
}

}  // namespace

std::int64_t SpriteAnimation::length_ms() const {
  std::int64_t total = 0;
  for (const SpriteFrame& frame : frames) total += frame_ms(*this, frame);
  return total;
}

int SpriteAnimation::frame_at(double time_ms) const {
  const std::int64_t length = length_ms();
  if (length <= 0) return 0;
  if (!(time_ms > 0)) time_ms = 0;  // also NaN
  double t = std::fmod(time_ms, static_cast<double>(length));
  for (std::size_t i = 0; i < frames.size(); ++i) {
    t -= frame_ms(*this, frames[i]);
    if (t < 0) return static_cast<int>(i);
  }
  return static_cast<int>(frames.size()) - 1;  // rounding at the very end of a round
}

std::vector<SpriteFrame> parse_sprite_frames(std::string_view text, const std::string& path) {
  constexpr std::int64_t kMax = std::numeric_limits<int>::max();
  const std::vector<detail::FrameListEntry> entries = detail::read_frame_list(text, path, true);
  std::vector<SpriteFrame> out;
  out.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const detail::FrameListEntry& entry = entries[i];
    // A rectangle whose far edge is beyond int's range could not be drawn from any image.
    if (entry.x + entry.w > kMax || entry.y + entry.h > kMax) {
      throw LoadError(
          path, "frames[" + std::to_string(i) + "].frame reaches beyond the 32-bit pixel range");
    }
    SpriteFrame f;
    f.source = Rect{static_cast<int>(entry.x), static_cast<int>(entry.y), static_cast<int>(entry.w),
                    static_cast<int>(entry.h)};
    f.duration_ms = entry.duration_ms.value_or(f.duration_ms);
    out.push_back(f);
  }
  return out;
}

SpriteAnimation load_sprite_animation(ImageCanvas& canvas, const std::string& frame_list,
                                      const std::string& image, ScreenPos anchor) {
  SpriteAnimation animation;
  animation.frames = parse_sprite_frames(detail::read_text_file(frame_list), frame_list);
  animation.image = canvas.load_image_file(image, std::nullopt);
  animation.anchor = anchor;
  return animation;
}

}  // namespace durmalt
