/*
 * Keeps a map view's picture in a canvas target that is larger than the canvas by a margin on
 * every side. Each draw either copies the canvas-sized part under the view out of it, or, when the
 * cache no longer holds that part, clears the target and has the caller's fill draw the picture
 * again. Before a redraw the target is made anew only if its size has changed. The fields kept
 * between draws (origin, scale, shift, size, failure, emptiness, opacity per row) decide which of
 * the two happens. When the cache is the bottom layer, a fresh picture is read back once so that
 * later copies of fully opaque parts skip blending. The owner calls release while the canvas still
 * lives.
 */
#include "scroll_cache.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace durmalt::tiled::detail {

namespace {

/// Whether `v` is a whole number of pixels.
bool whole(double v) { return std::isfinite(v) && v == std::floor(v); }

}  // namespace

ScrollCache::Result ScrollCache::draw(ImageCanvas& canvas, const MapView& view, int canvas_width,
                                      int canvas_height, int margin, bool current, bool bottom,
                                      const std::function<bool(const DrawArea&)>& fill) {
  const int cw = canvas_width;
  const int ch = canvas_height;
  if (cw <= 0 || ch <= 0) return Result::NoTarget;
  margin = std::clamp(margin, 0, 4096);
  // The cache's pixel under the canvas's top-left one: a whole pixel, with the canvas inside.
  const double dx = shift_x_ - view.origin_pixel.x + (view.origin.x - origin_.x) * view.scale;
  const double dy = shift_y_ - view.origin_pixel.y + (view.origin.y - origin_.y) * view.scale;
  // Copies are pixel-aligned, so a fractional dx or dy forces a redraw. The canvas must also fit
  // inside the cache, so dx may range from 0 to width_ - cw.
  const bool holds = current && filled_ && scale_ == view.scale && whole(dx) && whole(dy) &&
                     dx >= 0 && dy >= 0 && dx + cw <= width_ && dy + ch <= height_;
  Result result = Result::Copied;
  int copy_x = holds ? static_cast<int>(dx) : margin;
  int copy_y = holds ? static_cast<int>(dy) : margin;
  if (!holds) {
    const int w = cw + 2 * margin;
    const int h = ch + 2 * margin;
    // A target is asked for only when none exists or the size has changed. A failed size is
    // remembered, so each further draw at that size returns NoTarget at once, while a different
    // size tries again.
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
    // The shift puts the view's origin pixel margin pixels in from the target's corner. Copying
    // from (margin, margin) then shows the view exactly as drawn.
    const DrawArea area{w, h, margin + view.origin_pixel.x, margin + view.origin_pixel.y};
    empty_ = !fill(area);
    canvas.draw_into(-1);
    // Cleared before any learning, so a cache that is not at the bottom, or whose read-back fails,
    // counts as not opaque and is blended.
    opaque_rows_.clear();
    if (bottom && !empty_) learn_opacity(canvas);
    filled_ = true;
    origin_ = view.origin;
    scale_ = view.scale;
    shift_x_ = area.shift_x;
    shift_y_ = area.shift_y;
    result = Result::Redrawn;
  }
  const Rect source{copy_x, copy_y, cw, ch};
  const RectF dest{0, 0, static_cast<double>(cw), static_cast<double>(ch)};
  if (empty_) return result;
  if (opaque(copy_x, copy_y, cw, ch)) {
    canvas.copy_image_rect(target_, source, dest);
  } else {
    canvas.draw_image_rect(target_, source, dest, {}, 1.0);
  }
  return result;
}

// Leaves opaque_rows_ empty when the read fails or the pixels come back at another size.
void ScrollCache::learn_opacity(ImageCanvas& canvas) {
  if (!canvas.read_target(target_, pixels_) || pixels_.width != width_ ||
      pixels_.height != height_) {
    return;
  }
  opaque_rows_.resize(static_cast<std::size_t>(height_));
  for (int y = 0; y < height_; ++y) {
    const std::uint8_t* row = &pixels_.rgba[static_cast<std::size_t>(y) * width_ * 4];
    std::pair<int, int> longest{0, 0};
    int start = -1;
    // The loop goes up to x == width_, which counts as transparent, so a run touching the right
    // edge is still closed. For row alphas 255,255,0,255 the runs are [0,2) and [3,4), and the
    // first and longer one is kept; on a tie the strict > keeps the earlier run.
    for (int x = 0; x <= width_; ++x) {
      const bool solid = x < width_ && row[x * 4 + 3] == 255;
      if (solid && start < 0) start = x;
      if (!solid && start >= 0) {
        if (x - start > longest.second - longest.first) longest = {start, x};
        start = -1;
      }
    }
    opaque_rows_[static_cast<std::size_t>(y)] = longest;
  }
}

bool ScrollCache::opaque(int x, int y, int w, int h) const {
  if (opaque_rows_.size() != static_cast<std::size_t>(height_)) return false;
  for (int row = y; row < y + h; ++row) {
    const std::pair<int, int>& run = opaque_rows_[static_cast<std::size_t>(row)];
    // Each row's single longest run must cover [x, x+w). A part opaque through separate runs
    // counts as not opaque and is simply blended.
    if (run.first > x || run.second < x + w) return false;
  }
  return true;
}

void ScrollCache::release(ImageCanvas& canvas) {
  canvas.free_target(target_);
  target_ = -1;
  filled_ = false;
  // Cleared so that the next draw asks the canvas again, even at a size it refused before.
  failed_ = false;
  opaque_rows_.clear();
  width_ = 0;
  height_ = 0;
}

}  // namespace durmalt::tiled::detail
