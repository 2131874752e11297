// A program that leaks on purpose, from our own code, while a real window is open (so that Mesa,
// libdbus and the X libraries are loaded and their suppressions are in play): a plain heap block,
// and an SDL surface made through SDL. Under LeakSanitizer with the project's suppressions both
// must still be reported; check_canary.sh runs it and looks for both in the report.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "sdl2_wrapper.h"

namespace {

// Kept out of line so that its name is in the leak's stack.
[[gnu::noinline]] void leak_plain_block_on_purpose() {
  auto block = std::make_unique<char[]>(4096);
  block[0] = 1;
  static_cast<void>(block.release());
}

[[gnu::noinline]] void leak_sdl_surface_on_purpose() {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32);
  if (surface == nullptr) std::abort();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: lsan_canary FONT\n");
    return 2;
  }
  {
    durmalt::SDL2Wrapper backend(argv[1]);
    backend.clear_screen();
    backend.update_status("canary");
    backend.present_renderer();
    leak_sdl_surface_on_purpose();
    leak_plain_block_on_purpose();
  }
  return 0;
}
