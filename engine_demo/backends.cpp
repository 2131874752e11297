// The program's real backends, kept apart from the engine so that the engine's tests can run it
// over a fake backend.
#include <iostream>
#include <memory>

#include "game_engine.h"
#include "opengl_wrapper.h"
#include "sdl2_wrapper.h"

BackendFactory real_backend_factory(bool opengl) {
  if (opengl) {
    return []() -> std::unique_ptr<durmalt::GraphicsBackend> {
      return std::make_unique<durmalt::OpenGLWrapper>();
    };
  }
  return []() -> std::unique_ptr<durmalt::GraphicsBackend> {
    return std::make_unique<durmalt::SDL2Wrapper>();
  };
}

GameEngine::GameEngine(const DemoOptions& options)
    : GameEngine(real_backend_factory(options.opengl), options, std::cout, std::cerr) {}
