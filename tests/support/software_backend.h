// The third driver: BackendCore drawing in software into a PixelBuffer by ImageCanvas's drawing
// rule. It is the third row beside the SDL2 and OpenGL backends in the tests that compare their
// pictures: what the core decides (the background build, the tile and sprite look-up, placement
// and darkening, the cursor cell, the status box, the dialogs) is the same code as theirs. It has
// no text rasteriser: texts are measured by `measure` and not drawn.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backend_core.h"
#include "driver.h"
#include "errors.h"
#include "fake_backend.h"
#include "opengl_utils/raster.h"
#include "pixel_buffer.h"

namespace durmalt::testing {

class SoftwareDriver final : public Driver {
 public:
  /// Reads an image file (the test supplies the decoder).
  std::function<PixelBuffer(const std::string& path)> read_image_file;
  /// Writes the canvas as a picture file (the test supplies the encoder).
  std::function<void(const PixelBuffer& picture, const std::string& path)> write_image;
  /// The size of a text at a point size; (0, 0) unless the test says otherwise.
  std::function<std::pair<int, int>(const std::string& text, int point_size)> measure;
  /// What drain_events hands over at its next call, then empties.
  std::vector<InputEvent> queued;
  /// What is drawn into: the window.
  PixelBuffer canvas{800, 600};

  std::pair<int, int> window_size() const override { return {canvas.width, canvas.height}; }
  std::pair<int, int> largest_window_size() const override { return window_size(); }
  std::pair<int, int> target_size() const override { return window_size(); }
  void drain_events(std::vector<InputEvent>& out) override {
    out.insert(out.end(), queued.begin(), queued.end());
    queued.clear();
  }
  bool closed() const override { return false; }

  void clear(Color color) override { fill(canvas, color); }
  void present() override {}
  std::uint64_t perf_counter() override { return ticks_ += 1000; }
  std::uint64_t perf_frequency() override { return 1'000'000; }
  void sleep_ms(int) override {}
  void release() override {
    sheets_.clear();
    images_.clear();
    background_ = PixelBuffer();
  }

  SheetImage load_sheet_image(const std::string& path) override {
    pending_ = read_image_file(path);
    SheetImage image;
    image.width = pending_.width;
    image.height = pending_.height;
    return image;
  }
  void keep_sheet_image(SheetKind kind, const std::string& name) override {
    sheets_[{kind, name}] = std::move(pending_);
    pending_ = PixelBuffer();
  }
  void draw_sheet_rect(SheetKind kind, const std::string& name, const SheetCopy& copy) override {
    const auto sheet = sheets_.find({kind, name});
    if (sheet != sheets_.end()) blit(sheet->second, copy.source, canvas, copy.dest, copy.shade);
  }
  void make_background(const BackgroundPlan& plan, const TileManager& tiles, int width,
                       int height) override {
    const auto sheet = sheets_.find({SheetKind::tiles, plan.sheet_name()});
    if (sheet == sheets_.end()) return;
    background_ = PixelBuffer(width, height);
    fill(background_, Color{0, 0, 0, 255});
    plan.for_each_tile(tiles, width, height, [&](const Rect& tile, int left, int top) {
      blit(sheet->second, tile, background_, Rect{left, top, tile.w, tile.h}, std::nullopt);
    });
  }
  void drop_background() override { background_ = PixelBuffer(); }
  std::pair<int, int> background_size() const override {
    return {background_.width, background_.height};
  }
  void draw_background() override {
    const Rect all{0, 0, background_.width, background_.height};
    if (all.w > 0 && all.h > 0) blit(background_, all, canvas, all, std::nullopt);
  }
  void draw_line(ScreenPos from, ScreenPos to, Color color) override {
    for (const ScreenPos& p : gl::line_pixels(from.x, from.y, to.x, to.y)) {
      if (p.x >= 0 && p.y >= 0 && p.x < canvas.width && p.y < canvas.height) {
        canvas.set(p.x, p.y, color);
      }
    }
  }

  void draw_box(const Rect& area, std::optional<Color> outline,
                std::optional<Color> fill_colour) override {
    const auto paint = [this](int x0, int y0, int w, int h, Color c) {
      for (int y = std::max(y0, 0); y < std::min(y0 + h, canvas.height); ++y) {
        for (int x = std::max(x0, 0); x < std::min(x0 + w, canvas.width); ++x) canvas.set(x, y, c);
      }
    };
    if (fill_colour) paint(area.x, area.y, area.w, area.h, *fill_colour);
    if (outline) {
      paint(area.x, area.y, area.w, 1, *outline);
      paint(area.x, area.y + area.h - 1, area.w, 1, *outline);
      paint(area.x, area.y, 1, area.h, *outline);
      paint(area.x + area.w - 1, area.y, 1, area.h, *outline);
    }
  }
  std::pair<int, int> text_size(const std::string& text, int point_size) const override {
    return measure ? measure(text, point_size) : std::pair<int, int>{0, 0};
  }
  void draw_text(const std::string&, int, ScreenPos, Color) override {}
  void save_screenshot(const std::string& path) override { write_image(canvas, path); }

  ImageId load_image_file(const std::string& path, std::optional<Color> trans) override {
    PixelBuffer image = read_image_file(path);
    if (trans) key_out(image, *trans);
    images_.push_back(std::move(image));
    return static_cast<ImageId>(images_.size() - 1);
  }
  std::pair<int, int> image_size(ImageId image) const override {
    if (image < 0 || static_cast<std::size_t>(image) >= images_.size()) return {0, 0};
    const PixelBuffer& found = images_[static_cast<std::size_t>(image)];
    return {found.width, found.height};
  }
  void draw_image_rect(ImageId image, const Rect& source, const RectF& dest, ImageFlip flip,
                       double opacity) override {
    if (image < 0 || static_cast<std::size_t>(image) >= images_.size()) return;
    draw_pixels(images_[static_cast<std::size_t>(image)], source, canvas, dest, flip, opacity,
                Color{255, 255, 255, 255}, sampling_);
  }
  std::pair<int, int> canvas_size() const override { return window_size(); }
  void set_sampling(Sampling sampling) override { sampling_ = sampling; }
  Sampling sampling() const override { return sampling_; }

 private:
  static void fill(PixelBuffer& target, Color color) {
    for (int y = 0; y < target.height; ++y) {
      for (int x = 0; x < target.width; ++x) target.set(x, y, color);
    }
  }
  /// `source` of `image`, cut to the image, stretched over `dest` (as the toolkits copy a
  /// rectangle that reaches beyond its image), tinted grey by `shade` when one is given.
  static void blit(const PixelBuffer& image, const Rect& source, PixelBuffer& target,
                   const Rect& dest, std::optional<std::uint8_t> shade) {
    const int left = std::max(source.x, 0);
    const int top = std::max(source.y, 0);
    const int right = std::min(source.x + source.w, image.width);
    const int bottom = std::min(source.y + source.h, image.height);
    if (right <= left || bottom <= top) return;
    const Rect cut{left, top, right - left, bottom - top};
    const RectF to{static_cast<double>(dest.x), static_cast<double>(dest.y),
                   static_cast<double>(dest.w), static_cast<double>(dest.h)};
    if (shade) {
      draw_pixels(image, cut, target, to, ImageFlip{}, 1.0, Color{*shade, *shade, *shade, 255});
    } else {
      draw_pixels(image, cut, target, to, ImageFlip{}, 1.0);
    }
  }

  std::map<std::pair<SheetKind, std::string>, PixelBuffer> sheets_;
  PixelBuffer pending_;
  PixelBuffer background_;
  std::vector<PixelBuffer> images_;
  std::uint64_t ticks_ = 0;
  Sampling sampling_ = Sampling::nearest;
};

/// BackendCore over a SoftwareDriver, which `software` reaches.
class SoftwareBackend final : public BackendCore {
 public:
  SoftwareBackend() : SoftwareBackend(std::make_unique<SoftwareDriver>()) {}
  ~SoftwareBackend() override { quit(); }
  SoftwareBackend(const SoftwareBackend&) = delete;
  SoftwareBackend& operator=(const SoftwareBackend&) = delete;

  /// The driver, owned by the core.
  SoftwareDriver& software;

 private:
  explicit SoftwareBackend(std::unique_ptr<SoftwareDriver> driver)
      : BackendCore(std::move(driver)), software(static_cast<SoftwareDriver&>(this->driver())) {}
};

}  // namespace durmalt::testing
