#include "pixel_buffer.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <optional>
#include <tuple>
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
int picture_index(double centre, double lo, double span, int count, bool mirrored) {
  // Multiplied before dividing, so that a centre exactly between two pixels stays exact for the
  // usual scales.
  double u = (centre - lo) * count / span;
  if (mirrored) u = count - u;
  const double i = std::ceil(u) - 1.0;
  return static_cast<int>(std::clamp(i, 0.0, static_cast<double>(count - 1)));
}

/// cos and sin of a clockwise turn by `degrees`; exact for quarter turns, so that pictures
/// turned by them keep their pixels' edges where an unturned picture has them.
std::pair<double, double> turn_cos_sin(double degrees) {
  double d = std::fmod(degrees, 360.0);
  if (d < 0) d += 360.0;
  if (d == 0) return {1.0, 0.0};
  if (d == 90) return {0.0, 1.0};
  if (d == 180) return {-1.0, 0.0};
  if (d == 270) return {0.0, -1.0};
  constexpr double kRadians = 3.14159265358979323846 / 180.0;
  return {std::cos(d * kRadians), std::sin(d * kRadians)};
}

/// How far up and left of a target pixel's centre a turned picture is sampled, in target
/// pixels: far less than a picture pixel at any scale a map is drawn at, more than rounding.
constexpr double kNudge = 1.0 / (1 << 20);

/// The pixel (0 .. count - 1) along one axis of the unmirrored picture that a turned picture's
/// point `at` (turned back into the unturned picture's place) takes. Where `at` falls exactly
/// between two picture pixels, Tiled's turned pictures differ by the turn: a quarter turn's point
/// takes the pixel whose span [i, i + 1) holds it (with the nudge: the one up or left on the
/// target, as unturned pictures do), any other turn's the first of the two in the image, after
/// its coordinate is rounded to 1/65536 of a pixel (so a point off by rounding still counts as
/// between).
int turned_index(double at, double lo, double span, int count, bool mirrored, bool quarter) {
  double u = (at - lo) * count / span;
  if (mirrored) u = count - u;
  const double i = quarter ? std::floor(u) : std::ceil(std::round(u * 65536.0) / 65536.0) - 1.0;
  return static_cast<int>(std::clamp(i, 0.0, static_cast<double>(count - 1)));
}

/// The source pixel that point (cx, cy) of a turned picture's target (a pixel's nudged centre),
/// turned back into the unturned picture's place, takes; nothing outside the picture.
std::optional<ScreenPos> unturned_pixel(const Rect& source, const RectF& dest, ImageFlip flip,
                                        double cx, double cy, bool quarter) {
  if (!(cx >= dest.x && cx < dest.x + dest.w && cy >= dest.y && cy < dest.y + dest.h)) {
    return std::nullopt;
  }
  const int pw = flip.diagonal ? source.h : source.w;
  const int ph = flip.diagonal ? source.w : source.h;
  const int u = turned_index(cx, dest.x, dest.w, pw, flip.horizontal, quarter);
  const int v = turned_index(cy, dest.y, dest.h, ph, flip.vertical, quarter);
  return ScreenPos{source.x + (flip.diagonal ? v : u), source.y + (flip.diagonal ? u : v)};
}

/// Turns target points back by a turn: a point of the turned picture to where it lies in the
/// unturned one.
struct TurnBack {
  double c, s, px, py;
  bool quarter;  ///< a whole number of quarter turns
  explicit TurnBack(const ImageTurn& turn) : px(turn.pivot.x), py(turn.pivot.y) {
    std::tie(c, s) = turn_cos_sin(turn.degrees);
    quarter = c == 0 || s == 0;
  }
  PointF operator()(double x, double y) const {
    const double dx = x - px;
    const double dy = y - py;
    return PointF{px + c * dx + s * dy, py - s * dx + c * dy};
  }
};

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

QuadCorners linear_texture_corners(const Rect& source, const RectF& dest, ImageFlip flip,
                                   float shift) {
  // Unshifted corners sample each centre where the rule does; the quad moved by `shift` moves
  // every sampled point back by shift * per texels along the picture's axis, forwards in the
  // source on a mirrored one: the corners are moved the other way to undo it.
  QuadCorners q = texture_corners(source, dest, flip, 0.0f);
  const int pw = flip.diagonal ? source.h : source.w;
  const int ph = flip.diagonal ? source.w : source.h;
  const double du = shift * pw / dest.w * (flip.horizontal ? -1.0 : 1.0);
  const double dv = shift * ph / dest.h * (flip.vertical ? -1.0 : 1.0);
  for (int i = 0; i < 4; ++i) {
    q.u[i] += static_cast<float>(flip.diagonal ? dv : du);
    q.v[i] += static_cast<float>(flip.diagonal ? du : dv);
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
  const int u = picture_index(px + 0.5, dest.x, dest.w, pw, flip.horizontal);
  const int v = picture_index(py + 0.5, dest.y, dest.h, ph, flip.vertical);
  return ScreenPos{source.x + (flip.diagonal ? v : u), source.y + (flip.diagonal ? u : v)};
}

namespace {

// What both samplings of draw_pixels work out before drawing: the opacity times the tint's
// alpha, whether the tint leaves colours as they are, the picture's size after the flip
// (diagonal swaps its axes), and the target pixels covered. Nothing when nothing is drawn.
struct DrawArea {
  int alpha = 0;
  bool white = false;
  int pw = 0;
  int ph = 0;
  int x0 = 0;
  int x1 = 0;
  int y0 = 0;
  int y1 = 0;
};

std::optional<DrawArea> draw_area(const PixelBuffer& image, const Rect& source,
                                  const PixelBuffer& target, const RectF& dest, ImageFlip flip,
                                  double opacity, Color tint) {
  if (source.w <= 0 || source.h <= 0 || source.x < 0 || source.y < 0 ||
      source.x > image.width - source.w || source.y > image.height - source.h) {
    return std::nullopt;
  }
  if (!(dest.w > 0 && dest.h > 0 && std::isfinite(dest.x) && std::isfinite(dest.y) &&
        std::isfinite(dest.w) && std::isfinite(dest.h))) {
    return std::nullopt;
  }
  DrawArea area;
  area.alpha =
      static_cast<int>(std::lround(std::clamp(opacity, 0.0, 1.0) * static_cast<double>(tint.a)));
  if (area.alpha == 0) return std::nullopt;
  area.white = tint.r == 255 && tint.g == 255 && tint.b == 255;
  area.pw = flip.diagonal ? source.h : source.w;
  area.ph = flip.diagonal ? source.w : source.h;
  std::tie(area.x0, area.x1) = covered_pixels(dest.x, dest.x + dest.w, target.width);
  std::tie(area.y0, area.y1) = covered_pixels(dest.y, dest.y + dest.h, target.height);
  if (area.x0 >= area.x1 || area.y0 >= area.y1) return std::nullopt;
  return area;
}

// Blends the premultiplied pixel `s`, tinted and faded by `alpha`, over `out`.
void blend_tinted(std::uint8_t (&s)[4], std::uint8_t* out, Color tint, bool white, int alpha) {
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

}  // namespace

void draw_pixels(const PixelBuffer& image, const Rect& source, PixelBuffer& target,
                 const RectF& dest, ImageFlip flip, double opacity, Color tint, Sampling sampling) {
  if (sampling == Sampling::nearest) {
    draw_pixels(image, source, target, dest, flip, opacity, tint);
    return;
  }
  const std::optional<DrawArea> area = draw_area(image, source, target, dest, flip, opacity, tint);
  if (!area) return;
  const auto [alpha, white, pw, ph, x0, x1, y0, y1] = *area;

  // Per covered column (row): the two picture pixels around the sampled point and the second's
  // weight in 256ths; the filter beyond the source takes its edge pixel again.
  struct Taps {
    int first = 0;
    int second = 0;
    int weight = 0;
  };
  const auto taps = [](double centre, double lo, double span, int count, bool mirrored) {
    double u = (centre - lo) * count / span;
    if (mirrored) u = count - u;
    const double s = u - 0.5;
    const double i = std::floor(s);
    int weight = static_cast<int>(std::lround((s - i) * 256.0));
    double first = i;
    if (weight == 256) {
      first += 1;
      weight = 0;
    }
    const double last = static_cast<double>(count - 1);
    return Taps{static_cast<int>(std::clamp(first, 0.0, last)),
                static_cast<int>(std::clamp(first + 1, 0.0, last)), weight};
  };
  std::vector<Taps> columns(static_cast<std::size_t>(x1 - x0));
  for (int px = x0; px < x1; ++px) {
    columns[static_cast<std::size_t>(px - x0)] =
        taps(px + 0.5, dest.x, dest.w, pw, flip.horizontal);
  }
  const auto texel = [&](int u, int v) {
    const int sx = source.x + (flip.diagonal ? v : u);
    const int sy = source.y + (flip.diagonal ? u : v);
    return &image.rgba[(static_cast<std::size_t>(sy) * image.width + sx) * 4];
  };
  for (int py = y0; py < y1; ++py) {
    const Taps row = taps(py + 0.5, dest.y, dest.h, ph, flip.vertical);
    std::uint8_t* out = &target.rgba[(static_cast<std::size_t>(py) * target.width + x0) * 4];
    for (int px = x0; px < x1; ++px, out += 4) {
      const Taps& col = columns[static_cast<std::size_t>(px - x0)];
      const std::uint8_t* t00 = texel(col.first, row.first);
      const std::uint8_t* t10 = texel(col.second, row.first);
      const std::uint8_t* t01 = texel(col.first, row.second);
      const std::uint8_t* t11 = texel(col.second, row.second);
      const int wx = col.weight;
      const int wy = row.weight;
      std::uint8_t s[4];
      for (int k = 0; k < 4; ++k) {
        const int top = t00[k] * (256 - wx) + t10[k] * wx;
        const int bottom = t01[k] * (256 - wx) + t11[k] * wx;
        s[k] = static_cast<std::uint8_t>((top * (256 - wy) + bottom * wy + 32768) >> 16);
      }
      if (s[3] == 0) continue;
      blend_tinted(s, out, tint, white, alpha);
    }
  }
}

void draw_pixels(const PixelBuffer& image, const Rect& source, PixelBuffer& target,
                 const RectF& dest, ImageFlip flip, double opacity, Color tint) {
  const std::optional<DrawArea> area = draw_area(image, source, target, dest, flip, opacity, tint);
  if (!area) return;
  const auto [alpha, white, pw, ph, x0, x1, y0, y1] = *area;

  // Picture column of each covered target column, and picture row of each covered row.
  std::vector<int> columns(static_cast<std::size_t>(x1 - x0));
  for (int px = x0; px < x1; ++px) {
    columns[static_cast<std::size_t>(px - x0)] =
        picture_index(px + 0.5, dest.x, dest.w, pw, flip.horizontal);
  }
  for (int py = y0; py < y1; ++py) {
    const int v = picture_index(py + 0.5, dest.y, dest.h, ph, flip.vertical);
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
      blend_tinted(s, out, tint, white, alpha);
    }
  }
}

std::optional<ScreenPos> source_pixel(const Rect& source, const RectF& dest, ImageFlip flip,
                                      const ImageTurn& turn, int px, int py) {
  if (!turn.turned()) return source_pixel(source, dest, flip, px, py);
  if (source.w <= 0 || source.h <= 0 || !(dest.w > 0 && dest.h > 0)) return std::nullopt;
  const TurnBack back(turn);
  const PointF at = back(px + 0.5 - kNudge, py + 0.5 - kNudge);
  return unturned_pixel(source, dest, flip, at.x, at.y, back.quarter);
}

Rect turned_cover(const RectF& dest, const ImageTurn& turn, const Rect& clip) {
  if (!(dest.w > 0 && dest.h > 0) || !std::isfinite(dest.x) || !std::isfinite(dest.y) ||
      !std::isfinite(dest.w) || !std::isfinite(dest.h) || !std::isfinite(turn.pivot.x) ||
      !std::isfinite(turn.pivot.y) || !std::isfinite(turn.degrees)) {
    return Rect{clip.x, clip.y, 0, 0};
  }
  // The turned corners are the unturned ones turned forwards: back by the opposite turn.
  const TurnBack forwards(ImageTurn{-turn.degrees, turn.pivot});
  double left = std::numeric_limits<double>::infinity();
  double top = left;
  double right = -left;
  double bottom = -left;
  for (const auto& [x, y] :
       {std::pair{dest.x, dest.y}, std::pair{dest.x + dest.w, dest.y},
        std::pair{dest.x, dest.y + dest.h}, std::pair{dest.x + dest.w, dest.y + dest.h}}) {
    const PointF p = forwards(x, y);
    left = std::min(left, p.x);
    top = std::min(top, p.y);
    right = std::max(right, p.x);
    bottom = std::max(bottom, p.y);
  }
  // A pixel more on every side: the turned corners carry rounding.
  const auto span = [](double lo, double hi, int clip_lo, int clip_size) {
    const double first = std::max(std::floor(lo) - 1.0, static_cast<double>(clip_lo));
    const double last = std::min(std::ceil(hi) + 1.0,
                                 static_cast<double>(clip_lo) + static_cast<double>(clip_size));
    return last > first ? std::pair{static_cast<int>(first), static_cast<int>(last - first)}
                        : std::pair{clip_lo, 0};
  };
  const auto [x, w] = span(left, right, clip.x, clip.w);
  const auto [y, h] = span(top, bottom, clip.y, clip.h);
  if (w <= 0 || h <= 0) return Rect{clip.x, clip.y, 0, 0};
  return Rect{x, y, w, h};
}

void turned_pixels(const PixelBuffer& image, const Rect& source, const RectF& dest, ImageFlip flip,
                   const ImageTurn& turn, const Rect& box, PixelBuffer& out) {
  if (out.width != box.w || out.height != box.h) {
    out = PixelBuffer(box.w, box.h);
  } else {
    std::fill(out.rgba.begin(), out.rgba.end(), std::uint8_t{0});
  }
  if (source.w <= 0 || source.h <= 0 || source.x < 0 || source.y < 0 ||
      source.x > image.width - source.w || source.y > image.height - source.h ||
      !(dest.w > 0 && dest.h > 0)) {
    return;
  }
  const TurnBack back(turn);
  std::uint8_t* to = out.rgba.data();
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x, to += 4) {
      const PointF at = back(box.x + x + 0.5 - kNudge, box.y + y + 0.5 - kNudge);
      const std::optional<ScreenPos> from =
          unturned_pixel(source, dest, flip, at.x, at.y, back.quarter);
      if (!from) continue;
      std::copy_n(&image.rgba[(static_cast<std::size_t>(from->y) * image.width + from->x) * 4], 4,
                  to);
    }
  }
}

}  // namespace durmalt
