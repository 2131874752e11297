// Drawing rectangles of images, the operation that tile maps are drawn with.
#pragma once

#include <durmalt/config.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "types.h"

namespace durmalt {

/// A rectangle in target pixels that may start and end between pixels: top-left corner (x, y),
/// width w, height h.
struct DURMALT_CORE_API RectF {
  double x = 0;  ///< left edge
  double y = 0;  ///< top edge
  double w = 0;  ///< width
  double h = 0;  ///< height
  /// Equal when every field is.
  friend bool operator==(const RectF&, const RectF&) = default;
};

/// How a picture is mirrored, as a tile map stores it: `diagonal` swaps its x and y axes (a
/// transpose, making a w x h picture h x w), then `horizontal` mirrors it left to right and
/// `vertical` top to bottom. {diagonal, horizontal} turns a picture a quarter turn clockwise,
/// {diagonal, vertical} a quarter turn anticlockwise.
struct DURMALT_CORE_API ImageFlip {
  bool horizontal = false;  ///< mirrored left to right
  bool vertical = false;    ///< mirrored top to bottom
  bool diagonal = false;    ///< x and y axes swapped, before the mirrors
  /// Equal when every field is.
  friend bool operator==(const ImageFlip&, const ImageFlip&) = default;
};

/// A turn of a drawn picture about a point of the target: `degrees` clockwise as seen on the
/// target (whose y grows downwards) about `pivot`, in target pixels. 0 degrees leaves the
/// picture as it is.
struct DURMALT_CORE_API ImageTurn {
  double degrees = 0;  ///< clockwise
  PointF pivot;        ///< the point that stays, target pixels
  /// Whether the picture is turned at all.
  bool turned() const { return degrees != 0; }
  /// Equal when every field is.
  friend bool operator==(const ImageTurn&, const ImageTurn&) = default;
};

struct PixelBuffer;

/// How a canvas samples a picture drawn at another size than its source (see ImageCanvas).
enum class Sampling {
  nearest,  ///< each pixel takes one picture pixel: sharp, exact (the default)
  linear,   ///< each pixel takes a blend of the four picture pixels nearest to it: smooth
};

/// A handle for an image loaded into an ImageCanvas; valid for the canvas's lifetime.
using ImageId = int;

/// Somewhere rectangles of images can be drawn: a window's backend, or an image in memory.
///
/// The drawing rule (the same for every canvas, so that a map looks the same everywhere):
/// draw_image_rect stretches the picture `source` (after `flip`) over `dest` with nearest-pixel
/// sampling. A target pixel is covered when its centre lies in (dest.x, dest.x + dest.w] x
/// (dest.y, dest.y + dest.h]; it takes the picture's pixel ceil(u) - 1 along each axis, where u
/// is the distance of the pixel's centre from dest's left (top) edge in picture pixels. So two
/// rectangles that share an edge never both cover a pixel nor leave a gap between them, and a
/// centre that falls exactly between two picture pixels takes the one nearer the source's
/// top-left corner (the first one, or the second on a mirrored axis), as Tiled samples its
/// tiles. The pixel is blended
/// over the target with its alpha times `opacity` (clamped to 0..1).
///
/// With Sampling::linear (set_sampling), the same pixels are covered, and each takes the picture
/// filtered bilinearly at the point u (along each axis, as above, counted from the mirrored edge
/// on a mirrored axis): the two picture pixels whose centres lie either side of u, i = floor(u -
/// 0.5) and i + 1, weighted by how near their centres are, blended as premultiplied colours. So
/// a picture drawn unscaled on whole pixels is drawn exactly as nearest sampling draws it, and a
/// larger one shades between its pixels. Within half a picture pixel of the source's edge the
/// weight beyond it goes to what the canvas has there (the image's next pixel, the edge pixel
/// again, or transparent): a caller that wants the same picture on every canvas draws from a
/// source with a pixel to spare on every side.
class DURMALT_CORE_API ImageCanvas {
 public:
  virtual ~ImageCanvas() = default;

  /// Loads the image file at `path` and returns its handle. With `trans`, every pixel of that
  /// colour (red, green and blue; its alpha is not compared) becomes fully transparent. Loading
  /// the same path and key again may return the same handle. Throws LoadError naming `path` when
  /// the file cannot be read or decoded, or the image cannot be made.
  virtual ImageId load_image_file(const std::string& path, std::optional<Color> trans) = 0;
  /// (width, height) of a loaded image in pixels; (0, 0) for a handle this canvas did not give.
  virtual std::pair<int, int> image_size(ImageId image) const = 0;
  /// Draws the part `source` of `image` (in the image's pixels, from its top-left corner) onto
  /// `dest` by the drawing rule above. Nothing for an unknown handle, a source that is empty or
  /// not wholly inside the image, or an empty dest.
  virtual void draw_image_rect(ImageId image, const Rect& source, const RectF& dest, ImageFlip flip,
                               double opacity) = 0;
  /// (width, height) of the area drawn into, in pixels.
  virtual std::pair<int, int> canvas_size() const = 0;

  /// How every draw from now on samples its picture (draw_image_rect, draw_tinted_image_rect,
  /// copy_image_rect), until it is set again; Sampling::nearest to begin with. Linear sampling
  /// costs a GPU canvas nothing more and a software one about four times the work of a scaled
  /// pixel. The default (a canvas that only draws nearest) keeps nearest.
  virtual void set_sampling(Sampling sampling) { (void)sampling; }
  /// The sampling set_sampling chose (nearest for a canvas without linear sampling).
  virtual Sampling sampling() const { return Sampling::nearest; }

  // Colour modulation, and images read back and made in memory (what a scene needs for its
  // characters' tints, its silhouettes and picking by pixels). The defaults suit a canvas that
  // has none of them; every canvas of this library has all of them.

  /// Draws as draw_image_rect does, with every pixel's red, green and blue multiplied by
  /// `tint`'s over 255 and its alpha by tint.a over 255 (a colour modulation): a white tint
  /// draws what draw_image_rect draws. The default applies only tint.a.
  virtual void draw_tinted_image_rect(ImageId image, const Rect& source, const RectF& dest,
                                      ImageFlip flip, double opacity, Color tint) {
    draw_image_rect(image, source, dest, flip, opacity * tint.a / 255.0);
  }
  /// Reads the pixels of an image that load_image_file gave into `out` (colours
  /// premultiplied, as PixelBuffer keeps them; the "trans" colour already transparent) and
  /// answers true. False, with `out` unchanged, for any other handle or when the image cannot
  /// be read again; the default always answers false.
  virtual bool read_image(ImageId image, PixelBuffer& out) const {
    (void)image;
    (void)out;
    return false;
  }
  /// Makes an image of `pixels` (colours premultiplied) that draw_image_rect draws from like a
  /// loaded one, and returns its handle; with `reuse` a handle that this call returned before,
  /// replaces that image's pixels instead (its size may change) and returns the same handle.
  /// -1 when `pixels` is empty or the image cannot be made (the default always answers -1).
  virtual ImageId image_from_pixels(const PixelBuffer& pixels, ImageId reuse) {
    (void)pixels;
    (void)reuse;
    return -1;
  }

  // Target images: images that draw_image_rect can draw into, kept by the canvas (in video
  // memory for a window) and drawn from like loaded images. A picture drawn into a target and
  // the target then drawn unscaled onto the canvas gives the pixels that drawing the same images
  // onto the canvas would give: a target keeps what was blended into it (colours premultiplied)
  // and is blended as such. Opaque pixels come out exactly; where partly transparent pictures
  // were blended, a channel may differ by a level or two of rounding. A canvas that cannot keep
  // targets (the default) answers -1 from create_target, and the others do nothing.

  /// Makes a transparent target image of width x height pixels and returns its handle, valid
  /// until free_target. -1 when this canvas keeps no targets, when a side is not positive or
  /// larger than the canvas can make, or when the target cannot be made.
  virtual ImageId create_target(int width, int height) {
    (void)width;
    (void)height;
    return -1;
  }
  /// Where draw_image_rect draws from now on: into the target `target` (dest's coordinates are
  /// then that image's pixels), or onto the canvas itself for -1 or any handle that is not a live
  /// target. canvas_size stays the canvas's.
  virtual void draw_into(ImageId target) { (void)target; }
  /// Makes every pixel of the target `target` transparent again; nothing for another handle.
  virtual void clear_target(ImageId target) { (void)target; }
  /// Releases the target `target` (drawing goes back to the canvas if it was drawing into it);
  /// the handle means nothing afterwards. Nothing for another handle.
  virtual void free_target(ImageId target) { (void)target; }
  /// Reads the pixels of the target `target` into `out` (premultiplied, as blending left them)
  /// and answers true; false, with `out` unchanged, for any other handle or when the canvas
  /// cannot read it back (the default).
  virtual bool read_target(ImageId target, PixelBuffer& out) {
    (void)target;
    (void)out;
    return false;
  }
  /// Draws as draw_image_rect does at full opacity without flips, except that the pixels
  /// covered take the picture's pixels as they are instead of having it blended over them (a
  /// copy): for a picture opaque over `source`, the same pixels for less work. The default
  /// blends.
  virtual void copy_image_rect(ImageId image, const Rect& source, const RectF& dest) {
    draw_image_rect(image, source, dest, ImageFlip{}, 1.0);
  }
};

}  // namespace durmalt
