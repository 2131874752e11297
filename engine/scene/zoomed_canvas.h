// A canvas that shows one of its canvas's target images as the whole canvas, so that a scene
// can draw its picture unscaled into a target and then put it on the canvas scaled (internal,
// not installed).
#pragma once

#include <utility>

#include "../image_canvas.h"
#include "../pixel_buffer.h"

namespace durmalt::tiled::detail {

/// Forwards every operation to the canvas behind it. While show_target is in force, that
/// canvas's target `target` stands in for the canvas itself: canvas_size answers the target's
/// size and draw_into(-1) draws into the target, so that everything drawn for the canvas (caches
/// included, which draw into targets of their own and back) lands in the target instead.
class ZoomedCanvas final : public ImageCanvas {
 public:
  /// A canvas in front of `canvas`, which must outlive it.
  explicit ZoomedCanvas(ImageCanvas& canvas) : canvas_(canvas) {}

  /// Makes the target `target` (width x height pixels, a live target of the canvas behind) the
  /// canvas from now on, and draws into it.
  void show_target(ImageId target, int width, int height) {
    target_ = target;
    size_ = {width, height};
    canvas_.draw_into(target);
  }
  /// The canvas behind is the canvas again, and is drawn onto.
  void show_canvas() {
    target_ = -1;
    canvas_.draw_into(-1);
  }

  ImageId load_image_file(const std::string& path, std::optional<Color> trans) override {
    return canvas_.load_image_file(path, trans);
  }
  std::pair<int, int> image_size(ImageId image) const override { return canvas_.image_size(image); }
  void draw_image_rect(ImageId image, const Rect& source, const RectF& dest, ImageFlip flip,
                       double opacity) override {
    canvas_.draw_image_rect(image, source, dest, flip, opacity);
  }
  std::pair<int, int> canvas_size() const override {
    return target_ >= 0 ? size_ : canvas_.canvas_size();
  }
  void set_sampling(Sampling sampling) override { canvas_.set_sampling(sampling); }
  Sampling sampling() const override { return canvas_.sampling(); }
  void draw_tinted_image_rect(ImageId image, const Rect& source, const RectF& dest, ImageFlip flip,
                              double opacity, Color tint) override {
    canvas_.draw_tinted_image_rect(image, source, dest, flip, opacity, tint);
  }
  bool read_image(ImageId image, PixelBuffer& out) const override {
    return canvas_.read_image(image, out);
  }
  ImageId image_from_pixels(const PixelBuffer& pixels, ImageId reuse) override {
    return canvas_.image_from_pixels(pixels, reuse);
  }
  ImageId create_target(int width, int height) override {
    return canvas_.create_target(width, height);
  }
  void draw_into(ImageId target) override { canvas_.draw_into(target < 0 ? target_ : target); }
  void clear_target(ImageId target) override { canvas_.clear_target(target); }
  void free_target(ImageId target) override { canvas_.free_target(target); }
  bool read_target(ImageId target, PixelBuffer& out) override {
    return canvas_.read_target(target, out);
  }
  void copy_image_rect(ImageId image, const Rect& source, const RectF& dest) override {
    canvas_.copy_image_rect(image, source, dest);
  }

 private:
  ImageCanvas& canvas_;
  ImageId target_ = -1;  ///< the target standing in for the canvas, or -1
  std::pair<int, int> size_;
};

}  // namespace durmalt::tiled::detail
