#include "opengl_wrapper.h"

#include <SFML/OpenGL.hpp>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <tuple>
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
  options.font_file = library_font_file();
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

/// The driver of `host`, which it works on (defined below).
std::unique_ptr<Driver> gl_driver(OpenGLWrapper& host);

bool drawable_size(int point_size) { return point_size >= 10 && point_size <= 69; }

sf::Color to_sf(Color c) { return sf::Color(c.r, c.g, c.b, c.a); }

void fill_rect(sf::RenderTarget& target, int x, int y, int w, int h, sf::Color color) {
  sf::RectangleShape shape(sf::Vector2f(static_cast<float>(w), static_cast<float>(h)));
  shape.setPosition(static_cast<float>(x), static_cast<float>(y));
  shape.setFillColor(color);
  target.draw(shape);
}

std::pair<int, int> size_of(sf::Vector2u size) {
  return {static_cast<int>(size.x), static_cast<int>(size.y)};
}

}  // namespace

OpenGLWrapper::OpenGLWrapper() : OpenGLWrapper(default_window()) {}

OpenGLWrapper::OpenGLWrapper(const WindowOptions& options)
    : OpenGLWrapper((check_window_options(options), options), 0) {}

// The display is held (display_) before anything asks it, so that the X server cannot reset
// between the toolkit's connections; the options are prepared with it held.
OpenGLWrapper::OpenGLWrapper(const WindowOptions& checked, int /*checked*/)
    : BackendCore(gl_driver(*this)),
      options_(prepared(checked)),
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

void OpenGLWrapper::keep_typed(const sf::Event& event, const gl::SdlKey& key,
                               std::vector<InputEvent>& out) {
  switch (event.type) {
    case sf::Event::Closed:
      out.emplace_back(CloseRequestEvent{});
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
      out.emplace_back(key_event(event.key, key, down, repeat));
      break;
    }
    case sf::Event::TextEntered: {
      const sf::Uint32 c = event.text.unicode;
      if (c < 0x20 || c == 0x7F) break;  // control characters arrive as keys only
      std::string text;
      sf::Utf8::encode(c, std::back_inserter(text));
      out.emplace_back(TextEvent{std::move(text)});
      break;
    }
    case sf::Event::MouseMoved:
      out.emplace_back(MouseMotionEvent{ScreenPos{event.mouseMove.x, event.mouseMove.y}});
      break;
    case sf::Event::MouseButtonPressed:
    case sf::Event::MouseButtonReleased: {
      const bool down = event.type == sf::Event::MouseButtonPressed;
      const MouseButton button = button_of(event.mouseButton.button);
      const ScreenPos at{event.mouseButton.x, event.mouseButton.y};
      const int clicks = down ? clicks_.press(button, at, now_ms()) : clicks_.last_count(button);
      out.emplace_back(MouseButtonEvent{down, button, at, clicks});
      break;
    }
    case sf::Event::MouseWheelScrolled: {
      // SFML counts up and left as positive; a WheelEvent counts up and right.
      const ScreenPos at{event.mouseWheelScroll.x, event.mouseWheelScroll.y};
      const float delta = event.mouseWheelScroll.delta;
      if (event.mouseWheelScroll.wheel == sf::Mouse::VerticalWheel) {
        out.emplace_back(WheelEvent{0.0f, delta, at});
      } else {
        out.emplace_back(WheelEvent{-delta, 0.0f, at});
      }
      break;
    }
    case sf::Event::Resized: {
      const auto w = static_cast<float>(event.size.width);
      const auto h = static_cast<float>(event.size.height);
      // One window pixel stays one drawing unit: the view grows with the window.
      window.target().setView(sf::View(sf::FloatRect(0.0f, 0.0f, w, h)));
      out.emplace_back(WindowResizeEvent{static_cast<int>(event.size.width),
                                         static_cast<int>(event.size.height)});
      break;
    }
    case sf::Event::GainedFocus:
      out.emplace_back(WindowFocusEvent{true});
      break;
    case sf::Event::LostFocus:
      out.emplace_back(WindowFocusEvent{false});
      break;
    default:
      break;
  }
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
  BackendCore::load_spritesheet(name, path);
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

Rect OpenGLWrapper::status_box(const std::string& text) const {
  return durmalt::status_box(*this, text);
}

// ---- The driver ----

/// The OpenGL driver: works on its backend's fields (window, sheet images, font, images).
class GlDriver final : public Driver {
 public:
  explicit GlDriver(OpenGLWrapper& host) : host_(host) {}

  std::pair<int, int> window_size() const override { return size_of(host_.window.size()); }
  std::pair<int, int> largest_window_size() const override {
    auto area = window_size();
    if (!host_.resizable_) return area;
    // The window may grow up to the desktop's size.
    const sf::VideoMode desktop = sf::VideoMode::getDesktopMode();
    return {std::max(area.first, static_cast<int>(desktop.width)),
            std::max(area.second, static_cast<int>(desktop.height))};
  }
  std::pair<int, int> target_size() const override {
    return size_of(host_.window.target().getSize());
  }

  void drain_events(std::vector<InputEvent>& out) override {
    bool caught_up = false;  // with the X connection that tells the keys' keysyms
    host_.window.dispatch_events([this, &out, &caught_up](const sf::Event& delivered) {
      sf::Event event = delivered;
      if (delivered.type == sf::Event::MouseEntered) {
        // SDL reports the pointer entering the window as a motion to where it is: so does this
        // driver, so that both report the same events (at start, the pointer inside the window).
        const sf::Vector2i at = sf::Mouse::getPosition(host_.window.target());
        event.type = sf::Event::MouseMoved;
        event.mouseMove.x = at.x;
        event.mouseMove.y = at.y;
      }
      gl::SdlKey key;
      if (event.type == sf::Event::KeyPressed || event.type == sf::Event::KeyReleased) {
        if (!caught_up) host_.display_.catch_up();
        caught_up = true;
        key = sdl_key(event.key.code, host_.display_.next_key(event.type == sf::Event::KeyPressed));
      }
      host_.keep_typed(event, key, out);
    });
  }
  // A closed window stays reported.
  bool closed() const override { return !host_.running; }

  void clear(Color color) override {
    host_.window.target();  // makes the window's GL context current
    glClearColor(static_cast<GLclampf>(color.r / 255.0), static_cast<GLclampf>(color.g / 255.0),
                 static_cast<GLclampf>(color.b / 255.0), static_cast<GLclampf>(color.a / 255.0));
    host_.window.clear();
  }
  void present() override { host_.window.swap(); }
  std::uint64_t perf_counter() override {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
  }
  std::uint64_t perf_frequency() override { return 1'000'000'000; }
  void sleep_ms(int ms) override { sf::sleep(sf::milliseconds(ms)); }
  void release() override {
    host_.window.exit_loop();
    if (!host_.window.is_open()) return;
    // The images first: their textures belong to the window's context.
    host_.background_.reset();
    host_.images_ = gl::TargetImages();
    host_.spritesheets.clear();
    host_.sprite_images.clear();
    host_.pending_sheet_ = sf::Texture();
    host_.font_ = sf::Font();
    host_.metrics_.clear();
    host_.font_bytes_.clear();
    host_.window.close();
  }

  SheetImage load_sheet_image(const std::string& path) override {
    sf::Texture image = gl::load_image(path);
    host_.pending_sheet_.swap(image);  // sf::Texture cannot move; a copy would copy the pixels
    SheetImage loaded;
    std::tie(loaded.width, loaded.height) = size_of(host_.pending_sheet_.getSize());
    return loaded;
  }
  void keep_sheet_image(SheetKind kind, const std::string& name) override {
    auto& table = kind == SheetKind::tiles ? host_.spritesheets : host_.sprite_images;
    table[name].swap(host_.pending_sheet_);
    host_.pending_sheet_ = sf::Texture();
  }
  void draw_sheet_rect(SheetKind kind, const std::string& name, const SheetCopy& copy) override {
    const auto& table = kind == SheetKind::tiles ? host_.spritesheets : host_.sprite_images;
    const auto image = table.find(name);
    if (image == table.end()) return;
    const std::uint8_t m = copy.shade.value_or(255);
    gl::draw_sprite(host_.window.target(), image->second, copy.source, copy.dest,
                    sf::Color(m, m, m));
  }

  void make_background(const BackgroundPlan& plan, const TileManager& tiles, int width,
                       int height) override {
    host_.background_.reset();
    const auto image = host_.spritesheets.find(plan.sheet_name());
    if (image == host_.spritesheets.end()) return;
    auto background = std::make_unique<sf::RenderTexture>();
    gl::ErrorCapture errors;
    if (!background->create(static_cast<unsigned>(width), static_cast<unsigned>(height))) {
      throw std::runtime_error("cannot create the background image of " + std::to_string(width) +
                               " x " + std::to_string(height) + " pixels: " + errors.text());
    }
    background->clear(sf::Color::Black);
    plan.for_each_tile(tiles, width, height, [&](const Rect& tile, int left, int top) {
      gl::blit_sprite(*background, image->second, tile, left, top);
    });
    background->display();
    host_.background_ = std::move(background);
  }
  void drop_background() override { host_.background_.reset(); }
  std::pair<int, int> background_size() const override {
    if (!host_.background_) return {0, 0};
    return size_of(host_.background_->getSize());
  }
  void draw_background() override {
    if (!host_.background_) return;
    gl::draw_sprite(host_.window.target(), host_.background_->getTexture(), 0, 0);
  }
  void draw_line(ScreenPos from, ScreenPos to, Color color) override {
    // The line is drawn as its pixels, at the pixel centres, so that it covers exactly the
    // pixels SDL's renderer gives the same line.
    sf::VertexArray points(sf::Points);
    for (const ScreenPos& p : gl::line_pixels(from.x, from.y, to.x, to.y)) {
      points.append(
          sf::Vertex(sf::Vector2f(static_cast<float>(p.x) + 0.5f, static_cast<float>(p.y) + 0.5f),
                     to_sf(color)));
    }
    host_.window.target().draw(points);
  }

  void draw_box(const Rect& area, std::optional<Color> outline,
                std::optional<Color> fill) override {
    sf::RenderWindow& target = host_.window.target();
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
  std::pair<int, int> text_size(const std::string& text, int point_size) const override {
    if (!drawable_size(point_size)) return {0, 0};
    return {host_.text_width(text, point_size), host_.metrics(point_size).height};
  }
  void draw_text(const std::string& text, int point_size, ScreenPos top_left,
                 Color color) override {
    if (!drawable_size(point_size)) return;
    // SFML puts the baseline characterSize pixels below the text's position; SDL2_ttf's text
    // image has it `ascent` pixels below its top.
    sf::Text label(sf::String::fromUtf8(text.begin(), text.end()), host_.font_,
                   static_cast<unsigned>(point_size));
    label.setFillColor(to_sf(color));
    label.setPosition(
        static_cast<float>(top_left.x),
        static_cast<float>(top_left.y + host_.metrics(point_size).ascent - point_size));
    host_.window.target().draw(label);
  }

  void save_screenshot(const std::string& path) override {
    sf::RenderWindow& target = host_.window.target();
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

  // Images for tile maps, drawn into the window or an offscreen target.

  ImageId load_image_file(const std::string& path, std::optional<Color> trans) override {
    host_.window.target();  // the textures belong to the window's context
    return host_.images_.load(path, trans);
  }
  std::pair<int, int> image_size(ImageId image) const override { return host_.images_.size(image); }
  void draw_image_rect(ImageId image, const Rect& source, const RectF& dest, ImageFlip flip,
                       double opacity) override {
    host_.images_.draw(host_.images_.where(host_.window.target()), image, source, dest, flip,
                       opacity);
  }
  void draw_tinted_image_rect(ImageId image, const Rect& source, const RectF& dest, ImageFlip flip,
                              double opacity, Color tint) override {
    host_.images_.draw(host_.images_.where(host_.window.target()), image, source, dest, flip,
                       opacity, 0, 0, tint);
  }
  bool read_image(ImageId image, PixelBuffer& out) const override {
    return host_.images_.read(image, out);
  }
  ImageId image_from_pixels(const PixelBuffer& pixels, ImageId reuse) override {
    host_.window.target();  // the textures belong to the window's context
    return host_.images_.from_pixels(pixels, reuse);
  }
  /// The window's size.
  std::pair<int, int> canvas_size() const override { return window_size(); }
  void set_sampling(Sampling sampling) override { host_.images_.set_sampling(sampling); }
  Sampling sampling() const override { return host_.images_.sampling(); }
  ImageId create_target(int width, int height) override {
    host_.window.target();  // the textures belong to the window's context
    return host_.images_.create_target(width, height);
  }
  void draw_into(ImageId target) override { host_.images_.draw_into(target); }
  void clear_target(ImageId target) override { host_.images_.clear_target(target); }
  void free_target(ImageId target) override { host_.images_.free_target(target); }
  bool read_target(ImageId target, PixelBuffer& out) override {
    host_.window.target();  // the textures belong to the window's context
    return host_.images_.read_target(target, out);
  }
  void copy_image_rect(ImageId image, const Rect& source, const RectF& dest) override {
    host_.images_.draw(host_.images_.where(host_.window.target()), image, source, dest, ImageFlip{},
                       1.0, 0, 0, Color{255, 255, 255, 255}, false);
  }

 private:
  OpenGLWrapper& host_;
};

namespace {

std::unique_ptr<Driver> gl_driver(OpenGLWrapper& host) { return std::make_unique<GlDriver>(host); }

}  // namespace

}  // namespace durmalt
