// SDL2Wrapper's sheets, background, tiles, sprites and cursor, read back from a real renderer.
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "errors.h"
#include "screen_placement.h"
#include "sdl2_test_support.h"

namespace {

using durmalt::CellPos;
using durmalt::Color;
using durmalt::ColorMod;
using durmalt::LoadError;
using durmalt::Map;
using durmalt::MapCell;
using namespace sdl2_test;

constexpr Color kYellow{255, 255, 0, 255};

// The tile sheet: "white" 100 x 50, "green" 60 x 40 and "blue" 100 x 50, side by side.
constexpr char kAtlas[] = R"(<TextureAtlas imagePath="sheet.png">
  <SubTexture name="white" x="0" y="0" width="100" height="50"/>
  <SubTexture name="green" x="100" y="0" width="60" height="40"/>
  <SubTexture name="blue" x="160" y="0" width="100" height="50"/>
</TextureAtlas>
)";

// The sprite sheet: three cell-sized frames, red, green and blue, left to right.
constexpr char kFrames[] = R"({"frames": [
  {"frame": {"x": 0, "y": 0, "w": 132, "h": 132}},
  {"frame": {"x": 132, "y": 0, "w": 132, "h": 132}},
  {"frame": {"x": 264, "y": 0, "w": 132, "h": 132}}
]})";

class SheetTest : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    // Every ".png" of the tile sheet's path and every ".json" of the frame list's path is
    // replaced, so the folders' names carry the suffixes too.
    tile_png = dir.file("t.png.d/sheet.png");
    write_png(
        tile_png, 260, 50,
        {{{0, 0, 100, 50}, kWhitePx}, {{100, 0, 60, 40}, kGreenPx}, {{160, 0, 100, 50}, kBluePx}});
    write_text(dir.file("t.xml.d/sheet.xml"), kAtlas);
    sprite_json = dir.file("s.json.d/knight.json");
    write_text(sprite_json, kFrames);
    write_png(dir.file("s.png.d/knight.png"), 396, 132,
              {{{0, 0, 132, 132}, kRedPx},
               {{132, 0, 132, 132}, kGreenPx},
               {{264, 0, 132, 132}, kBluePx}});
    backend->load_tilesheet("tiles", tile_png);
    backend->load_spritesheet("knight", sprite_json);
  }

  SDL_Texture* tile_texture() { return backend->tile_managers.at("tiles").get_tilesheet_texture(); }
  SDL_Texture* sprite_texture() {
    return backend->sprite_managers.at("knight").spritesheet_texture.get();
  }
  static ColorMod mod_of(SDL_Texture* texture) {
    ColorMod m{0, 0, 0};
    SDL_GetTextureColorMod(texture, &m.r, &m.g, &m.b);
    return m;
  }

  TempDir dir;
  std::string tile_png;
  std::string sprite_json;
};

MapCell tile(const char* name) { return MapCell{name, false, std::nullopt}; }

TEST_F(SheetTest, LoadSpriteAnswersTheAtlasRectangleOrNothing) {
  EXPECT_EQ(backend->load_sprite("tiles", "green"), (durmalt::Rect{100, 0, 60, 40}));
  EXPECT_EQ(backend->load_sprite("tiles", "purple"), std::nullopt);
  EXPECT_EQ(backend->load_sprite("nope", "green"), std::nullopt);
}

TEST_F(SheetTest, LoadErrorsNameTheFileAndKeepTheTables) {
  const std::string missing_png = dir.file("missing.png");
  try {
    backend->load_tilesheet("other", missing_png);
    FAIL() << "no LoadError";
  } catch (const LoadError& e) {
    EXPECT_EQ(e.path(), missing_png);
    EXPECT_EQ(std::string(e.what()), missing_png + ": no such file");
  }
  // The frame list's image is what is missing here, so the error names the image.
  const std::string json = dir.file("lonely.json");
  write_text(json, kFrames);
  try {
    backend->load_spritesheet("knight", json);
    FAIL() << "no LoadError";
  } catch (const LoadError& e) {
    EXPECT_EQ(e.path(), dir.file("lonely.png"));
  }
  // An image without its atlas: the atlas's own error comes through.
  const std::string bare_png = dir.file("bare.png");
  write_png(bare_png, 4, 4, {});
  try {
    backend->load_tilesheet("tiles", bare_png);
    FAIL() << "no LoadError";
  } catch (const LoadError& e) {
    EXPECT_EQ(e.path(), dir.file("bare.xml"));
  }
  EXPECT_EQ(backend->tile_managers.size(), 1u);
  EXPECT_EQ(backend->tile_managers.count("other"), 0u);
  EXPECT_EQ(backend->load_sprite("tiles", "green"), (durmalt::Rect{100, 0, 60, 40}));
  EXPECT_EQ(backend->sprite_managers.at("knight").frames_rect.size(), 3u);
}

// A PNG file that holds only its header: an image of w x h pixels, which nothing can decode.
std::string png_header_only(std::uint32_t w, std::uint32_t h) {
  std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (const std::uint32_t v : {w, h}) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((v >> shift) & 0xff);
  }
  return bytes + std::string("\x08\x06\0\0\0", 5) + std::string(4, '\0');
}

TEST_F(SheetTest, BrokenImagesGiveOneLineOfOursAndNothingElseOnStderr) {
  // A good sheet cut short: libpng has its own complaint about it.
  std::string good;
  {
    std::ifstream in(tile_png, std::ios::binary);
    good.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::string cut = dir.file("cut.png");
  write_text(dir.file("cut.xml"), kAtlas);
  std::ofstream(cut, std::ios::binary) << good.substr(0, good.size() / 2);
  // Far larger than any renderer takes: refused from the header, before any decoding.
  const std::string huge = dir.file("huge.png");
  write_text(dir.file("huge.xml"), kAtlas);
  std::ofstream(huge, std::ios::binary) << png_header_only(20000, 20000);
  SDL_RendererInfo info{};
  ASSERT_EQ(SDL_GetRendererInfo(renderer(), &info), 0);
  const std::string limit =
      std::to_string(info.max_texture_width) + " x " + std::to_string(info.max_texture_height);

  const struct {
    const char* name;
    std::string path;
    std::string message_start;
  } cases[] = {
      {"truncated", cut, cut + ": cannot load the image: "},
      {"20000 x 20000", huge,
       huge + ": the image is 20000 x 20000 pixels, larger than the renderer's limit of " + limit},
      {"a folder", std::filesystem::path(dir.file("folder.png/inner")).parent_path().string(), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ::testing::internal::CaptureStderr();
    try {
      backend->load_tilesheet("tiles", c.path);
      ADD_FAILURE() << "no LoadError";
    } catch (const LoadError& e) {
      const std::string expected =
          c.message_start.empty() ? c.path + ": not a regular file" : c.message_start;
      EXPECT_EQ(std::string(e.what()).substr(0, expected.size()), expected) << e.what();
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  }
  EXPECT_EQ(backend->load_sprite("tiles", "green"), (durmalt::Rect{100, 0, 60, 40}));
}

TEST_F(SheetTest, TilesAndFramesOutsideTheImageAreKeptWithOneWarningPerSheet) {
  const std::string png = dir.file("odd.png");
  write_png(png, 260, 50, {{{0, 0, 260, 50}, kWhitePx}});
  write_text(dir.file("odd.xml"), R"(<A>
  <SubTexture name="in" x="0" y="0" width="10" height="10"/>
  <SubTexture name="past" x="250" y="0" width="20" height="10"/>
  <SubTexture name="below" x="0" y="45" width="10" height="10"/>
</A>)");
  const std::string json = dir.file("odd.json");
  write_text(json, R"({"frames": [{"frame": {"x": 0, "y": 0, "w": 50, "h": 50}}]})");
  ::testing::internal::CaptureStderr();
  backend->load_tilesheet("odd", png);
  backend->load_spritesheet("odd", json);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            dir.file("odd.xml") +
                ": SubTexture 2 (\"past\"), 20 x 10 at (250, 0), reaches outside the sheet's 260 "
                "x 50 image, and so does 1 more tile; they draw in part or not at all\n" +
                json +
                ": the square of frames[0], 132 x 132 at (-41, -41), reaches outside the sheet's "
                "260 x 50 image; they draw in part or not at all\n");
  EXPECT_EQ(backend->load_sprite("odd", "past"), (durmalt::Rect{250, 0, 20, 10}));
  // The sheets that fit their images say nothing.
  ::testing::internal::CaptureStderr();
  backend->load_tilesheet("tiles", tile_png);
  backend->load_spritesheet("knight", sprite_json);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(SheetTest, EmptyTilesAndFramesDrawNothing) {
  // "upside" would show the white tile mirrored, were a negative height drawn.
  const std::string png = dir.file("empty.png");
  write_png(png, 100, 100, {{{0, 0, 100, 100}, kWhitePx}});
  write_text(dir.file("empty.xml"), R"(<A>
  <SubTexture name="flat" x="0" y="0" width="0" height="50"/>
  <SubTexture name="upside" x="0" y="50" width="100" height="-50"/>
  <SubTexture name="leftward" x="100" y="0" width="-100" height="50"/>
</A>)");
  const std::string json = dir.file("empty.json");
  write_text(json, R"({"frames": [{"frame": {"x": 0, "y": 0, "w": 0, "h": 100}},
                                   {"frame": {"x": 0, "y": 0, "w": 100, "h": 100}}]})");
  backend->load_tilesheet("empty", png);
  backend->load_spritesheet("empty", json);
  clear(kBlackPx);
  const Pixels black(renderer());
  for (const char* name : {"flat", "upside", "leftward"}) {
    backend->render_tile("empty", tile(name), 2, 1);
  }
  EXPECT_EQ(backend->render_sprite("empty", 10, 10, 0), 1);
  EXPECT_EQ(backend->render_sprite("empty", 10, 10, 2), 1);
  backend->create_background(Map(3, std::vector<MapCell>(3, tile("upside"))), "empty");
  backend->render_background();
  EXPECT_EQ(Pixels(renderer()).differences(black), 0u);
  // The frame that is not empty draws, at the same place.
  EXPECT_EQ(backend->render_sprite("empty", 10, 10, 1), 0);
  EXPECT_EQ(Pixels(renderer()).at(60, 60), kWhitePx);
}

TEST_F(SheetTest, ExtremeFramePointerAndTileSizeNeitherOverflowNorDraw) {
  // The largest frame number wraps from its index: 2147483647 is frame 1 of 3, next is 2.
  clear(kBlackPx);
  EXPECT_EQ(backend->render_sprite("knight", 0, 0, 2147483647), 2);
  EXPECT_EQ(Pixels(renderer()).at(60, 60), kGreenPx);

  clear(kBlackPx);
  const Pixels black(renderer());
  const struct {
    const char* name;
    durmalt::ScreenPos pointer;
  } pointers[] = {{"x at the int limit", {2147483647, 0}},
                  {"y at the int limit", {0, -2147483647 - 1}}};
  for (const auto& p : pointers) {
    SCOPED_TRACE(p.name);
    backend->cursor = p.pointer;
    EXPECT_EQ(backend->draw_cursor(), durmalt::pointer_cell(*backend, p.pointer));
  }
  EXPECT_EQ(Pixels(renderer()).differences(black), 0u);
  // The pointer far right gives a cell far right, not one wrapped round to the left.
  backend->cursor = {2147483647, 0};
  const CellPos far = backend->draw_cursor();
  EXPECT_GT(std::int64_t{far.x} - far.y, 30'000'000);

  // A tile almost 2^31 pixels high, drawn after the view has been scrolled up past its top.
  const std::string png = dir.file("tall.png");
  write_png(png, 8, 8, {{{0, 0, 8, 8}, kWhitePx}});
  write_text(dir.file("tall.xml"),
             R"(<A><SubTexture name="tall" x="0" y="0" width="8" height="2147483000"/></A>)");
  ::testing::internal::CaptureStderr();  // its warning: the tile reaches outside the image
  backend->load_tilesheet("tall", png);
  EXPECT_NE(::testing::internal::GetCapturedStderr(), "");
  backend->view_offset_y = -1000;
  backend->render_tile("tall", tile("tall"), 0, 0);
  EXPECT_EQ(Pixels(renderer()).differences(black), 0u);
}

// ---- the background ----

// Where blit_tile puts a tile: right edge at iso_x + 132, bottom edge at iso_y + 132.
struct Placed {
  const char* name;
  int x, y;  // cell
  const char* tile;
  Color color;
  int left, top, w, h;  // expected rectangle on the background at the default offsets
};
const Placed kPlaced[] = {
    {"cell_0_0_white", 0, 0, "white", kWhitePx, 432, 282, 100, 50},
    {"cell_1_0_blue_over_0_0", 1, 0, "blue", kBluePx, 498, 315, 100, 50},
    {"cell_3_1_green", 3, 1, "green", kGreenPx, 604, 424, 60, 40},
    {"cell_2_4_white", 2, 4, "white", kWhitePx, 300, 480, 100, 50},
    {"cell_0_7_green_left_of_origin", 0, 7, "green", kGreenPx, 10, 523, 60, 40},
};

Map sparse_map() {
  // 8 rows of 10 cells; cells whose tile is not in the atlas, or that have none, stay black.
  Map map(8, std::vector<MapCell>(10, tile("not_in_atlas")));
  map[5][5] = MapCell{};
  for (const Placed& p : kPlaced) map[p.y][p.x] = tile(p.tile);
  return map;
}

// What the background shows at (x, y) with the tiles shifted down by shift_y: the tile blitted
// last there (kPlaced is in blit order, rows first, then columns), or black.
Color expected_at(int x, int y, int shift_y) {
  Color color = kBlackPx;
  for (const Placed& p : kPlaced) {
    const int top = p.top + shift_y;
    if (x >= p.left && x < p.left + p.w && y >= top && y < top + p.h) color = p.color;
  }
  return color;
}

void expect_placed(const Pixels& px, int shift_y) {
  for (const Placed& p : kPlaced) {
    SCOPED_TRACE(p.name);
    const int top = p.top + shift_y;
    const int right = p.left + p.w - 1;
    const int bottom = top + p.h - 1;
    // The four corners, and the pixels just outside each edge.
    const durmalt::ScreenPos probes[] = {{p.left, top},       {right, top},       {p.left, bottom},
                                         {right, bottom},     {p.left - 1, top},  {p.left, top - 1},
                                         {right + 1, bottom}, {right, bottom + 1}};
    for (const auto& q : probes) {
      EXPECT_EQ(px.at(q.x, q.y), expected_at(q.x, q.y, shift_y)) << q.x << "," << q.y;
    }
    EXPECT_EQ(px.at(p.left, top), p.color);
  }
  // Cell (1, 0) was blitted after (0, 0) and covers its bottom-right corner.
  EXPECT_EQ(px.at(531, 331 + shift_y), kBluePx);
  EXPECT_EQ(px.at(497, 331 + shift_y), kWhitePx);
}

TEST_F(SheetTest, BackgroundOfAnEightByTenMapHoldsEachTileWhereBlitTilePutsIt) {
  backend->create_background(sparse_map(), "tiles");
  EXPECT_EQ(backend->surface_width, 1867);
  EXPECT_EQ(backend->surface_height, 747);
  ASSERT_TRUE(backend->background_texture);
  int w = 0;
  int h = 0;
  SDL_QueryTexture(backend->background_texture.get(), nullptr, nullptr, &w, &h);
  // Only the part that the 800 x 600 window shows is kept.
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);

  clear(kGrey);
  backend->render_background();
  const Pixels px(renderer());
  expect_placed(px, 0);
  // Opaque and larger than the window: black wherever no tile was blitted, up to the corners.
  EXPECT_EQ(px.at(0, 0), kBlackPx);
  EXPECT_EQ(px.at(799, 599), kBlackPx);
}

TEST_F(SheetTest, RebuiltBackgroundFollowsTheViewOffset) {
  backend->create_background(sparse_map(), "tiles");
  backend->view_offset_y += 10;
  backend->create_background(sparse_map(), "tiles");
  clear(kGrey);
  backend->render_background();
  const Pixels px(renderer());
  expect_placed(px, 10);
  EXPECT_EQ(px.at(432, 282), kBlackPx);  // the old top-left corner of cell (0, 0)
}

TEST_F(SheetTest, BackgroundEdgeCasesDrawNothing) {
  clear(kGrey);
  backend->render_background();  // before any background
  EXPECT_EQ(Pixels(renderer()).at(10, 10), kGrey);

  backend->create_background(sparse_map(), "tiles");
  backend->create_background(sparse_map(), "no such sheet");  // changes nothing
  EXPECT_EQ(backend->surface_width, 1867);
  ASSERT_TRUE(backend->background_texture);

  struct Case {
    const char* name;
    Map map;
  };
  const Case cases[] = {{"no_rows", Map{}}, {"empty_first_row", Map{{}, {tile("white")}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    backend->create_background(sparse_map(), "tiles");
    backend->create_background(c.map, "tiles");
    EXPECT_EQ(backend->surface_width, 0);
    EXPECT_FALSE(backend->background_texture);
    clear(kGrey);
    backend->render_background();
    EXPECT_EQ(Pixels(renderer()).at(10, 10), kGrey);
  }
}

TEST_F(SheetTest, TheFirstRowSetsTheWidthAndLongerRowsAreBlittedAllTheSame) {
  backend->view_offset_x = 0;
  backend->view_offset_y = 0;
  // One cell in the first row, three in the second: round(132 * 1 * sqrt 2) = 187 wide,
  // round(66 * 2 * sqrt 2) = 187 high.
  const Map map = {{tile("not_in_atlas")}, {MapCell{}, tile("green"), MapCell{}}};
  backend->create_background(map, "tiles");
  EXPECT_EQ(backend->surface_width, 187);
  EXPECT_EQ(backend->surface_height, 187);
  clear(kGrey);
  backend->render_background();
  const Pixels px(renderer());
  // Cell (1, 1): iso (0, 66); the 60 x 40 tile from (72, 158), cut off at the bottom edge.
  EXPECT_EQ(px.at(72, 158), kGreenPx);
  EXPECT_EQ(px.at(131, 186), kGreenPx);
  EXPECT_EQ(px.at(71, 158), kBlackPx);
  EXPECT_EQ(px.at(72, 187), kGrey);
  EXPECT_EQ(px.at(187, 10), kGrey);
}

// ---- single tiles ----

TEST_F(SheetTest, RenderTileDarkensByOcclusionAndPutsTheModulationBack) {
  struct Case {
    const char* name;
    std::optional<double> occlusion;
    std::uint8_t m;
  };
  const Case cases[] = {
      {"absent", std::nullopt, 255},
      {"zero", 0.0, 255},
      {"0.2", 0.2, 204},
      {"0.25", 0.25, 191},
      {"0.5", 0.5, 127},
      {"0.75", 0.75, 63},
      {"0.8_truncates_to_50", 0.8, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear(kBlackPx);
    // Cell (0, 0): left edge at iso_x 400, bottom edge at iso_y + 66 = 266.
    backend->render_tile("tiles", MapCell{"white", false, c.occlusion}, 0, 0);
    const Pixels px(renderer());
    const Color expected{c.m, c.m, c.m, 255};
    EXPECT_EQ(px.at(400, 216), expected);
    EXPECT_EQ(px.at(499, 265), expected);
    EXPECT_EQ(px.at(399, 216), kBlackPx);
    EXPECT_EQ(px.at(400, 215), kBlackPx);
    EXPECT_EQ(px.at(500, 265), kBlackPx);
    EXPECT_EQ(px.at(499, 266), kBlackPx);
    EXPECT_EQ(mod_of(tile_texture()), (ColorMod{255, 255, 255}));
  }
}

TEST_F(SheetTest, RenderTilePlacesBySizeAndSkipsWhatItCannotFind) {
  clear(kBlackPx);
  // Cell (2, 1): iso (466, 299); a 60 x 40 tile spans x 466..525 and y 325..364.
  backend->render_tile("tiles", tile("green"), 2, 1);
  backend->render_tile("tiles", tile("purple"), 0, 0);
  backend->render_tile("tiles", MapCell{}, 0, 0);
  backend->render_tile("no such sheet", tile("white"), 0, 0);
  const Pixels px(renderer());
  EXPECT_EQ(px.at(466, 325), kGreenPx);
  EXPECT_EQ(px.at(525, 364), kGreenPx);
  EXPECT_EQ(px.at(465, 325), kBlackPx);
  EXPECT_EQ(px.at(466, 365), kBlackPx);
  EXPECT_EQ(px.at(450, 240), kBlackPx);  // where cell (0, 0) would be
}

TEST_F(SheetTest, ApplyTextureColorModReturnsThePreviousModulation) {
  struct Case {
    const char* name;
    double occlusion;
    std::uint8_t m;
  };
  const Case cases[] = {{"0.8", 0.8, 50},
                        {"0.5", 0.5, 127},
                        {"0", 0.0, 255},
                        {"negative_clamps", -0.5, 255},
                        {"above_one_clamps", 1.5, 0},
                        {"nan_darkens_fully", std::nan(""), 0}};
  SDL_Texture* texture = tile_texture();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SDL_SetTextureColorMod(texture, 1, 2, 3);
    EXPECT_EQ(backend->apply_texture_color_mdod(texture, c.occlusion), (ColorMod{1, 2, 3}));
    EXPECT_EQ(mod_of(texture), (ColorMod{c.m, c.m, c.m}));
  }
}

// ---- sprites ----

TEST_F(SheetTest, RenderSpriteDrawsTheFrameAndReturnsTheNext) {
  struct Case {
    const char* name;
    int frame;
    Color color;
    int next;
  };
  const Case cases[] = {{"first", 0, kRedPx, 1},
                        {"middle", 1, kGreenPx, 2},
                        {"last_wraps_to_0", 2, kBluePx, 0},
                        {"beyond_count", 4, kGreenPx, 2},
                        {"negative", -1, kBluePx, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear(kBlackPx);
    EXPECT_EQ(backend->render_sprite("knight", 10, 20, c.frame), c.next);
    const Pixels px(renderer());
    EXPECT_EQ(px.at(10, 20), c.color);
    EXPECT_EQ(px.at(141, 151), c.color);
    EXPECT_EQ(px.at(142, 20), kBlackPx);
    EXPECT_EQ(px.at(10, 152), kBlackPx);
  }
  clear(kBlackPx);
  EXPECT_EQ(backend->render_sprite("no such sheet", 10, 20, 7, 0.5), 7);
  EXPECT_EQ(Pixels(renderer()).at(10, 20), kBlackPx);
}

TEST_F(SheetTest, RenderSpriteTouchesTheModulationOnlyWhenOccluded) {
  // A modulation set from outside shows which calls read or set it.
  SDL_SetTextureColorMod(sprite_texture(), 100, 100, 100);
  clear(kBlackPx);
  backend->render_sprite("knight", 0, 0, 0, 0.0);
  EXPECT_EQ(Pixels(renderer()).at(60, 60), (Color{100, 0, 0, 255}));
  EXPECT_EQ(mod_of(sprite_texture()), (ColorMod{100, 100, 100}));

  clear(kBlackPx);
  backend->render_sprite("knight", 0, 0, 0, 0.5);
  EXPECT_EQ(Pixels(renderer()).at(60, 60), (Color{127, 0, 0, 255}));
  EXPECT_EQ(mod_of(sprite_texture()), (ColorMod{100, 100, 100}));
}

TEST_F(SheetTest, ASheetLoadedUnderTheSameNameReplacesTheFirst) {
  const std::string json = dir.file("gold.json");
  write_text(json, R"({"frames": [{"frame": {"x": 0, "y": 0, "w": 132, "h": 132}}]})");
  write_png(dir.file("gold.png"), 132, 132, {{{0, 0, 132, 132}, kYellow}});
  backend->load_spritesheet("knight", json);
  EXPECT_EQ(backend->sprite_managers.size(), 1u);
  clear(kBlackPx);
  EXPECT_EQ(backend->render_sprite("knight", 0, 0, 0), 0);
  EXPECT_EQ(Pixels(renderer()).at(60, 60), kYellow);
}

// ---- the cursor ----

TEST_F(SheetTest, DrawCursorOutlinesTheCellUnderThePointer) {
  struct Case {
    const char* name;
    durmalt::ScreenPos pointer;
    CellPos cell;
    std::vector<durmalt::ScreenPos> red;
    std::vector<durmalt::ScreenPos> not_red;
  };
  const Case cases[] = {
      {"centre_of_window",
       {400, 300},
       {0, 1},
       {{334, 299}, {400, 332}, {466, 299}, {400, 266}},
       {{400, 299}, {333, 299}, {467, 299}, {400, 333}, {400, 265}}},
      // Floor division: a truncating one would give (-7, 0).
      {"window_origin", {0, 0}, {-8, 0}, {{4, 2}}, {{5, 2}, {100, 100}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear(kBlackPx);
    backend->cursor = c.pointer;
    EXPECT_EQ(backend->draw_cursor(), c.cell);
    const Pixels px(renderer());
    for (const auto& p : c.red) EXPECT_EQ(px.at(p.x, p.y), kRedPx) << p.x << "," << p.y;
    for (const auto& p : c.not_red) EXPECT_NE(px.at(p.x, p.y), kRedPx) << p.x << "," << p.y;
  }
}

}  // namespace
