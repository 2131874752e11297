// The background that OpenGLWrapper keeps (the window's part of it) against the background
// built the plain way, every cell blitted onto an image of the whole size.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "opengl_utils/toolkit.h"
#include "opengl_wrapper.h"
#include "poll_until.h"

// Xlib last: its macros would clash with the C++ headers above.
#include <X11/Xlib.h>
#include "x_display_support.h"
#include "x_event_sender.h"

namespace {

namespace fs = std::filesystem;
using durmalt::Map;
using durmalt::MapCell;
using durmalt::OpenGLWrapper;

/// What the window shows now (its back buffer).
sf::Image capture(OpenGLWrapper& gl) {
  sf::RenderWindow& window = gl.window.target();
  sf::Texture texture;
  texture.create(window.getSize().x, window.getSize().y);
  texture.update(window);
  return texture.copyToImage();
}

/// How many pixels differ between two images of the same size.
std::size_t differences(const sf::Image& a, const sf::Image& b) {
  std::size_t n = 0;
  for (unsigned y = 0; y < a.getSize().y; ++y) {
    for (unsigned x = 0; x < a.getSize().x; ++x) n += a.getPixel(x, y) != b.getPixel(x, y);
  }
  return n;
}

class OpenGLBackgroundTest : public XDisplayHeldTest {
 protected:
  void SetUp() override {
    fs::current_path(DURMALT_SOURCE_DIR);  // the backend opens assets/decterm.ttf
    scratch =
        fs::temp_directory_path() / ("durmalt_glbg_" + std::to_string(::getpid()) + "_" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(scratch);
    gl = std::make_unique<OpenGLWrapper>();
    gl->load_tilesheet("tiles", "assets/tiles/landscapeTiles_sheet.png");
    // Tiles much taller and wider than a cell.
    sf::Image blocks;
    blocks.create(560, 300, sf::Color::Transparent);
    const auto fill = [&](unsigned x0, unsigned w, unsigned h, sf::Color c) {
      for (unsigned y = 0; y < h; ++y) {
        for (unsigned x = x0; x < x0 + w; ++x) blocks.setPixel(x, y, c);
      }
    };
    fill(0, 132, 300, sf::Color::Red);
    fill(140, 260, 50, sf::Color::Green);
    fill(450, 100, 290, sf::Color::White);
    ASSERT_TRUE(blocks.saveToFile((scratch / "blocks.png").string()));
    std::ofstream(scratch / "blocks.xml") << R"(<TextureAtlas imagePath="blocks.png">
  <SubTexture name="tall" x="0" y="0" width="132" height="300"/>
  <SubTexture name="wide" x="140" y="0" width="260" height="50"/>
  <SubTexture name="narrow_tall" x="450" y="0" width="100" height="290"/>
</TextureAtlas>
)";
    gl->load_tilesheet("blocks", (scratch / "blocks.png").string());
  }
  void TearDown() override {
    gl.reset();
    fs::remove_all(scratch);
  }

  /// The window after drawing a plain build of `map` at the current offsets: every cell blitted
  /// in order (right edge at iso_x + cell_size, bottom edge at iso_y + cell_size) onto a black
  /// image of w x h, drawn unscaled at the top-left corner.
  sf::Image plain_build(const Map& map, int w, int h, const std::string& sheet) {
    sf::RenderTexture image;
    EXPECT_TRUE(image.create(static_cast<unsigned>(w), static_cast<unsigned>(h)));
    image.clear(sf::Color::Black);
    const durmalt::TileManager& atlas = gl->tile_managers.at(sheet);
    const sf::Texture& texture = gl->spritesheets.at(sheet);
    const int cs = gl->cell_size;
    for (std::size_t y = 0; y < map.size(); ++y) {
      for (std::size_t x = 0; x < map[y].size(); ++x) {
        if (!map[y][x].tile) continue;
        const auto rect = atlas.get_tile_rect(*map[y][x].tile);
        if (!rect) continue;
        const auto iso = gl->iso_transform(static_cast<int>(x), static_cast<int>(y));
        durmalt::gl::blit_sprite(image, texture, *rect, iso.x + cs - rect->w, iso.y + cs - rect->h);
      }
    }
    image.display();
    gl->clear_screen(durmalt::Color{90, 90, 90, 255});
    durmalt::gl::draw_sprite(gl->window.target(), image.getTexture(), 0, 0);
    return capture(*gl);
  }

  sf::Image backend_build(const Map& map, const std::string& sheet) {
    gl->create_background(map, sheet);
    gl->clear_screen(durmalt::Color{90, 90, 90, 255});
    gl->render_background();
    return capture(*gl);
  }

  fs::path scratch;
  std::unique_ptr<OpenGLWrapper> gl;
};

/// A rows x columns map cycling through `names` in a pattern that repeats along neither rows
/// nor columns; with `holes`, cells without a tile or with an unknown one are among them.
Map patterned_map(int rows, int columns, const std::vector<std::string>& names, bool holes) {
  Map map(static_cast<std::size_t>(rows), std::vector<MapCell>(static_cast<std::size_t>(columns)));
  const int kinds = static_cast<int>(names.size()) + (holes ? 2 : 0);
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < columns; ++x) {
      const int pick = (x * 7 + y * 13 + x * y) % kinds;
      auto& cell = map[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
      if (pick < static_cast<int>(names.size())) {
        cell.tile = names[static_cast<std::size_t>(pick)];
      } else if (pick > static_cast<int>(names.size())) {
        cell.tile = "not_in_atlas";
      }
    }
  }
  return map;
}

struct Scroll {
  const char* name;
  int dx;  // added to the starting offsets (400, 200)
  int dy;
};
const Scroll kScrolls[] = {{"start", 0, 0},
                           {"right_10", 10, 0},
                           {"up_10", 0, -10},
                           {"left_up_330", -330, -170},
                           {"left_1000", -1000, 0},
                           {"up_1000", 0, -1000},
                           {"right_down_250", 250, 250},
                           {"left_down_930", -930, 410}};

TEST_F(OpenGLBackgroundTest, DemoSizedMapsMatchThePlainBuildInScrolledViews) {
  struct Case {
    const char* name;
    Map map;
    const char* sheet;
  };
  const std::vector<Case> cases = {
      {"demo_map", durmalt::builtin_map(), "tiles"},
      {"all_demo_tiles", patterned_map(8, 10, gl->tile_managers.at("tiles").get_tile_names(), true),
       "tiles"},
      {"tall_and_wide_tiles",
       patterned_map(8, 10, gl->tile_managers.at("blocks").get_tile_names(), true), "blocks"},
  };
  for (const Case& c : cases) {
    for (const Scroll& s : kScrolls) {
      SCOPED_TRACE(std::string(c.name) + " " + s.name);
      gl->view_offset_x = 400 + s.dx;
      gl->view_offset_y = 200 + s.dy;
      const sf::Image ours = backend_build(c.map, c.sheet);
      EXPECT_EQ(gl->surface_width, 1867);
      EXPECT_EQ(gl->surface_height, 747);
      EXPECT_EQ(differences(ours, plain_build(c.map, 1867, 747, c.sheet)), 0u);
    }
  }
}

TEST_F(OpenGLBackgroundTest, ALoneWideOrTallTileShowsWhileAnyPartOfItIsInTheWindow) {
  struct Sweep {
    const char* name;
    int x, y;
    const char* tile;
    bool across_right_edge;
  };
  const Sweep sweeps[] = {{"wide_at_right_corner", 9, 0, "wide", true},
                          {"tall_at_bottom_corner", 9, 7, "tall", false}};
  for (const Sweep& sweep : sweeps) {
    Map map(8, std::vector<MapCell>(10));
    map[sweep.y][sweep.x].tile = sweep.tile;
    for (int step = -140; step <= 140; step += 20) {
      SCOPED_TRACE(std::string(sweep.name) + " step " + std::to_string(step));
      gl->view_offset_x = sweep.across_right_edge ? 800 - 594 + step : 0;
      gl->view_offset_y = sweep.across_right_edge ? 0 : 600 - 528 + step;
      EXPECT_EQ(differences(backend_build(map, "blocks"), plain_build(map, 1867, 747, "blocks")),
                0u);
    }
  }
}

TEST_F(OpenGLBackgroundTest, LargeMapsRenderTheWindowsPartLikeThePlainBuild) {
  struct View {
    const char* name;
    int rows, columns, offset_x, offset_y;
    bool filled;
  };
  const View views[] = {{"300x300_start", 300, 300, 400, 200, false},
                        {"300x300_middle", 300, 300, 400, -9500, true},
                        {"1024x1024_middle", 1024, 1024, 400, -33000, true},
                        {"1024x1024_bottom_corner", 1024, 1024, 400, -67300, false}};
  const auto& names = gl->tile_managers.at("tiles").get_tile_names();
  for (const View& v : views) {
    SCOPED_TRACE(v.name);
    const Map map = patterned_map(v.rows, v.columns, names, false);
    gl->view_offset_x = v.offset_x;
    gl->view_offset_y = v.offset_y;
    const sf::Image ours = backend_build(map, "tiles");
    EXPECT_GT(gl->surface_width, 800 * 50);
    EXPECT_EQ(differences(ours, plain_build(map, 800, 600, "tiles")), 0u);
    std::size_t black = 0;
    for (unsigned y = 0; y < 600; ++y) {
      for (unsigned x = 0; x < 800; ++x) black += ours.getPixel(x, y) == sf::Color::Black;
    }
    EXPECT_LT(black, 800u * 600u * 9 / 10) << "the map is missing";
    if (v.filled) {
      EXPECT_LT(black, 800u * 600u / 5);
      for (const auto& [x, y] : {std::pair{0u, 0u}, {799u, 0u}, {0u, 599u}, {799u, 599u}}) {
        EXPECT_NE(ours.getPixel(x, y), sf::Color::Black) << x << "," << y;
      }
    }
  }
}

// A sheet that was never loaded changes nothing: the background made before stays, pixel for
// pixel, with its size (as the SDL2 backend keeps it).
TEST_F(OpenGLBackgroundTest, AnUnknownSheetKeepsTheBackgroundBuiltBefore) {
  const sf::Image before = backend_build(durmalt::builtin_map(), "tiles");
  Map other(3, std::vector<MapCell>(4));
  for (auto& row : other) {
    for (MapCell& cell : row) cell.tile = "landscapeTiles_067";
  }
  const sf::Image after = backend_build(other, "no_such_sheet");
  EXPECT_EQ(gl->surface_width, 1867);
  EXPECT_EQ(gl->surface_height, 747);
  EXPECT_EQ(differences(before, after), 0u);
  std::size_t grey = 0;  // the clear colour, where no background was drawn
  for (unsigned y = 0; y < 600; ++y) {
    for (unsigned x = 0; x < 800; ++x) grey += after.getPixel(x, y) == sf::Color(90, 90, 90);
  }
  EXPECT_EQ(grey, 0u) << "the background is gone";
}

// A fixed-size window that is enlarged after the background was made (a window manager may do
// that to any window): the background covers the new area as the whole background would,
// without a new create_background.
TEST_F(OpenGLBackgroundTest, AWindowEnlargedAfterTheBuildIsCoveredAsByTheWholeBackground) {
  const Map map = durmalt::builtin_map();
  gl->create_background(map, "tiles");
  durmalt::testing::XEventSender x(gl->window.system_handle());
  x.resize(1000, 700);
  durmalt::testing::poll_until(std::chrono::seconds(2), std::chrono::milliseconds(5), [&] {
    gl->handle_events();
    return gl->window.size() == sf::Vector2u(1000, 700);
  });
  ASSERT_EQ(gl->window.size(), sf::Vector2u(1000, 700));
  gl->present_renderer();  // the driver resizes its buffers when a frame is shown
  gl->clear_screen(durmalt::Color{90, 90, 90, 255});
  gl->render_background();
  const sf::Image ours = capture(*gl);
  ASSERT_EQ(ours.getSize(), sf::Vector2u(1000, 700));
  EXPECT_EQ(differences(ours, plain_build(map, 1867, 747, "tiles")), 0u);
  int lit_beyond = 0;  // the map does reach beyond x 800 and y 600 at the starting view
  for (unsigned y = 0; y < 700; ++y) {
    for (unsigned x = 800; x < 1000; ++x) {
      const sf::Color c = ours.getPixel(x, y);
      lit_beyond += c != sf::Color::Black && c != sf::Color(90, 90, 90);
    }
  }
  EXPECT_GT(lit_beyond, 10000);
}

// A background wider than an int can say: 200 cells of 2^24 pixels are as wide as 25 million
// cells of 132. Its width is clamped to INT_MAX and the window's part is still drawn.
TEST_F(OpenGLBackgroundTest, ABackgroundWiderThanAnIntIsClampedAndStillMade) {
  gl->cell_size = 1 << 24;
  Map map(1, std::vector<durmalt::MapCell>(200));
  for (durmalt::MapCell& cell : map[0]) cell.tile = "landscapeTiles_067";
  gl->create_background(map, "tiles");
  EXPECT_EQ(gl->surface_width, std::numeric_limits<int>::max());
  EXPECT_EQ(gl->surface_height, 11863283);  // round(2^23 * sqrt 2)
}

}  // namespace
