// Helpers of the SDL2 backend's window tests: reading pixels back, writing small sheets.
#pragma once

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "sdl2_wrapper.h"

namespace durmalt {
inline void PrintTo(const Color& c, std::ostream* os) {
  *os << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}
inline void PrintTo(const CellPos& c, std::ostream* os) { *os << "(" << c.x << ", " << c.y << ")"; }
inline void PrintTo(const ScreenPos& p, std::ostream* os) {
  *os << "(" << p.x << ", " << p.y << ")";
}
inline void PrintTo(const ColorMod& m, std::ostream* os) {
  *os << "(" << int(m.r) << ", " << int(m.g) << ", " << int(m.b) << ")";
}
}  // namespace durmalt

namespace sdl2_test {

using durmalt::Color;

inline const std::string kFont = DURMALT_SOURCE_DIR "/assets/decterm.ttf";

inline constexpr Color kBlackPx{0, 0, 0, 255};
inline constexpr Color kGrey{90, 90, 90, 255};
inline constexpr Color kRedPx{255, 0, 0, 255};
inline constexpr Color kGreenPx{0, 255, 0, 255};
inline constexpr Color kBluePx{0, 0, 255, 255};
inline constexpr Color kWhitePx{255, 255, 255, 255};

/// Everything the renderer's current target holds, as opaque colours.
class Pixels {
 public:
  explicit Pixels(SDL_Renderer* renderer) {
    SDL_GetRendererOutputSize(renderer, &w_, &h_);
    data_.resize(static_cast<std::size_t>(w_) * static_cast<std::size_t>(h_));
    const int rc =
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, data_.data(), w_ * 4);
    EXPECT_EQ(rc, 0) << SDL_GetError();
  }
  /// The colour at (x, y); a position outside the window reads as transparent.
  Color at(int x, int y) const {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return Color{0, 0, 0, 0};
    const std::uint32_t p = data_[static_cast<std::size_t>(y) * static_cast<std::size_t>(w_) +
                                  static_cast<std::size_t>(x)];
    return Color{static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                 static_cast<std::uint8_t>(p), 255};
  }
  /// The number of pixels whose colour differs between two readings of the same size.
  std::size_t differences(const Pixels& other) const {
    std::size_t n = 0;
    for (std::size_t i = 0; i < data_.size(); ++i)
      n += (data_[i] & 0xffffff) != (other.data_[i] & 0xffffff);
    return n;
  }
  int width() const { return w_; }
  int height() const { return h_; }

 private:
  int w_ = 0;
  int h_ = 0;
  std::vector<std::uint32_t> data_;
};

/// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::filesystem::temp_directory_path() /
            ("durmalt_sdl2_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" +
             std::to_string(SDL_GetPerformanceCounter()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string file(const std::string& name) const {
    const auto p = path_ / name;
    std::filesystem::create_directories(p.parent_path());
    return p.string();
  }

 private:
  std::filesystem::path path_;
};

/// One solid rectangle of a test sheet.
struct Fill {
  SDL_Rect rect;
  Color color;
};

/// Writes a w x h RGBA PNG, transparent except for the given solid rectangles.
inline void write_png(const std::string& path, int w, int h, const std::vector<Fill>& fills) {
  const durmalt::SurfacePtr surface(
      SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32));
  ASSERT_TRUE(surface) << SDL_GetError();
  SDL_FillRect(surface.get(), nullptr, SDL_MapRGBA(surface->format, 0, 0, 0, 0));
  for (const Fill& f : fills) {
    SDL_FillRect(surface.get(), &f.rect,
                 SDL_MapRGBA(surface->format, f.color.r, f.color.g, f.color.b, f.color.a));
  }
  ASSERT_EQ(IMG_SavePNG(surface.get(), path.c_str()), 0) << IMG_GetError();
}

inline void write_text(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
}

/// A texture of `text` rendered straight with SDL2_ttf, for reference drawings.
inline durmalt::TexturePtr text_texture(SDL_Renderer* renderer, TTF_Font* font,
                                        const std::string& text, Color color) {
  const durmalt::SurfacePtr surface(
      TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{color.r, color.g, color.b, color.a}));
  EXPECT_TRUE(surface) << TTF_GetError();
  return durmalt::TexturePtr(SDL_CreateTextureFromSurface(renderer, surface.get()));
}

/// Copies a reference text's texture at (x, y) at its own size.
inline void copy_at(SDL_Renderer* renderer, SDL_Texture* texture, int x, int y) {
  int w = 0;
  int h = 0;
  SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
  const SDL_Rect dst{x, y, w, h};
  SDL_RenderCopy(renderer, texture, nullptr, &dst);
}

/// A test fixture with a freshly opened backend (the test font from the source tree).
class BackendTest : public ::testing::Test {
 protected:
  void SetUp() override { backend = std::make_unique<durmalt::SDL2Wrapper>(kFont); }
  void TearDown() override { backend.reset(); }

  SDL_Renderer* renderer() const { return backend->renderer.get(); }
  void clear(Color color) { backend->clear_screen(color); }

  std::unique_ptr<durmalt::SDL2Wrapper> backend;
};

/// A backend whose window's own start-up events (shown, exposed, focus) have been flushed, for
/// tests that push SDL events and check what the backend makes of them; with builders of the
/// events they push.
class EventQueueTest : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  static void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
  static SDL_Event key(Uint32 type, SDL_Keycode sym, Uint16 mod = 0, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    e.key.keysym.mod = mod;
    return e;
  }
  static SDL_Event motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
  }
  static SDL_Event button(Uint32 type, Uint8 which, int x, int y, Uint8 clicks) {
    SDL_Event e{};
    e.type = type;
    e.button.button = which;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    e.button.clicks = clicks;
    return e;
  }
  static SDL_Event wheel(float x, float y, Uint32 direction, int mx, int my) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.x = static_cast<Sint32>(x);
    e.wheel.y = static_cast<Sint32>(y);
    e.wheel.preciseX = x;
    e.wheel.preciseY = y;
    e.wheel.direction = direction;
    e.wheel.mouseX = mx;
    e.wheel.mouseY = my;
    return e;
  }
  static SDL_Event text(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
    return e;
  }
  static SDL_Event window_event(Uint8 kind, int data1 = 0, int data2 = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = kind;
    e.window.data1 = data1;
    e.window.data2 = data2;
    return e;
  }
  static SDL_Event of_type(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    return e;
  }
};

}  // namespace sdl2_test
