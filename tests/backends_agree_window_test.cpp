// One table of the backend operations, three drivers: each scene (the demo's map, cursor, knight
// and status line; the per-cell path; sprites beyond their sheet; an unknown sheet; cell tiles; a
// dialog with a button) is drawn by the SDL2 backend, the OpenGL backend and the software driver,
// each under the same core, read back and compared pixel by pixel. Texts are not compared (the
// font rasterisers place antialiased edges differently, and the software driver draws none);
// every other pixel is. The OpenGL backend is to agree with SDL2 exactly, with one exception: the
// SDL2 backend makes its pre-rendered background with SDL's software blitter, which rounds the
// blend of a partly transparent tile pixel over what lies below it by up to 2 levels differently
// from the GPU (measured on the demo's map: 5282 pixels 1 level apart, 73 pixels 2 levels, every
// one of them such a blend). Those pixels, and only those, may differ by 2.
#include <gtest/gtest.h>
#include <unistd.h>

#include <SFML/Graphics/Image.hpp>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "fake_backend.h"
#include "graphics_backend.h"
#include "gui.h"
#include "opengl_wrapper.h"
#include "sdl2_wrapper.h"
#include "software_backend.h"
#include "tilemanager.h"

// Xlib last: its macros (None, Bool, Status) would clash with the C++ headers above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include "x_display_support.h"
#include "x_event_sender.h"
#undef None
#undef Bool
#undef Status

namespace fs = std::filesystem;
using durmalt::CellPos;
using durmalt::GraphicsBackend;
using durmalt::Rect;
using durmalt::testing::SoftwareBackend;

namespace {

const std::string kStatus = "Frame time: 12ms - FPS: 81";
const std::string kTileSheet = "assets/tiles/landscapeTiles_sheet.png";
const std::string kTileAtlas = "assets/tiles/landscapeTiles_sheet.xml";
/// How far a software-blended background pixel may lie from the GPU's blend of it.
constexpr int kSoftBlendLevels = 2;
/// How far any pixel of the software driver may lie from SDL2's: ImageCanvas's rule rounds
/// blends and tints in its own way (a picture shifted or left out differs by far more).
constexpr int kReferenceLevels = 2;

/// An image file as a PixelBuffer, for the software driver.
durmalt::PixelBuffer read_picture(const std::string& path) {
  sf::Image image;
  if (!image.loadFromFile(path)) throw std::runtime_error("cannot read " + path);
  return durmalt::premultiplied(image.getPixelsPtr(), static_cast<int>(image.getSize().x),
                                static_cast<int>(image.getSize().y), std::nullopt);
}

void write_picture(const durmalt::PixelBuffer& picture, const std::string& path) {
  const std::vector<std::uint8_t> rgba = picture.straight_rgba();
  sf::Image image;
  image.create(static_cast<unsigned>(picture.width), static_cast<unsigned>(picture.height),
               rgba.data());
  if (!image.saveToFile(path)) throw std::runtime_error("cannot write " + path);
}

/// A frame the engine could draw, with every drawing operation of the backend interface.
struct Scene {
  const char* name;
  std::function<void(GraphicsBackend&, const fs::path& dir)> draw;
  /// The map the scene pre-renders with create_background, if any.
  std::function<durmalt::Map()> background_map;
};

void load_demo_sheets(GraphicsBackend& g) {
  g.load_tilesheet("tiles", kTileSheet);
  g.load_spritesheet("knight_idle_dir1", "assets/KnightBasic/Idle/knight_idle_dir1.json");
}

/// The engine's frame: background, cursor, the knight at (0, 0) darkened by its distance from
/// the cursor cell, the status line.
void frame_with_background(GraphicsBackend& g, const fs::path&) {
  g.create_background(durmalt::builtin_map(), "tiles");
  g.cursor = {532, 299};  // cell (1, 0)
  g.clear_screen();
  g.render_background();
  const CellPos cell = g.draw_cursor();
  const auto at = g.iso_transform(0, 0);
  g.render_sprite("knight_idle_dir1", at.x, at.y, 3, g.get_distance({0, 0}, cell) / 4);
  g.update_status(kStatus);
}

/// The per-cell path: every tile darkened by its distance from the cursor cell, after a scroll;
/// the cursor, an undarkened knight frame and the status line on top.
void frame_per_cell(GraphicsBackend& g, const fs::path&) {
  g.view_offset_x -= 30;
  g.view_offset_y += 20;
  g.cursor = {466, 266};
  g.clear_screen();
  const CellPos cursor_cell = g.draw_cursor();
  durmalt::Map map = durmalt::builtin_map();
  for (std::size_t y = 0; y < map.size(); ++y) {
    for (std::size_t x = 0; x < map[y].size(); ++x) {
      const CellPos here{static_cast<int>(x), static_cast<int>(y)};
      const double d = g.get_distance(here, cursor_cell);
      map[y][x].occlusion = here == cursor_cell ? 0.0 : d < 2 ? 0.2 : d < 3 ? 0.5 : 0.8;
      g.render_tile("tiles", map[y][x], here.x, here.y);
    }
  }
  g.draw_cursor();
  const auto at = g.iso_transform(1, 1);
  g.render_sprite("knight_idle_dir1", at.x, at.y, 17, 0.0);
  g.update_status(kStatus);
}

/// Writes an animated sheet of one 100 x 100 frame, a gradient, with its frame list: a frame
/// smaller than the cell, whose 132-pixel square reaches 16 pixels beyond the image all round.
void write_small_sheet(const fs::path& dir) {
  sf::Image image;
  image.create(100, 100);
  for (unsigned y = 0; y < 100; ++y) {
    for (unsigned x = 0; x < 100; ++x) {
      image.setPixel(
          x, y,
          sf::Color(static_cast<sf::Uint8>(2 * x + 40), static_cast<sf::Uint8>(2 * y + 40), 90));
    }
  }
  ASSERT_TRUE(image.saveToFile((dir / "small.png").string()));
  std::ofstream(dir / "small.json")
      << R"({"frames": [{"frame": {"x": 0, "y": 0, "w": 100, "h": 100}}]})";
}

/// Sprite squares that reach beyond their sheet's image: the part inside the image is what
/// both backends draw, over the whole square.
void frame_small_sprites(GraphicsBackend& g, const fs::path& dir) {
  g.load_spritesheet("small", (dir / "small.json").string());
  g.clear_screen();
  g.render_sprite("small", 100, 100, 0, 0.0);
  g.render_sprite("small", 400, 300, 0, 0.5);
  g.update_status(kStatus);
}

/// create_background with a sheet that was never loaded, after a good one: the first background
/// stays.
void frame_unknown_sheet(GraphicsBackend& g, const fs::path&) {
  g.create_background(durmalt::builtin_map(), "tiles");
  durmalt::Map other(2, std::vector<durmalt::MapCell>(3));
  for (auto& row : other) {
    for (durmalt::MapCell& cell : row) cell.tile = "landscapeTiles_067";
  }
  g.create_background(other, "no_such_sheet");
  g.clear_screen(durmalt::Color{90, 90, 90, 255});
  g.render_background();
  g.update_status(kStatus);
}

/// render_cell_tile over the whole map where the background shows each cell, darkened by a
/// pattern of occlusions, NaN among them; a knight with a NaN occlusion on top.
void frame_cell_tiles(GraphicsBackend& g, const fs::path&) {
  g.view_offset_x += 45;
  g.clear_screen(durmalt::Color{20, 40, 60, 255});
  durmalt::Map map = durmalt::builtin_map();
  const double occlusions[] = {0.0, 0.3, std::nan(""), 0.8, 1.0};
  for (std::size_t y = 0; y < map.size(); ++y) {
    for (std::size_t x = 0; x < map[y].size(); ++x) {
      map[y][x].occlusion = occlusions[(x + 2 * y) % std::size(occlusions)];
      g.render_cell_tile("tiles", map[y][x], CellPos{static_cast<int>(x), static_cast<int>(y)});
    }
  }
  const auto at = g.iso_transform(2, 1);
  g.render_sprite("knight_idle_dir1", at.x, at.y, 5, std::nan(""));
  g.update_status("");
}

/// The GUI over a frame: a dialog with every part of it, a hovered button and a pressed one, the
/// status line.
void frame_dialog(GraphicsBackend& g, const fs::path&) {
  g.clear_screen(durmalt::Color{30, 60, 30, 255});
  const auto at = g.iso_transform(1, 0);
  g.render_sprite("knight_idle_dir1", at.x, at.y, 0, 0.25);
  durmalt::draw_dialog(g, "Game over", {"Press a key", {"Ann 120", "Bo 80", "Cy 40"}});
  durmalt::Button ok({300, 470, 90, 40}, "OK");
  ok.handle(durmalt::MouseMotionEvent{{320, 480}});
  ok.draw(g);
  durmalt::Button again({410, 470, 120, 40}, "Again");
  again.handle(durmalt::MouseButtonEvent{true, durmalt::MouseButton::left, {420, 480}, 1});
  again.draw(g);
  g.update_status(kStatus);
}

const Scene kScenes[] = {{"background", frame_with_background, durmalt::builtin_map},
                         {"per_cell", frame_per_cell, nullptr},
                         {"small_sprites", frame_small_sprites, nullptr},
                         {"unknown_sheet", frame_unknown_sheet, durmalt::builtin_map},
                         {"cell_tiles", frame_cell_tiles, nullptr},
                         {"dialog", frame_dialog, nullptr}};

/// Where a scene draws texts, measured by a real backend: every draw_label of the scene becomes
/// its rectangle (top-left corner, the text's size), and every size asked is kept for the
/// software driver, which has no font of its own.
class TextAreas final : public durmalt::testing::NullBackend {
 public:
  explicit TextAreas(const GraphicsBackend& measuring) : measuring_(measuring) {}
  std::pair<int, int> window_size() const override { return measuring_.window_size(); }
  void update_status(const std::string& text) override { durmalt::draw_status(*this, text); }
  std::pair<int, int> text_size(const std::string& text, int point_size) const override {
    const auto size = measuring_.text_size(text, point_size);
    sizes[{text, point_size}] = size;
    return size;
  }
  void draw_label(const std::string& text, int point_size, durmalt::ScreenPos top_left,
                  durmalt::Color) override {
    const auto [w, h] = text_size(text, point_size);
    rects.push_back(Rect{top_left.x, top_left.y, w, h});
  }
  mutable std::map<std::pair<std::string, int>, std::pair<int, int>> sizes;
  std::vector<Rect> rects;

 private:
  const GraphicsBackend& measuring_;
};

/// Draws every scene with a fresh backend and saves each as "<dir>/<prefix>_<scene>.png".
/// Returns each scene's view (cell size and offsets) as it was when the scene was saved.
template <typename Backend>
std::vector<durmalt::IsometricGeometry> draw_all(
    const fs::path& dir, const std::string& prefix,
    const std::function<void(Backend&)>& prepare = {}) {
  std::vector<durmalt::IsometricGeometry> views;
  for (const Scene& scene : kScenes) {
    Backend backend;
    if (prepare) prepare(backend);
    load_demo_sheets(backend);
    scene.draw(backend, dir);
    backend.save_screenshot((dir / (prefix + "_" + scene.name + ".png")).string());
    backend.present_renderer();
    views.push_back(static_cast<const durmalt::IsometricGeometry&>(backend));
    backend.quit();
  }
  return views;
}

/// The pixels of a width x height window where a background of `map` pre-rendered at `view`
/// ends with a partly transparent tile pixel blended over what lay below it: the tiles are
/// walked in create_background's order; an opaque tile pixel makes its place exact again.
std::vector<bool> soft_blended_pixels(const durmalt::IsometricGeometry& view,
                                      const durmalt::Map& map, int width, int height) {
  const durmalt::TileManager atlas(kTileAtlas, nullptr, nullptr, view.cell_size);
  sf::Image sheet;
  if (!sheet.loadFromFile(kTileSheet)) throw std::runtime_error("cannot read " + kTileSheet);
  std::vector<bool> blended(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (std::size_t y = 0; y < map.size(); ++y) {
    for (std::size_t x = 0; x < map[y].size(); ++x) {
      if (!map[y][x].tile) continue;
      const std::optional<Rect> tile = atlas.get_tile_rect(*map[y][x].tile);
      if (!tile) continue;
      const auto iso = view.iso_transform(static_cast<int>(x), static_cast<int>(y));
      const int left = iso.x + view.cell_size - tile->w;
      const int top = iso.y + view.cell_size - tile->h;
      for (int ty = 0; ty < tile->h; ++ty) {
        for (int tx = 0; tx < tile->w; ++tx) {
          const int wx = left + tx;
          const int wy = top + ty;
          if (wx < 0 || wy < 0 || wx >= width || wy >= height) continue;
          const sf::Uint8 alpha = sheet
                                      .getPixel(static_cast<unsigned>(tile->x + tx),
                                                static_cast<unsigned>(tile->y + ty))
                                      .a;
          if (alpha == 0) continue;
          blended[static_cast<std::size_t>(wy) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(wx)] = alpha != 255;
        }
      }
    }
  }
  return blended;
}

class BackendsAgree : public XDisplayHeldTest {
 protected:
  void SetUp() override {
    fs::current_path(DURMALT_SOURCE_DIR);  // the demo's assets/ and its font
    dir = fs::temp_directory_path() / ("durmalt_agree_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    write_small_sheet(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(BackendsAgree, TheSameSceneGivesTheSamePixelsOutsideTheTexts) {
  // One backend after the other: both draw through OpenGL contexts of their own, and neither
  // toolkit expects the other to switch the current context under it.
  const std::vector<durmalt::IsometricGeometry> sdl_views =
      draw_all<durmalt::SDL2Wrapper>(dir, "sdl");
  // Each scene's texts, as the OpenGL backend measures them (with SDL2_ttf's metrics).
  std::vector<std::vector<Rect>> text_rects;
  std::map<std::pair<std::string, int>, std::pair<int, int>> text_sizes;
  {
    durmalt::OpenGLWrapper gl;
    for (const Scene& scene : kScenes) {
      TextAreas areas(gl);
      scene.draw(areas, dir);
      text_rects.push_back(areas.rects);
      text_sizes.insert(areas.sizes.begin(), areas.sizes.end());
    }
  }
  ASSERT_FALSE(text_rects.back().empty()) << "the dialog scene measured no text";
  draw_all<durmalt::OpenGLWrapper>(dir, "gl");
  // The third driver: the core's decisions drawn in software by ImageCanvas's rule. It has no
  // text rasteriser; it measures texts as the OpenGL backend did.
  draw_all<SoftwareBackend>(dir, "fake", [&](SoftwareBackend& fake) {
    fake.software.read_image_file = read_picture;
    fake.software.write_image = write_picture;
    fake.software.measure = [&](const std::string& text, int point_size) {
      const auto found = text_sizes.find({text, point_size});
      return found == text_sizes.end() ? std::pair<int, int>{0, 0} : found->second;
    };
  });

  struct Driver {
    const char* prefix;
    int levels;  // how far any pixel may lie from SDL2's
  };
  for (const Driver driver : {Driver{"gl", 0}, Driver{"fake", kReferenceLevels}}) {
    for (std::size_t i = 0; i < std::size(kScenes); ++i) {
      const Scene& scene = kScenes[i];
      SCOPED_TRACE(std::string(driver.prefix) + " " + scene.name);
      sf::Image sdl;
      sf::Image gl;
      ASSERT_TRUE(sdl.loadFromFile((dir / ("sdl_" + std::string(scene.name) + ".png")).string()));
      ASSERT_TRUE(gl.loadFromFile(
          (dir / (std::string(driver.prefix) + "_" + scene.name + ".png")).string()));
      ASSERT_EQ(sdl.getSize(), gl.getSize());

      const int width = static_cast<int>(sdl.getSize().x);
      const int height = static_cast<int>(sdl.getSize().y);
      const std::vector<bool> soft =
          scene.background_map
              ? soft_blended_pixels(sdl_views[i], scene.background_map(), width, height)
              : std::vector<bool>(static_cast<std::size_t>(width) *
                                  static_cast<std::size_t>(height));

      long compared = 0;
      long differing = 0;       // beyond what is allowed
      long soft_rounded = 0;    // software blends 1 or 2 levels apart: reported only
      long text_differing = 0;  // reported only
      long lit = 0;             // pixels that are not black: the scene did draw something
      const auto soft_count = static_cast<long>(std::count(soft.begin(), soft.end(), true));
      std::string first_differences;
      int listed = 0;
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          const sf::Color a = sdl.getPixel(static_cast<unsigned>(x), static_cast<unsigned>(y));
          const sf::Color b = gl.getPixel(static_cast<unsigned>(x), static_cast<unsigned>(y));
          const int diff =
              std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
          const bool in_text =
              std::any_of(text_rects[i].begin(), text_rects[i].end(), [&](const Rect& r) {
                return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
              });
          if (in_text) {
            if (diff > 0) ++text_differing;
            continue;  // the texts themselves: not compared
          }
          ++compared;
          if (a.r + a.g + a.b > 0) ++lit;
          if (diff <= driver.levels) continue;
          const bool is_soft = soft[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                    static_cast<std::size_t>(x)];
          if (is_soft && diff <= kSoftBlendLevels) {
            ++soft_rounded;
            continue;
          }
          ++differing;
          if (listed < 10) {
            ++listed;
            first_differences += " (" + std::to_string(x) + "," + std::to_string(y) + ": " +
                                 std::to_string(diff) + (is_soft ? " blended" : "") + ")";
          }
        }
      }
      RecordProperty(std::string(scene.name) + "_differing", std::to_string(differing));
      std::printf(
          "%s %s: %ld of %ld pixels differ; %ld more are software blends (of %ld) within %d "
          "levels; in the texts %ld\n",
          driver.prefix, scene.name, differing, compared, soft_rounded, soft_count,
          kSoftBlendLevels, text_differing);
      EXPECT_GT(lit, compared / 20) << "the scene drew almost nothing";
      EXPECT_EQ(differing, 0) << differing << " of " << compared
                              << " pixels differ; first:" << first_differences;
    }
  }
}

/// The kind and fields of a typed event; a motion without its position, which depends on where
/// the toolkit put its window on the screen.
std::string describe(const durmalt::InputEvent& event) {
  if (std::holds_alternative<durmalt::MouseMotionEvent>(event)) return "motion";
  if (const auto* r = std::get_if<durmalt::WindowResizeEvent>(&event)) {
    return "resize " + std::to_string(r->width) + "x" + std::to_string(r->height);
  }
  if (const auto* f = std::get_if<durmalt::WindowFocusEvent>(&event)) {
    return f->gained ? "focus gained" : "focus lost";
  }
  if (const auto text = durmalt::binding_string(event)) return *text;
  return "event of kind " + std::to_string(event.index());
}

/// Every typed event a fresh backend reports in its first 600 ms without any input, polled as a
/// game's loop polls, but for pointer motions: whether the pointer's entry is reported depends
/// on where other tests left the pointer on the shared display. With `expected`, polling goes on
/// while the events differ from it, up to 5 s: a loaded machine (a sanitizer build beside other
/// tests) may deliver the pointer's entry later, and what counts is which events come, not how
/// soon.
template <typename Backend>
std::vector<std::string> events_at_start(const std::vector<std::string>* expected = nullptr) {
  Backend backend;
  std::vector<std::string> seen;
  const auto start = std::chrono::steady_clock::now();
  while (true) {
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (elapsed >= std::chrono::seconds(5)) break;
    if (elapsed >= std::chrono::milliseconds(600) && (expected == nullptr || seen == *expected)) {
      break;
    }
    for (const durmalt::InputEvent& e : backend.poll_input()) {
      if (!std::holds_alternative<durmalt::MouseMotionEvent>(e)) seen.push_back(describe(e));
    }
    backend.clear_screen();
    backend.present_renderer();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return seen;
}

std::string joined(const std::vector<std::string>& events) {
  std::string out;
  for (const std::string& e : events) out += "[" + e + "]";
  return out.empty() ? "nothing" : out;
}

TEST_F(BackendsAgree, AFreshWindowReportsTheSameEventsInBoth) {
  const std::vector<std::string> sdl = events_at_start<durmalt::SDL2Wrapper>();
  const std::vector<std::string> gl = events_at_start<durmalt::OpenGLWrapper>(&sdl);
  EXPECT_EQ(joined(gl), joined(sdl));
  for (const std::string& e : gl) EXPECT_EQ(e.rfind("resize", 0), std::string::npos) << e;
}

// Keys SFML's key codes lack or confuse, and a few it knows, as X keysym names.
const char* const kKeysyms[] = {"Caps_Lock",
                                "Num_Lock",
                                "Scroll_Lock",
                                "Print",
                                "KP_Decimal",
                                "KP_Delete",
                                "KP_Equal",
                                "KP_Enter",
                                "Return",
                                "Menu",
                                "ISO_Level3_Shift",
                                "Alt_R",
                                "XF86AudioRaiseVolume",
                                "XF86AudioLowerVolume",
                                "XF86AudioMute",
                                "XF86AudioPlay",
                                "less",
                                "a",
                                "Up",
                                "KP_1",
                                "Shift_L",
                                "F5",
                                "Pause",
                                "Escape"};

::Window x_window_of(durmalt::SDL2Wrapper& backend) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(backend.window.get(), &info) != SDL_TRUE) return 0;
  return info.info.x11.window;
}

::Window x_window_of(durmalt::OpenGLWrapper& backend) {
  return static_cast<::Window>(backend.window.system_handle());
}

/// For each of kKeysyms, pressed and released through the X server: the key name and scancode
/// of the press and of the release that the backend reports, and the press's event string.
template <typename Backend>
std::vector<std::string> reported_keys() {
  Backend backend;
  for (int i = 0; i < 5; ++i) backend.handle_events();
  durmalt::testing::XEventSender x(x_window_of(backend));
  std::vector<std::string> rows;
  for (const char* name : kKeysyms) {
    const KeySym symbol = XStringToKeysym(name);
    x.key(true, symbol);
    x.key(false, symbol);
    std::string row = std::string(name) + ":";
    int keys = 0;
    std::optional<std::string> first_string;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (keys < 2 && std::chrono::steady_clock::now() < until) {
      const std::optional<std::string> text = backend.handle_events();
      if (!first_string && text) first_string = text;
      for (const durmalt::InputEvent& e : backend.input_events()) {
        if (const auto* key = std::get_if<durmalt::KeyEvent>(&e)) {
          row += std::string(key->down ? " down " : " up ") + "\"" + key->key + "\" " +
                 std::to_string(key->scancode);
          ++keys;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    rows.push_back(row + " string " + first_string.value_or("none"));
  }
  return rows;
}

TEST_F(BackendsAgree, EveryKeyHasTheSameNameAndScancodeInBoth) {
  const std::vector<std::string> sdl = reported_keys<durmalt::SDL2Wrapper>();
  const std::vector<std::string> gl = reported_keys<durmalt::OpenGLWrapper>();
  ASSERT_EQ(sdl.size(), gl.size());
  for (std::size_t i = 0; i < sdl.size(); ++i) EXPECT_EQ(gl[i], sdl[i]);
  // SDL's side is the reference; it did name the keys.
  EXPECT_NE(sdl[0].find("down \"capslock\" 57"), std::string::npos) << sdl[0];
}

}  // namespace
