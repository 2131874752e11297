// The background that SDL2Wrapper keeps (the window's part of it) against the background built
// the plain way, every cell blitted onto an image of the whole size, for the demo's sheet.
#include <chrono>
#include <limits>
#include <string>
#include <vector>

#include "poll_until.h"
#include "sdl2_test_support.h"

namespace {

using durmalt::Map;
using durmalt::MapCell;
using durmalt::SurfacePtr;
using durmalt::TexturePtr;
using namespace sdl2_test;

const std::string kTileSheet = DURMALT_SOURCE_DIR "/assets/tiles/landscapeTiles_sheet.png";

class BackgroundTest : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    backend->load_tilesheet("tiles", kTileSheet);
    // Tiles much taller and wider than a cell, whose reach beyond it is all opaque.
    const std::string blocks = dir.file("blocks.png");
    write_png(blocks, 560, 300,
              {{{0, 0, 132, 300}, kRedPx},
               {{140, 0, 260, 50}, kGreenPx},
               {{400, 0, 40, 30}, kBluePx},
               {{450, 0, 100, 290}, kWhitePx}});
    write_text(dir.file("blocks.xml"), R"(<TextureAtlas imagePath="blocks.png">
  <SubTexture name="tall" x="0" y="0" width="132" height="300"/>
  <SubTexture name="wide" x="140" y="0" width="260" height="50"/>
  <SubTexture name="small" x="400" y="0" width="40" height="30"/>
  <SubTexture name="narrow_tall" x="450" y="0" width="100" height="290"/>
</TextureAtlas>
)");
    backend->load_tilesheet("blocks", blocks);
  }

  /// The window after copying a plain build of `map` at the current offsets: every cell blitted
  /// in order, with its tile's right edge at iso_x + cell_size and its bottom edge at
  /// iso_y + cell_size, onto a black image of w x h, copied unscaled to the top-left corner.
  Pixels plain_build(const Map& map, int w, int h, const std::string& sheet = "tiles") {
    const SurfacePtr surface(SDL_CreateRGBSurface(0, w, h, 32, 0, 0, 0, 0));
    EXPECT_TRUE(surface) << SDL_GetError();
    const durmalt::TileManager& tiles = backend->tile_managers.at(sheet);
    const int cs = backend->cell_size;
    for (std::size_t y = 0; y < map.size(); ++y) {
      for (std::size_t x = 0; x < map[y].size(); ++x) {
        if (!map[y][x].tile) continue;
        const auto rect = tiles.get_tile_rect(*map[y][x].tile);
        if (!rect) continue;
        const auto iso = backend->iso_transform(static_cast<int>(x), static_cast<int>(y));
        SDL_Rect src{rect->x, rect->y, rect->w, rect->h};
        SDL_Rect dst{iso.x + cs - rect->w, iso.y + cs - rect->h, rect->w, rect->h};
        SDL_BlitSurface(tiles.get_tilesheet_surface(), &src, surface.get(), &dst);
      }
    }
    const TexturePtr texture(SDL_CreateTextureFromSurface(renderer(), surface.get()));
    clear(kGrey);
    const SDL_Rect rect{0, 0, w, h};
    SDL_RenderCopy(renderer(), texture.get(), &rect, &rect);
    return Pixels(renderer());
  }

  /// The window after the backend's own build and copy.
  Pixels backend_build(const Map& map, const std::string& sheet = "tiles") {
    backend->create_background(map, sheet);
    clear(kGrey);
    backend->render_background();
    return Pixels(renderer());
  }

  /// The window after copying the background the backend has, without a new build.
  Pixels backend_build_again() {
    clear(kGrey);
    backend->render_background();
    return Pixels(renderer());
  }
  TempDir dir;
};

/// A rows x columns map that uses every tile of the demo's sheet in a pattern that does not
/// repeat along rows or columns; with `holes`, cells that have no tile or an unknown one are
/// among them.
Map patterned_map(int rows, int columns, const std::vector<std::string>& names, bool holes = true) {
  Map map(static_cast<std::size_t>(rows));
  for (int y = 0; y < rows; ++y) {
    auto& row = map[static_cast<std::size_t>(y)];
    row.resize(static_cast<std::size_t>(columns));
    for (int x = 0; x < columns; ++x) {
      const int kinds = static_cast<int>(names.size()) + (holes ? 2 : 0);
      const int pick = (x * 7 + y * 13 + x * y) % kinds;
      if (pick == static_cast<int>(names.size())) continue;  // no tile
      row[static_cast<std::size_t>(x)].tile = pick > static_cast<int>(names.size())
                                                  ? std::string("not_in_atlas")
                                                  : names[static_cast<std::size_t>(pick)];
    }
  }
  return map;
}

struct Offsets {
  const char* name;
  int dx;  // added to the starting view offsets (400, 200)
  int dy;
};

// The starting view, the scroll step each way, and views scrolled far enough that the map
// leaves the window partly or wholly, on every side.
const Offsets kScrolls[] = {
    {"start", 0, 0},
    {"right_10", 10, 0},
    {"left_10", -10, 0},
    {"down_10", 0, 10},
    {"up_10", 0, -10},
    {"left_up_330", -330, -170},
    {"right_down_250", 250, 250},
    {"left_1000", -1000, 0},
    {"up_1000", 0, -1000},
    {"right_1000", 1000, 0},
    {"down_1000", 0, 1000},
    {"left_up_1000", -1000, -1000},
    {"left_down_930", -930, 410},
};

TEST_F(BackgroundTest, DemoMapMatchesThePlainBuildInEveryScrolledView) {
  const Map map = durmalt::builtin_map();
  for (const Offsets& o : kScrolls) {
    SCOPED_TRACE(o.name);
    backend->view_offset_x = 400 + o.dx;
    backend->view_offset_y = 200 + o.dy;
    const Pixels ours = backend_build(map);
    EXPECT_EQ(backend->surface_width, 1867);
    EXPECT_EQ(backend->surface_height, 747);
    const Pixels plain = plain_build(map, 1867, 747);
    EXPECT_EQ(ours.differences(plain), 0u);
  }
  // The start view shows the map at all (a blank picture would also agree with itself).
  backend->view_offset_x = 400;
  backend->view_offset_y = 200;
  const Pixels start = backend_build(map);
  EXPECT_NE(start.at(400, 300), kBlackPx);
  EXPECT_EQ(start.at(0, 0), kBlackPx);
}

TEST_F(BackgroundTest, APatternedMapOfAllTilesMatchesThePlainBuild) {
  const auto& names = backend->tile_managers.at("tiles").get_tile_names();
  const Map map = patterned_map(8, 10, names);
  for (const Offsets& o : kScrolls) {
    SCOPED_TRACE(o.name);
    backend->view_offset_x = 400 + o.dx;
    backend->view_offset_y = 200 + o.dy;
    EXPECT_EQ(backend_build(map).differences(plain_build(map, 1867, 747)), 0u);
  }
}

TEST_F(BackgroundTest, TilesTallerAndWiderThanACellMatchThePlainBuild) {
  // Each tile alone over the whole map, then all of them mixed.
  const auto& names = backend->tile_managers.at("blocks").get_tile_names();
  std::vector<std::pair<std::string, Map>> maps;
  for (const std::string& name : names) {
    maps.emplace_back("all_" + name, Map(8, std::vector<MapCell>(10, MapCell{name, false, {}})));
  }
  maps.emplace_back("mixed", patterned_map(8, 10, names));
  for (const auto& [map_name, map] : maps) {
    for (const Offsets& o : kScrolls) {
      SCOPED_TRACE(map_name + " " + o.name);
      backend->view_offset_x = 400 + o.dx;
      backend->view_offset_y = 200 + o.dy;
      EXPECT_EQ(backend_build(map, "blocks").differences(plain_build(map, 1867, 747, "blocks")),
                0u);
    }
  }
}

TEST_F(BackgroundTest, ALoneTileShowsWhileAnyPartOfItIsInTheWindow) {
  // One tile at a corner of an empty map, scrolled across the window's right or bottom edge
  // pixel by pixel: the parts of wide and tall tiles beyond their cell must not be lost.
  struct Sweep {
    const char* name;
    int x, y;  // the cell
    const char* tile;
    bool across_right_edge;  // else across the bottom edge
  };
  const Sweep sweeps[] = {{"wide_at_right_corner", 9, 0, "wide", true},
                          {"tall_at_bottom_corner", 9, 7, "tall", false},
                          {"narrow_tall_at_right_corner", 9, 0, "narrow_tall", true}};
  const Map empty(8, std::vector<MapCell>(10));
  const Pixels black = plain_build(empty, 1867, 747);
  for (const Sweep& sweep : sweeps) {
    Map map = empty;
    map[sweep.y][sweep.x].tile = sweep.tile;
    int seen = 0;
    for (int step = -140; step <= 140; step += 7) {
      SCOPED_TRACE(std::string(sweep.name) + " step " + std::to_string(step));
      // Cell (9, 0) sits at iso_x = offset_x + 594, cell (9, 7) at iso_y = offset_y + 528.
      backend->view_offset_x = sweep.across_right_edge ? 800 - 594 + step : 0;
      backend->view_offset_y = sweep.across_right_edge ? 0 : 600 - 528 + step;
      const Pixels ours = backend_build(map, "blocks");
      const Pixels plain = plain_build(map, 1867, 747, "blocks");
      EXPECT_EQ(ours.differences(plain), 0u);
      seen += ours.differences(black) > 0;
    }
    EXPECT_GT(seen, 0) << sweep.name << " never showed";
  }
}

TEST_F(BackgroundTest, ASmallMapKeepsItsOwnSizeAndTheGreyAroundIt) {
  // 2 x 2 cells: round(264 * sqrt 2) = 373 by round(132 * sqrt 2) = 187, inside the window.
  const Map map = patterned_map(2, 2, backend->tile_managers.at("tiles").get_tile_names());
  backend->view_offset_x = 100;
  backend->view_offset_y = 20;
  const Pixels ours = backend_build(map);
  EXPECT_EQ(backend->background_width, 373);
  EXPECT_EQ(backend->background_height, 187);
  EXPECT_EQ(ours.differences(plain_build(map, 373, 187)), 0u);
  EXPECT_EQ(ours.at(373, 0), kGrey);
  EXPECT_EQ(ours.at(0, 187), kGrey);
  EXPECT_EQ(ours.at(372, 186), kBlackPx);
}

struct LargeView {
  const char* name;
  int rows;
  int columns;
  int offset_x;
  int offset_y;
  bool filled;  // whether tiles cover the whole window
};

// Maps far beyond the renderer's largest texture (a 1024 x 1024 map is 191147 x 95586 pixels):
// at the start view, and scrolled into the middle and to the far corners.
const LargeView kLarge[] = {
    {"300x300_start", 300, 300, 400, 200, false},
    {"300x300_middle", 300, 300, 400, -9500, true},
    {"1024x1024_start", 1024, 1024, 400, 200, false},
    {"1024x1024_middle", 1024, 1024, 400, -33000, true},
    {"1024x1024_right_corner", 1024, 1024, -67000, -33500, false},
    {"1024x1024_bottom_corner", 1024, 1024, 400, -67300, false},
};

TEST_F(BackgroundTest, LargeMapsRenderTheWindowsPartLikeThePlainBuild) {
  const auto& names = backend->tile_managers.at("tiles").get_tile_names();
  for (const LargeView& v : kLarge) {
    SCOPED_TRACE(v.name);
    const Map map = patterned_map(v.rows, v.columns, names, false);
    backend->view_offset_x = v.offset_x;
    backend->view_offset_y = v.offset_y;
    const Pixels ours = backend_build(map);
    ASSERT_TRUE(backend->background_texture) << SDL_GetError();
    int w = 0;
    int h = 0;
    SDL_QueryTexture(backend->background_texture.get(), nullptr, nullptr, &w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_GT(backend->surface_width, 800 * 50);

    // Every cell blitted, onto an image cut to the window: the plain build of what it shows.
    const Pixels plain = plain_build(map, 800, 600);
    EXPECT_EQ(ours.differences(plain), 0u);

    std::size_t black = 0;
    for (int y = 0; y < 600; ++y) {
      for (int x = 0; x < 800; ++x) black += ours.at(x, y) == kBlackPx;
    }
    EXPECT_LT(black, 800u * 600u * 9 / 10) << "the map is missing";
    if (v.filled) {
      EXPECT_LT(black, 800u * 600u / 5);
      for (const auto& [x, y] : {std::pair{0, 0}, {799, 0}, {0, 599}, {799, 599}}) {
        EXPECT_NE(ours.at(x, y), kBlackPx) << x << "," << y;
        EXPECT_NE(ours.at(x, y), kGrey) << x << "," << y;
      }
    }
  }
}

// A background wider than an int can say: 200 cells of 2^24 pixels are as wide as 25 million
// cells of 132. Its width is clamped to INT_MAX and the window's part is still made.
TEST_F(BackgroundTest, ABackgroundWiderThanAnIntIsClampedAndStillMade) {
  backend->cell_size = 1 << 24;
  Map map(1, std::vector<durmalt::MapCell>(200));
  for (durmalt::MapCell& cell : map[0]) cell.tile = "landscapeTiles_067";
  backend->create_background(map, "tiles");
  EXPECT_EQ(backend->surface_width, std::numeric_limits<int>::max());
  EXPECT_EQ(backend->surface_height, 11863283);  // round(2^23 * sqrt 2)
  ASSERT_TRUE(backend->background_texture);
  int w = 0;
  int h = 0;
  SDL_QueryTexture(backend->background_texture.get(), nullptr, nullptr, &w, &h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
}

// A fixed-size window that is enlarged after the background was made (a window manager may do
// that to any window): the background covers the new area as the whole background would,
// without a new create_background.
TEST_F(BackgroundTest, AWindowEnlargedAfterTheBuildIsCoveredAsByTheWholeBackground) {
  const Map map = durmalt::builtin_map();
  backend->create_background(map, "tiles");
  ASSERT_EQ(backend->background_width, 800);
  SDL_SetWindowSize(backend->window.get(), 1000, 700);
  ASSERT_TRUE(
      durmalt::testing::poll_until(std::chrono::seconds(2), std::chrono::milliseconds(5),
                                   [&] {
                                     backend->handle_events();
                                     return backend->view_size == std::pair<int, int>{1000, 700};
                                   }))
      << "the window was not enlarged";
  backend->present_renderer();  // the GL driver resizes its buffers when a frame is shown
  const Pixels ours = backend_build_again();
  ASSERT_EQ(ours.width(), 1000);
  ASSERT_EQ(ours.height(), 700);
  EXPECT_EQ(ours.differences(plain_build(map, 1867, 747)), 0u);
  int lit_beyond = 0;  // the map does reach beyond x 800 and y 600 at the starting view
  for (int y = 0; y < 700; ++y) {
    for (int x = 800; x < 1000; ++x)
      lit_beyond += ours.at(x, y) != kBlackPx && ours.at(x, y) != kGrey;
  }
  EXPECT_GT(lit_beyond, 10000);
}

// A sheet that was never loaded changes nothing: the background made before stays.
TEST_F(BackgroundTest, AnUnknownSheetKeepsTheBackgroundBuiltBefore) {
  const Pixels before = backend_build(durmalt::builtin_map());
  const Pixels after = backend_build(patterned_map(3, 4, {"landscapeTiles_067"}), "no_such_sheet");
  EXPECT_EQ(backend->surface_width, 1867);
  EXPECT_EQ(after.differences(before), 0u);
  EXPECT_NE(after.at(400, 300), kGrey);
}

}  // namespace
