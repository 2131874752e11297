#include "image_drawing.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "../errors.h"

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

SurfacePtr read_rgba_surface(const std::string& path, std::optional<Color> trans) {
  const SurfacePtr loaded(IMG_Load(path.c_str()));
  if (!loaded) throw LoadError(path, std::string("cannot load the image: ") + IMG_GetError());
  SurfacePtr rgba(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
  if (!rgba) throw LoadError(path, std::string("cannot convert the image: ") + SDL_GetError());
  if (trans) {
    for (int y = 0; y < rgba->h; ++y) {
      auto* row =
          static_cast<std::uint8_t*>(rgba->pixels) + static_cast<std::ptrdiff_t>(y) * rgba->pitch;
      for (int x = 0; x < rgba->w; ++x) {
        std::uint8_t* p = row + static_cast<std::ptrdiff_t>(x) * 4;
        if (p[0] == trans->r && p[1] == trans->g && p[2] == trans->b) p[3] = 0;
      }
    }
  }
  return rgba;
}

void write_png(const PixelBuffer& image, const std::string& path) {
  std::vector<std::uint8_t> straight = image.straight_rgba();
  const SurfacePtr surface(SDL_CreateRGBSurfaceWithFormatFrom(
      straight.data(), image.width, image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32));
  if (!surface) throw LoadError(path, std::string("cannot make the picture: ") + SDL_GetError());
  if (IMG_SavePNG(surface.get(), path.c_str()) != 0) {
    throw LoadError(path, std::string("cannot write the picture: ") + IMG_GetError());
  }
}

// ---- PixelCanvas ----

ImageId PixelCanvas::load_image_file(const std::string& path, std::optional<Color> trans) {
  const auto key = std::make_pair(path, key_of(trans));
  if (const auto it = loaded_.find(key); it != loaded_.end()) return it->second;
  const SurfacePtr rgba = read_rgba_surface(path, std::nullopt);
  // Rows of a surface may be padded; premultiplied() reads packed rows.
  std::vector<std::uint8_t> packed(static_cast<std::size_t>(rgba->w) * rgba->h * 4);
  for (int y = 0; y < rgba->h; ++y) {
    std::memcpy(&packed[static_cast<std::size_t>(y) * rgba->w * 4],
                static_cast<const std::uint8_t*>(rgba->pixels) +
                    static_cast<std::ptrdiff_t>(y) * rgba->pitch,
                static_cast<std::size_t>(rgba->w) * 4);
  }
  images_.push_back(premultiplied(packed.data(), rgba->w, rgba->h, trans));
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
  if (image < 0 || static_cast<std::size_t>(image) >= images_.size()) return;
  draw_pixels(images_[static_cast<std::size_t>(image)], source, target_, dest, flip, opacity);
}

// ---- RendererImages ----

ImageId RendererImages::load(SDL_Renderer* renderer, const std::string& path,
                             std::optional<Color> trans) {
  const auto key = std::make_pair(path, key_of(trans));
  if (const auto it = loaded_.find(key); it != loaded_.end()) return it->second;
  Entry entry;
  entry.pixels = read_rgba_surface(path, trans);
  entry.texture.reset(SDL_CreateTextureFromSurface(renderer, entry.pixels.get()));
  if (!entry.texture) {
    throw LoadError(path, std::string("cannot make a texture: ") + SDL_GetError());
  }
  SDL_SetTextureBlendMode(entry.texture.get(), SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(entry.texture.get(), SDL_ScaleModeNearest);
  entry.width = entry.pixels->w;
  entry.height = entry.pixels->h;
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

void RendererImages::draw(SDL_Renderer* renderer, ImageId image, const Rect& source,
                          const RectF& dest, ImageFlip flip, double opacity) {
  if (image < 0 || static_cast<std::size_t>(image) >= images_.size()) return;
  Entry& e = images_[static_cast<std::size_t>(image)];
  if (source.w <= 0 || source.h <= 0 || source.x < 0 || source.y < 0 ||
      source.x > e.width - source.w || source.y > e.height - source.h) {
    return;
  }
  if (!(dest.w > 0 && dest.h > 0 && std::isfinite(dest.x) && std::isfinite(dest.y))) return;
  const int alpha = static_cast<int>(std::lround(std::clamp(opacity, 0.0, 1.0) * 255.0));
  if (alpha == 0) return;
  SDL_Texture* texture = e.texture.get();
  SDL_Rect src{source.x, source.y, source.w, source.h};
  if (flip.diagonal) {
    // The transpose of the whole image, made once: its (y, x) is the image's (x, y).
    if (!e.transposed) {
      const SurfacePtr t(
          SDL_CreateRGBSurfaceWithFormat(0, e.height, e.width, 32, SDL_PIXELFORMAT_RGBA32));
      if (!t) return;
      for (int y = 0; y < e.height; ++y) {
        const auto* in = static_cast<const std::uint32_t*>(e.pixels->pixels) +
                         static_cast<std::ptrdiff_t>(y) * (e.pixels->pitch / 4);
        for (int x = 0; x < e.width; ++x) {
          static_cast<std::uint32_t*>(
              t->pixels)[static_cast<std::ptrdiff_t>(x) * (t->pitch / 4) + y] = in[x];
        }
      }
      e.transposed.reset(SDL_CreateTextureFromSurface(renderer, t.get()));
      if (!e.transposed) return;
      SDL_SetTextureBlendMode(e.transposed.get(), SDL_BLENDMODE_BLEND);
      SDL_SetTextureScaleMode(e.transposed.get(), SDL_ScaleModeNearest);
    }
    texture = e.transposed.get();
    src = SDL_Rect{source.y, source.x, source.h, source.w};
  }
  const SDL_FRect dst{static_cast<float>(dest.x) + kEdgeShift,
                      static_cast<float>(dest.y) + kEdgeShift, static_cast<float>(dest.w),
                      static_cast<float>(dest.h)};
  int mirror = SDL_FLIP_NONE;
  if (flip.horizontal) mirror |= SDL_FLIP_HORIZONTAL;
  if (flip.vertical) mirror |= SDL_FLIP_VERTICAL;
  SDL_SetTextureAlphaMod(texture, static_cast<Uint8>(alpha));
  SDL_RenderCopyExF(renderer, texture, &src, &dst, 0.0, nullptr,
                    static_cast<SDL_RendererFlip>(mirror));
}

void RendererImages::clear() {
  images_.clear();
  loaded_.clear();
}

}  // namespace durmalt
