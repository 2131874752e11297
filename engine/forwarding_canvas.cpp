/*
 * Implements each ImageCanvas operation by calling the same operation on the canvas behind with
 * the same arguments and returning its result unchanged. A derived canvas overrides only the
 * operations it changes, and the rest reach that canvas as they are.
 */
#include "forwarding_canvas.h"

namespace durmalt {

// The handle returned is the one the canvas behind issued, so later calls through this canvas must
// pass that same handle back.
ImageId ForwardingCanvas::load_image_file(const std::string& path, std::optional<Color> trans) {
  return canvas_.load_image_file(path, trans);
}

std::pair<int, int> ForwardingCanvas::image_size(ImageId image) const {
  return canvas_.image_size(image);
}

void ForwardingCanvas::draw_image_rect(ImageId image, const Rect& source, const RectF& dest,
                                       ImageFlip flip, double opacity) {
  canvas_.draw_image_rect(image, source, dest, flip, opacity);
}

std::pair<int, int> ForwardingCanvas::canvas_size() const { return canvas_.canvas_size(); }

// The sampling choice is kept only in the canvas behind, and sampling() reads it back from there.
void ForwardingCanvas::set_sampling(Sampling sampling) { canvas_.set_sampling(sampling); }

Sampling ForwardingCanvas::sampling() const { return canvas_.sampling(); }

// This is forwarded rather than left to ImageCanvas's default, which would apply only tint.a and
// drop the colour tint.
void ForwardingCanvas::draw_tinted_image_rect(ImageId image, const Rect& source, const RectF& dest,
                                              ImageFlip flip, double opacity, Color tint) {
  canvas_.draw_tinted_image_rect(image, source, dest, flip, opacity, tint);
}

bool ForwardingCanvas::read_image(ImageId image, PixelBuffer& out) const {
  return canvas_.read_image(image, out);
}

ImageId ForwardingCanvas::image_from_pixels(const PixelBuffer& pixels, ImageId reuse) {
  return canvas_.image_from_pixels(pixels, reuse);
}

ImageId ForwardingCanvas::create_target(int width, int height) {
  return canvas_.create_target(width, height);
}

// The canvas behind keeps track of where drawing currently goes, so later draws through this
// canvas follow its target.
void ForwardingCanvas::draw_into(ImageId target) { canvas_.draw_into(target); }

void ForwardingCanvas::clear_target(ImageId target) { canvas_.clear_target(target); }

void ForwardingCanvas::free_target(ImageId target) { canvas_.free_target(target); }

bool ForwardingCanvas::read_target(ImageId target, PixelBuffer& out) {
  return canvas_.read_target(target, out);
}

// This is forwarded so that the canvas behind can do a real copy, instead of the default blending
// draw.
void ForwardingCanvas::copy_image_rect(ImageId image, const Rect& source, const RectF& dest) {
  canvas_.copy_image_rect(image, source, dest);
}

}  // namespace durmalt
