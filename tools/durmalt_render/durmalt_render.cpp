// durmalt_render: draws a Tiled isometric map into a PNG image, framed and placed as Tiled's
// own rasterizer does with smoothing off; layers whose boolean property `sorted` is true are
// drawn together in isometric depth order (see MapScene), so a map without them is Tiled's
// picture.
//
//   durmalt_render [--scale S] [--size N] [--advance-animations MS] [--hide-layer NAME]...
//                  [--show-layer NAME]... [--ignore-visibility] [--opengl] [--pick X,Y]
//                  [--watch] MAP IMAGE
//   durmalt_render --help | --version
//
// --size N scales as Tiled's rasterizer does for its --size: the map's own rectangle (its grid,
// or an infinite map's frame of blocks, without the layers' offsets) fits into N x N pixels,
// never enlarged; the offsets then widen the picture as at any scale.
//
// By default the map is drawn in software into memory (no display needed); --opengl draws it
// with OpenGL (needs a display). Either way the picture is drawn and written in bands of rows,
// so the memory it takes does not grow with its size.
//
// --pick X,Y: after drawing, the last line of standard output tells what is at pixel (X, Y)
// of the picture, as MapScene::pick finds it: "tile NAME CX CY" (the tile layer's name, escaped,
// and the cell), "object ID" (a tile object's id) or "ground CX CY" (the cell under the pixel,
// negative or beyond the map's size outside it). Cells are numbered as in Tiled: on a staggered
// map by the layers' column and row.
//
// --watch: after the picture, the program goes on and draws it again each time the map, one of
// its tilesets or images is saved (a line "wrote IMAGE" on standard output each time); a save it
// cannot draw is one line on stderr, and IMAGE keeps the last picture. It ends when it is ended
// (Ctrl+C); at the start, a map that cannot be drawn ends it as without --watch.
//
// --help prints every option on a line of its own, --version the version; both on standard output.
//
// Exit status: 0 when the image was written (or the help or the version printed); 1 when the map,
// one of its files or the image cannot be used (one line on stderr naming the file and the
// problem); 2 for a command line that cannot be used, a --pick pixel outside the picture too (one
// line on stderr with the usage).
#include <durmalt/config.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <exception>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "errors.h"
#include "opengl_utils/image_drawing.h"
#include "opengl_utils/toolkit.h"
#include "render_options.h"
#include "scene/map_renderer.h"
#include "scene/map_scene.h"
#include "sdl2_utils/image_drawing.h"
#include "tiled/map_watcher.h"
#include "tiled/tiled_map.h"

namespace {

using durmalt_render::RenderOptions;

/// The largest picture made, in pixels.
constexpr double kMaxPixels = 1 << 28;
/// The pixels of a band that the software drawing draws at once (4 bytes each in memory).
constexpr int kBandPixels = 1 << 18;
/// The same for OpenGL, whose every draw costs more to start and to read back: larger bands.
constexpr int kGlBandPixels = 1 << 22;
/// The widest (and tallest) piece of a band drawn into one OpenGL texture.
constexpr int kPiecePixels = 4096;

void print_line(const std::string& message) { durmalt::print_one_line(std::cerr, message); }

/// The line --pick prints for `found`.
// The shortest text that reads back as `value`: "0.5", "1e-320" (never "0.000000").
std::string number_text(double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

std::string pick_line(const durmalt::tiled::PickResult& found,
                      const durmalt::Projection& projection) {
  using Kind = durmalt::tiled::PickResult::Kind;
  // Cells as Tiled numbers them: on a staggered map, the layers' column and row.
  const durmalt::CellPos cell = projection.layer_cell(found.cell);
  switch (found.kind) {
    case Kind::Tile:
      return "tile " + durmalt::detail::escaped(found.layer->name) + " " + std::to_string(cell.x) +
             " " + std::to_string(cell.y);
    case Kind::Object:
      return "object " + std::to_string(found.object->id);
    case Kind::Character:  // durmalt_render draws none
    case Kind::Ground:
      break;
  }
  return "ground " + std::to_string(cell.x) + " " + std::to_string(cell.y);
}

/// Draws `map` as `options` say into the PNG file `image`.
void render(const RenderOptions& options, const durmalt::tiled::TiledMap& map,
            const std::string& image) {
  const durmalt::tiled::MapBounds bounds = durmalt::tiled::picture_bounds(map);
  double scale = options.scale;
  if (options.size) {
    const durmalt::tiled::MapBounds frame = durmalt::tiled::picture_frame(map);
    const double n = *options.size;
    scale = std::min({1.0, n / (frame.right - frame.left), n / (frame.bottom - frame.top)});
  }
  const double w = std::floor((bounds.right - bounds.left) * scale);
  const double h = std::floor((bounds.bottom - bounds.top) * scale);
  if (!(w >= 1 && h >= 1)) {
    throw durmalt::LoadError(options.map,
                             "the picture would be empty at scale " + number_text(scale));
  }
  if (w * h > kMaxPixels) {
    // As doubles: a size may be beyond every integer (or infinite, from offsets near double's
    // limit), and converting it would be undefined.
    throw durmalt::LoadError(options.map, "the picture would be " + number_text(w) + " x " +
                                              number_text(h) +
                                              " pixels, more than durmalt_render makes");
  }
  durmalt::tiled::MapView view;
  view.origin = {bounds.left, bounds.top};
  view.scale = scale;
  view.time_ms = options.advance_ms;
  if (options.pick && (options.pick->first >= w || options.pick->second >= h)) {
    throw durmalt_render::UsageError("durmalt_render: --pick " +
                                     std::to_string(options.pick->first) + "," +
                                     std::to_string(options.pick->second) + " lies outside the " +
                                     std::to_string(static_cast<long long>(w)) + " x " +
                                     std::to_string(static_cast<long long>(h)) + " picture");
  }
  durmalt::tiled::LayerFilter filter;
  filter.ignore_visibility = options.ignore_visibility;
  filter.hidden = options.hidden;
  filter.shown = options.shown;

  // Drawn in bands of rows, each compressed into the file as soon as it is drawn: the picture
  // is never whole in memory, and each draw looks only at the cells its band shows.
  const int width = static_cast<int>(w);
  const int height = static_cast<int>(h);
  durmalt::PngWriter png(image, width, height);
  std::string picked;
  if (!options.opengl) {
    // A band stays in the processor's caches while it is drawn.
    const int band = std::clamp(kBandPixels / width, 1, height);
    durmalt::PixelCanvas canvas(width, band);
    durmalt::tiled::MapScene scene(map, canvas);
    for (int top = 0; top < height; top += band) {
      if (top > 0) canvas.clear();
      view.origin_pixel = {0, -top};
      scene.draw(view, {}, filter);
      if (options.pick && options.pick->second >= top && options.pick->second < top + band) {
        picked = pick_line(scene.pick({options.pick->first, options.pick->second - top}),
                           map.projection());
      }
      png.add_rows(canvas.pixels(), std::min(band, height - top));
    }
  } else {
    if (!durmalt::gl::display_available()) {
      throw std::runtime_error("--opengl needs a display (set DISPLAY)");
    }
    // Each band is drawn in pieces of at most kPiecePixels across, one texture each, read back
    // into the band's rows.
    const int piece_width = std::min(width, kPiecePixels);
    const int band = std::clamp(kGlBandPixels / width, 1, std::min(height, kPiecePixels));
    durmalt::gl::OffscreenCanvas canvas(piece_width, band);
    durmalt::tiled::MapScene scene(map, canvas);
    durmalt::PixelBuffer rows(width, band);
    for (int top = 0; top < height; top += band) {
      for (int left = 0; left < width; left += piece_width) {
        view.origin_pixel = {-left, -top};
        for (int part = 0; part < canvas.parts(); ++part) {
          canvas.begin_part(part);
          scene.draw(view, {}, filter);
          canvas.end_part();
        }
        const durmalt::PixelBuffer& piece = canvas.pixels();
        const int across = std::min(piece_width, width - left);
        for (int y = 0; y < band; ++y) {
          std::copy_n(&piece.rgba[static_cast<std::size_t>(y) * piece.width * 4],
                      static_cast<std::size_t>(across) * 4,
                      &rows.rgba[(static_cast<std::size_t>(y) * width + left) * 4]);
        }
        // Every part of a piece is drawn from the same view: the last draw tells about it all.
        if (options.pick && options.pick->first >= left && options.pick->first < left + across &&
            options.pick->second >= top && options.pick->second < top + band) {
          picked = pick_line(scene.pick({options.pick->first - left, options.pick->second - top}),
                             map.projection());
        }
      }
      png.add_rows(rows, std::min(band, height - top));
    }
  }
  png.finish();
  if (options.pick) std::cout << picked << std::endl;
}

/// --watch: the picture, then the picture again after every save of the map's files, until the
/// program is ended. Each picture is written beside IMAGE and renamed over it, so that IMAGE is
/// always a whole picture; a save that cannot be drawn is one line on stderr, and IMAGE stays.
[[noreturn]] void render_on_every_save(const RenderOptions& options) {
  const std::string drawing = options.image + ".drawing";
  const auto draw = [&](const durmalt::tiled::TiledMap& map) {
    render(options, map, drawing);
    std::filesystem::rename(drawing, options.image);
    std::cout << "wrote " << options.image << std::endl;
  };
  const durmalt::tiled::TiledMap first = durmalt::tiled::load_tiled_map(options.map);
  // Watching starts before the first picture, so that a save made while it is drawn is not lost.
  durmalt::tiled::MapWatcher watcher(first);
  draw(first);  // a map that cannot be drawn at the start ends the program, as without --watch
  for (;;) {
    // The watcher's check is one read that does not block: asked a hundred times a second.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const durmalt::tiled::MapReload reload = watcher.poll();
    if (!reload) continue;
    if (!reload.map) {
      print_line(reload.error);
      continue;
    }
    try {
      draw(*reload.map);
    } catch (const durmalt_render::UsageError& error) {
      print_line(error.what());
    } catch (const durmalt::LoadError& error) {
      print_line(error.what());
    } catch (const std::exception& error) {
      print_line(std::string("durmalt_render: ") + error.what());
    }
    std::error_code ec;
    std::filesystem::remove(drawing, ec);
  }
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
    if (options.help) {
      std::cout << durmalt_render::help_text() << std::flush;
      return 0;
    }
    if (options.version) {
      std::cout << "durmalt_render (durmalt) " DURMALT_VERSION_STRING << std::endl;
      return 0;
    }
    try {
      if (options.watch) render_on_every_save(options);
      render(options, durmalt::tiled::load_tiled_map(options.map), options.image);
    } catch (const durmalt_render::UsageError& error) {
      print_line(std::string(error.what()) + " (" + durmalt_render::usage_line() + ")");
      return 2;
    }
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
