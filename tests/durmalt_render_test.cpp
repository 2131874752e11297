// durmalt_render, run as a program on small maps of our own: the picture's size and pixels, the
// layer and animation options, and its error lines and exit statuses.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>

#include "child_process.h"
#include "pixel_buffer.h"
#include "poll_until.h"
#include "scene/map_renderer.h"
#include "scratch_folder.h"
#include "sdl2_utils/image_drawing.h"
#include "tiled/tiled_map.h"
#include "tiled_fixtures.h"

namespace fs = std::filesystem;
using durmalt::Color;
using durmalt::PixelBuffer;

namespace {

// Path of the built program under DURMALT_BINARY_DIR. run() puts it at the front of a shell
// command line, so it must hold no character the shell would split or expand.
const std::string kProgram =
    std::string(DURMALT_BINARY_DIR) + "/tools/durmalt_render/durmalt_render";

/// Pixel (x, y) of test tile t (8 x 8): its colour tells the tile and the place.
Color tile_pixel(int t, int x, int y) {
  // Red is 16x + 8 and green is 28y + 8, so x from 0 to 7 gives red 8 to 120 and y from 0 to 7
  // gives green 8 to 204. Blue is 100 for tile 0 and 200 for any other tile, and alpha is 255. So
  // each (tile, x, y) has its own colour and one pixel shows which source pixel landed there. For
  // example, tile_pixel(0, 0, 4) is {8, 120, 100, 255}.
  return Color{static_cast<std::uint8_t>(16 * x + 8), static_cast<std::uint8_t>(28 * y + 8),
               static_cast<std::uint8_t>(t == 0 ? 100 : 200), 255};
}

// Result of one run of the program. Both outputs are read back in full from the files the shell
// redirected them into.
struct Outcome {
  // The exit code when the program exited normally. It stays -1 when the wait status reports no
  // normal exit.
  int status = -1;
  std::string err;
  std::string out;  ///< standard output
};

// Each test starts from a fresh scratch folder holding tiles.png and map.tmx. Tests add their own
// files to it with write(), run the program on paths from file(), and read the pictures back with
// picture().
class DurmaltRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = durmalt::testing::fresh_scratch_folder("durmalt_render");
    // Two 8 x 8 tiles side by side. x / 8 picks the tile and x % 8 picks the column inside it, so
    // column 9 is tile 1's column 1.
    PixelBuffer tiles(16, 8);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 16; ++x) tiles.set(x, y, tile_pixel(x / 8, x % 8, y));
    }
    // The image is written before the map. The map names it as "tiles.png", relative to the map's
    // own folder.
    durmalt::write_png(tiles, (dir / "tiles.png").string());
    // A 2 x 2 map of 8 x 4 cells: a visible layer with tile 0 on cell (0, 0) (tile 1 after
    // 100 ms), a hidden layer with tile 1 on cell (1, 0).
    write("map.tmx", R"(<?xml version="1.0" encoding="UTF-8"?>
<map version="1.10" orientation="isometric" width="2" height="2" tilewidth="8" tileheight="4">
 <tileset firstgid="1" name="t" tilewidth="8" tileheight="8" tilecount="2" columns="2">
  <image source="tiles.png" width="16" height="8"/>
  <tile id="0"><animation><frame tileid="0" duration="100"/><frame tileid="1" duration="100"/></animation></tile>
 </tileset>
 <layer id="1" name="ground" width="2" height="2"><data encoding="csv">1,0,0,0</data></layer>
 <layer id="2" name="secret" width="2" height="2" visible="0"><data encoding="csv">0,2,0,0</data></layer>
</map>
)");
  }
  // Removes the folder and every file the test wrote into it, pictures and redirected outputs
  // included.
  void TearDown() override { fs::remove_all(dir); }

  void write(const std::string& name, const std::string& text) {
    // The temporary stream is closed at the end of the statement, so the whole text is on disk
    // before the next run. An existing file of that name is replaced.
    std::ofstream(dir / name) << text;
  }

  // The arguments are spliced into the shell line unquoted. A test that needs a name with spaces
  // or odd bytes quotes it itself, as the escape test does with single quotes.
  Outcome run(const std::string& args) {
    const std::string err = (dir / "stderr.txt").string();
    const std::string out = (dir / "stdout.txt").string();
    // Both outputs go to files in the folder, and each run overwrites them. On POSIX, std::system
    // returns a wait status, which is decoded below.
    const int raw = std::system((kProgram + " " + args + " 2>" + err + " >" + out).c_str());
    Outcome r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    // Reads a whole file into a string. A file that cannot be opened yields an empty string.
    const auto slurp = [](const std::string& path) {
      std::ifstream in(path);
      std::stringstream text;
      text << in.rdbuf();
      return text.str();
    };
    r.err = slurp(err);
    r.out = slurp(out);
    return r;
  }

  /// The picture written at `name`, read back through the in-memory canvas.
  PixelBuffer picture(const std::string& name) {
    // The picture's size is only known once it is loaded. So it is loaded once into a 1 x 1 canvas
    // to learn w and h, then again into a w x h canvas.
    const std::string path = (dir / name).string();
    durmalt::PixelCanvas reader(1, 1);
    const durmalt::ImageId id = reader.load_image_file(path, std::nullopt);
    const auto [w, h] = reader.image_size(id);
    // Drawing the whole image onto a canvas of its own size, from source rectangle to an equal
    // destination rectangle, leaves pixels() holding the file's pixels one for one.
    durmalt::PixelCanvas copy(w, h);
    const durmalt::ImageId again = copy.load_image_file(path, std::nullopt);
    copy.draw_image_rect(again, {0, 0, w, h},
                         {0, 0, static_cast<double>(w), static_cast<double>(h)}, {}, 1);
    return copy.pixels();
  }

  // Absolute path of a name in the scratch folder. file("") gives the folder followed by a
  // separator, which the escape test uses as a prefix.
  std::string file(const std::string& name) const { return (dir / name).string(); }

  fs::path dir;
};

// The 2 x 2 map of 8 x 4 cells spans (2 + 2) * 8 / 2 = 16 by (2 + 2) * 4 / 2 = 8 pixels. Only
// ground's tile 0 on cell (0, 0) is drawn. The hidden layer is left out, and the animation is
// still on its first frame.
TEST_F(DurmaltRenderTest, DrawsTheMapFramedByItsDiamondsTransparentElsewhere) {
  const Outcome r = run(file("map.tmx") + " " + file("out.png"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The tile covers x 4..11 and y -4..3. So picture (4, 0) is tile pixel (0, 4) and (11, 3) is
  // tile pixel (7, 7). (3, 0) lies left of it and (4, 4) lies below it, so both stay transparent.
  const PixelBuffer p = picture("out.png");
  ASSERT_EQ(p.width, 16);
  ASSERT_EQ(p.height, 8);
  // The tall tile stands on cell (0, 0)'s bottom-left corner (4, 4): its top half is cut off.
  EXPECT_EQ(p.at(4, 0), tile_pixel(0, 0, 4));
  EXPECT_EQ(p.at(11, 3), tile_pixel(0, 7, 7));
  EXPECT_EQ(p.at(3, 0), (Color{0, 0, 0, 0}));
  EXPECT_EQ(p.at(4, 4), (Color{0, 0, 0, 0}));
}

// Each row runs the program with its options on map.tmx, then checks the picture's size and one
// pixel.
TEST_F(DurmaltRenderTest, ScaleLayersAndAnimationTimeAsAsked) {
  struct Row {
    const char* name;
    std::string options;
    int w, h;
    int x, y;      // a pixel to look at
    Color colour;  // what it must be
  };
  const Color none{0, 0, 0, 0};
  // Scale 0.5 makes the picture 8 x 4. Pixel (3, 1) has its centre at (3.5, 1.5), which is (7, 3)
  // on the map and (3, 7) in the tile. That lands exactly on a border between tile pixels, and the
  // expected colour is tile pixel (2, 6), the earlier one. The animation rows hold that a frame
  // lasts until the end of its 100 ms, inclusive: 100 shows frame 0, 101 to 200 show frame 1, and
  // 201 is frame 0 of the next 200 ms round. The hidden layer's tile 1 on cell (1, 0) covers x
  // 8..15 and y -2..5, so (14, 5) is its pixel (6, 7).
  const Row rows[] = {
      {"twice as large", "--scale 2", 32, 16, 8, 0, tile_pixel(0, 0, 4)},
      {"half as large: a centre between two pixels takes the first", "--scale 0.5", 8, 4, 3, 1,
       tile_pixel(0, 2, 6)},
      // --size fits the 16 x 8 grid into N x N and never enlarges it; it overrides --scale.
      {"--size 8: half as large", "--size 8", 8, 4, 3, 1, tile_pixel(0, 2, 6)},
      {"--size after --scale overrides it", "--scale 2 --size 8", 8, 4, 3, 1, tile_pixel(0, 2, 6)},
      {"--size larger than the map keeps scale 1", "--size 500", 16, 8, 4, 0, tile_pixel(0, 0, 4)},
      {"the animation's second frame after 100 ms", "--advance-animations 150", 16, 8, 4, 0,
       tile_pixel(1, 0, 4)},
      {"the first frame still at the end of its 100 ms, as Tiled shows it",
       "--advance-animations 100", 16, 8, 4, 0, tile_pixel(0, 0, 4)},
      {"the second frame 1 ms later", "--advance-animations 101", 16, 8, 4, 0, tile_pixel(1, 0, 4)},
      {"the second frame at the end of the round", "--advance-animations 200", 16, 8, 4, 0,
       tile_pixel(1, 0, 4)},
      {"the first frame 1 ms into the next round", "--advance-animations 201", 16, 8, 4, 0,
       tile_pixel(0, 0, 4)},
      {"a hidden layer stays hidden", "", 16, 8, 14, 5, none},
      {"--ignore-visibility draws it", "--ignore-visibility", 16, 8, 14, 5, tile_pixel(1, 6, 7)},
      {"--hide-layer", "--hide-layer ground", 16, 8, 4, 0, none},
      {"--show-layer draws only the layers named", "--ignore-visibility --show-layer secret", 16, 8,
       4, 0, none},
      {"--show-layer with the layer named",
       "--ignore-visibility --show-layer secret --show-layer ground", 16, 8, 4, 0,
       tile_pixel(0, 0, 4)},
  };
  // Every run writes to the same out.png, so each row reads the picture before the next row
  // overwrites it.
  for (const Row& row : rows) {
    const Outcome r = run(row.options + " " + file("map.tmx") + " " + file("out.png"));
    ASSERT_EQ(r.status, 0) << row.name << ": " << r.err;
    const PixelBuffer p = picture("out.png");
    EXPECT_EQ(p.width, row.w) << row.name;
    EXPECT_EQ(p.height, row.h) << row.name;
    // The pixel is checked only when the size is right, so a wrong size fails once and at() is
    // never asked for a pixel outside the picture.
    if (p.width == row.w && p.height == row.h) {
      EXPECT_EQ(p.at(row.x, row.y), row.colour) << row.name;
    }
  }
}

// 150 x 150 cells of 8 x 4 give a 1200 x 600 picture, 720000 pixels. The program's output is
// compared pixel for pixel with one MapRenderer drawing into a single canvas, so any seam between
// bands fails the test.
TEST_F(DurmaltRenderTest, APictureLargerThanABandIsTheWholeMapDrawnAtOnce) {
  // 150 x 150 cells of 8 x 4: 1200 x 600 pixels, drawn and written in several bands.
  constexpr int kSide = 150;
  std::string cells;
  // Cell (x, y) is empty when (3x + y) % 5 == 0. Otherwise it takes gid 1 or 2 by the parity of x
  // + y: (1, 0) gets 2 and (2, 0) gets 1. The layer's opacity of 0.6 makes the tiles blend.
  for (int i = 0; i < kSide * kSide; ++i) {
    const int x = i % kSide;
    const int y = i / kSide;
    // A comma goes before every value except the first.
    cells += (i ? "," : "") + std::to_string((x * 3 + y) % 5 == 0 ? 0 : 1 + (x + y) % 2);
  }
  write("big.tmx",
        R"(<?xml version="1.0" encoding="UTF-8"?>
<map version="1.10" orientation="isometric" width=")" +
            std::to_string(kSide) + R"(" height=")" + std::to_string(kSide) +
            R"(" tilewidth="8" tileheight="4">
 <tileset firstgid="1" name="t" tilewidth="8" tileheight="8" tilecount="2" columns="2">
  <image source="tiles.png" width="16" height="8"/>
 </tileset>
 <layer id="1" name="ground" width=")" +
            std::to_string(kSide) + R"(" height=")" + std::to_string(kSide) +
            R"(" opacity="0.6"><data encoding="csv">)" + cells + R"(</data></layer>
</map>
)");
  // The map is loaded in this process to get its bounds, which give the reference canvas's size
  // and the view's top-left corner.
  const durmalt::tiled::TiledMap map = durmalt::tiled::load_tiled_map(dir / "big.tmx");
  const durmalt::tiled::MapBounds b = durmalt::tiled::map_bounds(map);
  // std::to_string writes the scale with six decimals, e.g. "0.700000", on the command line. The
  // reference canvas is floor(bounds x scale) in each direction.
  for (const double scale : {1.0, 0.7}) {
    const Outcome r =
        run("--scale " + std::to_string(scale) + " " + file("big.tmx") + " " + file("big.png"));
    ASSERT_EQ(r.status, 0) << r.err;
    const PixelBuffer p = picture("big.png");
    // The same map drawn whole into one canvas in this process.
    durmalt::PixelCanvas whole(static_cast<int>(std::floor((b.right - b.left) * scale)),
                               static_cast<int>(std::floor((b.bottom - b.top) * scale)));
    durmalt::tiled::MapRenderer renderer(map, whole);
    renderer.draw(durmalt::tiled::MapView{{b.left, b.top}, scale, 0});
    ASSERT_EQ(p.width, whole.pixels().width) << scale;
    ASSERT_EQ(p.height, whole.pixels().height) << scale;
    // 1 << 18 is 262144 pixels. The picture must be larger than that, which the message calls one
    // band, so more than one band is drawn.
    ASSERT_GT(p.width * p.height, 1 << 18) << "no larger than one band";
    // Differences are counted rather than asserted pixel by pixel, so a mismatch gives one failure
    // line per scale.
    std::size_t differing = 0;
    for (int y = 0; y < p.height; ++y) {
      for (int x = 0; x < p.width; ++x) differing += !(p.at(x, y) == whole.pixels().at(x, y));
    }
    EXPECT_EQ(differing, 0u) << "at scale " << scale;
  }
}

TEST_F(DurmaltRenderTest, BadCommandLinesExitTwoAndBadFilesOneWithOneLine) {
  // Offsets of 1e308 push the map's bounds beyond the range of any integer. The error line must
  // then print the size as a floating-point number, e.g. "1e+308".
  write("far.tmx",
        R"(<map orientation="isometric" width="1" height="1" tilewidth="8" tileheight="4">
 <objectgroup name="o" offsetx="1e308" offsety="1e308"/></map>)");
  struct Row {
    const char* name;
    std::string args;
    int status;
    std::string starts;
  };
  // Bad command lines exit with 2 and bad files with 1, each with a single line on stderr that
  // starts as the row says. Files "a" and "b" do not exist: those rows expect the option error, so
  // options are checked before any file is read. --scale 1e-320 and --scale 0.05 both leave less
  // than one pixel: 8 x 0.05 = 0.4 rows. --pick 16,0 on the 16-pixel-wide map lies one past the
  // last column.
  const Row rows[] = {
      {"no files", "", 2, "durmalt_render: needs a map file and an image file (0 given)"},
      {"one file", file("map.tmx"), 2, "durmalt_render: needs a map file and an image file"},
      {"zero scale", "--scale 0 a b", 2, "durmalt_render: --scale needs a positive number"},
      {"scale without a number", "--scale", 2, "durmalt_render: --scale needs a scale"},
      {"zero size", "--size 0 a b", 2,
       "durmalt_render: --size needs a whole number of pixels > 0, not \"0\""},
      {"fractional size", "--size 10.5 a b", 2, "durmalt_render: --size needs a whole number"},
      {"size without a number", "--size", 2, "durmalt_render: --size needs a size after it"},
      {"negative time", "--advance-animations -5 a b", 2,
       "durmalt_render: --advance-animations needs a whole number"},
      {"unknown option", "--smooth a b", 2, "durmalt_render: unknown option \"--smooth\""},
      {"missing map", file("none.tmx") + " " + file("out.png"), 1, file("none.tmx") + ": "},
      {"unwritable image", file("map.tmx") + " " + file("no/such/folder/out.png"), 1,
       file("no/such/folder/out.png") + ": cannot write the picture"},
      {"picture too large", "--scale 1e9 " + file("map.tmx") + " " + file("out.png"), 1,
       file("map.tmx") + ": the picture would be"},
      // Sizes beyond every integer are printed without converting them (undefined).
      {"picture beyond every integer", file("far.tmx") + " " + file("out.png"), 1,
       file("far.tmx") + ": the picture would be 1e+308 x "},
      {"picture empty", "--scale 1e-320 " + file("map.tmx") + " " + file("out.png"), 1,
       file("map.tmx") + ": the picture would be empty at scale 1e-320\n"},
      {"picture less than a pixel high", "--scale 0.05 " + file("map.tmx") + " " + file("out.png"),
       1, file("map.tmx") + ": the picture would be empty at scale 0.05\n"},
      {"pick without a pixel", "--pick", 2, "durmalt_render: --pick needs a pixel X,Y after it"},
      {"pick without a comma", "--pick 12 a b", 2,
       "durmalt_render: --pick needs a pixel X,Y of whole numbers >= 0, not \"12\""},
      {"pick of a negative pixel", "--pick -1,2 a b", 2, "durmalt_render: --pick needs a pixel"},
      {"pick of a fraction", "--pick 1.5,2 a b", 2, "durmalt_render: --pick needs a pixel"},
      {"pick of three numbers", "--pick 1,2,3 a b", 2, "durmalt_render: --pick needs a pixel"},
      {"pick of half a pixel", "--pick 3, a b", 2, "durmalt_render: --pick needs a pixel"},
      {"pick outside the picture", "--pick 16,0 " + file("map.tmx") + " " + file("out.png"), 2,
       "durmalt_render: --pick 16,0 lies outside the 16 x 8 picture"},
  };
  for (const Row& row : rows) {
    const Outcome r = run(row.args);
    EXPECT_EQ(r.status, row.status) << row.name << ": " << r.err;
    // rfind(starts, 0) == 0 means the text begins with starts.
    EXPECT_EQ(r.err.rfind(row.starts, 0), 0u) << row.name << ": " << r.err;
    // The first newline must be the last character, so the message is exactly one line.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << row.name << ": not one line: " << r.err;
  }
  // Appending a stray "<" after the closing tag makes the copy malformed XML.
  fs::copy_file(dir / "map.tmx", dir / "broken.tmx");
  std::ofstream(dir / "broken.tmx", std::ios::app) << "<";
  // The tileset names an image, gone.png, that is never written.
  write("missing_image.tmx",
        R"(<map orientation="isometric" width="1" height="1" tilewidth="8" tileheight="4">
 <tileset firstgid="1" name="t" tilewidth="8" tileheight="8" tilecount="1" columns="1">
  <image source="gone.png" width="8" height="8"/></tileset></map>)");
  for (const char* map : {"broken.tmx", "missing_image.tmx"}) {
    const Outcome r = run(file(map) + " " + file("out.png"));
    EXPECT_EQ(r.status, 1) << map;
    EXPECT_EQ(r.err.rfind(file(map) + ": ", 0), 0u) << r.err;
  }
}

// A name with terminal commands or bytes that are not UTF-8, given on the command line or named
// inside a map, reaches the terminal escaped: nothing in the line is a control character.
TEST_F(DurmaltRenderTest, NamesWithControlCharactersArePrintedEscaped) {
  // A normal string literal, so the escape bytes and the 0x07 byte are written into the file as
  // they are. The tileset source with those bytes names no existing file.
  write("escape.tmx",
        "<map orientation=\"isometric\" width=\"1\" height=\"1\" tilewidth=\"8\" "
        "tileheight=\"4\">\n <tileset firstgid=\"1\" source=\"\x1b[31mred\x1b]0;t\x07.tsx\"/>\n"
        "</map>\n");
  write("c1.tmj", R"({"orientation": "isometric", "width": 1, "height": 1, "tilewidth": 8,
 "tileheight": 4, "tilesets": [{"firstgid": 1, "name": "t", "tilewidth": 8, "tileheight": 8,
 "image": "\u009b2J\u0007.png", "imagewidth": 8, "imageheight": 8}]})");
  // Each row holds the arguments and the one line that stderr must equal exactly. The third row
  // quotes the path for the shell because the name holds an ESC byte and 0xFF.
  const struct {
    std::string args;
    std::string line;
  } rows[] = {
      {file("escape.tmx") + " " + file("out.png"),
       file("escape.tmx") + ": tileset \"\\x1b[31mred\\x1b]0;t\\x07.tsx\": file \"" + file("") +
           "\\x1b[31mred\\x1b]0;t\\x07.tsx\" not found\n"},
      {file("c1.tmj") + " " + file("out.png"), file("c1.tmj") + ": tileset \"t\": image \"" +
                                                   file("") +
                                                   "\\xc2\\x9b2J\\x07.png\" not found\n"},
      {"'" + file("\x1b[2J\xff.tmx") + "' " + file("out.png"),
       file("") + "\\x1b[2J\\xff.tmx: no such file\n"},
  };
  for (const auto& row : rows) {
    const Outcome r = run(row.args);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, row.line);
    // The cast keeps bytes of 0x80 and above from counting as negative chars below 0x20. So only
    // the final newline may count.
    EXPECT_EQ(std::count_if(r.err.begin(), r.err.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x20; }),
              1)
        << "only the line's end is a control character: " << r.err;
  }
}

// tiled_fixtures::bad_images() supplies each row's bytes, name and expected message.
TEST_F(DurmaltRenderTest, BadTilesetImagesAreRefusedWithOneLineOfOurs) {
  // Each image as a tileset's image and as an image collection's tile (durmalt_render_window_test
  // runs the rows with --opengl).
  for (const tiled_fixtures::BadImage& row : tiled_fixtures::bad_images()) {
    // Overwriting bad.png for each row means both maps below load this row's bytes.
    write("bad.png", row.bytes);
    // The bool picks whether the image is the tileset's single image (false) or the one tile of an
    // image collection (true).
    write("set.tmx", tiled_fixtures::one_image_map("bad.png", false));
    write("tile.tmx", tiled_fixtures::one_image_map("bad.png", true));
    for (const char* map : {"set.tmx", "tile.tmx"}) {
      const Outcome r = run(file(map) + " " + file("out.png"));
      const std::string what = row.name + std::string(" in ") + map;
      EXPECT_EQ(r.status, 1) << what;
      // The line must name the image file, not the map, followed by the row's message.
      EXPECT_EQ(r.err.rfind(file("bad.png") + ": " + row.line, 0), 0u) << what << ": " << r.err;
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << what << ": not one line: " << r.err;
    }
  }
}

TEST_F(DurmaltRenderTest, ATilesetWithoutImageSizeOrCountDrawsAsWithThem) {
  // Two 8 x 8 tiles at a margin of 2 with spacing 1 in a 19 x 10 image (no margin at the right
  // and bottom, as Tiled cuts it).
  PixelBuffer image(19, 10);
  // Tile t starts at x = 2 + 9t: tile 0 covers 2..9 and tile 1 covers 11..18. So the image is 2 +
  // 8 + 1 + 8 = 19 wide and 2 + 8 = 10 high, with no margin on the right or bottom.
  for (int t = 0; t < 2; ++t) {
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) image.set(2 + 9 * t + x, 2 + y, tile_pixel(t, x, y));
    }
  }
  durmalt::write_png(image, file("spaced.png"));
  // gids 1, 2, 2, 1 put tile 0 on cells (0, 0) and (1, 1), and tile 1 on the other two cells.
  const std::string full_tmx = R"(<map orientation="isometric" width="2" height="2"
 tilewidth="8" tileheight="4"><tileset firstgid="1" name="t" tilewidth="8" tileheight="8"
 margin="2" spacing="1" tilecount="2" columns="2"><image source="spaced.png" width="19"
 height="10"/></tileset><layer id="1" name="g" width="2" height="2"><data encoding="csv">
1,2,2,1</data></layer></map>)";
  const std::string full_tmj = R"({"orientation": "isometric", "width": 2, "height": 2,
 "tilewidth": 8, "tileheight": 4, "tilesets": [{"firstgid": 1, "name": "t", "tilewidth": 8,
 "tileheight": 8, "margin": 2, "spacing": 1, "tilecount": 2, "columns": 2,
 "image": "spaced.png", "imagewidth": 19, "imageheight": 10}], "layers": [{"type": "tilelayer",
 "id": 1, "name": "g", "width": 2, "height": 2, "data": [1, 2, 2, 1]}]})";
  // Each part is erased at its first occurrence. Every part listed occurs exactly once, e.g. "\n
  // height=\"10\"" because height starts the raw string's next line.
  const auto without = [](std::string text, std::initializer_list<const char*> parts) {
    for (const std::string part : parts) text.erase(text.find(part), part.size());
    return text;
  };
  write("full.tmx", full_tmx);
  write("full.tmj", full_tmj);
  // The old files keep margin and spacing but drop the image size, tile count and columns. Those
  // must then be worked out from the image itself.
  write("old.tmx", without(full_tmx, {R"( width="19")", "\n height=\"10\"", R"( tilecount="2")",
                                      R"( columns="2")"}));
  write("old.tmj", without(full_tmj, {R"(, "imagewidth": 19, "imageheight": 10)",
                                      R"( "tilecount": 2, "columns": 2,)"}));
  // full.tmx, with every attribute given, is the reference picture for the other three files.
  ASSERT_EQ(run(file("full.tmx") + " " + file("full.png")).status, 0);
  const PixelBuffer expected = picture("full.png");
  ASSERT_EQ(expected.width, 16);
  ASSERT_EQ(expected.height, 8);
  // Both tiles are drawn (tile_pixel's blue tells them): neither blank nor one tile twice.
  int of_tile[2] = {0, 0};
  // Opaque pixels are sorted by blue, 100 or 200. More than 10 of each shows both tiles were cut
  // from their own places.
  for (int y = 0; y < expected.height; ++y) {
    for (int x = 0; x < expected.width; ++x) {
      const Color c = expected.at(x, y);
      if (c.a == 255) ++of_tile[c.b == 100 ? 0 : 1];
    }
  }
  EXPECT_GT(of_tile[0], 10);
  EXPECT_GT(of_tile[1], 10);
  // Each of the three files must give exactly the reference picture's bytes.
  for (const char* map : {"full.tmj", "old.tmx", "old.tmj"}) {
    const Outcome r = run(file(map) + " " + file("out.png"));
    ASSERT_EQ(r.status, 0) << map << ": " << r.err;
    const PixelBuffer p = picture("out.png");
    ASSERT_EQ(p.width, expected.width) << map;
    ASSERT_EQ(p.height, expected.height) << map;
    EXPECT_EQ(p.rgba, expected.rgba) << map;
  }
}

// Maps kept in the source tree under tests/maps. They are read from there, not copied.
const std::string kSortedMap = std::string(DURMALT_SOURCE_DIR) + "/tests/maps/sorted.tmx";
const std::string kTurnedMap = std::string(DURMALT_SOURCE_DIR) + "/tests/maps/turned.tmx";

// The copy lives in the scratch folder, so its relative tileset paths are made absolute. Its
// layers named "sorted" are renamed so nothing marks them any longer.
TEST_F(DurmaltRenderTest, SortedLayersAreDrawnInDepthOrderOthersInTiledsOrder) {
  // The same map without its "sorted" properties is drawn in Tiled's order (which the parity
  // tests hold equal to Tiled's picture): the tower standing behind the wall is drawn over it.
  std::ifstream in(kSortedMap);
  std::stringstream text;
  text << in.rdbuf();
  std::string unsorted = text.str();
  const std::string maps = std::string(DURMALT_SOURCE_DIR) + "/tests/maps/";
  // from.substr(8, size - 9) strips the 8 characters of `source="` and the closing quote.
  // `source="tiles.tsx"` (18 characters) gives "tiles.tsx".
  for (const std::string from : {"source=\"tiles.tsx\"", "source=\"sets/props.tsx\""}) {
    unsorted.replace(unsorted.find(from), from.size(),
                     "source=\"" + maps + from.substr(8, from.size() - 9) + "\"");
  }
  // Replaces every occurrence. The loop ends because "name=\"other\"" does not contain the
  // searched text.
  for (std::size_t at; (at = unsorted.find("name=\"sorted\"")) != std::string::npos;) {
    unsorted.replace(at, 13, "name=\"other\"");
  }
  write("unsorted.tmx", unsorted);
  // Three pictures: the map as it is, the map with layer "things" hidden, and the renamed copy.
  ASSERT_EQ(run(kSortedMap + " " + file("sorted.png")).status, 0);
  ASSERT_EQ(run("--hide-layer things " + kSortedMap + " " + file("no_things.png")).status, 0);
  ASSERT_EQ(run(file("unsorted.tmx") + " " + file("unsorted.png")).status, 0);
  const PixelBuffer sorted = picture("sorted.png");
  const PixelBuffer no_things = picture("no_things.png");
  const PixelBuffer tiled_order = picture("unsorted.png");
  ASSERT_EQ(sorted.width, 192);
  ASSERT_EQ(sorted.height, 96);
  ASSERT_EQ(tiled_order.width, 192);
  // Where the wall's top and the tower's foot overlap, the wall in front is drawn over it.
  for (const auto& [x, y] : {std::pair{90, 34}, std::pair{100, 36}, std::pair{86, 30}}) {
    // At these points the sorted picture matches the one without "things", so the wall covers the
    // tower there. The copy differs there, having drawn the tower over the wall.
    EXPECT_EQ(sorted.at(x, y), no_things.at(x, y)) << x << ", " << y;
    EXPECT_NE(sorted.at(x, y), tiled_order.at(x, y)) << x << ", " << y;
  }
  // The pictures differ only there, within the tower's picture (x 82..113, y 0..43).
  int differ = 0;
  // Every differing pixel must lie in x 82..113 and y 0..43. More than 100 must differ, so the
  // check is not passed by an empty difference.
  for (int y = 0; y < sorted.height; ++y) {
    for (int x = 0; x < sorted.width; ++x) {
      if (sorted.at(x, y) == tiled_order.at(x, y)) continue;
      ++differ;
      EXPECT_TRUE(x >= 82 && x < 114 && y < 44) << x << ", " << y;
    }
  }
  // Guards against the two pictures being equal, in which case the box check above would hold
  // trivially.
  EXPECT_GT(differ, 100);
}

// Each row's stdout must be just the picked line and a newline.
TEST_F(DurmaltRenderTest, PickPrintsWhatIsAtThePixelAsTheLastLine) {
  struct Row {
    const char* name;
    std::string args;
    std::string line;
  };
  const std::string sorted_map = " " + kSortedMap + " " + file("out.png");
  const std::string plain_map = " " + file("map.tmx") + " " + file("out.png");
  const std::string turned_map = " " + kTurnedMap + " " + file("out.png");
  const std::string stagger_map = " " + std::string(DURMALT_SOURCE_DIR) +
                                  "/tests/maps/stagger_columns_odd.tmx " + file("out.png");
  // The rows expect "tile", a layer name and a cell when a tile is hit; "object" and a number for
  // an object; and a name and a cell otherwise, negative off the map. The pixel is given in the
  // output picture: (90, 34) at scale 1 is (180, 68) at scale 2 and (45, 17) at scale 0.5, all the
  // same answer.
  const Row rows[] = {
      {"the wall over the tower's foot", "--pick 90,34" + sorted_map, "tile walls 3 3"},
      {"the same pixel at scale 2", "--scale 2 --pick 180,68" + sorted_map, "tile walls 3 3"},
      {"the same pixel at scale 0.5", "--scale 0.5 --pick 45,17" + sorted_map, "tile walls 3 3"},
      {"the tower above the wall", "--pick 100,20" + sorted_map, "object 3"},
      {"the tree in front of the wall", "--pick 96,40" + sorted_map, "object 4"},
      {"the ground", "--pick 60,50" + sorted_map, "tile ground 2 4"},
      {"the layer above all", "--pick 96,90" + sorted_map, "tile above 5 5"},
      {"the ground left of the map", "--pick 2,2" + sorted_map, "ground -3 3"},
      {"the ground right of the map", "--pick 170,90" + sorted_map, "ground 7 3"},
      {"a map without sorted layers", "--pick 8,1" + plain_map, "tile ground 0 0"},
      {"a hidden layer's cell", "--pick 13,4" + plain_map, "ground 1 0"},
      {"the hidden layer shown", "--ignore-visibility --pick 13,4" + plain_map, "tile secret 1 0"},
      // A block turned a quarter clockwise about its foot (182, 40 in the picture): found where
      // it turned to, not where it stood unturned.
      {"a turned object where it turned to", "--pick 205,50" + turned_map, "object 2"},
      {"the same at scale 2", "--scale 2 --pick 390,60" + turned_map, "object 2"},
      {"where it stood unturned", "--pick 170,15" + turned_map, "ground 2 -1"},
      // Staggered columns, the odd ones shifted: cells as Tiled numbers them. Cell (3, 2)'s
      // diamond has its middle at (64, 48); the picture's corner lies on the diamond up-left of
      // cell (0, 0), the shifted column -1's row -1.
      {"a staggered map's cell", "--show-layer ground --pick 64,48" + stagger_map,
       "tile ground 3 2"},
      {"a staggered map's cell at scale 2",
       "--scale 2 --show-layer ground --pick 128,96" + stagger_map, "tile ground 3 2"},
      {"off a staggered map", "--pick 0,0" + stagger_map, "ground -1 -1"},
  };
  // Every pick run exits with 0; the pick itself does not change the status.
  for (const Row& row : rows) {
    const Outcome r = run(row.args);
    EXPECT_EQ(r.status, 0) << row.name << ": " << r.err;
    EXPECT_EQ(r.out, row.line + "\n") << row.name;
  }
  // Without --pick, nothing is printed.
  EXPECT_EQ(run(kSortedMap + " " + file("out.png")).out, "");
}

}  // namespace

namespace {

// --watch: the picture is drawn again after each save of the map or its image; a broken save is
// one line on stderr and leaves the last picture. The program goes on until it is ended.
TEST_F(DurmaltRenderTest, WatchDrawsThePictureAgainOnEverySave) {
  using namespace std::chrono_literals;
  // --watch keeps the program running in the scratch folder until the ChildProcess ends it. Each
  // picture it writes adds a "wrote <path>" line to stdout.
  durmalt::testing::ChildProcess program(kProgram, {"--watch", file("map.tmx"), file("out.png")},
                                         dir.string());
  // Counts the "wrote out.png" lines so far. Each one marks one finished picture.
  const auto pictures = [&] {
    int n = 0;
    const std::string line = "wrote " + file("out.png") + "\n";
    for (auto at = program.out_text().find(line); at != std::string::npos;
         at = program.out_text().find(line, at + 1)) {
      ++n;
    }
    return n;
  };
  // Polls every 10 ms for up to 20 s. It stops early once the program has exited, then returns
  // whether the condition holds.
  const auto wait_for = [&](const std::function<bool()>& done) {
    durmalt::testing::poll_until(20s, 10ms, [&] {
      // A wait of zero time notices an exit without blocking, so running() can turn false and the
      // polling stop.
      program.wait_exit(0ms);
      return done() || !program.running();
    });
    return done();
  };
  // The text is written to a side file and then renamed over the target. So the program never
  // reads a half-written file.
  const auto save = [&](const std::string& name, const std::string& text) {
    write(name + ".saving", text);
    fs::rename(dir / (name + ".saving"), dir / name);
  };
  std::string map;
  {
    // The original map text, kept for editing into later saves.
    std::ifstream in(dir / "map.tmx");
    map.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Watch mode draws once at start, with ground showing tile 0.
  ASSERT_TRUE(wait_for([&] { return pictures() == 1; })) << program.err_text();
  EXPECT_EQ(picture("out.png").at(4, 0), tile_pixel(0, 0, 4));

  std::string second = map;
  // gid 2 is tile 1, which has no animation, so (4, 0) becomes tile 1's pixel (0, 4).
  second.replace(second.find("1,0,0,0"), 7, "2,0,0,0");
  save("map.tmx", second);
  ASSERT_TRUE(wait_for([&] { return pictures() == 2; })) << program.err_text();
  EXPECT_EQ(picture("out.png").at(4, 0), tile_pixel(1, 0, 4));

  // Half the text is malformed XML. It must give one error line, no new "wrote" line, and leave
  // the second picture on disk.
  save("map.tmx", second.substr(0, second.size() / 2));
  ASSERT_TRUE(wait_for([&] { return !program.err_text().empty(); }));
  EXPECT_EQ(program.err_text().rfind(file("map.tmx") + ": not well-formed XML", 0), 0u)
      << program.err_text();
  EXPECT_EQ(program.err_text().find('\n'), program.err_text().size() - 1) << program.err_text();
  EXPECT_EQ(pictures(), 2);
  EXPECT_EQ(picture("out.png").at(4, 0), tile_pixel(1, 0, 4)) << "the last picture was lost";

  // The map whole again, then its image saved with its two tiles swapped.
  save("map.tmx", second);
  // Restoring the map gives the third picture, and the next save of tiles.png alone gives the
  // fourth.
  ASSERT_TRUE(wait_for([&] { return pictures() == 3; })) << program.err_text();
  // Each tile's pixels now carry the other tile's colours: the left half gets tile_pixel(1, ...)
  // and the right half gets tile_pixel(0, ...).
  PixelBuffer swapped(16, 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x) swapped.set(x, y, tile_pixel(1 - x / 8, x % 8, y));
  }
  durmalt::write_png(swapped, file("tiles.saving.png"));
  fs::rename(dir / "tiles.saving.png", dir / "tiles.png");
  ASSERT_TRUE(wait_for([&] { return pictures() == 4; })) << program.err_text();
  // Cell (0, 0) still shows gid 2, the image's right half, which now holds tile_pixel(0, ...).
  EXPECT_EQ(picture("out.png").at(4, 0), tile_pixel(0, 0, 4));
  EXPECT_TRUE(program.running());
  // After the saves the program still runs, and no "out.png.drawing" file remains in the folder.
  EXPECT_FALSE(fs::exists(dir / "out.png.drawing"));
}

}  // namespace
