/*
 * Defines the deleters through which owning handles release SDL surfaces and textures when they
 * go.
 */
#include "sdl_handles.h"

#include <SDL.h>

namespace durmalt {

void SurfaceDeleter::operator()(SDL_Surface* surface) const noexcept { SDL_FreeSurface(surface); }
void TextureDeleter::operator()(SDL_Texture* texture) const noexcept {
  SDL_DestroyTexture(texture);
}

}  // namespace durmalt
