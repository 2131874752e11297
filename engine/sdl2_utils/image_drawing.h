// ImageCanvas on SDL2: an image in memory drawn in software (no display needed), and the images
// a window's renderer draws from.
#pragma once

#include <durmalt/config.h>

#include <SDL.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../image_canvas.h"
#include "../pixel_buffer.h"
#include "sdl_ptr.h"

namespace durmalt {

/// Writes `image` as a PNG file with an alpha channel. Throws LoadError naming `path` when the
/// file cannot be written.
DURMALT_SDL2_API void write_png(const PixelBuffer& image, const std::string& path);

/// Writes a PNG file with an alpha channel row by row, compressing each row as it comes (at
/// zlib's fastest level), so that a large picture need never be whole in memory.
class DURMALT_SDL2_API PngWriter {
 public:
  /// Creates the file at `path` for a picture of width x height pixels (both positive). Throws
  /// LoadError naming `path` when it cannot be created.
  PngWriter(std::string path, int width, int height);
  ~PngWriter();
  PngWriter(const PngWriter&) = delete;
  PngWriter& operator=(const PngWriter&) = delete;

  /// Appends the first `rows` rows of `pixels`, which must be as wide as the picture, below those
  /// given before. Throws LoadError naming the file when that would be more rows than the
  /// picture has or the file cannot be written.
  void add_rows(const PixelBuffer& pixels, int rows);
  /// Ends the file. Throws LoadError naming it when rows are missing or it cannot be written.
  void finish();

 private:
  void write_chunk(const char* type, const unsigned char* data, std::size_t size);
  /// Compresses what the stream holds with `flush`, writing full output as IDAT chunks.
  void pump(int flush);

  struct Stream;  ///< the file, the deflate stream and their buffers

  std::string path_;
  int width_ = 0;
  int height_ = 0;
  int rows_done_ = 0;
  std::unique_ptr<Stream> stream_;
};

/// An ImageCanvas that is an image in memory of a fixed size, drawn into in software by
/// draw_pixels, with target images in memory too (a scene's smooth zoom draws through one).
/// Needs no display and no SDL_Init: SDL2_image only decodes and encodes files.
class DURMALT_SDL2_API PixelCanvas final : public ImageCanvas {
 public:
  /// A transparent canvas of width x height pixels (0 x 0 when either is not positive).
  PixelCanvas(int width, int height) : target_(width, height) {}

  ImageId load_image_file(const std::string& path, std::optional<Color> trans) override;
  std::pair<int, int> image_size(ImageId image) const override;
  void draw_image_rect(ImageId image, const Rect& source, const RectF& dest, ImageFlip flip,
                       double opacity) override;
  void draw_tinted_image_rect(ImageId image, const Rect& source, const RectF& dest, ImageFlip flip,
                              double opacity, Color tint) override;
  bool read_image(ImageId image, PixelBuffer& out) const override;
  ImageId image_from_pixels(const PixelBuffer& pixels, ImageId reuse) override;
  std::pair<int, int> canvas_size() const override { return {target_.width, target_.height}; }
  void set_sampling(Sampling sampling) override { sampling_ = sampling; }
  Sampling sampling() const override { return sampling_; }
  /// A transparent image in memory; -1 for a side that is not positive or beyond 16384.
  ImageId create_target(int width, int height) override;
  void draw_into(ImageId target) override;
  void clear_target(ImageId target) override;
  void free_target(ImageId target) override;
  bool read_target(ImageId target, PixelBuffer& out) override;

  /// What has been drawn.
  const PixelBuffer& pixels() const { return target_; }
  /// Makes every pixel transparent again.
  void clear() { std::fill(target_.rgba.begin(), target_.rgba.end(), std::uint8_t{0}); }

 private:
  PixelBuffer target_;
  std::vector<PixelBuffer> images_;
  std::vector<ImageId> made_;     ///< the images image_from_pixels made
  std::vector<ImageId> targets_;  ///< the live targets
  ImageId drawing_into_ = -1;     ///< the target drawn into, or -1 for the canvas
  std::map<std::pair<std::string, std::optional<std::uint32_t>>, ImageId> loaded_;
  Sampling sampling_ = Sampling::nearest;

  bool is_target(ImageId image) const {
    return std::find(targets_.begin(), targets_.end(), image) != targets_.end();
  }
  /// What draws land in now.
  PixelBuffer& drawn_into() {
    return drawing_into_ >= 0 ? images_[static_cast<std::size_t>(drawing_into_)] : target_;
  }
};

/// The images of ImageCanvas for a window's SDL renderer, each as a texture (with a transparent
/// border of one pixel) drawn as a textured quad (SDL_RenderGeometry). Owns the textures; clear()
/// (or destruction) releases them, which must happen before the renderer goes.
class DURMALT_SDL2_API RendererImages {
 public:
  /// Loads an image for `renderer` (see ImageCanvas::load_image_file). Throws LoadError naming
  /// `path` when the file cannot be decoded or the texture cannot be made.
  ImageId load(SDL_Renderer* renderer, const std::string& path, std::optional<Color> trans);
  /// The image's width and height in pixels; (0, 0) for an id it does not hold.
  std::pair<int, int> size(ImageId image) const;
  /// Draws by ImageCanvas's drawing rule with `renderer`, to the pixel for renderers that
  /// sample at pixel centres (the accelerated ones; SDL's software renderer may differ where a
  /// centre falls exactly on an edge).
  void draw(SDL_Renderer* renderer, ImageId image, const Rect& source, const RectF& dest,
            ImageFlip flip, double opacity, Color tint = Color{255, 255, 255, 255});
  /// How draw samples from now on (see ImageCanvas::set_sampling): the texture's scale mode.
  void set_sampling(Sampling sampling) { sampling_ = sampling; }
  /// What set_sampling chose.
  Sampling sampling() const { return sampling_; }
  /// Decodes a loaded image's file again (see ImageCanvas::read_image).
  bool read(ImageId image, PixelBuffer& out) const;
  /// An image of `pixels` for `renderer` (see ImageCanvas::image_from_pixels).
  ImageId from_pixels(SDL_Renderer* renderer, const PixelBuffer& pixels, ImageId reuse);
  /// Makes a target image (see ImageCanvas::create_target): a render-target texture blended
  /// as premultiplied colours. -1 when `renderer` has no render targets or no such blending
  /// (SDL's software renderer), or the size is not positive or beyond its textures.
  ImageId create_target(SDL_Renderer* renderer, int width, int height);
  /// Makes `renderer` draw into the target `target`, or back where it drew before the first
  /// target was chosen for -1 or any handle that is not a live target.
  void draw_into(SDL_Renderer* renderer, ImageId target);
  /// Makes the target `target` transparent; nothing for another handle.
  void clear_target(SDL_Renderer* renderer, ImageId target);
  /// Releases the target `target`; nothing for another handle.
  void free_target(SDL_Renderer* renderer, ImageId target);
  /// Reads the target `target` back (see ImageCanvas::read_target), into `out`'s memory when
  /// it already has the size.
  bool read_target(SDL_Renderer* renderer, ImageId target, PixelBuffer& out);
  /// Draws as draw does at full opacity without flips, with blending off (see
  /// ImageCanvas::copy_image_rect).
  void copy(SDL_Renderer* renderer, ImageId image, const Rect& source, const RectF& dest);
  /// Releases every texture; the ids given out before mean nothing after.
  void clear();

 private:
  struct Entry {
    TexturePtr texture;
    int width = 0;  ///< the image's size, without the border
    int height = 0;
    bool target = false;  ///< a target image: drawn into, its colours premultiplied
    bool made = false;    ///< made by from_pixels
    bool linear = false;  ///< its texture's scale mode is linear
    std::string path;     ///< a loaded image: its file and key colour
    std::optional<Color> trans;
  };
  /// The entry of a live target, or nullptr.
  const Entry* target_entry(ImageId target) const;

  std::vector<Entry> images_;
  std::vector<std::uint8_t> straight_;  ///< from_pixels's straight pixels, kept for the next
  ImageId drawing_into_ = -1;           ///< the target being drawn into, or -1
  Sampling sampling_ = Sampling::nearest;
  SDL_Texture* outer_target_ = nullptr;  ///< the renderer's target before drawing_into_ was set
  std::map<std::pair<std::string, std::optional<std::uint32_t>>, ImageId> loaded_;
};

}  // namespace durmalt
