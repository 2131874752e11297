#include "sdl2_wrapper.h"

#include <SDL.h>
#include <SDL_image.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string_view>
#include <tuple>

#include "errors.h"
#include "read_file.h"
#include "screen_placement.h"
#include "sdl2_utils/image_file.h"
#include "sheet_drawing.h"
#include "sheet_paths.h"

namespace durmalt {

namespace {

SDL_Rect to_sdl(const Rect& rect) { return SDL_Rect{rect.x, rect.y, rect.w, rect.h}; }

/// The largest texture `renderer` can make. A renderer that names no limit (the software one)
/// gets the limit common to the accelerated ones, so that no image may cost more memory there.
std::pair<int, int> texture_limit(SDL_Renderer* renderer) {
  constexpr int kDefaultLimit = kLargestImageSide;
  SDL_RendererInfo info{};
  if (renderer == nullptr || SDL_GetRendererInfo(renderer, &info) != 0) {
    return {kDefaultLimit, kDefaultLimit};
  }
  return {info.max_texture_width > 0 ? info.max_texture_width : kDefaultLimit,
          info.max_texture_height > 0 ? info.max_texture_height : kDefaultLimit};
}

/// Loads the image file at `path` into a surface no larger than `renderer` can take as a
/// texture (see decode_image_file).
SurfacePtr load_image(const std::string& path, SDL_Renderer* renderer) {
  const auto [max_w, max_h] = texture_limit(renderer);
  return decode_image_file(path, max_w, max_h);
}

/// A texture of `surface` made by `factory`; LoadError naming `path` when SDL cannot make it.
TexturePtr texture_of(const TextureFactory& factory, SDL_Surface* surface,
                      const std::string& path) {
  TexturePtr texture = factory.from_surface(surface);
  if (!texture) throw LoadError(path, std::string("cannot make a texture: ") + SDL_GetError());
  return texture;
}

KeyModifiers modifiers_of(Uint16 mod) {
  return KeyModifiers{(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0, (mod & KMOD_ALT) != 0,
                      (mod & KMOD_GUI) != 0};
}

MouseButton button_of(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return MouseButton::left;
    case SDL_BUTTON_MIDDLE:
      return MouseButton::middle;
    case SDL_BUTTON_RIGHT:
      return MouseButton::right;
    case SDL_BUTTON_X1:
      return MouseButton::x1;
    case SDL_BUTTON_X2:
      return MouseButton::x2;
    default:
      return MouseButton::unknown;
  }
}

/// The typed value of one event, or nothing for a kind that games are not told about.
std::optional<InputEvent> typed_event(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      return CloseRequestEvent{};
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      return KeyEvent{
          event.type == SDL_KEYDOWN, to_lower_utf8(SDL_GetKeyName(event.key.keysym.sym)),
          static_cast<int>(event.key.keysym.scancode), modifiers_of(event.key.keysym.mod),
          event.type == SDL_KEYDOWN && event.key.repeat != 0};
    case SDL_TEXTINPUT:
      return TextEvent{std::string(event.text.text)};
    case SDL_MOUSEMOTION:
      return MouseMotionEvent{ScreenPos{event.motion.x, event.motion.y}};
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      return MouseButtonEvent{event.type == SDL_MOUSEBUTTONDOWN, button_of(event.button.button),
                              ScreenPos{event.button.x, event.button.y},
                              std::max<int>(event.button.clicks, 1)};
    case SDL_MOUSEWHEEL: {
      const float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      // The pointer's place: the wheel event of SDL 2.26 carries it, older ones do not.
      return WheelEvent{event.wheel.preciseX * flip, event.wheel.preciseY * flip,
                        ScreenPos{event.wheel.mouseX, event.wheel.mouseY}};
    }
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          return WindowResizeEvent{event.window.data1, event.window.data2};
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          return WindowFocusEvent{true};
        case SDL_WINDOWEVENT_FOCUS_LOST:
          return WindowFocusEvent{false};
        default:
          // SDL_WINDOWEVENT_CLOSE of the only window is followed by SDL_QUIT, which reports it.
          return std::nullopt;
      }
    default:
      return std::nullopt;
  }
}

/// The driver of `host`, which it works on (defined below).
std::unique_ptr<Driver> sdl_driver(SDL2Wrapper& host);

}  // namespace

SDL2Wrapper::SDL2Wrapper() : SDL2Wrapper(library_font_file()) {}

SDL2Wrapper::SDL2Wrapper(const std::string& font_file) : SDL2Wrapper(font_options(font_file)) {}

WindowOptions SDL2Wrapper::font_options(const std::string& font_file) {
  WindowOptions options;
  options.font_file = font_file;
  return options;
}

namespace {

bool env_set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

#ifndef __EMSCRIPTEN__
// Whether a Wayland display could be reached at all: through an inherited socket, an absolute
// socket path, or a name in the runtime folder. When none can, SDL's Wayland probe only makes
// the Wayland library print "XDG_RUNTIME_DIR is invalid or not set" on stderr.
bool wayland_reachable() {
  if (env_set("WAYLAND_SOCKET")) return true;
  const char* display = std::getenv("WAYLAND_DISPLAY");
  if (display != nullptr && display[0] == '/') return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat folder {};
  return runtime != nullptr && runtime[0] == '/' && ::stat(runtime, &folder) == 0 &&
         S_ISDIR(folder.st_mode);
}
#endif

const char* const kNoDisplay =
    "cannot open the window: no display (set DISPLAY, or SDL_VIDEODRIVER to choose a video "
    "driver)";

}  // namespace

SDL2Wrapper::SDL2Wrapper(const WindowOptions& options) : BackendCore(sdl_driver(*this)) {
  check_window_options(options);
  const std::string font_file = options.font_file.empty() ? default_font_file() : options.font_file;
  // No X or Wayland display and no driver named: say so before SDL's probes print their own
  // complaints.
#ifndef __EMSCRIPTEN__  // in a web page the canvas is the display
  if (!env_set("DISPLAY") && !env_set("WAYLAND_DISPLAY") && !env_set("SDL_VIDEODRIVER")) {
    throw std::runtime_error(kNoDisplay);
  }
  // Without a reachable Wayland display SDL is kept from probing for one, so that the start's
  // one line is the only line. A hint of default priority: SDL_VIDEODRIVER, or a game's own
  // hint, decides when set.
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, wayland_reachable() ? nullptr : "x11,offscreen",
                          SDL_HINT_DEFAULT);
#endif
  // A click that gives the window focus is a click of the game's too (SDL drops it otherwise);
  // a game or the user's environment may still set the hint otherwise.
  SDL_SetHintWithPriority(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1", SDL_HINT_DEFAULT);
  if (!sdl_guard.acquire(SDL_INIT_VIDEO | SDL_INIT_EVENTS)) {
    throw std::runtime_error(
        std::string("cannot open the window: SDL video does not start, no display? (SDL: ") +
        SDL_GetError() + ")");
  }
  // Without a display SDL falls back to its off-screen driver and the game would run in a
  // window nobody can see. Take that driver only when the user asked for it by name.
  const std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (!env_set("SDL_VIDEODRIVER") && (driver == "offscreen" || driver == "dummy")) {
    throw std::runtime_error(kNoDisplay);
  }
  cell_size = 132;
  view_offset_x = 400;
  view_offset_y = 200;

  // A window larger than the display is made as large as the display's usable area.
  int width = options.width;
  int height = options.height;
  SDL_Rect usable{0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
    width = std::min(width, usable.w);
    height = std::min(height, usable.h);
  }
  Uint32 flags = SDL_WINDOW_SHOWN;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  resizable_ = options.resizable || options.fullscreen;
  window.reset(SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_UNDEFINED,
                                SDL_WINDOWPOS_UNDEFINED, width, height, flags));
  if (!window) {
    throw std::runtime_error(std::string("cannot open the window (SDL: ") + SDL_GetError() + ")");
  }
  SDL_ShowWindow(window.get());
  SDL_GetWindowSize(window.get(), &width, &height);
  view_size = {width, height};
  target_size = view_size;

  const Uint32 vsync = options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
  if (!options.software_rendering) {
    renderer.reset(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_ACCELERATED | vsync));
  }
  if (!renderer && !options.software_rendering) {
    // Machines without a GPU driver still get a picture, only slower.
    std::fprintf(stderr, "no accelerated renderer (SDL: %s); drawing in software\n",
                 SDL_GetError());
  }
  if (!renderer)
    renderer.reset(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_SOFTWARE | vsync));
  if (!renderer) {
    throw std::runtime_error(std::string("cannot make the window's renderer (SDL: ") +
                             SDL_GetError() + ")");
  }

  factory = TextureFactory(renderer.get());
  if (!ttf_guard.acquire()) {
    throw std::runtime_error(std::string("cannot start SDL2_ttf: ") + TTF_GetError());
  }
  fonts = generate_fonts(font_file);
  cursor = {0, 0};
}

SDL2Wrapper::~SDL2Wrapper() { quit(); }

std::pair<int, int> SDL2Wrapper::output_size() const {
  int w = 0;
  int h = 0;
  if (SDL_GetRendererOutputSize(renderer.get(), &w, &h) != 0) return view_size;
  return {std::max(w, view_size.first), std::max(h, view_size.second)};
}

std::optional<Rect> SDL2Wrapper::load_sprite(const std::string& spritesheet,
                                             const std::string& name) const {
  const auto sheet = tile_managers.find(spritesheet);
  if (sheet == tile_managers.end()) return std::nullopt;
  return sheet->second.get_tile_rect(name);
}

ColorMod SDL2Wrapper::apply_texture_color_mdod(SDL_Texture* texture, double occlusion) {
  const Uint8 m = shade_level(occlusion);
  ColorMod previous;
  SDL_GetTextureColorMod(texture, &previous.r, &previous.g, &previous.b);
  SDL_SetTextureColorMod(texture, m, m, m);
  return previous;
}

std::pair<int, int> SDL2Wrapper::get_image_size(SDL_Texture* image) const {
  return gui_detail::texture_size(image);
}

void SDL2Wrapper::draw_image(int x, int y, SDL_Texture* image, const std::string& tag) {
  (void)tag;
  gui_detail::copy_whole(renderer.get(), image, x, y);
}

// ---- The driver ----

/// The SDL2 driver: works on its backend's fields (window, renderer, fonts, images, background).
class SdlDriver final : public Driver {
 public:
  explicit SdlDriver(SDL2Wrapper& host) : host_(host) {}

  std::pair<int, int> window_size() const override { return host_.output_size(); }
  std::pair<int, int> largest_window_size() const override {
    auto area = host_.output_size();
    if (!host_.resizable_) return area;
    // A window that can change its size may grow to the display's size.
    SDL_Rect display{0, 0, 0, 0};
    const int index = SDL_GetWindowDisplayIndex(host_.window.get());
    if (SDL_GetDisplayBounds(index < 0 ? 0 : index, &display) == 0) {
      area = {std::max(area.first, display.w), std::max(area.second, display.h)};
    }
    return area;
  }
  std::pair<int, int> target_size() const override {
    // The current target: the window, or a texture the caller has made the target.
    if (SDL_Texture* target = SDL_GetRenderTarget(host_.renderer.get())) {
      return gui_detail::texture_size(target);
    }
    int w = 0;
    int h = 0;
    if (SDL_GetRendererOutputSize(host_.renderer.get(), &w, &h) != 0) return host_.view_size;
    return {w, h};
  }

  void drain_events(std::vector<InputEvent>& out) override {
    SDL_PumpEvents();
    // Take everything that is waiting, so that no event stays behind for the next frame.
    std::array<SDL_Event, 64> batch;
    int taken = 0;
    do {
      taken = SDL_PeepEvents(batch.data(), static_cast<int>(batch.size()), SDL_GETEVENT,
                             SDL_FIRSTEVENT, SDL_LASTEVENT);
      for (int i = 0; i < taken; ++i) {
        std::optional<InputEvent> typed = typed_event(batch[static_cast<std::size_t>(i)]);
        if (!typed) continue;
        if (const auto* resize = std::get_if<WindowResizeEvent>(&*typed)) {
          host_.view_size = {resize->width, resize->height};
          host_.target_size = host_.view_size;
        }
        out.push_back(std::move(*typed));
      }
    } while (taken == static_cast<int>(batch.size()));
  }
  bool closed() const override { return false; }

  void clear(Color color) override {
    SDL_SetRenderDrawColor(host_.renderer.get(), color.r, color.g, color.b, color.a);
    SDL_RenderClear(host_.renderer.get());
  }
  void present() override { SDL_RenderPresent(host_.renderer.get()); }
  std::uint64_t perf_counter() override { return SDL_GetPerformanceCounter(); }
  std::uint64_t perf_frequency() override { return SDL_GetPerformanceFrequency(); }
  void sleep_ms(int ms) override {
#ifdef __EMSCRIPTEN__
    // The browser paces the frames (run_frames_in_browser); sleeping would block its page.
    static_cast<void>(ms);
#else
    SDL_Delay(static_cast<Uint32>(std::max(ms, 0)));
#endif
  }
  void release() override {
    host_.background_texture.reset();
    host_.images.clear();
    host_.fonts.clear();
    host_.renderer.reset();
    host_.factory = TextureFactory();
    host_.window.reset();
    host_.ttf_guard.release();
    host_.sdl_guard.release();
  }

  SheetImage load_sheet_image(const std::string& path) override {
    SheetImage image;
    image.surface = load_image(path, host_.renderer.get());
    image.width = image.surface->w;
    image.height = image.surface->h;
    image.texture = texture_of(host_.factory, image.surface.get(), path);
    return image;
  }
  // The sheet's manager holds the image: nothing to file.
  void keep_sheet_image(SheetKind, const std::string&) override {}
  void draw_sheet_rect(SheetKind kind, const std::string& name, const SheetCopy& copy) override {
    SDL_Texture* texture = nullptr;
    if (kind == SheetKind::tiles) {
      const auto sheet = host_.tile_managers.find(name);
      if (sheet != host_.tile_managers.end()) texture = sheet->second.get_tilesheet_texture();
    } else {
      const auto sheet = host_.sprite_managers.find(name);
      if (sheet != host_.sprite_managers.end()) texture = sheet->second.spritesheet_texture.get();
    }
    if (texture == nullptr) return;
    const SDL_Rect src = to_sdl(copy.source);
    const SDL_Rect dst = to_sdl(copy.dest);
    if (!copy.shade) {
      SDL_RenderCopy(host_.renderer.get(), texture, &src, &dst);
      return;
    }
    // The texture's modulation is put back after the one copy.
    ColorMod saved;
    SDL_GetTextureColorMod(texture, &saved.r, &saved.g, &saved.b);
    SDL_SetTextureColorMod(texture, *copy.shade, *copy.shade, *copy.shade);
    SDL_RenderCopy(host_.renderer.get(), texture, &src, &dst);
    SDL_SetTextureColorMod(texture, saved.r, saved.g, saved.b);
  }

  void make_background(const BackgroundPlan& plan, const TileManager& tiles, int width,
                       int height) override {
    drop_background();
    // The surface is made and released at every rebuild; its pixels are the backend's, reused.
    // Cleared to black at every rebuild, as a new surface is.
    host_.background_pixels_.assign(
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    const SurfacePtr surface(SDL_CreateRGBSurfaceWithFormatFrom(
        host_.background_pixels_.data(), width, height, 32, width * 4, SDL_PIXELFORMAT_RGB888));
    if (!surface) {
      throw std::runtime_error(std::string("cannot make the background image (SDL: ") +
                               SDL_GetError() + ")");
    }
    SDL_Surface* sheet_surface = tiles.get_tilesheet_surface();
    plan.for_each_tile(tiles, width, height, [&](const Rect& tile, int left, int top) {
      SDL_Rect src = to_sdl(tile);
      // SDL_BlitSurface clips and writes the clipped rectangle back into dst.
      SDL_Rect dst{left, top, tile.w, tile.h};
      SDL_BlitSurface(sheet_surface, &src, surface.get(), &dst);
    });
    host_.background_texture = host_.factory.from_surface(surface.get());
    if (!host_.background_texture) {
      throw std::runtime_error(std::string("cannot make the background texture (SDL: ") +
                               SDL_GetError() + ")");
    }
    host_.background_width = width;
    host_.background_height = height;
  }
  void drop_background() override {
    host_.background_texture.reset();
    host_.background_width = 0;
    host_.background_height = 0;
  }
  std::pair<int, int> background_size() const override {
    return {host_.background_width, host_.background_height};
  }
  void draw_background() override {
    if (!host_.background_texture) return;
    const SDL_Rect rect{0, 0, host_.background_width, host_.background_height};
    SDL_RenderCopy(host_.renderer.get(), host_.background_texture.get(), &rect, &rect);
  }
  void draw_line(ScreenPos from, ScreenPos to, Color color) override {
    SDL_SetRenderDrawColor(host_.renderer.get(), color.r, color.g, color.b, color.a);
    SDL_RenderDrawLine(host_.renderer.get(), from.x, from.y, to.x, to.y);
  }

  void draw_box(const Rect& area, std::optional<Color> outline,
                std::optional<Color> fill) override {
    if (fill) host_.draw_rectangle(area.x, area.y, area.w, area.h, "box", kRed, *fill);
    if (outline) host_.draw_rectangle(area.x, area.y, area.w, area.h, "box", *outline);
  }
  std::pair<int, int> text_size(const std::string& text, int point_size) const override {
    TTF_Font* sized = host_.font(point_size);
    if (sized == nullptr) return {0, 0};
    int w = 0;
    int h = 0;
    if (TTF_SizeUTF8(sized, text.c_str(), &w, &h) != 0) return {0, 0};
    return {w, TTF_FontHeight(sized)};
  }
  void draw_text(const std::string& text, int point_size, ScreenPos top_left,
                 Color color) override {
    TTF_Font* sized = host_.font(point_size);
    if (sized == nullptr) return;
    host_.draw_text(text, sized, TextPosition{top_left.x, top_left.y}, color);
  }

  void save_screenshot(const std::string& path) override {
    SDL_Renderer* renderer = host_.renderer.get();
    int w = 0;
    int h = 0;
    // The current target: the window, or a texture the caller has made the target.
    if (SDL_Texture* target = SDL_GetRenderTarget(renderer)) {
      std::tie(w, h) = gui_detail::texture_size(target);
    } else if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0) {
      throw LoadError(path, std::string("cannot read the picture: ") + SDL_GetError());
    }
    const SurfacePtr shot(SDL_CreateRGBSurfaceWithFormat(0, w, h, 24, SDL_PIXELFORMAT_RGB24));
    if (!shot || SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB24, shot->pixels,
                                      shot->pitch) != 0) {
      throw LoadError(path, std::string("cannot read the picture: ") + SDL_GetError());
    }
    if (IMG_SavePNG(shot.get(), path.c_str()) != 0) {
      throw LoadError(path, std::string("cannot write the picture: ") + IMG_GetError());
    }
  }

  // Images for tile maps: textures on the window's renderer, released by quit().

  ImageId load_image_file(const std::string& path, std::optional<Color> trans) override {
    return host_.images.load(host_.renderer.get(), path, trans);
  }
  std::pair<int, int> image_size(ImageId image) const override { return host_.images.size(image); }
  void draw_image_rect(ImageId image, const Rect& source, const RectF& dest, ImageFlip flip,
                       double opacity) override {
    host_.images.draw(host_.renderer.get(), image, source, dest, flip, opacity);
  }
  void draw_tinted_image_rect(ImageId image, const Rect& source, const RectF& dest, ImageFlip flip,
                              double opacity, Color tint) override {
    host_.images.draw(host_.renderer.get(), image, source, dest, flip, opacity, tint);
  }
  bool read_image(ImageId image, PixelBuffer& out) const override {
    return host_.images.read(image, out);
  }
  ImageId image_from_pixels(const PixelBuffer& pixels, ImageId reuse) override {
    return host_.images.from_pixels(host_.renderer.get(), pixels, reuse);
  }
  void set_sampling(Sampling sampling) override { host_.images.set_sampling(sampling); }
  Sampling sampling() const override { return host_.images.sampling(); }
  /// The renderer's output size (the window's, or a texture's while it is the target).
  std::pair<int, int> canvas_size() const override {
    int w = 0;
    int h = 0;
    if (SDL_GetRendererOutputSize(host_.renderer.get(), &w, &h) != 0) return host_.view_size;
    return {w, h};
  }
  /// Render-target textures of the renderer; -1 from SDL's software renderer.
  ImageId create_target(int width, int height) override {
    return host_.images.create_target(host_.renderer.get(), width, height);
  }
  void draw_into(ImageId target) override { host_.images.draw_into(host_.renderer.get(), target); }
  void clear_target(ImageId target) override {
    host_.images.clear_target(host_.renderer.get(), target);
  }
  void free_target(ImageId target) override {
    host_.images.free_target(host_.renderer.get(), target);
  }
  bool read_target(ImageId target, PixelBuffer& out) override {
    return host_.images.read_target(host_.renderer.get(), target, out);
  }
  void copy_image_rect(ImageId image, const Rect& source, const RectF& dest) override {
    host_.images.copy(host_.renderer.get(), image, source, dest);
  }

 private:
  SDL2Wrapper& host_;
};

namespace {

std::unique_ptr<Driver> sdl_driver(SDL2Wrapper& host) { return std::make_unique<SdlDriver>(host); }

}  // namespace

}  // namespace durmalt
