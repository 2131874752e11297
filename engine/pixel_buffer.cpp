#include "pixel_buffer.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

namespace durmalt {

namespace {

/// a * b / 255, rounded, for bytes.
std::uint8_t mul255(int a, int b) {
  const int t = a * b + 128;
  return static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
}

/// The pixel (0 .. count - 1) along one axis of the unmirrored picture that the centre of
/// target pixel `p` takes, where the picture's `count` pixels are stretched over (lo, lo + span],
/// mirrored when `mirrored`. A centre exactly between two pixels takes the first of them in the
/// unmirrored picture (so, mirrored, the second on the target), as Tiled samples its tiles.
int picture_index(int p, double lo, double span, int count, bool mirrored) {
  // Multiplied before dividing, so that a centre exactly between two pixels stays exact for the
  // usual scales.
  double u = (static_cast<double>(p) + 0.5 - lo) * count / span;
  if (mirrored) u = count - u;
  const double i = std::ceil(u) - 1.0;
  return static_cast<int>(std::clamp(i, 0.0, static_cast<double>(count - 1)));
}

}  // namespace

PixelBuffer::PixelBuffer(int w, int h)
    : width(std::max(w, 0) * (h > 0 ? 1 : 0)),
      height(std::max(h, 0) * (w > 0 ? 1 : 0)),
      rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0) {}

Color PixelBuffer::at(int x, int y) const {
  assert(x >= 0 && y >= 0 && x < width && y < height);
  const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
  if (p[3] == 0) return Color{0, 0, 0, 0};
  const auto unmul = [a = p[3]](std::uint8_t c) {
    return static_cast<std::uint8_t>(std::min(255, (c * 255 + a / 2) / a));
  };
  return Color{unmul(p[0]), unmul(p[1]), unmul(p[2]), p[3]};
}

void PixelBuffer::set(int x, int y, Color c) {
  assert(x >= 0 && y >= 0 && x < width && y < height);
  std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
  p[0] = mul255(c.r, c.a);
  p[1] = mul255(c.g, c.a);
  p[2] = mul255(c.b, c.a);
  p[3] = c.a;
}

std::vector<std::uint8_t> PixelBuffer::straight_rgba() const {
  std::vector<std::uint8_t> out;
  straight_rgba(out);
  return out;
}

void PixelBuffer::straight_rgba(std::vector<std::uint8_t>& out) const {
  out.resize(rgba.size());
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    const std::uint8_t* in = &rgba[i];
    std::uint8_t* p = &out[i];
    // Fully opaque pixels are the same in both forms, fully clear ones all zero.
    if (in[3] == 0 || in[3] == 255) {
      const std::uint8_t keep = in[3] == 0 ? 0 : 255;
      p[0] = static_cast<std::uint8_t>(in[0] & keep);
      p[1] = static_cast<std::uint8_t>(in[1] & keep);
      p[2] = static_cast<std::uint8_t>(in[2] & keep);
      p[3] = in[3];
      continue;
    }
    const Color c = at(static_cast<int>(i / 4 % static_cast<std::size_t>(width)),
                       static_cast<int>(i / 4 / static_cast<std::size_t>(width)));
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
  }
}

PixelBuffer premultiplied(const std::uint8_t* rgba, int w, int h, std::optional<Color> trans) {
  PixelBuffer out(w, h);
  std::copy_n(rgba, out.rgba.size(), out.rgba.begin());
  premultiply(out, trans);
  return out;
}

void premultiply(PixelBuffer& image, std::optional<Color> trans) {
  for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
    std::uint8_t* p = &image.rgba[i];
    if (trans && p[0] == trans->r && p[1] == trans->g && p[2] == trans->b) p[3] = 0;
    p[0] = mul255(p[0], p[3]);
    p[1] = mul255(p[1], p[3]);
    p[2] = mul255(p[2], p[3]);
  }
}

QuadCorners texture_corners(const Rect& source, const RectF& dest, ImageFlip flip, float shift) {
  // The picture's corners (pu, pv) at the quad's corners, mirrored, then transposed back into
  // the source.
  const int pw = flip.diagonal ? source.h : source.w;
  const int ph = flip.diagonal ? source.w : source.h;
  // Texels per target pixel along the target's x and y.
  const double per_x = pw / dest.w;
  const double per_y = ph / dest.h;
  // The shift moves the sampled point back by shift * per texels along each picture axis; on
  // a mirrored axis that is forwards in the source, so it is taken back twice.
  const double bias_u = flip.horizontal ? -2.0 * shift * per_x : 0.0;
  const double bias_v = flip.vertical ? -2.0 * shift * per_y : 0.0;
  QuadCorners q{};
  const int corners[4][2] = {{0, 0}, {pw, 0}, {pw, ph}, {0, ph}};
  for (int i = 0; i < 4; ++i) {
    double pu = flip.horizontal ? pw - corners[i][0] : corners[i][0];
    double pv = flip.vertical ? ph - corners[i][1] : corners[i][1];
    pu += bias_u;
    pv += bias_v;
    if (flip.diagonal) std::swap(pu, pv);
    q.u[i] = static_cast<float>(source.x + pu);
    q.v[i] = static_cast<float>(source.y + pv);
  }
  return q;
}

std::pair<int, int> covered_pixels(double lo, double hi, int limit) {
  // Centre p + 0.5 in (lo, hi]  <=>  floor(lo - 0.5) < p <= floor(hi - 0.5).
  // NaN covers nothing: it gives 0 for both ends.
  const auto clamped = [limit](double v) {
    const double first = std::floor(v - 0.5) + 1.0;
    if (!(first > 0)) return 0;
    return first < limit ? static_cast<int>(first) : limit;
  };
  return {clamped(lo), clamped(hi)};
}

void draw_pixels(const PixelBuffer& image, const Rect& source, PixelBuffer& target,
                 const RectF& dest, ImageFlip flip, double opacity) {
  draw_pixels(image, source, target, dest, flip, opacity, Color{255, 255, 255, 255});
}

std::optional<ScreenPos> source_pixel(const Rect& source, const RectF& dest, ImageFlip flip, int px,
                                      int py) {
  if (source.w <= 0 || source.h <= 0 || !(dest.w > 0 && dest.h > 0)) return std::nullopt;
  // The same test as covered_pixels: the centre in (lo, hi].
  const double cx = px + 0.5;
  const double cy = py + 0.5;
  if (!(cx > dest.x && cx <= dest.x + dest.w && cy > dest.y && cy <= dest.y + dest.h)) {
    return std::nullopt;
  }
  const int pw = flip.diagonal ? source.h : source.w;
  const int ph = flip.diagonal ? source.w : source.h;
  const int u = picture_index(px, dest.x, dest.w, pw, flip.horizontal);
  const int v = picture_index(py, dest.y, dest.h, ph, flip.vertical);
  return ScreenPos{source.x + (flip.diagonal ? v : u), source.y + (flip.diagonal ? u : v)};
}

void draw_pixels(const PixelBuffer& image, const Rect& source, PixelBuffer& target,
                 const RectF& dest, ImageFlip flip, double opacity, Color tint) {
  if (source.w <= 0 || source.h <= 0 || source.x < 0 || source.y < 0 ||
      source.x > image.width - source.w || source.y > image.height - source.h) {
    return;
  }
  if (!(dest.w > 0 && dest.h > 0 && std::isfinite(dest.x) && std::isfinite(dest.y) &&
        std::isfinite(dest.w) && std::isfinite(dest.h))) {
    return;
  }
  const int alpha =
      static_cast<int>(std::lround(std::clamp(opacity, 0.0, 1.0) * static_cast<double>(tint.a)));
  if (alpha == 0) return;
  const bool white = tint.r == 255 && tint.g == 255 && tint.b == 255;
  // The picture is the source after the flip: diagonal swaps its axes.
  const int pw = flip.diagonal ? source.h : source.w;
  const int ph = flip.diagonal ? source.w : source.h;
  const auto [x0, x1] = covered_pixels(dest.x, dest.x + dest.w, target.width);
  const auto [y0, y1] = covered_pixels(dest.y, dest.y + dest.h, target.height);
  if (x0 >= x1 || y0 >= y1) return;

  // Picture column of each covered target column, and picture row of each covered row.
  std::vector<int> columns(static_cast<std::size_t>(x1 - x0));
  for (int px = x0; px < x1; ++px) {
    columns[static_cast<std::size_t>(px - x0)] =
        picture_index(px, dest.x, dest.w, pw, flip.horizontal);
  }
  for (int py = y0; py < y1; ++py) {
    const int v = picture_index(py, dest.y, dest.h, ph, flip.vertical);
    std::uint8_t* out = &target.rgba[(static_cast<std::size_t>(py) * target.width + x0) * 4];
    for (int px = x0; px < x1; ++px, out += 4) {
      const int u = columns[static_cast<std::size_t>(px - x0)];
      // Back from the picture to the image: a transposed picture's column is the image's row.
      const int sx = source.x + (flip.diagonal ? v : u);
      const int sy = source.y + (flip.diagonal ? u : v);
      const std::uint8_t* in = &image.rgba[(static_cast<std::size_t>(sy) * image.width + sx) * 4];
      if (in[3] == 0) continue;
      if (in[3] == 255 && alpha == 255 && white) {
        std::copy_n(in, 4, out);
        continue;
      }
      std::uint8_t s[4] = {in[0], in[1], in[2], in[3]};
      if (!white) {
        s[0] = mul255(s[0], tint.r);
        s[1] = mul255(s[1], tint.g);
        s[2] = mul255(s[2], tint.b);
      }
      if (alpha != 255) {
        for (std::uint8_t& c : s) c = mul255(c, alpha);
      }
      const int keep = 255 - s[3];
      for (int k = 0; k < 4; ++k) out[k] = static_cast<std::uint8_t>(s[k] + mul255(out[k], keep));
    }
  }
}

}  // namespace durmalt
