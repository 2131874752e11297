// What a backend's window shows, read back as a function from a pixel to its colour, so that a
// test can run the same checks on the SDL2 and the OpenGL backend.
#pragma once

#include <gtest/gtest.h>
#include <SFML/Graphics.hpp>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

#include "opengl_wrapper.h"
#include "sdl2_test_support.h"
#include "sdl2_wrapper.h"
#include "types.h"

namespace durmalt::testing {

/// The colour of a window's pixel (x, y), as read back when the reader was made.
using WindowPixels = std::function<Color(int, int)>;

/// The largest difference between `a` and `b` in red, green or blue (alpha is not compared).
inline int rgb_difference(Color a, Color b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

/// The SDL2 backend's window as its renderer shows it now.
inline WindowPixels read_window(SDL2Wrapper& sdl) {
  auto shown = std::make_shared<sdl2_test::Pixels>(sdl.renderer.get());
  return [shown](int x, int y) { return shown->at(x, y); };
}

/// The OpenGL backend's window as it shows it now (opaque).
inline WindowPixels read_window(OpenGLWrapper& gl) {
  sf::RenderWindow& window = gl.window.target();
  sf::Texture texture;
  if (!texture.create(window.getSize().x, window.getSize().y)) {
    ADD_FAILURE() << "cannot make a texture of the window's size";
  }
  texture.update(window);
  auto shown = std::make_shared<sf::Image>(texture.copyToImage());
  return [shown](int x, int y) {
    const sf::Color c = shown->getPixel(static_cast<unsigned>(x), static_cast<unsigned>(y));
    return Color{c.r, c.g, c.b, 255};
  };
}

}  // namespace durmalt::testing
