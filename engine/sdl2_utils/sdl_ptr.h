// Owning handles for the SDL objects that only the SDL2 backend sees (window, renderer, fonts),
// and guards for the library-wide init/quit pairs of SDL and SDL2_ttf.
#pragma once

#include <durmalt/config.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <memory>

#include "../sdl_handles.h"

namespace durmalt {

/// Releases a window of WindowPtr.
struct DURMALT_SDL2_API WindowDeleter {
  /// SDL_DestroyWindow(window).
  void operator()(SDL_Window* window) const noexcept { SDL_DestroyWindow(window); }
};
/// Releases a renderer of RendererPtr.
struct DURMALT_SDL2_API RendererDeleter {
  /// SDL_DestroyRenderer(renderer).
  void operator()(SDL_Renderer* renderer) const noexcept { SDL_DestroyRenderer(renderer); }
};
/// Closes a font of FontPtr.
struct DURMALT_SDL2_API FontDeleter {
  /// TTF_CloseFont(font).
  void operator()(TTF_Font* font) const noexcept { TTF_CloseFont(font); }
};

/// A window owned by exactly one holder; released with SDL_DestroyWindow.
using WindowPtr = std::unique_ptr<SDL_Window, WindowDeleter>;
/// A renderer owned by exactly one holder; released with SDL_DestroyRenderer. Every texture made
/// on it must be released first.
using RendererPtr = std::unique_ptr<SDL_Renderer, RendererDeleter>;
/// An open font owned by exactly one holder; released with TTF_CloseFont, before TTF_Quit.
using FontPtr = std::unique_ptr<TTF_Font, FontDeleter>;

/// Holds at most one successful SDL_Init; release() (or destruction) gives it back with
/// SDL_Quit. A guard whose acquire() failed holds nothing and undoes nothing.
class DURMALT_SDL2_API SdlInitGuard {
 public:
  SdlInitGuard() = default;
  SdlInitGuard(const SdlInitGuard&) = delete;
  SdlInitGuard& operator=(const SdlInitGuard&) = delete;
  ~SdlInitGuard() { release(); }

  /// Calls SDL_Init(flags); false (and nothing held) when SDL refuses, SDL_GetError() tells why.
  bool acquire(Uint32 flags) {
    release();
    held_ = SDL_Init(flags) == 0;
    return held_;
  }
  /// Calls SDL_Quit when the guard holds an SDL_Init, and then holds nothing.
  void release() noexcept {
    if (held_) SDL_Quit();
    held_ = false;
  }

 private:
  bool held_ = false;
};

/// Holds one TTF_Init (SDL2_ttf counts them); release() (or destruction) calls TTF_Quit.
class DURMALT_SDL2_API TtfInitGuard {
 public:
  TtfInitGuard() = default;
  TtfInitGuard(const TtfInitGuard&) = delete;
  TtfInitGuard& operator=(const TtfInitGuard&) = delete;
  ~TtfInitGuard() { release(); }

  /// Calls TTF_Init; false (and nothing held) when it fails, TTF_GetError() tells why.
  bool acquire() {
    release();
    held_ = TTF_Init() == 0;
    return held_;
  }
  /// Calls TTF_Quit when the guard holds a TTF_Init, and then holds nothing.
  void release() noexcept {
    if (held_) TTF_Quit();
    held_ = false;
  }

 private:
  bool held_ = false;
};

}  // namespace durmalt
