/*
 * Reads pictures into row-packed RGBA bytes through SDL_image, writes them back out, and compares
 * two pictures pixel by pixel. Loading and saving copy row by row because an SDL surface's pitch
 * can exceed width times 4, while RgbaImage rows are packed. differs composites each pixel over
 * black and over white. compare_images counts matches with it, and difference_image uses the same
 * test to paint expected, actual and mismatch panels side by side.
 */
#include "image_compare.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace durmalt::testing {
namespace {

// Lets the throws in load_png and save_png leave without leaking a surface.
struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const noexcept { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// Whether pixels p and q differ by more than `tolerance` on a channel, composited over black or
// over white.
bool differs(const uint8_t* p, const uint8_t* q, int tolerance) {
  // Fully transparent pixels come out as 0 over black and 255 over white whatever their colour, so
  // two of them always match.
  const double pa = p[3] / 255.0, qa = q[3] / 255.0;
  for (int c = 0; c < 3; ++c) {
    const double over_black_p = p[c] * pa, over_black_q = q[c] * qa;
    const double over_white_p = over_black_p + 255 * (1 - pa);
    const double over_white_q = over_black_q + 255 * (1 - qa);
    // The 0.5 slack means channels 200 and 202 (opaque) differ at tolerance 1 (2 > 1.5) but match
    // at tolerance 2 (2 < 2.5).
    if (std::abs(over_black_p - over_black_q) > tolerance + 0.5 ||
        std::abs(over_white_p - over_white_q) > tolerance + 0.5)
      return true;
  }
  return false;
}

}  // namespace

RgbaImage load_png(const std::string& path) {
  SurfacePtr loaded(IMG_Load(path.c_str()));
  if (!loaded) throw std::runtime_error(path + ": cannot read: " + IMG_GetError());
  // RGBA32 stores bytes as R, G, B, A in memory on any endianness, which is the order that pixel()
  // and differs index.
  SurfacePtr rgba(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
  if (!rgba) throw std::runtime_error(path + ": cannot convert: " + SDL_GetError());
  RgbaImage out;
  out.width = rgba->w;
  out.height = rgba->h;
  out.rgba.resize(static_cast<std::size_t>(rgba->w) * static_cast<std::size_t>(rgba->h) * 4);
  const std::size_t row_bytes = static_cast<std::size_t>(rgba->w) * 4;
  // Each surface row starts at y * pitch; only its first width * 4 bytes are pixels.
  for (int y = 0; y < rgba->h; ++y)
    std::memcpy(
        out.rgba.data() + static_cast<std::size_t>(y) * row_bytes,
        static_cast<const uint8_t*>(rgba->pixels) + static_cast<std::ptrdiff_t>(y) * rgba->pitch,
        row_bytes);
  return out;
}

void save_png(const RgbaImage& image, const std::string& path) {
  SurfacePtr s(
      SDL_CreateRGBSurfaceWithFormat(0, image.width, image.height, 32, SDL_PIXELFORMAT_RGBA32));
  if (!s) throw std::runtime_error(path + ": cannot make a surface: " + SDL_GetError());
  const std::size_t row_bytes = static_cast<std::size_t>(image.width) * 4;
  for (int y = 0; y < image.height; ++y)
    std::memcpy(static_cast<uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch,
                image.rgba.data() + static_cast<std::size_t>(y) * row_bytes, row_bytes);
  if (IMG_SavePNG(s.get(), path.c_str()) != 0)
    throw std::runtime_error(path + ": cannot write: " + IMG_GetError());
}

double ImageComparison::matching_fraction() const {
  // An empty picture counts as fully matching.
  return pixels ? static_cast<double>(matching) / static_cast<double>(pixels) : 1.0;
}

double ImageComparison::covered_matching_fraction() const {
  return covered ? static_cast<double>(covered_matching) / static_cast<double>(covered) : 1.0;
}

ImageComparison compare_images(const RgbaImage& a, const RgbaImage& b, int tolerance) {
  ImageComparison out;
  // For pictures of different sizes every count stays zero.
  if (!same_size(a, b)) return out;
  out.pixels = static_cast<std::size_t>(a.width) * static_cast<std::size_t>(a.height);
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const uint8_t* p = a.pixel(x, y);
      const uint8_t* q = b.pixel(x, y);
      const bool match = !differs(p, q, tolerance);
      // A pixel is covered when it is visible in either picture.
      const bool covered = p[3] != 0 || q[3] != 0;
      out.matching += match;
      out.covered += covered;
      out.covered_matching += covered && match;
    }
  return out;
}

std::size_t covered_pixels(const RgbaImage& image) {
  std::size_t n = 0;
  // Starting at 3 with stride 4 visits only the alpha bytes.
  for (std::size_t i = 3; i < image.rgba.size(); i += 4) n += image.rgba[i] != 0;
  return n;
}

RgbaImage difference_image(const RgbaImage& a, const RgbaImage& b, int tolerance) {
  constexpr int kGap = 4;
  const int w = std::max(a.width, b.width), h = std::max(a.height, b.height);
  RgbaImage out;
  // Three panels and two gaps: widths 100 and 120 give w = 120, an output 368 wide, and panels at
  // x = 0, 124 and 248.
  out.width = 3 * w + 2 * kGap;
  out.height = h;
  out.rgba.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(h) * 4, 0);
  auto put = [&](int x, int y, uint8_t r, uint8_t g, uint8_t bl, uint8_t al) {
    uint8_t* d =
        out.rgba.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) +
                           static_cast<std::size_t>(x)) *
                              4;
    d[0] = r;
    d[1] = g;
    d[2] = bl;
    d[3] = al;
  };
  // A picture over a grey check, so that its transparent parts show.
  auto over_check = [&](const RgbaImage& img, int x, int y, int at_x) {
    // An 8 by 8 check alternating greys 110 and 150.
    const uint8_t grey = ((x / 8 + y / 8) % 2) ? 150 : 110;
    // Outside a smaller picture the panel stays transparent.
    if (x >= img.width || y >= img.height) return put(at_x + x, y, 0, 0, 0, 0);
    const uint8_t* p = img.pixel(x, y);
    auto mix = [&](int c) {
      // Red 255 at alpha 128 over grey 110 gives (32640 + 13970) / 255 = 182.8, rounded to 183.
      return static_cast<uint8_t>(std::lround((c * p[3] + grey * (255 - p[3])) / 255.0));
    };
    put(at_x + x, y, mix(p[0]), mix(p[1]), mix(p[2]), 255);
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      over_check(a, x, y, 0);
      over_check(b, x, y, w + kGap);
      const bool inside_both = x < a.width && y < a.height && x < b.width && y < b.height;
      // A pixel that lies outside either picture always counts as a difference.
      if (!inside_both || differs(a.pixel(x, y), b.pixel(x, y), tolerance)) {
        put(2 * (w + kGap) + x, y, 255, 0, 0, 255);
      } else {
        const uint8_t* p = a.pixel(x, y);
        // Matching pixels map into 42 to 127 (black to opaque white), so they stay well below the
        // red of 255.
        auto dim = [&](int c) { return static_cast<uint8_t>((c * p[3] / 255 + 128) / 3); };
        put(2 * (w + kGap) + x, y, dim(p[0]), dim(p[1]), dim(p[2]), 255);
      }
    }
  return out;
}

}  // namespace durmalt::testing
