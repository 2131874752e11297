#include "opengl_utils/raster.h"

#include <cstdlib>

namespace durmalt::gl {

std::vector<ScreenPos> line_pixels(int x1, int y1, int x2, int y2) {
  const int dx = std::abs(x2 - x1);
  const int dy = std::abs(y2 - y1);
  // Along the major axis every step moves one pixel; the minor axis moves when the error term
  // says so (d >= 0, so an exact half-way point moves it too).
  const bool x_major = dx >= dy;
  const int count = (x_major ? dx : dy) + 1;
  int d = x_major ? 2 * dy - dx : 2 * dx - dy;
  const int d_straight = x_major ? 2 * dy : 2 * dx;
  const int d_diagonal = x_major ? 2 * (dy - dx) : 2 * (dx - dy);
  const int sx = x1 > x2 ? -1 : 1;
  const int sy = y1 > y2 ? -1 : 1;

  std::vector<ScreenPos> pixels;
  pixels.reserve(static_cast<std::size_t>(count));
  int x = x1;
  int y = y1;
  for (int i = 0; i < count; ++i) {
    pixels.push_back({x, y});
    if (d < 0) {
      d += d_straight;
      if (x_major) {
        x += sx;
      } else {
        y += sy;
      }
    } else {
      d += d_diagonal;
      x += sx;
      y += sy;
    }
  }
  return pixels;
}

}  // namespace durmalt::gl
