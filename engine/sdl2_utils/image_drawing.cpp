#include "image_drawing.h"

#include <SDL_image.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "../errors.h"
#include "image_file.h"

namespace durmalt {

namespace {

std::optional<std::uint32_t> key_of(std::optional<Color> trans) {
  if (!trans) return std::nullopt;
  return (std::uint32_t{trans->r} << 16) | (std::uint32_t{trans->g} << 8) | trans->b;
}

/// Target pixels are covered from the first centre past the edge (see ImageCanvas); a
/// renderer that covers centres from the edge on, and samples the pixel a centre falls in,
/// does the same when the rectangle is moved by less than any two centres can differ.
constexpr float kEdgeShift = 1.0f / 128.0f;

}  // namespace

namespace {

/// Copies `decoded` into `target` (RGBA32) with its top-left corner at (x, y), converting its
/// format; a key colour of the decoder (a palette's transparent entry) leaves the target's pixel
/// as it was.
void convert_into(SDL_Surface* decoded, SDL_Surface* target, int x, int y,
                  const std::string& path) {
  SDL_SetSurfaceBlendMode(decoded, SDL_BLENDMODE_NONE);
  SDL_Rect inside{x, y, decoded->w, decoded->h};
  if (SDL_BlitSurface(decoded, nullptr, target, &inside) != 0) {
    throw LoadError(path, std::string("cannot convert the image: ") + SDL_GetError());
  }
}

/// The pixels of the image file at `path` (see decode_image_file), premultiplied, the colour
/// `trans` made transparent. The decoder's surface is converted straight into the buffer kept
/// and freed, so that one copy of the pixels stays.
PixelBuffer read_pixels(const std::string& path, std::optional<Color> trans) {
  SurfacePtr decoded = decode_image_file(path, kLargestImageSide, kLargestImageSide);
  PixelBuffer image(decoded->w, decoded->h);
  const SurfacePtr view(SDL_CreateRGBSurfaceWithFormatFrom(
      image.rgba.data(), image.width, image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32));
  if (!view) throw LoadError(path, std::string("cannot convert the image: ") + SDL_GetError());
  convert_into(decoded.get(), view.get(), 0, 0, path);
  decoded.reset();
  premultiply(image, trans);
  return image;
}

}  // namespace

namespace {

void put_u32(std::vector<unsigned char>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<unsigned char>(v >> shift));
}

}  // namespace

void write_png(const PixelBuffer& image, const std::string& path) {
  PngWriter png(path, image.width, image.height);
  png.add_rows(image, image.height);
  png.finish();
}

// ---- PngWriter ----

struct PngWriter::Stream {
  std::ofstream file;
  z_stream z{};
  bool z_open = false;
  std::vector<unsigned char> row;  ///< one row as PNG stores it: filter byte, straight RGBA
  std::vector<unsigned char> out;  ///< compressed bytes waiting to be written
};

namespace {

/// Compressed bytes gathered before they are written as one IDAT chunk.
constexpr std::size_t kChunkBytes = 1 << 18;

}  // namespace

PngWriter::PngWriter(std::string path, int width, int height)
    : path_(std::move(path)), width_(width), height_(height), stream_(std::make_unique<Stream>()) {
  if (width <= 0 || height <= 0) throw LoadError(path_, "cannot write an empty picture");
  Stream& s = *stream_;
  s.file.open(path_, std::ios::binary | std::ios::trunc);
  if (!s.file) {
    throw LoadError(path_, std::string("cannot write the picture: ") + std::strerror(errno));
  }
  if (deflateInit(&s.z, Z_BEST_SPEED) != Z_OK) {
    throw LoadError(path_, "cannot compress the picture");
  }
  s.z_open = true;
  s.row.resize(static_cast<std::size_t>(width) * 4 + 1);
  s.out.resize(kChunkBytes);
  s.z.next_out = s.out.data();
  s.z.avail_out = static_cast<uInt>(s.out.size());
  static const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  s.file.write(reinterpret_cast<const char*>(signature), sizeof signature);
  std::vector<unsigned char> header;
  put_u32(header, static_cast<std::uint32_t>(width));
  put_u32(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
  write_chunk("IHDR", header.data(), header.size());
}

PngWriter::~PngWriter() {
  if (stream_ && stream_->z_open) deflateEnd(&stream_->z);
}

void PngWriter::write_chunk(const char* type, const unsigned char* data, std::size_t size) {
  std::vector<unsigned char> head;
  put_u32(head, static_cast<std::uint32_t>(size));
  head.insert(head.end(), type, type + 4);
  uLong crc = crc32(0L, head.data() + 4, 4);
  if (size > 0) crc = crc32(crc, data, static_cast<uInt>(size));
  std::vector<unsigned char> tail;
  put_u32(tail, static_cast<std::uint32_t>(crc));
  std::ofstream& f = stream_->file;
  f.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
  if (size > 0) f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  f.write(reinterpret_cast<const char*>(tail.data()), static_cast<std::streamsize>(tail.size()));
  if (!f) throw LoadError(path_, "cannot write the picture: the disk refused it");
}

void PngWriter::pump(int flush) {
  Stream& s = *stream_;
  for (;;) {
    const int rc = deflate(&s.z, flush);
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
      throw LoadError(path_, "cannot compress the picture");
    }
    const bool full = s.z.avail_out == 0;
    if (full || (flush == Z_FINISH && rc == Z_STREAM_END)) {
      write_chunk("IDAT", s.out.data(), s.out.size() - s.z.avail_out);
      s.z.next_out = s.out.data();
      s.z.avail_out = static_cast<uInt>(s.out.size());
    }
    if (flush == Z_FINISH ? rc == Z_STREAM_END : (!full && s.z.avail_in == 0)) return;
  }
}

void PngWriter::add_rows(const PixelBuffer& pixels, int rows) {
  if (rows <= 0) return;
  if (pixels.width != width_ || rows > pixels.height || rows > height_ - rows_done_) {
    throw LoadError(path_, "more rows than the picture has, or rows of another width");
  }
  Stream& s = *stream_;
  for (int y = 0; y < rows; ++y) {
    unsigned char* out = s.row.data();
    *out++ = 0;  // filter: none
    const std::uint8_t* in = &pixels.rgba[static_cast<std::size_t>(y) * width_ * 4];
    for (int x = 0; x < width_; ++x, in += 4, out += 4) {
      // Premultiplied to straight colours; fully opaque and fully clear pixels are the same.
      if (in[3] == 255 || in[3] == 0) {
        std::memcpy(out, in, 4);
        continue;
      }
      const Color c = pixels.at(x, y);
      out[0] = c.r;
      out[1] = c.g;
      out[2] = c.b;
      out[3] = c.a;
    }
    s.z.next_in = s.row.data();
    s.z.avail_in = static_cast<uInt>(s.row.size());
    pump(Z_NO_FLUSH);
  }
  rows_done_ += rows;
}

void PngWriter::finish() {
  if (rows_done_ != height_) {
    throw LoadError(path_, "the picture lacks " + std::to_string(height_ - rows_done_) + " rows");
  }
  pump(Z_FINISH);
  write_chunk("IEND", nullptr, 0);
  stream_->file.close();
  if (!stream_->file) throw LoadError(path_, "cannot write the picture: the disk refused it");
}

// ---- PixelCanvas ----

ImageId PixelCanvas::load_image_file(const std::string& path, std::optional<Color> trans) {
  const auto key = std::make_pair(path, key_of(trans));
  if (const auto it = loaded_.find(key); it != loaded_.end()) return it->second;
  images_.push_back(read_pixels(path, trans));
  const auto id = static_cast<ImageId>(images_.size() - 1);
  loaded_.emplace(key, id);
  return id;
}

std::pair<int, int> PixelCanvas::image_size(ImageId image) const {
  if (image < 0 || static_cast<std::size_t>(image) >= images_.size()) return {0, 0};
  const PixelBuffer& p = images_[static_cast<std::size_t>(image)];
  return {p.width, p.height};
}

void PixelCanvas::draw_image_rect(ImageId image, const Rect& source, const RectF& dest,
                                  ImageFlip flip, double opacity) {
  draw_tinted_image_rect(image, source, dest, flip, opacity, Color{255, 255, 255, 255});
}

void PixelCanvas::draw_tinted_image_rect(ImageId image, const Rect& source, const RectF& dest,
                                         ImageFlip flip, double opacity, Color tint) {
  if (image < 0 || static_cast<std::size_t>(image) >= images_.size()) return;
  if (image == drawing_into_) return;  // an image is not drawn into itself
  draw_pixels(images_[static_cast<std::size_t>(image)], source, drawn_into(), dest, flip, opacity,
              tint, sampling_);
}

ImageId PixelCanvas::create_target(int width, int height) {
  if (width <= 0 || height <= 0 || width > kLargestImageSide || height > kLargestImageSide) {
    return -1;
  }
  images_.emplace_back(width, height);
  targets_.push_back(static_cast<ImageId>(images_.size() - 1));
  return targets_.back();
}

void PixelCanvas::draw_into(ImageId target) { drawing_into_ = is_target(target) ? target : -1; }

void PixelCanvas::clear_target(ImageId target) {
  if (!is_target(target)) return;
  PixelBuffer& p = images_[static_cast<std::size_t>(target)];
  std::fill(p.rgba.begin(), p.rgba.end(), std::uint8_t{0});
}

void PixelCanvas::free_target(ImageId target) {
  if (!is_target(target)) return;
  if (drawing_into_ == target) drawing_into_ = -1;
  images_[static_cast<std::size_t>(target)] = PixelBuffer();
  targets_.erase(std::find(targets_.begin(), targets_.end(), target));
}

bool PixelCanvas::read_target(ImageId target, PixelBuffer& out) {
  if (!is_target(target)) return false;
  out = images_[static_cast<std::size_t>(target)];
  return true;
}

bool PixelCanvas::read_image(ImageId image, PixelBuffer& out) const {
  if (image < 0 || static_cast<std::size_t>(image) >= images_.size()) return false;
  if (is_target(image)) return false;
  if (std::find(made_.begin(), made_.end(), image) != made_.end()) return false;
  out = images_[static_cast<std::size_t>(image)];
  return true;
}

ImageId PixelCanvas::image_from_pixels(const PixelBuffer& pixels, ImageId reuse) {
  if (pixels.width <= 0 || pixels.height <= 0) return -1;
  if (std::find(made_.begin(), made_.end(), reuse) != made_.end()) {
    images_[static_cast<std::size_t>(reuse)] = pixels;
    return reuse;
  }
  images_.push_back(pixels);
  made_.push_back(static_cast<ImageId>(images_.size() - 1));
  return made_.back();
}

// ---- RendererImages ----

namespace {

/// A transparent RGBA32 surface one pixel larger than w x h on every side; null when SDL
/// cannot make it.
SurfacePtr framed_surface(int w, int h) {
  SurfacePtr framed(SDL_CreateRGBSurfaceWithFormat(0, w + 2, h + 2, 32, SDL_PIXELFORMAT_RGBA32));
  if (framed) SDL_FillRect(framed.get(), nullptr, 0);
  return framed;
}

/// A texture for `renderer` of `framed` (see framed_surface), blended by alpha and sampled
/// nearest; null when SDL cannot make it.
TexturePtr framed_texture(SDL_Renderer* renderer, SDL_Surface* framed) {
  TexturePtr texture(SDL_CreateTextureFromSurface(renderer, framed));
  if (!texture) return nullptr;
  SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(texture.get(), SDL_ScaleModeNearest);
  return texture;
}

/// The largest image `renderer` can take as a texture with its border.
std::pair<int, int> image_limit(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  const bool known = renderer != nullptr && SDL_GetRendererInfo(renderer, &info) == 0;
  const int w = known && info.max_texture_width > 0 ? info.max_texture_width : kLargestImageSide;
  const int h = known && info.max_texture_height > 0 ? info.max_texture_height : kLargestImageSide;
  return {std::min(w, kLargestImageSide) - 2, std::min(h, kLargestImageSide) - 2};
}

}  // namespace

ImageId RendererImages::load(SDL_Renderer* renderer, const std::string& path,
                             std::optional<Color> trans) {
  const auto key = std::make_pair(path, key_of(trans));
  if (const auto it = loaded_.find(key); it != loaded_.end()) return it->second;
  Entry entry;
  {
    // The decoder's surface goes as soon as it is converted: at most two copies of the pixels
    // at once, and only the texture stays.
    const auto [max_w, max_h] = image_limit(renderer);
    SurfacePtr decoded = decode_image_file(path, max_w, max_h);
    entry.width = decoded->w;
    entry.height = decoded->h;
    const SurfacePtr framed = framed_surface(entry.width, entry.height);
    if (!framed) throw LoadError(path, std::string("cannot convert the image: ") + SDL_GetError());
    convert_into(decoded.get(), framed.get(), 1, 1, path);
    decoded.reset();
    if (trans) {
      for (int y = 1; y <= entry.height; ++y) {
        auto* p = static_cast<std::uint8_t*>(framed->pixels) +
                  static_cast<std::ptrdiff_t>(y) * framed->pitch + 4;
        for (int x = 0; x < entry.width; ++x, p += 4) {
          if (p[0] == trans->r && p[1] == trans->g && p[2] == trans->b) p[3] = 0;
        }
      }
    }
    entry.texture = framed_texture(renderer, framed.get());
  }
  if (!entry.texture) {
    throw LoadError(path, std::string("cannot make a texture: ") + SDL_GetError());
  }
  entry.path = path;
  entry.trans = trans;
  images_.push_back(std::move(entry));
  const auto id = static_cast<ImageId>(images_.size() - 1);
  loaded_.emplace(key, id);
  return id;
}

std::pair<int, int> RendererImages::size(ImageId image) const {
  if (image < 0 || static_cast<std::size_t>(image) >= images_.size()) return {0, 0};
  const Entry& e = images_[static_cast<std::size_t>(image)];
  return {e.width, e.height};
}

bool RendererImages::read(ImageId image, PixelBuffer& out) const {
  if (image < 0 || static_cast<std::size_t>(image) >= images_.size()) return false;
  const Entry& e = images_[static_cast<std::size_t>(image)];
  if (e.path.empty()) return false;
  try {
    out = read_pixels(e.path, e.trans);
    return true;
  } catch (const LoadError&) {
    return false;  // the file has gone or changed since it was loaded
  }
}

ImageId RendererImages::from_pixels(SDL_Renderer* renderer, const PixelBuffer& pixels,
                                    ImageId reuse) {
  if (pixels.width <= 0 || pixels.height <= 0) return -1;
  // The straight pixels' memory is kept: a game remaking an image every frame (a scene's
  // silhouettes) allocates nothing.
  pixels.straight_rgba(straight_);
  const SurfacePtr surface(SDL_CreateRGBSurfaceWithFormatFrom(
      straight_.data(), pixels.width, pixels.height, 32, pixels.width * 4, SDL_PIXELFORMAT_RGBA32));
  if (!surface) return -1;
  const bool reusable = reuse >= 0 && static_cast<std::size_t>(reuse) < images_.size() &&
                        images_[static_cast<std::size_t>(reuse)].made;
  if (reusable) {
    Entry& e = images_[static_cast<std::size_t>(reuse)];
    Uint32 format = 0;
    if (e.width == pixels.width && e.height == pixels.height &&
        SDL_QueryTexture(e.texture.get(), &format, nullptr, nullptr, nullptr) == 0) {
      // The border stays transparent: only the inside is written, in the texture's own format
      // (converted only when it is not the pixels' own).
      const SDL_Rect inside{1, 1, pixels.width, pixels.height};
      if (format == SDL_PIXELFORMAT_RGBA32) {
        if (SDL_UpdateTexture(e.texture.get(), &inside, straight_.data(), pixels.width * 4) == 0) {
          return reuse;
        }
      } else {
        const SurfacePtr converted(SDL_ConvertSurfaceFormat(surface.get(), format, 0));
        if (converted &&
            SDL_UpdateTexture(e.texture.get(), &inside, converted->pixels, converted->pitch) == 0) {
          return reuse;
        }
      }
    }
  }
  const SurfacePtr framed = framed_surface(pixels.width, pixels.height);
  if (!framed) return -1;
  SDL_SetSurfaceBlendMode(surface.get(), SDL_BLENDMODE_NONE);
  SDL_Rect inside{1, 1, pixels.width, pixels.height};
  SDL_BlitSurface(surface.get(), nullptr, framed.get(), &inside);
  TexturePtr texture = framed_texture(renderer, framed.get());
  if (!texture) return -1;
  Entry entry;
  entry.texture = std::move(texture);
  entry.width = pixels.width;
  entry.height = pixels.height;
  entry.made = true;
  if (reusable) {
    images_[static_cast<std::size_t>(reuse)] = std::move(entry);
    return reuse;
  }
  images_.push_back(std::move(entry));
  return static_cast<ImageId>(images_.size() - 1);
}

void RendererImages::draw(SDL_Renderer* renderer, ImageId image, const Rect& source,
                          const RectF& dest, ImageFlip flip, double opacity, Color tint) {
  if (image < 0 || static_cast<std::size_t>(image) >= images_.size()) return;
  if (image == drawing_into_) return;  // a texture cannot be drawn into itself
  Entry& e = images_[static_cast<std::size_t>(image)];
  if (source.w <= 0 || source.h <= 0 || source.x < 0 || source.y < 0 ||
      source.x > e.width - source.w || source.y > e.height - source.h) {
    return;
  }
  if (!(dest.w > 0 && dest.h > 0 && std::isfinite(dest.x) && std::isfinite(dest.y))) return;
  const int alpha =
      static_cast<int>(std::lround(std::clamp(opacity, 0.0, 1.0) * static_cast<double>(tint.a)));
  if (alpha == 0) return;
  // A target's colours are premultiplied: the opacity scales them as well as the alpha.
  const auto a8 = static_cast<Uint8>(alpha);
  const auto mod = [a8](std::uint8_t c) {
    return static_cast<Uint8>((static_cast<int>(c) * a8 + 127) / 255);
  };
  const SDL_Color vertex_colour = e.target ? SDL_Color{mod(tint.r), mod(tint.g), mod(tint.b), a8}
                                           : SDL_Color{tint.r, tint.g, tint.b, a8};
  // A textured quad with the texture coordinates ImageCanvas's rule needs (SDL's renderers
  // take them as fractions of the texture's size).
  // The texture has a transparent border of one pixel: SDL takes no coordinate outside the
  // texture, and a mirrored edge is moved back a little past the image's border.
  const bool linear = sampling_ == Sampling::linear;
  const QuadCorners tex = linear ? linear_texture_corners(source, dest, flip, kEdgeShift)
                                 : texture_corners(source, dest, flip, kEdgeShift);
  const auto x0 = static_cast<float>(dest.x) + kEdgeShift;
  const auto y0 = static_cast<float>(dest.y) + kEdgeShift;
  const float x[4] = {x0, x0 + static_cast<float>(dest.w), x0 + static_cast<float>(dest.w), x0};
  const float y[4] = {y0, y0, y0 + static_cast<float>(dest.h), y0 + static_cast<float>(dest.h)};
  SDL_Vertex quad[4];
  for (int i = 0; i < 4; ++i) {
    quad[i] = SDL_Vertex{SDL_FPoint{x[i], y[i]}, vertex_colour,
                         SDL_FPoint{(tex.u[i] + 1.0f) / static_cast<float>(e.width + 2),
                                    (tex.v[i] + 1.0f) / static_cast<float>(e.height + 2)}};
  }
  // A texture keeps the scale mode it was last drawn with. SDL reads it when its queued draws
  // are carried out, so those queued with the old mode go first.
  if (e.linear != linear) {
    SDL_RenderFlush(renderer);
    SDL_SetTextureScaleMode(e.texture.get(), linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    e.linear = linear;
  }
  static const int kTriangles[6] = {0, 1, 2, 0, 2, 3};
  SDL_RenderGeometry(renderer, e.texture.get(), quad, 4, kTriangles, 6);
}

ImageId RendererImages::create_target(SDL_Renderer* renderer, int width, int height) {
  if (width <= 0 || height <= 0 || !SDL_RenderTargetSupported(renderer)) return -1;
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0) return -1;
  // Room for the transparent border, as the loaded images have.
  if ((info.max_texture_width > 0 && width > info.max_texture_width - 2) ||
      (info.max_texture_height > 0 && height > info.max_texture_height - 2)) {
    return -1;
  }
  Entry entry;
  entry.texture.reset(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET,
                                        width + 2, height + 2));
  if (!entry.texture) return -1;
  // What blending left in the target is premultiplied: it goes onto what lies below as
  // colour + below * (1 - alpha), alpha likewise.
  const SDL_BlendMode premultiplied = SDL_ComposeCustomBlendMode(
      SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
      SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
  if (SDL_SetTextureBlendMode(entry.texture.get(), premultiplied) != 0) return -1;
  SDL_SetTextureScaleMode(entry.texture.get(), SDL_ScaleModeNearest);
  entry.width = width;
  entry.height = height;
  entry.target = true;
  images_.push_back(std::move(entry));
  const auto id = static_cast<ImageId>(images_.size() - 1);
  clear_target(renderer, id);
  return id;
}

const RendererImages::Entry* RendererImages::target_entry(ImageId target) const {
  if (target < 0 || static_cast<std::size_t>(target) >= images_.size()) return nullptr;
  const Entry& e = images_[static_cast<std::size_t>(target)];
  return e.target && e.texture ? &e : nullptr;
}

void RendererImages::draw_into(SDL_Renderer* renderer, ImageId target) {
  const Entry* e = target_entry(target);
  if (e == nullptr) {
    if (drawing_into_ < 0) return;
    SDL_SetRenderTarget(renderer, outer_target_);
    drawing_into_ = -1;
    outer_target_ = nullptr;
    return;
  }
  if (drawing_into_ < 0) outer_target_ = SDL_GetRenderTarget(renderer);
  SDL_SetRenderTarget(renderer, e->texture.get());
  // Inside the border: the target's pixel (0, 0) is the texture's (1, 1).
  const SDL_Rect inside{1, 1, e->width, e->height};
  SDL_RenderSetViewport(renderer, &inside);
  drawing_into_ = target;
}

void RendererImages::clear_target(SDL_Renderer* renderer, ImageId target) {
  const Entry* e = target_entry(target);
  if (e == nullptr) return;
  SDL_Texture* const before = SDL_GetRenderTarget(renderer);
  Uint8 r = 0;
  Uint8 g = 0;
  Uint8 b = 0;
  Uint8 a = 0;
  SDL_GetRenderDrawColor(renderer, &r, &g, &b, &a);
  SDL_SetRenderTarget(renderer, e->texture.get());
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
  SDL_RenderClear(renderer);  // the whole texture, border included
  SDL_SetRenderDrawColor(renderer, r, g, b, a);
  SDL_SetRenderTarget(renderer, before);
  if (const Entry* current = target_entry(drawing_into_)) {
    const SDL_Rect inside{1, 1, current->width, current->height};
    SDL_RenderSetViewport(renderer, &inside);
  }
}

void RendererImages::free_target(SDL_Renderer* renderer, ImageId target) {
  if (target_entry(target) == nullptr) return;
  if (drawing_into_ == target) draw_into(renderer, -1);
  Entry& e = images_[static_cast<std::size_t>(target)];
  e.texture.reset();
  e.width = 0;
  e.height = 0;
}

bool RendererImages::read_target(SDL_Renderer* renderer, ImageId target, PixelBuffer& out) {
  const Entry* e = target_entry(target);
  if (e == nullptr) return false;
  if (out.width != e->width || out.height != e->height) out = PixelBuffer(e->width, e->height);
  SDL_Texture* const before = SDL_GetRenderTarget(renderer);
  SDL_SetRenderTarget(renderer, e->texture.get());
  // Inside the border; what blending left there is premultiplied, as PixelBuffer keeps it.
  const SDL_Rect inside{1, 1, e->width, e->height};
  const bool read = SDL_RenderReadPixels(renderer, &inside, SDL_PIXELFORMAT_RGBA32, out.rgba.data(),
                                         e->width * 4) == 0;
  SDL_SetRenderTarget(renderer, before);
  if (const Entry* current = target_entry(drawing_into_)) {
    const SDL_Rect viewport{1, 1, current->width, current->height};
    SDL_RenderSetViewport(renderer, &viewport);
  }
  return read;
}

void RendererImages::copy(SDL_Renderer* renderer, ImageId image, const Rect& source,
                          const RectF& dest) {
  if (image < 0 || static_cast<std::size_t>(image) >= images_.size()) return;
  SDL_Texture* const texture = images_[static_cast<std::size_t>(image)].texture.get();
  SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
  if (texture == nullptr || SDL_GetTextureBlendMode(texture, &mode) != 0) return;
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
  draw(renderer, image, source, dest, ImageFlip{}, 1.0);
  SDL_SetTextureBlendMode(texture, mode);
}

void RendererImages::clear() {
  images_.clear();
  loaded_.clear();
  drawing_into_ = -1;
  outer_target_ = nullptr;
}

}  // namespace durmalt
