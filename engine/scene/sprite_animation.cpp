#include "sprite_animation.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "../errors.h"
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
  nlohmann::json document;
  try {
    document = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    throw LoadError(path, "invalid JSON: " + detail::json_error_text(e.what()));
  }
  const auto frames = document.is_object() ? document.find("frames") : document.end();
  if (!document.is_object() || frames == document.end() || !frames->is_array()) {
    throw LoadError(path, "has no \"frames\" array");
  }
  if (frames->empty()) {
    throw LoadError(path, "\"frames\" is empty: an animation needs at least one frame");
  }

  constexpr std::int64_t kMin = std::numeric_limits<int>::min();
  constexpr std::int64_t kMax = std::numeric_limits<int>::max();
  const auto whole = [&](const nlohmann::json& value, const std::string& name, std::int64_t min) {
    if (!value.is_number_integer()) {
      throw LoadError(path, name + " is not an integer: " + value.dump());
    }
    if (value.is_number_unsigned() ? value.get<std::uint64_t>() > static_cast<std::uint64_t>(kMax)
                                   : value.get<std::int64_t>() < kMin) {
      throw LoadError(path, name + " does not fit in 32 bits: " + value.dump());
    }
    const std::int64_t v = value.get<std::int64_t>();
    if (v < min) throw LoadError(path, name + " is negative: " + value.dump());
    return static_cast<int>(v);
  };

  std::vector<SpriteFrame> out;
  out.reserve(frames->size());
  for (std::size_t i = 0; i < frames->size(); ++i) {
    const nlohmann::json& element = (*frames)[i];
    const std::string where = "frames[" + std::to_string(i) + "]";
    const auto frame = element.is_object() ? element.find("frame") : element.end();
    if (!element.is_object() || frame == element.end() || !frame->is_object()) {
      throw LoadError(path, where + " has no \"frame\" object");
    }
    const auto read = [&](const char* member) {
      const auto it = frame->find(member);
      if (it == frame->end()) throw LoadError(path, where + ".frame has no \"" + member + "\"");
      return whole(*it, where + ".frame." + member, kMin);
    };
    SpriteFrame f;
    f.source = Rect{read("x"), read("y"), read("w"), read("h")};
    // A rectangle whose far edge is beyond int's range could not be drawn from any image.
    if (std::int64_t{f.source.x} + f.source.w > kMax ||
        std::int64_t{f.source.y} + f.source.h > kMax) {
      throw LoadError(path, where + ".frame reaches beyond the 32-bit pixel range");
    }
    if (const auto duration = element.find("duration"); duration != element.end()) {
      f.duration_ms = whole(*duration, where + ".duration", 0);
    }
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
