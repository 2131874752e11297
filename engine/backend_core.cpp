/*
 * Implements the backend operations once over a Driver, which this class owns and which does the
 * actual drawing. Sheets are loaded into the tile and sprite tables by name. Each render call
 * looks its sheet up there, does nothing when the name is unknown, and otherwise hands the
 * placement helpers' rectangle to the driver. create_background stores a plan, and
 * render_background later grows the background made from it when the window grows. quit must run
 * while the driver still lives, because the driver's release comes last. The image-canvas calls at
 * the end go straight to the driver.
 */
#include "backend_core.h"

#include <algorithm>
#include <iostream>
#include <utility>
#include <variant>

#include "errors.h"
#include "gui.h"
#include "screen_placement.h"
#include "sheet_drawing.h"
#include "sheet_paths.h"

namespace durmalt {

namespace {

constexpr Color kCursorColor{255, 0, 0, 255};

}  // namespace

BackendCore::BackendCore(std::unique_ptr<Driver> driver) : driver_(std::move(driver)) {}

BackendCore::~BackendCore() = default;

// ---- Sheets ----

void BackendCore::load_tilesheet(const std::string& name, const std::string& path) {
  // The image loads first and the table entry is written last, so a throw from either the image or
  // the manager's atlas leaves both tables untouched.
  SheetImage image = driver_->load_sheet_image(path);
  TileManager manager(atlas_path(path), std::move(image.surface), std::move(image.texture),
                      cell_size);
  // Tiles reaching outside the image are still kept; this only reports them as one line on stderr.
  if (const auto warning = manager.image_bounds_warning(image.width, image.height)) {
    print_one_line(std::cerr, *warning);
  }
  driver_->keep_sheet_image(SheetKind::tiles, name);
  tile_managers.insert_or_assign(name, std::move(manager));
}

void BackendCore::load_spritesheet(const std::string& name, const std::string& path) {
  // The image path is derived from the frame list's path, while the manager itself receives the
  // frame-list path unchanged.
  SheetImage image = driver_->load_sheet_image(frame_image_path(path));
  SpriteManager manager(path, std::move(image.surface), std::move(image.texture), cell_size);
  if (const auto warning = manager.image_bounds_warning(image.width, image.height)) {
    print_one_line(std::cerr, *warning);
  }
  driver_->keep_sheet_image(SheetKind::frames, name);
  sprite_managers.insert_or_assign(name, std::move(manager));
}

int BackendCore::render_sprite(const std::string& name, int x, int y, int frame, double occlusion) {
  const auto sheet = sprite_managers.find(name);
  // An unknown sheet hands back the caller's frame, so its animation stands still instead of
  // advancing.
  if (sheet == sprite_managers.end()) return frame;
  const SpriteCopy step = sprite_copy(*this, sheet->second, x, y, frame, occlusion);
  // sprite_copy may give no rectangle to draw, but its next frame is returned either way.
  if (step.copy) driver_->draw_sheet_rect(SheetKind::frames, name, *step.copy);
  return step.next;
}

void BackendCore::render_tile(const std::string& spritesheet_name, const MapCell& cell, int x,
                              int y) {
  const auto sheet = tile_managers.find(spritesheet_name);
  if (sheet == tile_managers.end()) return;
  if (const auto copy = tile_copy(*this, sheet->second, cell, x, y)) {
    driver_->draw_sheet_rect(SheetKind::tiles, spritesheet_name, *copy);
  }
}

void BackendCore::render_cell_tile(const std::string& spritesheet_name, const MapCell& cell,
                                   CellPos at) {
  const auto sheet = tile_managers.find(spritesheet_name);
  if (sheet == tile_managers.end()) return;
  if (const auto copy = cell_tile_copy(*this, sheet->second, cell, at)) {
    driver_->draw_sheet_rect(SheetKind::tiles, spritesheet_name, *copy);
  }
}

// ---- Background and cursor ----

void BackendCore::create_background(const Map& map, const std::string& spritesheet_name) {
  if (tile_managers.find(spritesheet_name) == tile_managers.end()) return;  // keeps the old one
  // emplace destroys the previous plan and builds the new one in place, so only the last map and
  // sheet are remembered.
  background_plan_.emplace(map, spritesheet_name, *this);
  surface_width = background_plan_->width();
  surface_height = background_plan_->height();
  const auto [window_w, window_h] = driver_->window_size();
  const auto [largest_w, largest_h] = driver_->largest_window_size();
  // Each side is built at the larger of the current and the largest window size. With an 800x600
  // window and a largest of 1920x1080, the area is 1920x1080, so later growth rarely forces a
  // rebuild.
  build_background(std::max(window_w, largest_w), std::max(window_h, largest_h));
}

void BackendCore::build_background(int area_w, int area_h) {
  const auto sheet = tile_managers.find(background_plan_->sheet_name());
  // kept_size can be zero or negative for a map without rows or columns, and that falls into the
  // drop branch below.
  const auto [kept_w, kept_h] = background_plan_->kept_size(area_w, area_h);
  if (sheet == tile_managers.end() || kept_w <= 0 || kept_h <= 0) {
    driver_->drop_background();  // an empty map: there is nothing to show
    return;
  }
  driver_->make_background(*background_plan_, sheet->second, kept_w, kept_h);
}

void BackendCore::render_background() {
  if (!background_plan_) return;
  // A window enlarged since the background was made (by the user or the window manager) gets
  // the rest of it now, so that the background always covers the window as the whole would.
  const auto [area_w, area_h] = driver_->window_size();
  const auto [kept_w, kept_h] = driver_->background_size();
  if (background_plan_->needs_more(kept_w, kept_h, area_w, area_h)) {
    // Taking the max never shrinks the kept part. For example, with 1920x1080 kept and the window
    // now 2560x900, the rebuild is 2560x1080.
    build_background(std::max(area_w, kept_w), std::max(area_h, kept_h));
  }
  driver_->draw_background();
}

CellPos BackendCore::draw_cursor() {
  // The cell is worked out before the visibility test, so it is returned even when no outline is
  // drawn.
  const CellPos cell = pointer_cell(*this, cursor);
  const auto [area_w, area_h] = driver_->target_size();
  const auto corners = cursor_outline(*this, cell, area_w, area_h);
  if (!corners) return cell;  // no pixel of it would show
  // Joins consecutive corners with lines, so n corners give n-1 lines; the i + 1 test also covers
  // an empty list.
  for (std::size_t i = 0; i + 1 < corners->size(); ++i) {
    driver_->draw_line((*corners)[i], (*corners)[i + 1], kCursorColor);
  }
  return cell;
}

// ---- Events, frames and timing ----

std::optional<std::string> BackendCore::handle_events() {
  // Clearing first means input_events_ only ever holds the batch drained by this call.
  input_events_.clear();
  driver_->drain_events(input_events_);
  // A window that is already closed counts as a close request even when the batch is empty.
  bool close_requested = driver_->closed();
  std::optional<std::string> first;
  for (const InputEvent& event : input_events_) {
    if (std::holds_alternative<CloseRequestEvent>(event)) close_requested = true;
    // Only the first key or motion event of a batch gets a string.
    if (!first && (std::holds_alternative<KeyEvent>(event) ||
                   std::holds_alternative<MouseMotionEvent>(event))) {
      first = binding_string(event);
    }
  }
  // A close request outranks the input of the same batch.
  if (close_requested) return "QUIT";
  return first;
}

void BackendCore::clear_screen(Color color) { driver_->clear(color); }

void BackendCore::present_renderer() { driver_->present(); }

std::uint64_t BackendCore::get_perf_counter() { return driver_->perf_counter(); }

double BackendCore::get_frame_time(std::uint64_t perf_counter) {
  // Counter ticks elapsed, converted to milliseconds. For example, 2,000,000 ticks at a frequency
  // of 1,000,000,000 per second gives 2 ms.
  const std::uint64_t elapsed = driver_->perf_counter() - perf_counter;
  return static_cast<double>(elapsed) / static_cast<double>(driver_->perf_frequency()) * 1000.0;
}

void BackendCore::delay_frame(double frame_time, int target) {
  driver_->sleep_ms(frame_delay_ms(frame_time, target));
}

void BackendCore::quit() {
  // The sheets' and the background's images belong to the driver's window: they go first.
  background_plan_.reset();
  driver_->drop_background();
  tile_managers.clear();
  sprite_managers.clear();
  // The driver releases its window only after every sheet and background image above has been
  // dropped.
  driver_->release();
}

void BackendCore::save_screenshot(const std::string& path) { driver_->save_screenshot(path); }

// ---- GUI ----

void BackendCore::update_status(const std::string& text) { draw_status(*this, text); }

void BackendCore::draw_box(const Rect& area, std::optional<Color> outline,
                           std::optional<Color> fill) {
  // An empty or negative area never reaches the driver.
  if (area.w <= 0 || area.h <= 0) return;
  driver_->draw_box(area, outline, fill);
}

std::pair<int, int> BackendCore::text_size(const std::string& text, int point_size) const {
  // Empty text measures as 0 x 0 without asking the driver, and the empty check in draw_label
  // below likewise skips the driver.
  if (text.empty()) return {0, 0};
  return driver_->text_size(text, point_size);
}

void BackendCore::draw_label(const std::string& text, int point_size, ScreenPos top_left,
                             Color color) {
  if (text.empty()) return;
  driver_->draw_text(text, point_size, top_left, color);
}

// ---- ImageCanvas ----

ImageId BackendCore::load_image_file(const std::string& path, std::optional<Color> trans) {
  // This and every image-canvas method below forward to the driver without any check or change of
  // their own.
  return driver_->load_image_file(path, trans);
}

std::pair<int, int> BackendCore::image_size(ImageId image) const {
  return driver_->image_size(image);
}

void BackendCore::draw_image_rect(ImageId image, const Rect& source, const RectF& dest,
                                  ImageFlip flip, double opacity) {
  driver_->draw_image_rect(image, source, dest, flip, opacity);
}

std::pair<int, int> BackendCore::canvas_size() const { return driver_->canvas_size(); }

void BackendCore::set_sampling(Sampling sampling) { driver_->set_sampling(sampling); }

Sampling BackendCore::sampling() const { return driver_->sampling(); }

void BackendCore::draw_tinted_image_rect(ImageId image, const Rect& source, const RectF& dest,
                                         ImageFlip flip, double opacity, Color tint) {
  driver_->draw_tinted_image_rect(image, source, dest, flip, opacity, tint);
}

bool BackendCore::read_image(ImageId image, PixelBuffer& out) const {
  return driver_->read_image(image, out);
}

ImageId BackendCore::image_from_pixels(const PixelBuffer& pixels, ImageId reuse) {
  return driver_->image_from_pixels(pixels, reuse);
}

ImageId BackendCore::create_target(int width, int height) {
  return driver_->create_target(width, height);
}

void BackendCore::draw_into(ImageId target) { driver_->draw_into(target); }

void BackendCore::clear_target(ImageId target) { driver_->clear_target(target); }

void BackendCore::free_target(ImageId target) { driver_->free_target(target); }

bool BackendCore::read_target(ImageId target, PixelBuffer& out) {
  return driver_->read_target(target, out);
}

void BackendCore::copy_image_rect(ImageId image, const Rect& source, const RectF& dest) {
  driver_->copy_image_rect(image, source, dest);
}

}  // namespace durmalt
