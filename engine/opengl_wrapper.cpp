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
#include "gui.h"
#include "opengl_utils/key_names.h"
#include "opengl_utils/raster.h"
#include "read_file.h"
#include "screen_placement.h"
#include "sheet_paths.h"

namespace durmalt {
namespace {

bool ends_with(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

namespace {

WindowOptions default_window() {
  WindowOptions options;
  options.font_file = OpenGLWrapper::kFontPath;
  return options;
}

/// The options as the window is opened: the size clamped to the desktop, the font chosen, and
/// Mesa told to draw in software when asked (before the window's context exists). Asks the
/// display: only while a DisplayGuard holds it.
WindowOptions prepared(WindowOptions options) {
  const sf::VideoMode desktop = sf::VideoMode::getDesktopMode();
  if (desktop.width > 0 && desktop.height > 0) {
    options.width = std::min(options.width, static_cast<int>(desktop.width));
    options.height = std::min(options.height, static_cast<int>(desktop.height));
  }
  if (options.font_file.empty()) options.font_file = default_font_file();
  if (options.software_rendering) setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  return options;
}

KeyEvent key_event(const sf::Event::KeyEvent& key, const gl::SdlKey& sdl, bool down, bool repeat) {
  return KeyEvent{down, sdl.name, sdl.scancode,
                  KeyModifiers{key.shift, key.control, key.alt, key.system}, repeat};
}

/// The key SDL reports for a key event of SFML whose X keysym is `keysym` (when it is known):
/// the keysym's key for the keys SFML lacks or confuses, else SFML's key code's, else (for a key
/// SFML does not know) the character of a printable keysym, as SDL names such keys.
gl::SdlKey sdl_key(sf::Keyboard::Key code, std::optional<unsigned long> keysym) {
  if (keysym) {
    if (auto known = gl::sdl_key_of_keysym(*keysym)) return *known;
  }
  if (code != sf::Keyboard::Unknown || !keysym) {
    return gl::SdlKey{gl::sdl_key_name(code), gl::hid_scancode(code)};
  }
  // Latin-1 keysyms are their characters; SDL names a key by its lower-case character.
  if (*keysym > 0x20 && *keysym < 0x7F) {
    return gl::SdlKey{to_lower_utf8(std::string(1, static_cast<char>(*keysym))), 0};
  }
  return gl::SdlKey{};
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

OpenGLWrapper::OpenGLWrapper(const WindowOptions& options)
    : OpenGLWrapper((check_window_options(options), options), 0) {}

// The display is held (display_) before anything asks it, so that the X server cannot reset
// between the toolkit's connections; the options are prepared with it held.
OpenGLWrapper::OpenGLWrapper(const WindowOptions& checked, int /*checked*/)
    : options_(prepared(checked)),
      window(static_cast<unsigned>(options_.width), static_cast<unsigned>(options_.height),
             options_.title, options_.resizable, options_.fullscreen, options_.vsync),
      resizable_(options_.resizable || options_.fullscreen) {
  window.set_handlers([this] { on_draw(); }, [this] { on_close(); });
  display_.watch_keys(window.system_handle());
  const std::string& font_file = options_.font_file;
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

OpenGLWrapper::~OpenGLWrapper() { quit(); }

void OpenGLWrapper::on_draw() { window.clear(); }

void OpenGLWrapper::on_close() { running = false; }

void OpenGLWrapper::keep_typed(const sf::Event& event, const gl::SdlKey& key) {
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
      input_events_.emplace_back(key_event(event.key, key, down, repeat));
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
  input_events_.clear();
  std::optional<std::string> first;
  bool caught_up = false;  // with the X connection that tells the keys' keysyms
  window.dispatch_events([this, &first, &caught_up](const sf::Event& delivered) {
    sf::Event event = delivered;
    if (delivered.type == sf::Event::MouseEntered) {
      // SDL reports the pointer entering the window as a motion to where it is: so does this
      // backend, so that both report the same events (at start, the pointer inside the window).
      const sf::Vector2i at = sf::Mouse::getPosition(window.target());
      event.type = sf::Event::MouseMoved;
      event.mouseMove.x = at.x;
      event.mouseMove.y = at.y;
    }
    gl::SdlKey key;
    if (event.type == sf::Event::KeyPressed || event.type == sf::Event::KeyReleased) {
      if (!caught_up) display_.catch_up();
      caught_up = true;
      key = sdl_key(event.key.code, display_.next_key(event.type == sf::Event::KeyPressed));
    }
    keep_typed(event, key);
    if (first) return;  // only the first input event of a batch counts
    switch (event.type) {
      case sf::Event::KeyPressed:
        first = "keydown:" + key.name;
        break;
      case sf::Event::KeyReleased:
        first = "keyup:" + key.name;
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

void OpenGLWrapper::quit() {
  window.exit_loop();
  if (!window.is_open()) return;
  // The images first: their textures belong to the window's context.
  background_plan_.reset();
  background_.reset();
  images_ = gl::TargetImages();
  spritesheets.clear();
  sprite_images.clear();
  tile_managers.clear();
  sprite_managers.clear();
  font_ = sf::Font();
  metrics_.clear();
  font_bytes_.clear();
  window.close();
}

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

void OpenGLWrapper::copy_sheet_rect(const sf::Texture& image, const SheetCopy& copy) {
  const std::uint8_t m = copy.shade.value_or(255);
  gl::draw_sprite(window.target(), image, copy.source, copy.dest, sf::Color(m, m, m));
}

int OpenGLWrapper::render_sprite(const std::string& name, int x, int y, int frame,
                                 double occlusion) {
  const auto frames = sprite_managers.find(name);
  const auto image = sprite_images.find(name);
  if (frames == sprite_managers.end() || image == sprite_images.end()) return frame;
  const SpriteCopy step = sprite_copy(*this, frames->second, x, y, frame, occlusion);
  if (step.copy) copy_sheet_rect(image->second, *step.copy);
  return step.next;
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
  const auto atlas = tile_managers.find(spritesheet_name);
  const auto image = spritesheets.find(spritesheet_name);
  if (atlas == tile_managers.end() || image == spritesheets.end()) return;
  if (const auto copy = tile_copy(*this, atlas->second, cell, x, y)) {
    copy_sheet_rect(image->second, *copy);
  }
}

void OpenGLWrapper::render_cell_tile(const std::string& spritesheet_name, const MapCell& cell,
                                     CellPos at) {
  const auto atlas = tile_managers.find(spritesheet_name);
  const auto image = spritesheets.find(spritesheet_name);
  if (atlas == tile_managers.end() || image == spritesheets.end()) return;
  if (const auto copy = cell_tile_copy(*this, atlas->second, cell, at)) {
    copy_sheet_rect(image->second, *copy);
  }
}

void OpenGLWrapper::create_background(const Map& map, const std::string& spritesheet_name) {
  if (tile_managers.find(spritesheet_name) == tile_managers.end() ||
      spritesheets.find(spritesheet_name) == spritesheets.end()) {
    return;  // keeps the old one
  }
  background_plan_.emplace(map, spritesheet_name, *this);
  surface_width = background_plan_->width();
  surface_height = background_plan_->height();
  sf::Vector2u area = window.target().getSize();
  if (resizable_) {
    // The window may grow up to the desktop's size: keep that much at once.
    const sf::VideoMode desktop = sf::VideoMode::getDesktopMode();
    area.x = std::max(area.x, desktop.width);
    area.y = std::max(area.y, desktop.height);
  }
  build_background(static_cast<int>(area.x), static_cast<int>(area.y));
}

void OpenGLWrapper::build_background(int area_w, int area_h) {
  const auto [kept_w, kept_h] = background_plan_->kept_size(area_w, area_h);
  const auto atlas = tile_managers.find(background_plan_->sheet_name());
  const auto image = spritesheets.find(background_plan_->sheet_name());
  if (kept_w <= 0 || kept_h <= 0 || atlas == tile_managers.end() || image == spritesheets.end()) {
    background_.reset();  // an empty map: there is nothing to show
    return;
  }
  auto background = std::make_unique<sf::RenderTexture>();
  gl::ErrorCapture errors;
  if (!background->create(static_cast<unsigned>(kept_w), static_cast<unsigned>(kept_h))) {
    throw std::runtime_error("cannot create the background image of " + std::to_string(kept_w) +
                             " x " + std::to_string(kept_h) + " pixels: " + errors.text());
  }
  background->clear(sf::Color::Black);
  background_plan_->for_each_tile(atlas->second, kept_w, kept_h,
                                  [&](const Rect& tile, int left, int top) {
                                    gl::blit_sprite(*background, image->second, tile, left, top);
                                  });
  background->display();
  background_ = std::move(background);
}

void OpenGLWrapper::render_background() {
  if (!background_plan_) return;
  // A window enlarged since the background was made (by the user or the window manager) gets
  // the rest of it now, so that the background always covers the window as the whole would.
  const sf::Vector2u area = window.target().getSize();
  const sf::Vector2u kept = background_ ? background_->getSize() : sf::Vector2u(0, 0);
  if (background_plan_->needs_more(static_cast<int>(kept.x), static_cast<int>(kept.y),
                                   static_cast<int>(area.x), static_cast<int>(area.y))) {
    build_background(static_cast<int>(std::max(area.x, kept.x)),
                     static_cast<int>(std::max(area.y, kept.y)));
  }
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
  return durmalt::status_box(*this, text);
}

void OpenGLWrapper::update_status(const std::string& text) { draw_status(*this, text); }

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
