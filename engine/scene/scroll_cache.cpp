#include "scroll_cache.h"

#include <algorithm>
#include <cmath>

namespace durmalt::tiled::detail {

namespace {

/// Whether `v` is a whole number of pixels.
bool whole(double v) { return std::isfinite(v) && v == std::floor(v); }

}  // namespace

ScrollCache::Result ScrollCache::draw(ImageCanvas& canvas, const MapView& view, int canvas_width,
                                      int canvas_height, int margin, bool current,
                                      const std::function<bool(const DrawArea&)>& fill) {
  const int cw = canvas_width;
  const int ch = canvas_height;
  if (cw <= 0 || ch <= 0) return Result::NoTarget;
  margin = std::clamp(margin, 0, 4096);
  // The cache's pixel under the canvas's top-left one: a whole pixel, with the canvas inside.
  const double dx = shift_x_ - view.origin_pixel.x + (view.origin.x - origin_.x) * view.scale;
  const double dy = shift_y_ - view.origin_pixel.y + (view.origin.y - origin_.y) * view.scale;
  const bool holds = current && filled_ && scale_ == view.scale && whole(dx) && whole(dy) &&
                     dx >= 0 && dy >= 0 && dx + cw <= width_ && dy + ch <= height_;
  Result result = Result::Copied;
  int copy_x = holds ? static_cast<int>(dx) : margin;
  int copy_y = holds ? static_cast<int>(dy) : margin;
  if (!holds) {
    const int w = cw + 2 * margin;
    const int h = ch + 2 * margin;
    if (target_ < 0 || width_ != w || height_ != h) {
      canvas.free_target(target_);
      target_ = -1;
      filled_ = false;
      // A size the canvas refused once is not asked for again.
      if (!(failed_ && width_ == w && height_ == h)) target_ = canvas.create_target(w, h);
      width_ = w;
      height_ = h;
      failed_ = target_ < 0;
    }
    if (failed_) return Result::NoTarget;
    canvas.draw_into(target_);
    canvas.clear_target(target_);
    const DrawArea area{w, h, margin + view.origin_pixel.x, margin + view.origin_pixel.y};
    empty_ = !fill(area);
    canvas.draw_into(-1);
    filled_ = true;
    origin_ = view.origin;
    scale_ = view.scale;
    shift_x_ = area.shift_x;
    shift_y_ = area.shift_y;
    result = Result::Redrawn;
  }
  if (!empty_) {
    canvas.draw_image_rect(target_, Rect{copy_x, copy_y, cw, ch},
                           RectF{0, 0, static_cast<double>(cw), static_cast<double>(ch)}, {}, 1.0);
  }
  return result;
}

void ScrollCache::release(ImageCanvas& canvas) {
  canvas.free_target(target_);
  target_ = -1;
  filled_ = false;
  failed_ = false;
  width_ = 0;
  height_ = 0;
}

}  // namespace durmalt::tiled::detail
