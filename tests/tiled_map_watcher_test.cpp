// Live editing with real files: FileWatcher noticing saves (a rename over the file, a rewrite in
// place, a touch, a deletion, a creation) through inotify and by comparing sizes and times, and
// waiting for a burst of writes to end; MapWatcher reading a map again after its map file,
// tileset or image changed, and keeping the last good map (one line naming the file) for a
// broken save or a deleted tileset; ReloadingCanvas showing changed images in a new scene while
// the old scene keeps its own, all or nothing; characters kept on a map that shrank.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "errors.h"
#include "pixel_buffer.h"
#include "poll_until.h"
#include "scene/live_map.h"
#include "scene/map_scene.h"
#include "sdl2_utils/image_drawing.h"
#include "tiled/map_watcher.h"
#include "tiled_fixtures.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using durmalt::Color;
using durmalt::PixelBuffer;
using durmalt::tiled::FileWatcher;
using durmalt::tiled::MapReload;
using durmalt::tiled::MapWatcher;
using durmalt::tiled::WatchOptions;
using Clock = FileWatcher::Clock;
using Status = MapReload::Status;

constexpr Color kRed{200, 30, 30, 255};
constexpr Color kBlue{30, 30, 200, 255};
constexpr Color kGreen{30, 200, 30, 255};

// ---- saving files as editors do ----

/// A new file beside the old, renamed over it (what Tiled and most editors do).
void save_by_rename(const fs::path& path, const std::string& text) {
  const fs::path temporary = path.string() + ".saving";
  std::ofstream(temporary, std::ios::binary) << text;
  fs::rename(temporary, path);
}

/// The old file truncated and written again, in two writes.
void save_in_place(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text.substr(0, text.size() / 2) << std::flush;
  out << text.substr(text.size() / 2);
}

/// A 32 x 16 image of two 16 x 16 tiles, `left` and `right`, written as a PNG at `path` (by a
/// rename, as an image editor saves).
void save_tiles_image(const fs::path& path, Color left, Color right) {
  PixelBuffer image(32, 16);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 32; ++x) image.set(x, y, x < 16 ? left : right);
  }
  const fs::path temporary = path.string() + ".saving.png";
  durmalt::write_png(image, temporary.string());
  fs::rename(temporary, path);
}

/// A 1 x 1 map (tiles 16 x 8) whose cell shows GID `gid` of the external tileset `tileset`.
std::string map_text(int gid, const std::string& tileset = "tiles.tsx") {
  return R"(<map orientation="isometric" width="1" height="1" tilewidth="16" tileheight="8">
 <tileset firstgid="1" source=")" +
         tileset + R"("/>
 <layer id="1" name="ground" width="1" height="1"><data encoding="csv">)" +
         std::to_string(gid) + "</data></layer>\n</map>\n";
}

/// The tileset of two 16 x 16 tiles from tiles.png; `name` is its name.
std::string tileset_text(const std::string& name = "t") {
  return R"(<tileset name=")" + name +
         R"(" tilewidth="16" tileheight="16" tilecount="2" columns="2">
 <image source="tiles.png" width="32" height="16"/>
</tileset>
)";
}

/// The decoding a game on SDL2 does: SDL_image through a canvas in memory.
PixelBuffer decode(const std::string& path, std::optional<Color> trans) {
  durmalt::PixelCanvas canvas(0, 0);
  PixelBuffer out;
  canvas.read_image(canvas.load_image_file(path, trans), out);
  return out;
}

/// The colour the map's one cell shows at the middle of its tile, drawn by `scene`.
Color cell_colour(durmalt::tiled::MapScene& scene, durmalt::PixelCanvas& canvas) {
  canvas.clear();
  scene.draw(durmalt::tiled::MapView{{0, -8}, 1, 0}, {});
  return canvas.pixels().at(8, 8);
}

/// A folder holding the map, its tileset and image.
class Watched : public tiled_fixtures::FolderTest {
 protected:
  void SetUp() override {
    FolderTest::SetUp();
    map_ = write("map.tmx", map_text(1));
    tileset_ = write("tiles.tsx", tileset_text());
    image_ = dir() / "tiles.png";
    save_tiles_image(image_, kRed, kBlue);
  }

  /// Polls `watcher` as a game's frames do (every 5 ms) until it reports something; Unchanged
  /// after `wait`.
  static MapReload next_reload(MapWatcher& watcher, std::chrono::milliseconds wait = 5s) {
    MapReload reload;
    durmalt::testing::poll_until(wait, 5ms, [&] {
      reload = watcher.poll();
      return static_cast<bool>(reload);
    });
    return reload;
  }

  fs::path map_;
  fs::path tileset_;
  fs::path image_;
};

/// Each way of watching: inotify, and comparing sizes and times every 10 ms.
struct Way {
  const char* name;
  bool polling;
};
constexpr Way kWays[] = {{"inotify", false}, {"polling", true}};

WatchOptions options_for(const Way& way) {
  WatchOptions options;
  options.force_polling = way.polling;
  options.poll_interval_ms = 10;
  return options;
}

// ---- FileWatcher ----

using FileWatcherTest = Watched;

// Every kind of save is noticed, reported once, and only once the files have been left alone
// for the settling time; a file of the folder that is not watched is not a change.
TEST_F(FileWatcherTest, NoticesEverySaveOnceItSettles) {
  struct Save {
    const char* name;
    void (*act)(const fs::path& file);
  };
  const Save saves[] = {
      {"renamed over", [](const fs::path& f) { save_by_rename(f, map_text(2)); }},
      {"rewritten in place", [](const fs::path& f) { save_in_place(f, map_text(1)); }},
      {"touched", [](const fs::path& f) { fs::last_write_time(f, fs::last_write_time(f) + 1s); }},
      {"deleted", [](const fs::path& f) { fs::remove(f); }},
      {"made again", [](const fs::path& f) { std::ofstream(f) << map_text(1); }},
  };
  for (const Way& way : kWays) {
    FileWatcher watcher(options_for(way));
    EXPECT_EQ(watcher.uses_inotify(), !way.polling) << way.name;
    watcher.watch({map_, tileset_});
    const auto settle = std::chrono::milliseconds(WatchOptions{}.settle_ms);
    auto now = Clock::now();
    for (const Save& save : saves) {
      const std::string what = std::string(way.name) + ", " + save.name;
      now += 1s;
      EXPECT_FALSE(watcher.changed(now)) << what << ": a change before the save";
      save.act(map_);
      now += 20ms;  // past the polling interval
      EXPECT_FALSE(watcher.changed(now)) << what << ": reported before it settled";
      EXPECT_FALSE(watcher.changed(now + settle - 1ms)) << what << ": reported before it settled";
      EXPECT_TRUE(watcher.changed(now + settle)) << what << ": not noticed";
      now += settle;
      EXPECT_FALSE(watcher.changed(now + 1s)) << what << ": reported twice";
      now += 1s;
    }
    std::ofstream(dir() / "notes.txt") << "not the map's";
    EXPECT_FALSE(watcher.changed(now + 20ms)) << way.name;
    EXPECT_FALSE(watcher.changed(now + 1s)) << way.name << ": a file not watched";
  }
}

// Writes that keep coming (a slow save in many writes) put the report off until they stop.
TEST_F(FileWatcherTest, ABurstOfWritesIsOneChange) {
  for (const Way& way : kWays) {
    FileWatcher watcher(options_for(way));
    watcher.watch({map_});
    const auto settle = std::chrono::milliseconds(WatchOptions{}.settle_ms);
    auto now = Clock::now() + 1s;
    for (int write = 0; write < 4; ++write) {
      save_in_place(map_,
                    map_text(write % 2 + 1) + std::string(static_cast<std::size_t>(write), ' '));
      now += settle / 2;
      EXPECT_FALSE(watcher.changed(now)) << way.name << ", write " << write;
    }
    EXPECT_TRUE(watcher.changed(now + settle)) << way.name;
    EXPECT_FALSE(watcher.changed(now + 2 * settle)) << way.name;
  }
}

// ---- MapWatcher ----

using MapWatcherTest = Watched;

// The map file, its tileset and its image changed by real saves: each brings a whole new map.
TEST_F(MapWatcherTest, ReadsTheMapAgainAfterEachSave) {
  for (const Way& way : kWays) {
    MapWatcher watcher(durmalt::tiled::load_tiled_map(map_), options_for(way));
    EXPECT_EQ(watcher.files(), (std::vector<fs::path>{map_, tileset_, image_})) << way.name;

    save_by_rename(map_, map_text(2));
    MapReload reload = next_reload(watcher);
    ASSERT_EQ(reload.status, Status::Loaded) << way.name << ": " << reload.error;
    EXPECT_EQ(reload.map->layers.at(0).tile_layer()->at(0, 0), 2u) << way.name;

    save_in_place(map_, map_text(1));
    reload = next_reload(watcher);
    ASSERT_EQ(reload.status, Status::Loaded) << way.name << ": " << reload.error;
    EXPECT_EQ(reload.map->layers.at(0).tile_layer()->at(0, 0), 1u) << way.name;

    save_in_place(tileset_, tileset_text("renamed"));
    reload = next_reload(watcher);
    ASSERT_EQ(reload.status, Status::Loaded) << way.name << ": " << reload.error;
    EXPECT_EQ(reload.map->tilesets.at(0).name, "renamed") << way.name;

    save_tiles_image(image_, kGreen, kBlue);
    EXPECT_EQ(next_reload(watcher).status, Status::Loaded) << way.name;
    EXPECT_FALSE(watcher.poll()) << way.name << ": a save reported twice";
  }
}

// An image layer's picture is one of the map's files: saving it reloads the map.
TEST_F(MapWatcherTest, AnImageLayersPictureIsWatchedToo) {
  const fs::path sky = dir() / "sky.png";
  save_tiles_image(sky, kBlue, kBlue);
  std::string text = map_text(1);
  text.insert(text.find("</map>"),
              R"(<imagelayer id="2" name="sky"><image source="sky.png"/></imagelayer>
)");
  const fs::path map = write("backdrop.tmx", text);
  for (const Way& way : kWays) {
    MapWatcher watcher(durmalt::tiled::load_tiled_map(map), options_for(way));
    EXPECT_EQ(watcher.files(), (std::vector<fs::path>{map, tileset_, image_, sky})) << way.name;
    save_tiles_image(sky, kGreen, kRed);
    const MapReload reload = next_reload(watcher);
    ASSERT_EQ(reload.status, Status::Loaded) << way.name << ": " << reload.error;
    EXPECT_NE(reload.map->layers.at(1).image_layer(), nullptr) << way.name;
    EXPECT_FALSE(watcher.poll()) << way.name << ": a save reported twice";
  }
}

// A broken save and a deleted tileset: one line naming the file, nothing else (the game keeps
// its map); the next good save, or the tileset back, brings the map again.
TEST_F(MapWatcherTest, ABrokenSaveOrADeletedTilesetKeepsTheLastGoodMap) {
  for (const Way& way : kWays) {
    MapWatcher watcher(durmalt::tiled::load_tiled_map(map_), options_for(way));

    const std::string good = map_text(2);
    save_in_place(map_, good.substr(0, good.size() / 2));  // saved half
    MapReload reload = next_reload(watcher);
    ASSERT_EQ(reload.status, Status::Failed) << way.name;
    EXPECT_FALSE(reload.map) << way.name;
    EXPECT_EQ(reload.error.rfind(map_.string() + ": not well-formed XML", 0), 0u)
        << way.name << ": " << reload.error;
    EXPECT_EQ(reload.error.find('\n'), std::string::npos) << way.name;
    save_in_place(map_, good);
    reload = next_reload(watcher);
    ASSERT_EQ(reload.status, Status::Loaded) << way.name << ": " << reload.error;
    EXPECT_EQ(reload.map->layers.at(0).tile_layer()->at(0, 0), 2u) << way.name;

    const std::string tileset = tileset_text();
    fs::remove(tileset_);
    reload = next_reload(watcher);
    ASSERT_EQ(reload.status, Status::Failed) << way.name;
    EXPECT_EQ(reload.error, map_.string() + ": tileset \"tiles.tsx\": file \"" + tileset_.string() +
                                "\" not found")
        << way.name;
    save_by_rename(tileset_, tileset);
    EXPECT_EQ(next_reload(watcher).status, Status::Loaded) << way.name;
  }
}

// A map saved naming a tileset that is not there yet fails; saving the tileset then is noticed
// though the last good map never named it.
TEST_F(MapWatcherTest, ATilesetTheMapNamesBeforeItExistsIsWatchedForIt) {
  for (const Way& way : kWays) {
    MapWatcher watcher(durmalt::tiled::load_tiled_map(map_), options_for(way));
    const fs::path later = dir() / (std::string("later_") + way.name + ".tsx");
    save_by_rename(map_, map_text(1, later.filename().string()));
    MapReload reload = next_reload(watcher);
    ASSERT_EQ(reload.status, Status::Failed) << way.name;
    EXPECT_NE(reload.error.find(later.string() + "\" not found"), std::string::npos)
        << way.name << ": " << reload.error;
    // Files of the folder that change meanwhile bring no new line for the same failure.
    std::ofstream(dir() / "notes.txt") << "not the map's";
    EXPECT_EQ(next_reload(watcher, 500ms).status, Status::Unchanged) << way.name;
    save_by_rename(later, tileset_text("later"));
    reload = next_reload(watcher);
    ASSERT_EQ(reload.status, Status::Loaded) << way.name << ": " << reload.error;
    EXPECT_EQ(reload.map->tilesets.at(0).name, "later") << way.name;
    save_by_rename(map_, map_text(1));
    EXPECT_EQ(next_reload(watcher).status, Status::Loaded) << way.name;
  }
}

// ---- ReloadingCanvas ----

using ReloadingCanvasTest = Watched;

// A new scene shows the image as saved; the scene before keeps its picture until the new one
// is kept; an unchanged image is not read again.
TEST_F(ReloadingCanvasTest, ANewSceneShowsTheImageAsSavedAndTheOldOneItsOwn) {
  durmalt::PixelCanvas canvas(16, 16);
  durmalt::tiled::ReloadingCanvas images(canvas, decode);
  const auto map = durmalt::tiled::load_tiled_map(map_);
  auto scene = std::make_unique<durmalt::tiled::MapScene>(map, images);
  EXPECT_EQ(cell_colour(*scene, canvas), kRed);

  auto same = std::make_unique<durmalt::tiled::MapScene>(map, images);
  EXPECT_EQ(images.reloads(), 0) << "an unchanged image was read again";

  save_tiles_image(image_, kGreen, kBlue);
  auto next = std::make_unique<durmalt::tiled::MapScene>(map, images);
  EXPECT_EQ(images.reloads(), 1);
  EXPECT_EQ(cell_colour(*next, canvas), kGreen);
  EXPECT_EQ(cell_colour(*scene, canvas), kRed) << "the old scene's image changed";
  images.keep();
  scene = std::move(next);
  EXPECT_EQ(cell_colour(*scene, canvas), kGreen);
  // Picking reads the new image back too: the cell is opaque where its tile is.
  EXPECT_EQ(scene->pick({8, 8}).kind, durmalt::tiled::PickResult::Kind::Tile);
}

// An image saved broken: building the new scene fails naming the file, and the old scene still
// shows what it showed; the image saved whole again brings it.
TEST_F(ReloadingCanvasTest, ABrokenImageLeavesTheOldSceneAsItWas) {
  durmalt::PixelCanvas canvas(16, 16);
  durmalt::tiled::ReloadingCanvas images(canvas, decode);
  const auto map = durmalt::tiled::load_tiled_map(map_);
  auto scene = std::make_unique<durmalt::tiled::MapScene>(map, images);
  save_tiles_image(image_, kGreen, kBlue);
  auto next = std::make_unique<durmalt::tiled::MapScene>(map, images);  // not kept: a failure
  images.discard();
  next.reset();

  const std::string whole = tiled_fixtures::png_file(32, 16, 16);
  save_by_rename(image_, whole.substr(0, whole.size() / 2));
  try {
    durmalt::tiled::MapScene broken(map, images);
    ADD_FAILURE() << "a half-written image was drawn";
  } catch (const durmalt::LoadError& error) {
    EXPECT_EQ(error.path(), image_.string());
  }
  images.discard();
  EXPECT_EQ(cell_colour(*scene, canvas), kRed);

  save_tiles_image(image_, kBlue, kRed);
  next = std::make_unique<durmalt::tiled::MapScene>(map, images);
  images.keep();
  scene = std::move(next);
  EXPECT_EQ(cell_colour(*scene, canvas), kBlue);
}

// However often an image is edited, it takes at most three images of the canvas behind.
TEST_F(ReloadingCanvasTest, EditsReuseTheImagesOfPicturesDropped) {
  durmalt::PixelCanvas canvas(16, 16);
  durmalt::tiled::ReloadingCanvas images(canvas, decode);
  const auto map = durmalt::tiled::load_tiled_map(map_);
  const durmalt::tiled::MapScene first(map, images);
  std::set<durmalt::ImageId> handles;
  const Color colours[] = {kGreen, kBlue, kRed};
  for (int edit = 0; edit < 12; ++edit) {
    const Color colour = colours[edit % 3];
    save_tiles_image(image_, colour, kGreen);
    // Each save a time of its own, as saves seconds apart have.
    fs::last_write_time(image_, fs::last_write_time(image_) + std::chrono::seconds(edit + 1));
    auto scene = std::make_unique<durmalt::tiled::MapScene>(map, images);
    EXPECT_EQ(cell_colour(*scene, canvas), colour) << "edit " << edit;
    handles.insert(images.load_image_file(image_.string(), std::nullopt));
    if (edit % 4 == 3) {
      images.discard();  // as after a scene that failed
    } else {
      images.keep();
    }
  }
  EXPECT_EQ(images.reloads(), 12);
  EXPECT_LE(handles.size(), 3u);
}

// ---- characters on a map read again ----

TEST(PositionKeptOn, StaysWhereItsCellStillIsElseTheNearestCell) {
  durmalt::tiled::TiledMap map;
  map.width = 10;
  map.height = 6;
  struct Row {
    const char* name;
    durmalt::CellPosF position;
    durmalt::CellPosF kept;
  };
  const Row rows[] = {
      {"inside, between cells", {3.4, 2.6}, {3.4, 2.6}},
      {"on the last cell", {9.4, 5.49}, {9.4, 5.49}},
      {"beyond the right edge", {12.2, 2.6}, {9, 3}},
      {"just past the bottom", {4, 5.5}, {4, 5}},
      {"before both edges", {-3, -0.6}, {0, 0}},
  };
  for (const Row& r : rows) {
    const durmalt::CellPosF got = durmalt::tiled::position_kept_on(map, r.position);
    EXPECT_DOUBLE_EQ(got.x, r.kept.x) << r.name;
    EXPECT_DOUBLE_EQ(got.y, r.kept.y) << r.name;
  }
  // A staggered map (rows, the odd ones shifted) of 10 x 6: positions count diamonds.
  map.orientation = durmalt::tiled::Orientation::Staggered;
  map.stagger = {durmalt::Stagger::Axis::Y, false};
  map.tile_width = 32;
  map.tile_height = 16;
  const durmalt::Projection p = map.projection();
  const auto at = [&p](int x, int y) {
    const durmalt::CellPos c = p.cell_from_layer({x, y});
    return durmalt::CellPosF{static_cast<double>(c.x), static_cast<double>(c.y)};
  };
  const Row staggered_rows[] = {
      {"the last layer cell, between diamonds",
       {at(9, 5).x + 0.3, at(9, 5).y - 0.2},
       {at(9, 5).x + 0.3, at(9, 5).y - 0.2}},
      {"a diamond right of the last column", at(10, 2), at(9, 2)},
      {"a diamond below the last row", at(4, 7), at(4, 5)},
      {"a diamond above the first row", at(0, -1), at(0, 0)},
  };
  for (const Row& r : staggered_rows) {
    const durmalt::CellPosF got = durmalt::tiled::position_kept_on(map, r.position);
    EXPECT_DOUBLE_EQ(got.x, r.kept.x) << r.name;
    EXPECT_DOUBLE_EQ(got.y, r.kept.y) << r.name;
  }
  map.infinite = true;
  const durmalt::CellPosF far = durmalt::tiled::position_kept_on(map, {-40.5, 80});
  EXPECT_DOUBLE_EQ(far.x, -40.5) << "an infinite map has every cell";
  EXPECT_DOUBLE_EQ(far.y, 80);
}

}  // namespace
