// A canvas that shows one of its canvas's target images as the whole canvas, so that a scene
// can draw its picture unscaled into a target and then put it on the canvas scaled (internal,
// not installed).
#pragma once

#include <utility>

#include "../forwarding_canvas.h"
#include "../image_canvas.h"

namespace durmalt::tiled::detail {

/// Passes every operation to the canvas behind it. While show_target is in force, that canvas's
/// target `target` stands in for the canvas itself: canvas_size answers the target's size and
/// draw_into(-1) draws into the target, so that everything drawn for the canvas (caches
/// included, which draw into targets of their own and back) lands in the target instead.
class ZoomedCanvas final : public ForwardingCanvas {
 public:
  /// A canvas in front of `canvas`, which must outlive it.
  explicit ZoomedCanvas(ImageCanvas& canvas) : ForwardingCanvas(canvas) {}

  /// Makes the target `target` (width x height pixels, a live target of the canvas behind) the
  /// canvas from now on, and draws into it.
  void show_target(ImageId target, int width, int height) {
    target_ = target;
    size_ = {width, height};
    behind().draw_into(target);
  }
  /// The canvas behind is the canvas again, and is drawn onto.
  void show_canvas() {
    target_ = -1;
    behind().draw_into(-1);
  }

  std::pair<int, int> canvas_size() const override {
    return target_ >= 0 ? size_ : behind().canvas_size();
  }
  void draw_into(ImageId target) override { behind().draw_into(target < 0 ? target_ : target); }

 private:
  ImageId target_ = -1;  ///< the target standing in for the canvas, or -1
  std::pair<int, int> size_;
};

}  // namespace durmalt::tiled::detail
