// Text, boxes, the status line, dialogs and buttons for the SDL2 backend.
#pragma once

#include <durmalt/config.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "../gui.h"
#include "../types.h"
#include "sdl_ptr.h"
#include "texture_factory.h"

namespace durmalt {

/// The bytes of a file read by SDL (SDL_LoadFile); released with SDL_free.
struct DURMALT_SDL2_API SdlMemoryDeleter {
  /// SDL_free(memory).
  void operator()(void* memory) const noexcept { SDL_free(memory); }
};
/// Bytes that SDL allocated, owned by exactly one holder; released with SDL_free.
using SdlMemoryPtr = std::unique_ptr<void, SdlMemoryDeleter>;

/// The open fonts of one TrueType file, by point size, in ascending order of size, together
/// with the file's bytes, read once: every font reads its glyphs from that one copy, so the
/// table keeps it until the last of its fonts is closed. Read like a std::map<int, FontPtr>.
class DURMALT_SDL2_API FontTable {
 public:
  /// The open fonts by point size.
  using Fonts = std::map<int, FontPtr>;

  FontTable() = default;
  /// Fonts opened from `file_bytes`, which they read from for as long as they are open.
  FontTable(SdlMemoryPtr file_bytes, Fonts fonts)
      : bytes_(std::move(file_bytes)), fonts_(std::move(fonts)) {}
  /// Takes the other's fonts and bytes; the other is left empty.
  FontTable(FontTable&&) noexcept = default;
  /// Closes this table's fonts before it lets go of their bytes, then takes the other's.
  FontTable& operator=(FontTable&& other) noexcept {
    if (this != &other) {
      fonts_ = std::move(other.fonts_);
      bytes_ = std::move(other.bytes_);
    }
    return *this;
  }
  FontTable(const FontTable&) = delete;
  FontTable& operator=(const FontTable&) = delete;
  ~FontTable() { clear(); }

  /// Closes every font, then releases the bytes.
  void clear() noexcept {
    fonts_.clear();
    bytes_.reset();
  }
  /// The font of point size `size`; throws std::out_of_range when the table has none.
  const FontPtr& at(int size) const { return fonts_.at(size); }
  /// The number of open fonts.
  std::size_t size() const noexcept { return fonts_.size(); }
  /// True when no font is open.
  bool empty() const noexcept { return fonts_.empty(); }
  /// 1 when a font of point size `size` is open, else 0.
  std::size_t count(int size) const { return fonts_.count(size); }
  /// The entry of point size `size`, or end().
  Fonts::const_iterator find(int size) const { return fonts_.find(size); }
  /// The first entry, smallest size first.
  Fonts::const_iterator begin() const noexcept { return fonts_.begin(); }
  /// Past the last entry.
  Fonts::const_iterator end() const noexcept { return fonts_.end(); }
  /// The first entry, largest size first.
  Fonts::const_reverse_iterator rbegin() const noexcept { return fonts_.rbegin(); }
  /// Past the last entry, largest size first.
  Fonts::const_reverse_iterator rend() const noexcept { return fonts_.rend(); }

 private:
  // Declared first so that it goes last: the fonts read from it until they are closed.
  SdlMemoryPtr bytes_;
  Fonts fonts_;
};

/// Where draw_text puts a text: each coordinate is the pixel of the text's top-left corner, or,
/// when empty, the value that centres the text on the drawing target along that axis.
struct DURMALT_SDL2_API TextPosition {
  std::optional<int> x;  ///< the left edge in pixels; none: centred horizontally
  std::optional<int> y;  ///< the top edge in pixels; none: centred vertically
};
/// Centred both ways on the drawing target.
inline constexpr TextPosition center{};

/// The parts of a dialog beyond its title; an empty text, a null image or an empty list is
/// absent and not drawn.
struct DURMALT_SDL2_API DialogOptions {
  std::string subtitle;                          ///< drawn below the centre; empty: none
  SDL_Texture* image = nullptr;                  ///< not owned; drawn through the host's draw_image
  std::vector<std::vector<std::string>> scores;  ///< the first five entries are shown
};

/// The coordinates of a button in a grid of buttons, compared with the host's button_cursor.
using ButtonCoords = std::pair<int, int>;

inline constexpr Color kBlack{0, 0, 0, 255};
inline constexpr Color kWhite{255, 255, 255, 255};
inline constexpr Color kRed{255, 0, 0, 255};
inline constexpr Color kBlue{0, 0, 255, 255};

/// Helpers of SDL2Gui that do not depend on its host.
namespace gui_detail {
/// Reads `font_file` once and opens it at every point size from 10 to 69 from that copy in
/// memory. Needs SDL2_ttf initialised. Throws LoadError(font_file, "cannot open the font: "
/// <SDL's reason>) when the file cannot be read or a size cannot be opened; whatever was
/// opened before is closed again.
DURMALT_SDL2_API FontTable open_fonts(const std::string& font_file);
/// The font of point size `size`, or null when the table has none.
DURMALT_SDL2_API TTF_Font* find_font(const FontTable& fonts, int size);
/// The width and height of a texture in pixels.
DURMALT_SDL2_API std::pair<int, int> texture_size(SDL_Texture* texture);
/// The top-left corner of a tw x th text at `position` on a target of `target` (width, height):
/// a centred coordinate is target/2 - text/2, each halved with floor division.
DURMALT_SDL2_API ScreenPos place_text(TextPosition position, int tw, int th,
                                      std::pair<int, int> target);
/// Copies the whole texture unscaled with its top-left corner at (x, y).
DURMALT_SDL2_API void copy_whole(SDL_Renderer* renderer, SDL_Texture* texture, int x, int y);
/// The texts of a score entry joined with " - ".
DURMALT_SDL2_API std::string join_entry(const std::vector<std::string>& entry);
}  // namespace gui_detail

/// Text and box drawing, mixed into its host by inheritance (SDL2Gui<Host> is a base of Host).
/// It has no state and no virtual functions; it works on these public members of the host:
///  - `renderer`: the owning handle of the SDL renderer everything is drawn with;
///  - `factory`: a TextureFactory bound to that renderer;
///  - `fonts`: a FontTable (point size to font);
///  - `target_size`: (width, height) of the drawing target, the area on which texts and dialogs
///    are centred. It is also the view's size for get_view_center (the host's `width` and
///    `height`, if any, are grid fields and are not read here);
///  - `w_offset`, `h_offset`: the view's offset in pixels (dialog image, get_view_center);
///  - `button_cursor`: the ButtonCoords of the highlighted button (draw_button);
///  - `get_image_size(image)` -> (width, height) and `draw_image(x, y, image, tag)` for the
///    dialog's image.
///
/// Nothing here presents the frame, and no text texture outlives the call that made it. A point
/// size that `fonts` lacks, or an empty text, draws no text (boxes are still drawn).
template <class Host>
class SDL2Gui {
 public:
  /// A new font table with `font_file` opened at every size from 10 to 69 (60 fonts), the file
  /// read once and every size opened from that copy, which the table keeps. SDL2_ttf must be
  /// initialised. Throws LoadError naming the file when it cannot be opened.
  static FontTable generate_fonts(const std::string& font_file) {
    return gui_detail::open_fonts(font_file);
  }

  /// The host's font of point size `size`, or null when the table lacks it.
  TTF_Font* font(int size) const { return gui_detail::find_font(host().fonts, size); }

  /// Draws `text` in `color` with `font` at `position` (see TextPosition), unscaled.
  void draw_text(const std::string& text, TTF_Font* font, TextPosition position, Color color) {
    TexturePtr texture = host().factory.from_text(font, text, color);
    if (!texture) return;
    const auto [tw, th] = gui_detail::texture_size(texture.get());
    const ScreenPos at = gui_detail::place_text(position, tw, th, host().target_size);
    gui_detail::copy_whole(host().renderer.get(), texture.get(), at.x, at.y);
  }

  /// Fills (x, y, width, height) with `filling` when one is given (no outline then), otherwise
  /// outlines it one pixel wide in `outline`. `tag` names the caller's purpose ("win",
  /// "button") and does not change the drawing. The renderer's draw colour stays changed.
  void draw_rectangle(int x, int y, int width, int height, const std::string& tag,
                      Color outline = kRed, std::optional<Color> filling = std::nullopt) {
    (void)tag;
    SDL_Renderer* renderer = host().renderer.get();
    const SDL_Rect rect{x, y, width, height};
    if (filling) {
      SDL_SetRenderDrawColor(renderer, filling->r, filling->g, filling->b, filling->a);
      SDL_RenderFillRect(renderer, &rect);
    } else {
      SDL_SetRenderDrawColor(renderer, outline.r, outline.g, outline.b, outline.a);
      SDL_RenderDrawRect(renderer, &rect);
    }
  }

  /// A white box 50 pixels inside the target's edges with the title `text` centred on the
  /// target, then the options: the subtitle below the centre, the image above it, the label
  /// "Scores:" and up to five score lines. Each element sits at a fixed offset from the centre;
  /// a subtitle and the scores may overlap.
  void dialog(const std::string& text, const DialogOptions& options = {}) {
    const auto [w, h] = host().target_size;
    const int half_w = floor_div(w, 2);
    const int half_h = floor_div(h, 2);
    draw_rectangle(50, 50, w - 100, h - 100, "win", kRed, kWhite);
    draw_text(text, font(floor_div(h, 20)), center, kBlack);
    if (!options.subtitle.empty()) {
      draw_text(options.subtitle, font(floor_div(h, 30)), {std::nullopt, half_h + 50}, kBlack);
    }
    if (options.image != nullptr) {
      const auto [iw, ih] = host().get_image_size(options.image);
      host().draw_image(half_w - floor_div(iw, 2) - host().w_offset,
                        half_h - ih * 2 - host().h_offset, options.image, "win");
    }
    if (!options.scores.empty()) {
      draw_text("Scores:", font(floor_div(h, 20)), {half_w - 50, half_h + 30}, kBlack);
      TTF_Font* line_font = font(floor_div(h, 40));
      const std::size_t shown = std::min<std::size_t>(options.scores.size(), 5);
      for (std::size_t i = 0; i < shown; ++i) {
        const int y = half_h + 50 + 30 * static_cast<int>(i + 1);
        draw_text(gui_detail::join_entry(options.scores[i]), line_font, {std::nullopt, y}, kBlack);
      }
    }
  }

  /// The status line: `text` in black, point size 20, at (8, 5) on a white box
  /// (3, 3, tw + 10, th + 4) that is 5 pixels wider on each side and 2 pixels taller on top and
  /// bottom than the rendered text (tw x th). An empty text gets a box of the font's line
  /// height and no width of its own.
  void update_status(const std::string& text) { draw_status(host(), text); }

  /// The welcome dialog: title "Welcome to the Zorbits!", subtitle "A game by Oskrel because
  /// was bored", and the caller's image and scores. A subtitle in `options` is not used.
  void start_dialog(const DialogOptions& options = {}) {
    DialogOptions welcome = options;
    welcome.subtitle = "A game by Oskrel because was bored";
    dialog("Welcome to the Zorbits!", welcome);
  }

  /// The outline of (x, y, width, height), blue when `coords` equals the host's button_cursor
  /// and black otherwise, with the label `text` in black, point size 20, at (x + 10, y + 10).
  void draw_button(int x, int y, const std::string& text, int width, int height,
                   ButtonCoords coords) {
    const Color outline = coords == host().button_cursor ? kBlue : kBlack;
    draw_rectangle(x, y, width, height, "button", outline);
    draw_text(text, font(20), {x + 10, y + 10}, kBlack);
  }

  /// The centre of the view: (w_offset + view width / 2, h_offset + view height / 2), floor
  /// divisions, the view's size being target_size.
  ScreenPos get_view_center() const {
    const auto [w, h] = host().target_size;
    return {host().w_offset + floor_div(w, 2), host().h_offset + floor_div(h, 2)};
  }

 private:
  Host& host() { return static_cast<Host&>(*this); }
  const Host& host() const { return static_cast<const Host&>(*this); }
};

}  // namespace durmalt
