// A canvas in front of another that passes every operation on: the base of the canvases that
// change only a few of them.
#pragma once

#include <durmalt/config.h>

#include <optional>
#include <string>
#include <utility>

#include "image_canvas.h"

namespace durmalt {

/// An ImageCanvas that passes every operation to the canvas behind it (a game's backend, or
/// another canvas). A canvas that changes what a few operations do derives from it and overrides
/// those; every other operation, and any the ImageCanvas interface gains, reaches the canvas
/// behind unchanged.
class DURMALT_CORE_API ForwardingCanvas : public ImageCanvas {
 public:
  /// A canvas in front of `canvas`, which must outlive it.
  explicit ForwardingCanvas(ImageCanvas& canvas) : canvas_(canvas) {}

  ImageId load_image_file(const std::string& path, std::optional<Color> trans) override;
  std::pair<int, int> image_size(ImageId image) const override;
  void draw_image_rect(ImageId image, const Rect& source, const RectF& dest, ImageFlip flip,
                       double opacity) override;
  std::pair<int, int> canvas_size() const override;
  void set_sampling(Sampling sampling) override;
  Sampling sampling() const override;
  void draw_tinted_image_rect(ImageId image, const Rect& source, const RectF& dest, ImageFlip flip,
                              double opacity, Color tint) override;
  bool read_image(ImageId image, PixelBuffer& out) const override;
  ImageId image_from_pixels(const PixelBuffer& pixels, ImageId reuse) override;
  ImageId create_target(int width, int height) override;
  void draw_into(ImageId target) override;
  void clear_target(ImageId target) override;
  void free_target(ImageId target) override;
  bool read_target(ImageId target, PixelBuffer& out) override;
  void copy_image_rect(ImageId image, const Rect& source, const RectF& dest) override;

 protected:
  /// The canvas behind this one.
  ImageCanvas& behind() const { return canvas_; }

 private:
  ImageCanvas& canvas_;
};

}  // namespace durmalt
