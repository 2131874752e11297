// durmalt_render: draws a Tiled isometric map into a PNG image, framed and placed as Tiled's
// own rasterizer does with smoothing off.
//
//   durmalt_render [--scale S] [--advance-animations MS] [--hide-layer NAME]...
//                  [--show-layer NAME]... [--ignore-visibility] [--opengl] MAP IMAGE
//
// By default the map is drawn in software into memory (no display needed); --opengl draws it
// with OpenGL (needs a display), in parts when the picture is larger than a texture.
//
// Exit status: 0 when the image was written; 1 when the map, one of its files or the image
// cannot be used (one line on stderr naming the file and the problem); 2 for a command line that
// cannot be used (one line on stderr with the usage).
#include <algorithm>
#include <cmath>
#include <exception>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "errors.h"
#include "opengl_utils/image_drawing.h"
#include "opengl_utils/toolkit.h"
#include "render_options.h"
#include "sdl2_utils/image_drawing.h"
#include "tiled/map_renderer.h"
#include "tiled/tiled_map.h"

namespace {

using durmalt_render::RenderOptions;

/// The largest picture made, in pixels.
constexpr double kMaxPixels = 1 << 28;
/// The pixels of a band that the software drawing draws at once (4 bytes each in memory).
constexpr int kBandPixels = 1 << 18;

void print_line(const std::string& message) { durmalt::print_one_line(std::cerr, message); }

void render(const RenderOptions& options) {
  const durmalt::tiled::TiledMap map = durmalt::tiled::load_tiled_map(options.map);
  const durmalt::tiled::MapBounds bounds = durmalt::tiled::picture_bounds(map);
  const double w = std::floor((bounds.right - bounds.left) * options.scale);
  const double h = std::floor((bounds.bottom - bounds.top) * options.scale);
  if (!(w >= 1 && h >= 1)) {
    throw durmalt::LoadError(
        options.map, "the picture would be empty at scale " + std::to_string(options.scale));
  }
  if (w * h > kMaxPixels) {
    throw durmalt::LoadError(options.map, "the picture would be " +
                                              std::to_string(static_cast<long long>(w)) + " x " +
                                              std::to_string(static_cast<long long>(h)) +
                                              " pixels, more than durmalt_render makes");
  }
  durmalt::tiled::MapView view;
  view.origin = {bounds.left, bounds.top};
  view.scale = options.scale;
  view.time_ms = options.advance_ms;
  durmalt::tiled::LayerFilter filter;
  filter.ignore_visibility = options.ignore_visibility;
  filter.hidden = options.hidden;
  filter.shown = options.shown;

  if (!options.opengl) {
    // Drawn in bands of rows, each compressed into the file as soon as it is drawn: the picture
    // is never whole in memory, and a band stays in the processor's caches while it is drawn.
    const int width = static_cast<int>(w);
    const int height = static_cast<int>(h);
    const int band = std::clamp(kBandPixels / width, 1, height);
    durmalt::PixelCanvas canvas(width, band);
    durmalt::tiled::MapRenderer renderer(map, canvas);
    durmalt::PngWriter png(options.image, width, height);
    for (int top = 0; top < height; top += band) {
      if (top > 0) canvas.clear();
      view.origin_pixel = {0, -top};
      renderer.draw(view, filter);
      png.add_rows(canvas.pixels(), std::min(band, height - top));
    }
    png.finish();
    return;
  }
  if (!durmalt::gl::display_available()) {
    throw std::runtime_error("--opengl needs a display (set DISPLAY)");
  }
  durmalt::gl::OffscreenCanvas canvas(static_cast<int>(w), static_cast<int>(h));
  durmalt::tiled::MapRenderer renderer(map, canvas);
  for (int part = 0; part < canvas.parts(); ++part) {
    canvas.begin_part(part);
    renderer.draw(view, filter);
    canvas.end_part();
  }
  durmalt::write_png(canvas.pixels(), options.image);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    RenderOptions options;
    try {
      options = durmalt_render::parse_render_options(args);
    } catch (const durmalt_render::UsageError& error) {
      print_line(std::string(error.what()) + " (" + durmalt_render::usage_line() + ")");
      return 2;
    }
    render(options);
  } catch (const durmalt::LoadError& error) {
    print_line(error.what());
    return 1;
  } catch (const std::exception& error) {
    print_line(std::string("durmalt_render: ") + error.what());
    return 1;
  } catch (...) {
    print_line("durmalt_render: unexpected error");
    return 1;
  }
  return 0;
}
