// Images in memory and the drawing rule of ImageCanvas done on them in software.
#pragma once

#include <durmalt/config.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "image_canvas.h"
#include "types.h"

namespace durmalt {

/// An image in memory: width x height pixels, rows top to bottom, each pixel four bytes red,
/// green, blue, alpha, the colours premultiplied by alpha (so blending is one multiply-add).
struct DURMALT_CORE_API PixelBuffer {
  int width = 0;                   ///< pixels across
  int height = 0;                  ///< pixels down
  std::vector<std::uint8_t> rgba;  ///< width * height * 4 bytes

  PixelBuffer() = default;
  /// A transparent image of w x h pixels (0 x 0 when either is not positive).
  PixelBuffer(int w, int h);

  /// The pixel at (x, y) with its colours back in straight (not premultiplied) form. (x, y) must
  /// lie inside the image.
  Color at(int x, int y) const;
  /// Sets the pixel at (x, y), given in straight form. (x, y) must lie inside the image.
  void set(int x, int y, Color c);
  /// The pixels in straight form, four bytes a pixel, for writing to a file.
  std::vector<std::uint8_t> straight_rgba() const;
  /// The same into `out` (resized to width * height * 4), whose memory a caller that does this
  /// every frame keeps from one call to the next.
  void straight_rgba(std::vector<std::uint8_t>& out) const;
};

/// Turns straight RGBA bytes into a PixelBuffer; with `trans`, the pixels of that colour (alpha
/// not compared) become transparent. `rgba` must hold w * h * 4 bytes.
DURMALT_CORE_API PixelBuffer premultiplied(const std::uint8_t* rgba, int w, int h,
                                           std::optional<Color> trans);
/// Turns `image`, whose bytes hold straight RGBA, into premultiplied form in place; with
/// `trans`, as premultiplied() does. Needs no second copy of the pixels.
DURMALT_CORE_API void premultiply(PixelBuffer& image, std::optional<Color> trans);

/// Draws `source` of `image` onto `target` by ImageCanvas's drawing rule (see draw_image_rect).
/// Nothing when `source` is empty or not wholly inside `image`, or `dest` is empty or NaN.
DURMALT_CORE_API void draw_pixels(const PixelBuffer& image, const Rect& source, PixelBuffer& target,
                                  const RectF& dest, ImageFlip flip, double opacity);
/// draw_pixels with every pixel's colours multiplied by `tint` (see
/// ImageCanvas::draw_tinted_image_rect).
DURMALT_CORE_API void draw_pixels(const PixelBuffer& image, const Rect& source, PixelBuffer& target,
                                  const RectF& dest, ImageFlip flip, double opacity, Color tint);

/// draw_pixels by the drawing rule's linear sampling (see ImageCanvas), sampling the source's
/// edge pixels again where the filter reaches beyond the source.
DURMALT_CORE_API void draw_pixels(const PixelBuffer& image, const Rect& source, PixelBuffer& target,
                                  const RectF& dest, ImageFlip flip, double opacity, Color tint,
                                  Sampling sampling);

/// The pixel of `source` (image pixels) that ImageCanvas's drawing rule draws on the target
/// pixel (px, py) for `dest` and `flip`; nothing when the pixel's centre is not in `dest` or
/// `source` or `dest` is empty.
DURMALT_CORE_API std::optional<ScreenPos> source_pixel(const Rect& source, const RectF& dest,
                                                       ImageFlip flip, int px, int py);

/// source_pixel for the picture drawn over `dest` and then turned by `turn`: the pixel that
/// the centre of target pixel (px, py), turned back about the pivot, takes by the drawing rule.
/// Quarter turns are exact, so their centres falling between two pixels are settled as an
/// unturned picture's are.
DURMALT_CORE_API std::optional<ScreenPos> source_pixel(const Rect& source, const RectF& dest,
                                                       ImageFlip flip, const ImageTurn& turn,
                                                       int px, int py);

/// The target pixels whose centres a picture drawn over `dest` and turned by `turn` may cover,
/// within `clip`: the pixels of the turned rectangle's bounding box (empty for an empty or NaN
/// dest).
DURMALT_CORE_API Rect turned_cover(const RectF& dest, const ImageTurn& turn, const Rect& clip);

/// The picture of `source` of `image` drawn over `dest` with `flip` and turned by `turn`, as
/// its pixels over the target pixels `box` (turned_cover's answer): `out` becomes box-sized, each
/// pixel the source pixel that source_pixel names copied as it is (premultiplied), transparent
/// where the picture does not reach. Nothing drawn for a source not wholly inside `image`.
DURMALT_CORE_API void turned_pixels(const PixelBuffer& image, const Rect& source, const RectF& dest,
                                    ImageFlip flip, const ImageTurn& turn, const Rect& box,
                                    PixelBuffer& out);

/// Source coordinates (image pixels) for the corners of a textured quad drawn over `dest` moved
/// right and down by `shift` pixels, in the order top-left, top-right, bottom-right,
/// bottom-left: what a GPU that covers pixel centres in [left, right) and samples the texel a
/// centre falls in needs in order to follow ImageCanvas's rule. The shift makes the covered
/// centres (dest.x, dest.x + dest.w]; the coordinates are moved back by the shift (away from
/// the source's top-left corner on a mirrored axis), so that a centre between two texels takes
/// the one ImageCanvas says.
struct DURMALT_CORE_API QuadCorners {
  float u[4];  ///< horizontal source coordinates of the four corners
  float v[4];  ///< vertical source coordinates of the four corners
};
DURMALT_CORE_API QuadCorners texture_corners(const Rect& source, const RectF& dest, ImageFlip flip,
                                             float shift);

/// texture_corners for linear sampling (see ImageCanvas): the source coordinates for a quad moved
/// by `shift` as there, such that every covered pixel's centre is sampled at exactly the point of
/// the picture the rule names (a GPU's bilinear filter then blends the texels around it as the
/// rule does). Unscaled on whole pixels, every centre lands on a texel's centre.
DURMALT_CORE_API QuadCorners linear_texture_corners(const Rect& source, const RectF& dest,
                                                    ImageFlip flip, float shift);

/// The first and one-past-last target pixel whose centre lies in (lo, hi], clamped to
/// 0 .. limit. Empty (first >= last) when none does, or lo or hi is NaN.
DURMALT_CORE_API std::pair<int, int> covered_pixels(double lo, double hi, int limit);

}  // namespace durmalt
