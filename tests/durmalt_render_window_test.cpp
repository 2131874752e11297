// durmalt_render --opengl against its software drawing: the same picture, pixel for pixel, at
// several scales, including one larger than a texture part.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "pixel_buffer.h"
#include "sdl2_utils/image_drawing.h"
#include "tiled_fixtures.h"

namespace fs = std::filesystem;

namespace {

const std::string kProgram =
    std::string(DURMALT_BINARY_DIR) + "/tools/durmalt_render/durmalt_render";

/// The picture of the PNG file at `path`.
durmalt::PixelBuffer read_png(const std::string& path) {
  durmalt::PixelCanvas probe(1, 1);
  const auto [w, h] = probe.image_size(probe.load_image_file(path, std::nullopt));
  durmalt::PixelCanvas copy(w, h);
  const durmalt::ImageId id = copy.load_image_file(path, std::nullopt);
  copy.draw_image_rect(id, {0, 0, w, h}, {0, 0, static_cast<double>(w), static_cast<double>(h)}, {},
                       1);
  return copy.pixels();
}

TEST(DurmaltRenderOpenGL, DrawsWhatTheSoftwareDrawingDraws) {
  const fs::path dir =
      fs::temp_directory_path() / ("durmalt_render_gl_" + std::to_string(getpid()));
  fs::create_directories(dir);
  // Tiles with every pixel distinct, half of them see-through, flipped every way, on a map
  // with a tile offset and a layer at half opacity.
  durmalt::PixelBuffer tiles(24, 12);
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 24; ++x) {
      tiles.set(x, y,
                durmalt::Color{static_cast<std::uint8_t>(10 * x + 5),
                               static_cast<std::uint8_t>(20 * y + 5),
                               static_cast<std::uint8_t>(x < 12 ? 80 : 220),
                               static_cast<std::uint8_t>((x + y) % 2 ? 255 : 128)});
    }
  }
  durmalt::write_png(tiles, (dir / "tiles.png").string());
  std::ofstream(dir / "map.tmx") << R"(<?xml version="1.0" encoding="UTF-8"?>
<map version="1.10" orientation="isometric" width="4" height="3" tilewidth="8" tileheight="4">
 <tileset firstgid="1" name="t" tilewidth="12" tileheight="12" tilecount="2" columns="2">
  <tileoffset x="1" y="-2"/>
  <image source="tiles.png" width="24" height="12"/>
 </tileset>
 <layer id="1" name="a" width="4" height="3"><data encoding="csv">
1,2,2147483649,1073741826,
536870913,2684354562,1610612737,3758096386,
2,1,2,1</data></layer>
 <layer id="2" name="b" width="4" height="3" opacity="0.5" offsetx="3" offsety="1"><data encoding="csv">
0,1,0,2,
2,0,1,0,
0,2147483650,0,1</data></layer>
</map>
)";
  for (const char* scale : {"1", "0.5", "2", "0.75", "150"}) {
    const std::string map = (dir / "map.tmx").string();
    const std::string soft = (dir / "soft.png").string();
    const std::string gl = (dir / "gl.png").string();
    ASSERT_EQ(std::system((kProgram + " --scale " + scale + " " + map + " " + soft).c_str()), 0);
    ASSERT_EQ(std::system((kProgram + " --opengl --scale " + scale + " " + map + " " + gl).c_str()),
              0);
    const durmalt::PixelBuffer a = read_png(soft);
    const durmalt::PixelBuffer b = read_png(gl);
    ASSERT_EQ(a.width, b.width) << scale;
    ASSERT_EQ(a.height, b.height) << scale;
    std::size_t opaque = 0;
    std::size_t differing = 0;
    for (int y = 0; y < a.height; ++y) {
      for (int x = 0; x < a.width; ++x) {
        const durmalt::Color p = a.at(x, y);
        const durmalt::Color q = b.at(x, y);
        opaque += p.a != 0;
        // Compared as drawn over black, so that the colours of nearly transparent pixels (which
        // the GPU rounds differently) count by what they show. A level or two of rounding.
        const auto over_black = [](int c, int a) { return c * a / 255; };
        differing += std::abs(over_black(p.r, p.a) - over_black(q.r, q.a)) > 3 ||
                     std::abs(over_black(p.g, p.a) - over_black(q.g, q.a)) > 3 ||
                     std::abs(over_black(p.b, p.a) - over_black(q.b, q.a)) > 3 ||
                     std::abs(p.a - q.a) > 3;
      }
    }
    EXPECT_GT(opaque, static_cast<std::size_t>(a.width) * a.height / 4) << scale;
    // At 0.75 a pixel centre can fall within rounding of an edge or of a point between two
    // texels, where the GPU's float and the software's double may choose differently.
    const std::size_t allowed =
        std::string(scale) == "0.75" ? static_cast<std::size_t>(a.width) * a.height / 20 : 0;
    EXPECT_LE(differing, allowed) << "at scale " << scale;
  }
  fs::remove_all(dir);
}

TEST(DurmaltRenderOpenGL, BadTilesetImagesAreRefusedWithOneLineOfOurs) {
  const fs::path dir =
      fs::temp_directory_path() / ("durmalt_render_gl_bad_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string image = (dir / "bad.png").string();
  for (const tiled_fixtures::BadImage& row : tiled_fixtures::bad_images()) {
    std::ofstream(image, std::ios::binary) << row.bytes;
    for (const bool collection : {false, true}) {
      const std::string map = (dir / "map.tmx").string();
      std::ofstream(map) << tiled_fixtures::one_image_map("bad.png", collection);
      const std::string err = (dir / "stderr.txt").string();
      const int raw = std::system(
          (kProgram + " --opengl " + map + " " + (dir / "out.png").string() + " 2>" + err).c_str());
      std::ifstream in(err);
      const std::string text((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
      const std::string what = row.name + std::string(collection ? " as a tile's image" : "");
      EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1) << what;
      EXPECT_EQ(text.rfind(image + ": " + row.line, 0), 0u) << what << ": " << text;
      EXPECT_EQ(text.find('\n'), text.size() - 1) << what << ": not one line: " << text;
    }
  }
  fs::remove_all(dir);
}

TEST(DurmaltRenderOpenGL, SortedMapAndPickAsTheSoftwareDrawing) {
  const fs::path dir =
      fs::temp_directory_path() / ("durmalt_render_gl_sorted_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string map = std::string(DURMALT_SOURCE_DIR) + "/tests/maps/sorted.tmx";
  const std::string soft = (dir / "soft.png").string();
  const std::string gl = (dir / "gl.png").string();
  const std::string said = (dir / "said.txt").string();
  // The wall over the tower's foot, and the tower (the software drawing's picks are held to
  // their answers by durmalt_render_test).
  for (const char* pixel : {"90,34", "100,20"}) {
    const std::string pick = std::string(" --pick ") + pixel + " ";
    ASSERT_EQ(std::system((kProgram + pick + map + " " + soft + " > " + said).c_str()), 0);
    std::ifstream soft_said(said);
    const std::string soft_line((std::istreambuf_iterator<char>(soft_said)), {});
    ASSERT_EQ(std::system((kProgram + " --opengl" + pick + map + " " + gl + " > " + said).c_str()),
              0);
    std::ifstream gl_said(said);
    const std::string gl_line((std::istreambuf_iterator<char>(gl_said)), {});
    EXPECT_FALSE(soft_line.empty()) << pixel;
    EXPECT_EQ(gl_line, soft_line) << pixel;
  }
  // The sorted picture, pixel for pixel (the map's art is opaque or see-through in whole
  // blocks: a level or two of rounding where it is see-through).
  const durmalt::PixelBuffer a = read_png(soft);
  const durmalt::PixelBuffer b = read_png(gl);
  ASSERT_EQ(a.width, b.width);
  ASSERT_EQ(a.height, b.height);
  int most = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      const durmalt::Color p = a.at(x, y);
      const durmalt::Color q = b.at(x, y);
      most = std::max({most, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b),
                       std::abs(p.a - q.a)});
    }
  }
  EXPECT_LE(most, 3);
  EXPECT_NE(a.at(90, 34).a, 0);
  fs::remove_all(dir);
}

}  // namespace
