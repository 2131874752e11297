/*
 * Draws one cell mark as a small image: the cell's diamond corners are projected to viewport
 * pixels, their box is clipped to the canvas, each pixel whose centre lies on the cell is coloured
 * outline or fill by its distance from the diamond's edge, and the buffer is turned into an image
 * and drawn at the box. The image id is passed back to image_from_pixels on each draw.
 */
#include "cell_marker.h"

#include <algorithm>
#include <cmath>

namespace durmalt {

namespace {

/// `value` held within [low, high] as an int, NaN counting as `low`.
int clamp_to(double value, int low, int high) {
  // The negated test sends NaN to `low` as well.
  if (!(value > low)) return low;
  if (!(value < high)) return high;
  return static_cast<int>(value);
}

}  // namespace

void CellMarker::draw(const Projection& projection, CellPos cell, const CellMarkStyle& style) {
  if (style.outline.a == 0 && style.fill.a == 0) return;
  const auto corner = [&](double dx, double dy) {
    return projection.map_to_viewport(projection.cell_to_map(PointF{cell.x + dx, cell.y + dy}));
  };
  const PointF top = corner(0, 0);
  const PointF right = corner(1, 0);
  const PointF bottom = corner(1, 1);
  const PointF left = corner(0, 1);
  const PointF centre = corner(0.5, 0.5);
  const double half_w = (right.x - left.x) / 2;
  const double half_h = (bottom.y - top.y) / 2;
  // A flat or non-finite diamond would divide by zero below.
  if (!(half_w > 0) || !(half_h > 0) || !std::isfinite(half_w) || !std::isfinite(half_h)) return;

  // The diamond's box, clipped to the canvas.
  const auto [cw, ch] = canvas_.canvas_size();
  const int x0 = clamp_to(std::floor(left.x), 0, cw);
  const int x1 = clamp_to(std::ceil(right.x), 0, cw);
  const int y0 = clamp_to(std::floor(top.y), 0, ch);
  const int y1 = clamp_to(std::ceil(bottom.y), 0, ch);
  // A cell wholly off the canvas leaves an empty box here.
  if (x0 >= x1 || y0 >= y1) return;

  const double width = std::max(style.outline_width, 1.0);
  // A point's distance from the diamond's edge, in pixels: (1 - |dx| / half_w - |dy| / half_h)
  // over the length of the edge's normal in those units.
  const double per_pixel = std::hypot(1 / half_w, 1 / half_h);
  pixels_ = PixelBuffer(x1 - x0, y1 - y0);
  bool any = false;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      if (!(projection.cell_at_pixel(ScreenPos{x, y}) == cell)) continue;
      const double dx = std::abs(x + 0.5 - centre.x) / half_w;
      const double dy = std::abs(y + 0.5 - centre.y) / half_h;
      // Example: with half_w 32 and half_h 16, per_pixel is about 0.07, so the centre lies about
      // 14.3 pixels inside and an edge pixel about 0.
      const double inside = (1 - dx - dy) / per_pixel;
      // With a clear outline, the whole cell takes the fill.
      const Color colour = inside < width && style.outline.a != 0 ? style.outline : style.fill;
      if (colour.a == 0) continue;
      pixels_.set(x - x0, y - y0, colour);
      any = true;
    }
  }
  if (!any) return;
  image_ = canvas_.image_from_pixels(pixels_, image_);
  // A negative id means the canvas made no image, so nothing is drawn.
  if (image_ < 0) return;
  canvas_.draw_image_rect(image_, Rect{0, 0, x1 - x0, y1 - y0},
                          RectF{static_cast<double>(x0), static_cast<double>(y0),
                                static_cast<double>(x1 - x0), static_cast<double>(y1 - y0)},
                          ImageFlip{}, 1.0);
}

}  // namespace durmalt
