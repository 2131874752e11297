/*
 * Lays out text, the status box and dialogs using only GraphicsBackend's measuring and drawing
 * primitives (text_size, window_size, draw_box, draw_label). Every position is computed from the
 * window's current size, so the layout follows resizes and is the same in each backend.
 * draw_dialog builds on draw_text_at for all of its text.
 */
#include "gui.h"

#include <algorithm>
#include <utility>

namespace durmalt {

namespace {

constexpr Color kGuiBlack{0, 0, 0, 255};
constexpr Color kGuiWhite{255, 255, 255, 255};

}  // namespace

void draw_text_at(GraphicsBackend& backend, const std::string& text, int point_size,
                  TextPlace place, Color color) {
  if (text.empty()) return;
  const auto [tw, th] = backend.text_size(text, point_size);
  const auto [w, h] = backend.window_size();
  // An unset coordinate centres the text. For an 800x600 window and a 101x20 text, x = 400 - 50 =
  // 350 and y = 300 - 10 = 290.
  const int x = place.x ? *place.x : floor_div(w, 2) - floor_div(tw, 2);
  const int y = place.y ? *place.y : floor_div(h, 2) - floor_div(th, 2);
  backend.draw_label(text, point_size, ScreenPos{x, y}, color);
}

Rect status_box(const GraphicsBackend& backend, const std::string& text) {
  // The line height is the font's, whatever the text; " " measures it for an empty text.
  const auto [tw, th] = backend.text_size(text.empty() ? " " : text, kStatusPointSize);
  // For a 60x24 text this gives {3, 3, 70, 28}. An empty text keeps only the 10 pixels of side
  // padding.
  return Rect{3, 3, text.empty() ? 10 : tw + 10, th + 4};
}

void draw_status(GraphicsBackend& backend, const std::string& text) {
  backend.draw_box(status_box(backend, text), std::nullopt, kGuiWhite);
  // The label sits 5 pixels right and 2 pixels down from the box's corner at (3, 3), which matches
  // the padding in status_box.
  backend.draw_label(text, kStatusPointSize, ScreenPos{8, 5}, kGuiBlack);
}

void draw_dialog(GraphicsBackend& backend, const std::string& title, const DialogText& text) {
  const auto [w, h] = backend.window_size();
  const int half_w = floor_div(w, 2);
  const int half_h = floor_div(h, 2);
  backend.draw_box(Rect{50, 50, w - 100, h - 100}, std::nullopt, kGuiWhite);
  // Both coordinates are left unset, so the title is centred in the window. An empty title draws
  // nothing.
  draw_text_at(backend, title, floor_div(h, 20), {}, kGuiBlack);
  if (!text.subtitle.empty()) {
    draw_text_at(backend, text.subtitle, floor_div(h, 30), {std::nullopt, half_h + 50}, kGuiBlack);
  }
  if (!text.lines.empty()) {
    draw_text_at(backend, "Scores:", floor_div(h, 20), {half_w - 50, half_h + 30}, kGuiBlack);
    const std::size_t shown = std::min<std::size_t>(text.lines.size(), 5);
    for (std::size_t i = 0; i < shown; ++i) {
      // With h = 600, half_h is 300. The subtitle then sits at y 350, "Scores:" at 330, and the
      // lines at 380, 410 and onward.
      const int y = half_h + 50 + 30 * static_cast<int>(i + 1);
      draw_text_at(backend, text.lines[i], floor_div(h, 40), {std::nullopt, y}, kGuiBlack);
    }
  }
}

}  // namespace durmalt
