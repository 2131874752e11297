// ImageCanvas on OpenGL (SFML): the images a render target draws from, and an offscreen canvas
// read back into memory, drawn in parts when it is larger than the largest texture.
#pragma once

#include <durmalt/config.h>

#include <SFML/Graphics.hpp>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../image_canvas.h"
#include "../pixel_buffer.h"

namespace durmalt::gl {

/// Images loaded as textures, drawn onto any SFML render target by ImageCanvas's drawing rule
/// with the sampling chosen (a texture is made smooth while it is drawn linearly). Owns the
/// textures.
class DURMALT_OPENGL_API TargetImages {
 public:
  /// Loads an image (see ImageCanvas::load_image_file). Throws LoadError naming `path`.
  ImageId load(const std::string& path, std::optional<Color> trans);
  /// The image's width and height in pixels; (0, 0) for an id it does not hold.
  std::pair<int, int> size(ImageId image) const;
  /// Draws onto `target`, whose pixel (0, 0) is canvas pixel (shift_x, shift_y).
  void draw(sf::RenderTarget& target, ImageId image, const Rect& source, const RectF& dest,
            ImageFlip flip, double opacity, int shift_x = 0, int shift_y = 0,
            Color tint = Color{255, 255, 255, 255}, bool blend = true);
  /// How draw samples from now on (see ImageCanvas::set_sampling).
  void set_sampling(Sampling sampling) { sampling_ = sampling; }
  /// What set_sampling chose.
  Sampling sampling() const { return sampling_; }
  /// Decodes a loaded image's file again (see ImageCanvas::read_image).
  bool read(ImageId image, PixelBuffer& out) const;
  /// An image of `pixels` (see ImageCanvas::image_from_pixels). Needs the OpenGL context the
  /// images belong to.
  ImageId from_pixels(const PixelBuffer& pixels, ImageId reuse);

  /// Makes a target image (see ImageCanvas::create_target), an offscreen render texture whose
  /// colours are premultiplied. -1 when the size is not positive or beyond the driver's
  /// textures, or the texture cannot be made. Needs the OpenGL context the images belong to.
  ImageId create_target(int width, int height);
  /// Chooses the target that where() answers: `target`, or none for -1 or any handle that is
  /// not a live target.
  void draw_into(ImageId target);
  /// The chosen target, or `canvas` when none is chosen.
  sf::RenderTarget& where(sf::RenderTarget& canvas);
  /// Makes the target `target` transparent; nothing for another handle.
  void clear_target(ImageId target);
  /// Releases the target `target`; nothing for another handle.
  void free_target(ImageId target);
  /// Reads the target `target` back (see ImageCanvas::read_target), into `out`'s memory when
  /// it already has the size. Needs the OpenGL context the images belong to.
  bool read_target(ImageId target, PixelBuffer& out);

 private:
  struct Entry {
    std::unique_ptr<sf::Texture> texture;       ///< a loaded image
    std::unique_ptr<sf::RenderTexture> target;  ///< or a target image
    bool drawn = false;  ///< drawn into since its texture was last brought up to date
    bool made = false;   ///< made by from_pixels
    std::string path;    ///< a loaded image: its file and key colour
    std::optional<Color> trans;
  };
  /// The entry of a live target, or nullptr.
  Entry* target_entry(ImageId target);

  std::vector<Entry> images_;
  std::vector<std::uint8_t> straight_;  ///< from_pixels's straight pixels, kept for the next
  std::map<std::pair<std::string, std::optional<std::uint32_t>>, ImageId> loaded_;
  ImageId drawing_into_ = -1;
  Sampling sampling_ = Sampling::nearest;
};

/// An ImageCanvas of any size in OpenGL textures: drawn part by part (each part at most the
/// largest texture the driver makes, and at most 4096 pixels a side), each part read back
/// into one image in memory. Needs an OpenGL context (a display).
///
/// Use: for each part p < parts(), begin_part(p), draw everything, end_part(); pixels() is then
/// the whole picture. Drawing outside begin_part/end_part draws nothing.
class DURMALT_OPENGL_API OffscreenCanvas final : public ImageCanvas {
 public:
  /// A canvas of width x height pixels. Throws std::runtime_error when the driver cannot make
  /// the part texture.
  OffscreenCanvas(int width, int height);

  ImageId load_image_file(const std::string& path, std::optional<Color> trans) override;
  std::pair<int, int> image_size(ImageId image) const override { return images_.size(image); }
  void draw_image_rect(ImageId image, const Rect& source, const RectF& dest, ImageFlip flip,
                       double opacity) override;
  void draw_tinted_image_rect(ImageId image, const Rect& source, const RectF& dest, ImageFlip flip,
                              double opacity, Color tint) override;
  bool read_image(ImageId image, PixelBuffer& out) const override {
    return images_.read(image, out);
  }
  ImageId image_from_pixels(const PixelBuffer& pixels, ImageId reuse) override;
  std::pair<int, int> canvas_size() const override { return {result_.width, result_.height}; }
  void set_sampling(Sampling sampling) override { images_.set_sampling(sampling); }
  Sampling sampling() const override { return images_.sampling(); }

  /// How many parts the canvas is drawn in (each at most the texture limit on a side).
  int parts() const { return columns_ * rows_; }
  /// Starts part `part`: clears it to transparent.
  void begin_part(int part);
  /// Reads the part back into pixels().
  void end_part();
  /// The picture (premultiplied, as PixelBuffer keeps it).
  const PixelBuffer& pixels() const { return result_; }

 private:
  TargetImages images_;
  sf::RenderTexture target_;
  PixelBuffer result_;
  int part_size_ = 0;
  int columns_ = 0;
  int rows_ = 0;
  int part_ = -1;
};

}  // namespace durmalt::gl
