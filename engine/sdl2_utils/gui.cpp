#include "gui.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>

#include "errors.h"
#include "read_file.h"

namespace durmalt {

TexturePtr TextureFactory::from_surface(SDL_Surface* surface) const {
  if (renderer_ == nullptr || surface == nullptr) return nullptr;
  return TexturePtr(SDL_CreateTextureFromSurface(renderer_, surface));
}

TexturePtr TextureFactory::from_text(TTF_Font* font, const std::string& text, Color color) const {
  // SDL2_ttf makes no surface for an empty text; treat it as nothing to draw.
  if (font == nullptr || text.empty()) return nullptr;
  const SurfacePtr surface(
      TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{color.r, color.g, color.b, color.a}));
  return from_surface(surface.get());
}

namespace gui_detail {

FontTable open_fonts(const std::string& font_file) {
  // Checked and bounded like every data file: a folder, a FIFO or a device is refused here.
  const std::string file = detail::read_file(font_file);
  const std::size_t length = file.size();  // at most detail::kMaxDataFileBytes, so an int
  if (length == 0) throw LoadError(font_file, "cannot open the font: the file is empty");
  SdlMemoryPtr bytes(SDL_malloc(length));
  if (!bytes) throw LoadError(font_file, "cannot open the font: out of memory");
  std::copy_n(file.data(), length, static_cast<char*>(bytes.get()));
  // One reader per font, each over the same bytes; a font frees its reader when it is closed.
  FontTable::Fonts fonts;
  for (int size = 10; size <= 69; ++size) {
    SDL_RWops* reader = SDL_RWFromConstMem(bytes.get(), static_cast<int>(length));
    FontPtr font(reader == nullptr ? nullptr : TTF_OpenFontRW(reader, 1, size));
    if (!font) throw LoadError(font_file, std::string("cannot open the font: ") + TTF_GetError());
    fonts.emplace(size, std::move(font));
  }
  return FontTable(std::move(bytes), std::move(fonts));
}

TTF_Font* find_font(const FontTable& fonts, int size) {
  const auto found = fonts.find(size);
  return found == fonts.end() ? nullptr : found->second.get();
}

std::pair<int, int> texture_size(SDL_Texture* texture) {
  int w = 0;
  int h = 0;
  SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
  return {w, h};
}

ScreenPos place_text(TextPosition position, int tw, int th, std::pair<int, int> target) {
  return {position.x.value_or(floor_div(target.first, 2) - floor_div(tw, 2)),
          position.y.value_or(floor_div(target.second, 2) - floor_div(th, 2))};
}

void copy_whole(SDL_Renderer* renderer, SDL_Texture* texture, int x, int y) {
  const auto [w, h] = texture_size(texture);
  const SDL_Rect dst{x, y, w, h};
  SDL_RenderCopy(renderer, texture, nullptr, &dst);
}

std::string join_entry(const std::vector<std::string>& entry) {
  std::string line;
  for (std::size_t i = 0; i < entry.size(); ++i) {
    if (i > 0) line += " - ";
    line += entry[i];
  }
  return line;
}

}  // namespace gui_detail
}  // namespace durmalt
