// The program's real backends, kept apart from the engine so that the engine's tests can run it
// over a fake backend.
#include <iostream>
#include <memory>
#include <stdexcept>

#include "game_engine.h"
#include "sdl2_wrapper.h"
#if DURMALT_WITH_OPENGL
#include "opengl_wrapper.h"
#endif

BackendFactory real_backend_factory(bool opengl) {
  if (opengl) {
#if DURMALT_WITH_OPENGL
    return []() -> std::unique_ptr<durmalt::GraphicsBackend> {
      return std::make_unique<durmalt::OpenGLWrapper>();
    };
#else
    throw std::runtime_error("this build has no OpenGL backend (--opengl)");
#endif
  }
  return []() -> std::unique_ptr<durmalt::GraphicsBackend> {
    return std::make_unique<durmalt::SDL2Wrapper>();
  };
}

GameEngine::GameEngine(const DemoOptions& options)
    : GameEngine(real_backend_factory(options.opengl), options, std::cout, std::cerr) {}
