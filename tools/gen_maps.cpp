// gen_maps: draws the art of our Tiled test maps and writes the maps that use it.
//
//   gen_maps OUT_DIR     writes the maps (TMX, TSX, one TMJ) and their images into OUT_DIR
//   gen_maps --course SOURCE_DIR OUT_FILE
//                        writes the grid explorer's course, whose tiles are pieces of the
//                        demo's tile sheet (read from SOURCE_DIR/assets/tiles)
//   gen_maps --walkabout OUT_DIR
//                        writes the walkabout example's map and its art into OUT_DIR
//   gen_maps --guide OUT_FILE
//                        writes the guide's map (assets/maps/guide.tmx), made of the tilesets
//                        that gen_art writes into assets/tiles and assets/props
//
// The maps are small isometric maps (32 x 16 cells) which together use every part of the Tiled
// format the loader reads: one-image tilesets with margin, spacing and a transparent colour,
// image collections with and without sub-rectangles, tile offsets, tiles taller than a cell,
// per-tile properties, animations, every layer encoding, layer opacity, visibility and offsets,
// nested groups, flipped tiles and tile objects, object shapes, external tilesets, an infinite
// map with chunks at negative positions, a background colour and properties of every type.
//
// Every picture is drawn in blocks of 2 x 2 pixels counted from its tile's corner, so a tile
// drawn at half size shows the same colours whichever pixel of a block a renderer samples.
// Random choices come from an integer hash of fixed seeds: running the program again writes
// byte-identical files.
#include <SDL.h>
#include <SDL_image.h>
#include <zlib.h>
#include <zstd.h>

#include "gen_support.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using gen_support::hash3;
using gen_support::make_parent;
using gen_support::rand01;
using gen_support::SurfacePtr;
using gen_support::to_byte;
using gen_support::write_text;

// ---------------------------------------------------------------------------------------------
// Pictures

struct Px {
  uint8_t r = 0, g = 0, b = 0, a = 0;
};

constexpr Px kClear{};
constexpr Px kTrans{255, 0, 255, 255};  // the transparent colour of the marks sheet
constexpr Px kJunk{0, 255, 255, 255};   // fills the sheet's margin and spacing

// A straight-alpha RGBA picture of bytes.
class Image {
 public:
  Image(int w, int h, Px fill = kClear)
      : w_(w), h_(h), px_(static_cast<size_t>(w) * static_cast<size_t>(h), fill) {}
  int width() const { return w_; }
  int height() const { return h_; }
  Px& at(int x, int y) { return px_[static_cast<size_t>(y) * static_cast<size_t>(w_) + x]; }
  const Px& at(int x, int y) const {
    return px_[static_cast<size_t>(y) * static_cast<size_t>(w_) + x];
  }
  // Copies `src` with its top-left corner at (dx, dy), every pixel replaced.
  void copy(const Image& src, int dx, int dy) {
    for (int y = 0; y < src.height(); ++y)
      for (int x = 0; x < src.width(); ++x) at(dx + x, dy + y) = src.at(x, y);
  }
  Image crop(int x0, int y0, int w, int h) const {
    Image out(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) out.at(x, y) = at(x0 + x, y0 + y);
    return out;
  }

 private:
  int w_, h_;
  std::vector<Px> px_;
};

// Writes `img` as a PNG: RGBA, or RGB without its alpha when `opaque` (the marks sheet, whose
// transparency comes from its transparent colour alone).
void save_png(const Image& img, const fs::path& path, bool opaque = false) {
  SurfacePtr s(
      SDL_CreateRGBSurfaceWithFormat(0, img.width(), img.height(), opaque ? 24 : 32,
                                     opaque ? SDL_PIXELFORMAT_RGB24 : SDL_PIXELFORMAT_RGBA32));
  if (!s) throw std::runtime_error(path.string() + ": cannot make a surface: " + SDL_GetError());
  const int step = opaque ? 3 : 4;
  for (int y = 0; y < img.height(); ++y) {
    auto* row = static_cast<uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch;
    for (int x = 0; x < img.width(); ++x) {
      const Px& p = img.at(x, y);
      uint8_t* d = row + static_cast<ptrdiff_t>(step) * x;
      d[0] = p.a ? p.r : 0;
      d[1] = p.a ? p.g : 0;
      d[2] = p.a ? p.b : 0;
      if (!opaque) d[3] = p.a;
    }
  }
  make_parent(path);
  if (IMG_SavePNG(s.get(), path.string().c_str()) != 0)
    throw std::runtime_error(path.string() + ": cannot write: " + IMG_GetError());
}

// ---------------------------------------------------------------------------------------------
// Deterministic noise and colours

Px rgb(int r, int g, int b, int a = 255) {
  return {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b),
          static_cast<uint8_t>(a)};
}

Px shade(Px c, double f) { return {to_byte(c.r * f), to_byte(c.g * f), to_byte(c.b * f), c.a}; }

// The colour `base` varied by the noise of the 2 x 2 block (bx, by): strong enough that a
// picture drawn one pixel off differs from the right one almost everywhere.
Px textured(Px base, int bx, int by, uint32_t seed) {
  return shade(base, 0.62 + 0.6 * rand01(bx, by, seed));
}

// Paints `img` block by block: `paint(bx, by)` gives the colour of the block whose pixels are
// (2bx .. 2bx+1, 2by .. 2by+1), or nothing (clear).
void paint_blocks(Image& img, const std::function<Px(int bx, int by)>& paint) {
  for (int by = 0; by < img.height() / 2; ++by)
    for (int bx = 0; bx < img.width() / 2; ++bx) {
      const Px c = paint(bx, by);
      for (int y = 2 * by; y < 2 * by + 2; ++y)
        for (int x = 2 * bx; x < 2 * bx + 2; ++x) img.at(x, y) = c;
    }
}

// ---------------------------------------------------------------------------------------------
// Tiles. A cell is 32 x 16; a tile's picture stands on its bottom edge, the floor diamond in
// its last 16 rows.

constexpr int kCellW = 32, kCellH = 16;

// How far a block centre (cx, cy) lies from the centre of the 32 x 16 diamond whose top corner
// is at row `top`: below 1 inside.
double diamond_distance(double cx, double cy, double top) {
  return std::abs(cx - 16) / 16 + std::abs(cy - top - 8) / 8;
}

// A floor tile: a textured diamond at the bottom of a w x h picture (w = 32), with a bright
// mark near its upper-left edge so that every flip shows.
Image floor_tile(int h, Px base, uint32_t seed) {
  Image img(kCellW, h);
  const int top = h - kCellH;
  paint_blocks(img, [&](int bx, int by) {
    const double cx = 2 * bx + 1, cy = 2 * by + 1;
    if (diamond_distance(cx, cy, top) > 1) return kClear;
    if ((bx == 4 || bx == 5) && by == top / 2 + 3) return rgb(250, 250, 235, base.a);
    return textured(base, bx, by, seed);
  });
  return img;
}

// A block: a 32-wide box whose top face is the diamond in rows 0..15 and whose sides hang
// `depth` pixels below it; the left face lit, the right face in shade, a darker band every
// 8 rows, and a mark on the top face near its upper-left edge.
Image block_tile(int h, Px base, uint32_t seed) {
  Image img(kCellW, h);
  const double depth = h - kCellH;
  paint_blocks(img, [&](int bx, int by) {
    const double cx = 2 * bx + 1, cy = 2 * by + 1;
    const double half = 8 * (1 - std::abs(cx - 16) / 16);  // half the diamond's height here
    if (cy < 8 - half || cy > 8 + half + depth) return kClear;
    if (std::abs(cy - 8) <= half) {
      if ((bx == 4 || bx == 5) && by == 3) return rgb(250, 250, 235, base.a);
      return textured(base, bx, by, seed);
    }
    const double light = cx < 16 ? 0.78 : 0.52;
    const double band = (by % 4 == 0) ? 0.8 : 1.0;
    return textured(shade(base, light * band), bx, by, seed + 1);
  });
  return img;
}

// A tree w x h: a trunk and a round crown with a lit patch at its upper left.
Image tree_tile(int w, int h, uint32_t seed) {
  Image img(w, h);
  const double crown_r = w / 2.0 - 1, crown_y = crown_r + 1;
  paint_blocks(img, [&](int bx, int by) {
    const double cx = 2 * bx + 1, cy = 2 * by + 1;
    const double dx = cx - w / 2.0, dy = cy - crown_y;
    if (dx * dx + dy * dy <= crown_r * crown_r) {
      const bool lit = dx < -2 && dy < -2;
      return textured(lit ? rgb(120, 200, 90) : rgb(40, 130, 50), bx, by, seed);
    }
    if (std::abs(dx) <= 2 && cy > crown_y) return textured(rgb(120, 80, 40), bx, by, seed + 2);
    return kClear;
  });
  return img;
}

// An ellipse filling w x h, darker to the lower right.
Image bush_tile(int w, int h, Px base, uint32_t seed) {
  Image img(w, h);
  paint_blocks(img, [&](int bx, int by) {
    const double dx = (2 * bx + 1 - w / 2.0) / (w / 2.0), dy = (2 * by + 1 - h / 2.0) / (h / 2.0);
    if (dx * dx + dy * dy > 1) return kClear;
    return textured(shade(base, dx + dy > 0 ? 0.7 : 1.0), bx, by, seed);
  });
  return img;
}

// The picture of an image layer: a w x h backdrop of textured stripes in `base`, with clear
// holes on a diagonal lattice (so that what lies under it shows, and its pixels are opaque or
// clear: a tint then gives the same colours in every renderer).
Image backdrop(int w, int h, Px base, uint32_t seed) {
  Image img(w, h);
  paint_blocks(img, [&](int bx, int by) {
    if ((bx + 2 * by) % 5 == 0) return kClear;
    return textured(shade(base, by % 3 == 0 ? 0.7 : 1.0), bx, by, seed);
  });
  return img;
}

// ---------------------------------------------------------------------------------------------
// Tilesets

// The one-image sheet "tiles.png": 32 x 32 tiles in 4 columns, 2 pixels of margin, 1 of
// spacing, margin and spacing filled with an opaque colour that shows when a renderer reads
// beside a tile.
constexpr int kSheetColumns = 4, kSheetTiles = 12, kSheetMargin = 2, kSheetSpacing = 1;
constexpr int kSheetTile = 32;

std::vector<Image> sheet_tiles() {
  return {
      floor_tile(32, rgb(70, 150, 60), 11),        // 0 grass
      floor_tile(32, rgb(200, 170, 100), 12),      // 1 sand
      floor_tile(32, rgb(50, 110, 200, 170), 13),  // 2 water, see-through
      floor_tile(32, rgb(130, 130, 140), 14),      // 3 stone
      block_tile(32, rgb(150, 90, 60), 15),        // 4 brick block (a wall)
      block_tile(24, rgb(180, 140, 70), 16),       // 5 crate, lower
      floor_tile(32, rgb(210, 60, 60), 17),        // 6 red plate
      floor_tile(32, rgb(90, 60, 160), 18),        // 7 violet plate
      floor_tile(32, rgb(240, 140, 30), 19),       // 8 fire, frame 1
      floor_tile(32, rgb(250, 200, 40), 20),       // 9 fire, frame 2
      floor_tile(32, rgb(200, 50, 20), 21),        // 10 fire, frame 3
      block_tile(32, rgb(120, 200, 230, 140), 22)  // 11 glass block, see-through
  };
}

Image sheet_image() {
  const int rows = (kSheetTiles + kSheetColumns - 1) / kSheetColumns;
  const int w = 2 * kSheetMargin + kSheetColumns * kSheetTile + (kSheetColumns - 1) * kSheetSpacing;
  const int h = 2 * kSheetMargin + rows * kSheetTile + (rows - 1) * kSheetSpacing;
  Image img(w, h, kJunk);
  const std::vector<Image> tiles = sheet_tiles();
  for (int i = 0; i < kSheetTiles; ++i) {
    const int x = kSheetMargin + (i % kSheetColumns) * (kSheetTile + kSheetSpacing);
    const int y = kSheetMargin + (i / kSheetColumns) * (kSheetTile + kSheetSpacing);
    Image tile(kSheetTile, kSheetTile);
    tile.copy(tiles[static_cast<size_t>(i)], 0,
              kSheetTile - tiles[static_cast<size_t>(i)].height());
    img.copy(tile, x, y);
  }
  return img;
}

// The marks sheet "marks.png": two 32 x 16 tiles, an RGB picture whose transparent parts are
// the colour #ff00ff.
Image marks_image() {
  Image img(2 * kCellW, kCellH, kTrans);
  for (int t = 0; t < 2; ++t) {
    Image tile(kCellW, kCellH);
    paint_blocks(tile, [&](int bx, int by) {
      const double cx = 2 * bx + 1, cy = 2 * by + 1;
      const double d = diamond_distance(cx, cy, 0);
      if (t == 0) return d < 0.75 && (bx + by) % 3 == 0 ? rgb(250, 230, 60) : kTrans;
      return (std::abs(cx - 16) < 3 || std::abs(cy - 8) < 2) && d < 0.9 ? rgb(245, 245, 245)
                                                                        : kTrans;
    });
    img.copy(tile, t * kCellW, 0);
  }
  return img;
}

struct Prop {
  int id;
  std::string file;
  Image image;
};

// The image collection "props": pictures of several sizes, some taller than a cell, with ids
// that leave gaps.
std::vector<Prop> props() {
  return {
      {0, "tree.png", tree_tile(24, 40, 31)},
      {1, "tower.png", block_tile(48, rgb(160, 160, 175), 32)},
      {4, "bush.png", bush_tile(16, 12, rgb(60, 140, 80), 33)},
      {7, "rock.png", floor_tile(16, rgb(110, 100, 95), 34)},
  };
}

// The atlas of the "pieces" collection, whose tiles are rectangles of one picture: four 32 x 32
// pieces in a 64 x 64 picture.
Image pieces_atlas() {
  Image img(64, 64);
  img.copy(block_tile(32, rgb(200, 80, 160), 41), 0, 0);
  Image crate(32, 32);
  crate.copy(block_tile(20, rgb(90, 170, 120), 42), 0, 12);
  img.copy(crate, 32, 0);
  img.copy(tree_tile(32, 32, 43), 0, 32);
  Image plate(32, 32);
  plate.copy(floor_tile(16, rgb(230, 230, 90), 44), 0, 16);
  img.copy(plate, 32, 32);
  return img;
}

// ---------------------------------------------------------------------------------------------
// Encoding layer data

std::string base64(const std::vector<uint8_t>& bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    for (int k = 18; k >= 0; k -= 6) out += kAlphabet[(v >> k) & 63];
  }
  if (i + 1 == bytes.size()) {
    const uint32_t v = bytes[i] << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    const uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

std::vector<uint8_t> little_endian(const std::vector<uint32_t>& gids) {
  std::vector<uint8_t> out;
  for (uint32_t g : gids)
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(g >> (8 * k)));
  return out;
}

// zlib (window bits 15) or gzip (window bits 31) at the best compression; gzip's header has no
// name and a zero time, so the output depends on the input alone.
std::vector<uint8_t> deflate_bytes(const std::vector<uint8_t>& in, bool gzip) {
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, gzip ? 31 : 15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2 failed");
  std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(in.size())) + 32);
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate failed");
  return out;
}

std::vector<uint8_t> zstd_bytes(const std::vector<uint8_t>& in) {
  std::vector<uint8_t> out(ZSTD_compressBound(in.size()));
  const size_t n = ZSTD_compress(out.data(), out.size(), in.data(), in.size(), 19);
  if (ZSTD_isError(n)) throw std::runtime_error(std::string("zstd: ") + ZSTD_getErrorName(n));
  out.resize(n);
  return out;
}

enum class Encoding { csv, base64, zlib, gzip, zstd };

// The attributes of <data> for `e`.
std::string data_attributes(Encoding e) {
  switch (e) {
    case Encoding::csv:
      return R"( encoding="csv")";
    case Encoding::base64:
      return R"( encoding="base64")";
    case Encoding::zlib:
      return R"( encoding="base64" compression="zlib")";
    case Encoding::gzip:
      return R"( encoding="base64" compression="gzip")";
    case Encoding::zstd:
      return R"( encoding="base64" compression="zstd")";
  }
  return {};
}

// The text of a <data> or <chunk> element holding `gids` (w per row) in encoding `e`.
std::string encode_cells(const std::vector<uint32_t>& gids, int w, Encoding e, int indent) {
  if (e == Encoding::csv) {
    std::string out = "\n";
    for (size_t i = 0; i < gids.size(); ++i) {
      if (i % static_cast<size_t>(w) == 0) out += std::string(static_cast<size_t>(indent), ' ');
      out += std::to_string(gids[i]);
      if (i + 1 < gids.size()) out += ',';
      if ((i + 1) % static_cast<size_t>(w) == 0) out += '\n';
    }
    return out + std::string(static_cast<size_t>(indent - 1), ' ');
  }
  const std::vector<uint8_t> raw = little_endian(gids);
  const std::string pad(static_cast<size_t>(indent), ' ');
  switch (e) {
    case Encoding::zlib:
      return "\n" + pad + base64(deflate_bytes(raw, false)) + "\n" + pad.substr(1);
    case Encoding::gzip:
      return "\n" + pad + base64(deflate_bytes(raw, true)) + "\n" + pad.substr(1);
    case Encoding::zstd:
      return "\n" + pad + base64(zstd_bytes(raw)) + "\n" + pad.substr(1);
    default:
      return "\n" + pad + base64(raw) + "\n" + pad.substr(1);
  }
}

// ---------------------------------------------------------------------------------------------
// Writing maps

constexpr uint32_t kFlipH = 0x80000000u, kFlipV = 0x40000000u, kFlipD = 0x20000000u;

// The index of cell (x, y) in a layer w cells wide, and an empty layer of w x h cells.
size_t cell(int x, int y, int w) {
  return static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
}
std::vector<uint32_t> empty_cells(int w, int h) {
  return std::vector<uint32_t>(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
}

// GIDs of the tilesets as the maps place them.
constexpr uint32_t kTilesFirst = 1;   // tiles.png / tiles.tsx, 12 tiles
constexpr uint32_t kMarksFirst = 13;  // marks.png, 2 tiles
constexpr uint32_t kPropsFirst = 20;  // props collection, ids 0..7

uint32_t tile(int id) { return kTilesFirst + static_cast<uint32_t>(id); }
uint32_t mark(int id) { return kMarksFirst + static_cast<uint32_t>(id); }
uint32_t prop(int id) { return kPropsFirst + static_cast<uint32_t>(id); }

// The map element's start; `orientation` is its orientation (and stagger) attributes.
std::string map_head(int w, int h, const std::string& extra = {},
                     const std::string& orientation = "orientation=\"isometric\"") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<map version=\"1.8\" tiledversion=\"1.8.2\" " +
         orientation +
         " "
         "renderorder=\"right-down\" width=\"" +
         std::to_string(w) + "\" height=\"" + std::to_string(h) +
         "\" tilewidth=\"32\" tileheight=\"16\"" + extra + ">\n";
}

// The one-image sheet's <tileset> content: properties, and the fire animation on tile 8.
std::string sheet_tileset_body(const std::string& image_source) {
  return " <image source=\"" + image_source +
         "\" width=\"135\" height=\"102\"/>\n"
         " <tile id=\"2\">\n"
         "  <properties>\n"
         "   <property name=\"liquid\" type=\"bool\" value=\"true\"/>\n"
         "  </properties>\n"
         " </tile>\n"
         " <tile id=\"4\" type=\"Wall\">\n"
         "  <properties>\n"
         "   <property name=\"height\" type=\"int\" value=\"2\"/>\n"
         "   <property name=\"wall\" type=\"bool\" value=\"true\"/>\n"
         "  </properties>\n"
         " </tile>\n"
         " <tile id=\"8\">\n"
         "  <properties>\n"
         "   <property name=\"burns\" type=\"float\" value=\"2.5\"/>\n"
         "  </properties>\n"
         "  <animation>\n"
         "   <frame tileid=\"8\" duration=\"100\"/>\n"
         "   <frame tileid=\"9\" duration=\"150\"/>\n"
         "   <frame tileid=\"10\" duration=\"250\"/>\n"
         "  </animation>\n"
         " </tile>\n"
         " <tile id=\"11\">\n"
         "  <properties>\n"
         "   <property name=\"wall\" type=\"bool\" value=\"true\"/>\n"
         "  </properties>\n"
         " </tile>\n";
}

std::string sheet_tileset_attributes() {
  return "name=\"tiles\" tilewidth=\"32\" tileheight=\"32\" spacing=\"1\" margin=\"2\" "
         "tilecount=\"12\" columns=\"4\"";
}

std::string tiles_tsx() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<tileset version=\"1.8\" tiledversion=\"1.8.2\" " +
         sheet_tileset_attributes() + ">\n" + sheet_tileset_body("tiles.png") + "</tileset>\n";
}

std::string marks_tileset(uint32_t firstgid) {
  return " <tileset firstgid=\"" + std::to_string(firstgid) +
         "\" name=\"marks\" tilewidth=\"32\" tileheight=\"16\" tilecount=\"2\" columns=\"2\">\n"
         "  <image source=\"marks.png\" trans=\"ff00ff\" width=\"64\" height=\"16\"/>\n"
         " </tileset>\n";
}

std::string props_tsx() {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<tileset version=\"1.8\" tiledversion=\"1.8.2\" name=\"props\" tilewidth=\"32\" "
      "tileheight=\"48\" tilecount=\"4\" columns=\"0\">\n"
      " <tileoffset x=\"2\" y=\"-4\"/>\n"
      " <grid orientation=\"orthogonal\" width=\"1\" height=\"1\"/>\n";
  for (const Prop& p : props()) {
    out += " <tile id=\"" + std::to_string(p.id) + "\"";
    if (p.id == 1) out += " type=\"Tower\"";
    out += ">\n";
    if (p.id == 1)
      out +=
          "  <properties>\n"
          "   <property name=\"wall\" type=\"bool\" value=\"true\"/>\n"
          "  </properties>\n";
    out += "  <image width=\"" + std::to_string(p.image.width()) + "\" height=\"" +
           std::to_string(p.image.height()) + "\" source=\"props/" + p.file + "\"/>\n";
    out += " </tile>\n";
  }
  return out + "</tileset>\n";
}

struct Layer {
  std::string name;
  std::vector<uint32_t> gids;
  Encoding encoding = Encoding::csv;
  std::string extra;  // attributes: visible, opacity, offsets
  std::string properties;
};

std::string tile_layer(int id, int w, int h, const Layer& l, int indent = 1) {
  const std::string pad(static_cast<size_t>(indent), ' ');
  std::string out = pad + "<layer id=\"" + std::to_string(id) + "\" name=\"" + l.name +
                    "\" width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) + "\"" +
                    l.extra + ">\n";
  out += l.properties;
  out += pad + " <data" + data_attributes(l.encoding) + ">" +
         encode_cells(l.gids, w, l.encoding, indent + 2) + "</data>\n";
  return out + pad + "</layer>\n";
}

// Every type of property a map can hold, on the map itself.
std::string every_property() {
  return " <properties>\n"
         "  <property name=\"title\" value=\"Courtyard &amp; well\"/>\n"
         "  <property name=\"note\">two\nlines</property>\n"
         "  <property name=\"level\" type=\"int\" value=\"-3\"/>\n"
         "  <property name=\"gravity\" type=\"float\" value=\"9.75\"/>\n"
         "  <property name=\"outdoor\" type=\"bool\" value=\"true\"/>\n"
         "  <property name=\"indoor\" type=\"bool\" value=\"false\"/>\n"
         "  <property name=\"fog\" type=\"color\" value=\"#80336699\"/>\n"
         "  <property name=\"music\" type=\"file\" value=\"sets/props/tree.png\"/>\n"
         "  <property name=\"spawn\" type=\"object\" value=\"1\"/>\n"
         "  <property name=\"door\" type=\"class\" propertytype=\"Door\">\n"
         "   <properties>\n"
         "    <property name=\"locked\" type=\"bool\" value=\"true\"/>\n"
         "    <property name=\"key\" value=\"brass\"/>\n"
         "   </properties>\n"
         "  </property>\n"
         " </properties>\n";
}

// sheet.tmx: the one-image tileset embedded, CSV layers, every flip, a background colour and
// every property type.
std::string sheet_map() {
  constexpr int w = 6, h = 6;
  std::vector<uint32_t> ground = empty_cells(w, h), things = empty_cells(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) ground[cell(x, y, w)] = tile((x + 2 * y) % 4);
  // Flips of the violet plate and the brick block, one of each combination along a row.
  const std::array<uint32_t, 8> flips{0,
                                      kFlipH,
                                      kFlipV,
                                      kFlipD,
                                      kFlipH | kFlipV,
                                      kFlipH | kFlipD,
                                      kFlipV | kFlipD,
                                      kFlipH | kFlipV | kFlipD};
  for (int i = 0; i < 6; ++i) ground[cell(1, i, w)] = tile(7) | flips[i];
  ground[cell(4, 5, w)] = tile(7) | flips[6];
  ground[cell(5, 4, w)] = tile(7) | flips[7];
  for (int i = 0; i < 6; ++i)
    things[cell(3, i, w)] = tile(i % 2 ? 5 : 4) | flips[static_cast<size_t>(i)];
  things[cell(5, 2, w)] = tile(11);
  things[cell(5, 5, w)] = tile(4) | flips[7];
  std::string out = map_head(w, h, " backgroundcolor=\"#2a3f55\" nextlayerid=\"3\"");
  out += every_property();
  out += " <tileset firstgid=\"1\" " + sheet_tileset_attributes() + ">\n" +
         sheet_tileset_body("tiles.png") + " </tileset>\n";
  out += tile_layer(1, w, h, {"ground", ground, Encoding::csv, {}, {}});
  out += tile_layer(2, w, h,
                    {"things",
                     things,
                     Encoding::csv,
                     {},
                     "  <properties>\n   <property name=\"solid\" type=\"bool\" "
                     "value=\"true\"/>\n  </properties>\n"});
  return out + "</map>\n";
}

// A 6 x 6 ground layer of the sheet's floors, varied by `seed`.
std::vector<uint32_t> ground_cells(int w, int h, int seed) {
  std::vector<uint32_t> out = empty_cells(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out[cell(x, y, w)] = tile(static_cast<int>(hash3(x, y, seed) % 4));
  return out;
}

// encodings.tmx: one layer per encoding, each holding the cells of one diagonal band, with the
// sheet tileset external and the marks tileset (transparent colour) embedded.
std::string encodings_map() {
  constexpr int w = 6, h = 6;
  const std::array<Encoding, 5> encodings{Encoding::csv, Encoding::base64, Encoding::zlib,
                                          Encoding::gzip, Encoding::zstd};
  const std::array<const char*, 5> names{"csv", "base64", "zlib", "gzip", "zstd"};
  std::string out = map_head(w, h, " nextlayerid=\"7\"");
  out += " <tileset firstgid=\"1\" source=\"tiles.tsx\"/>\n";
  out += marks_tileset(kMarksFirst);
  for (size_t k = 0; k < encodings.size(); ++k) {
    std::vector<uint32_t> cells = empty_cells(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (static_cast<size_t>(x + y) % encodings.size() == k)
          cells[cell(x, y, w)] = tile(static_cast<int>((x + k) % 8));
    out += tile_layer(static_cast<int>(k) + 1, w, h, {names[k], cells, encodings[k], {}, {}});
  }
  std::vector<uint32_t> marks = empty_cells(w, h);
  for (int i = 0; i < w; ++i) marks[cell((i + 1) % w, i, w)] = mark(i % 2);
  out += tile_layer(6, w, h, {"marks", marks, Encoding::zlib, {}, {}});
  return out + "</map>\n";
}

// layers.tmx: visibility, opacity and offsets of layers and of nested groups.
std::string layers_map() {
  constexpr int w = 6, h = 6;
  std::string out = map_head(w, h, " nextlayerid=\"12\"");
  out += " <tileset firstgid=\"1\" source=\"tiles.tsx\"/>\n";
  out += tile_layer(1, w, h, {"ground", ground_cells(w, h, 5), Encoding::zlib, {}, {}});
  auto band = [&](int row, int id) {
    std::vector<uint32_t> cells = empty_cells(w, h);
    for (int x = 0; x < w; ++x) cells[cell(x, row, w)] = tile(id);
    return cells;
  };
  out += tile_layer(2, w, h, {"hidden", band(0, 4), Encoding::csv, " visible=\"0\"", {}});
  out += tile_layer(3, w, h, {"faded", band(1, 4), Encoding::csv, " opacity=\"0.5\"", {}});
  out += tile_layer(4, w, h,
                    {"shifted", band(2, 5), Encoding::gzip, " offsetx=\"8\" offsety=\"-6\"", {}});
  out +=
      " <group id=\"5\" name=\"outer\" opacity=\"0.8\" offsetx=\"4\" offsety=\"2\">\n"
      "  <properties>\n   <property name=\"zone\" value=\"north\"/>\n  </properties>\n";
  out +=
      tile_layer(6, w, h, {"outer_tiles", band(3, 11), Encoding::csv, " opacity=\"0.75\"", {}}, 2);
  out += "  <group id=\"7\" name=\"inner\" opacity=\"0.5\" offsetx=\"-6\" offsety=\"4\">\n";
  out += tile_layer(8, w, h, {"inner_tiles", band(4, 4), Encoding::zstd, {}, {}}, 3);
  out += "  </group>\n </group>\n";
  out += " <group id=\"9\" name=\"closed\" visible=\"0\">\n";
  out += tile_layer(10, w, h, {"closed_tiles", band(5, 5), Encoding::base64, {}, {}}, 2);
  out += " </group>\n";
  return out + "</map>\n";
}

struct Object {
  int id;
  std::string attributes;  // everything but the id
  std::string body;        // children: properties, shapes
};

std::string object_group(int id, const std::string& name, const std::string& extra,
                         const std::vector<Object>& objects) {
  std::string out =
      " <objectgroup id=\"" + std::to_string(id) + "\" name=\"" + name + "\"" + extra + ">\n";
  for (const Object& o : objects) {
    out += "  <object id=\"" + std::to_string(o.id) + "\"" + o.attributes;
    out += o.body.empty() ? "/>\n" : ">\n" + o.body + "  </object>\n";
  }
  return out + " </objectgroup>\n";
}

// A tile object's position for standing on cell (cx, cy): the cell's bottom corner in the
// map's projected space, plus (dx, dy).
std::string at_cell(int cx, int cy, int dx = 0, int dy = 0) {
  return " x=\"" + std::to_string((cx + 1) * kCellH + dx) + "\" y=\"" +
         std::to_string((cy + 1) * kCellH + dy) + "\"";
}

// An image layer showing `source` (with its size), `extra` its attributes beyond id and name.
std::string image_layer(int id, const std::string& name, const std::string& extra,
                        const std::string& source, int w, int h, int indent = 1,
                        const std::string& image_extra = {}) {
  const std::string pad(static_cast<size_t>(indent), ' ');
  return pad + "<imagelayer id=\"" + std::to_string(id) + "\" name=\"" + name + "\"" + extra +
         ">\n" + pad + " <image source=\"" + source + "\"" + image_extra + " width=\"" +
         std::to_string(w) + "\" height=\"" + std::to_string(h) + "\"/>\n" + pad +
         "</imagelayer>\n";
}

// backdrops.tmx: image layers (offsets, opacity, a transparent colour, repeated along x and
// along y, hidden, inside groups) among tile and object layers, and tint colours on every kind
// of layer and on nested groups (a group's tint multiplies its layers', its alpha their
// opacity); a parallax factor, which Tiled's rasterizer leaves out. The tinted pictures are
// opaque or clear: on partly transparent pixels Tiled's tint differs from a colour modulation.
// The pictures' edges lie on whole pixels at scales 0.5, 1 and 2: where an edge falls exactly
// on a pixel's centre, Tiled's rasterizer covers that pixel or not depending on the scale.
std::string backdrops_map() {
  constexpr int w = 6, h = 6;
  std::string out = map_head(w, h, " nextlayerid=\"12\" nextobjectid=\"4\"");
  out += " <tileset firstgid=\"1\" source=\"tiles.tsx\"/>\n";
  out += image_layer(1, "sky", " offsetx=\"-8\" offsety=\"4\" repeatx=\"1\" tintcolor=\"#a0c0ff\"",
                     "sky.png", 40, 24);
  std::vector<uint32_t> ground = ground_cells(w, h, 13);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((x + y) % 4 == 1) {
        ground[cell(x, y, w)] = 0;  // the sky shows through
      } else if (ground[cell(x, y, w)] == tile(2)) {
        ground[cell(x, y, w)] = tile(7);  // no see-through water under the tint
      }
  out += tile_layer(2, w, h, {"ground", ground, Encoding::csv, " tintcolor=\"#ffe0c0\"", {}});
  out += image_layer(3, "decal", " offsetx=\"62\" offsety=\"22\" opacity=\"0.6\"", "marks.png", 64,
                     16, 1, " trans=\"ff00ff\"");
  out += image_layer(4, "hidden_sky", " offsetx=\"20\" offsety=\"40\" visible=\"0\"", "sky.png", 40,
                     24);
  out +=
      " <group id=\"5\" name=\"night\" opacity=\"0.9\" offsetx=\"3\" offsety=\"2\" "
      "tintcolor=\"#8090ff\">\n";
  std::vector<uint32_t> walls = empty_cells(w, h);
  for (int x = 0; x < w; ++x) walls[cell(x, 2, w)] = tile(x % 2 == 0 ? 4 : 5);
  out += tile_layer(6, w, h,
                    {"walls",
                     walls,
                     Encoding::zlib,
                     " tintcolor=\"#ff8080\" parallaxx=\"0.5\" parallaxy=\"2\"",
                     {}},
                    2);
  out += "  <group id=\"7\" name=\"lamp\" offsetx=\"-4\" tintcolor=\"#c0ffff80\">\n";
  out += image_layer(8, "glow", " offsetx=\"151\" offsety=\"-10\" repeaty=\"1\"", "glow.png", 16,
                     20, 3);
  const std::string box = " width=\"32\" height=\"32\"";
  out += "   <objectgroup id=\"9\" name=\"lamps\" tintcolor=\"#80ff80\">\n";
  out +=
      "    <object id=\"1\" gid=\"" + std::to_string(tile(6)) + "\"" + at_cell(1, 4) + box + "/>\n";
  out += "    <object id=\"2\" gid=\"" + std::to_string(tile(4) | kFlipH) + "\"" + at_cell(4, 4) +
         box + "/>\n";
  out += "   </objectgroup>\n";
  out += "  </group>\n </group>\n";
  out += image_layer(10, "frame", " offsetx=\"90\" offsety=\"-12\" opacity=\"0.5\"", "sky.png", 40,
                     24);
  return out + "</map>\n";
}

// objects.tmx: tile objects (flipped, hidden, resized, out of order) and every shape, the
// shapes in a layer of their own.
std::string objects_map() {
  constexpr int w = 6, h = 6;
  std::string out = map_head(w, h, " nextlayerid=\"5\" nextobjectid=\"20\"");
  out += " <tileset firstgid=\"1\" source=\"tiles.tsx\"/>\n";
  out += " <tileset firstgid=\"20\" source=\"sets/props.tsx\"/>\n";
  out += tile_layer(1, w, h, {"ground", ground_cells(w, h, 9), Encoding::csv, {}, {}});
  const std::string box = " width=\"32\" height=\"32\"";
  const std::vector<Object> things{
      // Listed nearest first: the layer draws them from the top of the map down.
      {1,
       " name=\"tower\" type=\"Landmark\" gid=\"" + std::to_string(prop(1)) + "\"" + at_cell(3, 3) +
           " width=\"32\" height=\"48\"",
       "   <properties>\n    <property name=\"floors\" type=\"int\" value=\"3\"/>\n"
       "   </properties>\n"},
      {2,
       " gid=\"" + std::to_string(prop(0)) + "\"" + at_cell(2, 3, 0, -8) +
           " width=\"24\" height=\"40\"",
       {}},
      {3, " gid=\"" + std::to_string(tile(5) | kFlipH) + "\"" + at_cell(0, 1) + box, {}},
      {4, " gid=\"" + std::to_string(tile(4) | kFlipV) + "\"" + at_cell(1, 0) + box, {}},
      {5, " gid=\"" + std::to_string(tile(5) | kFlipH | kFlipV) + "\"" + at_cell(4, 1) + box, {}},
      {6, " gid=\"" + std::to_string(tile(4)) + "\"" + at_cell(0, 4) + box + " visible=\"0\"", {}},
      {7,
       " name=\"big bush\" gid=\"" + std::to_string(prop(4)) + "\"" + at_cell(5, 4) +
           " width=\"32\" height=\"24\"",
       {}},
      {8,
       " gid=\"" + std::to_string(prop(7)) + "\"" + at_cell(2, 5, 4, 0) +
           " width=\"16\" height=\"16\"",
       {}},
  };
  out += object_group(2, "things", {}, things);
  out += object_group(
      3, "moved", " opacity=\"0.6\" offsetx=\"-10\" offsety=\"6\"",
      {{9,
        " gid=\"" + std::to_string(tile(11)) + "\"" + at_cell(5, 1) + " width=\"32\" height=\"32\"",
        {}}});
  const std::vector<Object> shapes{
      {10, " name=\"pen\" type=\"Area\" x=\"16\" y=\"16\" width=\"32\" height=\"16\"",
       "   <properties>\n    <property name=\"owner\" type=\"object\" value=\"1\"/>\n"
       "   </properties>\n"},
      {11, " name=\"pond\" x=\"48\" y=\"48\" width=\"24\" height=\"16\" rotation=\"30\"",
       "   <ellipse/>\n"},
      {12, " name=\"start\" x=\"40\" y=\"24\"", "   <point/>\n"},
      {13, " name=\"field\" x=\"64\" y=\"16\"", "   <polygon points=\"0,0 16,0 24,12 4,20\"/>\n"},
      {14, " name=\"road\" x=\"8\" y=\"80\"", "   <polyline points=\"0,0 32,-8 48,8\"/>\n"},
      {15, " name=\"hidden area\" x=\"0\" y=\"0\" width=\"8\" height=\"8\" visible=\"0\"", {}},
  };
  out += object_group(4, "shapes", " color=\"#ff2020\"", shapes);
  return out + "</map>\n";
}

// props.tmx: the image collection (external, in a subfolder, with a tile offset) on a ground of
// the sheet, tiles taller than a cell and narrower than one.
std::string props_map() {
  constexpr int w = 5, h = 5;
  std::string out = map_head(w, h, " nextlayerid=\"3\"");
  out += " <tileset firstgid=\"1\" source=\"tiles.tsx\"/>\n";
  out += " <tileset firstgid=\"20\" source=\"sets/props.tsx\"/>\n";
  out += tile_layer(1, w, h, {"ground", ground_cells(w, h, 21), Encoding::base64, {}, {}});
  std::vector<uint32_t> cells = empty_cells(w, h);
  const std::array<uint32_t, 4> ids{prop(0), prop(1), prop(4), prop(7)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((x + y) % 2 == 0) cells[cell(x, y, w)] = ids[(x + 3 * y) % 4];
  cells[cell(0, 1, w)] = prop(0) | kFlipH;
  cells[cell(2, 3, w)] = prop(1) | kFlipV;
  out += tile_layer(2, w, h, {"props", cells, Encoding::zlib, {}, {}});
  return out + "</map>\n";
}

// turned.tmx: tile objects turned about their position by any angle, clockwise: quarter, eighth
// and odd turns, a fraction of a degree, turns both ways and beyond a whole one, mirrored
// pictures, and objects stretched to sizes other than their tile's (wider than tall and the
// other way); one layer offset and faded, whose objects turn about their moved position.
std::string turned_map() {
  constexpr int w = 8, h = 8;
  std::string out = map_head(w, h, " nextlayerid=\"4\" nextobjectid=\"20\"");
  out += " <tileset firstgid=\"1\" source=\"tiles.tsx\"/>\n";
  out += " <tileset firstgid=\"20\" source=\"sets/props.tsx\"/>\n";
  // The sheet again, its objects placed by their centre: they still turn about their position.
  out += " <tileset firstgid=\"40\" " + sheet_tileset_attributes() +
         " objectalignment=\"center\">\n  <image source=\"tiles.png\" width=\"135\" "
         "height=\"102\"/>\n </tileset>\n";
  out += tile_layer(1, w, h, {"ground", ground_cells(w, h, 37), Encoding::csv, {}, {}});
  const auto turned = [](uint32_t gid, int cx, int cy, int ow, int oh, const std::string& degrees,
                         int dx = 0, int dy = 0) {
    return " gid=\"" + std::to_string(gid) + "\"" + at_cell(cx, cy, dx, dy) + " width=\"" +
           std::to_string(ow) + "\" height=\"" + std::to_string(oh) + "\" rotation=\"" + degrees +
           "\"";
  };
  const std::vector<Object> things{
      {1, " name=\"leaning tree\"" + turned(prop(0), 1, 1, 24, 40, "30"), {}},
      {2, turned(tile(4), 3, 0, 32, 32, "90"), {}},
      {3, turned(tile(5) | kFlipH, 5, 1, 40, 24, "135"), {}},
      {4, " name=\"tower\"" + turned(prop(1), 1, 4, 32, 56, "-45"), {}},
      {5, turned(tile(11) | kFlipV, 4, 4, 48, 28, "12.75"), {}},
      {6, turned(tile(6) | kFlipH | kFlipV, 6, 3, 32, 32, "200.5"), {}},
      {7, turned(prop(4), 3, 6, 16, 24, "-137.25", 3, -2), {}},
      {8, turned(tile(4), 6, 6, 24, 40, "450"), {}},
      {9, turned(prop(7), 7, 5, 16, 16, "0.4"), {}},
      {10, turned(tile(1), 0, 7, 32, 32, "270"), {}},
      {13, turned(40 + 7, 4, 6, 32, 24, "60"), {}},
      {14, turned((40 + 11) | kFlipH, 2, 5, 24, 32, "-30"), {}},
  };
  out += object_group(2, "turned", {}, things);
  out += object_group(3, "moved", " opacity=\"0.7\" offsetx=\"-6\" offsety=\"10\"",
                      {{11, turned(tile(5) | kFlipV, 6, 0, 32, 32, "-60.5"), {}},
                       {12, turned(prop(0) | kFlipH, 2, 3, 24, 40, "315"), {}}});
  return out + "</map>\n";
}

// sorted.tmx: a tile layer and an object layer drawn in depth order (boolean property
// "sorted"): a brick wall along row 3 whose bricks Tiled draws under the tower standing
// behind them, a crate, a tree in front of the wall, and a layer above them all.
std::string sorted_map() {
  constexpr int w = 6, h = 6;
  const std::string sorted =
      "  <properties>\n"
      "   <property name=\"sorted\" type=\"bool\" value=\"true\"/>\n"
      "  </properties>\n";
  std::string out = map_head(w, h, " nextlayerid=\"5\" nextobjectid=\"5\"");
  out += " <tileset firstgid=\"1\" source=\"tiles.tsx\"/>\n";
  out += " <tileset firstgid=\"20\" source=\"sets/props.tsx\"/>\n";
  std::vector<uint32_t> ground = empty_cells(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) ground[cell(x, y, w)] = tile((x + y) % 2 == 0 ? 0 : 3);
  out += tile_layer(1, w, h, {"ground", ground, Encoding::csv, {}, {}});
  std::vector<uint32_t> walls = empty_cells(w, h);
  for (int x = 1; x < 5; ++x) walls[cell(x, 3, w)] = tile(4);
  walls[cell(4, 1, w)] = tile(5);
  out += tile_layer(2, w, h, {"walls", walls, Encoding::csv, {}, sorted});
  out += " <objectgroup id=\"3\" name=\"things\">\n" + sorted;
  out += "  <object id=\"3\" name=\"tower\" gid=\"" + std::to_string(prop(1)) + "\"" +
         at_cell(2, 2) + " width=\"32\" height=\"48\"/>\n";
  out += "  <object id=\"4\" name=\"tree\" gid=\"" + std::to_string(prop(0)) + "\"" +
         at_cell(4, 4) + " width=\"24\" height=\"40\"/>\n";
  out += " </objectgroup>\n";
  std::vector<uint32_t> above = empty_cells(w, h);
  above[cell(5, 5, w)] = tile(7);
  out += tile_layer(4, w, h, {"above", above, Encoding::csv, {}, {}});
  return out + "</map>\n";
}

// anim.tmx: the sheet's fire animation on cells and on a tile object; above them, on a few
// cells, a blink of two frames of 50 ms from a tileset of its own (the ends of frames are where
// renderers part ways: Tiled still shows a frame at the very end of its duration).
std::string anim_map() {
  constexpr int w = 4, h = 4;
  constexpr uint32_t kBlinkFirst = kTilesFirst + 12;
  std::string out = map_head(w, h, " nextlayerid=\"4\" nextobjectid=\"2\"");
  out += " <tileset firstgid=\"1\" source=\"tiles.tsx\"/>\n";
  out += " <tileset firstgid=\"" + std::to_string(kBlinkFirst) +
         "\" name=\"blink\" "
         "tilewidth=\"32\" tileheight=\"32\" spacing=\"1\" margin=\"2\" tilecount=\"12\" "
         "columns=\"4\">\n"
         "  <image source=\"tiles.png\" width=\"135\" height=\"102\"/>\n"
         "  <tile id=\"2\">\n"
         "   <animation>\n"
         "    <frame tileid=\"2\" duration=\"50\"/>\n"
         "    <frame tileid=\"6\" duration=\"50\"/>\n"
         "   </animation>\n"
         "  </tile>\n"
         " </tileset>\n";
  std::vector<uint32_t> cells = empty_cells(w, h);
  for (int i = 0; i < w * h; ++i) cells[static_cast<size_t>(i)] = i % 3 == 0 ? tile(1) : tile(8);
  cells[5] = tile(8) | kFlipH;
  out += tile_layer(1, w, h, {"fire", cells, Encoding::csv, {}, {}});
  out += object_group(2, "flames", {},
                      {{1,
                        " gid=\"" + std::to_string(tile(8)) + "\"" + at_cell(1, 2, 0, -8) +
                            " width=\"32\" height=\"32\"",
                        {}}});
  std::vector<uint32_t> blink = empty_cells(w, h);
  for (const auto& [x, y] : {std::pair{0, 3}, std::pair{3, 0}, std::pair{3, 3}, std::pair{2, 1}}) {
    blink[cell(x, y, w)] = kBlinkFirst + 2;
  }
  out += tile_layer(3, w, h, {"blink", blink, Encoding::csv, {}, {}});
  return out + "</map>\n";
}

// infinite.tmx: chunks of 4 x 4 at negative and positive positions, in CSV and zlib, and one
// chunk of empty cells far away. Tiled frames the 16 x 16 blocks of cells that hold a tile: here
// the two from (-16, 0) and (0, 0); the empty chunk frames nothing.
std::string infinite_map(const std::string& orientation = "orientation=\"isometric\"") {
  std::string out = map_head(8, 8, " infinite=\"1\" nextlayerid=\"3\"", orientation);
  out += " <editorsettings>\n  <chunksize width=\"4\" height=\"4\"/>\n </editorsettings>\n";
  out += " <tileset firstgid=\"1\" source=\"tiles.tsx\"/>\n";
  enum class Fill { full, sparse, none };
  struct Chunk {
    int x, y;
    Fill fill;
  };
  auto chunk_cells = [](Chunk c, int seed) {
    std::vector<uint32_t> cells(16, 0);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        const uint32_t h = hash3(c.x + x, c.y + y, seed);
        if (c.fill == Fill::full) cells[cell(x, y, 4)] = tile(static_cast<int>(h % 4));
        if (c.fill == Fill::sparse && (x + y) % 3 == 0)
          cells[cell(x, y, 4)] = tile(4 + static_cast<int>(h % 2));
      }
    return cells;
  };
  auto layer = [&](int id, const std::string& name, Encoding e, const std::vector<Chunk>& chunks) {
    std::string s = " <layer id=\"" + std::to_string(id) + "\" name=\"" + name +
                    "\" width=\"8\" height=\"8\">\n  <data" + data_attributes(e) + ">\n";
    for (Chunk c : chunks)
      s += "   <chunk x=\"" + std::to_string(c.x) + "\" y=\"" + std::to_string(c.y) +
           "\" width=\"4\" height=\"4\">" + encode_cells(chunk_cells(c, 61 + id), 4, e, 4) +
           "</chunk>\n";
    return s + "  </data>\n </layer>\n";
  };
  const Fill full = Fill::full, sparse = Fill::sparse;
  out += layer(1, "ground", Encoding::csv,
               {{-4, 0, full},
                {-8, 4, full},
                {-12, 8, full},
                {-16, 12, full},
                {-16, 0, full},
                {-4, 12, full},
                {40, -40, Fill::none}});
  out += layer(2, "blocks", Encoding::zlib,
               {{-4, 0, sparse}, {-12, 8, sparse}, {-16, 0, sparse}, {0, 4, full}});
  return out + "</map>\n";
}

// The orientation attributes of a staggered map along `axis` ("x" or "y") with the `index`
// ("odd" or "even") rows or columns shifted.
std::string staggered(const std::string& axis, const std::string& index) {
  return "orientation=\"staggered\" staggeraxis=\"" + axis + "\" staggerindex=\"" + index + "\"";
}

// The bottom-left corner of layer cell (cx, cy)'s box on a staggered map of 32 x 16 cells, in
// map pixels (a staggered map's object space): where a tile object standing on it is placed.
std::string at_staggered_cell(bool columns, bool even, int cx, int cy, int dx = 0, int dy = 0) {
  const int shifted = (((columns ? cx : cy) & 1) != 0) != even ? 1 : 0;
  const int x = columns ? cx * kCellW / 2 : cx * kCellW + shifted * kCellW / 2;
  const int y = columns ? cy * kCellH + shifted * kCellH / 2 + kCellH : cy * kCellH / 2 + kCellH;
  return " x=\"" + std::to_string(x + dx) + "\" y=\"" + std::to_string(y + dy) + "\"";
}

// A staggered w x h map along `axis` with the `index` rows or columns shifted: a zlib ground,
// blocks taller than a cell (flipped) and the props collection (a tile offset, pictures taller
// and narrower than a cell) on a CSV layer, a shifted half-transparent layer of blocks, and tile
// objects (resized, flipped, hidden) anchored at their bottom-left corners.
// With `odd_cells`, the map's cells are 33 x 17, which Tiled draws as 32 x 16 on such a map.
std::string staggered_map(const std::string& axis, const std::string& index, int w, int h,
                          bool odd_cells = false) {
  const bool columns = axis == "x";
  const bool even = index == "even";
  std::string out = map_head(w, h, " nextlayerid=\"5\" nextobjectid=\"6\"", staggered(axis, index));
  if (odd_cells) {
    const std::string cells = "tilewidth=\"32\" tileheight=\"16\"";
    out.replace(out.find(cells), cells.size(), "tilewidth=\"33\" tileheight=\"17\"");
  }
  out += " <tileset firstgid=\"1\" source=\"tiles.tsx\"/>\n";
  out += " <tileset firstgid=\"20\" source=\"sets/props.tsx\"/>\n";
  out += tile_layer(1, w, h, {"ground", ground_cells(w, h, 71), Encoding::zlib, {}, {}});
  std::vector<uint32_t> things = empty_cells(w, h), raised = empty_cells(w, h);
  const std::array<uint32_t, 6> kinds{tile(4),          prop(1),           tile(5) | kFlipH,
                                      prop(0) | kFlipH, tile(11) | kFlipV, prop(4)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t hv = hash3(x, y, 73);
      if (hv % 3 == 0) things[cell(x, y, w)] = kinds[(hv / 3) % kinds.size()];
      if ((x + 2 * y) % 5 == 1) raised[cell(x, y, w)] = tile(7 + static_cast<int>(hv % 2) * 4);
    }
  // A whole row of blocks: on staggered columns the shifted ones' tops lie over the others.
  for (int x = 0; x < w; ++x) things[cell(x, 2, w)] = tile(x % 3 == 0 ? 11 : 4);
  out += tile_layer(2, w, h, {"things", things, Encoding::csv, {}, {}});
  out += tile_layer(
      3, w, h,
      {"raised", raised, Encoding::base64, " opacity=\"0.7\" offsetx=\"5\" offsety=\"-6\"", {}});
  const std::vector<Object> objects{
      {1,
       " name=\"tower\" gid=\"" + std::to_string(prop(1)) + "\"" +
           at_staggered_cell(columns, even, 1, h - 2) + " width=\"32\" height=\"48\"",
       {}},
      {2,
       " gid=\"" + std::to_string(tile(5) | kFlipH | kFlipV) + "\"" +
           at_staggered_cell(columns, even, w - 2, 1, 4, -2) + " width=\"32\" height=\"32\"",
       {}},
      {5,
       " gid=\"" + std::to_string(prop(0)) + "\"" + at_staggered_cell(columns, even, w - 1, h - 1) +
           " width=\"24\" height=\"40\"",
       {}},
      {3,
       " gid=\"" + std::to_string(prop(7)) + "\"" + at_staggered_cell(columns, even, 2, 2) +
           " width=\"16\" height=\"16\"",
       {}},
      {4,
       " gid=\"" + std::to_string(tile(4)) + "\"" + at_staggered_cell(columns, even, 0, 0) +
           " width=\"32\" height=\"32\" visible=\"0\"",
       {}},
  };
  out += object_group(4, "objects", {}, objects);
  return out + "</map>\n";
}

// The "pieces" collection: tiles 0..3 are quarters of atlas.png (x/y/width/height), tile 4 a
// whole picture.
std::string pieces_tileset(bool cropped) {
  std::string out =
      " <tileset firstgid=\"1\" name=\"pieces\" tilewidth=\"32\" tileheight=\"40\" "
      "tilecount=\"5\" columns=\"0\">\n"
      "  <grid orientation=\"orthogonal\" width=\"1\" height=\"1\"/>\n";
  for (int i = 0; i < 4; ++i) {
    const int x = (i % 2) * 32, y = (i / 2) * 32;
    out += "  <tile id=\"" + std::to_string(i) + "\"";
    if (cropped) {
      out += ">\n   <image width=\"32\" height=\"32\" source=\"pieces/piece" + std::to_string(i) +
             ".png\"/>\n";
    } else {
      out += " x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
             "\" width=\"32\" height=\"32\">\n"
             "   <image width=\"64\" height=\"64\" source=\"pieces/atlas.png\"/>\n";
    }
    out += "  </tile>\n";
  }
  out +=
      "  <tile id=\"4\">\n   <image width=\"24\" height=\"40\" source=\"sets/props/tree.png\"/>\n"
      "  </tile>\n </tileset>\n";
  return out;
}

std::vector<uint32_t> pieces_cells() {
  std::vector<uint32_t> cells(16, 0);
  for (int i = 0; i < 16; ++i) cells[static_cast<size_t>(i)] = 1 + static_cast<uint32_t>(i % 5);
  cells[6] |= kFlipH;
  return cells;
}

// pieces.tmx and its twin pieces_whole.tmx, which draws the same with each piece cut into a
// picture of its own (for renderers that read no sub-rectangles).
std::string pieces_map(bool cropped) {
  std::string out = map_head(4, 4, " nextlayerid=\"2\"");
  out += pieces_tileset(cropped);
  out += tile_layer(1, 4, 4, {"pieces", pieces_cells(), Encoding::csv, {}, {}});
  return out + "</map>\n";
}

// pieces.tmj: pieces.tmx in JSON.
std::string pieces_json() {
  std::string tiles;
  for (int i = 0; i < 4; ++i)
    tiles += "     {\"id\": " + std::to_string(i) +
             ", \"image\": \"pieces/atlas.png\", \"imagewidth\": 64, \"imageheight\": 64, "
             "\"x\": " +
             std::to_string((i % 2) * 32) + ", \"y\": " + std::to_string((i / 2) * 32) +
             ", \"width\": 32, \"height\": 32},\n";
  tiles +=
      "     {\"id\": 4, \"image\": \"sets/props/tree.png\", \"imagewidth\": 24, "
      "\"imageheight\": 40}\n";
  std::string data;
  for (uint32_t g : pieces_cells()) data += (data.empty() ? "" : ", ") + std::to_string(g);
  return "{\n \"type\": \"map\", \"version\": \"1.8\", \"tiledversion\": \"1.8.2\",\n"
         " \"orientation\": \"isometric\", \"renderorder\": \"right-down\",\n"
         " \"width\": 4, \"height\": 4, \"tilewidth\": 32, \"tileheight\": 16,\n"
         " \"infinite\": false, \"nextlayerid\": 2, \"nextobjectid\": 1,\n"
         " \"layers\": [\n"
         "  {\"id\": 1, \"name\": \"pieces\", \"type\": \"tilelayer\", \"width\": 4, "
         "\"height\": 4,\n"
         "   \"x\": 0, \"y\": 0, \"opacity\": 1, \"visible\": true,\n"
         "   \"data\": [" +
         data +
         "]}\n"
         " ],\n"
         " \"tilesets\": [\n"
         "  {\"firstgid\": 1, \"name\": \"pieces\", \"tilewidth\": 32, \"tileheight\": 40,\n"
         "   \"tilecount\": 5, \"columns\": 0, \"margin\": 0, \"spacing\": 0,\n"
         "   \"grid\": {\"orientation\": \"orthogonal\", \"width\": 1, \"height\": 1},\n"
         "   \"tiles\": [\n" +
         tiles + "   ]}\n ]\n}\n";
}

void write_maps(const fs::path& dir) {
  save_png(sheet_image(), dir / "tiles.png");
  save_png(marks_image(), dir / "marks.png", true);
  save_png(backdrop(40, 24, rgb(90, 140, 220), 51), dir / "sky.png");
  save_png(backdrop(16, 20, rgb(250, 220, 120), 52), dir / "glow.png");
  for (const Prop& p : props()) save_png(p.image, dir / "sets" / "props" / p.file);
  const Image atlas = pieces_atlas();
  save_png(atlas, dir / "pieces" / "atlas.png");
  for (int i = 0; i < 4; ++i)
    save_png(atlas.crop((i % 2) * 32, (i / 2) * 32, 32, 32),
             dir / "pieces" / ("piece" + std::to_string(i) + ".png"));

  write_text(dir / "tiles.tsx", tiles_tsx());
  // In a subfolder of its own, so that its pictures are found relative to the tileset.
  write_text(dir / "sets" / "props.tsx", props_tsx());

  write_text(dir / "sheet.tmx", sheet_map());
  write_text(dir / "encodings.tmx", encodings_map());
  write_text(dir / "layers.tmx", layers_map());
  write_text(dir / "objects.tmx", objects_map());
  write_text(dir / "props.tmx", props_map());
  write_text(dir / "anim.tmx", anim_map());
  write_text(dir / "sorted.tmx", sorted_map());
  write_text(dir / "turned.tmx", turned_map());
  write_text(dir / "infinite.tmx", infinite_map());
  write_text(dir / "stagger_rows_odd.tmx", staggered_map("y", "odd", 7, 8));
  write_text(dir / "stagger_rows_even.tmx", staggered_map("y", "even", 6, 5, true));
  write_text(dir / "stagger_columns_odd.tmx", staggered_map("x", "odd", 5, 6));
  write_text(dir / "stagger_columns_even.tmx", staggered_map("x", "even", 6, 7));
  write_text(dir / "stagger_infinite.tmx", infinite_map(staggered("x", "even")));
  write_text(dir / "pieces.tmx", pieces_map(false));
  write_text(dir / "pieces_whole.tmx", pieces_map(true));
  write_text(dir / "pieces.tmj", pieces_json());
  write_text(dir / "backdrops.tmx", backdrops_map());
}

// ---------------------------------------------------------------------------------------------
// The grid explorer's course

// The value of attribute `name` in the XML element text `element` (no entities, double quotes).
std::string attribute(const std::string& element, const std::string& name) {
  const std::string key = " " + name + "=\"";
  const size_t at = element.find(key);
  if (at == std::string::npos) throw std::runtime_error("atlas entry without " + name);
  const size_t from = at + key.size();
  return element.substr(from, element.find('"', from) - from);
}

// The course, row 0 first: '.' floor, '#' wall.
constexpr std::array<const char*, 5> kCourse{
    "...#...", "...#...", "...#.#.", ".#...#.", ".....#.",
};

// course.tmx: a 7 x 5 map of 132 x 66 cells whose two tiles are the floor and the wall of the
// demo's sheet, cut out of it by their atlas rectangles. Each tile names its sheet tile
// ("sheet_tile"); the wall says so ("wall").
std::string course_map(const fs::path& source_dir) {
  const fs::path atlas_path = source_dir / "assets" / "tiles" / "landscapeTiles_sheet.xml";
  std::ifstream in(atlas_path);
  const std::string atlas((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (atlas.empty()) throw std::runtime_error(atlas_path.string() + ": cannot read");
  struct CourseTile {
    const char* name;
    bool wall;
  };
  const std::array<CourseTile, 2> tiles{
      {{"landscapeTiles_067", false}, {"landscapeTiles_066", true}}};
  const int w = static_cast<int>(std::string(kCourse[0]).size());
  const int h = static_cast<int>(kCourse.size());
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<map version=\"1.8\" tiledversion=\"1.8.2\" orientation=\"isometric\" "
      "renderorder=\"right-down\" width=\"" +
      std::to_string(w) + "\" height=\"" + std::to_string(h) +
      "\" tilewidth=\"132\" tileheight=\"66\" infinite=\"0\" nextlayerid=\"2\" "
      "nextobjectid=\"1\">\n"
      " <tileset firstgid=\"1\" name=\"course\" tilewidth=\"132\" tileheight=\"165\" "
      "tilecount=\"2\" columns=\"0\">\n"
      "  <grid orientation=\"orthogonal\" width=\"1\" height=\"1\"/>\n";
  for (size_t i = 0; i < tiles.size(); ++i) {
    const size_t at = atlas.find(std::string("<SubTexture name=\"") + tiles[i].name + ".png\"");
    if (at == std::string::npos)
      throw std::runtime_error(atlas_path.string() + ": no tile " + tiles[i].name);
    const std::string e = atlas.substr(at, atlas.find("/>", at) - at);
    out += "  <tile id=\"" + std::to_string(i) + "\" x=\"" + attribute(e, "x") + "\" y=\"" +
           attribute(e, "y") + "\" width=\"" + attribute(e, "width") + "\" height=\"" +
           attribute(e, "height") + "\">\n   <properties>\n";
    out += std::string("    <property name=\"sheet_tile\" value=\"") + tiles[i].name + "\"/>\n";
    out += std::string("    <property name=\"wall\" type=\"bool\" value=\"") +
           (tiles[i].wall ? "true" : "false") + "\"/>\n";
    out +=
        "   </properties>\n"
        "   <image width=\"400\" height=\"266\" "
        "source=\"../../assets/tiles/landscapeTiles_sheet.png\"/>\n"
        "  </tile>\n";
  }
  out += " </tileset>\n <layer id=\"1\" name=\"course\" width=\"" + std::to_string(w) +
         "\" height=\"" + std::to_string(h) + "\">\n  <data encoding=\"csv\">\n";
  for (int y = 0; y < h; ++y) {
    out += "   ";
    for (int x = 0; x < w; ++x) {
      out += kCourse[static_cast<size_t>(y)][x] == '#' ? "2" : "1";
      if (x + 1 < w || y + 1 < h) out += ",";
    }
    out += "\n";
  }
  return out + "  </data>\n </layer>\n</map>\n";
}

// ---------------------------------------------------------------------------------------------
// The walkabout example's map

// The walkabout map, row 0 first. Ground: '.' grass, ',' darker grass, '~' mud (cost 4), '='
// stone path. Walls (the sorted layer "walls", on grass): '#'. Props (tile objects in the sorted
// layer "props", on grass): 'T' tree and 'c' crate (both walls), 'b' bush. 'K' is grass where
// the knight starts (the point object "knight"), 'V' grass where a villager starts (point objects
// "villager"). The box of walls at the right holds cells that cannot be reached.
constexpr std::array<const char*, 24> kWalkabout{
    "........................", "..............T......b..", "..######.............~~.",
    "..#,,,,#...====......~~.", "..#,,......=..=.........", "..######...=..=....T....",
    "...........====.........", "..T..........=....#####.", "......~~.....=....#,,,#.",
    "......~~~....=.V..#,#,#.", "......~~.....=....#,,,#.", ".............=....#####.",
    "..b........K.=..........", "........###..=...c......", "........#....=..........",
    ".......V#....=....T.....", ".....T.......=..........", "............V=.....~~~..",
    "...######....=.....~~~..", "........#....=..........", "..b.....#....=......b...",
    "........#....=..........", ".............=..........", "........................",
};

// The walkabout tileset: 64 x 96 tiles (a 64 x 32 cell's diamond in the last 32 rows), 4 to a
// row: 0 grass, 1 darker grass, 2 mud, 3 stone path, 4 wall, 5 tree, 6 bush, 7 crate.
constexpr int kWalkCellW = 64, kWalkCellH = 32, kWalkTileH = 96;

// Whether the centre of pixel (x, y) lies inside the diamond w x w/2 whose centre is (cx, cy):
// diamonds laid on the grid this way cover every pixel once.
bool in_walk_diamond(int x, int y, double cx, double cy, double w) {
  return std::abs(x + 0.5 - cx) / (w / 2) + std::abs(y + 0.5 - cy) / (w / 4) < 1;
}

// A box whose bottom diamond (w wide) has its centre at (cx, cy) and whose top face is `height`
// pixels above it: top face lit, left side lighter than the right, noise by 2 x 2 blocks.
void walk_box(Image& img, double cx, double cy, double w, int height, Px base, uint32_t seed) {
  for (int y = 0; y < img.height(); ++y) {
    for (int x = 0; x < img.width(); ++x) {
      const bool top = in_walk_diamond(x, y, cx, cy - height, w);
      bool side = false;
      for (int h = 0; h <= height && !side; ++h) side = in_walk_diamond(x, y, cx, cy - h, w);
      if (!top && !side) continue;
      const double light = top ? 1.0 : (x + 0.5 < cx ? 0.75 : 0.5);
      const double band = (!top && (y / 2) % 6 == 0) ? 0.8 : 1.0;
      img.at(x, y) = textured(shade(base, light * band), x / 2, y / 2, seed + (top ? 0 : 1));
    }
  }
}

Image walk_floor(Px base, uint32_t seed) {
  Image img(kWalkCellW, kWalkTileH);
  for (int y = 0; y < kWalkTileH; ++y)
    for (int x = 0; x < kWalkCellW; ++x)
      if (in_walk_diamond(x, y, kWalkCellW / 2.0, kWalkTileH - kWalkCellH / 2.0, kWalkCellW))
        img.at(x, y) = textured(base, x / 2, y / 2, seed);
  return img;
}

Image walk_tree(uint32_t seed) {
  Image img(kWalkCellW, kWalkTileH);
  const double r = 22, crown_x = 32, crown_y = 36;
  for (int y = 0; y < kWalkTileH; ++y) {
    for (int x = 0; x < kWalkCellW; ++x) {
      const double dx = x + 0.5 - crown_x, dy = y + 0.5 - crown_y;
      if (dx * dx + dy * dy <= r * r) {
        const bool lit = dx + dy < -8;
        img.at(x, y) = textured(lit ? rgb(110, 190, 80) : rgb(35, 120, 45), x / 2, y / 2, seed);
      } else if (std::abs(dx) <= 3.5 && y + 0.5 > crown_y && y < kWalkTileH - kWalkCellH / 2 + 2) {
        img.at(x, y) = textured(rgb(115, 75, 40), x / 2, y / 2, seed + 2);
      }
    }
  }
  return img;
}

Image walk_bush(uint32_t seed) {
  Image img(kWalkCellW, kWalkTileH);
  const double cx = 32, cy = kWalkTileH - kWalkCellH / 2.0 - 8, rx = 20, ry = 13;
  for (int y = 0; y < kWalkTileH; ++y) {
    for (int x = 0; x < kWalkCellW; ++x) {
      const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
      if (dx * dx + dy * dy > 1) continue;
      img.at(x, y) = textured(shade(rgb(60, 150, 60), dx + dy > 0 ? 0.7 : 1.0), x / 2, y / 2, seed);
    }
  }
  return img;
}

std::vector<Image> walk_tiles() {
  std::vector<Image> tiles{walk_floor(rgb(90, 160, 70), 501), walk_floor(rgb(70, 135, 60), 502),
                           walk_floor(rgb(120, 90, 55), 503), walk_floor(rgb(165, 160, 150), 504)};
  Image wall(kWalkCellW, kWalkTileH);
  walk_box(wall, kWalkCellW / 2.0, kWalkTileH - kWalkCellH / 2.0, kWalkCellW, 56, rgb(175, 110, 95),
           505);
  tiles.push_back(wall);
  tiles.push_back(walk_tree(506));
  tiles.push_back(walk_bush(507));
  Image crate(kWalkCellW, kWalkTileH);
  walk_box(crate, kWalkCellW / 2.0, kWalkTileH - kWalkCellH / 2.0, 36, 22, rgb(185, 140, 70), 508);
  tiles.push_back(crate);
  return tiles;
}

Image walk_sheet() {
  const std::vector<Image> tiles = walk_tiles();
  Image sheet(4 * kWalkCellW, 2 * kWalkTileH);
  for (size_t i = 0; i < tiles.size(); ++i)
    sheet.copy(tiles[i], static_cast<int>(i % 4) * kWalkCellW,
               static_cast<int>(i / 4) * kWalkTileH);
  return sheet;
}

// The centre of cell (cx, cy) in the map's projected object space.
std::string walk_cell_centre(int cx, int cy) {
  return "x=\"" + std::to_string(cx * kWalkCellH + kWalkCellH / 2) + "\" y=\"" +
         std::to_string(cy * kWalkCellH + kWalkCellH / 2) + "\"";
}

// The map both games play on: an isometric map of w x h cells of tile_w x tile_h with the
// tilesets `tilesets` (their XML), a ground layer, a sorted layer of walls, a sorted object layer
// of props and an object layer of markers (the layers' CSV rows and objects as given).
std::string game_map(int w, int h, int tile_w, int tile_h, int next_object,
                     const std::string& tilesets, const std::string& ground,
                     const std::string& walls, const std::string& props,
                     const std::string& markers) {
  const std::string sorted =
      "  <properties>\n   <property name=\"sorted\" type=\"bool\" value=\"true\"/>\n"
      "  </properties>\n";
  const std::string size =
      "width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) + "\"";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<map version=\"1.8\" tiledversion=\"1.8.2\" orientation=\"isometric\" "
         "renderorder=\"right-down\" " +
         size + " tilewidth=\"" + std::to_string(tile_w) + "\" tileheight=\"" +
         std::to_string(tile_h) + "\" infinite=\"0\" nextlayerid=\"5\" nextobjectid=\"" +
         std::to_string(next_object) + "\">\n" + tilesets + " <layer id=\"1\" name=\"ground\" " +
         size + ">\n  <data encoding=\"csv\">\n" + ground +
         "  </data>\n </layer>\n"
         " <layer id=\"2\" name=\"walls\" " +
         size + ">\n" + sorted + "  <data encoding=\"csv\">\n" + walls +
         "  </data>\n </layer>\n"
         " <objectgroup id=\"3\" name=\"props\">\n" +
         sorted + props +
         " </objectgroup>\n"
         " <objectgroup id=\"4\" name=\"markers\">\n" +
         markers + " </objectgroup>\n</map>\n";
}

// walkabout.tmx: a 24 x 24 map of 64 x 32 cells drawn from walkabout.png: the ground, a sorted
// layer of walls, a sorted object layer of props standing on their cells' centres, and the
// knight's start point.
std::string walkabout_map() {
  const int w = static_cast<int>(std::string(kWalkabout[0]).size());
  const int h = static_cast<int>(kWalkabout.size());
  const auto tile_props = [](int id, const std::string& props) {
    return "  <tile id=\"" + std::to_string(id) + "\">\n   <properties>\n" + props +
           "   </properties>\n  </tile>\n";
  };
  const std::string wall = "    <property name=\"wall\" type=\"bool\" value=\"true\"/>\n";
  std::string ground, walls, props, start;
  std::vector<std::pair<int, int>> villagers;
  int next_object = 1;
  for (int y = 0; y < h; ++y) {
    ground += "   ";
    walls += "   ";
    for (int x = 0; x < w; ++x) {
      const char c = kWalkabout[static_cast<size_t>(y)][x];
      const int floor = c == ',' ? 2 : c == '~' ? 3 : c == '=' ? 4 : 1;
      const bool last = x + 1 == w && y + 1 == h;
      ground += std::to_string(floor) + (last ? "" : ",");
      walls += std::string(c == '#' ? "5" : "0") + (last ? "" : ",");
      const int prop = c == 'T' ? 6 : c == 'b' ? 7 : c == 'c' ? 8 : 0;
      if (prop) {
        props += "  <object id=\"" + std::to_string(next_object++) + "\" gid=\"" +
                 std::to_string(prop) + "\" " + walk_cell_centre(x, y) +
                 " width=\"64\" height=\"96\"/>\n";
      }
      if (c == 'K') {
        start = "  <object id=\"@\" name=\"knight\" " + walk_cell_centre(x, y) +
                ">\n   <point/>\n  </object>\n";
      }
      if (c == 'V') villagers.emplace_back(x, y);
    }
    ground += "\n";
    walls += "\n";
  }
  start.replace(start.find('@'), 1, std::to_string(next_object++));
  for (const auto& [x, y] : villagers) {
    start += "  <object id=\"" + std::to_string(next_object++) + "\" name=\"villager\" " +
             walk_cell_centre(x, y) + ">\n   <point/>\n  </object>\n";
  }
  return game_map(w, h, 64, 32, next_object,
                  " <tileset firstgid=\"1\" name=\"walkabout\" tilewidth=\"64\" "
                  "tileheight=\"96\" tilecount=\"8\" columns=\"4\">\n"
                  "  <image source=\"walkabout.png\" width=\"256\" height=\"192\"/>\n" +
                      tile_props(2, "    <property name=\"cost\" type=\"float\" value=\"4\"/>\n") +
                      tile_props(4, wall) + tile_props(5, wall) + tile_props(7, wall) +
                      " </tileset>\n",
                  ground, walls, props, start);
}

void write_walkabout(const fs::path& dir) {
  save_png(walk_sheet(), dir / "walkabout.png");
  write_text(dir / "walkabout.tmx", walkabout_map());
}

// ---------------------------------------------------------------------------------------------
// The guide's map

// The guide's map, row 0 first. Ground: '.' grass, ',' flowers, ':' dirt, '=' stone path, '~' mud
// (cost 4), 'w' water (a wall). Walls (the sorted tile layer "walls", on grass): '#'. Props (tile
// objects in the sorted layer "props", on grass): 'T' tree, 'c' crate, 'b' barrel, 'W' the well
// (all walls), 'u' bush (not a wall). On grass too: 'K' where the knight starts (the point
// object "knight"), 'V' where villagers start (point objects "villager").
constexpr std::array<const char*, 14> kGuide{
    "......T,,..T..", ".....====...,.", ".#####.=..u...", ".#c:.#.=......", ".#.K:#.=..T...",
    ".#...#.=......", ".##.##.====...", "......~~..=..b", ".,...~~~..=.cb", "..u...~..W=...",
    ".......,..=.V.", "..ww...V..=.T.", ".www.,....=..V", "..T......,=...",
};

// A point object named `name` on the centre of cell (cx, cy) of 132 x 66 cells.
std::string guide_point(int id, const std::string& name, int cx, int cy) {
  return "  <object id=\"" + std::to_string(id) + "\" name=\"" + name + "\" x=\"" +
         std::to_string(cx * 66 + 33) + "\" y=\"" + std::to_string(cy * 66 + 33) +
         "\">\n   <point/>\n  </object>\n";
}

// guide.tmx: a 14 x 14 map of 132 x 66 cells made of the art's Tiled tilesets
// (../tiles/ground.tsx, ../props/props.tsx, written by gen_art): a walled yard with a gap
// where the knight starts, a stone path, mud, a pond, trees, crates, barrels, bushes and the
// well, and the villagers' starts.
std::string guide_map() {
  using namespace gen_support;
  const int w = static_cast<int>(std::string(kGuide[0]).size());
  const int h = static_cast<int>(kGuide.size());
  constexpr int kGroundFirst = 1, kPropsFirst = kGroundFirst + kGroundTileCount;
  std::string ground, walls, props, markers;
  int next_object = 1;
  std::vector<std::pair<int, int>> villagers;
  std::pair<int, int> knight{-1, -1};
  for (int y = 0; y < h; ++y) {
    ground += "   ";
    walls += "   ";
    for (int x = 0; x < w; ++x) {
      const char c = kGuide[static_cast<size_t>(y)][x];
      const GroundTile floor = c == ','   ? kFlowerGrass
                               : c == ':' ? kDirt
                               : c == '=' ? kSandPath
                               : c == '~' ? kMud
                               : c == 'w' ? kWater
                                          : kGrass;
      const bool last = x + 1 == w && y + 1 == h;
      ground += std::to_string(kGroundFirst + floor) + (last ? "" : ",");
      walls += (c == '#' ? std::to_string(kGroundFirst + kWall) : "0") + (last ? "" : ",");
      const int prop = c == 'T'   ? kTree
                       : c == 'c' ? kCrate
                       : c == 'b' ? kBarrel
                       : c == 'W' ? kWell
                       : c == 'u' ? kBush
                                  : -1;
      if (prop >= 0) {
        props += "  <object id=\"" + std::to_string(next_object++) + "\" gid=\"" +
                 std::to_string(kPropsFirst + prop) + "\" x=\"" + std::to_string(x * 66 + 33) +
                 "\" y=\"" + std::to_string(y * 66 + 33) + "\" width=\"" +
                 std::to_string(kPropTileW) + "\" height=\"" + std::to_string(kPropTileH) +
                 "\"/>\n";
      }
      if (c == 'K') knight = {x, y};
      if (c == 'V') villagers.emplace_back(x, y);
    }
    ground += "\n";
    walls += "\n";
  }
  markers += guide_point(next_object++, "knight", knight.first, knight.second);
  for (const auto& [x, y] : villagers) markers += guide_point(next_object++, "villager", x, y);
  return game_map(w, h, 132, 66, next_object,
                  " <tileset firstgid=\"" + std::to_string(kGroundFirst) +
                      "\" source=\"../tiles/ground.tsx\"/>\n <tileset firstgid=\"" +
                      std::to_string(kPropsFirst) + "\" source=\"../props/props.tsx\"/>\n",
                  ground, walls, props, markers);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const bool course = args.size() == 3 && args[0] == "--course";
  const bool walkabout = args.size() == 2 && args[0] == "--walkabout";
  const bool guide = args.size() == 2 && args[0] == "--guide";
  if (!course && !walkabout && !guide &&
      (args.size() != 1 || args[0].empty() || args[0][0] == '-')) {
    std::fprintf(stderr,
                 "usage: gen_maps OUT_DIR | --course SOURCE_DIR OUT_FILE | --walkabout OUT_DIR | "
                 "--guide OUT_FILE\n");
    return 2;
  }
  try {
    if (SDL_Init(0) != 0) throw std::runtime_error(std::string("SDL_Init: ") + SDL_GetError());
    if (course)
      write_text(args[2], course_map(args[1]));
    else if (walkabout)
      write_walkabout(args[1]);
    else if (guide)
      write_text(args[1], guide_map());
    else
      write_maps(args[0]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gen_maps: %s\n", e.what());
    SDL_Quit();
    return 1;
  }
  SDL_Quit();
  return 0;
}
