// gen_art: draws the demo's art from nothing but code and fixed seeds.
//
//   gen_art [out_dir]            writes into out_dir (default: assets) the tile sheet and its
//                                atlas, the Tiled tilesets of ground blocks (tiles/ground.tsx)
//                                and props (props/props.tsx), and the sheets of the knight
//                                (KnightBasic/) and the villager (Villager/)
//   gen_art --preview file.png [assets_dir]
//                                composes the demo's map and knight from the written files
//   gen_art --contact file.png idle|walk first_dir
//                                four directions of the knight, four frames each, enlarged
//   gen_art --zoom in.png x y w h factor out.png
//                                a piece of a picture enlarged with square pixels
//
// Every random choice comes from an integer hash of fixed seeds, never from a clock or a library
// generator, so running it again on the same system writes byte-identical files.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "gen_support.h"

namespace {

using gen_support::make_parent;
using gen_support::rand01;
using gen_support::SurfacePtr;
using gen_support::to_byte;
using gen_support::write_text;

constexpr double kPi = 3.14159265358979323846;
constexpr int kCell = 132;

// ---------------------------------------------------------------------------------------------
// Colours, images and saving

struct Colour {
  double r = 0, g = 0, b = 0, a = 1;  // channels 0..255, alpha 0..1
};

Colour rgb(double r, double g, double b) { return {r, g, b, 1.0}; }
Colour scale(Colour c, double f) { return {c.r * f, c.g * f, c.b * f, c.a}; }
Colour mix(Colour a, Colour b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

// A straight-alpha RGBA picture in doubles; converted to bytes only when saved.
class Image {
 public:
  Image(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w) * static_cast<size_t>(h)) {
    for (auto& p : px_) p.a = 0;
  }
  int width() const { return w_; }
  int height() const { return h_; }
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w_ && y < h_; }
  Colour& at(int x, int y) { return px_[static_cast<size_t>(y) * static_cast<size_t>(w_) + x]; }
  const Colour& at(int x, int y) const {
    return px_[static_cast<size_t>(y) * static_cast<size_t>(w_) + x];
  }
  // Porter-Duff "over" with straight alpha; points outside are ignored.
  void blend(int x, int y, Colour c) {
    if (!inside(x, y) || c.a <= 0) return;
    Colour& d = at(x, y);
    const double a = c.a + d.a * (1 - c.a);
    if (a <= 0) return;
    d.r = (c.r * c.a + d.r * d.a * (1 - c.a)) / a;
    d.g = (c.g * c.a + d.g * d.a * (1 - c.a)) / a;
    d.b = (c.b * c.a + d.b * d.a * (1 - c.a)) / a;
    d.a = a;
  }
  void draw(const Image& src, int dx, int dy) {
    for (int y = 0; y < src.height(); ++y)
      for (int x = 0; x < src.width(); ++x) blend(dx + x, dy + y, src.at(x, y));
  }

 private:
  int w_, h_;
  std::vector<Colour> px_;
};

void save_png(const Image& img, const std::filesystem::path& path) {
  SurfacePtr s(
      SDL_CreateRGBSurfaceWithFormat(0, img.width(), img.height(), 32, SDL_PIXELFORMAT_RGBA32));
  if (!s) throw std::runtime_error(path.string() + ": cannot make a surface: " + SDL_GetError());
  for (int y = 0; y < img.height(); ++y) {
    auto* row = static_cast<uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch;
    for (int x = 0; x < img.width(); ++x) {
      const Colour& c = img.at(x, y);
      const uint8_t a = to_byte(c.a * 255);
      row[4 * x + 0] = a ? to_byte(c.r) : 0;
      row[4 * x + 1] = a ? to_byte(c.g) : 0;
      row[4 * x + 2] = a ? to_byte(c.b) : 0;
      row[4 * x + 3] = a;
    }
  }
  make_parent(path);
  if (IMG_SavePNG(s.get(), path.string().c_str()) != 0)
    throw std::runtime_error(path.string() + ": cannot write: " + IMG_GetError());
}

// ---------------------------------------------------------------------------------------------
// Deterministic noise

// Smooth value noise in 0..1 with features about one unit apart.
double value_noise(double x, double y, uint32_t seed) {
  const double fx = std::floor(x), fy = std::floor(y);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  double tx = x - fx, ty = y - fy;
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  const double a = rand01(ix, iy, seed), b = rand01(ix + 1, iy, seed);
  const double c = rand01(ix, iy + 1, seed), d = rand01(ix + 1, iy + 1, seed);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

double fbm(double x, double y, uint32_t seed, int octaves = 4) {
  double sum = 0, amp = 0.5, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += amp * value_noise(x, y, seed + 101u * static_cast<uint32_t>(i));
    norm += amp;
    x *= 2.03;
    y *= 2.03;
    amp *= 0.5;
  }
  return sum / norm;
}

// A small sequence generator for scattering details (blades, pebbles, flowers).
class Scatter {
 public:
  explicit Scatter(uint32_t seed) : seed_(seed) {}
  double next() { return rand01(static_cast<int>(n_++), 7, seed_); }
  double range(double lo, double hi) { return lo + (hi - lo) * next(); }

 private:
  uint32_t seed_;
  uint32_t n_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Isometric blocks
//
// A block tile is 132 wide and H high. Its top face is the 132 x 66 diamond in rows 0..65; its
// two side faces hang below the diamond's lower edges, depth = H - 66 pixels tall, so the
// block's bottom vertex sits at the tile's bottom edge, where the map places every tile.

enum class Face { none, top, left, right };

struct FacePoint {
  Face face = Face::none;
  // Top face: (u, v) run along the two diamond edges, each 0..1 (u to the lower right, v to the
  // lower left). Side faces: s runs along the face 0..66 from its outer edge, t is the depth
  // below the top edge, 0..depth.
  double u = 0, v = 0, s = 0, t = 0;
};

FacePoint classify(double x, double y, int height) {
  const double depth = height - 66;
  FacePoint p;
  const double dx = (x - 66) / 66, dy = (y - 33) / 33;
  if (std::abs(dx) + std::abs(dy) <= 1.0) {
    p.face = Face::top;
    // Diamond corners: top (66,0), right (132,33), bottom (66,66), left (0,33).
    p.u = (x / 132.0 + y / 66.0) - 0.5;
    p.v = (y / 66.0 - x / 132.0) + 0.5;
    return p;
  }
  if (x >= 0 && x < 66) {
    const double top = 33 + x / 2;
    if (y >= top && y < top + depth) {
      p.face = Face::left;
      p.s = x;
      p.t = y - top;
    }
  } else if (x >= 66 && x <= 132) {
    const double top = 66 - (x - 66) / 2;
    if (y >= top && y < top + depth) {
      p.face = Face::right;
      p.s = 132 - x;
      p.t = y - top;
    }
  }
  return p;
}

using FaceShader = std::function<Colour(const FacePoint&, double x, double y)>;

// Fills a block tile; each pixel averages 4 x 4 sub-samples so the edges are smooth.
Image paint_block(int height, const FaceShader& shade) {
  Image img(kCell, height);
  constexpr int kSub = 4;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < kCell; ++x) {
      double r = 0, g = 0, b = 0, cover = 0;
      for (int sy = 0; sy < kSub; ++sy)
        for (int sx = 0; sx < kSub; ++sx) {
          const double fx = x + (sx + 0.5) / kSub, fy = y + (sy + 0.5) / kSub;
          const FacePoint p = classify(fx, fy, height);
          if (p.face == Face::none) continue;
          const Colour c = shade(p, fx, fy);
          r += c.r * c.a;
          g += c.g * c.a;
          b += c.b * c.a;
          cover += c.a;
        }
      if (cover > 0) img.at(x, y) = {r / cover, g / cover, b / cover, cover / (kSub * kSub)};
    }
  return img;
}

// Light falls from the upper left: the top face is brightest, the left face half lit, the right
// face in shade. Within the top face, the corner nearest the light is a little brighter.
constexpr double kLeftLight = 0.74;
constexpr double kRightLight = 0.52;

double top_light(const FacePoint& p) { return 1.06 - 0.12 * (p.u + p.v) / 2 - 0.04 * p.u; }

bool on_top(double x, double y) { return std::abs((x - 66) / 66) + std::abs((y - 33) / 33) <= 1; }

// Earth under a grass or sand top: layered browns with stones.
Colour earth(const FacePoint& p, double x, double y, uint32_t seed) {
  const double n = fbm(x / 9.0, y / 5.0, seed, 4);
  Colour c = mix(rgb(112, 78, 48), rgb(88, 58, 36), n);
  // darker, redder strata deeper down
  c = mix(c, rgb(74, 50, 34), std::clamp(p.t / 40.0, 0.0, 1.0) * 0.5);
  // stones: cells of a coarse grid, a few of which hold an oval pebble
  const double gx = x / 7.0, gy = y / 5.0;
  const int cx = static_cast<int>(std::floor(gx)), cy = static_cast<int>(std::floor(gy));
  if (rand01(cx, cy, seed + 5) < 0.22) {
    const double ox = cx + 0.5 + (rand01(cx, cy, seed + 6) - 0.5) * 0.4;
    const double oy = cy + 0.5 + (rand01(cx, cy, seed + 7) - 0.5) * 0.4;
    const double rr = 0.22 + 0.18 * rand01(cx, cy, seed + 8);
    const double d = std::hypot((gx - ox) * 1.2, gy - oy);
    if (d < rr) {
      const double shade = (gy - oy) < -rr * 0.3 ? 1.15 : ((gy - oy) > rr * 0.4 ? 0.8 : 1.0);
      c = scale(mix(rgb(140, 128, 112), rgb(110, 100, 92), rand01(cx, cy, seed + 9)), shade);
    }
  }
  return c;
}

// The grass fringe that hangs over the top of a side face, with a ragged lower edge.
double fringe_depth(double s, uint32_t seed) {
  return 3.0 + 3.5 * value_noise(s / 3.0, 0.5, seed) + 1.5 * rand01(static_cast<int>(s), 3, seed);
}

Colour grass_top(const FacePoint& p, double x, double y, uint32_t seed) {
  const double n1 = fbm(x / 14.0, y / 7.0, seed, 4);
  const double n2 = value_noise(x / 3.0, y / 1.6, seed + 77);
  Colour c = mix(rgb(62, 128, 44), rgb(104, 168, 60), n1);
  c = mix(c, rgb(48, 104, 36), std::clamp((n2 - 0.55) * 2.2, 0.0, 1.0) * 0.6);
  // sunlit streaks running along the diamond
  const double streak = value_noise(p.u * 9, p.v * 30, seed + 12);
  c = mix(c, rgb(132, 190, 78), std::clamp((streak - 0.7) * 2.5, 0.0, 1.0) * 0.45);
  return scale(c, top_light(p));
}

Colour grass_side(const FacePoint& p, double x, double y, uint32_t seed) {
  const double light = p.face == Face::left ? kLeftLight : kRightLight;
  const double fd = fringe_depth(p.s + (p.face == Face::left ? 0 : 500), seed);
  Colour c;
  if (p.t < fd) {
    const double n = value_noise(x / 2.0, y / 3.0, seed + 40);
    c = mix(rgb(58, 118, 40), rgb(86, 150, 52), n);
    c = scale(c, 1.0 - 0.25 * p.t / fd);
  } else {
    c = earth(p, x, y, seed + 300);
    if (p.t < fd + 1.5) c = scale(c, 0.7);  // shadow under the overhang
  }
  return scale(c, light);
}

// Blades of grass: short strokes drawn over the top face, each a lighter tip on a darker root.
void add_blades(Image& img, uint32_t seed, int count, Colour light, Colour dark) {
  Scatter sc(seed);
  for (int i = 0; i < count; ++i) {
    const double x = sc.range(4, 128), y = sc.range(3, 63);
    const double len = sc.range(2.5, 5.5), lean = sc.range(-0.45, 0.45);
    const double tone = sc.next();
    if (!on_top(x, y) || !on_top(x + lean * len, y - len)) continue;
    const double shade =
        top_light({Face::top, (x / 132.0 + y / 66.0) - 0.5, (y / 66.0 - x / 132.0) + 0.5, 0, 0});
    for (int k = 0; k <= static_cast<int>(len * 2); ++k) {
      const double t = k / (len * 2);
      const int px = static_cast<int>(std::floor(x + lean * len * t));
      const int py = static_cast<int>(std::floor(y - len * t));
      Colour c = scale(mix(dark, light, t * (0.6 + 0.4 * tone)), shade);
      c.a = 0.85;
      img.blend(px, py, c);
    }
  }
}

Image make_grass(uint32_t seed) {
  Image img = paint_block(99, [seed](const FacePoint& p, double x, double y) {
    return p.face == Face::top ? grass_top(p, x, y, seed) : grass_side(p, x, y, seed);
  });
  add_blades(img, seed + 1, 420, rgb(150, 205, 90), rgb(40, 92, 30));
  return img;
}

Image make_flower_grass(uint32_t seed) {
  Image img = make_grass(seed);
  Scatter sc(seed + 900);
  const std::array<Colour, 4> petals = {rgb(250, 240, 120), rgb(245, 245, 250), rgb(220, 90, 160),
                                        rgb(150, 140, 240)};
  for (int i = 0; i < 26; ++i) {
    const double x = sc.range(10, 122), y = sc.range(6, 60);
    const Colour pc = petals[static_cast<size_t>(sc.next() * 4) % 4];
    if (!on_top(x, y) || !on_top(x + 3, y + 3) || !on_top(x - 3, y - 3)) continue;
    const int cx = static_cast<int>(x), cy = static_cast<int>(y);
    img.blend(cx, cy + 2, rgb(40, 90, 30));  // stalk shadow
    for (const auto& d : std::array<std::array<int, 2>, 4>{{{-1, 0}, {1, 0}, {0, -1}, {0, 1}}})
      img.blend(cx + d[0], cy + d[1], pc);
    img.blend(cx, cy, rgb(240, 170, 40));
  }
  return img;
}

Image make_dirt(uint32_t seed) {
  return paint_block(99, [seed](const FacePoint& p, double x, double y) {
    if (p.face == Face::top) {
      const double n = fbm(x / 10.0, y / 5.0, seed, 5);
      Colour c = mix(rgb(150, 106, 64), rgb(118, 80, 48), n);
      // furrows along one diamond axis
      const double furrow =
          0.5 + 0.5 * std::sin(p.v * 2 * kPi * 7 + 2.0 * fbm(x / 20, y / 10, seed + 4));
      c = scale(c, 0.9 + 0.14 * furrow);
      if (rand01(static_cast<int>(x), static_cast<int>(y), seed + 2) < 0.04) c = rgb(170, 150, 120);
      return scale(c, top_light(p));
    }
    const double light = p.face == Face::left ? kLeftLight : kRightLight;
    return scale(earth(p, x, y + 7, seed + 11), light * 0.95);
  });
}

Image make_sand_path(uint32_t seed) {
  return paint_block(99, [seed](const FacePoint& p, double x, double y) {
    if (p.face == Face::top) {
      const double n = fbm(x / 8.0, y / 4.0, seed, 4);
      Colour c = mix(rgb(226, 200, 140), rgb(196, 168, 112), n);
      // pebbles
      const double gx = x / 5.0, gy = y / 3.0;
      const int cx = static_cast<int>(std::floor(gx)), cy = static_cast<int>(std::floor(gy));
      if (rand01(cx, cy, seed + 3) < 0.12 && std::hypot(gx - cx - 0.5, (gy - cy - 0.5) * 1.2) < 0.3)
        c = mix(rgb(160, 150, 140), rgb(120, 112, 104), rand01(cx, cy, seed + 4));
      // grass creeping in at the edge of the path
      const double edge = std::min({p.u, p.v, 1 - p.u, 1 - p.v});
      const double g = fbm(x / 6.0, y / 3.0, seed + 8, 3);
      if (edge < 0.06 + 0.1 * g) c = mix(rgb(70, 136, 48), rgb(100, 160, 58), g);
      return scale(c, top_light(p));
    }
    const double light = p.face == Face::left ? kLeftLight : kRightLight;
    Colour c = mix(rgb(196, 164, 108), rgb(160, 128, 84), fbm(x / 6.0, y / 3.0, seed + 20, 3));
    c = mix(c, earth(p, x, y, seed + 21), std::clamp((p.t - 10) / 10.0, 0.0, 1.0));
    return scale(c, light);
  });
}

Image make_water(uint32_t seed) {
  return paint_block(99, [seed](const FacePoint& p, double x, double y) {
    if (p.face == Face::top) {
      const double edge = std::min({p.u, p.v, 1 - p.u, 1 - p.v});
      if (edge < 0.035) return scale(rgb(200, 180, 130), top_light(p));  // sandy rim
      const double n = fbm(x / 16.0, y / 8.0, seed, 4);
      Colour c = mix(rgb(40, 96, 170), rgb(60, 130, 200), n);
      c = mix(c, rgb(30, 72, 140), std::clamp(0.1 - edge, 0.0, 0.1) * 5);  // depth at the rim
      // ripples: bright arcs where a stretched wave pattern crests
      const double w =
          std::sin((x * 0.18 + y * 0.55) + 6 * value_noise(x / 18.0, y / 9.0, seed + 1));
      if (w > 0.93) c = mix(c, rgb(190, 225, 250), (w - 0.93) * 10);
      return c;
    }
    const double light = p.face == Face::left ? kLeftLight : kRightLight;
    Colour c = earth(p, x, y, seed + 30);
    if (p.t < 4) c = mix(rgb(196, 176, 128), c, p.t / 4);
    return scale(c, light);
  });
}

// Stone wall block: a capstone top and sides of bricks in courses that follow each face.
Image make_wall(uint32_t seed, int height) {
  const double depth = height - 66;
  return paint_block(height, [seed, depth](const FacePoint& p, double x, double y) {
    if (p.face == Face::top) {
      // four flagstones, split along the diamond's axes, with a worn rim
      const double u = p.u * 2, v = p.v * 2;
      const int cu = static_cast<int>(std::min(u, 1.999)),
                cv = static_cast<int>(std::min(v, 1.999));
      const double fu = u - cu, fv = v - cv;
      const double joint = std::min({fu, fv, 1 - fu, 1 - fv});
      const double tint = rand01(cu, cv, seed + 1);
      Colour c = mix(rgb(150, 150, 146), rgb(176, 172, 162), tint);
      c = scale(c, 0.86 + 0.2 * fbm(x / 5.0, y / 2.5, seed + 2, 4));
      if (joint < 0.035)
        c = rgb(84, 82, 80);
      else if (joint < 0.07)
        c = scale(c, 1.12);  // bevelled stone edge catches the light
      const double crack = std::abs(value_noise(x / 6.0, y / 3.0, seed + 3) - 0.5);
      if (crack < 0.015) c = scale(c, 0.7);
      return scale(c, top_light(p));
    }
    const bool left = p.face == Face::left;
    const double light = left ? kLeftLight : kRightLight;
    constexpr double kCourse = 11.0, kBrick = 22.0;
    const double t = p.t, s = p.s;
    const int course = static_cast<int>(std::floor(t / kCourse));
    const double offset = (course % 2) * kBrick / 2 + (left ? 0 : 7);
    const double along = s + offset;
    const int brick = static_cast<int>(std::floor(along / kBrick));
    const double ft = t - course * kCourse, fs = along - brick * kBrick;
    const uint32_t face_seed = seed + (left ? 10u : 20u);
    const double tint = rand01(brick, course, face_seed);
    Colour c = mix(rgb(128, 126, 124), rgb(160, 154, 146), tint);
    if (rand01(brick, course, face_seed + 1) < 0.12)
      c = mix(c, rgb(150, 134, 112), 0.5);  // sandy stone
    c = scale(c, 0.85 + 0.25 * fbm(x / 4.0, y / 3.0, face_seed + 2, 3));
    // mortar joints, then a lit upper edge and a shaded lower edge on every stone
    if (ft < 1.6 || fs < 1.6) {
      c = rgb(70, 68, 66);
    } else if (ft < 3.0) {
      c = scale(c, 1.12);
    } else if (ft > kCourse - 2.2) {
      c = scale(c, 0.8);
    }
    // moss creeping up from the ground
    const double moss = fbm(x / 5.0, y / 4.0, seed + 40, 3);
    if (depth - t < 14 + 20 * (moss - 0.5) && moss > 0.45) c = mix(c, rgb(70, 112, 50), 0.7);
    // the cap overhangs the wall a little: a dark band right under the top edge
    if (t < 2.5) c = scale(c, 0.62);
    return scale(c, light);
  });
}

// ---------------------------------------------------------------------------------------------
// Tile sheet

struct SheetTile {
  std::string name;
  Image image;
};

void write_tile_sheet(const std::filesystem::path& dir) {
  std::vector<SheetTile> tiles;
  tiles.push_back({"landscapeTiles_066", make_wall(66, 165)});
  tiles.push_back({"landscapeTiles_067", make_grass(67)});
  tiles.push_back({"landscapeTiles_068", make_dirt(68)});
  tiles.push_back({"landscapeTiles_069", make_sand_path(69)});
  tiles.push_back({"landscapeTiles_070", make_water(70)});
  tiles.push_back({"landscapeTiles_071", make_flower_grass(71)});

  // Shelf packing: three tiles a row, 2 pixels apart, rows as tall as their tallest tile.
  constexpr int kPerRow = 3, kGap = 2;
  struct Placed {
    int x, y;
  };
  std::vector<Placed> at;
  int y = 0, sheet_w = 0, sheet_h = 0;
  for (size_t i = 0; i < tiles.size(); i += kPerRow) {
    int x = 0, row_h = 0;
    for (size_t j = i; j < std::min(tiles.size(), i + kPerRow); ++j) {
      at.push_back({x, y});
      x += tiles[j].image.width() + kGap;
      row_h = std::max(row_h, tiles[j].image.height());
    }
    sheet_w = std::max(sheet_w, x - kGap);
    y += row_h + kGap;
    sheet_h = y - kGap;
  }
  Image sheet(sheet_w, sheet_h);
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  xml += "<TextureAtlas imagePath=\"landscapeTiles_sheet.png\">\n";
  for (size_t i = 0; i < tiles.size(); ++i) {
    sheet.draw(tiles[i].image, at[i].x, at[i].y);
    xml += "  <SubTexture name=\"" + tiles[i].name + ".png\" x=\"" + std::to_string(at[i].x) +
           "\" y=\"" + std::to_string(at[i].y) + "\" width=\"" +
           std::to_string(tiles[i].image.width()) + "\" height=\"" +
           std::to_string(tiles[i].image.height()) + "\"/>\n";
  }
  xml += "</TextureAtlas>\n";
  save_png(sheet, dir / "tiles" / "landscapeTiles_sheet.png");
  write_text(dir / "tiles" / "landscapeTiles_sheet.xml", xml);
}

// ---------------------------------------------------------------------------------------------
// The knight: a small 3D model of ellipsoids, capsules and boxes, ray-cast with an orthographic
// camera that looks down at the map's angle (30 degrees: a ground circle becomes a 2:1 ellipse,
// like the tiles), toon-shaded and outlined. Turning the model gives the eight headings.

struct Vec3 {
  double x = 0, y = 0, z = 0;
};
Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(Vec3 a, double f) { return {a.x * f, a.y * f, a.z * f}; }
double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec3 normalize(Vec3 a) { return a * (1.0 / std::sqrt(dot(a, a))); }

// An orthonormal frame: columns are the local x, y and z axes in the parent's coordinates.
struct Frame {
  Vec3 ax{1, 0, 0}, ay{0, 1, 0}, az{0, 0, 1};
  Vec3 to_parent(Vec3 v) const { return ax * v.x + ay * v.y + az * v.z; }
  Vec3 to_local(Vec3 v) const { return {dot(v, ax), dot(v, ay), dot(v, az)}; }
};

// A frame whose z axis is `axis` and whose x axis lies as close to `hint` as it can.
Frame frame_along(Vec3 axis, Vec3 hint) {
  Frame f;
  f.az = normalize(axis);
  f.ax = normalize(hint - f.az * dot(hint, f.az));
  f.ay = cross(f.az, f.ax);
  return f;
}

Frame turn_z(double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return {{c, s, 0}, {-s, c, 0}, {0, 0, 1}};
}

enum class Mat {
  steel,
  dark_steel,
  chain,
  tabard,
  gold,
  red,
  leather,
  visor,
  shield,
  blade,
  wood,
  // the villager
  tunic,
  trousers,
  skin,
  hair,
  straw,
  eye,
  // props
  bark,
  leaves,
  crate_wood,
  barrel_wood,
  iron,
  stone,
  roof,
  rope
};

struct Prim {
  enum Kind { ellipsoid, capsule, box, drape, barrel } kind = ellipsoid;
  Vec3 c;     // centre (ellipsoid, box), first end (capsule), top centre (drape)
  Vec3 c2;    // second end (capsule)
  Frame f;    // orientation (ellipsoid, box, drape)
  Vec3 size;  // radii (ellipsoid), half extents (box); size.x is the capsule radius
  Mat mat = Mat::steel;
  int group = 0;     // outlines are drawn between groups, never inside one
  double bound = 0;  // radius of a sphere around the centre that holds the whole primitive
  double flare = 0;  // drape: growth of the radius per unit of length
  double wrap = 0;   // drape: cosine of the half angle that the cloth covers around the back
  double clip = 0;   // barrel: half its height (its ellipsoid cut flat at z = -clip and +clip)
};

// A cloth drape: the back part of a widening elliptic cone, hanging down the local -z axis from
// its top at the centre. size = (half width, half depth at the top, length).
Prim drape(Vec3 top, Vec3 size, double flare, double half_angle, Mat m, int group, Frame f) {
  Prim p;
  p.kind = Prim::drape;
  p.c = top;
  p.size = size;
  p.flare = flare;
  p.wrap = std::cos(half_angle);
  p.f = f;
  p.mat = m;
  p.group = group;
  return p;
}

Prim ellipsoid(Vec3 c, Vec3 radii, Mat m, int group, Frame f = {}) {
  Prim p;
  p.kind = Prim::ellipsoid;
  p.c = c;
  p.size = radii;
  p.f = f;
  p.mat = m;
  p.group = group;
  return p;
}
Prim sphere(Vec3 c, double r, Mat m, int group) { return ellipsoid(c, {r, r, r}, m, group); }
Prim capsule(Vec3 a, Vec3 b, double r, Mat m, int group) {
  Prim p;
  p.kind = Prim::capsule;
  p.c = a;
  p.c2 = b;
  p.size = {r, r, r};
  p.mat = m;
  p.group = group;
  return p;
}
// An ellipsoid of radii (r, r, bulge) about the local z axis, cut flat at z = -half_height and
// +half_height: a barrel (a cylinder when `bulge` is large).
Prim barrel(Vec3 c, double r, double bulge, double half_height, Mat m, int group, Frame f = {}) {
  Prim p;
  p.kind = Prim::barrel;
  p.c = c;
  p.size = {r, r, bulge};
  p.clip = half_height;
  p.f = f;
  p.mat = m;
  p.group = group;
  return p;
}

Prim box(Vec3 c, Vec3 half, Mat m, int group, Frame f = {}) {
  Prim p;
  p.kind = Prim::box;
  p.c = c;
  p.size = half;
  p.f = f;
  p.mat = m;
  p.group = group;
  return p;
}

void finish(Prim& p) {
  if (p.kind == Prim::capsule)
    p.bound = std::sqrt(dot(p.c2 - p.c, p.c2 - p.c)) / 2 + p.size.x;
  else if (p.kind == Prim::drape)
    p.bound = std::hypot(p.size.x * (1 + p.flare * p.size.z), p.size.z) + 1;
  else if (p.kind == Prim::barrel)
    p.bound = std::hypot(p.size.x, p.clip) + 0.5;
  else
    p.bound = std::sqrt(dot(p.size, p.size));
}

Vec3 bound_centre(const Prim& p) { return p.kind == Prim::capsule ? (p.c + p.c2) * 0.5 : p.c; }

struct Hit {
  double t = 1e30;
  int prim = -1;
  Vec3 normal;  // world
  Vec3 local;   // hit point in the primitive's frame, relative to its centre
};

void intersect(const Prim& p, int index, Vec3 ro, Vec3 rd, Hit& best) {
  if (p.kind == Prim::ellipsoid) {
    const Vec3 o = p.f.to_local(ro - p.c), d = p.f.to_local(rd);
    const Vec3 os{o.x / p.size.x, o.y / p.size.y, o.z / p.size.z};
    const Vec3 ds{d.x / p.size.x, d.y / p.size.y, d.z / p.size.z};
    const double a = dot(ds, ds), b = dot(os, ds), c = dot(os, os) - 1;
    const double h = b * b - a * c;
    if (h < 0) return;
    const double t = (-b - std::sqrt(h)) / a;
    if (t <= 0 || t >= best.t) return;
    const Vec3 l = o + d * t;
    const Vec3 n{l.x / (p.size.x * p.size.x), l.y / (p.size.y * p.size.y),
                 l.z / (p.size.z * p.size.z)};
    best = {t, index, normalize(p.f.to_parent(n)), l};
  } else if (p.kind == Prim::box) {
    const Vec3 o = p.f.to_local(ro - p.c), d = p.f.to_local(rd);
    double tn = -1e30, tf = 1e30;
    int axis = 0;
    double sign = 1;
    const double oo[3] = {o.x, o.y, o.z}, dd[3] = {d.x, d.y, d.z},
                 hh[3] = {p.size.x, p.size.y, p.size.z};
    for (int i = 0; i < 3; ++i) {
      if (std::abs(dd[i]) < 1e-12) {
        if (std::abs(oo[i]) > hh[i]) return;
        continue;
      }
      double t1 = (-hh[i] - oo[i]) / dd[i], t2 = (hh[i] - oo[i]) / dd[i];
      double s = -1;
      if (t1 > t2) {
        std::swap(t1, t2);
        s = 1;
      }
      if (t1 > tn) {
        tn = t1;
        axis = i;
        sign = s;
      }
      tf = std::min(tf, t2);
    }
    if (tn > tf || tn <= 0 || tn >= best.t) return;
    Vec3 n{0, 0, 0};
    (axis == 0 ? n.x : axis == 1 ? n.y : n.z) = sign;
    best = {tn, index, p.f.to_parent(n), o + d * tn};
  } else if (p.kind == Prim::barrel) {
    const Vec3 o = p.f.to_local(ro - p.c), d = p.f.to_local(rd);
    const double r = p.size.x, c = p.size.z, h = p.clip;
    double tb = 1e30;
    Vec3 nb, lb;
    // the bulging side, where the ray enters the ellipsoid between the cuts
    const Vec3 os{o.x / r, o.y / r, o.z / c}, ds{d.x / r, d.y / r, d.z / c};
    const double a = dot(ds, ds), b = dot(os, ds), cc = dot(os, os) - 1;
    const double disc = b * b - a * cc;
    if (disc >= 0) {
      const double t = (-b - std::sqrt(disc)) / a;
      const Vec3 l = o + d * t;
      if (t > 0 && std::abs(l.z) <= h) {
        tb = t;
        nb = {l.x / (r * r), l.y / (r * r), l.z / (c * c)};
        lb = l;
      }
    }
    // the flat ends
    if (std::abs(d.z) > 1e-12) {
      for (const double end : {-h, h}) {
        const double t = (end - o.z) / d.z;
        const Vec3 l = o + d * t;
        if (t > 0 && t < tb && (l.x * l.x + l.y * l.y) / (r * r) + (h * h) / (c * c) <= 1) {
          tb = t;
          nb = {0, 0, end > 0 ? 1.0 : -1.0};
          lb = {l.x, l.y, end};
        }
      }
    }
    if (tb >= best.t) return;
    best = {tb, index, normalize(p.f.to_parent(nb)), lb};
  } else if (p.kind == Prim::drape) {
    // (x / sx)^2 + (y / sy)^2 = R^2 with R = 1 - flare * z (z <= 0 downwards)
    const Vec3 o = p.f.to_local(ro - p.c), d = p.f.to_local(rd);
    const double sx = p.size.x, sy = p.size.y, len = p.size.z, k = p.flare;
    const double r0 = 1 - k * o.z, r1 = -k * d.z;
    const double a = (d.x * d.x) / (sx * sx) + (d.y * d.y) / (sy * sy) - r1 * r1;
    const double b = 2 * ((o.x * d.x) / (sx * sx) + (o.y * d.y) / (sy * sy) - r0 * r1);
    const double c = (o.x * o.x) / (sx * sx) + (o.y * o.y) / (sy * sy) - r0 * r0;
    const double h = b * b - 4 * a * c;
    if (h < 0 || std::abs(a) < 1e-12) return;
    double roots[2] = {(-b - std::sqrt(h)) / (2 * a), (-b + std::sqrt(h)) / (2 * a)};
    if (roots[0] > roots[1]) std::swap(roots[0], roots[1]);
    for (const double t : roots) {
      if (t <= 0 || t >= best.t) continue;
      const Vec3 l = o + d * t;
      const double radius = r0 + r1 * t;
      if (radius <= 0) continue;
      const double ang = std::atan2(l.x / sx, -l.y / sy);  // 0 straight behind
      const double hem = len + 1.3 * std::sin(ang * 7.0);  // a hem that rises and falls
      if (l.z > 2.5 || l.z < -hem) continue;
      if (-l.y / sy < radius * p.wrap) continue;
      Vec3 n{l.x / (sx * sx), l.y / (sy * sy), k * radius};
      // folds: the normal swings around the cone axis
      const double fold = 0.35 * std::sin(ang * 9.0) * std::min(1.0, -l.z / 8.0);
      n = n + Vec3{std::cos(ang), std::sin(ang), 0} * (fold * std::sqrt(dot(n, n)));
      Vec3 wn = normalize(p.f.to_parent(n));
      Vec3 mark = l;
      if (dot(wn, rd) > 0) {  // looking at the inside: the lining
        wn = wn * -1.0;
        mark.y = 1;
      } else {
        mark.y = -1;
      }
      best = {t, index, wn, mark};
      return;
    }
  } else {
    const double r = p.size.x;
    const Vec3 ba = p.c2 - p.c, oa = ro - p.c;
    const double baba = dot(ba, ba), bard = dot(ba, rd), baoa = dot(ba, oa);
    const double rdoa = dot(rd, oa), oaoa = dot(oa, oa);
    const double a = baba - bard * bard;
    double t = -1;
    if (a > 1e-9) {
      const double b = baba * rdoa - baoa * bard;
      const double c = baba * oaoa - baoa * baoa - r * r * baba;
      const double h = b * b - a * c;
      if (h < 0) return;
      t = (-b - std::sqrt(h)) / a;
      const double y = baoa + t * bard;
      if (y <= 0 || y >= baba) t = -1;
    }
    if (t < 0) {  // the body missed: try the two end spheres
      for (const Vec3& e : {p.c, p.c2}) {
        const Vec3 oc = ro - e;
        const double b = dot(rd, oc), c = dot(oc, oc) - r * r, h = b * b - c;
        if (h <= 0) continue;
        const double te = -b - std::sqrt(h);
        if (te > 0 && (t < 0 || te < t)) t = te;
      }
    }
    if (t <= 0 || t >= best.t) return;
    const Vec3 hp = ro + rd * t;
    const double k = std::clamp(dot(hp - p.c, ba) / baba, 0.0, 1.0);
    const Vec3 axis_point = p.c + ba * k;
    best = {t, index, normalize(hp - axis_point), {0, 0, k}};
  }
}

struct Pose {
  double leg_swing[2] = {0, 0};  // radians, forward positive; [0] left, [1] right
  double knee[2] = {0, 0};       // knee bend, radians
  double arm_swing[2] = {0, 0};
  double breathe = 0;  // -1..1: chest and shoulders rise and fall
  double bob = 0;      // extra height of the upper body
  double cape = 0;     // cape lift backwards, radians
  double cape_side = 0;
  double plume = 0;  // plume sway sideways
  double sword = 0;  // sword tip sway, radians
  double lean = 0;   // forward lean of the upper body, radians
};

// Groups for outlines.
enum Group {
  kLegL = 1,
  kLegR,
  kBody,
  kSkirt,
  kBelt,
  kArmL,
  kArmR,
  kHead,
  kPlume,
  kCape,
  kShield,
  kSword,
  kBootL,
  kBootR
};

// The knight in its own frame: x to its right, y forwards, z up, feet on z = 0, in pixels.
// A character's two legs: lengths, the hips' distance from the middle, the thickness and
// material of thigh and shin, an optional knee cap, the boot's place below the ankle and size.
struct Legs {
  double thigh, shin, ankle;
  double hip_side;
  double thigh_radius, shin_radius;
  Mat thigh_mat, shin_mat;
  std::optional<Mat> knee_cap;  // a sphere of the shin's radius over the knee
  Vec3 boot_offset, boot_radii;
};

// Adds `legs` in `pose` to `ps` and gives the hip's height: the lower foot rests on the ground,
// so the hip height follows from the legs' angles.
double add_legs(std::vector<Prim>& ps, const Pose& pose, const Legs& legs) {
  double reach = 0;
  for (int i = 0; i < 2; ++i)
    reach = std::max(reach, legs.thigh * std::cos(pose.leg_swing[i]) +
                                legs.shin * std::cos(pose.leg_swing[i] - pose.knee[i]));
  const double hip = legs.ankle + reach;
  for (int i = 0; i < 2; ++i) {
    const double side = i == 0 ? -1 : 1;
    const double a = pose.leg_swing[i], b = pose.knee[i];
    const Vec3 h{side * legs.hip_side, 0, hip};
    const Vec3 k = h + Vec3{0, std::sin(a), -std::cos(a)} * legs.thigh;
    const Vec3 an = k + Vec3{0, std::sin(a - b), -std::cos(a - b)} * legs.shin;
    const int g = i == 0 ? kLegL : kLegR;
    ps.push_back(capsule(h, k, legs.thigh_radius, legs.thigh_mat, g));
    ps.push_back(capsule(k, an, legs.shin_radius, legs.shin_mat, g));
    if (legs.knee_cap)
      ps.push_back(sphere(k + Vec3{0, 1.2, 0}, legs.shin_radius, *legs.knee_cap, g));
    const double pitch = std::clamp((a - b) * 0.5, -0.5, 0.5);
    Frame ff = frame_along({0, -std::sin(pitch), std::cos(pitch)}, {1, 0, 0});
    ps.push_back(ellipsoid(an + legs.boot_offset, legs.boot_radii, Mat::leather,
                           i == 0 ? kBootL : kBootR, ff));
  }
  return hip;
}

std::vector<Prim> build_knight(const Pose& pose) {
  std::vector<Prim> ps;
  const double hip = add_legs(ps, pose,
                              {10.5, 10.5, 3.2, 4.6, 3.7, 3.3, Mat::chain, Mat::steel, Mat::steel,
                               Vec3{0, 1.8, -0.9}, Vec3{3.4, 5.2, 2.6}});

  // Upper body, leaning forward about the hip.
  const Frame lean = frame_along({0, std::sin(pose.lean), std::cos(pose.lean)}, {1, 0, 0});
  const Vec3 base{0, 0, hip + pose.bob};
  auto up = [&](Vec3 v) { return base + lean.to_parent(v); };
  const double br = pose.breathe;

  ps.push_back(ellipsoid(up({0, 0, -1.5}), {9.6, 7.2, 5.2}, Mat::tabard, kSkirt, lean));
  ps.push_back(ellipsoid(up({0, 0.3, 2.5}), {10.0, 7.6, 2.0}, Mat::leather, kBelt, lean));
  ps.push_back(box(up({0, 7.6, 2.5}), {2.0, 0.8, 1.8}, Mat::gold, kBelt, lean));
  ps.push_back(ellipsoid(up({0, 0.4, 11.5 + br * 0.3}), {10.2 + br * 0.25, 7.4 + br * 0.35, 10.0},
                         Mat::tabard, kBody, lean));
  ps.push_back(ellipsoid(up({0, 0, 20.5 + br * 0.5}), {6.6, 5.6, 3.0}, Mat::steel, kBody, lean));

  // Head: a great helm with a gold band, a visor slit and a plume.
  const Vec3 head = up({0, 0.6, 30.0 + br * 0.6});
  ps.push_back(ellipsoid(head, {8.6, 8.8, 9.6}, Mat::steel, kHead, lean));
  ps.push_back(
      ellipsoid(head + lean.to_parent({0, 0, -5.6}), {9.2, 9.4, 1.7}, Mat::gold, kHead, lean));
  ps.push_back(box(head + lean.to_parent({0, 7.9, 0.8}), {5.6, 1.6, 1.0}, Mat::visor, kHead, lean));
  ps.push_back(
      box(head + lean.to_parent({0, 8.4, -2.6}), {0.9, 0.9, 2.2}, Mat::dark_steel, kHead, lean));
  for (int k = 0; k < 6; ++k) {
    const double t = k / 5.0;
    const Vec3 p{pose.plume * t * t * 3, 2.5 - 13.0 * t,
                 10.2 + 1.8 * std::sin(t * kPi) - 6.0 * t * t};
    ps.push_back(sphere(head + lean.to_parent(p), 3.3 - 1.1 * t, Mat::red, kPlume));
  }

  // Cape hanging from the shoulders, lifted backwards by walking and swaying in the air.
  {
    const Vec3 top = up({0, -0.8, 20.0});
    const double lift = 0.04 + pose.cape;
    // the cone hangs along -z of its frame: tilting z forwards swings the hem backwards
    const Vec3 axis{-std::sin(pose.cape_side), std::sin(lift), std::cos(lift)};
    const Frame cf = frame_along(lean.to_parent(axis), {1, 0, 0});
    ps.push_back(drape(top, {11.6, 8.6, 27.0}, 0.016, 1.35, Mat::red, kCape, cf));
  }

  // Shoulders and arms. Right arm carries the sword, left arm the shield.
  for (int i = 0; i < 2; ++i) {
    const double side = i == 0 ? -1 : 1;
    const Vec3 sh = up({side * 11.2, 0, 19.0 + br * 0.6});
    const int g = i == 0 ? kArmL : kArmR;
    ps.push_back(ellipsoid(sh + Vec3{side * 0.6, 0, 1.2}, {5.4, 5.4, 4.6}, Mat::steel, g));
    const double sw = pose.arm_swing[i];
    const Vec3 el = sh + Vec3{side * 1.6, std::sin(sw) * 8.0, -std::cos(sw) * 8.0};
    const Vec3 hand = el + Vec3{side * -0.5, 6.5 + std::sin(sw) * 1.5, 1.5};
    ps.push_back(capsule(sh, el, 3.0, Mat::chain, g));
    ps.push_back(capsule(el, hand, 2.8, Mat::steel, g));
    ps.push_back(sphere(hand, 2.9, Mat::leather, g));
    if (i == 0) {
      // Shield strapped to the forearm, facing out and forwards.
      const Vec3 normal = normalize({-0.72, 0.7, 0});
      Frame sf = frame_along(normal, {0, 0, 1});  // local x: up the shield, z: out of its face
      const Vec3 c = (el + hand) * 0.5 + normal * 3.6 + Vec3{0, 0, 1.0};
      ps.push_back(ellipsoid(c, {12.5, 9.5, 1.6}, Mat::shield, kShield, sf));
      ps.push_back(sphere(c + normal * 1.4, 1.9, Mat::gold, kShield));
    } else {
      // Sword held upright, tip leaning forwards and out.
      const double s = pose.sword;
      const Vec3 dir = normalize({0.3 + 0.1 * std::sin(s), 0.12 + 0.2 * std::sin(s), 1.0});
      const Frame bf = frame_along(dir, {1, 0, 0});
      const Vec3 guard = hand + dir * 3.0;
      ps.push_back(capsule(hand - dir * 3.0, guard, 1.0, Mat::leather, kSword));
      ps.push_back(sphere(hand - dir * 3.8, 1.6, Mat::gold, kSword));
      ps.push_back(box(guard, {4.8, 1.0, 0.9}, Mat::gold, kSword, frame_along(dir, {1, -0.6, 0})));
      ps.push_back(box(guard + dir * 9.0, {1.5, 0.55, 8.5}, Mat::blade, kSword, bf));
      ps.push_back(box(guard + dir * 18.4, {0.85, 0.5, 1.0}, Mat::blade, kSword, bf));
    }
  }
  for (auto& p : ps) finish(p);
  return ps;
}

struct MatInfo {
  Colour base;
  double shine;  // 0: matt; 1: polished metal
};

MatInfo material(Mat m) {
  switch (m) {
    case Mat::steel:
      return {rgb(178, 186, 198), 1.0};
    case Mat::dark_steel:
      return {rgb(104, 110, 124), 0.8};
    case Mat::chain:
      return {rgb(132, 138, 150), 0.4};
    case Mat::tabard:
      return {rgb(46, 78, 170), 0.0};
    case Mat::gold:
      return {rgb(232, 184, 56), 0.9};
    case Mat::red:
      return {rgb(196, 40, 40), 0.1};
    case Mat::leather:
      return {rgb(112, 70, 40), 0.1};
    case Mat::visor:
      return {rgb(24, 22, 30), 0.0};
    case Mat::shield:
      return {rgb(46, 78, 170), 0.2};
    case Mat::blade:
      return {rgb(214, 222, 232), 1.0};
    case Mat::wood:
      return {rgb(128, 88, 52), 0.0};
    case Mat::tunic:
      return {rgb(70, 128, 64), 0.0};
    case Mat::trousers:
      return {rgb(120, 96, 70), 0.0};
    case Mat::skin:
      return {rgb(232, 184, 150), 0.15};
    case Mat::hair:
      return {rgb(150, 84, 40), 0.1};
    case Mat::straw:
      return {rgb(226, 196, 110), 0.0};
    case Mat::eye:
      return {rgb(36, 28, 30), 0.5};
    case Mat::bark:
      return {rgb(112, 78, 52), 0.0};
    case Mat::leaves:
      return {rgb(72, 140, 56), 0.0};
    case Mat::crate_wood:
      return {rgb(196, 150, 92), 0.0};
    case Mat::barrel_wood:
      return {rgb(150, 96, 56), 0.05};
    case Mat::iron:
      return {rgb(92, 94, 104), 0.7};
    case Mat::stone:
      return {rgb(150, 146, 138), 0.0};
    case Mat::roof:
      return {rgb(156, 70, 52), 0.0};
    case Mat::rope:
      return {rgb(186, 160, 110), 0.0};
  }
  return {rgb(255, 0, 255), 0};
}

// Patterns of the villager's and the props' materials, in the primitive's own coordinates; `base`
// for the others.
Colour prop_surface(const Prim& p, const Hit& h, Colour base) {
  const Vec3& l = h.local;
  const uint32_t seed = static_cast<uint32_t>(p.group) * 131u;
  switch (p.mat) {
    case Mat::leaves: {
      // clumps of leaves: cells of a coarse 3D grid, each a little lighter or darker
      const int cx = static_cast<int>(std::floor(l.x / 6)),
                cy = static_cast<int>(std::floor(l.y / 6));
      const int cz = static_cast<int>(std::floor(l.z / 5));
      const double tone = rand01(cx + 31 * cz, cy, seed + 1);
      Colour c = mix(base, rgb(46, 104, 44), tone * 0.6);
      if (tone > 0.86) c = mix(base, rgb(132, 186, 84), 0.6);
      return c;
    }
    case Mat::bark: {
      const double along = std::atan2(h.normal.y, h.normal.x) * 5;
      const double n = value_noise(along, l.z / 6, seed + 2);
      return scale(base, 0.8 + 0.3 * n);
    }
    case Mat::crate_wood: {
      // boards 8 units wide, a frame of darker boards round each face
      const double ax = std::abs(l.x) / p.size.x, ay = std::abs(l.y) / p.size.y;
      const double az = std::abs(l.z) / p.size.z;
      const bool top = az >= ax && az >= ay, side_x = !top && ax >= ay;
      const double rim = top ? std::max(ax, ay) : side_x ? std::max(ay, az) : std::max(ax, az);
      if (rim > 0.8) return scale(base, 0.72);
      const double across = top ? l.x : l.z;
      const int board = static_cast<int>(std::floor(across / 8.0));
      if (across / 8.0 - board < 0.1) return scale(base, 0.6);
      return scale(base, 0.92 + 0.16 * rand01(board, side_x ? 1 : 2, seed + 3));
    }
    case Mat::barrel_wood: {
      if (l.z >= p.clip - 1e-9) {  // the lid: boards across
        const double board = l.x / 6.0 - std::floor(l.x / 6.0);
        return scale(base, board < 0.12 ? 0.65 : 1.05);
      }
      const double ring = std::abs(l.z) / p.clip;
      if (std::abs(ring - 0.62) < 0.08 || ring > 0.9) return material(Mat::iron).base;
      const double stave = std::atan2(l.y, l.x) / (2 * kPi) * 16;
      const double f = stave - std::floor(stave);
      return scale(
          base,
          f < 0.08 ? 0.62 : 0.9 + 0.2 * rand01(static_cast<int>(std::floor(stave)), 0, seed + 4));
    }
    case Mat::stone: {
      if (l.z >= p.clip - 1e-9 && p.kind == Prim::barrel) {  // the well's mouth: dark water
        const double radius = std::hypot(l.x, l.y);
        if (radius < p.size.x - 7) {
          const double ripple = 0.5 + 0.5 * std::sin(radius * 1.3);
          return mix(rgb(24, 44, 70), rgb(54, 90, 120), ripple * 0.4);
        }
      }
      // stones in courses: 8 units high, along the angle round the ring
      const double course = (l.z + 40) / 8.0;
      const int row = static_cast<int>(std::floor(course));
      const double around = (std::atan2(l.y, l.x) / (2 * kPi) + 1) * 18 + (row % 2) * 0.5;
      const int col = static_cast<int>(std::floor(around));
      if (course - row < 0.14 || around - col < 0.06) return rgb(84, 80, 76);
      return scale(mix(base, rgb(170, 160, 140), rand01(col, row, seed + 5)), 0.9);
    }
    case Mat::roof: {
      const double shingle = (l.x + 60) / 7.0;
      const int row = static_cast<int>(std::floor((l.y + 60) / 6.0));
      const double f = shingle + (row % 2) * 0.5;
      if ((l.y + 60) / 6.0 - row < 0.18 || f - std::floor(f) < 0.08) return scale(base, 0.62);
      return scale(base, 0.9 + 0.2 * rand01(static_cast<int>(std::floor(f)), row, seed + 6));
    }
    case Mat::straw: {
      const double n = value_noise(std::atan2(l.y, l.x) * 12, l.z, seed + 7);
      return scale(base, 0.88 + 0.2 * n);
    }
    default:
      return base;
  }
}

// Surface colour before lighting; patterns are drawn in the primitive's own coordinates.
Colour surface_colour(const Prim& p, const Hit& h) {
  MatInfo mi = material(p.mat);
  const Vec3& l = h.local;
  if (p.mat == Mat::tabard && p.group == kBody) {
    // gold cross on the chest and on the back
    if (l.y > 3.0 && (std::abs(l.x) < 1.7 || std::abs(l.z - 2.0) < 1.5))
      return material(Mat::gold).base;
  }
  if (p.mat == Mat::tabard && p.group == kSkirt) {
    if (l.z < -3.2) return material(Mat::gold).base;  // trim
  }
  if (p.mat == Mat::shield) {
    if (l.z < 0) return material(Mat::wood).base;  // the back of the shield
    const double e = std::hypot(l.x / p.size.x, l.y / p.size.y);
    if (e > 0.8) return rgb(200, 204, 214);  // steel rim
    if (std::abs(l.y) < 1.6 || std::abs(l.x - 1.5) < 1.6) return material(Mat::gold).base;
    return mi.base;
  }
  if (p.group == kCape && l.y > 0) return rgb(128, 26, 36);  // the lining
  return prop_surface(p, h, mi.base);
}

constexpr double kElevation = kPi / 6;  // the camera looks down 30 degrees
constexpr int kSuper = 3;               // samples per pixel along each axis
constexpr double kFeetY = 70.0;         // where the feet stand in the 132 square
constexpr double kZoom = 1.05;          // pixels of the sheet per unit of the model

struct Camera {
  Vec3 right{1, 0, 0};
  Vec3 up{0, std::sin(kElevation), std::cos(kElevation)};
  Vec3 dir{0, std::cos(kElevation), -std::sin(kElevation)};  // into the screen
};

// The picture a model is rendered into: w x h pixels, the model's ground point (its origin) on
// the point (foot_x, foot_y), `zoom` pixels per unit of the model, and a soft shadow on the
// ground under it, an ellipse of radii (shadow_rx, shadow_ry). The defaults are the characters'
// 132 x 132 frames.
struct Shot {
  int w = kCell, h = kCell;
  double foot_x = 66.0, foot_y = kFeetY, zoom = kZoom;
  double shadow_rx = 21.0, shadow_ry = 9.5;
};

// Soft shadow on the ground under the feet.
void draw_shadow(Image& img, const Shot& shot) {
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const double dx = (x + 0.5 - shot.foot_x) / shot.shadow_rx;
      const double dy = (y + 0.5 - shot.foot_y) / shot.shadow_ry;
      const double r = dx * dx + dy * dy;
      if (r < 1) img.blend(x, y, {20, 24, 16, 0.42 * std::pow(1 - r, 0.7)});
    }
}

// Renders the model `prims` (x to its right, y forwards, z up, standing on z = 0) turned by
// `heading` (0 faces the viewer; positive turns towards the screen's right) into a picture as
// `shot` places it, with a transparent background.
Image render_model(std::vector<Prim> prims, double heading, const Shot& shot) {
  const Frame turn = turn_z(heading);
  // The model's forward (+y) must face the viewer (-y of the world) at heading 0: turn by pi.
  const Frame base = turn_z(kPi);
  for (auto& p : prims) {
    auto xf = [&](Vec3 v) { return turn.to_parent(base.to_parent(v)); };
    p.c = xf(p.c);
    p.c2 = xf(p.c2);
    p.f.ax = xf(p.f.ax);
    p.f.ay = xf(p.f.ay);
    p.f.az = xf(p.f.az);
  }
  const Camera cam;
  const Vec3 light = normalize({-0.55, -0.45, 0.75});
  const Vec3 view = cam.dir * -1.0;
  const Vec3 half = normalize(light + view);

  const int n = shot.w * kSuper, m = shot.h * kSuper;
  std::vector<double> depth(static_cast<size_t>(n) * m, 1e30);
  std::vector<int> group(static_cast<size_t>(n) * m, 0);
  std::vector<Colour> col(static_cast<size_t>(n) * m);
  for (int sy = 0; sy < m; ++sy)
    for (int sx = 0; sx < n; ++sx) {
      const double X = ((sx + 0.5) / kSuper - shot.foot_x) / shot.zoom;
      const double U = (shot.foot_y - (sy + 0.5) / kSuper) / shot.zoom;
      const Vec3 ro = cam.right * X + cam.up * U - cam.dir * 200.0;
      Hit hit;
      for (size_t i = 0; i < prims.size(); ++i) {
        const Prim& p = prims[i];
        const Vec3 oc = bound_centre(p) - ro;
        const Vec3 perp = oc - cam.dir * dot(oc, cam.dir);
        if (dot(perp, perp) > p.bound * p.bound) continue;
        intersect(p, static_cast<int>(i), ro, cam.dir, hit);
      }
      if (hit.prim < 0) continue;
      const Prim& p = prims[static_cast<size_t>(hit.prim)];
      const MatInfo mi = material(p.mat);
      Colour c = surface_colour(p, hit);
      const double d = dot(hit.normal, light);
      // three soft tone bands
      auto band = [](double v, double edge) {
        return std::clamp((v - edge) / 0.08 + 0.5, 0.0, 1.0);
      };
      const double tone = 0.56 + 0.16 * band(d, -0.15) + 0.17 * band(d, 0.3) + 0.14 * band(d, 0.7);
      c = scale(c, tone);
      if (mi.shine > 0) {
        const double s = dot(hit.normal, half);
        const double specular = band(s, 0.93) * mi.shine;
        c = mix(c, rgb(255, 255, 250), specular * 0.75);
        // polished metal mirrors the dark ground below
        if (hit.normal.z < -0.3) c = scale(c, 1.0 + 0.35 * hit.normal.z * mi.shine);
      }
      const size_t k = static_cast<size_t>(sy) * n + sx;
      depth[k] = hit.t;
      group[k] = p.group;
      col[k] = c;
    }

  // Outlines: background next to the figure becomes outline (the silhouette grows by a pixel);
  // inside, a sample with a clearly nearer neighbour of another group is darkened.
  std::vector<Colour> out(col.size());
  std::vector<double> cover(col.size(), 0);
  const Colour ink = rgb(30, 24, 34);
  constexpr int kR = kSuper;  // one output pixel
  for (int sy = 0; sy < m; ++sy)
    for (int sx = 0; sx < n; ++sx) {
      const size_t k = static_cast<size_t>(sy) * n + sx;
      if (group[k] == 0) {
        bool near = false;
        for (int dy = -kR; dy <= kR && !near; ++dy)
          for (int dx = -kR; dx <= kR && !near; ++dx) {
            if (dx * dx + dy * dy > kR * kR + 1) continue;
            const int x = sx + dx, y = sy + dy;
            if (x < 0 || y < 0 || x >= n || y >= m) continue;
            near = group[static_cast<size_t>(y) * n + x] != 0;
          }
        if (near) {
          out[k] = ink;
          cover[k] = 1;
        }
        continue;
      }
      bool edge = false;
      for (int dy = -kR + 1; dy <= kR - 1 && !edge; ++dy)
        for (int dx = -kR + 1; dx <= kR - 1 && !edge; ++dx) {
          const int x = sx + dx, y = sy + dy;
          if (x < 0 || y < 0 || x >= n || y >= m) continue;
          const size_t j = static_cast<size_t>(y) * n + x;
          edge = group[j] != 0 && group[j] != group[k] && depth[j] < depth[k] - 2.5;
        }
      out[k] = edge ? mix(col[k], ink, 0.8) : col[k];
      cover[k] = 1;
    }

  Image img(shot.w, shot.h);
  if (shot.shadow_rx > 0) draw_shadow(img, shot);
  Image fig(shot.w, shot.h);
  for (int y = 0; y < shot.h; ++y)
    for (int x = 0; x < shot.w; ++x) {
      double r = 0, g = 0, b = 0, a = 0;
      for (int j = 0; j < kSuper; ++j)
        for (int i = 0; i < kSuper; ++i) {
          const size_t k = static_cast<size_t>(y * kSuper + j) * n + (x * kSuper + i);
          r += out[k].r * cover[k];
          g += out[k].g * cover[k];
          b += out[k].b * cover[k];
          a += cover[k];
        }
      if (a > 0) fig.at(x, y) = {r / a, g / a, b / a, a / (kSuper * kSuper)};
    }
  img.draw(fig, 0, 0);
  return img;
}

Image render_knight(const Pose& pose, double heading) {
  return render_model(build_knight(pose), heading, Shot{});
}

// Heading on the screen for each direction code 1..8: 1 down-left, 2 left, 3 up-left, 4 up,
// 5 up-right, 6 right, 7 down-right, 8 down (towards the viewer).
double heading_of(int code) { return (8 - code) * kPi / 4; }

Pose idle_pose(double t) {
  const double w = 2 * kPi * t;
  Pose p;
  p.breathe = std::sin(w);
  p.bob = 0.45 * std::sin(w) - 0.2;
  p.knee[0] = p.knee[1] = 0.08 + 0.05 * (1 - std::sin(w));
  p.leg_swing[0] = 0.04 + 0.025 * (1 - std::sin(w));
  p.leg_swing[1] = 0.04 + 0.025 * (1 - std::sin(w));
  p.arm_swing[0] = 0.10 + 0.04 * std::sin(w + 0.6);
  p.arm_swing[1] = 0.18 + 0.06 * std::sin(w + 0.6);
  p.sword = 0.25 * std::sin(w + 1.2);
  p.cape = 0.04 + 0.04 * std::sin(w + 1.8);
  p.cape_side = 0.05 * std::sin(w + 0.4);
  p.plume = 0.6 * std::sin(w + 2.2);
  return p;
}

Pose walk_pose(double t) {
  const double w = 2 * kPi * t;
  Pose p;
  const double swing = 0.5, bend = 0.85;
  p.leg_swing[0] = swing * std::sin(w);
  p.leg_swing[1] = -swing * std::sin(w);
  p.knee[0] = 0.12 + bend * std::max(0.0, std::cos(w));
  p.knee[1] = 0.12 + bend * std::max(0.0, -std::cos(w));
  p.arm_swing[0] = 0.12 - 0.2 * std::sin(w);
  p.arm_swing[1] = 0.22 + 0.32 * std::sin(w);
  p.lean = 0.1;
  p.bob = 0;
  p.breathe = 0.3 * std::sin(2 * w);
  p.cape = 0.2 + 0.07 * std::sin(2 * w + 0.8);
  p.cape_side = 0.08 * std::sin(w);
  p.plume = 1.0 * std::sin(w + 1.0);
  p.sword = 0.35 * std::sin(w + 0.5);
  return p;
}

constexpr int kIdleFrames = 20;
constexpr int kWalkFrames = 12;
// The foot point every frame list of the characters states ("foot"): the middle of the lowest
// row of the figures' pixels (their soles and outline, below the ground point kFeetY, where the
// toes reach forwards), the pixel a game stands on the character's position.
constexpr int kFootX = 66, kFootY = 78;

std::vector<Image> knight_frames(bool walk, int code) {
  const int count = walk ? kWalkFrames : kIdleFrames;
  std::vector<Image> frames;
  for (int i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / count;
    frames.push_back(render_knight(walk ? walk_pose(t) : idle_pose(t), heading_of(code)));
  }
  return frames;
}

// One strip of 132 x 132 frames and its frame list.
void write_knight_sheet(const std::filesystem::path& dir, bool walk, int code) {
  const std::vector<Image> frames = knight_frames(walk, code);
  const std::string action = walk ? "walk" : "idle";
  const std::string stem = "knight_" + action + "_dir" + std::to_string(code);
  Image sheet(kCell * static_cast<int>(frames.size()), kCell);
  nlohmann::ordered_json list;
  list["foot"] = {{"x", kFootX}, {"y", kFootY}};
  list["frames"] = nlohmann::ordered_json::array();
  for (size_t i = 0; i < frames.size(); ++i) {
    const int x = kCell * static_cast<int>(i);
    sheet.draw(frames[i], x, 0);
    nlohmann::ordered_json f;
    f["filename"] = stem + "_" + std::to_string(i);
    f["frame"] = {{"x", x}, {"y", 0}, {"w", kCell}, {"h", kCell}};
    f["duration"] = 50;
    list["frames"].push_back(f);
  }
  const std::filesystem::path folder = dir / "KnightBasic" / (walk ? "Walk" : "Idle");
  save_png(sheet, folder / (stem + ".png"));
  write_text(folder / (stem + ".json"), list.dump(2) + "\n");
}

// ---------------------------------------------------------------------------------------------
// The villager: a second character built like the knight (the same frames, camera and foot
// point), in a green tunic and a straw hat, without arms or armour.

std::vector<Prim> build_villager(const Pose& pose) {
  std::vector<Prim> ps;
  const double hip = add_legs(ps, pose,
                              {10.0, 10.0, 3.0, 4.2, 3.4, 3.0, Mat::trousers, Mat::trousers,
                               std::nullopt, Vec3{0, 1.6, -0.8}, Vec3{3.2, 5.0, 2.4}});

  const Frame lean = frame_along({0, std::sin(pose.lean), std::cos(pose.lean)}, {1, 0, 0});
  const Vec3 base{0, 0, hip + pose.bob};
  auto up = [&](Vec3 v) { return base + lean.to_parent(v); };
  const double br = pose.breathe;

  ps.push_back(ellipsoid(up({0, 0, -2.5}), {8.8, 6.8, 6.2}, Mat::tunic, kSkirt, lean));
  ps.push_back(ellipsoid(up({0, 0.3, 2.2}), {9.0, 6.9, 1.6}, Mat::leather, kBelt, lean));
  ps.push_back(box(up({0, 6.9, 2.2}), {1.4, 0.7, 1.3}, Mat::iron, kBelt, lean));
  ps.push_back(ellipsoid(up({0, 0.3, 10.5 + br * 0.3}), {9.0 + br * 0.25, 6.6 + br * 0.35, 9.0},
                         Mat::tunic, kBody, lean));
  ps.push_back(ellipsoid(up({0, 0, 19.0 + br * 0.4}), {3.4, 3.2, 3.0}, Mat::skin, kBody, lean));
  // A satchel at the right hip.
  ps.push_back(box(up({10.0, -0.5, -0.5}), {1.6, 4.4, 4.0}, Mat::leather, kShield, lean));

  // Head: face, hair, eyes and nose; a straw hat with a red band.
  const Vec3 head = up({0, 0.4, 26.0 + br * 0.5});
  auto at_head = [&](Vec3 v) { return head + lean.to_parent(v); };
  ps.push_back(ellipsoid(head, {6.6, 6.4, 7.4}, Mat::skin, kHead, lean));
  ps.push_back(ellipsoid(at_head({0, -1.5, 1.4}), {7.0, 6.3, 6.6}, Mat::hair, kHead, lean));
  for (const double side : {-1.0, 1.0})
    ps.push_back(sphere(at_head({side * 2.4, 5.8, 0.4}), 1.0, Mat::eye, kHead));
  ps.push_back(sphere(at_head({0, 6.6, -1.2}), 1.2, Mat::skin, kHead));
  ps.push_back(ellipsoid(at_head({0, -0.3, 5.4}), {12.5, 12.5, 1.1}, Mat::straw, kPlume, lean));
  ps.push_back(ellipsoid(at_head({0, -0.3, 6.6}), {6.7, 6.5, 1.1}, Mat::red, kPlume, lean));
  ps.push_back(ellipsoid(at_head({0, -0.3, 8.0}), {6.3, 6.1, 4.2}, Mat::straw, kPlume, lean));

  // Arms swinging against the legs, hands hanging.
  for (int i = 0; i < 2; ++i) {
    const double side = i == 0 ? -1 : 1;
    const Vec3 sh = up({side * 9.6, 0, 16.0 + br * 0.5});
    const int g = i == 0 ? kArmL : kArmR;
    const double sw = 0.06 - 0.8 * pose.leg_swing[i];
    ps.push_back(ellipsoid(sh + Vec3{side * 0.4, 0, 0.8}, {4.2, 4.2, 3.8}, Mat::tunic, g));
    const Vec3 el = sh + Vec3{side * 1.2, std::sin(sw) * 7.5, -std::cos(sw) * 7.5};
    const Vec3 hand = el + Vec3{side * 0.2, std::sin(sw + 0.3) * 7.0, -std::cos(sw + 0.3) * 7.0};
    ps.push_back(capsule(sh, el, 2.7, Mat::tunic, g));
    ps.push_back(capsule(el, hand, 2.3, Mat::skin, g));
    ps.push_back(sphere(hand, 2.4, Mat::skin, g));
  }
  for (auto& p : ps) finish(p);
  return ps;
}

// One strip of 132 x 132 frames of the villager and its frame list, laid out as the knight's.
void write_villager_sheet(const std::filesystem::path& dir, bool walk, int code) {
  const int count = walk ? kWalkFrames : kIdleFrames;
  const std::string action = walk ? "walk" : "idle";
  const std::string stem = "villager_" + action + "_dir" + std::to_string(code);
  Image sheet(kCell * count, kCell);
  nlohmann::ordered_json list;
  list["foot"] = {{"x", kFootX}, {"y", kFootY}};
  list["frames"] = nlohmann::ordered_json::array();
  for (int i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / count;
    const Pose pose = walk ? walk_pose(t) : idle_pose(t);
    const int x = kCell * i;
    sheet.draw(render_model(build_villager(pose), heading_of(code), Shot{}), x, 0);
    nlohmann::ordered_json f;
    f["filename"] = stem + "_" + std::to_string(i);
    f["frame"] = {{"x", x}, {"y", 0}, {"w", kCell}, {"h", kCell}};
    f["duration"] = walk ? 60 : 70;
    list["frames"].push_back(f);
  }
  const std::filesystem::path folder = dir / "Villager" / (walk ? "Walk" : "Idle");
  save_png(sheet, folder / (stem + ".png"));
  write_text(folder / (stem + ".json"), list.dump(2) + "\n");
}

// ---------------------------------------------------------------------------------------------
// Props for Tiled maps: trees, crates, barrels, a well and a bush, modelled and shaded as the
// characters are, each standing on the centre of a cell.

// Groups of the props' parts, apart from the characters' (outlines run between groups).
enum PropGroup { kTrunk = 20, kCrown = 21, kCrateBody = 40, kBarrelBody = 45, kWellRing = 50 };

// A prop's parts, its turn, its size (pixels per unit) and the radii of its shadow (units).
struct PropModel {
  std::vector<Prim> prims;
  double heading = 0;
  double zoom = 1;
  double shadow_rx = 0, shadow_ry = 0;
};

PropModel tree_model() {
  PropModel m;
  m.prims.push_back(capsule({0, 0, -2}, {0, 0, 52}, 6.0, Mat::bark, kTrunk));
  m.prims.push_back(ellipsoid({0, 0, 0}, {9, 9, 3}, Mat::bark, kTrunk));
  m.prims.push_back(capsule({0, 0, 40}, {11, 4, 60}, 3.0, Mat::bark, kTrunk));
  const std::array<std::pair<Vec3, double>, 6> blobs{{{{0, 0, 82}, 31},
                                                      {{-21, 10, 68}, 19},
                                                      {{21, -6, 70}, 20},
                                                      {{8, 14, 96}, 19},
                                                      {{-10, -12, 100}, 18},
                                                      {{2, 2, 113}, 14}}};
  for (size_t i = 0; i < blobs.size(); ++i)
    m.prims.push_back(ellipsoid(blobs[i].first,
                                {blobs[i].second, blobs[i].second, blobs[i].second * 0.88},
                                Mat::leaves, kCrown + static_cast<int>(i)));
  m.zoom = 1.55;
  m.shadow_rx = 34;
  m.shadow_ry = 16;
  return m;
}

PropModel crate_model() {
  PropModel m;
  m.prims.push_back(box({0, 0, 21}, {21, 21, 21}, Mat::crate_wood, kCrateBody));
  m.heading = kPi / 4;  // its sides along the map's axes
  m.zoom = 1.35;
  m.shadow_rx = 34;
  m.shadow_ry = 17;
  return m;
}

PropModel barrel_model() {
  PropModel m;
  m.prims.push_back(barrel({0, 0, 22}, 15, 30, 22, Mat::barrel_wood, kBarrelBody));
  m.zoom = 1.35;
  m.shadow_rx = 21;
  m.shadow_ry = 10.5;
  return m;
}

// A frame tilted by `angle` about the x axis.
Frame tilt_x(double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return {{1, 0, 0}, {0, c, s}, {0, -s, c}};
}

PropModel well_model() {
  PropModel m;
  m.prims.push_back(barrel({0, 0, 15}, 34, 400, 15, Mat::stone, kWellRing));
  for (const double side : {-1.0, 1.0})
    m.prims.push_back(box({side * 30, 0, 45}, {3.5, 3.5, 32}, Mat::wood, kWellRing + 1));
  m.prims.push_back(capsule({-30, 0, 66}, {30, 0, 66}, 2.2, Mat::wood, kWellRing + 2));
  m.prims.push_back(capsule({0, 0, 66}, {0, 0, 42}, 0.7, Mat::rope, kWellRing + 2));
  m.prims.push_back(barrel({0, 0, 37}, 6, 20, 5, Mat::barrel_wood, kWellRing + 3));
  m.prims.push_back(box({0, 14, 84}, {42, 17, 1.5}, Mat::roof, kWellRing + 4, tilt_x(-0.6)));
  m.prims.push_back(box({0, -14, 84}, {42, 17, 1.5}, Mat::roof, kWellRing + 5, tilt_x(0.6)));
  m.heading = kPi / 4;
  m.zoom = 1.35;
  m.shadow_rx = 50;
  m.shadow_ry = 25;
  return m;
}

PropModel bush_model() {
  PropModel m;
  const std::array<std::pair<Vec3, double>, 4> blobs{
      {{{0, 0, 14}, 20}, {{-14, 8, 10}, 14}, {{14, -6, 10}, 14}, {{4, 10, 22}, 12}}};
  for (size_t i = 0; i < blobs.size(); ++i)
    m.prims.push_back(ellipsoid(blobs[i].first,
                                {blobs[i].second, blobs[i].second, blobs[i].second * 0.8},
                                Mat::leaves, kCrown + 10 + static_cast<int>(i)));
  m.zoom = 1.4;
  m.shadow_rx = 30;
  m.shadow_ry = 14;
  return m;
}

Image render_prop(PropModel m) {
  for (auto& p : m.prims) finish(p);
  Shot shot;
  shot.w = gen_support::kPropTileW;
  shot.h = gen_support::kPropTileH;
  shot.foot_y = gen_support::kPropTileH - gen_support::kPropFootAbove;
  shot.zoom = m.zoom;
  shot.shadow_rx = m.shadow_rx * m.zoom;
  shot.shadow_ry = m.shadow_ry * m.zoom;
  return render_model(std::move(m.prims), m.heading, shot);
}

// A block of mud: dark wet earth with puddles that mirror the sky.
Image make_mud(uint32_t seed) {
  return paint_block(99, [seed](const FacePoint& p, double x, double y) {
    if (p.face == Face::top) {
      const double n = fbm(x / 9.0, y / 4.5, seed, 5);
      Colour c = mix(rgb(104, 72, 44), rgb(72, 50, 32), n);
      const double wet = fbm(x / 22.0, y / 11.0, seed + 1, 3);
      if (wet > 0.6) {
        const double depth = std::clamp((wet - 0.6) * 12, 0.0, 1.0);
        c = mix(c, mix(rgb(120, 136, 150), rgb(160, 184, 204), value_noise(x / 5, y / 2, seed + 2)),
                depth * 0.85);
      } else if (wet > 0.56) {
        c = scale(c, 0.8);  // the wet rim of a puddle
      }
      if (rand01(static_cast<int>(x), static_cast<int>(y), seed + 3) < 0.03) c = scale(c, 1.25);
      return scale(c, top_light(p));
    }
    const double light = p.face == Face::left ? kLeftLight : kRightLight;
    Colour c = earth(p, x, y, seed + 12);
    if (p.t < 6) c = mix(rgb(70, 48, 30), c, p.t / 6);  // soaked just under the top
    return scale(c, light * 0.92);
  });
}

// A <tile> element with the given property lines.
std::string tsx_tile(int id, const std::string& properties) {
  return " <tile id=\"" + std::to_string(id) + "\">\n  <properties>\n" + properties +
         "  </properties>\n </tile>\n";
}

std::string tsx_property(const std::string& name, const std::string& type,
                         const std::string& value) {
  return "   <property name=\"" + name + "\"" + (type.empty() ? "" : " type=\"" + type + "\"") +
         " value=\"" + value + "\"/>\n";
}

// A one-image tileset of `tiles` (each at most `w` x `h`, standing on the bottom of its place,
// `columns` to a row) as <folder>/<name>.png and <folder>/<name>.tsx, the tiles moved down by
// `offset_y`; `properties[i]` holds tile i's property lines.
void write_tileset(const std::filesystem::path& folder, const std::string& name,
                   const std::vector<Image>& tiles, int w, int h, int columns, int offset_y,
                   const std::vector<std::string>& properties) {
  const int count = static_cast<int>(tiles.size());
  const int rows = (count + columns - 1) / columns;
  Image sheet(w * columns, h * rows);
  for (int i = 0; i < count; ++i) {
    const Image& t = tiles[static_cast<size_t>(i)];
    sheet.draw(t, (i % columns) * w + (w - t.width()) / 2, (i / columns) * h + h - t.height());
  }
  std::string tsx =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<tileset version=\"1.8\" tiledversion=\"1.8.2\" name=\"" +
      name + "\" tilewidth=\"" + std::to_string(w) + "\" tileheight=\"" + std::to_string(h) +
      "\" tilecount=\"" + std::to_string(count) + "\" columns=\"" + std::to_string(columns) +
      "\">\n <tileoffset x=\"0\" y=\"" + std::to_string(offset_y) + "\"/>\n <image source=\"" +
      name + ".png\" width=\"" + std::to_string(sheet.width()) + "\" height=\"" +
      std::to_string(sheet.height()) + "\"/>\n";
  for (int i = 0; i < count; ++i) tsx += tsx_tile(i, properties[static_cast<size_t>(i)]);
  tsx += "</tileset>\n";
  save_png(sheet, folder / (name + ".png"));
  write_text(folder / (name + ".tsx"), tsx);
}

// tiles/ground.tsx: the demo's blocks and mud as a Tiled tileset, each block's top face on its
// cell (the tiles move down by half a cell); water and the wall are walls, mud costs 4.
void write_ground_tileset(const std::filesystem::path& dir) {
  using namespace gen_support;
  std::vector<Image> tiles(kGroundTileCount, Image(0, 0));
  std::vector<std::string> props(kGroundTileCount);
  const auto set = [&](GroundTile id, Image img, const std::string& name,
                       const std::string& extra = {}) {
    tiles[id] = std::move(img);
    props[id] = tsx_property("name", "", name) + extra;
  };
  const std::string wall = tsx_property("wall", "bool", "true");
  set(kGrass, make_grass(67), "grass");
  set(kFlowerGrass, make_flower_grass(71), "flowers");
  set(kDirt, make_dirt(68), "dirt");
  set(kSandPath, make_sand_path(69), "path");
  set(kMud, make_mud(72), "mud", tsx_property("cost", "float", "4"));
  set(kWater, make_water(70), "water", wall);
  set(kWall, make_wall(66, 165), "wall", wall);
  write_tileset(dir / "tiles", "ground", tiles, kGroundTileW, kGroundTileH, kGroundColumns,
                kCell / 4, props);
}

// props/props.tsx: the props, one a tile, for tile objects; all but the bush are walls.
void write_prop_tileset(const std::filesystem::path& dir) {
  using namespace gen_support;
  std::vector<Image> tiles(kPropTileCount, Image(0, 0));
  std::vector<std::string> props(kPropTileCount);
  const std::string wall = tsx_property("wall", "bool", "true");
  const auto set = [&](PropTile id, const PropModel& m, const std::string& name, bool blocks) {
    tiles[id] = render_prop(m);
    props[id] =
        tsx_property("name", "", name) + (blocks ? wall : tsx_property("wall", "bool", "false"));
  };
  set(kTree, tree_model(), "tree", true);
  set(kCrate, crate_model(), "crate", true);
  set(kBarrel, barrel_model(), "barrel", true);
  set(kWell, well_model(), "well", true);
  set(kBush, bush_model(), "bush", false);
  write_tileset(dir / "props", "props", tiles, kPropTileW, kPropTileH, kPropTileCount,
                kPropFootAbove, props);
}

// ---------------------------------------------------------------------------------------------
// Previews (not part of the assets)

int floor_div(int a, int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// The screen point of a cell with the game's start offsets (400, 200).
std::pair<int, int> iso(int x, int y) {
  return {floor_div((x - y) * kCell, 2) + 400, floor_div((x + y) * kCell, 4) + 200};
}

void line(Image& img, int x0, int y0, int x1, int y1, Colour c) {
  const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  for (int i = 0; i <= steps; ++i) {
    const double t = steps ? static_cast<double>(i) / steps : 0;
    img.blend(static_cast<int>(std::lround(x0 + (x1 - x0) * t)),
              static_cast<int>(std::lround(y0 + (y1 - y0) * t)), c);
  }
}

Image load_png(const std::string& path) {
  SurfacePtr loaded(IMG_Load(path.c_str()));
  if (!loaded) throw std::runtime_error(path + ": " + IMG_GetError());
  SurfacePtr src(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
  if (!src) throw std::runtime_error(path + ": " + SDL_GetError());
  Image img(src->w, src->h);
  for (int y = 0; y < src->h; ++y)
    for (int x = 0; x < src->w; ++x) {
      const std::ptrdiff_t offset =
          static_cast<std::ptrdiff_t>(y) * src->pitch + static_cast<std::ptrdiff_t>(x) * 4;
      const auto* p = static_cast<const uint8_t*>(src->pixels) + offset;
      img.at(x, y) = {static_cast<double>(p[0]), static_cast<double>(p[1]),
                      static_cast<double>(p[2]), p[3] / 255.0};
    }
  return img;
}

Image crop(const Image& src, int x0, int y0, int w, int h) {
  Image out(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (src.inside(x0 + x, y0 + y)) out.at(x, y) = src.at(x0 + x, y0 + y);
  return out;
}

// The value of attribute `name` in the XML element text `element` (no entities, double quotes).
std::string attribute(const std::string& element, const std::string& name) {
  const std::string key = " " + name + "=\"";
  const size_t at = element.find(key);
  if (at == std::string::npos) throw std::runtime_error("atlas entry without " + name);
  const size_t from = at + key.size();
  return element.substr(from, element.find('"', from) - from);
}

// Composes the demo's view from the written files, placed the way the game places them: the
// map's tiles with their bottom-right corners at the cell's point + 132, a red outline around
// cell (0, 0) and frame 0 of knight_idle_dir1 in the 132 square at cell (0, 0).
void write_preview(const std::filesystem::path& out, const std::filesystem::path& assets) {
  const std::string sheet_path = (assets / "tiles" / "landscapeTiles_sheet.png").string();
  const Image sheet = load_png(sheet_path);
  std::ifstream atlas_file(assets / "tiles" / "landscapeTiles_sheet.xml");
  const std::string atlas((std::istreambuf_iterator<char>(atlas_file)),
                          std::istreambuf_iterator<char>());
  auto tile = [&](const std::string& name) {
    const size_t at = atlas.find("<SubTexture name=\"" + name + ".png\"");
    if (at == std::string::npos) throw std::runtime_error(sheet_path + ": no tile " + name);
    const std::string e = atlas.substr(at, atlas.find("/>", at) - at);
    return crop(sheet, std::stoi(attribute(e, "x")), std::stoi(attribute(e, "y")),
                std::stoi(attribute(e, "width")), std::stoi(attribute(e, "height")));
  };
  const Image wall = tile("landscapeTiles_066"), grass = tile("landscapeTiles_067");

  const std::filesystem::path knight = assets / "KnightBasic" / "Idle" / "knight_idle_dir1";
  std::ifstream list_file(knight.string() + ".json");
  const nlohmann::json list = nlohmann::json::parse(list_file);
  const auto& f = list.at("frames").at(0).at("frame");
  const int fx = f.at("x"), fy = f.at("y"), fw = f.at("w"), fh = f.at("h");
  const Image frame = crop(load_png(knight.string() + ".png"), fx + floor_div(fw - kCell, 2),
                           fy + floor_div(fh - kCell, 2), kCell, kCell);

  Image canvas(800, 600);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) canvas.at(x, y) = rgb(0, 0, 0);
  auto is_wall = [](int x, int y) {
    return (x == 0 && y == 2) || (x == 5 && y == 2) || (x == 9 && y == 3) || (x == 9 && y == 7);
  };
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x) {
      const Image& t = is_wall(x, y) ? wall : grass;
      const auto [ix, iy] = iso(x, y);
      canvas.draw(t, ix + kCell - t.width(), iy + kCell - t.height());
    }
  const auto [cx, cy0] = iso(0, 0);
  const int cy = cy0 + kCell / 2, h = kCell / 2, q = kCell / 4;
  const Colour red = rgb(255, 0, 0);
  line(canvas, cx, cy, cx + h, cy + q, red);
  line(canvas, cx + h, cy + q, cx + kCell, cy, red);
  line(canvas, cx + kCell, cy, cx + h, cy - q, red);
  line(canvas, cx + h, cy - q, cx, cy, red);
  canvas.draw(frame, cx, cy0);
  save_png(canvas, out);
}

// Four directions from `first_code` on, four frames each, enlarged twice, on a grass check.
void write_contact(const std::filesystem::path& out, bool walk, int first_code) {
  constexpr int kCols = 4, kRows = 4, kEnlarge = 2, kSide = kCell * kEnlarge;
  Image canvas(kCols * kSide, kRows * kSide);
  for (int y = 0; y < canvas.height(); ++y)
    for (int x = 0; x < canvas.width(); ++x)
      canvas.at(x, y) = ((x / 16 + y / 16) % 2) ? rgb(92, 140, 70) : rgb(84, 130, 64);
  const int count = walk ? kWalkFrames : kIdleFrames;
  for (int row = 0; row < kRows; ++row) {
    const int code = (first_code - 1 + row) % 8 + 1;
    for (int c = 0; c < kCols; ++c) {
      // The frame shown in column c: whole frames only, spread over the cycle.
      const int frame = c * count / kCols;
      const double t = static_cast<double>(frame) / count;
      const Image k = render_knight(walk ? walk_pose(t) : idle_pose(t), heading_of(code));
      for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
          canvas.blend(c * kSide + x, row * kSide + y, k.at(x / kEnlarge, y / kEnlarge));
    }
  }
  save_png(canvas, out);
}

// Enlarges a piece of a PNG with square pixels, to look at details.
void write_zoom(const std::string& in, int x0, int y0, int w, int h, int k,
                const std::filesystem::path& out) {
  const Image src = crop(load_png(in), x0, y0, w, h);
  Image img(w * k, h * k);
  for (int y = 0; y < h * k; ++y)
    for (int x = 0; x < w * k; ++x) img.at(x, y) = src.at(x / k, y / k);
  save_png(img, out);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (SDL_Init(0) != 0) throw std::runtime_error(std::string("SDL_Init: ") + SDL_GetError());
    if ((args.size() == 2 || args.size() == 3) && args[0] == "--preview") {
      write_preview(args[1], args.size() == 3 ? args[2] : "assets");
    } else if (args.size() == 4 && args[0] == "--contact") {
      write_contact(args[1], args[2] == "walk", std::stoi(args[3]));
    } else if (args.size() == 8 && args[0] == "--zoom") {
      write_zoom(args[1], std::stoi(args[2]), std::stoi(args[3]), std::stoi(args[4]),
                 std::stoi(args[5]), std::stoi(args[6]), args[7]);
    } else if (args.size() <= 1) {
      const std::filesystem::path dir = args.empty() ? "assets" : args[0];
      write_tile_sheet(dir);
      write_ground_tileset(dir);
      write_prop_tileset(dir);
      for (int code = 1; code <= 8; ++code) {
        write_knight_sheet(dir, false, code);
        write_knight_sheet(dir, true, code);
        write_villager_sheet(dir, false, code);
        write_villager_sheet(dir, true, code);
      }
    } else {
      std::fprintf(stderr,
                   "usage: gen_art [out_dir] | --preview file.png [assets_dir] | --contact "
                   "file.png idle|walk "
                   "first_dir\n");
      SDL_Quit();
      return 2;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gen_art: %s\n", e.what());
    SDL_Quit();
    return 1;
  }
  SDL_Quit();
  return 0;
}
