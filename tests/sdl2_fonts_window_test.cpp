// The SDL2 backend's fonts come from one copy of the font file read at start.
#include <filesystem>
#include <string>

#include "errors.h"
#include "sdl2_test_support.h"

namespace {

using durmalt::LoadError;
using durmalt::SDL2Wrapper;
using namespace sdl2_test;

/// How many pixels of (0, 0, 400, 60) are not white.
int inked(const Pixels& px) {
  int n = 0;
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 400; ++x) n += px.at(x, y) != kWhitePx;
  }
  return n;
}

/// How many of this process's open file descriptors refer to `path`.
int open_handles_to(const std::string& path) {
  int n = 0;
  const auto target = std::filesystem::canonical(path);
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const auto link = std::filesystem::read_symlink(fd.path(), ec);
    n += !ec && link == target;
  }
  return n;
}

TEST(SDL2Fonts, TheFileIsReadOnceAndTextRendersFromMemory) {
  TempDir dir;
  const std::string copy = dir.file("font.ttf");
  std::filesystem::copy_file(kFont, copy);
  SDL2Wrapper backend(copy);
  // Opened per size from the file, the 60 fonts would hold 60 handles to it.
  EXPECT_EQ(open_handles_to(copy), 0);
  std::filesystem::remove(copy);

  ASSERT_EQ(backend.fonts.size(), 60u);
  for (int size : {10, 20, 45, 69}) {
    SCOPED_TRACE(size);
    backend.clear_screen(kWhitePx);
    backend.draw_text("Frame time: 12ms", backend.font(size), {0, 0}, kBlackPx);
    EXPECT_GT(inked(Pixels(backend.renderer.get())), 20);
  }
  // Sizes differ: the same text is wider at 69 points than at 10.
  int w10 = 0;
  int w69 = 0;
  TTF_SizeUTF8(backend.font(10), "Frame", &w10, nullptr);
  TTF_SizeUTF8(backend.font(69), "Frame", &w69, nullptr);
  EXPECT_GT(w69, 5 * w10);
}

TEST(SDL2Fonts, AFileThatIsNoFontIsALoadErrorAndLeavesNothingOpen) {
  TempDir dir;
  struct Case {
    const char* name;
    const char* contents;
  };
  const Case cases[] = {{"empty", ""}, {"not_a_font", "this is not a TrueType font"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file(std::string(c.name) + ".ttf");
    write_text(path, c.contents);
    try {
      SDL2Wrapper backend(path);
      ADD_FAILURE() << "no LoadError";
    } catch (const LoadError& e) {
      EXPECT_EQ(e.path(), path);
      EXPECT_EQ(std::string(e.what()).rfind(path + ": cannot open the font: ", 0), 0u) << e.what();
    }
    EXPECT_EQ(TTF_WasInit(), 0);
    EXPECT_EQ(SDL_WasInit(0), 0u);
  }
}

}  // namespace
