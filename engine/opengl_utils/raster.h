// Pixel rasterisation shared by the OpenGL backend, so that its lines land on the same pixels as
// the SDL2 backend's.
#pragma once

#include <durmalt/config.h>

#include <vector>

#include "../types.h"

namespace durmalt::gl {

/// The pixels of the line from (x1, y1) to (x2, y2), both ends included, in drawing order, by
/// the integer Bresenham walk that SDL2's renderer uses for SDL_RenderDrawLine (where the ideal
/// line passes exactly between two pixels, the walk steps diagonally).
DURMALT_OPENGL_API std::vector<ScreenPos> line_pixels(int x1, int y1, int x2, int y2);

}  // namespace durmalt::gl
