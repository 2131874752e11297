// Files made to hurt the Tiled loader (compression bombs, huge sizes, devices, entities, deep
// nesting, ...), each run through the library and through durmalt_render and walkabout as
// programs, with their time and address space limited: a file is refused with LoadError and one
// line on stderr naming it, or drawn as the plain map it stands for; never a crash, a hang or an
// allocation beyond the limit.
//
// A new kind of file is one more row of kRows: its name, what writes it, and the message (or
// nothing, for a file that must be drawn).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "errors.h"
#include "pixel_buffer.h"
#include "sdl2_utils/image_drawing.h"
#include "tiled/tiled_map.h"
#include "tiled_fixtures.h"

namespace {

namespace fs = std::filesystem;
using durmalt::Color;
using durmalt::PixelBuffer;
using durmalt::testing::ChildProcess;

const std::string kRender =
    std::string(DURMALT_BINARY_DIR) + "/tools/durmalt_render/durmalt_render";
const std::string kWalkabout = std::string(DURMALT_BINARY_DIR) + "/examples/walkabout/walkabout";

/// What each program may take: a file that needs more is refused long before.
constexpr auto kTimeLimit = std::chrono::seconds(20);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' shadow memory is reserved address space far beyond any such limit.
const std::optional<std::size_t> kAddressSpace;
#else
const std::optional<std::size_t> kAddressSpace = std::size_t{2000} << 20;
#endif

/// Pixel (x, y) of the test tile (8 x 8): its colour tells the place.
Color tile_pixel(int x, int y) {
  return Color{static_cast<std::uint8_t>(16 * x + 8), static_cast<std::uint8_t>(28 * y + 8), 100,
               255};
}

/// The tileset of every map: one 8 x 8 tile, tiles.png.
const std::string kTileset = R"(<tileset firstgid="1" name="t" tilewidth="8" tileheight="8" )"
                             R"(tilecount="1" columns="1"><image source="tiles.png" width="8" )"
                             R"(height="8"/></tileset>)";

/// A TMX map of width x height cells of 8 x 4 with `tileset`, `inside` at the start of the map
/// element and one tile layer of `data` (a <data> element).
std::string tmx(const std::string& data, int width = 2, int height = 2,
                const std::string& inside = "", const std::string& tileset = kTileset) {
  const std::string w = std::to_string(width);
  const std::string h = std::to_string(height);
  return R"(<map version="1.10" orientation="isometric" width=")" + w + R"(" height=")" + h +
         R"(" tilewidth="8" tileheight="4">)" + inside + tileset +
         R"(<layer id="1" name="ground" width=")" + w + R"(" height=")" + h + R"(">)" + data +
         "</layer></map>\n";
}

/// The plain map the drawn rows stand for: tile 1 on cell (0, 0) of 2 x 2 cells.
std::string plain_map(const std::string& inside = "") {
  return tmx(R"(<data encoding="csv">1,0,0,0</data>)", 2, 2, inside);
}

std::string repeated(const std::string& text, std::size_t times) {
  std::string out;
  out.reserve(text.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

/// The plain map with its tile layer inside `depth` nested groups.
std::string nested_groups(int depth) {
  std::string map = plain_map();
  const std::size_t layer = map.find("<layer");
  const std::size_t end = map.find("</layer>") + 8;
  map.insert(end, repeated("</group>", static_cast<std::size_t>(depth)));
  map.insert(layer, repeated("<group>", static_cast<std::size_t>(depth)));
  return map;
}

/// `raw` as a <data> element in base64 compressed by `compression` ("zlib", "gzip", "zstd").
std::string compressed_data(const std::string& raw, const std::string& compression) {
  using durmalt::tiled::detail::Compression;
  const Compression how = compression == "zlib"   ? Compression::Zlib
                          : compression == "gzip" ? Compression::Gzip
                                                  : Compression::Zstd;
  return R"(<data encoding="base64" compression=")" + compression + R"(">)" +
         tiled_fixtures::base64(tiled_fixtures::compressed(raw, how)) + "</data>";
}

/// A TMJ map of width x height cells with `member` added to it and no layers.
std::string tmj(const std::string& width, const std::string& height,
                const std::string& member = "") {
  return R"({"type":"map","orientation":"isometric","width":)" + width + R"(,"height":)" + height +
         R"(,"tilewidth":8,"tileheight":4,"infinite":false,"layers":[],"tilesets":[])" + member +
         "}";
}

/// The folder a row writes its files into.
struct Folder {
  fs::path dir;
  /// Writes `text` as <dir>/name; its path.
  fs::path file(const std::string& name, const std::string& text) const {
    const fs::path path = dir / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
};

/// One hostile file.
struct Row {
  const char* name;
  /// Writes the map (and what it names) into the folder; returns the map's path.
  std::function<fs::path(const Folder&)> make;
  /// What the one line says after the file's name; empty for a file that is drawn, as the
  /// plain map (plain_map()) it stands for.
  std::string message;
  /// The file the line names, when not the map (an external tileset, an image): relative to
  /// the row's folder, or absolute.
  std::string named = "";
  /// For a file that the library loads: what else must hold of the map loaded.
  std::function<void(const durmalt::tiled::TiledMap&)> check = nullptr;
  /// Refused only when drawn (a tileset image): the library loads the map, durmalt_render
  /// refuses it; walkabout, which would need a window to draw it, is not run.
  bool when_drawn = false;
};

const std::vector<Row>& rows() {
  using T = const Folder&;
  static const std::vector<Row> kRows = [] {
    std::vector<Row> rows = {
        // --- compression bombs and sizes
        {"a zlib bomb: 64 MiB of zeros for 4 cells",
         [](T t) {
           return t.file("bomb.tmx", tmx(compressed_data(std::string(64 << 20, '\0'), "zlib")));
         },
         "tile layer \"ground\": data decompresses to more than the 4 cells the layer needs"},
        {"a zstd bomb",
         [](T t) {
           return t.file("bomb.tmx", tmx(compressed_data(std::string(64 << 20, '\0'), "zstd")));
         },
         "tile layer \"ground\": data decompresses to more than the 4 cells the layer needs"},
        {"gzip data cut short",
         [](T t) {
           std::string cut = tiled_fixtures::deflate_bytes(std::string(16, '\0'), true);
           cut.resize(cut.size() - 6);
           return t.file("cut.tmx", tmx(R"(<data encoding="base64" compression="gzip">)" +
                                        tiled_fixtures::base64(cut) + "</data>"));
         },
         "tile layer \"ground\": compressed data ends early"},
        {"10^8 x 10^8 cells in 400 bytes",
         [](T t) {
           return t.file("huge.tmx", tmx(R"(<data encoding="csv">1</data>)", 100000000, 100000000));
         },
         "map: 10000000000000000 cells are more than the 67108864 a layer may have"},
        {"10^8 x 10^8 cells in a TMJ",
         [](T t) { return t.file("huge.tmj", tmj("100000000", "100000000")); },
         "map: 10000000000000000 cells are more than the 67108864 a layer may have"},
        {"a width of 1e308 in a TMJ", [](T t) { return t.file("wide.tmj", tmj("1e308", "1")); },
         "map: \"width\" is not an integer"},
        {"a NaN tile width",
         [](T t) {
           std::string map = plain_map();
           map.replace(map.find("tilewidth=\"8\""), 13, "tilewidth=\"nan\"");
           return t.file("nan.tmx", map);
         },
         "map: \"tilewidth\" is not an integer: \"nan\""},
        {"a tile count of 2 * 10^9",
         [](T t) {
           std::string set = kTileset;
           set.replace(set.find("tilecount=\"1\""), 13, "tilecount=\"2000000000\"");
           return t.file("count.tmx", tmx(R"(<data encoding="csv">1,0,0,0</data>)", 2, 2, "", set));
         },
         "tileset \"t\": tile count 2000000000 is too large"},
        {"a map file of 300 MiB (sparse)",
         [](T t) {
           const fs::path path = t.file("large.tmx", plain_map());
           fs::resize_file(path, std::uintmax_t{300} << 20);
           return path;
         },
         "the file is 314572800 bytes, more than the limit of 268435456"},
        // --- GIDs
        {"a GID beyond every tileset, every flag bit set",
         [](T t) {
           return t.file("gid.tmx", tmx(R"(<data encoding="csv">4294967295,0,0,0</data>)"));
         },
         "tile layer \"ground\": cell (0, 0): GID 268435455 is beyond every tileset (the last tile "
         "is GID 1)"},
        // --- files that are no files
        {"the map is a FIFO",
         [](T t) {
           const fs::path path = t.dir / "fifo.tmx";
           EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
           return path;
         },
         "not a regular file"},
        {"the map is a link to a device",
         [](T t) {
           const fs::path path = t.dir / "zero.tmx";
           fs::create_symlink("/dev/zero", path);
           return path;
         },
         "not a regular file"},
        {"an external tileset that is a device",
         [](T t) {
           return t.file("dev.tmx", tmx(R"(<data encoding="csv">1,0,0,0</data>)", 2, 2, "",
                                        R"(<tileset firstgid="1" source="/dev/zero"/>)"));
         },
         "not a regular file", "/dev/zero"},
        {"a tileset image that is a FIFO",
         [](T t) {
           EXPECT_EQ(mkfifo((t.dir / "fifo.png").c_str(), 0600), 0);
           std::string set = kTileset;
           set.replace(set.find("tiles.png"), 9, "fifo.png");
           return t.file("image.tmx", tmx(R"(<data encoding="csv">1,0,0,0</data>)", 2, 2, "", set));
         },
         "/fifo.png\" is not a regular file"},
        {"a map naming itself as its external tileset",
         [](T t) {
           return t.file("self.tmx", tmx(R"(<data encoding="csv">1,0,0,0</data>)", 2, 2, "",
                                         R"(<tileset firstgid="1" source="self.tmx"/>)"));
         },
         "not a TSX tileset (the root element is \"map\", not \"tileset\")"},
        {"an empty file", [](T t) { return t.file("empty.tmx", ""); },
         "neither a TMX (XML) nor a TMJ (JSON) map"},
        {"binary bytes", [](T t) { return t.file("binary.tmx", std::string("\0\x01\xff<{", 5)); },
         "neither a TMX (XML) nor a TMJ (JSON) map"},
        {"a first GID of 0",
         [](T t) {
           std::string set = kTileset;
           set.replace(set.find("firstgid=\"1\""), 12, "firstgid=\"0\"");
           return t.file("zero.tmx", tmx(R"(<data encoding="csv">1,0,0,0</data>)", 2, 2, "", set));
         },
         "tileset \"t\": \"firstgid\" is not a GID from 1 to 268435455: \"0\""},
        {"a tile id of 2 * 10^9",
         [](T t) {
           std::string set = kTileset;
           set.insert(set.find("</tileset>"), R"(<tile id="2000000000"/>)");
           return t.file("id.tmx", tmx(R"(<data encoding="csv">1,0,0,0</data>)", 2, 2, "", set));
         },
         "tileset \"t\": tile id 2000000000 is out of range"},
        {"an animation frame naming a tile the tileset lacks",
         [](T t) {
           std::string set = kTileset;
           set.insert(set.find("</tileset>"), R"(<tile id="0"><animation><frame tileid="5" )"
                                              R"(duration="100"/></animation></tile>)");
           return t.file("anim.tmx", tmx(R"(<data encoding="csv">1,0,0,0</data>)", 2, 2, "", set));
         },
         "tileset \"t\": tile 0: animation frame 1 names tile 5, which the tileset does not have"},
        {"a TMJ tileset whose first GID is 0",
         [](T t) {
           return t.file("zero.tmj",
                         R"({"type":"map","orientation":"isometric","width":1,"height":1,)"
                         R"("tilewidth":8,"tileheight":4,"infinite":false,"layers":[],)"
                         R"("tilesets":[{"firstgid":0,"name":"t","tilewidth":8,"tileheight":8,)"
                         R"("tilecount":1,"columns":1,"image":"tiles.png","imagewidth":8,)"
                         R"("imageheight":8}]})");
         },
         "tileset \"t\": \"firstgid\" is not a GID from 1 to 268435455: \"0\""},
        // --- names that must not reach the terminal as they are
        {"a map whose name holds an escape sequence",
         [](T t) { return t.file("red\x1b[31m.tmx", ""); },
         "neither a TMX (XML) nor a TMJ (JSON) map"},
        {"a map whose name is not UTF-8", [](T t) { return t.file("bad\xff\xfe.tmx", ""); },
         "neither a TMX (XML) nor a TMJ (JSON) map"},
        // --- nesting
        {"10^6 nested groups",
         [](T t) {
           return t.file("groups.tmx",
                         R"(<map orientation="isometric" width="1" height="1" tilewidth="8" )"
                         R"(tileheight="4">)" +
                             repeated("<group>", 1000000) + repeated("</group>", 1000000) +
                             "</map>");
         },
         "group: groups nested more than 64 deep"},
        {"65 nested groups", [](T t) { return t.file("groups65.tmx", nested_groups(65)); },
         "group: groups nested more than 64 deep"},
        {"a TMJ member nested 10^6 deep",
         [](T t) {
           return t.file(
               "deep.tmj",
               tmj("1", "1", R"(,"x":)" + repeated("[", 1000000) + repeated("]", 1000000)));
         },
         "JSON nested more than 512 deep"},
        {"a string property's value nested 10^6 deep",
         [](T t) {
           return t.file("deep_property.tmj",
                         tmj("1", "1",
                             R"(,"properties":[{"name":"p","type":"string","value":)" +
                                 repeated("[", 1000000) + repeated("]", 1000000) + "}]"));
         },
         "JSON nested more than 512 deep"},
        // --- drawn as the plain map
        {"64 nested groups", [](T t) { return t.file("groups64.tmx", nested_groups(64)); }, ""},
        {"billion laughs: entities are not expanded",
         [](T t) {
           return t.file("laughs.tmx",
                         R"(<?xml version="1.0"?><!DOCTYPE map [<!ENTITY a "aaaaaaaaaa">)" +
                             std::string(R"(<!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">)") +
                             R"(<!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">)" +
                             R"(<!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;">]>)" +
                             plain_map(R"(<properties><property name="p" value="&d;"/>)"
                                       R"(</properties>)"));
         },
         "", "",
         [](const durmalt::tiled::TiledMap& map) {
           const auto value = durmalt::tiled::string_property(map.properties, "p");
           EXPECT_LT(value.value_or("").size(), 100u) << "an entity was expanded";
         }},
        {"an external entity is not read",
         [](T t) {
           const fs::path secret = t.file("secret.txt", "the secret");
           return t.file("entity.tmx",
                         R"(<?xml version="1.0"?><!DOCTYPE map [<!ENTITY x SYSTEM ")" +
                             secret.string() + R"(">]>)" +
                             plain_map(R"(<properties><property name="p" )"
                                       R"(value="&x;"/></properties>)"));
         },
         "", "",
         [](const durmalt::tiled::TiledMap& map) {
           const auto value = durmalt::tiled::string_property(map.properties, "p");
           EXPECT_EQ(value.value_or("").find("secret"), std::string::npos) << *value;
         }},
        {"an external tileset of 10^6 nested unknown elements",
         [](T t) {
           std::string set = kTileset;
           set.erase(0, set.find(" name="));
           set = "<tileset" + set;
           set.insert(set.find("</tileset>"), repeated("<x>", 1000000) + repeated("</x>", 1000000));
           t.file("deep.tsx", set);
           return t.file("deep.tmx", tmx(R"(<data encoding="csv">1,0,0,0</data>)", 2, 2, "",
                                         R"(<tileset firstgid="1" source="deep.tsx"/>)"));
         },
         ""},
        {"20,000 tilesets",
         [](T t) {
           std::string sets;
           for (int i = 0; i < 20000; ++i) {
             std::string set = kTileset;
             set.replace(set.find("firstgid=\"1\""), 12,
                         "firstgid=\"" + std::to_string(i + 1) + "\"");
             sets += set;
           }
           return t.file("sets.tmx", tmx(R"(<data encoding="csv">1,0,0,0</data>)", 2, 2, "", sets));
         },
         ""},
        {"200,000 map properties",
         [](T t) {
           return t.file(
               "props.tmx",
               plain_map("<properties>" + repeated(R"(<property name="p" value="v"/>)", 200000) +
                         "</properties>"));
         },
         ""},
        {"carriage returns between the elements",
         [](T t) {
           std::string map = plain_map();
           for (auto at = map.find("><"); at != std::string::npos; at = map.find("><", at + 3)) {
             map.insert(at + 1, "\r\n");
           }
           return t.file("crlf.tmx", map);
         },
         ""},
        {"a tileset without tile count, columns and image size (older Tiled files)",
         [](T t) {
           std::string set = kTileset;
           for (const char* attribute :
                {R"( tilecount="1")", R"( columns="1")", R"( width="8")", R"( height="8")"}) {
             set.erase(set.find(attribute), std::string(attribute).size());
           }
           return t.file("sizes.tmx", tmx(R"(<data encoding="csv">1,0,0,0</data>)", 2, 2, "", set));
         },
         ""},
        {"a byte-order mark before the XML",
         [](T t) { return t.file("bom.tmx", "\xef\xbb\xbf" + plain_map()); }, ""},
        {"a property string of 16 MiB",
         [](T t) {
           return t.file("long.tmx", plain_map(R"(<properties><property name="p" value=")" +
                                               std::string(16 << 20, 'x') + R"("/></properties>)"));
         },
         "", "",
         [](const durmalt::tiled::TiledMap& map) {
           EXPECT_EQ(durmalt::tiled::string_property(map.properties, "p").value_or("").size(),
                     std::size_t{16} << 20);
         }},
    };
    // Tileset images refused from their header, cut short or not images at all.
    for (const tiled_fixtures::BadImage& bad : tiled_fixtures::bad_images()) {
      rows.push_back(Row{.name = bad.name,
                         .make =
                             [bytes = bad.bytes](T t) {
                               t.file("bad.png", bytes);
                               std::string set = kTileset;
                               set.replace(set.find("tiles.png"), 9, "bad.png");
                               return t.file(
                                   "image.tmx",
                                   tmx(R"(<data encoding="csv">1,0,0,0</data>)", 2, 2, "", set));
                             },
                         .message = bad.line,
                         .named = "bad.png",
                         .when_drawn = true});
    }
    // An image layer's picture goes through the same checks as a tileset's image.
    const auto image_layer = [](const std::string& source, const std::string& size) {
      return R"(<imagelayer id="2" name="sky"><image source=")" + source + R"(")" + size +
             "/></imagelayer>";
    };
    rows.push_back(Row{.name = "an image layer's picture refused from its header",
                       .make =
                           [image_layer](T t) {
                             t.file("huge.png", tiled_fixtures::bad_images()[0].bytes);
                             return t.file("sky.tmx", plain_map(image_layer("huge.png", "")));
                           },
                       .message = tiled_fixtures::bad_images()[0].line,
                       .named = "huge.png",
                       .when_drawn = true});
    rows.push_back(Row{.name = "an image layer's picture that is a FIFO",
                       .make =
                           [image_layer](T t) {
                             EXPECT_EQ(mkfifo((t.dir / "fifo.png").c_str(), 0600), 0);
                             return t.file("sky.tmx", plain_map(image_layer(
                                                          "fifo.png", R"( width="4" height="4")")));
                           },
                       .message = "/fifo.png\" is not a regular file"});
    rows.push_back(Row{.name = "an image layer's picture that is not an image",
                       .make =
                           [image_layer](T t) {
                             t.file("text.png", "just text");
                             return t.file("sky.tmx", plain_map(image_layer(
                                                          "text.png", R"( width="4" height="4")")));
                           },
                       .message = "cannot load the image: ",
                       .named = "text.png",
                       .when_drawn = true});
    return rows;
  }();
  return kRows;
}

/// The picture a program wrote, read back.
PixelBuffer picture(const fs::path& path) {
  durmalt::PixelCanvas reader(1, 1);
  const durmalt::ImageId id = reader.load_image_file(path.string(), std::nullopt);
  const auto [w, h] = reader.image_size(id);
  durmalt::PixelCanvas copy(w, h);
  const durmalt::ImageId again = copy.load_image_file(path.string(), std::nullopt);
  copy.draw_image_rect(again, {0, 0, w, h}, {0, 0, static_cast<double>(w), static_cast<double>(h)},
                       {}, 1);
  return copy.pixels();
}

/// Whether `text` is exactly one line, without control characters (which would reach the
/// terminal) before its newline.
bool one_line(const std::string& text) {
  if (text.empty() || text.find('\n') != text.size() - 1) return false;
  return std::none_of(text.begin(), text.end() - 1, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
  });
}

using HostileFilesTest = tiled_fixtures::FolderTest;

TEST_F(HostileFilesTest, EachIsRefusedWithOneLineOrDrawnWithinTheLimits) {
  PixelBuffer tiles(8, 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) tiles.set(x, y, tile_pixel(x, y));
  }
  durmalt::write_png(tiles, (dir() / "tiles.png").string());

  // The limit is in force in the programs started.
  if (kAddressSpace) {
    ChildProcess shell("/bin/sh", {"-c", "ulimit -v"}, dir().string(), kAddressSpace);
    ASSERT_EQ(shell.wait_exit(kTimeLimit), std::optional<int>(0));
    EXPECT_EQ(shell.out_text(), std::to_string(*kAddressSpace / 1024) + "\n");
  }

  // The plain map's picture: the tall tile stands on cell (0, 0)'s bottom-left corner (4, 4),
  // its top half cut off by the frame.
  const fs::path plain = write("plain.tmx", plain_map());
  {
    ChildProcess render(kRender, {plain.string(), (dir() / "plain.png").string()}, dir().string(),
                        kAddressSpace);
    ASSERT_EQ(render.wait_exit(kTimeLimit), std::optional<int>(0)) << render.err_text();
  }
  const PixelBuffer want = picture(dir() / "plain.png");
  ASSERT_EQ(want.width, 16);
  ASSERT_EQ(want.height, 8);
  ASSERT_EQ(want.at(4, 0), tile_pixel(0, 4));
  ASSERT_EQ(want.at(11, 3), tile_pixel(7, 7));
  ASSERT_EQ(want.at(3, 0), (Color{0, 0, 0, 0}));

  // Every row's files in a folder of its own; the programs of all rows run side by side.
  struct Run {
    const Row* row;
    fs::path map;
    fs::path image;
    std::unique_ptr<ChildProcess> render;
    std::unique_ptr<ChildProcess> walkabout;
  };
  std::vector<Run> runs;
  for (const Row& row : rows()) {
    Run run{&row, {}, {}, nullptr, nullptr};
    const fs::path folder = dir() / ("row" + std::to_string(runs.size()));
    fs::create_directories(folder);
    fs::copy_file(dir() / "tiles.png", folder / "tiles.png");
    run.map = row.make(Folder{folder});
    run.image = folder / "out.png";
    run.render = std::make_unique<ChildProcess>(
        kRender, std::vector<std::string>{run.map.string(), run.image.string()}, folder.string(),
        kAddressSpace);
    if (!row.message.empty() && !row.when_drawn) {
      run.walkabout = std::make_unique<ChildProcess>(
          kWalkabout, std::vector<std::string>{"--map", run.map.string(), "--frames", "1"},
          DURMALT_SOURCE_DIR, kAddressSpace);
    }
    runs.push_back(std::move(run));
  }

  for (Run& run : runs) {
    const Row& row = *run.row;
    // As messages show file names: control characters and bytes that are not UTF-8 escaped.
    const std::string named = durmalt::detail::escaped(
        row.named.empty() ? run.map.string() : (run.map.parent_path() / row.named).string());
    // The library.
    if (row.message.empty() || row.when_drawn) {
      try {
        const durmalt::tiled::TiledMap map = durmalt::tiled::load_tiled_map(run.map);
        if (row.check) row.check(map);
      } catch (const std::exception& error) {
        ADD_FAILURE() << row.name << ": the library refused it: " << error.what();
      }
    } else {
      try {
        durmalt::tiled::load_tiled_map(run.map);
        ADD_FAILURE() << row.name << ": the library loaded it";
      } catch (const durmalt::LoadError& error) {
        const std::string what = error.what();
        EXPECT_EQ(what.rfind(named + ": ", 0), 0u) << row.name << ": " << what;
        EXPECT_NE(what.find(row.message), std::string::npos) << row.name << ": " << what;
      } catch (const std::exception& error) {
        ADD_FAILURE() << row.name << ": not a LoadError: " << error.what();
      }
    }
    // The programs.
    for (const auto& [program, child] : {std::pair{"durmalt_render", run.render.get()},
                                         std::pair{"walkabout", run.walkabout.get()}}) {
      if (child == nullptr) continue;
      const std::string what = std::string(row.name) + ", " + program;
      const std::optional<int> status = child->wait_exit(kTimeLimit);
      if (!status) {
        ADD_FAILURE() << what << ": " << (child->running() ? "still running" : "ended by a signal")
                      << ": " << child->err_text();
        continue;
      }
      const std::string& err = child->err_text();
      if (row.message.empty()) {
        EXPECT_EQ(*status, 0) << what << ": " << err;
        EXPECT_EQ(err, "") << what;
        if (*status == 0) {
          const PixelBuffer got = picture(run.image);
          ASSERT_EQ(got.width, want.width) << what;
          ASSERT_EQ(got.height, want.height) << what;
          EXPECT_TRUE(got.rgba == want.rgba) << what << ": not the plain map's picture";
        }
        continue;
      }
      EXPECT_EQ(*status, 1) << what << ": " << err;
      EXPECT_TRUE(one_line(err)) << what << ": not one line: " << err;
      EXPECT_EQ(err.rfind(named + ": ", 0), 0u) << what << ": " << err;
      EXPECT_NE(err.find(row.message), std::string::npos) << what << ": " << err;
    }
  }
}

}  // namespace
