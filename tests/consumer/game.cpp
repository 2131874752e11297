// A small program against the installed package, as a user's game would be, with one backend:
// the SDL2 one when built with CONSUMER_SDL2, else the OpenGL one, and the scene component. It
// finds a path round a wall (scene), draws the built-in map's background for the first frame
// and saves it as a PNG; a missing sheet must arrive as a durmalt::LoadError thrown across the
// library boundary.
//
// Usage: consumer-<backend> <data-folder> <font-file> <screenshot.png> [<status text>]; the
// OpenGL backend reads its font from assets/decterm.ttf in the working folder. The font file
// "default" opens either backend with the default WindowOptions, whose font the library finds
// (default_font_file()). With a status text the status line shows it in the picture.
#ifdef CONSUMER_SDL2
#include <durmalt/sdl2_wrapper.h>
#else
#include <durmalt/opengl_wrapper.h>
#endif
#include <durmalt/config.h>
#include <durmalt/scene/path_grid.h>

#include <cstdio>
#include <string>

static_assert(DURMALT_VERSION ==
              DURMALT_VERSION_MAJOR * 10000 + DURMALT_VERSION_MINOR * 100 + DURMALT_VERSION_PATCH);

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: %s DATA FONT SCREENSHOT [STATUS]\n", argv[0]);
    return 2;
  }
  const std::string data = argv[1];
  // Round a wall from the top edge to the centre of a 3 x 3 grid (no corner cut): seven cells.
  durmalt::PathGrid grid(3, 3);
  grid.set_wall({1, 1});
  grid.set_wall({1, 0});
  const auto path = durmalt::find_path(grid, {0, 0}, {2, 0});
  if (!path || path->size() != 7) {
    std::fprintf(stderr, "find_path found no path of seven cells round the wall\n");
    return 1;
  }
  const std::string font = argv[2];
#ifdef CONSUMER_SDL2
  durmalt::SDL2Wrapper gfx = font == "default" ? durmalt::SDL2Wrapper(durmalt::WindowOptions{})
                                               : durmalt::SDL2Wrapper(font);
#else
  durmalt::OpenGLWrapper gfx = font == "default" ? durmalt::OpenGLWrapper(durmalt::WindowOptions{})
                                                 : durmalt::OpenGLWrapper();
#endif
  try {
    gfx.load_tilesheet("tiles", data + "/no-such-sheet.png");
    std::fprintf(stderr, "a missing sheet was accepted\n");
    return 1;
  } catch (const durmalt::LoadError& e) {
    std::printf("expected error: %s\n", e.what());
  }
  gfx.load_tilesheet("tiles", data + "/tiles/landscapeTiles_sheet.png");
  gfx.create_background(durmalt::builtin_map(), "tiles");
  gfx.clear_screen();
  gfx.render_background();
  if (argc == 5) gfx.update_status(argv[4]);
  gfx.save_screenshot(argv[3]);
  gfx.present_renderer();
  std::printf("durmalt %s: drew the built-in map\n", DURMALT_VERSION_STRING);
  return 0;
}
