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

/// The event string for one event, or nothing for a type that is not reported.
std::optional<std::string> event_string(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      return "QUIT";
    case SDL_KEYUP:
      return to_lower_utf8(std::string("KEYUP:") + SDL_GetKeyName(event.key.keysym.sym));
    case SDL_KEYDOWN:
      return to_lower_utf8(std::string("KEYDOWN:") + SDL_GetKeyName(event.key.keysym.sym));
    case SDL_MOUSEMOTION:
      return "MOUSEMOTION:" + std::to_string(event.motion.x) + ":" + std::to_string(event.motion.y);
    default:
      return std::nullopt;
  }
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

}  // namespace

SDL2Wrapper::SDL2Wrapper() : SDL2Wrapper("assets/decterm.ttf") {}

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

SDL2Wrapper::SDL2Wrapper(const WindowOptions& options) {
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

void SDL2Wrapper::quit() {
  background_plan_.reset();
  background_texture.reset();
  images.clear();
  tile_managers.clear();
  sprite_managers.clear();
  fonts.clear();
  renderer.reset();
  factory = TextureFactory();
  window.reset();
  ttf_guard.release();
  sdl_guard.release();
}

// ---- Window, input and frame timing ----

std::optional<std::string> SDL2Wrapper::handle_events() {
  SDL_PumpEvents();
  input_events_.clear();
  std::optional<std::string> result;
  bool quit_requested = false;
  // Take everything that is waiting, so that no event stays behind for the next frame; every
  // event is kept as a typed value, and a quit anywhere in the batch is what is reported.
  std::array<SDL_Event, 64> batch;
  int taken = 0;
  do {
    taken = SDL_PeepEvents(batch.data(), static_cast<int>(batch.size()), SDL_GETEVENT,
                           SDL_FIRSTEVENT, SDL_LASTEVENT);
    for (int i = 0; i < taken; ++i) {
      const SDL_Event& event = batch[static_cast<std::size_t>(i)];
      if (event.type == SDL_QUIT) quit_requested = true;
      if (!result) result = event_string(event);
      std::optional<InputEvent> typed = typed_event(event);
      if (!typed) continue;
      if (const auto* resize = std::get_if<WindowResizeEvent>(&*typed)) {
        view_size = {resize->width, resize->height};
        target_size = view_size;
      }
      input_events_.push_back(std::move(*typed));
    }
  } while (taken == static_cast<int>(batch.size()));
  if (quit_requested) return "QUIT";
  return result;
}

void SDL2Wrapper::clear_screen(Color color) {
  SDL_SetRenderDrawColor(renderer.get(), color.r, color.g, color.b, color.a);
  SDL_RenderClear(renderer.get());
}

void SDL2Wrapper::present_renderer() { SDL_RenderPresent(renderer.get()); }

std::uint64_t SDL2Wrapper::get_perf_counter() { return SDL_GetPerformanceCounter(); }

double SDL2Wrapper::get_frame_time(std::uint64_t perf_counter) {
  const std::uint64_t elapsed = SDL_GetPerformanceCounter() - perf_counter;
  return static_cast<double>(elapsed) / static_cast<double>(SDL_GetPerformanceFrequency()) * 1000.0;
}

void SDL2Wrapper::delay_frame(double frame_time, int target) {
#ifdef __EMSCRIPTEN__
  // The browser paces the frames (run_frames_in_browser); sleeping would block its page.
  static_cast<void>(frame_time);
  static_cast<void>(target);
#else
  SDL_Delay(static_cast<Uint32>(frame_delay_ms(frame_time, target)));
#endif
}

// ---- Sheets, tiles, sprites, background and cursor ----

void SDL2Wrapper::load_tilesheet(const std::string& name, const std::string& path) {
  SurfacePtr surface = load_image(path, renderer.get());
  const int image_w = surface->w;
  const int image_h = surface->h;
  TexturePtr texture = texture_of(factory, surface.get(), path);
  TileManager manager(atlas_path(path), std::move(surface), std::move(texture), cell_size);
  if (const auto warning = manager.image_bounds_warning(image_w, image_h)) {
    print_one_line(std::cerr, *warning);
  }
  tile_managers.insert_or_assign(name, std::move(manager));
}

void SDL2Wrapper::load_spritesheet(const std::string& name, const std::string& path) {
  const std::string image_path = frame_image_path(path);
  SurfacePtr surface = load_image(image_path, renderer.get());
  const int image_w = surface->w;
  const int image_h = surface->h;
  TexturePtr texture = texture_of(factory, surface.get(), image_path);
  SpriteManager manager(path, std::move(surface), std::move(texture), cell_size);
  if (const auto warning = manager.image_bounds_warning(image_w, image_h)) {
    print_one_line(std::cerr, *warning);
  }
  sprite_managers.insert_or_assign(name, std::move(manager));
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

void SDL2Wrapper::copy_sheet_rect(SDL_Texture* texture, const SheetCopy& copy) {
  const SDL_Rect src = to_sdl(copy.source);
  const SDL_Rect dst = to_sdl(copy.dest);
  if (!copy.shade) {
    SDL_RenderCopy(renderer.get(), texture, &src, &dst);
    return;
  }
  // The texture's modulation is put back after the one copy.
  ColorMod saved;
  SDL_GetTextureColorMod(texture, &saved.r, &saved.g, &saved.b);
  SDL_SetTextureColorMod(texture, *copy.shade, *copy.shade, *copy.shade);
  SDL_RenderCopy(renderer.get(), texture, &src, &dst);
  SDL_SetTextureColorMod(texture, saved.r, saved.g, saved.b);
}

int SDL2Wrapper::render_sprite(const std::string& name, int x, int y, int frame, double occlusion) {
  const auto sheet = sprite_managers.find(name);
  if (sheet == sprite_managers.end()) return frame;
  const SpriteCopy step = sprite_copy(*this, sheet->second, x, y, frame, occlusion);
  if (step.copy) copy_sheet_rect(sheet->second.spritesheet_texture.get(), *step.copy);
  return step.next;
}

void SDL2Wrapper::render_tile(const std::string& spritesheet_name, const MapCell& cell, int x,
                              int y) {
  const auto sheet = tile_managers.find(spritesheet_name);
  if (sheet == tile_managers.end()) return;
  if (const auto copy = tile_copy(*this, sheet->second, cell, x, y)) {
    copy_sheet_rect(sheet->second.get_tilesheet_texture(), *copy);
  }
}

void SDL2Wrapper::render_cell_tile(const std::string& spritesheet_name, const MapCell& cell,
                                   CellPos at) {
  const auto sheet = tile_managers.find(spritesheet_name);
  if (sheet == tile_managers.end()) return;
  if (const auto copy = cell_tile_copy(*this, sheet->second, cell, at)) {
    copy_sheet_rect(sheet->second.get_tilesheet_texture(), *copy);
  }
}

void SDL2Wrapper::create_background(const Map& map, const std::string& spritesheet_name) {
  if (tile_managers.find(spritesheet_name) == tile_managers.end()) return;  // keeps the old one
  background_plan_.emplace(map, spritesheet_name, *this);
  surface_width = background_plan_->width();
  surface_height = background_plan_->height();
  // A window that can change its size may grow to the display's size: keep that much at once.
  auto [area_w, area_h] = output_size();
  if (resizable_) {
    SDL_Rect display{0, 0, 0, 0};
    const int index = SDL_GetWindowDisplayIndex(window.get());
    if (SDL_GetDisplayBounds(index < 0 ? 0 : index, &display) == 0) {
      area_w = std::max(area_w, display.w);
      area_h = std::max(area_h, display.h);
    }
  }
  build_background(area_w, area_h);
}

std::pair<int, int> SDL2Wrapper::output_size() const {
  int w = 0;
  int h = 0;
  if (SDL_GetRendererOutputSize(renderer.get(), &w, &h) != 0) return view_size;
  return {std::max(w, view_size.first), std::max(h, view_size.second)};
}

void SDL2Wrapper::build_background(int area_w, int area_h) {
  background_texture.reset();
  background_width = 0;
  background_height = 0;
  const auto sheet = tile_managers.find(background_plan_->sheet_name());
  const auto [kept_w, kept_h] = background_plan_->kept_size(area_w, area_h);
  if (sheet == tile_managers.end() || kept_w <= 0 || kept_h <= 0) return;

  // The surface is made and released at every rebuild; its pixels are the backend's, reused.
  // Cleared to black at every rebuild, as a new surface is.
  background_pixels_.assign(static_cast<std::size_t>(kept_w) * static_cast<std::size_t>(kept_h), 0);
  const SurfacePtr surface(SDL_CreateRGBSurfaceWithFormatFrom(
      background_pixels_.data(), kept_w, kept_h, 32, kept_w * 4, SDL_PIXELFORMAT_RGB888));
  if (!surface) {
    throw std::runtime_error(std::string("cannot make the background image (SDL: ") +
                             SDL_GetError() + ")");
  }
  SDL_Surface* sheet_surface = sheet->second.get_tilesheet_surface();
  background_plan_->for_each_tile(sheet->second, kept_w, kept_h,
                                  [&](const Rect& tile, int left, int top) {
                                    SDL_Rect src = to_sdl(tile);
                                    // SDL_BlitSurface clips and writes the clipped rectangle
                                    // back into dst.
                                    SDL_Rect dst{left, top, tile.w, tile.h};
                                    SDL_BlitSurface(sheet_surface, &src, surface.get(), &dst);
                                  });
  background_texture = factory.from_surface(surface.get());
  if (!background_texture) {
    throw std::runtime_error(std::string("cannot make the background texture (SDL: ") +
                             SDL_GetError() + ")");
  }
  background_width = kept_w;
  background_height = kept_h;
}

void SDL2Wrapper::render_background() {
  if (!background_plan_) return;
  // A window enlarged since the background was made (by the user or the window manager) gets
  // the rest of it now, so that the background always covers the window as the whole would.
  if (SDL_GetRenderTarget(renderer.get()) == nullptr) {
    const auto [area_w, area_h] = output_size();
    if (background_plan_->needs_more(background_width, background_height, area_w, area_h)) {
      build_background(std::max(area_w, background_width), std::max(area_h, background_height));
    }
  }
  if (!background_texture) return;
  const SDL_Rect rect{0, 0, background_width, background_height};
  SDL_RenderCopy(renderer.get(), background_texture.get(), &rect, &rect);
}

CellPos SDL2Wrapper::draw_cursor() {
  const CellPos cell = pointer_cell(*this, cursor);
  int area_w = 0;
  int area_h = 0;
  if (SDL_Texture* target = SDL_GetRenderTarget(renderer.get())) {
    std::tie(area_w, area_h) = gui_detail::texture_size(target);
  } else if (SDL_GetRendererOutputSize(renderer.get(), &area_w, &area_h) != 0) {
    std::tie(area_w, area_h) = view_size;
  }
  const auto corners = cursor_outline(*this, cell, area_w, area_h);
  if (!corners) return cell;  // no pixel of it would show
  for (std::size_t i = 0; i + 1 < corners->size(); ++i) {
    SDL_SetRenderDrawColor(renderer.get(), kRed.r, kRed.g, kRed.b, kRed.a);
    SDL_RenderDrawLine(renderer.get(), (*corners)[i].x, (*corners)[i].y, (*corners)[i + 1].x,
                       (*corners)[i + 1].y);
  }
  return cell;
}

void SDL2Wrapper::save_screenshot(const std::string& path) {
  int w = 0;
  int h = 0;
  // The current target: the window, or a texture the caller has made the target.
  if (SDL_Texture* target = SDL_GetRenderTarget(renderer.get())) {
    std::tie(w, h) = gui_detail::texture_size(target);
  } else if (SDL_GetRendererOutputSize(renderer.get(), &w, &h) != 0) {
    throw LoadError(path, std::string("cannot read the picture: ") + SDL_GetError());
  }
  const SurfacePtr shot(SDL_CreateRGBSurfaceWithFormat(0, w, h, 24, SDL_PIXELFORMAT_RGB24));
  if (!shot || SDL_RenderReadPixels(renderer.get(), nullptr, SDL_PIXELFORMAT_RGB24, shot->pixels,
                                    shot->pitch) != 0) {
    throw LoadError(path, std::string("cannot read the picture: ") + SDL_GetError());
  }
  if (IMG_SavePNG(shot.get(), path.c_str()) != 0) {
    throw LoadError(path, std::string("cannot write the picture: ") + IMG_GetError());
  }
}

// ---- GUI primitives ----

void SDL2Wrapper::draw_box(const Rect& area, std::optional<Color> outline,
                           std::optional<Color> fill) {
  if (area.w <= 0 || area.h <= 0) return;
  if (fill) draw_rectangle(area.x, area.y, area.w, area.h, "box", kRed, *fill);
  if (outline) draw_rectangle(area.x, area.y, area.w, area.h, "box", *outline);
}

std::pair<int, int> SDL2Wrapper::text_size(const std::string& text, int point_size) const {
  TTF_Font* sized = font(point_size);
  if (sized == nullptr || text.empty()) return {0, 0};
  int w = 0;
  int h = 0;
  if (TTF_SizeUTF8(sized, text.c_str(), &w, &h) != 0) return {0, 0};
  return {w, TTF_FontHeight(sized)};
}

void SDL2Wrapper::draw_label(const std::string& text, int point_size, ScreenPos top_left,
                             Color color) {
  TTF_Font* sized = font(point_size);
  if (sized == nullptr || text.empty()) return;
  draw_text(text, sized, TextPosition{top_left.x, top_left.y}, color);
}

// ---- Images for tile maps ----

ImageId SDL2Wrapper::load_image_file(const std::string& path, std::optional<Color> trans) {
  return images.load(renderer.get(), path, trans);
}

void SDL2Wrapper::draw_image_rect(ImageId image, const Rect& source, const RectF& dest,
                                  ImageFlip flip, double opacity) {
  images.draw(renderer.get(), image, source, dest, flip, opacity);
}

void SDL2Wrapper::draw_tinted_image_rect(ImageId image, const Rect& source, const RectF& dest,
                                         ImageFlip flip, double opacity, Color tint) {
  images.draw(renderer.get(), image, source, dest, flip, opacity, tint);
}

ImageId SDL2Wrapper::image_from_pixels(const PixelBuffer& pixels, ImageId reuse) {
  return images.from_pixels(renderer.get(), pixels, reuse);
}

ImageId SDL2Wrapper::create_target(int width, int height) {
  return images.create_target(renderer.get(), width, height);
}

void SDL2Wrapper::draw_into(ImageId target) { images.draw_into(renderer.get(), target); }

void SDL2Wrapper::clear_target(ImageId target) { images.clear_target(renderer.get(), target); }

void SDL2Wrapper::free_target(ImageId target) { images.free_target(renderer.get(), target); }

bool SDL2Wrapper::read_target(ImageId target, PixelBuffer& out) {
  return images.read_target(renderer.get(), target, out);
}

void SDL2Wrapper::copy_image_rect(ImageId image, const Rect& source, const RectF& dest) {
  images.copy(renderer.get(), image, source, dest);
}

std::pair<int, int> SDL2Wrapper::canvas_size() const {
  int w = 0;
  int h = 0;
  if (SDL_GetRendererOutputSize(renderer.get(), &w, &h) != 0) return view_size;
  return {w, h};
}

// ---- What SDL2Gui needs of its host ----

std::pair<int, int> SDL2Wrapper::get_image_size(SDL_Texture* image) const {
  return gui_detail::texture_size(image);
}

void SDL2Wrapper::draw_image(int x, int y, SDL_Texture* image, const std::string& tag) {
  (void)tag;
  gui_detail::copy_whole(renderer.get(), image, x, y);
}

}  // namespace durmalt
