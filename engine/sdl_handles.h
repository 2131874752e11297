// Owning handles for SDL objects that pass through platform-free code (the sheet managers).
// Only forward declarations here: code that includes this header needs no SDL headers.
#pragma once

#include <memory>

struct SDL_Surface;
struct SDL_Texture;

namespace durmalt {

struct SurfaceDeleter {
  void operator()(SDL_Surface* surface) const noexcept;  // SDL_FreeSurface
};
struct TextureDeleter {
  void operator()(SDL_Texture* texture) const noexcept;  // SDL_DestroyTexture
};

/// A surface owned by exactly one holder; released with SDL_FreeSurface.
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;
/// A texture owned by exactly one holder; released with SDL_DestroyTexture.
using TexturePtr = std::unique_ptr<SDL_Texture, TextureDeleter>;

}  // namespace durmalt
