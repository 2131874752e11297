// Makes textures on one renderer: from a surface, or from a text in a font and a colour.
#pragma once

#include <durmalt/config.h>

#include <string>

#include "../types.h"
#include "sdl_ptr.h"

namespace durmalt {

/// Bound to one renderer, which it does not own: every texture it returns belongs to that
/// renderer and must be released before it (the caller owns the returned handle).
class DURMALT_SDL2_API TextureFactory {
 public:
  /// A factory bound to no renderer; it makes no texture until it is replaced by a bound one.
  TextureFactory() = default;
  /// A factory for textures on `renderer`, which must outlive every texture made.
  explicit TextureFactory(SDL_Renderer* renderer) : renderer_(renderer) {}

  /// A texture with the surface's pixels (SDL_CreateTextureFromSurface); the surface stays the
  /// caller's. Null when SDL cannot make it (SDL_GetError() tells why).
  TexturePtr from_surface(SDL_Surface* surface) const;
  /// `text` (UTF-8) rendered with `font` in `color`, antialiased over a transparent background
  /// (TTF_RenderUTF8_Blended), in a texture exactly as large as the rendered text. Null for an
  /// empty text, a null font, or a text that cannot be rendered.
  TexturePtr from_text(TTF_Font* font, const std::string& text, Color color) const;

  /// The renderer the textures are made on (not owned); null for an unbound factory.
  SDL_Renderer* renderer() const { return renderer_; }

 private:
  SDL_Renderer* renderer_ = nullptr;
};

}  // namespace durmalt
