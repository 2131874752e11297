// The ImageCanvas drawing rule in both backends' windows and in the OpenGL offscreen canvas:
// the same cases as the software canvas, read back from real renderers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "errors.h"
#include "image_draw_cases.h"
#include "opengl_utils/image_drawing.h"
#include "opengl_wrapper.h"
#include "scratch_folder.h"
#include "sdl2_test_support.h"
#include "sdl2_utils/image_drawing.h"
#include "sdl2_wrapper.h"

// Xlib last: its macros would clash with the headers above.
#include "x_display_support.h"
#undef None
#undef Bool
#undef Status

namespace fs = std::filesystem;
using durmalt::Color;
using durmalt::ImageFlip;
using durmalt::ImageId;
using durmalt::Rect;
using durmalt::RectF;
using durmalt::testing::draw_cases;
using durmalt::testing::DrawCase;
using durmalt::testing::expect_case;
using durmalt::testing::run_case;

namespace {

// The background each direct-drawing case clears the window to. Because it is opaque, expect_case
// turns an upper-case letter into half the letter's colour plus half black.
constexpr Color kOpaqueBlack{0, 0, 0, 255};

/// Runs in the source tree (where the backends find their font), with the letter picture
/// written to a scratch folder.
class ImageDrawingWindowTest : public XDisplayHeldTest {
 protected:
  // The working folder is switched before anything is loaded, so the backends find their font. The
  // letter picture is then written as a PNG into a fresh scratch folder, so each backend loads it
  // from a real file.
  void SetUp() override {
    fs::current_path(DURMALT_SOURCE_DIR);
    scratch = durmalt::testing::fresh_scratch_folder("durmalt_imgdraw");
    picture = (scratch / "pic.png").string();
    durmalt::write_png(durmalt::testing::letter_picture(), picture);
  }
  // Deletes the scratch folder and the PNG inside it, so runs do not see each other's files.
  void TearDown() override { fs::remove_all(scratch); }

  fs::path scratch;
  std::string picture;
};

// Draws every shared case straight onto an SDL2 window and reads the renderer back. The window's
// default 800 x 600 size is checked first, because the case grids are read from its top-left
// corner.
TEST_F(ImageDrawingWindowTest, Sdl2WindowDrawsEveryCase) {
  durmalt::SDL2Wrapper sdl(sdl2_test::kFont);
  const ImageId id = sdl.load_image_file(picture, std::nullopt);
  EXPECT_EQ(sdl.image_size(id), std::make_pair(4, 2));
  EXPECT_EQ(sdl.canvas_size(), std::make_pair(800, 600));
  for (const DrawCase& c : draw_cases()) {
    // The window is cleared before each case because a case's '.' cells expect untouched
    // background, not the previous case's pixels.
    sdl.clear_screen(kOpaqueBlack);
    run_case(c, [&](const Rect& s, const RectF& d, ImageFlip f, double o) {
      sdl.draw_image_rect(id, s, d, f, o);
    });
    // The snapshot is taken only after all of the case's draws, since a case with two draws is
    // checked as a whole.
    const sdl2_test::Pixels shown(sdl.renderer.get());
    expect_case(
        c, [&](int x, int y) { return shown.at(x, y); }, kOpaqueBlack, 2);
  }
}

/// Every case drawn into a target and the target onto the window (cleared to `ground`), which
/// must show what drawing the case directly shows; drawing into the target leaves the window
/// alone; the target drawn at opacity 0.5; a freed target is drawn into no more. `read` reads
/// the window back.
void expect_targets_work(durmalt::GraphicsBackend& backend, const std::string& picture,
                         const std::function<std::function<Color(int, int)>()>& read) {
  // An opaque, non-black ground, so a blended pixel can be told apart from a pixel that was copied
  // over the ground. For 'A' = (30, 60, 220) the half-opaque expectation is (35, 70, 170, 255).
  const Color ground{40, 80, 120, 255};
  const ImageId id = backend.load_image_file(picture, std::nullopt);
  // The target is 9 x 9 because run_case_through_target shifts every dest one pixel right and down
  // and then takes the part (1, 1, 8, 8).
  const ImageId target = backend.create_target(9, 9);
  // A negative id means creation failed, as the zero-width request at the end shows with -1.
  ASSERT_GE(target, 0);
  EXPECT_EQ(backend.image_size(target), std::make_pair(9, 9));
  // Passed as run_case_through_target's `between` step. It checks that drawing into the target
  // left the window's visible 8 x 8 corner at the ground colour. An ASSERT inside this lambda only
  // leaves the lambda, but it still marks the test failed.
  const auto untouched = [&] {
    const auto at = read();
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) ASSERT_EQ(at(x, y), ground) << x << ", " << y;
    }
  };
  for (const DrawCase& c : draw_cases()) {
    backend.clear_screen(ground);
    durmalt::testing::run_case_through_target(c, backend, id, target, 1, untouched);
    // read() is called after the target has been drawn onto the window, so it sees the final
    // window.
    expect_case(c, read(), ground, 2);
  }
  backend.clear_screen(ground);
  const DrawCase half = durmalt::testing::half_opaque_target_case();
  // The target is drawn at 0.5, so each letter pixel becomes half letter and half ground. The
  // cells where nothing was drawn into the target must still show the ground.
  durmalt::testing::run_case_through_target(half, backend, id, target, 0.5);
  expect_case(half, read(), ground, 2);

  // After it is freed the target reports size (0, 0). draw_into on it must send drawing to the
  // window, which is why the window shows 'a' at (0, 0).
  backend.free_target(target);
  EXPECT_EQ(backend.image_size(target), std::make_pair(0, 0));
  backend.clear_screen(ground);
  backend.draw_into(target);
  backend.draw_image_rect(id, {0, 0, 1, 1}, {0, 0, 1, 1}, {}, 1);
  EXPECT_EQ(read()(0, 0), durmalt::testing::letter_color('a'));
  // A target with zero width is refused with -1.
  EXPECT_EQ(backend.create_target(0, 4), -1);
}

/// A target read back gives what was blended into it (premultiplied), and copied onto the
/// window its pixels replace the window's instead of being blended over them: a transparent
/// pixel copied shows black, not the window's colour. `read` reads the window back.
void expect_copy_and_read_back_work(durmalt::GraphicsBackend& backend,
                                    const std::function<std::function<Color(int, int)>()>& read) {
  const Color ground{40, 80, 120, 255};
  const Color red{200, 30, 40, 255};
  const Color blue{30, 60, 200, 255};
  // Row 1 is all blue. Row 0 holds red, a half-transparent green, a transparent pixel and blue, so
  // one copy covers opaque, partial and empty alpha.
  durmalt::PixelBuffer pixels(4, 2);
  for (int x = 0; x < 4; ++x) pixels.set(x, 1, blue);
  pixels.set(0, 0, red);
  pixels.set(1, 0, Color{20, 180, 60, 128});
  pixels.set(3, 0, blue);  // (2, 0) stays transparent
  const ImageId image = backend.image_from_pixels(pixels, -1);
  ASSERT_GE(image, 0);
  const ImageId target = backend.create_target(4, 2);
  ASSERT_GE(target, 0);
  backend.draw_into(target);
  // The image is drawn into the fresh target at its own size, one source pixel to one target
  // pixel.
  backend.draw_image_rect(image, {0, 0, 4, 2}, {0, 0, 4, 2}, {}, 1);
  backend.draw_into(-1);

  durmalt::PixelBuffer back;
  // Each read-back byte must match the source within 2, including the half-transparent and
  // transparent pixels.
  ASSERT_TRUE(backend.read_target(target, back));
  ASSERT_EQ(back.width, 4);
  ASSERT_EQ(back.height, 2);
  for (std::size_t i = 0; i < back.rgba.size(); ++i) {
    EXPECT_NEAR(back.rgba[i], pixels.rgba[i], 2) << "byte " << i;
  }
  // read_target refuses an image that is not a target and returns false.
  EXPECT_FALSE(backend.read_target(image, back));

  backend.clear_screen(ground);
  // The copy lands at (10, 10) to (13, 11); only the colour channels of the window are checked.
  backend.copy_image_rect(target, {0, 0, 4, 2}, {10, 10, 4, 2});
  const auto at = read();
  const auto expect_rgb = [&](int x, int y, Color want) {
    const Color got = at(x, y);
    EXPECT_NEAR(got.r, want.r, 2) << x << ", " << y;
    EXPECT_NEAR(got.g, want.g, 2) << x << ", " << y;
    EXPECT_NEAR(got.b, want.b, 2) << x << ", " << y;
  };
  expect_rgb(10, 10, red);
  // 20, 180 and 60 times 128/255 give about 10, 90 and 30. Blending over the ground instead would
  // give about (30, 130, 90).
  expect_rgb(11, 10, Color{10, 90, 30, 255});  // premultiplied, not over the ground
  expect_rgb(12, 10, Color{0, 0, 0, 255});
  expect_rgb(13, 11, blue);
  // (14, 10) and (9, 11) lie just right of and just left of the 4 x 2 copy, so they must keep the
  // ground colour.
  expect_rgb(14, 10, ground);  // outside the copy
  expect_rgb(9, 11, ground);
}

TEST_F(ImageDrawingWindowTest, Sdl2WindowDrawsThroughTargets) {
  durmalt::SDL2Wrapper sdl(sdl2_test::kFont);
  expect_targets_work(sdl, picture, [&]() -> std::function<Color(int, int)> {
    // Each read() takes a fresh snapshot of the renderer. The shared_ptr keeps that snapshot alive
    // for as long as the returned function is kept.
    auto shown = std::make_shared<sdl2_test::Pixels>(sdl.renderer.get());
    return [shown](int x, int y) { return shown->at(x, y); };
  });
}

TEST_F(ImageDrawingWindowTest, Sdl2WindowReadsTargetsBackAndCopiesWithoutBlending) {
  durmalt::SDL2Wrapper sdl(sdl2_test::kFont);
  expect_copy_and_read_back_work(sdl, [&]() -> std::function<Color(int, int)> {
    auto shown = std::make_shared<sdl2_test::Pixels>(sdl.renderer.get());
    return [shown](int x, int y) { return shown->at(x, y); };
  });
}

// Loading with letter b's colour as the trans colour makes b's pixel transparent, so black shows
// through at (1, 0) while a and c are unchanged.
TEST_F(ImageDrawingWindowTest, Sdl2WindowKeysOutTheTransColourAndNamesMissingFiles) {
  durmalt::SDL2Wrapper sdl(sdl2_test::kFont);
  const Color b = durmalt::testing::letter_color('b');
  const ImageId id = sdl.load_image_file(picture, b);
  sdl.clear_screen(kOpaqueBlack);
  sdl.draw_image_rect(id, {0, 0, 3, 1}, {0, 0, 3, 1}, {}, 1);
  const sdl2_test::Pixels shown(sdl.renderer.get());
  EXPECT_EQ(shown.at(0, 0), durmalt::testing::letter_color('a'));
  EXPECT_EQ(shown.at(1, 0), kOpaqueBlack);
  EXPECT_EQ(shown.at(2, 0), durmalt::testing::letter_color('c'));
  const std::string missing = (scratch / "missing.png").string();
  try {
    sdl.load_image_file(missing, std::nullopt);
    // This is reached only if loading the missing file did not throw.
    FAIL() << "no error";
  } catch (const durmalt::LoadError& e) {
    // The error message is the full path followed by ": no such file".
    EXPECT_EQ(std::string(e.what()), missing + ": no such file");
  }
}

/// The OpenGL window's back buffer, as colours.
Color gl_pixel(const sf::Image& image, int x, int y) {
  // Converts an SFML pixel to the backend's Color, channel by channel.
  const sf::Color c = image.getPixel(static_cast<unsigned>(x), static_cast<unsigned>(y));
  return Color{c.r, c.g, c.b, c.a};
}

TEST_F(ImageDrawingWindowTest, OpenGLWindowDrawsEveryCase) {
  durmalt::OpenGLWrapper gl;
  const ImageId id = gl.load_image_file(picture, std::nullopt);
  EXPECT_EQ(gl.image_size(id), std::make_pair(4, 2));
  EXPECT_EQ(gl.canvas_size(), std::make_pair(800, 600));
  for (const DrawCase& c : draw_cases()) {
    gl.clear_screen(kOpaqueBlack);
    run_case(c, [&](const Rect& s, const RectF& d, ImageFlip f, double o) {
      gl.draw_image_rect(id, s, d, f, o);
    });
    // SFML reads a window back through a texture of the window's size, updated from the window and
    // then copied into an image in memory.
    sf::RenderWindow& window = gl.window.target();
    sf::Texture texture;
    ASSERT_TRUE(texture.create(window.getSize().x, window.getSize().y));
    texture.update(window);
    const sf::Image shown = texture.copyToImage();
    expect_case(
        c, [&](int x, int y) { return gl_pixel(shown, x, y); }, kOpaqueBlack, 2);
  }
}

TEST_F(ImageDrawingWindowTest, OpenGLWindowDrawsThroughTargets) {
  durmalt::OpenGLWrapper gl;
  expect_targets_work(gl, picture, [&]() -> std::function<Color(int, int)> {
    sf::RenderWindow& window = gl.window.target();
    auto texture = std::make_shared<sf::Texture>();
    // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a lambda that
    // returns a value.
    EXPECT_TRUE(texture->create(window.getSize().x, window.getSize().y));
    texture->update(window);
    auto shown = std::make_shared<sf::Image>(texture->copyToImage());
    return [shown](int x, int y) { return gl_pixel(*shown, x, y); };
  });
}

TEST_F(ImageDrawingWindowTest, OpenGLWindowReadsTargetsBackAndCopiesWithoutBlending) {
  durmalt::OpenGLWrapper gl;
  expect_copy_and_read_back_work(gl, [&]() -> std::function<Color(int, int)> {
    sf::RenderWindow& window = gl.window.target();
    auto texture = std::make_shared<sf::Texture>();
    EXPECT_TRUE(texture->create(window.getSize().x, window.getSize().y));
    texture->update(window);
    auto shown = std::make_shared<sf::Image>(texture->copyToImage());
    return [shown](int x, int y) { return gl_pixel(*shown, x, y); };
  });
}

TEST_F(ImageDrawingWindowTest, OpenGLOffscreenCanvasDrawsEveryCaseOverTransparency) {
  for (const DrawCase& c : draw_cases()) {
    // A new 8 x 8 offscreen canvas is made for each case, so every case starts over full
    // transparency. Over that background, expect_case wants an upper-case letter to keep its own
    // colour with alpha 128.
    durmalt::gl::OffscreenCanvas canvas(8, 8);
    ASSERT_EQ(canvas.parts(), 1);
    const ImageId id = canvas.load_image_file(picture, std::nullopt);
    // Drawing is bracketed by begin_part and end_part, and pixels() is read only after end_part.
    canvas.begin_part(0);
    run_case(c, [&](const Rect& s, const RectF& d, ImageFlip f, double o) {
      canvas.draw_image_rect(id, s, d, f, o);
    });
    canvas.end_part();
    expect_case(
        c, [&](int x, int y) { return canvas.pixels().at(x, y); }, Color{0, 0, 0, 0}, 2);
  }
}

TEST_F(ImageDrawingWindowTest, OpenGLOffscreenCanvasLargerThanATextureIsDrawnInParts) {
  // 5000 pixels wide is more than one part; a picture drawn across the seam between parts
  // lands whole, at its place.
  durmalt::gl::OffscreenCanvas canvas(5000, 3);
  // A 5000-pixel-wide canvas must be split into at least two parts.
  ASSERT_GE(canvas.parts(), 2);
  const ImageId id = canvas.load_image_file(picture, std::nullopt);
  // The same draw is repeated in every part, because each part only receives what is drawn while
  // it is begun.
  for (int part = 0; part < canvas.parts(); ++part) {
    canvas.begin_part(part);
    canvas.draw_image_rect(id, {0, 0, 4, 2}, {4094, 1, 4, 2}, {}, 1);
    canvas.end_part();
  }
  const char* rows[] = {"abcd", "efgh"};
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(canvas.pixels().at(4094 + x, 1 + y), durmalt::testing::letter_color(rows[y][x]))
          << x << ", " << y;
    }
  }
  // The pixels just left and right of the picture must stay transparent, so the picture was
  // neither shifted nor stretched at the seam.
  EXPECT_EQ(canvas.pixels().at(4093, 1), (Color{0, 0, 0, 0}));
  EXPECT_EQ(canvas.pixels().at(4098, 1), (Color{0, 0, 0, 0}));
}

}  // namespace
