// SDL2Wrapper over its whole life, and under a flood of input: everything SDL allocated for it is
// given back by the time SDL shuts down, also when the start fails half way; a queue filled past
// SDL's limit, junk key codes among the events, is drained in one call and the next frame draws.
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "errors.h"
#include "sdl2_test_support.h"
#include "types.h"

namespace {

using durmalt::SDL2Wrapper;
using namespace sdl2_test;

const std::string kTiles = DURMALT_SOURCE_DIR "/assets/tiles/landscapeTiles_sheet.png";
const std::string kKnight = DURMALT_SOURCE_DIR "/assets/KnightBasic/Idle/knight_idle_dir1.json";

// One frame as the demo draws it: background, cursor, a sprite, the status box.
void draw_frame(SDL2Wrapper& backend, int frame) {
  backend.clear_screen();
  backend.render_background();
  backend.draw_cursor();
  backend.render_sprite("knight_idle_dir1", 100, 100, frame, 0.5);
  backend.update_status("Frame time: 3ms - FPS: 333");
  backend.present_renderer();
}

// SDL counts the blocks it allocated and has not freed; at SDL_Quit everything the backend made
// through SDL (window, renderer, textures, surfaces, fonts) must be back.
TEST(SDL2WrapperLifecycle, NothingAllocatedThroughSdlOutlivesTheBackend) {
  struct Case {
    const char* name;
    bool call_quit;  // false: the destructor shuts down
  };
  for (const Case c : {Case{"quit", true}, Case{"destructor", false}}) {
    SCOPED_TRACE(c.name);
    {
      SDL2Wrapper backend(kFont);
      backend.load_tilesheet("tiles", kTiles);
      backend.load_spritesheet("knight_idle_dir1", kKnight);
      backend.load_tilesheet("tiles", kTiles);  // replaces and releases the first sheet
      const durmalt::Map map = durmalt::builtin_map();
      for (int i = 0; i < 5; ++i) {
        backend.view_offset_x += 10;
        backend.create_background(map, "tiles");
        draw_frame(backend, i);
      }
      EXPECT_GT(SDL_GetNumAllocations(), 0);
      if (c.call_quit) {
        backend.quit();
        EXPECT_EQ(SDL_WasInit(0), 0u);
        EXPECT_EQ(SDL_GetNumAllocations(), 0);
      }
    }
    EXPECT_EQ(SDL_WasInit(0), 0u);
    EXPECT_EQ(SDL_GetNumAllocations(), 0);
  }
}

TEST(SDL2WrapperLifecycle, AStartThatFailsAfterTheWindowOpenedGivesEverythingBack) {
  const std::string missing = "/nonexistent-durmalt/decterm.ttf";
  EXPECT_THROW(SDL2Wrapper backend(missing), durmalt::LoadError);
  EXPECT_EQ(SDL_WasInit(0), 0u);
  EXPECT_EQ(SDL_GetNumAllocations(), 0);

  // A sheet that fails to load half way (its image loads, its atlas does not) keeps nothing.
  TempDir dir;
  const std::string png = dir.file("broken.png");
  write_png(png, 4, 4, {});
  write_text(dir.file("broken.xml"), "<A><SubTexture name=\"a\"/></A>");
  {
    SDL2Wrapper backend(kFont);
    EXPECT_THROW(backend.load_tilesheet("tiles", png), durmalt::LoadError);
    EXPECT_TRUE(backend.tile_managers.empty());
  }
  EXPECT_EQ(SDL_GetNumAllocations(), 0);
}

// ---- a flood of events before one frame ----

SDL_Event key_event(Uint32 type, SDL_Keycode sym) {
  SDL_Event e{};
  e.type = type;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = static_cast<SDL_Scancode>(sym & 0x1ff);
  return e;
}

TEST(SDL2WrapperFlood, HundredThousandEventsBeforeOneFrame) {
  SDL2Wrapper backend(kFont);
  backend.load_tilesheet("tiles", kTiles);
  backend.load_spritesheet("knight_idle_dir1", kKnight);
  backend.create_background(durmalt::builtin_map(), "tiles");
  draw_frame(backend, 0);
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

  // Key codes that name no key: beyond Unicode, negative, scancode-masked beyond the scancodes.
  const SDL_Keycode junk[] = {
      0x7fffffff, -1, static_cast<SDL_Keycode>(0x80000000u), 0x40000000 | 0x1ff, 0x110000,
      0xd800,     0};
  int pushed = 0;
  int refused = 0;
  for (int i = 0; i < 100000; ++i) {
    SDL_Event e{};
    switch (i % 4) {
      case 0:
        e = key_event(i % 8 == 0 ? SDL_KEYDOWN : SDL_KEYUP,
                      junk[static_cast<std::size_t>(i / 4) % std::size(junk)]);
        break;
      case 1:
        e.type = SDL_MOUSEMOTION;
        e.motion.x = i;
        e.motion.y = -i;
        break;
      case 2:
        e = key_event(SDL_KEYDOWN, SDLK_UP);
        break;
      default:
        e.type = SDL_USEREVENT;
        break;
    }
    const int rc = SDL_PushEvent(&e);
    (rc == 1 ? pushed : refused) += 1;
  }
  // SDL's queue holds 65,535 events; the pushes beyond it fail and change nothing.
  EXPECT_EQ(pushed, 65535);
  EXPECT_EQ(refused, 100000 - 65535);

  // The first event pushed was a key down with the first junk code: it is the one reported.
  const std::optional<std::string> first = backend.handle_events();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->rfind("keydown:", 0), 0u) << *first;
  EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT), 0)
      << "the queue is empty after one call";

  // The next frame runs normally and the queue takes events again.
  backend.cursor = {400, 300};
  draw_frame(backend, 1);
  backend.clear_screen();
  backend.render_background();
  backend.draw_cursor();
  const Pixels pixels(backend.renderer.get());
  std::size_t red = 0;
  for (int y = 200; y < 400; ++y)
    for (int x = 300; x < 500; ++x) red += pixels.at(x, y) == kRedPx;
  EXPECT_GT(red, 100u) << "the cursor outline is drawn";
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&quit), 1) << SDL_GetError();
  EXPECT_EQ(backend.handle_events(), std::optional<std::string>("QUIT"));
  EXPECT_EQ(backend.handle_events(), std::nullopt);
}

}  // namespace
