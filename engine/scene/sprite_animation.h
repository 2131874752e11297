// Animations of sprites of any size, timed by the durations of their frame lists.
#pragma once

#include <durmalt/config.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "../image_canvas.h"
#include "../types.h"

namespace durmalt {

/// One frame of a sprite animation.
struct DURMALT_SCENE_API SpriteFrame {
  Rect source;  ///< the frame's rectangle in the image, pixels; drawn as nothing when empty
  /// How long the frame shows, milliseconds; 0 when the frame list gives no duration, and the
  /// animation's default_frame_ms then applies.
  int duration_ms = 0;
  /// Where `source`'s top-left corner lies in the frame as its list gives it: (0, 0), unless
  /// the frame was trimmed to its opaque pixels (load_sprite_animation does), which keeps its
  /// picture where it was (see SpriteAnimation::anchor_in).
  ScreenPos trim{0, 0};
  /// Equal when every field is.
  friend bool operator==(const SpriteFrame&, const SpriteFrame&) = default;
};

/// A looping animation: frames cut from one image, each shown for its duration, and the point
/// of the frames that stands on the ground.
struct DURMALT_SCENE_API SpriteAnimation {
  ImageId image = -1;               ///< the image the frames are cut from, in the canvas drawn on
  std::vector<SpriteFrame> frames;  ///< in the order they are shown
  /// The foot point: the pixel of every frame, counted from the frame's top-left corner, that is
  /// placed on the character's position. It may lie outside the frame.
  ScreenPos anchor;
  /// How long a frame without a duration of its own shows, milliseconds (100: ten frames a
  /// second); a value of 0 or less counts as 100.
  int default_frame_ms = 100;

  /// The foot point counted from the top-left corner of `frame`'s source (the anchor less the
  /// frame's trim): what drawing places on the character's position. Mirrored, the frame's
  /// source is mirrored about it, so that the anchor's column counts from the source's right
  /// edge: source.w - anchor_in(frame).x.
  ScreenPos anchor_in(const SpriteFrame& frame) const {
    return ScreenPos{anchor.x - frame.trim.x, anchor.y - frame.trim.y};
  }

  /// How long one round of the animation lasts, milliseconds: the sum of the frames' durations.
  /// 0 without frames.
  std::int64_t length_ms() const;
  /// The index of the frame shown `time_ms` milliseconds after the animation started, looping
  /// (a time < 0 or NaN counts as 0); 0 without frames.
  int frame_at(double time_ms) const;
};

/// Reads the text of a frame list: {"frames": [{"frame": {"x":..,"y":..,"w":..,"h":..},
/// "duration": ms}, ...]}, the frames in order; "duration" may be left out (the animation's
/// default rate then applies) and other members are ignored here (a list's foot point,
/// "foot": {"x": ..., "y": ...}, is read by Character::load_animations). Frames of any size are
/// kept as they are; a frame of width or height 0 or less shows nothing.
///
/// Throws LoadError "<path>: <problem>" (`path` only names the file) for text that is not JSON,
/// no "frames" array or an empty one, an element without a "frame" object or one of its four
/// integers, a number that is not an integer or does not fit 32 bits, or a "duration" that is
/// not a whole number of milliseconds from 0 to 2147483647.
DURMALT_SCENE_API std::vector<SpriteFrame> parse_sprite_frames(std::string_view text,
                                                               const std::string& path);

/// An animation from the frame list file `frame_list` (read as parse_sprite_frames says) and
/// the image file `image`, loaded into `canvas`, with the foot point `anchor`. Each frame is
/// trimmed to the smallest rectangle holding its pixels that are not fully transparent and one
/// pixel around them (SpriteFrame::trim says by how much), so that drawing it blends hardly
/// more pixels than it shows; its picture and place stay the same. A frame with nothing visible,
/// and every frame on a canvas that cannot read its images back (ImageCanvas::read_image), stays as
/// listed. Throws LoadError naming the file that cannot be read or used (the canvas's for the
/// image); frames that reach outside the image are kept and draw nothing (see
/// ImageCanvas::draw_image_rect).
DURMALT_SCENE_API SpriteAnimation load_sprite_animation(ImageCanvas& canvas,
                                                        const std::string& frame_list,
                                                        const std::string& image, ScreenPos anchor);
/// As above, from frames already read (parse_sprite_frames): the image file `image` loaded into
/// `canvas`, the frames trimmed, the foot point `anchor`.
DURMALT_SCENE_API SpriteAnimation load_sprite_animation(ImageCanvas& canvas,
                                                        std::vector<SpriteFrame> frames,
                                                        const std::string& image, ScreenPos anchor);

}  // namespace durmalt
