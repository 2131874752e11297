// Widgets a game shows over its map: buttons, labels and panels drawn through any
// GraphicsBackend with the same pixels in both backends, and Widgets, a set of them that takes the
// presses landing on them out of a frame's input so that the game's map code never sees them.
// Free of any toolkit.
//
//     durmalt::Widgets ui;
//     ui.add(durmalt::Panel({0, 540, 800, 60}));
//     durmalt::Button& pause = ui.add(durmalt::Button({680, 550, 100, 40}, "Pause"));
//     durmalt::Label& status = ui.add(durmalt::Label({10, 550, 300, 40}, "Knight: idle"));
//     ...
//     for (const durmalt::InputEvent& e : ui.handle(gfx.poll_input())) {
//       // what no widget took: clicks on the map, keys, the wheel away from the widgets
//     }
//     if (pause.clicked()) paused = !paused;
//     ...
//     ui.draw(gfx);  // last, over the map
#pragma once

#include <durmalt/config.h>

#include <array>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "graphics_backend.h"
#include "input_events.h"
#include "types.h"

namespace durmalt {

/// How a widget is drawn: a plate (`fill`) inside an outline `outline_width` pixels wide (the
/// widget's outermost pixels), and its text. The defaults are readable over any map: a dark
/// opaque plate, a light two-pixel outline, white text at point size 20 with 8 pixels of room
/// round it. A colour with alpha 0 is not drawn; one with partial alpha is blended over the map.
struct DURMALT_CORE_API WidgetStyle {
  Color fill{40, 44, 56, 255};          ///< the plate inside the outline
  Color outline{230, 230, 230, 255};    ///< the border
  int outline_width = 2;                ///< pixels; 0 (or less): no border
  Color text{255, 255, 255, 255};       ///< the text's colour
  int font_size = 20;                   ///< point size; both backends draw 10 to 69
  int padding = 8;                      ///< pixels between the text and the border (fit, Label)
  Color hover_fill{72, 82, 112, 255};   ///< a button's plate while the pointer is over it
  Color pressed_fill{20, 22, 30, 255};  ///< a button's plate while it is held down
  /// Equal when every field is.
  friend bool operator==(const WidgetStyle&, const WidgetStyle&) = default;
};

/// What every widget has: an area in window pixels, a style, and whether it is shown. A hidden
/// widget is not drawn and takes no input. Widgets are values; a Widgets set owns the ones added
/// to it.
class DURMALT_CORE_API Widget {
 public:
  virtual ~Widget() = default;

  /// The rectangle the widget covers, window pixels.
  const Rect& area() const { return area_; }
  /// Moves or resizes the widget (after a window resize, say); its state is kept.
  void set_area(Rect area) { area_ = area; }
  /// How the widget is drawn.
  const WidgetStyle& style() const { return style_; }
  /// Changes how the widget is drawn.
  void set_style(const WidgetStyle& style) { style_ = style; }
  /// Whether the widget is shown (true when made).
  bool visible() const { return visible_; }
  /// Shows or hides the widget. A hidden button forgets that it was hovered or pressed.
  void set_visible(bool visible) { visible_ = visible; }

  /// Whether the window pixel `position` lies on the widget (its left and top edges included,
  /// its right and bottom edges, x + w and y + h, not), shown or not.
  bool contains(ScreenPos position) const;
  /// Whether a press on the widget is the widget's own: Widgets takes a press on a shown button
  /// or panel, with its release, out of the game's input. Presses on a label fall through.
  virtual bool takes_presses() const = 0;
  /// Draws the widget in its style; nothing when it is hidden.
  virtual void draw(GraphicsBackend& backend) const = 0;

 protected:
  /// A widget over `area` drawn in `style`, shown.
  Widget(Rect area, const WidgetStyle& style) : area_(area), style_(style) {}
  // Copies and moves of the widgets themselves only, never through this base (no slicing).
  /// A copy of `other`: area, style, visibility.
  Widget(const Widget& other) = default;
  /// Takes `other`'s area, style and visibility.
  Widget(Widget&& other) = default;
  /// Copies `other`'s area, style and visibility.
  Widget& operator=(const Widget& other) = default;
  /// Takes `other`'s area, style and visibility.
  Widget& operator=(Widget&& other) = default;

  /// Draws the style's plate and outline over `area_` with `fill` as the plate's colour.
  void draw_plate(GraphicsBackend& backend, Color fill) const;
  /// The size (width, height) of `text` at the style's font size: its width, and the font's
  /// line height also for an empty text.
  std::pair<int, int> measure(const GraphicsBackend& backend, const std::string& text) const;
  /// Resizes the area to hold `text`: its size plus padding and outline on every side; the
  /// top-left corner stays.
  void fit_text(const GraphicsBackend& backend, const std::string& text);

 private:
  friend class Widgets;
  /// Called by Widgets before each batch of events.
  virtual void start_batch() {}
  /// Called by Widgets with every event of a batch, in order, whether it took the event or not.
  virtual void follow(const InputEvent& /*event*/) {}

  Rect area_;
  WidgetStyle style_;
  bool visible_ = true;
};

/// A push button: a plate with a label centred on it, whose state follows the input stream.
/// Held in a Widgets set, it is fed by Widgets::handle, and clicked() tells of a click in the
/// last batch. On its own, feed it every event of a frame (handle); it reports a click when the
/// left button is pressed and released again inside it:
///
///     durmalt::Button walk({20, 540, 120, 40}, "Walk");
///     for (const durmalt::InputEvent& e : gfx.poll_input()) {
///       if (walk.handle(e)) start_walking();
///     }
///     walk.draw(gfx);
class DURMALT_CORE_API Button final : public Widget {
 public:
  /// A button over `area` (window pixels) showing `label`, neither hovered nor pressed.
  Button(Rect area, std::string label, const WidgetStyle& style = {})
      : Widget(area, style), label_(std::move(label)) {}

  /// Updates the state from one event; returns true when the event completes a click: a release
  /// of the left button inside the button after a press that began inside it. Motion sets
  /// `hovered`; a left press inside sets `pressed` until the next left release (anywhere); a
  /// lost focus or a close request clears both. A hidden button clears both at any event and
  /// never clicks.
  bool handle(const InputEvent& event);
  /// The pointer is over the button (as of the last motion or button event).
  bool hovered() const { return hovered_; }
  /// The left button went down on the button and has not been released yet.
  bool pressed() const { return pressed_; }
  /// Whether the last batch of events that the Widgets holding the button handled completed a
  /// click on it. Stays false for a button fed by handle alone.
  bool clicked() const { return clicked_; }
  /// The text shown on the button.
  const std::string& label() const { return label_; }
  /// Changes the text shown on the button.
  void set_label(std::string label) { label_ = std::move(label); }
  /// Sizes the button to its label as `backend` measures it: the label's width and line height
  /// plus the style's padding and outline on every side. The top-left corner stays.
  void fit(const GraphicsBackend& backend) { fit_text(backend, label_); }

  /// Presses on a button are its own.
  bool takes_presses() const override { return true; }
  /// Draws the plate (the style's fill; hover_fill while hovered, pressed_fill while pressed),
  /// the outline, and the label in the style's text colour, centred on the area (whole pixels,
  /// rounding left and up).
  void draw(GraphicsBackend& backend) const override;

 private:
  void start_batch() override { clicked_ = false; }
  void follow(const InputEvent& event) override;

  std::string label_;
  bool hovered_ = false;
  bool pressed_ = false;
  bool clicked_ = false;
};

/// A line of text on a plate: readable over a map where bare text is not. The text starts
/// `padding` pixels inside the outline at the left and is centred down the area. Presses fall
/// through a label to whatever lies below it (a Panel behind it keeps them from the map).
class DURMALT_CORE_API Label final : public Widget {
 public:
  /// A label over `area` (window pixels) showing `text`.
  Label(Rect area, std::string text, const WidgetStyle& style = {})
      : Widget(area, style), text_(std::move(text)) {}

  /// The text shown.
  const std::string& text() const { return text_; }
  /// Changes the text shown.
  void set_text(std::string text) { text_ = std::move(text); }
  /// Sizes the label to its text as `backend` measures it: the text's width and line height
  /// plus the style's padding and outline on every side. The top-left corner stays.
  void fit(const GraphicsBackend& backend) { fit_text(backend, text_); }

  /// Presses fall through a label.
  bool takes_presses() const override { return false; }
  /// Draws the plate, the outline and the text.
  void draw(GraphicsBackend& backend) const override;

 private:
  std::string text_;
};

/// A plate (the style's fill and outline) that takes the presses on it: the backdrop of a row of
/// buttons or labels, so that a click between them does not reach the map.
class DURMALT_CORE_API Panel final : public Widget {
 public:
  /// A panel over `area` (window pixels).
  explicit Panel(Rect area, const WidgetStyle& style = {}) : Widget(area, style) {}

  /// Presses on a panel are its own.
  bool takes_presses() const override { return true; }
  /// Draws the plate and the outline.
  void draw(GraphicsBackend& backend) const override;
};

/// The widgets over a game's map, drawn in the order added (the first at the bottom), and the
/// filter between the frame's input and the game: handle() gives every event to every widget
/// and hands the game the events that no widget took.
///
/// What a set takes:
///  - a mouse press (any button) on a shown button or panel, and the release of that mouse button
///    that follows it, wherever it lands: the game sees neither, so a click on a button never
///    walks a character to the cell below it. A press elsewhere and its release reach the game,
///    even when the release lands on a widget;
///  - a wheel turn with the pointer on a shown button or panel (it does not zoom the map below).
/// Motion, keys, text, resizes, focus and close requests always reach the game; a lost focus or
/// a close request also ends every press the set had taken (its release may never come).
///
/// A set can be moved, not copied: it owns its widgets.
class DURMALT_CORE_API Widgets {
 public:
  /// Adds `widget` on top of those added before and returns the set's own copy, to keep: it
  /// stays at the same address as long as the set lives, also when the set is moved.
  template <typename W>
  W& add(W widget) {
    static_assert(std::is_base_of_v<Widget, W>, "Widgets holds Button, Label and Panel");
    auto owned = std::make_unique<W>(std::move(widget));
    W& kept = *owned;
    widgets_.push_back(std::move(owned));
    return kept;
  }

  /// Gives one frame's events to every widget, in order, and returns those that no widget took
  /// (see the class), in order; the result lives until the next call (and is not to be handed
  /// back to the same set). Each button's clicked() then tells whether this batch completed a
  /// click on it. Sets can be chained: `hud.handle(menu.handle(gfx.poll_input()))`.
  const std::vector<InputEvent>& handle(const std::vector<InputEvent>& events);
  /// Whether a shown button or panel lies at the window pixel `position`: where a press would be
  /// taken. A game skips its hover effects on the map (a cell outline) there.
  bool covers(ScreenPos position) const;
  /// Draws every shown widget, in the order added.
  void draw(GraphicsBackend& backend) const;

 private:
  std::vector<std::unique_ptr<Widget>> widgets_;
  std::vector<InputEvent> rest_;
  /// Per MouseButton: its last press was taken, so its release is taken too.
  std::array<bool, 6> taken_presses_{};
};

}  // namespace durmalt
