// Pictures read from PNG files and compared pixel by pixel, the way a person would see them:
// composited over black and over white, so that a difference in alpha counts as much as one in
// colour.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace durmalt::testing {

/// A straight-alpha RGBA picture, 4 bytes a pixel, row by row.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;

  /// The 4 bytes of pixel (x, y); (x, y) must lie inside.
  const uint8_t* pixel(int x, int y) const {
    return rgba.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                          static_cast<std::size_t>(x)) *
                             4;
  }
};

/// Reads a PNG (or any picture SDL_image reads) into RGBA. Throws std::runtime_error naming the
/// file when it cannot be read.
RgbaImage load_png(const std::string& path);

/// Writes `image` as an RGBA PNG. Throws std::runtime_error naming the file on failure.
void save_png(const RgbaImage& image, const std::string& path);

/// How two pictures of one size compare.
struct ImageComparison {
  std::size_t pixels = 0;            ///< width x height
  std::size_t matching = 0;          ///< pixels within the tolerance over black and over white
  std::size_t covered = 0;           ///< pixels not fully transparent in either picture
  std::size_t covered_matching = 0;  ///< covered pixels that match

  /// matching / pixels (1 for empty pictures).
  double matching_fraction() const;
  /// covered_matching / covered (1 when nothing is covered).
  double covered_matching_fraction() const;
};

/// Compares `a` and `b` pixel by pixel: a pixel matches when, composited over black and over
/// white, no channel differs by more than `tolerance` levels. The pictures must have one size
/// (asserted by the caller; see same_size).
ImageComparison compare_images(const RgbaImage& a, const RgbaImage& b, int tolerance);

/// Whether `a` and `b` have the same width and height.
inline bool same_size(const RgbaImage& a, const RgbaImage& b) {
  return a.width == b.width && a.height == b.height;
}

/// The number of pixels of `image` whose alpha is not zero.
std::size_t covered_pixels(const RgbaImage& image);

/// A picture showing where `a` and `b` differ: `a` (expected), `b` (actual) and the difference
/// side by side over a grey check, differing pixels in bright red on a dimmed copy of `a`.
/// Pictures of different sizes are placed top-left in a frame large enough for both.
RgbaImage difference_image(const RgbaImage& a, const RgbaImage& b, int tolerance);

}  // namespace durmalt::testing
