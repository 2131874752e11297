// Text, boxes and dialogs drawn through any GraphicsBackend, with the same layout in both
// backends; the widgets (buttons, labels, panels) are in widgets.h, which it includes. Free of any
// toolkit.
#pragma once

#include <durmalt/config.h>

#include <optional>
#include <string>
#include <vector>

#include "graphics_backend.h"
#include "input_events.h"
#include "types.h"
#include "widgets.h"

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

}  // namespace durmalt
