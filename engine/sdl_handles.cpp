#include "sdl_handles.h"

// The sheet managers of the core own these handles, but the core links no toolkit: it refers to
// SDL's release functions weakly. A program that makes SDL surfaces or textures links SDL (the
// SDL2 backend does), and then these resolve to SDL's own functions; in a program without SDL
// they stay null, and no handle can then be anything but null, which unique_ptr never passes
// to a deleter.
extern "C" {
__attribute__((weak)) void SDL_FreeSurface(SDL_Surface* surface);
__attribute__((weak)) void SDL_DestroyTexture(SDL_Texture* texture);
}

namespace durmalt {

void SurfaceDeleter::operator()(SDL_Surface* surface) const noexcept {
  if (SDL_FreeSurface != nullptr) SDL_FreeSurface(surface);
}
void TextureDeleter::operator()(SDL_Texture* texture) const noexcept {
  if (SDL_DestroyTexture != nullptr) SDL_DestroyTexture(texture);
}

}  // namespace durmalt
