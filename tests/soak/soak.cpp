// The soak: the demo's engine on the real SDL2 backend, frame pacing off, for many frames while
// seeded random input arrives through SDL's own event queue and the X server.
//
//   soak FRAMES [SEED]        (working directory: a tree with conf/ and assets/)
//
// Every frame the pointer is warped to a random place in the window (a real X motion event); now
// and then a scroll key (arrows and W/A/S/D) goes down, often as a key repeat, or comes up. The
// engine runs its frame loop unchanged; only delay_frame is left out. Prints the resident set
// size at frame 2,000 (or the first tenth, for short runs) and at the last frame, the background
// rebuilds and the events seen; exits 1 when the end is more than 1 MiB above the early figure.
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "game_engine.h"
#include "sdl2_wrapper.h"

namespace {

// Resident set size of this process in KiB, from /proc/self/status.
long rss_kib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// The real SDL2 backend behind GraphicsBackend, with delay_frame doing nothing and seeded input
// fed in before each event read. The engine changes this object's geometry fields (scrolls,
// cursor); they are handed on to the real backend before every call.
class SoakBackend final : public durmalt::GraphicsBackend {
 public:
  SoakBackend(long frames, unsigned seed) : frames_(frames), random_(seed) {
    cell_size = real_.cell_size;
    view_offset_x = real_.view_offset_x;
    view_offset_y = real_.view_offset_y;
  }

  long events_seen = 0;
  long backgrounds = 0;
  long rss_early_kib = -1;
  long rss_end_kib = -1;
  long early_frame = 0;

  void load_tilesheet(const std::string& name, const std::string& path) override {
    sync().load_tilesheet(name, path);
  }
  void load_spritesheet(const std::string& name, const std::string& path) override {
    sync().load_spritesheet(name, path);
  }
  void create_background(const durmalt::Map& map, const std::string& sheet) override {
    ++backgrounds;
    sync().create_background(map, sheet);
  }
  std::uint64_t get_perf_counter() override { return sync().get_perf_counter(); }
  std::optional<std::string> handle_events() override {
    feed_input();
    auto event = sync().handle_events();
    if (event) ++events_seen;
    return event;
  }
  void clear_screen(durmalt::Color color) override { sync().clear_screen(color); }
  void render_background() override { sync().render_background(); }
  durmalt::CellPos draw_cursor() override { return sync().draw_cursor(); }
  void update_status(const std::string& text) override { sync().update_status(text); }
  void present_renderer() override {
    sync().present_renderer();
    ++frame_;
    early_frame = frames_ >= 20000 ? 2000 : std::max(1L, frames_ / 10);
    if (frame_ == early_frame) rss_early_kib = rss_kib();
    if (frame_ == frames_) rss_end_kib = rss_kib();
    if (frame_ % 1000 == 0) {
      std::fprintf(stderr, "soak: frame %ld, RSS %ld KiB, %ld backgrounds\n", frame_, rss_kib(),
                   backgrounds);
    }
  }
  void save_screenshot(const std::string& path) override { sync().save_screenshot(path); }
  double get_frame_time(std::uint64_t counter) override { return sync().get_frame_time(counter); }
  void delay_frame(double, int) override {}  // pacing off
  void quit() override { sync().quit(); }
  void render_tile(const std::string& sheet, const durmalt::MapCell& cell, int x, int y) override {
    sync().render_tile(sheet, cell, x, y);
  }
  void render_cell_tile(const std::string& sheet, const durmalt::MapCell& cell,
                        durmalt::CellPos at) override {
    sync().render_cell_tile(sheet, cell, at);
  }
  std::pair<int, int> window_size() const override { return real_.window_size(); }
  void draw_box(const durmalt::Rect& area, std::optional<durmalt::Color> outline,
                std::optional<durmalt::Color> fill) override {
    sync().draw_box(area, outline, fill);
  }
  std::pair<int, int> text_size(const std::string& text, int point_size) const override {
    return real_.text_size(text, point_size);
  }
  void draw_label(const std::string& text, int point_size, durmalt::ScreenPos top_left,
                  durmalt::Color color) override {
    sync().draw_label(text, point_size, top_left, color);
  }
  int render_sprite(const std::string& name, int x, int y, int frame, double occlusion) override {
    return sync().render_sprite(name, x, y, frame, occlusion);
  }
  durmalt::ImageId load_image_file(const std::string& path,
                                   std::optional<durmalt::Color> trans) override {
    return sync().load_image_file(path, trans);
  }
  std::pair<int, int> image_size(durmalt::ImageId image) const override {
    return real_.image_size(image);
  }
  void draw_image_rect(durmalt::ImageId image, const durmalt::Rect& source,
                       const durmalt::RectF& dest, durmalt::ImageFlip flip,
                       double opacity) override {
    sync().draw_image_rect(image, source, dest, flip, opacity);
  }
  std::pair<int, int> canvas_size() const override { return real_.canvas_size(); }

 private:
  durmalt::SDL2Wrapper& sync() {
    real_.cell_size = cell_size;
    real_.view_offset_x = view_offset_x;
    real_.view_offset_y = view_offset_y;
    real_.cursor = cursor;
    return real_;
  }

  void feed_input() {
    std::uniform_int_distribution<int> x(0, 799);
    std::uniform_int_distribution<int> y(0, 599);
    SDL_WarpMouseInWindow(real_.window.get(), x(random_), y(random_));
    std::uniform_int_distribution<int> roll(0, 99);
    const int r = roll(random_);
    if (r >= 12) return;  // 12 frames in 100 see a key
    static constexpr SDL_Keycode kKeys[] = {SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT,
                                            SDLK_w,  SDLK_a,    SDLK_s,    SDLK_d};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kKeys) - 1);
    SDL_Event e{};
    e.type = r < 9 ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = e.type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = (e.type == SDL_KEYDOWN && r % 3 == 0) ? 1 : 0;
    e.key.keysym.sym = kKeys[pick(random_)];
    e.key.keysym.scancode = SDL_GetScancodeFromKey(e.key.keysym.sym);
    // Pushed ahead of the warp's motion, which SDL only queues at the next pump.
    SDL_PushEvent(&e);
  }

  durmalt::SDL2Wrapper real_;
  long frames_;
  long frame_ = 0;
  std::mt19937 random_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: soak FRAMES [SEED]\n");
    return 2;
  }
  const long frames = std::stol(argv[1]);
  const unsigned seed = argc == 3 ? static_cast<unsigned>(std::stoul(argv[2])) : 1u;
  if (frames <= 0) return 2;

  SoakBackend* backend = nullptr;
  DemoOptions options;
  options.frames = frames;
  {
    GameEngine engine(
        [&]() -> std::unique_ptr<durmalt::GraphicsBackend> {
          auto made = std::make_unique<SoakBackend>(frames, seed);
          backend = made.get();
          return made;
        },
        options, std::cout, std::cerr);
    engine.run();

    const long growth = backend->rss_end_kib - backend->rss_early_kib;
    std::printf(
        "soak: %ld frames, seed %u: RSS %ld KiB at frame %ld, %ld KiB at the end (%+ld KiB); "
        "%ld backgrounds built, %ld events\n",
        frames, seed, backend->rss_early_kib, backend->early_frame, backend->rss_end_kib, growth,
        backend->backgrounds, backend->events_seen);
#if defined(__SANITIZE_ADDRESS__)
    // ASan holds freed blocks in its quarantine and its own allocator's pages, so the resident set
    // says nothing about our memory here; LeakSanitizer at exit is the judge of this build.
    std::printf("soak: RSS not judged under AddressSanitizer\n");
    return 0;
#endif
    if (growth > 1024) {
      std::printf("soak: RSS grew by more than 1 MiB\n");
      return 1;
    }
  }
  return 0;
}
