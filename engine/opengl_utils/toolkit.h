// The thin layer between OpenGLWrapper and SFML: exactly the toolkit operations the backend uses
// (a window with draw and close handlers, a clock tick, event dispatch, clearing, swapping, an
// exit request, image loading, regions and sprites), plus the capture of SFML's error stream.
#pragma once

#include <durmalt/config.h>

#include <SFML/Graphics.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "../types.h"

// Xlib's Display, by Xlib's own name; its header's macros clash with C++ headers.
struct _XDisplay;  // NOLINT(bugprone-reserved-identifier)

namespace durmalt::gl {

/// Redirects sf::err() into a buffer for its lifetime, so that SFML's complaints become part of
/// our error messages instead of lines on stderr. Restores the previous stream on destruction.
class DURMALT_OPENGL_API ErrorCapture {
 public:
  ErrorCapture();
  ~ErrorCapture();
  ErrorCapture(const ErrorCapture&) = delete;
  ErrorCapture& operator=(const ErrorCapture&) = delete;

  /// What SFML wrote so far, as one line: line breaks become "; ", surrounding blanks trimmed.
  std::string text() const;
  /// The cause in SFML's failure line without SFML's repetition of the file name: the text after
  /// "Reason: ", else the last parenthesised part, else the whole text.
  std::string reason() const;

 private:
  std::ostringstream buffer_;
  std::streambuf* previous_;
};

/// Whether an X display can be opened (DISPLAY set and reachable). SFML aborts the process when
/// it cannot open one, so this is asked before any window is made.
DURMALT_OPENGL_API bool display_available();

/// A connection of our own to the X display, held while a window of the toolkit lives. An X
/// server whose last client disconnects resets itself and refuses connections meanwhile, and SFML
/// aborts the process when it cannot connect: while this connection is open, the server cannot
/// reset under the toolkit's own connections as they come and go.
class DURMALT_OPENGL_API DisplayGuard {
 public:
  /// Connects to the display DISPLAY names. Throws std::runtime_error "cannot open the OpenGL
  /// window: no display" when DISPLAY is unset or empty or the display cannot be reached.
  DisplayGuard();
  ~DisplayGuard();
  DisplayGuard(const DisplayGuard&) = delete;
  DisplayGuard& operator=(const DisplayGuard&) = delete;

  // The toolkit's key events carry no X keysym, and its key codes lack keys that SDL names (the
  // lock keys, keypad enter, ...). This connection receives the window's key events too, in the
  // same order, so each of the toolkit's key events can be matched with its X event.

  /// Selects the key presses and releases of `window` on this connection as well.
  void watch_keys(sf::WindowHandle window);
  /// Waits until every event the server sent before now is queued here (one round trip). Call
  /// it before next_key for the key events the toolkit has just reported.
  void catch_up();
  /// The unshifted keysym of the next queued key event of the watched window, a press when
  /// `press` and a release otherwise; queued events before it are dropped (such as the release
  /// that X sends between a held key's repeats, which the toolkit does not report). Nothing when
  /// no such event is queued.
  std::optional<unsigned long> next_key(bool press);

 private:
  struct Closer {
    void operator()(_XDisplay* display) const noexcept;
  };
  std::unique_ptr<_XDisplay, Closer> display_;
};

/// One window of the toolkit, drawn into with OpenGL. Owns the sf::RenderWindow; the window stays
/// open until this object is destroyed.
class DURMALT_OPENGL_API GlWindow {
 public:
  /// A notification handler (set_handlers).
  using Handler = std::function<void()>;
  /// Receives every event of dispatch_events, in arrival order.
  using EventSink = std::function<void(const sf::Event&)>;

  /// Opens a window of the given size and caption, not resizable. Throws std::runtime_error
  /// "cannot open the OpenGL window: <cause>" when there is no display or no GL context.
  GlWindow(unsigned width, unsigned height, const std::string& title);
  /// The same with the window's style: resizable by the user, fullscreen at the desktop's
  /// resolution, presenting in step with the display's refresh.
  GlWindow(unsigned width, unsigned height, const std::string& title, bool resizable,
           bool fullscreen, bool vsync);

  /// The handlers that dispatch_events calls: `on_draw` when the window is to be drawn (it
  /// was exposed anew: focus regained or resized), `on_close` when the user asks to close it.
  void set_handlers(Handler on_draw, Handler on_close);
  /// Handles every pending event before returning: runs the registered handlers for their
  /// notifications and hands each event, in arrival order, to `sink` when one is given. A resize
  /// to the size the window already has is no event (the toolkit reports the window's first
  /// configuration as one).
  void dispatch_events(const EventSink& sink = {});
  /// Clears the whole window with the current OpenGL clear colour (glClear).
  void clear();
  /// Swaps the window's buffers: what was drawn becomes visible.
  void swap();
  /// Asks the application loop to end; the backend's frame loop reads exit_requested().
  void exit_loop() { exit_requested_ = true; }
  /// True once exit_loop was called.
  bool exit_requested() const { return exit_requested_; }
  /// Closes the window and releases the toolkit's window and context; a second call does nothing.
  /// Afterwards only is_open, size (0 x 0), exit_requested and the destructor may be called.
  void close() { window_.reset(); }
  /// False once close was called.
  bool is_open() const { return window_ != nullptr; }

  /// The render target, for drawing sprites and shapes; makes the window's context current.
  sf::RenderWindow& target();
  /// The drawable area's size in pixels.
  sf::Vector2u size() const { return window_ ? window_->getSize() : sf::Vector2u(0, 0); }
  /// The X window of this window (for tools and tests that talk to the display).
  sf::WindowHandle system_handle() const { return window_->getSystemHandle(); }

 private:
  std::unique_ptr<sf::RenderWindow> window_;
  sf::Vector2u size_;  // as last reported: a resize event must change it
  Handler on_draw_;
  Handler on_close_;
  bool exit_requested_ = false;
};

/// Decodes the image file at `path` into pixels of at most `limit` x `limit`. The file is read by
/// detail::read_file (a regular file of bounded size, else its LoadError), and an image whose
/// header (PNG, BMP, GIF, JPEG) gives a larger size is refused from it, before it is decoded.
/// Throws LoadError(path, "cannot load the image: <SFML's reason>") for an image SFML cannot
/// decode, as one line (SFML's own complaints are folded into it).
DURMALT_OPENGL_API sf::Image read_image(const std::string& path, unsigned limit);

/// Loads the image file at `path` into a texture (nearest-pixel sampling, not repeated), with
/// the checks of read_image for the largest texture. Throws LoadError naming `path`.
DURMALT_OPENGL_API sf::Texture load_image(const std::string& path);

/// The part (x, y, w, h) of an image, in the image's pixels from its top-left corner.
inline sf::IntRect region(const Rect& r) { return sf::IntRect(r.x, r.y, r.w, r.h); }

/// Draws `source` of `texture` into `target` as a sprite scaled to fill `dest`, tinted with
/// `tint` (white: unchanged), alpha-blended. Like SDL_RenderCopy, the source is first clipped to
/// the image (the clipped part is then stretched over the whole destination); nothing is drawn
/// when the source lies wholly outside the image or either rectangle is empty.
DURMALT_OPENGL_API void draw_sprite(sf::RenderTarget& target, const sf::Texture& texture,
                                    const Rect& source, const Rect& dest,
                                    sf::Color tint = sf::Color::White);

/// Draws the whole image at (x, y), unscaled.
DURMALT_OPENGL_API void draw_sprite(sf::RenderTarget& target, const sf::Texture& texture, int x,
                                    int y);

/// Copies `source` of `texture` unscaled so that its top-left corner lands at (x, y), like
/// SDL_BlitSurface: where the source reaches outside the image, it is cut and the destination
/// moves with the cut, so every pixel keeps its place.
DURMALT_OPENGL_API void blit_sprite(sf::RenderTarget& target, const sf::Texture& texture,
                                    const Rect& source, int x, int y);

}  // namespace durmalt::gl
