// Text, boxes, dialogs and buttons drawn through any GraphicsBackend, with the same layout in
// both backends. Free of any toolkit.
#pragma once

#include <durmalt/config.h>

#include <optional>
#include <string>
#include <vector>

#include "graphics_backend.h"
#include "input_events.h"
#include "types.h"

namespace durmalt {

/// Where draw_text_at puts a text: each coordinate is the pixel of the text's top-left corner,
/// or, when empty, the value that centres the text in the window along that axis.
struct DURMALT_CORE_API TextPlace {
  std::optional<int> x;  ///< left edge, window pixels; empty: centred across
  std::optional<int> y;  ///< top edge, window pixels; empty: centred down
};

/// Draws `text` at `point_size` in `color` at `place` (see TextPlace), centring on the backend's
/// window_size(). An empty text draws nothing.
DURMALT_CORE_API void draw_text_at(GraphicsBackend& backend, const std::string& text,
                                   int point_size, TextPlace place, Color color);

/// The point size of the status line.
inline constexpr int kStatusPointSize = 20;

/// Where draw_status puts its box for `text`: (3, 3, tw + 10, th + 4), 5 pixels wider than the
/// text on each side and 2 pixels taller on top and bottom, where tw x th is the text's size at
/// kStatusPointSize (text_size); an empty text gets the font's line height and no width.
DURMALT_CORE_API Rect status_box(const GraphicsBackend& backend, const std::string& text);

/// GraphicsBackend::update_status, the same in every backend: status_box filled white, `text`
/// in black at kStatusPointSize with its top-left corner at (8, 5).
DURMALT_CORE_API void draw_status(GraphicsBackend& backend, const std::string& text);

/// What a dialog shows below its title; an empty text or list is not drawn.
struct DURMALT_CORE_API DialogText {
  std::string subtitle;            ///< one line below the window's centre
  std::vector<std::string> lines;  ///< up to five are shown, under the label "Scores:"
};

/// A white box 50 pixels inside the window's edges, the title centred in it
/// (point size height/20), the subtitle below the centre (height/30) and up to five lines under
/// "Scores:" (height/20 and height/40) — the layout of the SDL2 backend's dialog(), without its
/// image, on either backend.
DURMALT_CORE_API void draw_dialog(GraphicsBackend& backend, const std::string& title,
                                  const DialogText& text = {});

/// A push button: a rectangle in window pixels with a label, whose state follows the input
/// stream. Feed it every event of a frame (handle); it reports a click when the left button is
/// pressed and released again inside it.
///
///     durmalt::Button walk({20, 540, 120, 40}, "Walk");
///     for (const durmalt::InputEvent& e : gfx.poll_input()) {
///       if (walk.handle(e)) start_walking();
///     }
///     walk.draw(gfx);
class DURMALT_CORE_API Button {
 public:
  /// A button over `area` (window pixels) showing `label`, neither hovered nor pressed.
  Button(Rect area, std::string label) : area_(area), label_(std::move(label)) {}

  /// Whether the window pixel `position` lies on the button (its left and top edges included,
  /// its right and bottom edges, x + w and y + h, not).
  bool contains(ScreenPos position) const;
  /// Updates the state from one event; returns true when the event completes a click: a release
  /// of the left button inside the button after a press that began inside it. Motion sets
  /// `hovered`; a left press inside sets `pressed` until the next left release (anywhere); a
  /// lost focus or a close request clears both.
  bool handle(const InputEvent& event);
  /// The pointer is over the button (as of the last motion or button event).
  bool hovered() const { return hovered_; }
  /// The left button went down on the button and has not been released yet.
  bool pressed() const { return pressed_; }
  /// The rectangle the button covers, window pixels.
  const Rect& area() const { return area_; }
  /// The text shown on the button.
  const std::string& label() const { return label_; }
  /// Moves or resizes the button (after a window resize, say); its state is kept.
  void set_area(Rect area) { area_ = area; }
  /// Changes the text shown on the button.
  void set_label(std::string label) { label_ = std::move(label); }

  /// Draws the button: a one-pixel outline, blue when hovered or pressed, black otherwise; a
  /// light grey (200, 200, 200) fill while pressed; the label in black, point size 20, 10 pixels
  /// right of and below the top-left corner (the SDL2 backend's draw_button layout).
  void draw(GraphicsBackend& backend) const;

 private:
  Rect area_;
  std::string label_;
  bool hovered_ = false;
  bool pressed_ = false;
};

}  // namespace durmalt
