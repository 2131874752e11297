/*
 * Wraps SFML and Xlib for the OpenGL backend. ErrorCapture swaps sf::err()'s stream buffer for a
 * string buffer while it lives, and text and reason fold what SFML wrote into one line for
 * exception messages. DisplayGuard and GlWindow's constructor each open their own X connection
 * before SFML connects. Once watch_keys has selected the window's key events on the guard's
 * connection, catch_up followed by next_key pairs each of SFML's key events with its X keysym.
 * GlWindow owns the sf::RenderWindow, skips resizes to an unchanged size, and runs the draw and
 * close handlers from dispatch_events. read_image checks an image's size before and after
 * decoding, and the sprite functions clip source rectangles to the texture as SDL does.
 */
#include "opengl_utils/toolkit.h"

#include <X11/Xlib.h>

#include <SFML/OpenGL.hpp>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include "errors.h"
#include "read_file.h"

namespace durmalt::gl {

// The old streambuf is kept and put back by the destructor, so nested captures must end in reverse
// order of creation.
ErrorCapture::ErrorCapture() : previous_(sf::err().rdbuf(buffer_.rdbuf())) {}

ErrorCapture::~ErrorCapture() { sf::err().rdbuf(previous_); }

// Lines that are empty or hold only spaces, tabs or carriage returns are skipped. For example, "
// Failed to load\n\n  Reason: x \n" gives "Failed to load; Reason: x".
std::string ErrorCapture::text() const {
  std::string out;
  std::string line;
  std::istringstream lines(buffer_.str());
  while (std::getline(lines, line)) {
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) continue;
    const auto last = line.find_last_not_of(" \t\r");
    if (!out.empty()) out += "; ";
    out += line.substr(first, last - first + 1);
  }
  return out;
}

namespace {

struct DisplayCloser {
  void operator()(Display* display) const noexcept { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// Returns an empty pointer, without calling XOpenDisplay, when DISPLAY is unset or empty.
// XOpenDisplay's null result also becomes an empty pointer.
DisplayPtr open_display() {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') return nullptr;
  return DisplayPtr(XOpenDisplay(name));
}

}  // namespace

// Eight is the length of "Reason: ". Without that marker, "cannot open (bad header)" finds " (" at
// index 11 and the closing ")" and returns "bad header".
std::string ErrorCapture::reason() const {
  std::string all = text();
  if (const auto at = all.find("Reason: "); at != std::string::npos) return all.substr(at + 8);
  const auto open = all.rfind(" (");
  if (open != std::string::npos && !all.empty() && all.back() == ')') {
    return all.substr(open + 2, all.size() - open - 3);
  }
  return all;
}

// The temporary connection is closed again at the end of the expression.
bool display_available() { return open_display() != nullptr; }

// release() moves the connection into display_, whose Closer closes it when the guard is
// destroyed.
DisplayGuard::DisplayGuard() : display_(open_display().release()) {
  if (!display_) throw std::runtime_error("cannot open the OpenGL window: no display");
}

DisplayGuard::~DisplayGuard() = default;

void DisplayGuard::watch_keys(sf::WindowHandle window) {
  XSelectInput(display_.get(), window, KeyPressMask | KeyReleaseMask);
  // Done while the window surely exists: the request must not reach the server after the window
  // has gone (a start that fails later destroys it), which Xlib would report as a fatal error.
  XSync(display_.get(), False);
}

// XSync with False keeps the queued events, so next_key can still read them afterwards.
void DisplayGuard::catch_up() { XSync(display_.get(), False); }

// Reads only events already queued (XPending), so it never blocks. Events of other types, and key
// events of the other direction, are consumed and lost. Index 0 asks XLookupKeysym for the
// unshifted keysym.
std::optional<unsigned long> DisplayGuard::next_key(bool press) {
  const int wanted = press ? KeyPress : KeyRelease;
  while (XPending(display_.get()) > 0) {
    XEvent event;
    XNextEvent(display_.get(), &event);
    if (event.type == wanted) return XLookupKeysym(&event.xkey, 0);
  }
  return std::nullopt;
}

void DisplayGuard::Closer::operator()(_XDisplay* display) const noexcept { XCloseDisplay(display); }

GlWindow::GlWindow(unsigned width, unsigned height, const std::string& title)
    : GlWindow(width, height, title, false, false, false) {}

GlWindow::GlWindow(unsigned width, unsigned height, const std::string& title, bool resizable,
                   bool fullscreen, bool vsync) {
  // Held until SFML has its own connection: an X server whose last client disconnects resets
  // itself and refuses connections meanwhile, and SFML aborts the process when it cannot connect.
  const DisplayPtr probe = open_display();
  if (!probe) throw std::runtime_error("cannot open the OpenGL window: no display");
  // Created before the window, so SFML's complaints while making the window or its context end up
  // in the exception message.
  ErrorCapture errors;
  sf::Uint32 style = sf::Style::Titlebar | sf::Style::Close;
  if (resizable) style |= sf::Style::Resize;
  sf::VideoMode mode(width, height);
  // Fullscreen replaces the whole style, dropping Resize, and the desktop mode replaces the
  // requested size.
  if (fullscreen) {
    style = sf::Style::Fullscreen;
    mode = sf::VideoMode::getDesktopMode();
  }
  window_ = std::make_unique<sf::RenderWindow>(
      mode, sf::String::fromUtf8(title.begin(), title.end()), style);
  if (!window_->isOpen() || !window_->setActive(true)) {
    const std::string why = errors.text();
    throw std::runtime_error("cannot open the OpenGL window: " +
                             (why.empty() ? std::string("no OpenGL context") : why));
  }
  window_->setVerticalSyncEnabled(vsync);
  // Seeded with the created size, so dispatch_events ignores a first Resized event that only
  // repeats it.
  size_ = window_->getSize();
}

void GlWindow::set_handlers(Handler on_draw, Handler on_close) {
  on_draw_ = std::move(on_draw);
  on_close_ = std::move(on_close);
}

void GlWindow::dispatch_events(const EventSink& sink) {
  sf::Event event;
  while (window_->pollEvent(event)) {
    switch (event.type) {
      case sf::Event::Closed:
        if (on_close_) on_close_();
        break;
      case sf::Event::Resized: {
        const sf::Vector2u size(event.size.width, event.size.height);
        // continue also skips the sink, so a repeated size never reaches it. Every other event
        // reaches the sink after its handler has run.
        if (size == size_) continue;
        size_ = size;
        if (on_draw_) on_draw_();
        break;
      }
      case sf::Event::GainedFocus:
        if (on_draw_) on_draw_();
        break;
      default:
        break;
    }
    if (sink) sink(event);
  }
}

void GlWindow::clear() {
  // Makes this window's context current first, because glClear acts on whichever context is
  // current.
  window_->setActive(true);
  glClear(GL_COLOR_BUFFER_BIT);
}

void GlWindow::swap() { window_->display(); }

sf::RenderWindow& GlWindow::target() {
  window_->setActive(true);
  return *window_;
}

sf::Image read_image(const std::string& path, unsigned limit) {
  const std::string bytes = detail::read_file(path);
  const auto too_large = [limit](std::uint64_t w, std::uint64_t h) {
    return w > limit || h > limit;
  };
  // Fits the limit into an int for the error message only; a limit of UINT_MAX gives 1073741824.
  const auto max_side = static_cast<int>(std::min(limit, 1u << 30));
  if (const auto size = detail::image_header_size(bytes);
      size && too_large(size->first, size->second)) {
    throw detail::image_too_large(path, size->first, size->second, max_side, max_side);
  }
  sf::Image image;
  ErrorCapture errors;
  if (!image.loadFromMemory(bytes.data(), bytes.size())) {
    const std::string why = errors.reason();
    throw LoadError(path, "cannot load the image" + (why.empty() ? "" : ": " + why));
  }
  // Checked again after decoding, for images whose header gave no size.
  if (too_large(image.getSize().x, image.getSize().y)) {
    throw detail::image_too_large(path, image.getSize().x, image.getSize().y, max_side, max_side);
  }
  return image;
}

sf::Texture load_image(const std::string& path) {
  const sf::Image image = read_image(path, sf::Texture::getMaximumSize());
  ErrorCapture errors;
  sf::Texture texture;
  if (!texture.loadFromImage(image)) {
    throw LoadError(path, "cannot make a texture: " + errors.text());
  }
  texture.setSmooth(false);
  texture.setRepeated(false);
  return texture;
}

void draw_sprite(sf::RenderTarget& target, const sf::Texture& texture, const Rect& source,
                 const Rect& dest, sf::Color tint) {
  // Example: source {-2, 0, 10, 10} on a 6-pixel-wide texture clips to columns 0 to 6. With dest.w
  // 10, those 6 columns are stretched by 10/6.
  if (dest.w <= 0 || dest.h <= 0) return;
  const auto size = texture.getSize();
  const int left = std::max(source.x, 0);
  const int top = std::max(source.y, 0);
  const int right = std::min(source.x + source.w, static_cast<int>(size.x));
  const int bottom = std::min(source.y + source.h, static_cast<int>(size.y));
  if (right <= left || bottom <= top) return;

  sf::Sprite sprite(texture, sf::IntRect(left, top, right - left, bottom - top));
  sprite.setPosition(static_cast<float>(dest.x), static_cast<float>(dest.y));
  sprite.setScale(static_cast<float>(dest.w) / static_cast<float>(right - left),
                  static_cast<float>(dest.h) / static_cast<float>(bottom - top));
  sprite.setColor(tint);
  target.draw(sprite);
}

void draw_sprite(sf::RenderTarget& target, const sf::Texture& texture, int x, int y) {
  sf::Sprite sprite(texture);
  sprite.setPosition(static_cast<float>(x), static_cast<float>(y));
  target.draw(sprite);
}

void blit_sprite(sf::RenderTarget& target, const sf::Texture& texture, const Rect& source, int x,
                 int y) {
  const auto size = texture.getSize();
  Rect src = source;
  // Example: source {-3, 0, 8, 4} at x 5 becomes {0, 0, 5, 4} drawn at x 8, where texture column 0
  // would have landed anyway.
  if (src.x < 0) {
    src.w += src.x;
    x -= src.x;
    src.x = 0;
  }
  if (src.y < 0) {
    src.h += src.y;
    y -= src.y;
    src.y = 0;
  }
  // Overhang past the right or bottom edge is cut without moving the destination.
  src.w = std::min(src.w, static_cast<int>(size.x) - src.x);
  src.h = std::min(src.h, static_cast<int>(size.y) - src.y);
  if (src.w <= 0 || src.h <= 0) return;
  // The destination has the source's size, so draw_sprite scales by exactly 1.
  draw_sprite(target, texture, src, Rect{x, y, src.w, src.h});
}

}  // namespace durmalt::gl
