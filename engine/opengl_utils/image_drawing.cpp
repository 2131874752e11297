/*
 * Keeps images as SFML textures or render textures in one vector indexed by ImageId, and draws
 * them as textured quads onto any render target. OffscreenCanvas draws a canvas of any size part
 * by part into one render texture and copies each part into a PixelBuffer. Loads are cached by
 * path and key colour, from_pixels can refill an image it made earlier, and targets are drawn into
 * through draw_into and where. A target's pending drawing is brought into its texture by display()
 * before it is sampled or read back. Nothing here erases entries, so an id keeps naming its slot.
 */
#include "opengl_utils/image_drawing.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "errors.h"
#include "opengl_utils/toolkit.h"

namespace durmalt::gl {

namespace {

// Packs the key colour's red, green and blue into one number for the cache key, ignoring its
// alpha: (1, 2, 3) gives 0x010203. No key colour stays nothing, so a file loaded with and without
// one is loaded twice.
std::optional<std::uint32_t> key_of(std::optional<Color> trans) {
  if (!trans) return std::nullopt;
  return (std::uint32_t{trans->r} << 16) | (std::uint32_t{trans->g} << 8) | trans->b;
}

/// OpenGL covers the pixels whose centres lie in [left, right) and samples the texel a centre
/// falls in; moved right and down by less than any two centres can differ, that is
/// ImageCanvas's (left, right] with ties to the first texel.
constexpr float kEdgeShift = 1.0f / 128.0f;

}  // namespace

ImageId TargetImages::load(const std::string& path, std::optional<Color> trans) {
  const auto key = std::make_pair(path, key_of(trans));
  // A repeat load of the same file and key colour returns the first id without reading the file
  // again, even if the file has changed since.
  if (const auto it = loaded_.find(key); it != loaded_.end()) return it->second;
  // The largest texture, and no larger than a software canvas takes.
  sf::Image image = read_image(path, std::min(sf::Texture::getMaximumSize(), 16384u));
  // Every pixel whose red, green and blue equal the key colour's becomes fully transparent,
  // whatever its own alpha, and keeps its colour.
  if (trans) {
    const sf::Vector2u size = image.getSize();
    for (unsigned y = 0; y < size.y; ++y) {
      for (unsigned x = 0; x < size.x; ++x) {
        const sf::Color c = image.getPixel(x, y);
        if (c.r == trans->r && c.g == trans->g && c.b == trans->b) {
          image.setPixel(x, y, sf::Color(c.r, c.g, c.b, 0));
        }
      }
    }
  }
  auto texture = std::make_unique<sf::Texture>();
  {
    ErrorCapture errors;
    if (!texture->loadFromImage(image)) {
      throw LoadError(path, "cannot make a texture: " + errors.text());
    }
  }
  texture->setSmooth(false);
  Entry entry;
  entry.texture = std::move(texture);
  entry.path = path;
  entry.trans = trans;
  images_.push_back(std::move(entry));
  // The id is the entry's index, and it is recorded in the cache only after the texture was made,
  // so a failed load leaves neither an entry nor a cache record.
  const auto id = static_cast<ImageId>(images_.size() - 1);
  loaded_.emplace(key, id);
  return id;
}

bool TargetImages::read(ImageId image, PixelBuffer& out) const {
  if (image < 0 || static_cast<std::size_t>(image) >= images_.size()) return false;
  const Entry& e = images_[static_cast<std::size_t>(image)];
  // Only loaded images keep a path; images from from_pixels and targets have none and give false.
  if (e.path.empty()) return false;
  sf::Image decoded;
  try {
    decoded = read_image(e.path, std::min(sf::Texture::getMaximumSize(), 16384u));
  } catch (const LoadError&) {
    return false;  // gone or changed since it was loaded
  }
  const sf::Vector2u size = decoded.getSize();
  out = premultiplied(decoded.getPixelsPtr(), static_cast<int>(size.x), static_cast<int>(size.y),
                      e.trans);
  return true;
}

ImageId TargetImages::from_pixels(const PixelBuffer& pixels, ImageId reuse) {
  if (pixels.width <= 0 || pixels.height <= 0) return -1;
  // The straight pixels' memory is kept: a game remaking an image every frame (a scene's
  // silhouettes) allocates nothing.
  pixels.straight_rgba(straight_);
  const std::vector<std::uint8_t>& straight = straight_;
  const auto w = static_cast<unsigned>(pixels.width);
  const auto h = static_cast<unsigned>(pixels.height);
  // Only an image that from_pixels made can be reused; a loaded image, a target or an id out of
  // range gets a new entry at the end instead.
  const bool reusable = reuse >= 0 && static_cast<std::size_t>(reuse) < images_.size() &&
                        images_[static_cast<std::size_t>(reuse)].made;
  if (reusable) {
    sf::Texture& texture = *images_[static_cast<std::size_t>(reuse)].texture;
    // With the same size the texture is refilled in place and keeps its id; with another size a
    // new texture is made below and replaces the old entry under the same id.
    if (texture.getSize() == sf::Vector2u{w, h}) {
      texture.update(straight.data());
      return reuse;
    }
  }
  auto texture = std::make_unique<sf::Texture>();
  {
    ErrorCapture errors;
    if (!texture->create(w, h)) return -1;
  }
  texture->setSmooth(false);
  texture->update(straight.data());
  Entry entry;
  entry.texture = std::move(texture);
  entry.made = true;
  if (reusable) {
    images_[static_cast<std::size_t>(reuse)] = std::move(entry);
    return reuse;
  }
  images_.push_back(std::move(entry));
  return static_cast<ImageId>(images_.size() - 1);
}

std::pair<int, int> TargetImages::size(ImageId image) const {
  if (image < 0 || static_cast<std::size_t>(image) >= images_.size()) return {0, 0};
  const Entry& e = images_[static_cast<std::size_t>(image)];
  const sf::Vector2u s = e.texture  ? e.texture->getSize()
                         : e.target ? e.target->getSize()
                                    : sf::Vector2u{0, 0};
  return {static_cast<int>(s.x), static_cast<int>(s.y)};
}

void TargetImages::draw(sf::RenderTarget& target, ImageId image, const Rect& source,
                        const RectF& dest, ImageFlip flip, double opacity, int shift_x, int shift_y,
                        Color tint, bool blend) {
  if (image == drawing_into_) return;  // a texture cannot be drawn into itself
  const auto [iw, ih] = size(image);
  // The source must lie inside the image; comparing with iw - source.w instead of adding avoids
  // overflowing x + w. A freed target has size (0, 0), so every source fails here and its null
  // pointers are never reached below.
  if (source.w <= 0 || source.h <= 0 || source.x < 0 || source.y < 0 || source.x > iw - source.w ||
      source.y > ih - source.h) {
    return;
  }
  if (!(dest.w > 0 && dest.h > 0 && std::isfinite(dest.x) && std::isfinite(dest.y))) return;
  // Opacity is clamped to [0, 1] and multiplies the tint's alpha: 0.5 with alpha 255 gives
  // lround(127.5) = 128, and a result of 0 draws nothing.
  const int alpha =
      static_cast<int>(std::lround(std::clamp(opacity, 0.0, 1.0) * static_cast<double>(tint.a)));
  if (alpha == 0) return;
  // Subtracting the shift turns canvas coordinates into the target's own; kEdgeShift is added to
  // both corners and passed to the texture-corner computation too.
  const float x0 = static_cast<float>(dest.x - shift_x) + kEdgeShift;
  const float y0 = static_cast<float>(dest.y - shift_y) + kEdgeShift;
  const float x1 = x0 + static_cast<float>(dest.w);
  const float y1 = y0 + static_cast<float>(dest.h);
  Entry& e = images_[static_cast<std::size_t>(image)];
  const auto a8 = static_cast<sf::Uint8>(alpha);
  // A target's colours are premultiplied: the opacity scales them as well as the alpha, and
  // they go onto what lies below as colour + below * (1 - alpha).
  const auto mod = [a8](std::uint8_t c) {
    // Rounded scaling by a8 / 255: a channel of 255 at alpha 128 gives (32640 + 127) / 255 = 128.
    return static_cast<sf::Uint8>((static_cast<int>(c) * a8 + 127) / 255);
  };
  // Only a target's colours are scaled, since its texels are premultiplied; a loaded texture keeps
  // the straight tint and fades through the alpha alone.
  const sf::Color colour = e.target ? sf::Color(mod(tint.r), mod(tint.g), mod(tint.b), a8)
                                    : sf::Color(tint.r, tint.g, tint.b, a8);
  const bool linear = sampling_ == Sampling::linear;
  const QuadCorners tex = linear ? linear_texture_corners(source, dest, flip, kEdgeShift)
                                 : texture_corners(source, dest, flip, kEdgeShift);
  const sf::Vertex quad[4] = {sf::Vertex({x0, y0}, colour, {tex.u[0], tex.v[0]}),
                              sf::Vertex({x1, y0}, colour, {tex.u[1], tex.v[1]}),
                              sf::Vertex({x1, y1}, colour, {tex.u[2], tex.v[2]}),
                              sf::Vertex({x0, y1}, colour, {tex.u[3], tex.v[3]})};
  sf::RenderStates states;
  if (e.target) {
    // Drawing into a target since it was last displayed is still pending; display() brings it into
    // the texture before that texture is sampled.
    if (e.drawn) {
      e.target->display();
      e.drawn = false;
    }
    e.target->setSmooth(linear);
    states.texture = &e.target->getTexture();
    states.blendMode = sf::BlendMode(sf::BlendMode::One, sf::BlendMode::OneMinusSrcAlpha);
  } else {
    e.texture->setSmooth(linear);
    states.texture = e.texture.get();
  }
  if (!blend) states.blendMode = sf::BlendNone;
  target.draw(quad, 4, sf::Quads, states);
}

ImageId TargetImages::create_target(int width, int height) {
  const auto largest = static_cast<int>(std::min(sf::Texture::getMaximumSize(), 16384u));
  if (width <= 0 || height <= 0 || width > largest || height > largest) return -1;
  auto target = std::make_unique<sf::RenderTexture>();
  {
    ErrorCapture errors;
    if (!target->create(static_cast<unsigned>(width), static_cast<unsigned>(height))) return -1;
  }
  target->setSmooth(false);
  target->clear(sf::Color::Transparent);
  Entry entry;
  entry.target = std::move(target);
  // Marked drawn so that the clear reaches the texture through display() before the target is
  // first drawn from.
  entry.drawn = true;
  images_.push_back(std::move(entry));
  return static_cast<ImageId>(images_.size() - 1);
}

TargetImages::Entry* TargetImages::target_entry(ImageId target) {
  if (target < 0 || static_cast<std::size_t>(target) >= images_.size()) return nullptr;
  Entry& e = images_[static_cast<std::size_t>(target)];
  return e.target ? &e : nullptr;
}

void TargetImages::draw_into(ImageId target) {
  drawing_into_ = target_entry(target) != nullptr ? target : -1;
}

sf::RenderTarget& TargetImages::where(sf::RenderTarget& canvas) {
  Entry* e = target_entry(drawing_into_);
  if (e == nullptr) return canvas;
  // The caller draws onto what is returned, so the target is marked as having pending drawing.
  e->drawn = true;
  return *e->target;
}

void TargetImages::clear_target(ImageId target) {
  if (Entry* e = target_entry(target)) {
    e->target->clear(sf::Color::Transparent);
    e->drawn = true;
  }
}

bool TargetImages::read_target(ImageId target, PixelBuffer& out) {
  Entry* e = target_entry(target);
  if (e == nullptr) return false;
  e->target->display();
  e->drawn = false;
  const sf::Image shot = e->target->getTexture().copyToImage();
  const sf::Vector2u size = shot.getSize();
  const auto w = static_cast<int>(size.x);
  const auto h = static_cast<int>(size.y);
  // out keeps its memory when its size already matches; copy_n then writes out.rgba.size() bytes
  // from the read-back image.
  if (out.width != w || out.height != h) out = PixelBuffer(w, h);
  // What blending left in the target is premultiplied, as PixelBuffer keeps it.
  std::copy_n(shot.getPixelsPtr(), out.rgba.size(), out.rgba.begin());
  return true;
}

void TargetImages::free_target(ImageId target) {
  if (Entry* e = target_entry(target)) {
    // Only the render texture is released; the entry stays, so its id is never handed to another
    // image, and a target chosen for drawing into is unchosen.
    e->target.reset();
    if (drawing_into_ == target) drawing_into_ = -1;
  }
}

OffscreenCanvas::OffscreenCanvas(int width, int height) : result_(width, height) {
  const int largest = static_cast<int>(std::min(sf::Texture::getMaximumSize(), 4096u));
  part_size_ = std::max(1, largest);
  const int w = std::max(result_.width, 1);
  const int h = std::max(result_.height, 1);
  // Parts are counted by rounding up: a 5000 x 3000 canvas with 4096-pixel parts has 2 columns and
  // 1 row, and a canvas with no width or height has no parts.
  columns_ = (result_.width + part_size_ - 1) / part_size_;
  rows_ = (result_.height + part_size_ - 1) / part_size_;
  ErrorCapture errors;
  if (!target_.create(static_cast<unsigned>(std::min(w, part_size_)),
                      static_cast<unsigned>(std::min(h, part_size_)))) {
    throw std::runtime_error("cannot make an offscreen image: " + errors.text());
  }
  target_.setSmooth(false);
}

ImageId OffscreenCanvas::load_image_file(const std::string& path, std::optional<Color> trans) {
  // Makes the part texture's OpenGL context current so the new texture belongs to the context it
  // is drawn in.
  target_.setActive(true);
  return images_.load(path, trans);
}

void OffscreenCanvas::draw_image_rect(ImageId image, const Rect& source, const RectF& dest,
                                      ImageFlip flip, double opacity) {
  if (part_ < 0) return;
  // Part p sits at column p % columns_ and row p / columns_; with 2 columns of 4096 pixels, part 1
  // is drawn shifted by (4096, 0).
  images_.draw(target_, image, source, dest, flip, opacity, (part_ % columns_) * part_size_,
               (part_ / columns_) * part_size_);
}

void OffscreenCanvas::draw_tinted_image_rect(ImageId image, const Rect& source, const RectF& dest,
                                             ImageFlip flip, double opacity, Color tint) {
  if (part_ < 0) return;
  images_.draw(target_, image, source, dest, flip, opacity, (part_ % columns_) * part_size_,
               (part_ / columns_) * part_size_, tint);
}

ImageId OffscreenCanvas::image_from_pixels(const PixelBuffer& pixels, ImageId reuse) {
  target_.setActive(true);
  return images_.from_pixels(pixels, reuse);
}

void OffscreenCanvas::begin_part(int part) {
  part_ = part;
  target_.clear(sf::Color::Transparent);
}

void OffscreenCanvas::end_part() {
  if (part_ < 0) return;
  target_.display();
  const sf::Image shot = target_.getTexture().copyToImage();
  const int px = (part_ % columns_) * part_size_;
  const int py = (part_ / columns_) * part_size_;
  // The last column and row may be narrower than a part: at x 4096 on a 5000-wide canvas only 904
  // pixels a row are copied.
  const int w = std::min(part_size_, result_.width - px);
  const int h = std::min(part_size_, result_.height - py);
  const sf::Uint8* in = shot.getPixelsPtr();
  const auto stride = static_cast<std::size_t>(shot.getSize().x) * 4;
  // Blending straight colours onto a transparent target leaves them premultiplied, which is how
  // PixelBuffer keeps them.
  for (int y = 0; y < h; ++y) {
    std::copy_n(in + static_cast<std::size_t>(y) * stride, static_cast<std::size_t>(w) * 4,
                &result_.rgba[(static_cast<std::size_t>(py + y) * result_.width + px) * 4]);
  }
  // Closing the part makes further drawing do nothing until the next begin_part.
  part_ = -1;
}

}  // namespace durmalt::gl
