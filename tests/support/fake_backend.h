// GraphicsBackends for tests and fuzz harnesses that draw nothing: FakeBackend records every call
// with its arguments in order and answers from results that the test sets up; NullBackend does
// nothing at all and is the base of fakes that watch one or two operations. The geometry of both
// (iso_transform, get_distance, ...) is the real IsometricGeometry of their base.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "errors.h"
#include "graphics_backend.h"
#include "pixel_buffer.h"

namespace durmalt::testing {

/// One recorded call: the operation's name and its arguments as text (numbers in decimal, reals
/// with enough digits to read back exactly).
struct FakeCall {
  std::string name;
  std::vector<std::string> args;

  /// Argument i read back as a number.
  double number(std::size_t i) const { return std::stod(args.at(i)); }
  /// "name(arg0, arg1, ...)", for readable failure messages.
  std::string str() const {
    std::string s = name + "(";
    for (std::size_t i = 0; i < args.size(); ++i) s += (i ? ", " : "") + args[i];
    return s + ")";
  }
};

/// Makes every pixel of `image` whose red, green and blue are `key`'s fully transparent, as
/// load_image_file does with its "trans" colour.
inline void key_out(PixelBuffer& image, Color key) {
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const Color c = image.at(x, y);
      if (c.r == key.r && c.g == key.g && c.b == key.b) image.set(x, y, {0, 0, 0, 0});
    }
  }
}

/// Every operation does nothing and answers with nothing: no event, 0 as the performance counter
/// and the frame time, cell (0, 0) from draw_cursor, the frame unchanged from render_sprite and
/// (0, 0) from window_size and text_size.
/// Derive from it and override what a test watches.
class NullBackend : public GraphicsBackend {
 public:
  void load_tilesheet(const std::string&, const std::string&) override {}
  void load_spritesheet(const std::string&, const std::string&) override {}
  void create_background(const Map&, const std::string&) override {}
  std::uint64_t get_perf_counter() override { return 0; }
  std::optional<std::string> handle_events() override { return std::nullopt; }
  using GraphicsBackend::clear_screen;
  void clear_screen(Color) override {}
  void render_background() override {}
  CellPos draw_cursor() override { return {}; }
  void update_status(const std::string&) override {}
  void present_renderer() override {}
  void save_screenshot(const std::string&) override {}
  double get_frame_time(std::uint64_t) override { return 0.0; }
  void delay_frame(double, int) override {}
  void quit() override {}
  void render_tile(const std::string&, const MapCell&, int, int) override {}
  void render_cell_tile(const std::string&, const MapCell&, CellPos) override {}
  std::pair<int, int> window_size() const override { return {0, 0}; }
  void draw_box(const Rect&, std::optional<Color>, std::optional<Color>) override {}
  std::pair<int, int> text_size(const std::string&, int) const override { return {0, 0}; }
  void draw_label(const std::string&, int, ScreenPos, Color) override {}
  int render_sprite(const std::string&, int, int, int frame, double) override { return frame; }
  using GraphicsBackend::render_sprite;
  ImageId load_image_file(const std::string&, std::optional<Color>) override { return 0; }
  std::pair<int, int> image_size(ImageId) const override { return {0, 0}; }
  void draw_image_rect(ImageId, const Rect&, const RectF&, ImageFlip, double) override {}
  std::pair<int, int> canvas_size() const override { return {800, 600}; }
};

/// Records every call with its arguments, in order, and answers from what the test sets up.
class FakeBackend final : public GraphicsBackend {
 public:
  // ---- what the test sets up ----

  /// Results of handle_events, one per call; nothing once the queue is empty.
  std::deque<std::optional<std::string>> events;
  /// What input_events() holds after each handle_events call, one batch per call; empty once
  /// the queue is empty.
  std::deque<std::vector<InputEvent>> input_batches;
  /// Cell that draw_cursor returns for the current `cursor`. Default: always (0, 0).
  std::function<CellPos(ScreenPos)> cursor_cell = [](ScreenPos) { return CellPos{0, 0}; };
  /// Results of get_frame_time, one per call; `default_frame_time` once the queue is empty.
  std::deque<double> frame_times;
  double default_frame_time = 12.4;
  /// Known animated sheets and their frame counts. render_sprite of a known sheet returns
  /// (frame + 1) % count; of an unknown one, `frame` unchanged. load_spritesheet adds its name
  /// with `loaded_frame_count` frames unless the name is already known.
  std::map<std::string, int> frame_counts;
  int loaded_frame_count = 4;
  /// The image files that load_image_file knows, by path; any other path throws LoadError.
  std::map<std::string, PixelBuffer> image_files;
  /// What draw_image_rect draws into, by the drawing rule of ImageCanvas (the reference that the
  /// real backends are held to); its size is canvas_size.
  PixelBuffer canvas{800, 600};
  /// Runs at every recorded call, after it has been recorded (e.g. to check state mid-frame).
  std::function<void(const FakeCall&)> on_call;

  // ---- what the test reads back ----

  std::vector<FakeCall> calls;

  /// The names of the recorded calls, in order.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const FakeCall& c : calls) out.push_back(c.name);
    return out;
  }
  /// The recorded calls of one operation, in order.
  std::vector<FakeCall> calls_of(const std::string& name) const {
    std::vector<FakeCall> out;
    for (const FakeCall& c : calls) {
      if (c.name == name) out.push_back(c);
    }
    return out;
  }

  // ---- GraphicsBackend ----

  void load_tilesheet(const std::string& name, const std::string& path) override {
    record("load_tilesheet", {name, path});
  }
  void load_spritesheet(const std::string& name, const std::string& path) override {
    frame_counts.try_emplace(name, loaded_frame_count);
    record("load_spritesheet", {name, path});
  }
  /// Records the sheet name, the number of rows and the view offsets it would draw at.
  void create_background(const Map& map, const std::string& spritesheet_name) override {
    record("create_background",
           {spritesheet_name, num(map.size()), num(view_offset_x), num(view_offset_y)});
  }
  /// 1000, 2000, 3000, ... so that a test can see which reading reached get_frame_time.
  std::uint64_t get_perf_counter() override {
    perf_counter_ += 1000;
    record("get_perf_counter", {num(perf_counter_)});
    return perf_counter_;
  }
  std::optional<std::string> handle_events() override {
    std::optional<std::string> event;
    if (!events.empty()) {
      event = events.front();
      events.pop_front();
    }
    input_events_.clear();
    if (!input_batches.empty()) {
      input_events_ = std::move(input_batches.front());
      input_batches.pop_front();
    }
    record("handle_events", {event ? *event : "<none>"});
    return event;
  }
  void clear_screen(Color c) override {
    record("clear_screen", {num(c.r), num(c.g), num(c.b), num(c.a)});
  }
  using GraphicsBackend::clear_screen;
  void render_background() override { record("render_background", {}); }
  /// Records the cursor it was drawn for and the cell it returned.
  CellPos draw_cursor() override {
    const CellPos cell = cursor_cell(cursor);
    record("draw_cursor", {num(cursor.x), num(cursor.y), num(cell.x), num(cell.y)});
    return cell;
  }
  void update_status(const std::string& text) override { record("update_status", {text}); }
  void present_renderer() override { record("present_renderer", {}); }
  void save_screenshot(const std::string& path) override { record("save_screenshot", {path}); }
  double get_frame_time(std::uint64_t perf_counter) override {
    double ft = default_frame_time;
    if (!frame_times.empty()) {
      ft = frame_times.front();
      frame_times.pop_front();
    }
    record("get_frame_time", {num(perf_counter), num(ft)});
    return ft;
  }
  void delay_frame(double frame_time, int target) override {
    record("delay_frame", {num(frame_time), num(target)});
  }
  void quit() override { record("quit", {}); }
  /// Records the sheet, the cell's tile ("<none>" without one), its occlusion ("<none>" when
  /// absent), x and y.
  void render_tile(const std::string& spritesheet_name, const MapCell& cell, int x,
                   int y) override {
    record("render_tile", {spritesheet_name, cell.tile ? *cell.tile : "<none>",
                           cell.occlusion ? num(*cell.occlusion) : "<none>", num(x), num(y)});
  }
  /// Records the sheet, the cell's tile ("<none>" without one) and the cell it is drawn at.
  void render_cell_tile(const std::string& spritesheet_name, const MapCell& cell,
                        CellPos at) override {
    record("render_cell_tile",
           {spritesheet_name, cell.tile ? *cell.tile : "<none>", num(at.x), num(at.y)});
  }
  /// What window_size answers.
  std::pair<int, int> fake_window_size{800, 600};
  std::pair<int, int> window_size() const override { return fake_window_size; }
  /// Records the rectangle, the outline and the fill ("-" for none) as "r g b a".
  void draw_box(const Rect& area, std::optional<Color> outline,
                std::optional<Color> fill) override {
    record("draw_box",
           {num(area.x), num(area.y), num(area.w), num(area.h), colour(outline), colour(fill)});
  }
  /// 10 pixels a byte wide, the point size tall.
  std::pair<int, int> text_size(const std::string& text, int point_size) const override {
    return {static_cast<int>(text.size()) * 10, point_size};
  }
  /// Records the text, the size, the corner and the colour.
  void draw_label(const std::string& text, int point_size, ScreenPos top_left,
                  Color color) override {
    record("draw_label", {text, num(point_size), num(top_left.x), num(top_left.y), colour(color)});
  }
  /// Records the sheet, x, y, frame and occlusion.
  int render_sprite(const std::string& name, int x, int y, int frame, double occlusion) override {
    record("render_sprite", {name, num(x), num(y), num(frame), num(occlusion)});
    const auto it = frame_counts.find(name);
    if (it == frame_counts.end() || it->second <= 0) return frame;
    return (frame + 1) % it->second;
  }
  using GraphicsBackend::render_sprite;
  /// Records the path and the key colour ("<none>" or "r,g,b"); returns the image's index in
  /// `images` (the same again for the same path and key).
  ImageId load_image_file(const std::string& path, std::optional<Color> trans) override {
    record("load_image_file",
           {path, trans ? num(trans->r) + "," + num(trans->g) + "," + num(trans->b) : "<none>"});
    const auto file = image_files.find(path);
    if (file == image_files.end()) throw LoadError(path, "cannot load the image: no such file");
    PixelBuffer image = file->second;
    if (trans) key_out(image, *trans);
    images.push_back(std::move(image));
    return static_cast<ImageId>(images.size() - 1);
  }
  std::pair<int, int> image_size(ImageId image) const override {
    if (image < 0 || static_cast<std::size_t>(image) >= images.size()) return {0, 0};
    return {images[static_cast<std::size_t>(image)].width,
            images[static_cast<std::size_t>(image)].height};
  }
  /// Records the image, the source (x, y, w, h), the dest (x, y, w, h), the flips as "hvd"
  /// letters ("-" for none) and the opacity, and draws into `canvas`.
  void draw_image_rect(ImageId image, const Rect& source, const RectF& dest, ImageFlip flip,
                       double opacity) override {
    std::string flips = std::string(flip.horizontal ? "h" : "") + (flip.vertical ? "v" : "") +
                        (flip.diagonal ? "d" : "");
    record("draw_image_rect",
           {num(image), num(source.x), num(source.y), num(source.w), num(source.h), num(dest.x),
            num(dest.y), num(dest.w), num(dest.h), flips.empty() ? "-" : flips, num(opacity)});
    if (image < 0 || static_cast<std::size_t>(image) >= images.size()) return;
    if (image == drawing_into) return;
    PixelBuffer& to = drawing_into >= 0 ? images[static_cast<std::size_t>(drawing_into)] : canvas;
    draw_pixels(images[static_cast<std::size_t>(image)], source, to, dest, flip, opacity,
                Color{255, 255, 255, 255}, sampling_);
  }
  /// Records as draw_image_rect does, with the tint ("r g b a") last, and draws into `canvas`.
  void draw_tinted_image_rect(ImageId image, const Rect& source, const RectF& dest, ImageFlip flip,
                              double opacity, Color tint) override {
    std::string flips = std::string(flip.horizontal ? "h" : "") + (flip.vertical ? "v" : "") +
                        (flip.diagonal ? "d" : "");
    record("draw_tinted_image_rect",
           {num(image), num(source.x), num(source.y), num(source.w), num(source.h), num(dest.x),
            num(dest.y), num(dest.w), num(dest.h), flips.empty() ? "-" : flips, num(opacity),
            colour(tint)});
    if (image < 0 || static_cast<std::size_t>(image) >= images.size()) return;
    if (image == drawing_into) return;
    PixelBuffer& to = drawing_into >= 0 ? images[static_cast<std::size_t>(drawing_into)] : canvas;
    draw_pixels(images[static_cast<std::size_t>(image)], source, to, dest, flip, opacity, tint,
                sampling_);
  }
  /// Records "nearest" or "linear"; the draws that follow sample so.
  void set_sampling(Sampling sampling) override {
    record("set_sampling", {sampling == Sampling::linear ? "linear" : "nearest"});
    sampling_ = sampling;
  }
  Sampling sampling() const override { return sampling_; }
  /// A copy of a loaded image (not of a target or a made one).
  bool read_image(ImageId image, PixelBuffer& out) const override {
    if (image < 0 || static_cast<std::size_t>(image) >= images.size() || is_target(image) ||
        std::find(made.begin(), made.end(), image) != made.end()) {
      return false;
    }
    out = images[static_cast<std::size_t>(image)];
    return true;
  }
  /// Records the size and the handle to reuse; the image goes into `images`.
  ImageId image_from_pixels(const PixelBuffer& pixels, ImageId reuse) override {
    record("image_from_pixels", {num(pixels.width), num(pixels.height), num(reuse)});
    if (pixels.width <= 0 || pixels.height <= 0) return -1;
    if (std::find(made.begin(), made.end(), reuse) != made.end()) {
      images[static_cast<std::size_t>(reuse)] = pixels;
      return reuse;
    }
    images.push_back(pixels);
    made.push_back(static_cast<ImageId>(images.size() - 1));
    return made.back();
  }
  std::pair<int, int> canvas_size() const override { return {canvas.width, canvas.height}; }
  /// create_target answers -1 for a side longer than this, as a driver does beyond its largest
  /// texture.
  int largest_target = 16384;
  /// Records the size; a transparent image in `images` (whose pixels, premultiplied, are what
  /// blending leaves in a target), or -1 for a side that is not positive or too long.
  ImageId create_target(int width, int height) override {
    record("create_target", {num(width), num(height)});
    if (width <= 0 || height <= 0 || width > largest_target || height > largest_target) return -1;
    images.emplace_back(width, height);
    const auto id = static_cast<ImageId>(images.size() - 1);
    targets.push_back(id);
    return id;
  }
  /// Records the handle; draw_image_rect then draws into that image, or the canvas for -1 or
  /// a handle that is not a live target.
  void draw_into(ImageId target) override {
    record("draw_into", {num(target)});
    drawing_into = is_target(target) ? target : -1;
  }
  /// Records the handle and makes the target transparent.
  void clear_target(ImageId target) override {
    record("clear_target", {num(target)});
    if (!is_target(target)) return;
    PixelBuffer& image = images[static_cast<std::size_t>(target)];
    image = PixelBuffer(image.width, image.height);
  }
  /// Records the handle; the image becomes empty and the handle no target.
  void free_target(ImageId target) override {
    record("free_target", {num(target)});
    if (!is_target(target)) return;
    images[static_cast<std::size_t>(target)] = PixelBuffer();
    targets.erase(std::find(targets.begin(), targets.end(), target));
    if (drawing_into == target) drawing_into = -1;
  }
  /// A copy of a live target's pixels.
  bool read_target(ImageId target, PixelBuffer& out) override {
    if (!is_target(target)) return false;
    out = images[static_cast<std::size_t>(target)];
    return true;
  }
  /// Records as draw_image_rect does (without flips and opacity) and puts the picture's pixels
  /// over those covered, unblended.
  void copy_image_rect(ImageId image, const Rect& source, const RectF& dest) override {
    record("copy_image_rect", {num(image), num(source.x), num(source.y), num(source.w),
                               num(source.h), num(dest.x), num(dest.y), num(dest.w), num(dest.h)});
    if (image < 0 || static_cast<std::size_t>(image) >= images.size() || image == drawing_into) {
      return;
    }
    const PixelBuffer& from = images[static_cast<std::size_t>(image)];
    if (source.x < 0 || source.y < 0 || source.x + source.w > from.width ||
        source.y + source.h > from.height) {
      return;
    }
    PixelBuffer& to = drawing_into >= 0 ? images[static_cast<std::size_t>(drawing_into)] : canvas;
    const auto [x0, x1] = covered_pixels(dest.x, dest.x + dest.w, to.width);
    const auto [y0, y1] = covered_pixels(dest.y, dest.y + dest.h, to.height);
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const std::optional<ScreenPos> at = source_pixel(source, dest, ImageFlip{}, x, y);
        if (!at) continue;
        std::copy_n(&from.rgba[(static_cast<std::size_t>(at->y) * from.width + at->x) * 4], 4,
                    &to.rgba[(static_cast<std::size_t>(y) * to.width + x) * 4]);
      }
    }
  }
  /// The images loaded or made as targets, by handle.
  std::vector<PixelBuffer> images;
  /// The handles of the live targets.
  std::vector<ImageId> targets;
  /// The handles image_from_pixels gave.
  std::vector<ImageId> made;
  /// The target that draw_image_rect draws into, or -1 for the canvas.
  ImageId drawing_into = -1;

 private:
  static std::string num(long long v) { return std::to_string(v); }
  static std::string num(unsigned long long v) { return std::to_string(v); }
  static std::string num(unsigned long v) { return std::to_string(v); }
  static std::string num(int v) { return std::to_string(v); }
  static std::string num(std::uint8_t v) { return std::to_string(static_cast<int>(v)); }
  static std::string num(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
  }

  static std::string colour(std::optional<Color> c) {
    if (!c) return "-";
    return num(c->r) + " " + num(c->g) + " " + num(c->b) + " " + num(c->a);
  }

  bool is_target(ImageId id) const {
    return std::find(targets.begin(), targets.end(), id) != targets.end();
  }

  void record(std::string name, std::vector<std::string> args) {
    calls.push_back(FakeCall{std::move(name), std::move(args)});
    if (on_call) on_call(calls.back());
  }

  std::uint64_t perf_counter_ = 0;
  Sampling sampling_ = Sampling::nearest;
};

}  // namespace durmalt::testing
