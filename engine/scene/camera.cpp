#include "camera.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace durmalt::tiled {

namespace {

/// The centre along one axis held within lo .. hi for a viewport showing `shown` map pixels.
double held(double centre, double lo, double hi, double shown) {
  if (shown >= hi - lo) return (lo + hi) / 2;
  return std::clamp(centre, lo + shown / 2, hi - shown / 2);
}

/// The pixel of the picture that starts at `lo` (see Camera) at which the view starts along one
/// axis: `raw`, the unrounded first map coordinate held within the bounds, rounded.
int snapped(double raw, double lo, double hi, int pixels, double zoom) {
  // Far beyond any picture a canvas can show; keeps the conversion to int defined.
  constexpr double kFar = 1 << 30;
  double k = std::round((raw - lo) * zoom);
  const double room = (hi - lo) * zoom - pixels;
  // A view within the bounds stays within them after the rounding.
  if (room >= 0) k = std::clamp(k, 0.0, std::floor(room));
  return static_cast<int>(std::clamp(k, -kFar, kFar));
}

}  // namespace

Camera::Camera(const MapBounds& bounds, int width, int height) {
  set_viewport(width, height);
  set_bounds(bounds);
  center_ = {(bounds_.left + bounds_.right) / 2, (bounds_.top + bounds_.bottom) / 2};
  hold();
}

void Camera::set_bounds(const MapBounds& bounds) {
  bounds_ = bounds;
  if (bounds_.left > bounds_.right) std::swap(bounds_.left, bounds_.right);
  if (bounds_.top > bounds_.bottom) std::swap(bounds_.top, bounds_.bottom);
  hold();
}

void Camera::set_viewport(int width, int height) {
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  hold();
}

void Camera::set_zoom(double zoom) {
  if (!(zoom > 0)) return;
  zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
  hold();
}

void Camera::zoom_about(double zoom, ScreenPos pointer) {
  if (!(zoom > 0)) return;
  const PointF under = to_map(pointer);
  zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
  center_ = {under.x - (pointer.x + 0.5) / zoom_ + width_ / (2 * zoom_),
             under.y - (pointer.y + 0.5) / zoom_ + height_ / (2 * zoom_)};
  hold();
}

void Camera::scroll(double dx, double dy) {
  if (!std::isfinite(dx) || !std::isfinite(dy)) return;
  center_.x += dx / zoom_;
  center_.y += dy / zoom_;
  hold();
}

void Camera::center_on(PointF point) {
  if (!std::isfinite(point.x) || !std::isfinite(point.y)) return;
  center_ = point;
  hold();
}

void Camera::follow(PointF point, double dt_ms) {
  if (!(follow_time_ms > 0)) {
    center_on(point);
    return;
  }
  if (!(dt_ms > 0) || !std::isfinite(point.x) || !std::isfinite(point.y)) return;
  const double part = 1 - std::exp(-dt_ms / follow_time_ms);
  center_.x += (point.x - center_.x) * part;
  center_.y += (point.y - center_.y) * part;
  hold();
}

ScreenPos Camera::first_pixel() const {
  const PointF raw = raw_origin();
  return {snapped(raw.x, bounds_.left, bounds_.right, width_, zoom_),
          snapped(raw.y, bounds_.top, bounds_.bottom, height_, zoom_)};
}

MapView Camera::view(std::int64_t time_ms) const {
  // The bounds' corner as the origin, placed by whole pixels: each pixel is then computed as in
  // the picture of the whole map, with no rounding of a moved origin in between.
  const ScreenPos first = first_pixel();
  MapView v;
  v.origin = {bounds_.left, bounds_.top};
  v.origin_pixel = {-first.x, -first.y};
  v.scale = zoom_;
  v.time_ms = time_ms;
  v.smooth_zoom = smooth_zoom;
  return v;
}

PointF Camera::to_map(ScreenPos pixel) const {
  return Projection().viewed(view().placement()).pixel_to_map(pixel);
}

PointF Camera::to_viewport(PointF point) const {
  return Projection().viewed(view().placement()).map_to_viewport(point);
}

void Camera::hold() {
  center_.x = held(center_.x, bounds_.left, bounds_.right, width_ / zoom_);
  center_.y = held(center_.y, bounds_.top, bounds_.bottom, height_ / zoom_);
}

PointF Camera::raw_origin() const {
  return {center_.x - width_ / (2 * zoom_), center_.y - height_ / (2 * zoom_)};
}

}  // namespace durmalt::tiled
