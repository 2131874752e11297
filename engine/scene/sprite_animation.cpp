#include "sprite_animation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "../errors.h"
#include "../frame_list.h"
#include "../pixel_buffer.h"
#include "../read_file.h"

namespace durmalt {

namespace {

/// Cuts `frame` down to the pixels of `image` inside its source that are not fully
/// transparent. A source not wholly inside the image draws nothing and is left as it is, as is
/// one without a visible pixel.
void trim_to_visible(SpriteFrame& frame, const PixelBuffer& image) {
  const Rect s = frame.source;
  if (s.w <= 0 || s.h <= 0 || s.x < 0 || s.y < 0 || s.x > image.width - s.w ||
      s.y > image.height - s.h) {
    return;
  }
  int x0 = s.x + s.w;
  int y0 = s.y + s.h;
  int x1 = s.x;
  int y1 = s.y;
  for (int y = s.y; y < s.y + s.h; ++y) {
    const std::uint8_t* row = &image.rgba[(static_cast<std::size_t>(y) * image.width + s.x) * 4];
    for (int x = 0; x < s.w; ++x) {
      if (row[x * 4 + 3] == 0) continue;
      x0 = std::min(x0, s.x + x);
      x1 = std::max(x1, s.x + x + 1);
      y0 = std::min(y0, y);
      y1 = y + 1;
    }
  }
  if (x1 <= x0) return;  // nothing visible: drawn as listed, which shows nothing
  // One transparent pixel kept around the visible ones (within the frame): where a mirrored
  // frame's edges fall exactly on pixel centres, the drawing rule then picks the same pixels as
  // for the whole frame.
  x0 = std::max(s.x, x0 - 1);
  y0 = std::max(s.y, y0 - 1);
  x1 = std::min(s.x + s.w, x1 + 1);
  y1 = std::min(s.y + s.h, y1 + 1);
  frame.source = Rect{x0, y0, x1 - x0, y1 - y0};
  frame.trim = ScreenPos{frame.trim.x + x0 - s.x, frame.trim.y + y0 - s.y};
}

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
  return load_sprite_animation(
      canvas, parse_sprite_frames(detail::read_text_file(frame_list), frame_list), image, anchor);
}

SpriteAnimation load_sprite_animation(ImageCanvas& canvas, std::vector<SpriteFrame> frames,
                                      const std::string& image, ScreenPos anchor) {
  SpriteAnimation animation;
  animation.frames = std::move(frames);
  animation.image = canvas.load_image_file(image, std::nullopt);
  animation.anchor = anchor;
  PixelBuffer pixels;
  if (canvas.read_image(animation.image, pixels)) {
    for (SpriteFrame& frame : animation.frames) trim_to_visible(frame, pixels);
  }
  return animation;
}

}  // namespace durmalt
