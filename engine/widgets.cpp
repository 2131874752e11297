/*
 * Draws buttons, labels and panels and runs the Widgets filter between a frame's input and the
 * game. Widgets::handle first calls each widget's start_batch. It then decides for each event
 * whether the set takes it, passes the event to every widget's follow either way, and copies
 * untaken events into rest_, which it reuses and returns by reference. Taken presses are
 * remembered per mouse button in taken_presses_ so that the matching release is taken too; a lost
 * focus or close request clears them. Each draw paints draw_plate's background and outline first,
 * then places text using measure.
 */
#include "widgets.h"

#include <algorithm>
#include <cassert>
#include <cstddef>

namespace durmalt {

namespace {

/// Whether drawing `color` changes anything.
bool shows(Color color) { return color.a != 0; }

constexpr std::size_t button_index(MouseButton button) { return static_cast<std::size_t>(button); }
// taken_presses_ has six slots, and handle indexes it with at(), which throws for any button whose
// index is above 5.
static_assert(button_index(MouseButton::unknown) == 5, "Widgets keeps a press per mouse button");

/// Whether an event ends every press in progress: its release may never arrive.
bool ends_presses(const InputEvent& event) {
  // A focus event counts only when focus is lost; gaining focus ends nothing.
  const auto* focus = std::get_if<WindowFocusEvent>(&event);
  return (focus != nullptr && !focus->gained) || std::holds_alternative<CloseRequestEvent>(event);
}

}  // namespace

bool Widget::contains(ScreenPos p) const {
  // In 64 bits: a rectangle near the edge of int must not overflow.
  const long long x = p.x;
  const long long y = p.y;
  // Right and bottom edges are exclusive: x = 10, w = 5 contains x 10 through 14.
  return x >= area_.x && y >= area_.y && x < static_cast<long long>(area_.x) + area_.w &&
         y < static_cast<long long>(area_.y) + area_.h;
}

void Widget::draw_plate(GraphicsBackend& backend, Color fill) const {
  const Rect& a = area_;
  if (a.w <= 0 || a.h <= 0) return;
  // The border never takes more than half of either side, so that its four strips never
  // overlap: a translucent outline is blended once everywhere.
  const int b = std::clamp(style_.outline_width, 0, std::min(a.w / 2, a.h / 2));
  // For a 30 x 3 area with outline_width 2, b = min(2, min(15, 1)) = 1. A fully transparent
  // outline is skipped, and the plate then fills the whole area.
  const bool border = b > 0 && shows(style_.outline);
  const Rect inside = border ? Rect{a.x + b, a.y + b, a.w - 2 * b, a.h - 2 * b} : a;
  if (shows(fill) && inside.w > 0 && inside.h > 0) backend.draw_box(inside, std::nullopt, fill);
  if (!border) return;
  const Color c = style_.outline;
  backend.draw_box(Rect{a.x, a.y, a.w, b}, std::nullopt, c);
  // Top and bottom strips span the full width; the side strips below cover only the rows between
  // them, and are skipped when those two strips already fill the height (h = 2, b = 1).
  backend.draw_box(Rect{a.x, a.y + (a.h - b), a.w, b}, std::nullopt, c);
  if (a.h - 2 * b > 0) {
    backend.draw_box(Rect{a.x, a.y + b, b, a.h - 2 * b}, std::nullopt, c);
    backend.draw_box(Rect{a.x + (a.w - b), a.y + b, b, a.h - 2 * b}, std::nullopt, c);
  }
}

std::pair<int, int> Widget::measure(const GraphicsBackend& backend, const std::string& text) const {
  // The line height is the font's, whatever the text; " " measures it for an empty text.
  const auto [tw, th] = backend.text_size(text.empty() ? " " : text, style_.font_size);
  return {text.empty() ? 0 : tw, th};
}

void Widget::fit_text(const GraphicsBackend& backend, const std::string& text) {
  const auto [tw, th] = measure(backend, text);
  // Padding and outline sit on both sides and negatives count as 0; the defaults (8 and 2) add 20
  // pixels to each dimension.
  const int room = 2 * (std::max(style_.padding, 0) + std::max(style_.outline_width, 0));
  area_.w = tw + room;
  area_.h = th + room;
}

bool Button::handle(const InputEvent& event) {
  // A hidden button drops its hover and press at any event, so it cannot click once shown again.
  if (!visible()) {
    hovered_ = false;
    pressed_ = false;
    return false;
  }
  if (const auto* motion = std::get_if<MouseMotionEvent>(&event)) {
    hovered_ = contains(motion->position);
    return false;
  }
  if (const auto* button = std::get_if<MouseButtonEvent>(&event)) {
    hovered_ = contains(button->position);
    if (button->button != MouseButton::left) return false;
    if (button->down) {
      // Only a left press that starts inside arms the button; a press outside disarms it.
      pressed_ = hovered_;
      return false;
    }
    // Every left release disarms, so a press inside, a release outside and a later release inside
    // do not click.
    const bool clicked = pressed_ && hovered_;
    pressed_ = false;
    return clicked;
  }
  if (ends_presses(event)) {
    hovered_ = false;
    pressed_ = false;
  }
  return false;
}

void Button::follow(const InputEvent& event) {
  // clicked_ latches: once any event of the batch clicks, it stays true until the next
  // start_batch.
  if (handle(event)) clicked_ = true;
}

void Button::draw(GraphicsBackend& backend) const {
  if (!visible()) return;
  // Pressed wins over hovered when both hold.
  draw_plate(backend, pressed_   ? style().pressed_fill
                      : hovered_ ? style().hover_fill
                                 : style().fill);
  if (label_.empty()) return;
  const auto [tw, th] = measure(backend, label_);
  const Rect& a = area();
  backend.draw_label(label_, style().font_size,
                     ScreenPos{a.x + floor_div(a.w - tw, 2), a.y + floor_div(a.h - th, 2)},
                     style().text);
}

void Label::draw(GraphicsBackend& backend) const {
  if (!visible()) return;
  draw_plate(backend, style().fill);
  if (text_.empty()) return;
  const auto [tw, th] = measure(backend, text_);
  const Rect& a = area();
  // Same inset as fit_text's room, so a fitted label's text starts just inside its padding.
  const int left = std::max(style().outline_width, 0) + std::max(style().padding, 0);
  backend.draw_label(text_, style().font_size, ScreenPos{a.x + left, a.y + floor_div(a.h - th, 2)},
                     style().text);
}

void Panel::draw(GraphicsBackend& backend) const {
  if (visible()) draw_plate(backend, style().fill);
}

const std::vector<InputEvent>& Widgets::handle(const std::vector<InputEvent>& events) {
  // rest_ is cleared next, so handing it back would empty the input before it is read.
  assert(&events != &rest_ && "a set's own result handed back to it");
  rest_.clear();
  for (const auto& widget : widgets_) widget->start_batch();
  for (const InputEvent& event : events) {
    bool taken = false;
    if (const auto* button = std::get_if<MouseButtonEvent>(&event)) {
      bool& pressed_here = taken_presses_.at(button_index(button->button));
      // A press is taken when it lands on a covering widget; a release is taken exactly when the
      // press of that button was.
      taken = button->down ? covers(button->position) : pressed_here;
      pressed_here = button->down && taken;
    } else if (const auto* wheel = std::get_if<WheelEvent>(&event)) {
      taken = covers(wheel->position);
    } else if (ends_presses(event)) {
      taken_presses_.fill(false);
    }
    // Widgets follow taken and untaken events alike, so a button sees its release wherever it
    // lands.
    for (const auto& widget : widgets_) widget->follow(event);
    if (!taken) rest_.push_back(event);
  }
  return rest_;
}

bool Widgets::covers(ScreenPos position) const {
  return std::any_of(widgets_.begin(), widgets_.end(), [&](const auto& widget) {
    // Hidden widgets and labels never cover, so presses on them reach the game.
    return widget->visible() && widget->takes_presses() && widget->contains(position);
  });
}

void Widgets::draw(GraphicsBackend& backend) const {
  for (const auto& widget : widgets_) widget->draw(backend);
}

}  // namespace durmalt
