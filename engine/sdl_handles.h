// Owning handles for SDL objects that pass through platform-free code (the sheet managers).
// Only forward declarations here: code that includes this header needs no SDL headers.
#pragma once

#include <durmalt/config.h>

#include <memory>

struct SDL_Surface;
struct SDL_Texture;

namespace durmalt {

/// Releases a surface of SurfacePtr.
struct DURMALT_CORE_API SurfaceDeleter {
  /// SDL_FreeSurface(surface).
  void operator()(SDL_Surface* surface) const noexcept;
};
/// Releases a texture of TexturePtr.
struct DURMALT_CORE_API TextureDeleter {
  /// SDL_DestroyTexture(texture).
  void operator()(SDL_Texture* texture) const noexcept;
};

/// A surface owned by exactly one holder; released with SDL_FreeSurface.
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;
/// A texture owned by exactly one holder; released with SDL_DestroyTexture.
using TexturePtr = std::unique_ptr<SDL_Texture, TextureDeleter>;

}  // namespace durmalt
