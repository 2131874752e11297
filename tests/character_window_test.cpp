// A character drawn into both backends' real windows and read back: its frame by time, its foot
// point on the cell's centre, mirrored, scaled and half transparent.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "image_draw_cases.h"
#include "opengl_wrapper.h"
#include "scene/character.h"
#include "sdl2_test_support.h"
#include "sdl2_wrapper.h"

// Xlib last: its macros would clash with the headers above.
#include "x_display_support.h"
#undef None
#undef Bool
#undef Status

namespace fs = std::filesystem;
using durmalt::CellPosF;
using durmalt::Character;
using durmalt::Color;
using durmalt::GraphicsBackend;
using durmalt::SpriteAnimation;
using durmalt::testing::letter_color;

namespace {

constexpr Color kBlack{0, 0, 0, 255};

/// The letter picture (4 x 2: "abcd" over "efgh") as two frames of 2 x 2, "ab/ef" for 100 ms
/// then "cd/gh" for 100 ms, standing on the middle of their bottom edge.
SpriteAnimation two_frames(durmalt::ImageId image) {
  SpriteAnimation a;
  a.image = image;
  a.frames = {{{0, 0, 2, 2}, 100}, {{2, 0, 2, 2}, 100}};
  a.anchor = {1, 2};
  return a;
}

struct Look {
  const char* name;
  double time_ms;  ///< time passed before drawing
  bool flip;
  double alpha;
  const char* rows[2];  ///< the frame as drawn, letters of the picture, left to right
};

const Look kLooks[] = {
    {"first frame", 0, false, 1, {"ab", "ef"}},
    {"second frame after 150 ms", 150, false, 1, {"cd", "gh"}},
    {"back to the first after 230 ms", 230, false, 1, {"ab", "ef"}},
    {"second frame mirrored", 150, true, 1, {"dc", "hg"}},
    {"half transparent", 0, false, 0.5, {"ab", "ef"}},
};

/// Reads the window's pixels once; the answer gives the colour at (x, y).
using Snapshot = std::function<std::function<Color(int, int)>()>;

/// Draws the character of every look onto the backend at cell (2, 1) with scale 3 and checks
/// the window's pixels: a 6 x 6 picture whose bottom middle is the cell's centre, black around.
void check_looks(GraphicsBackend& backend, durmalt::ImageId image, const Snapshot& snapshot) {
  for (const Look& look : kLooks) {
    backend.clear_screen(kBlack);
    Character c(CellPosF{2, 1});
    c.set_animation("idle", 0, two_frames(image));
    c.scale = 3;
    c.flip = look.flip;
    c.alpha = look.alpha;
    c.update(look.time_ms);
    c.draw(backend);
    const auto read = snapshot();
    const durmalt::ScreenPos foot = backend.cell_center({2, 1});
    const int left = foot.x - 3;
    const int top = foot.y - 6;
    for (int y = top - 2; y < top + 8; ++y) {
      for (int x = left - 2; x < left + 8; ++x) {
        Color want = kBlack;
        if (x >= left && x < left + 6 && y >= top && y < top + 6) {
          const Color full = letter_color(look.rows[(y - top) / 3][(x - left) / 3]);
          const auto part = [&](std::uint8_t v) {
            return static_cast<std::uint8_t>(std::lround(v * look.alpha));
          };
          want = Color{part(full.r), part(full.g), part(full.b), 255};
        }
        const Color got = read(x, y);
        const bool close = std::abs(got.r - want.r) <= 2 && std::abs(got.g - want.g) <= 2 &&
                           std::abs(got.b - want.b) <= 2;
        EXPECT_TRUE(close) << look.name << " at (" << x << ", " << y << "): got " << int{got.r}
                           << "," << int{got.g} << "," << int{got.b} << " want " << int{want.r}
                           << "," << int{want.g} << "," << int{want.b};
      }
    }
  }
}

class CharacterWindowTest : public XDisplayHeldTest {
 protected:
  void SetUp() override {
    fs::current_path(DURMALT_SOURCE_DIR);
    scratch = fs::temp_directory_path() / ("durmalt_character_" + std::to_string(getpid()));
    fs::create_directories(scratch);
    picture = (scratch / "knight.png").string();
    durmalt::write_png(durmalt::testing::letter_picture(), picture);
  }
  void TearDown() override { fs::remove_all(scratch); }

  fs::path scratch;
  std::string picture;
};

TEST_F(CharacterWindowTest, Sdl2WindowShowsTheFrameOfItsTimeOnTheCellCentre) {
  durmalt::SDL2Wrapper sdl(sdl2_test::kFont);
  const durmalt::ImageId image = sdl.load_image_file(picture, std::nullopt);
  check_looks(sdl, image, [&]() -> std::function<Color(int, int)> {
    auto shown = std::make_shared<sdl2_test::Pixels>(sdl.renderer.get());
    return [shown](int x, int y) { return shown->at(x, y); };
  });
}

TEST_F(CharacterWindowTest, OpenGLWindowShowsTheFrameOfItsTimeOnTheCellCentre) {
  durmalt::OpenGLWrapper gl;
  const durmalt::ImageId image = gl.load_image_file(picture, std::nullopt);
  check_looks(gl, image, [&]() -> std::function<Color(int, int)> {
    sf::RenderWindow& window = gl.window.target();
    sf::Texture texture;
    EXPECT_TRUE(texture.create(window.getSize().x, window.getSize().y));
    texture.update(window);
    auto shown = std::make_shared<sf::Image>(texture.copyToImage());
    return [shown](int x, int y) {
      const sf::Color c = shown->getPixel(static_cast<unsigned>(x), static_cast<unsigned>(y));
      return Color{c.r, c.g, c.b, c.a};
    };
  });
}

}  // namespace
