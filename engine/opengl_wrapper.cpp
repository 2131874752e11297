#include "opengl_wrapper.h"

#include <SFML/OpenGL.hpp>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <utility>
#include <vector>

#include "errors.h"
#include "opengl_utils/key_names.h"
#include "opengl_utils/raster.h"
#include "read_file.h"
#include "screen_placement.h"
#include "sheet_paths.h"
#include "visible_cells.h"

namespace durmalt {
namespace {

bool ends_with(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

/// The darkening tint for `occlusion`: 255 * (1 - occlusion), truncated, as a grey; the same
/// value the SDL2 backend sets as its texture colour modulation (0.8 gives 50).
sf::Color shade(double occlusion) {
  const double m = 255.0 * (1.0 - occlusion);
  const auto c = static_cast<sf::Uint8>(m > 0.0 ? std::min(m, 255.0) : 0.0);  // NaN gives 0
  return sf::Color(c, c, c);
}

}  // namespace

namespace {

WindowOptions default_window() {
  WindowOptions options;
  options.font_file = OpenGLWrapper::kFontPath;
  return options;
}

/// The options as the window is opened: checked, the size clamped to the desktop, the font
/// chosen, and Mesa told to draw in software when asked (before the window's context exists).
WindowOptions prepared(WindowOptions options) {
  check_window_options(options);
  if (gl::display_available()) {
    const sf::VideoMode desktop = sf::VideoMode::getDesktopMode();
    if (desktop.width > 0 && desktop.height > 0) {
      options.width = std::min(options.width, static_cast<int>(desktop.width));
      options.height = std::min(options.height, static_cast<int>(desktop.height));
    }
  }
  if (options.font_file.empty()) options.font_file = default_font_file();
  if (options.software_rendering) setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  return options;
}

KeyEvent key_event(const sf::Event::KeyEvent& key, bool down, bool repeat) {
  return KeyEvent{down, gl::sdl_key_name(key.code), gl::hid_scancode(key.code),
                  KeyModifiers{key.shift, key.control, key.alt, key.system}, repeat};
}

MouseButton button_of(sf::Mouse::Button button) {
  switch (button) {
    case sf::Mouse::Left:
      return MouseButton::left;
    case sf::Mouse::Middle:
      return MouseButton::middle;
    case sf::Mouse::Right:
      return MouseButton::right;
    case sf::Mouse::XButton1:
      return MouseButton::x1;
    case sf::Mouse::XButton2:
      return MouseButton::x2;
    default:
      return MouseButton::unknown;
  }
}

std::uint64_t now_ms() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

}  // namespace

OpenGLWrapper::OpenGLWrapper() : OpenGLWrapper(default_window()) {}

OpenGLWrapper::OpenGLWrapper(const WindowOptions& options) : OpenGLWrapper(prepared(options), 0) {}

OpenGLWrapper::OpenGLWrapper(const WindowOptions& options, int /*prepared*/)
    : window(static_cast<unsigned>(options.width), static_cast<unsigned>(options.height),
             options.title, options.resizable, options.fullscreen, options.vsync),
      resizable_(options.resizable || options.fullscreen) {
  window.set_handlers([this] { on_draw(); }, [this] { on_close(); });
  const std::string& font_file = options.font_file;
  // Read once, checked like every data file; the font reads from these bytes while it lives.
  font_bytes_ = detail::read_file(font_file);
  {
    gl::ErrorCapture errors;
    if (!font_.loadFromMemory(font_bytes_.data(), font_bytes_.size())) {
      const std::string why = errors.reason();
      throw LoadError(font_file, "cannot load the font" + (why.empty() ? "" : ": " + why));
    }
  }
  font_metrics_ = gl::read_font_metrics(font_file, font_bytes_, kStatusFontSize);
  font_file_ = font_file;
  metrics_[kStatusFontSize] = font_metrics_;
}

OpenGLWrapper::~OpenGLWrapper() = default;

void OpenGLWrapper::on_draw() { window.clear(); }

void OpenGLWrapper::on_close() { running = false; }

void OpenGLWrapper::keep_typed(const sf::Event& event) {
  switch (event.type) {
    case sf::Event::Closed:
      input_events_.emplace_back(CloseRequestEvent{});
      break;
    case sf::Event::KeyPressed:
    case sf::Event::KeyReleased: {
      const bool down = event.type == sf::Event::KeyPressed;
      bool repeat = false;
      const auto code = event.key.code;
      if (code >= 0 && code < sf::Keyboard::KeyCount) {
        // SFML reports a held key's repeats as further presses; a press of a key already down
        // is one.
        const auto index = static_cast<std::size_t>(code);
        repeat = down && keys_down_[index];
        keys_down_[index] = down;
      }
      input_events_.emplace_back(key_event(event.key, down, repeat));
      break;
    }
    case sf::Event::TextEntered: {
      const sf::Uint32 c = event.text.unicode;
      if (c < 0x20 || c == 0x7F) break;  // control characters arrive as keys only
      std::string text;
      sf::Utf8::encode(c, std::back_inserter(text));
      input_events_.emplace_back(TextEvent{std::move(text)});
      break;
    }
    case sf::Event::MouseMoved:
      input_events_.emplace_back(MouseMotionEvent{ScreenPos{event.mouseMove.x, event.mouseMove.y}});
      break;
    case sf::Event::MouseButtonPressed:
    case sf::Event::MouseButtonReleased: {
      const bool down = event.type == sf::Event::MouseButtonPressed;
      const MouseButton button = button_of(event.mouseButton.button);
      const ScreenPos at{event.mouseButton.x, event.mouseButton.y};
      const int clicks = down ? clicks_.press(button, at, now_ms()) : clicks_.last_count(button);
      input_events_.emplace_back(MouseButtonEvent{down, button, at, clicks});
      break;
    }
    case sf::Event::MouseWheelScrolled: {
      // SFML counts up and left as positive; a WheelEvent counts up and right.
      const ScreenPos at{event.mouseWheelScroll.x, event.mouseWheelScroll.y};
      const float delta = event.mouseWheelScroll.delta;
      if (event.mouseWheelScroll.wheel == sf::Mouse::VerticalWheel) {
        input_events_.emplace_back(WheelEvent{0.0f, delta, at});
      } else {
        input_events_.emplace_back(WheelEvent{-delta, 0.0f, at});
      }
      break;
    }
    case sf::Event::Resized: {
      const auto w = static_cast<float>(event.size.width);
      const auto h = static_cast<float>(event.size.height);
      // One window pixel stays one drawing unit: the view grows with the window.
      window.target().setView(sf::View(sf::FloatRect(0.0f, 0.0f, w, h)));
      input_events_.emplace_back(WindowResizeEvent{static_cast<int>(event.size.width),
                                                   static_cast<int>(event.size.height)});
      break;
    }
    case sf::Event::GainedFocus:
      input_events_.emplace_back(WindowFocusEvent{true});
      break;
    case sf::Event::LostFocus:
      input_events_.emplace_back(WindowFocusEvent{false});
      break;
    default:
      break;
  }
}

std::optional<std::string> OpenGLWrapper::handle_events() {
  window.tick();
  input_events_.clear();
  std::optional<std::string> first;
  window.dispatch_events([this, &first](const sf::Event& event) {
    keep_typed(event);
    if (first) return;  // only the first input event of a batch counts
    switch (event.type) {
      case sf::Event::KeyPressed:
        first = "keydown:" + gl::sdl_key_name(event.key.code);
        break;
      case sf::Event::KeyReleased:
        first = "keyup:" + gl::sdl_key_name(event.key.code);
        break;
      case sf::Event::MouseMoved:
        first = "MOUSEMOTION:" + std::to_string(event.mouseMove.x) + ":" +
                std::to_string(event.mouseMove.y);
        break;
      default:
        break;
    }
  });
  // A closed window outranks any input of the same batch, and stays reported.
  if (!running) return "QUIT";
  return first;
}

void OpenGLWrapper::clear_screen(Color color) {
  window.target();  // makes the window's GL context current
  glClearColor(static_cast<GLclampf>(color.r / 255.0), static_cast<GLclampf>(color.g / 255.0),
               static_cast<GLclampf>(color.b / 255.0), static_cast<GLclampf>(color.a / 255.0));
  window.clear();
}

void OpenGLWrapper::present_renderer() { window.swap(); }

void OpenGLWrapper::quit() { window.exit_loop(); }

std::string OpenGLWrapper::atlas_path(const std::string& image_path) {
  return durmalt::atlas_path(image_path);
}

std::string OpenGLWrapper::frame_image_path(const std::string& json_path) {
  return durmalt::frame_image_path(json_path);
}

void OpenGLWrapper::load_spritesheet(const std::string& name, const std::string& path) {
  if (!ends_with(path, ".json")) {
    load_tilesheet(name, path);
    return;
  }
  const std::string image_path = frame_image_path(path);
  sf::Texture image = gl::load_image(image_path);
  SpriteManager frames(path, nullptr, nullptr, cell_size);
  if (const auto warning = frames.image_bounds_warning(static_cast<int>(image.getSize().x),
                                                       static_cast<int>(image.getSize().y))) {
    print_one_line(std::cerr, *warning);
  }
  sprite_images[name].swap(image);  // sf::Texture cannot move; a copy would copy the pixels
  sprite_managers.insert_or_assign(name, std::move(frames));
}

void OpenGLWrapper::load_tilesheet(const std::string& name, const std::string& path) {
  sf::Texture image = gl::load_image(path);
  TileManager atlas(atlas_path(path), nullptr, nullptr, cell_size);
  if (const auto warning = atlas.image_bounds_warning(static_cast<int>(image.getSize().x),
                                                      static_cast<int>(image.getSize().y))) {
    print_one_line(std::cerr, *warning);
  }
  spritesheets[name].swap(image);
  tile_managers.insert_or_assign(name, std::move(atlas));
}

void OpenGLWrapper::render_sprite(const std::string& name, int x, int y) {
  const sf::Texture* image = nullptr;
  if (const auto it = spritesheets.find(name); it != spritesheets.end()) {
    image = &it->second;
  } else if (const auto an = sprite_images.find(name); an != sprite_images.end()) {
    image = &an->second;
  }
  if (image != nullptr) gl::draw_sprite(window.target(), *image, x, y);
}

int OpenGLWrapper::render_sprite(const std::string& name, int x, int y, int frame,
                                 double occlusion) {
  const auto frames = sprite_managers.find(name);
  const auto image = sprite_images.find(name);
  if (frames == sprite_managers.end() || image == sprite_images.end()) return frame;
  const auto [square, count] = frames->second.get_frame_rect(frame);
  if (count == 0) return frame;
  // From the wrapped index, so that the largest frame number does not overflow.
  const int next = floor_mod(floor_mod(frame, count) + 1, count);
  if (frames->second.frame_is_empty(frame)) return next;
  const sf::Color tint = occlusion != 0.0 ? shade(occlusion) : sf::Color::White;
  gl::draw_sprite(window.target(), image->second, square, Rect{x, y, cell_size, cell_size}, tint);
  return next;
}

void OpenGLWrapper::render_tile(const std::string& spritesheet_name, const std::string& tile_name,
                                int x, int y) {
  const auto atlas = tile_managers.find(spritesheet_name);
  const auto image = spritesheets.find(spritesheet_name);
  if (atlas == tile_managers.end() || image == spritesheets.end()) return;
  const auto rect = atlas->second.get_tile_rect(tile_name);
  // An empty rectangle draws nothing (SFML would draw a negative one mirrored).
  if (!rect || rect->w <= 0 || rect->h <= 0) return;
  gl::draw_sprite(window.target(), image->second, *rect, Rect{x, y, rect->w, rect->h});
}

void OpenGLWrapper::render_tile(const std::string& spritesheet_name, const MapCell& cell, int x,
                                int y) {
  if (!cell.tile) return;
  const auto atlas = tile_managers.find(spritesheet_name);
  const auto image = spritesheets.find(spritesheet_name);
  if (atlas == tile_managers.end() || image == spritesheets.end()) return;
  const auto rect = atlas->second.get_tile_rect(*cell.tile);
  if (!rect) return;
  const std::optional<Rect> place = tile_destination(*this, *rect, x, y);
  if (!place) return;
  gl::draw_sprite(window.target(), image->second, *rect, *place,
                  shade(cell.occlusion.value_or(0.0)));
}

void OpenGLWrapper::render_cell_tile(const std::string& spritesheet_name, const MapCell& cell,
                                     CellPos at) {
  if (!cell.tile) return;
  const auto atlas = tile_managers.find(spritesheet_name);
  const auto image = spritesheets.find(spritesheet_name);
  if (atlas == tile_managers.end() || image == spritesheets.end()) return;
  const auto rect = atlas->second.get_tile_rect(*cell.tile);
  if (!rect) return;
  const ScreenPos box = cell_to_screen(at);
  gl::draw_sprite(window.target(), image->second, *rect,
                  Rect{box.x + cell_size - rect->w, box.y + cell_size - rect->h, rect->w, rect->h},
                  shade(cell.occlusion.value_or(0.0)));
}

void OpenGLWrapper::create_background(const Map& map, const std::string& spritesheet_name) {
  const std::size_t columns = map.empty() ? 0 : map.front().size();
  const int width = background_edge(cell_size, columns);
  const int height = background_edge(floor_div(cell_size, 2), map.size());

  auto background = std::make_unique<sf::RenderTexture>();
  if (width > 0 && height > 0) {
    // The background is only ever drawn unscaled at the window's top-left corner, so only the
    // part that the window covers is made: a map of any size costs one window's worth of
    // texture and blits, and never exceeds the largest texture the driver can make.
    sf::Vector2u window_size = window.target().getSize();
    if (resizable_) {
      // The window may grow up to the desktop's size: keep that much.
      const sf::VideoMode desktop = sf::VideoMode::getDesktopMode();
      window_size.x = std::max(window_size.x, desktop.width);
      window_size.y = std::max(window_size.y, desktop.height);
    }
    const int kept_w = std::min(width, static_cast<int>(window_size.x));
    const int kept_h = std::min(height, static_cast<int>(window_size.y));
    gl::ErrorCapture errors;
    if (!background->create(static_cast<unsigned>(kept_w), static_cast<unsigned>(kept_h))) {
      throw std::runtime_error("cannot create the background image of " + std::to_string(kept_w) +
                               " x " + std::to_string(kept_h) + " pixels: " + errors.text());
    }
    background->clear(sf::Color::Black);
    const auto atlas = tile_managers.find(spritesheet_name);
    const auto image = spritesheets.find(spritesheet_name);
    if (atlas != tile_managers.end() && image != spritesheets.end()) {
      // Tiles are placed with their right edge at iso_x + cell_size and their bottom edge at
      // iso_y + cell_size: the sheet's widest and tallest tile bound where a cell can draw.
      TileReach reach{cell_size, cell_size, cell_size, cell_size};
      for (const auto& [name, rect] : atlas->second.tile_positions) {
        if (rect.w <= 0 || rect.h <= 0) continue;  // draws nothing
        reach.left = std::min(reach.left, cell_size - rect.w);
        reach.top = std::min(reach.top, cell_size - rect.h);
      }
      const VisibleCells visible(*this, reach, kept_w, kept_h);
      // Rows first, then columns, both ascending; the cells left out cannot reach the kept part.
      const auto [first_row, last_row] =
          visible.rows(static_cast<int>(std::min<std::size_t>(map.size(), INT_MAX)));
      for (int y = first_row; y <= last_row; ++y) {
        const auto& row = map[static_cast<std::size_t>(y)];
        const auto [first, last] =
            visible.columns(y, static_cast<int>(std::min<std::size_t>(row.size(), INT_MAX)));
        for (int x = first; x <= last; ++x) {
          const MapCell& cell = row[static_cast<std::size_t>(x)];
          if (!cell.tile) continue;
          const auto rect = atlas->second.get_tile_rect(*cell.tile);
          if (!rect || rect->w <= 0 || rect->h <= 0) continue;
          const ScreenPos iso = iso_transform(x, y);
          gl::blit_sprite(*background, image->second, *rect, iso.x + cell_size - rect->w,
                          iso.y + cell_size - rect->h);
        }
      }
    }
    background->display();
  } else {
    background.reset();  // an empty map: there is nothing to show
  }
  background_ = std::move(background);
  surface_width = width;
  surface_height = height;
}

void OpenGLWrapper::render_background() {
  if (!background_) return;
  gl::draw_sprite(window.target(), background_->getTexture(), 0, 0);
}

CellPos OpenGLWrapper::draw_cursor() {
  const CellPos cell = pointer_cell(*this, cursor);
  const sf::Vector2u size = window.target().getSize();
  const auto corners =
      cursor_outline(*this, cell, static_cast<int>(size.x), static_cast<int>(size.y));
  if (!corners) return cell;  // no pixel of it would show
  // Each line is drawn as its pixels, at the pixel centres, so that it covers exactly the pixels
  // SDL's renderer gives the same line.
  sf::VertexArray points(sf::Points);
  for (std::size_t i = 0; i + 1 < corners->size(); ++i) {
    const ScreenPos a = (*corners)[i];
    const ScreenPos b = (*corners)[i + 1];
    for (const ScreenPos& p : gl::line_pixels(a.x, a.y, b.x, b.y)) {
      points.append(
          sf::Vertex(sf::Vector2f(static_cast<float>(p.x) + 0.5f, static_cast<float>(p.y) + 0.5f),
                     sf::Color::Red));
    }
  }
  window.target().draw(points);
  return cell;
}

int OpenGLWrapper::text_width(const std::string& text) const {
  return text_width(text, kStatusFontSize);
}

int OpenGLWrapper::text_width(const std::string& text, int point_size) const {
  const auto size = static_cast<unsigned>(point_size);
  const sf::String chars = sf::String::fromUtf8(text.begin(), text.end());
  float x = 0.0f;
  sf::Uint32 previous = 0;
  for (std::size_t i = 0; i < chars.getSize(); ++i) {
    const sf::Uint32 c = chars[i];
    x += font_.getKerning(previous, c, size);
    x += font_.getGlyph(c, size, false).advance;
    previous = c;
  }
  return static_cast<int>(std::ceil(x));
}

const gl::FontMetrics& OpenGLWrapper::metrics(int point_size) const {
  auto it = metrics_.find(point_size);
  if (it == metrics_.end()) {
    it = metrics_.emplace(point_size, gl::read_font_metrics(font_file_, font_bytes_, point_size))
             .first;
  }
  return it->second;
}

namespace {

bool drawable_size(int point_size) { return point_size >= 10 && point_size <= 69; }

sf::Color to_sf(Color c) { return sf::Color(c.r, c.g, c.b, c.a); }

void fill_rect(sf::RenderTarget& target, int x, int y, int w, int h, sf::Color color) {
  sf::RectangleShape shape(sf::Vector2f(static_cast<float>(w), static_cast<float>(h)));
  shape.setPosition(static_cast<float>(x), static_cast<float>(y));
  shape.setFillColor(color);
  target.draw(shape);
}

}  // namespace

std::pair<int, int> OpenGLWrapper::window_size() const {
  const sf::Vector2u size = window.size();
  return {static_cast<int>(size.x), static_cast<int>(size.y)};
}

void OpenGLWrapper::draw_box(const Rect& area, std::optional<Color> outline,
                             std::optional<Color> fill) {
  if (area.w <= 0 || area.h <= 0) return;
  sf::RenderWindow& target = window.target();
  if (fill) fill_rect(target, area.x, area.y, area.w, area.h, to_sf(*fill));
  if (outline) {
    // The outermost pixels, as SDL's renderer outlines a rectangle.
    const sf::Color c = to_sf(*outline);
    fill_rect(target, area.x, area.y, area.w, 1, c);
    fill_rect(target, area.x, area.y + area.h - 1, area.w, 1, c);
    fill_rect(target, area.x, area.y, 1, area.h, c);
    fill_rect(target, area.x + area.w - 1, area.y, 1, area.h, c);
  }
}

std::pair<int, int> OpenGLWrapper::text_size(const std::string& text, int point_size) const {
  if (text.empty() || !drawable_size(point_size)) return {0, 0};
  return {text_width(text, point_size), metrics(point_size).height};
}

void OpenGLWrapper::draw_label(const std::string& text, int point_size, ScreenPos top_left,
                               Color color) {
  if (text.empty() || !drawable_size(point_size)) return;
  // SFML puts the baseline characterSize pixels below the text's position; SDL2_ttf's text
  // image has it `ascent` pixels below its top.
  sf::Text label(sf::String::fromUtf8(text.begin(), text.end()), font_,
                 static_cast<unsigned>(point_size));
  label.setFillColor(to_sf(color));
  label.setPosition(static_cast<float>(top_left.x),
                    static_cast<float>(top_left.y + metrics(point_size).ascent - point_size));
  window.target().draw(label);
}

Rect OpenGLWrapper::status_box(const std::string& text) const {
  return Rect{3, 3, text_width(text) + 10, font_metrics_.height + 4};
}

void OpenGLWrapper::update_status(const std::string& text) {
  const Rect box = status_box(text);
  sf::RenderWindow& target = window.target();
  sf::RectangleShape fill(sf::Vector2f(static_cast<float>(box.w), static_cast<float>(box.h)));
  fill.setPosition(static_cast<float>(box.x), static_cast<float>(box.y));
  fill.setFillColor(sf::Color::White);
  target.draw(fill);

  // SFML puts the baseline characterSize pixels below the text's position; the SDL2 backend's
  // text image has it `ascent` pixels below its top at (8, 5).
  sf::Text label(sf::String::fromUtf8(text.begin(), text.end()), font_, kStatusFontSize);
  label.setFillColor(sf::Color::Black);
  label.setPosition(8.0f, static_cast<float>(5 + font_metrics_.ascent - kStatusFontSize));
  target.draw(label);
}

void OpenGLWrapper::save_screenshot(const std::string& path) {
  sf::RenderWindow& target = window.target();
  const sf::Vector2u size = target.getSize();
  std::vector<sf::Uint8> rows(static_cast<std::size_t>(size.x) * size.y * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, static_cast<GLsizei>(size.x), static_cast<GLsizei>(size.y), GL_RGBA,
               GL_UNSIGNED_BYTE, rows.data());
  // OpenGL's rows run bottom-up; an image's run top-down.
  std::vector<sf::Uint8> pixels(rows.size());
  const std::size_t stride = static_cast<std::size_t>(size.x) * 4;
  for (std::size_t y = 0; y < size.y; ++y) {
    std::copy_n(rows.begin() + static_cast<std::ptrdiff_t>((size.y - 1 - y) * stride), stride,
                pixels.begin() + static_cast<std::ptrdiff_t>(y * stride));
  }
  sf::Image image;
  image.create(size.x, size.y, pixels.data());
  gl::ErrorCapture errors;  // SFML's own line only repeats the path
  if (!image.saveToFile(path)) throw LoadError(path, "cannot write the screenshot");
}

ImageId OpenGLWrapper::load_image_file(const std::string& path, std::optional<Color> trans) {
  window.target();  // the textures belong to the window's context
  return images_.load(path, trans);
}

void OpenGLWrapper::draw_image_rect(ImageId image, const Rect& source, const RectF& dest,
                                    ImageFlip flip, double opacity) {
  images_.draw(images_.where(window.target()), image, source, dest, flip, opacity);
}

void OpenGLWrapper::draw_tinted_image_rect(ImageId image, const Rect& source, const RectF& dest,
                                           ImageFlip flip, double opacity, Color tint) {
  images_.draw(images_.where(window.target()), image, source, dest, flip, opacity, 0, 0, tint);
}

ImageId OpenGLWrapper::image_from_pixels(const PixelBuffer& pixels, ImageId reuse) {
  window.target();  // the textures belong to the window's context
  return images_.from_pixels(pixels, reuse);
}

ImageId OpenGLWrapper::create_target(int width, int height) {
  window.target();  // the textures belong to the window's context
  return images_.create_target(width, height);
}

void OpenGLWrapper::draw_into(ImageId target) { images_.draw_into(target); }

void OpenGLWrapper::clear_target(ImageId target) { images_.clear_target(target); }

void OpenGLWrapper::free_target(ImageId target) { images_.free_target(target); }

bool OpenGLWrapper::read_target(ImageId target, PixelBuffer& out) {
  window.target();  // the textures belong to the window's context
  return images_.read_target(target, out);
}

void OpenGLWrapper::copy_image_rect(ImageId image, const Rect& source, const RectF& dest) {
  images_.draw(images_.where(window.target()), image, source, dest, ImageFlip{}, 1.0, 0, 0,
               Color{255, 255, 255, 255}, false);
}

std::pair<int, int> OpenGLWrapper::canvas_size() const {
  const sf::Vector2u size = window.size();
  return {static_cast<int>(size.x), static_cast<int>(size.y)};
}

std::uint64_t OpenGLWrapper::get_perf_counter() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

double OpenGLWrapper::get_frame_time(std::uint64_t perf_counter) {
  const std::uint64_t now = get_perf_counter();
  return static_cast<double>(now - perf_counter) / 1e6;
}

void OpenGLWrapper::delay_frame(double frame_time, int target) {
  sf::sleep(sf::milliseconds(frame_delay_ms(frame_time, target)));
}

}  // namespace durmalt
