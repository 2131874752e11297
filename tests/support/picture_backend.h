// A GraphicsBackend whose driver is software: the core decides what is drawn (the background
// build, the tile and sprite look-up, placement and darkening, the cursor cell, the status box)
// and this driver draws it into a PixelBuffer by ImageCanvas's drawing rule. It is the third row
// beside the SDL2 and OpenGL backends in the tests that compare their pictures. It has no text
// rasteriser: labels are not drawn, and text is measured by `measure`.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "background.h"
#include "fake_backend.h"
#include "gui.h"
#include "opengl_utils/raster.h"
#include "pixel_buffer.h"
#include "screen_placement.h"
#include "sheet_drawing.h"
#include "sheet_paths.h"
#include "spritemanager.h"
#include "tilemanager.h"

namespace durmalt::testing {

class PictureBackend final : public NullBackend {
 public:
  /// Reads an image file (the test supplies the decoder).
  std::function<PixelBuffer(const std::string& path)> read_image;
  /// Writes the canvas as a picture file (the test supplies the encoder).
  std::function<void(const PixelBuffer& picture, const std::string& path)> write_image;
  /// The size of a text at a point size; (0, 0) unless the test says otherwise.
  std::function<std::pair<int, int>(const std::string& text, int point_size)> measure;
  /// What is drawn into: the window.
  PixelBuffer canvas{800, 600};

  PictureBackend() {
    cell_size = 132;
    view_offset_x = 400;
    view_offset_y = 200;
  }

  void load_tilesheet(const std::string& name, const std::string& path) override {
    TileManager atlas(atlas_path(path), nullptr, nullptr, cell_size);
    tiles_.insert_or_assign(name, Sheet<TileManager>{std::move(atlas), read_image(path)});
  }
  void load_spritesheet(const std::string& name, const std::string& path) override {
    SpriteManager frames(path, nullptr, nullptr, cell_size);
    sprites_.insert_or_assign(
        name, Sheet<SpriteManager>{std::move(frames), read_image(frame_image_path(path))});
  }
  using GraphicsBackend::clear_screen;
  void clear_screen(Color color) override { fill(canvas, color); }
  void create_background(const Map& map, const std::string& sheet_name) override {
    const auto sheet = tiles_.find(sheet_name);
    if (sheet == tiles_.end()) return;  // keeps the old one
    plan_.emplace(map, sheet_name, *this);
    const auto [w, h] = plan_->kept_size(canvas.width, canvas.height);
    background_ = PixelBuffer(w, h);
    fill(background_, Color{0, 0, 0, 255});
    plan_->for_each_tile(sheet->second.table, w, h, [&](const Rect& tile, int left, int top) {
      copy(sheet->second.image, tile, background_, Rect{left, top, tile.w, tile.h}, std::nullopt);
    });
  }
  void render_background() override {
    if (!plan_ || background_.width <= 0) return;
    const Rect all{0, 0, background_.width, background_.height};
    copy(background_, all, canvas, all, std::nullopt);
  }
  void render_tile(const std::string& sheet_name, const MapCell& cell, int x, int y) override {
    const auto sheet = tiles_.find(sheet_name);
    if (sheet == tiles_.end()) return;
    if (const auto c = tile_copy(*this, sheet->second.table, cell, x, y)) draw(sheet->second, *c);
  }
  void render_cell_tile(const std::string& sheet_name, const MapCell& cell, CellPos at) override {
    const auto sheet = tiles_.find(sheet_name);
    if (sheet == tiles_.end()) return;
    if (const auto c = cell_tile_copy(*this, sheet->second.table, cell, at)) {
      draw(sheet->second, *c);
    }
  }
  using GraphicsBackend::render_sprite;
  int render_sprite(const std::string& name, int x, int y, int frame, double occlusion) override {
    const auto sheet = sprites_.find(name);
    if (sheet == sprites_.end()) return frame;
    const SpriteCopy step = sprite_copy(*this, sheet->second.table, x, y, frame, occlusion);
    if (step.copy) draw(sheet->second, *step.copy);
    return step.next;
  }
  CellPos draw_cursor() override {
    const CellPos cell = pointer_cell(*this, cursor);
    const auto corners = cursor_outline(*this, cell, canvas.width, canvas.height);
    if (!corners) return cell;
    for (std::size_t i = 0; i + 1 < corners->size(); ++i) {
      const ScreenPos a = (*corners)[i];
      const ScreenPos b = (*corners)[i + 1];
      for (const ScreenPos& p : gl::line_pixels(a.x, a.y, b.x, b.y)) {
        if (p.x >= 0 && p.y >= 0 && p.x < canvas.width && p.y < canvas.height) {
          canvas.set(p.x, p.y, Color{255, 0, 0, 255});
        }
      }
    }
    return cell;
  }
  void update_status(const std::string& text) override { draw_status(*this, text); }
  void save_screenshot(const std::string& path) override { write_image(canvas, path); }

  std::pair<int, int> window_size() const override { return {canvas.width, canvas.height}; }
  void draw_box(const Rect& area, std::optional<Color> outline,
                std::optional<Color> fill_colour) override {
    if (area.w <= 0 || area.h <= 0) return;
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
  std::pair<int, int> canvas_size() const override { return {canvas.width, canvas.height}; }

 private:
  template <typename Table>
  struct Sheet {
    Table table;
    PixelBuffer image;
  };

  static void fill(PixelBuffer& target, Color color) {
    for (int y = 0; y < target.height; ++y) {
      for (int x = 0; x < target.width; ++x) target.set(x, y, color);
    }
  }
  /// `source` of `image`, cut to the image, stretched over `dest` (as the toolkits copy a
  /// rectangle that reaches beyond its image), tinted grey by `shade` when one is given.
  static void copy(const PixelBuffer& image, const Rect& source, PixelBuffer& target,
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
  template <typename Table>
  void draw(const Sheet<Table>& sheet, const SheetCopy& c) {
    copy(sheet.image, c.source, canvas, c.dest, c.shade);
  }

  std::map<std::string, Sheet<TileManager>> tiles_;
  std::map<std::string, Sheet<SpriteManager>> sprites_;
  std::optional<BackgroundPlan> plan_;
  PixelBuffer background_;
};

}  // namespace durmalt::testing
