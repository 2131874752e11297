#include "image_file.h"

#include <SDL_image.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "../errors.h"
#include "../read_file.h"

namespace durmalt {

namespace {

/// While it lives, what C libraries write to stderr (libpng's own "libpng error: ..." lines, which
/// SDL2_image lets through) is kept in memory instead, so that a broken image gives one line of
/// ours. The program makes every SDL2_image call from one thread, so swapping the stream is safe.
/// Where the C library's stderr is a constant (Emscripten's musl), nothing is captured and those
/// lines pass through as they are.
class StderrCapture {
 public:
  StderrCapture() {
#ifndef __EMSCRIPTEN__
    std::fflush(stderr);
    memory_ = open_memstream(&buffer_, &size_);
    if (memory_ != nullptr) {
      previous_ = stderr;
      stderr = memory_;
    }
#endif
  }
  ~StderrCapture() {
    restore();
    // open_memstream's buffer, which is ours to free once the stream is closed.
    std::free(buffer_);  // NOLINT(cppcoreguidelines-no-malloc,cppcoreguidelines-owning-memory)
  }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  /// Ends the capture and gives what was written as one line: lines joined by "; ".
  std::string text() {
    restore();
    std::string out;
    std::string_view rest(buffer_ == nullptr ? "" : buffer_, buffer_ == nullptr ? 0 : size_);
    while (!rest.empty()) {
      const auto end = rest.find('\n');
      std::string_view line = rest.substr(0, end);
      rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
      if (line.empty()) continue;
      if (!out.empty()) out += "; ";
      out += line;
    }
    return out;
  }

 private:
  void restore() {
    if (memory_ == nullptr) return;
#ifndef __EMSCRIPTEN__
    stderr = previous_;
#endif
    // Closing also makes buffer_ and size_ final.
    std::fclose(memory_);  // NOLINT(cppcoreguidelines-owning-memory): open_memstream's stream
    memory_ = nullptr;
  }

  FILE* memory_ = nullptr;
  [[maybe_unused]] FILE* previous_ = nullptr;  // (unused where nothing is captured)
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace

SurfacePtr decode_image_file(const std::string& path, int max_width, int max_height) {
  const std::string bytes = detail::read_file(path);
  const auto too_large = [&](std::uint64_t w, std::uint64_t h) {
    return w > static_cast<std::uint64_t>(max_width) || h > static_cast<std::uint64_t>(max_height);
  };
  if (const auto size = detail::image_header_size(bytes);
      size && too_large(size->first, size->second)) {
    throw detail::image_too_large(path, size->first, size->second, max_width, max_height);
  }
  SDL_RWops* reader = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (reader == nullptr) {
    throw LoadError(path, std::string("cannot load the image: ") + SDL_GetError());
  }
  SurfacePtr surface;
  std::string decoder_says;
  {
    StderrCapture capture;
    surface.reset(IMG_Load_RW(reader, 1));  // closes the reader
    decoder_says = capture.text();
  }
  if (!surface) {
    throw LoadError(path, std::string("cannot load the image: ") + IMG_GetError() +
                              (decoder_says.empty() ? "" : " (" + decoder_says + ")"));
  }
  // A format whose header was not read, or one that says less than it holds.
  if (too_large(static_cast<std::uint64_t>(surface->w), static_cast<std::uint64_t>(surface->h))) {
    throw detail::image_too_large(path, static_cast<std::uint64_t>(surface->w),
                                  static_cast<std::uint64_t>(surface->h), max_width, max_height);
  }
  return surface;
}

}  // namespace durmalt
