// A picture of part of a map kept in a target image while the view scrolls (internal, not
// installed).
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "../image_canvas.h"
#include "../pixel_buffer.h"
#include "map_renderer.h"

namespace durmalt::tiled::detail {

/// Where a picture is drawn for a view: into an area of width x height pixels whose pixel
/// (shift_x, shift_y) is where the view's origin lands (the canvas itself, a cache, or a clip).
struct DrawArea {
  int width = 0;
  int height = 0;
  int shift_x = 0;
  int shift_y = 0;
};

/// A target image of a canvas holding the picture of the view and a margin around it, drawn
/// once and then copied while the view moves by whole pixels within the margin: what
/// MapRenderer keeps its layers in and MapScene its sorted pass. The owner releases it
/// (release) while the canvas lives.
class ScrollCache {
 public:
  /// What draw did.
  enum class Result {
    Copied,    ///< the cache held the view: copied onto the canvas
    Redrawn,   ///< drawn again, then copied
    NoTarget,  ///< the canvas keeps no target of the size: nothing was drawn
  };

  /// Puts the picture for `view` on the canvas, a canvas_width x canvas_height area: a copy of
  /// the cache's part under it. When the cache does not hold that part (the first draw; the
  /// view has left it, moved by a fraction of a pixel or changed its scale; another canvas size;
  /// `current` false because what the picture shows has changed), the cache is made transparent
  /// and `fill` draws the picture into it (the canvas draws into the target meanwhile) for the
  /// area it is given; `fill` answers whether it drew anything. A cache holding nothing is not
  /// copied. `margin` (clamped to 0 .. 4096) is how far the cache reaches beyond the canvas on
  /// every side.
  ///
  /// With `bottom` (the cache is the first thing drawn over the canvas, where it is most often
  /// opaque), a cache drawn again is read back (ImageCanvas::read_target) to learn where it is
  /// opaque, and a part that is opaque all over is copied without blending
  /// (ImageCanvas::copy_image_rect): the same pixels for less work.
  Result draw(ImageCanvas& canvas, const MapView& view, int canvas_width, int canvas_height,
              int margin, bool current, bool bottom,
              const std::function<bool(const DrawArea&)>& fill);
  /// Frees the target image; the next draw makes a new one.
  void release(ImageCanvas& canvas);

 private:
  /// Learns from the target's pixels where it is opaque (opaque_rows_).
  void learn_opacity(ImageCanvas& canvas);
  /// Whether the part of the cache with its top-left corner at (x, y), w x h, is opaque all over.
  bool opaque(int x, int y, int w, int h) const;

  ImageId target_ = -1;  ///< -1 before it is made
  int width_ = 0;        ///< its size
  int height_ = 0;
  bool failed_ = false;  ///< the canvas could not make a target of this size
  bool filled_ = false;  ///< it holds what the fields below say
  bool empty_ = false;   ///< nothing was drawn into it
  PointF origin_;        ///< the view origin it was drawn for ...
  double scale_ = 0;     ///< ... at this scale ...
  int shift_x_ = 0;      ///< ... with the origin at this pixel of the cache
  int shift_y_ = 0;
  /// Per row of the cache, the longest run of opaque pixels [first, second); empty when not
  /// known.
  std::vector<std::pair<int, int>> opaque_rows_;
  PixelBuffer pixels_;  ///< the pixels read back, kept for the next time
};

}  // namespace durmalt::tiled::detail
