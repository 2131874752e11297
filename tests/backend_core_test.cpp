// The drawing core's own rules, on the software driver: the one event-string rule every backend
// reports by, what a failed sheet load leaves, timing in the driver's ticks, and quit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "errors.h"
#include "software_backend.h"

namespace {

using durmalt::Color;
using durmalt::InputEvent;
using durmalt::KeyEvent;
using durmalt::MouseMotionEvent;
using durmalt::PixelBuffer;
using durmalt::testing::SoftwareBackend;

const std::string kSheet =
    std::string(DURMALT_SOURCE_DIR) + "/assets/tiles/landscapeTiles_sheet.png";

// A w by h picture of the single colour c, set pixel by pixel.
PixelBuffer filled(int w, int h, Color c) {
  PixelBuffer image(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) image.set(x, y, c);
  }
  return image;
}

// Counts the pixels equal to c, so a test can tell how much of the canvas a draw painted in that
// colour.
long count(const PixelBuffer& picture, Color c) {
  long n = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) n += picture.at(x, y) == c ? 1 : 0;
  }
  return n;
}

// One batch of queued events and the string handle_events should report for it, or nullopt when no
// event of the batch has a string.
struct EventCase {
  const char* name;
  std::vector<InputEvent> batch;
  std::optional<std::string> expected;
};

TEST(BackendCore, OneEventStringPerBatchByTheSameRuleForEveryDriver) {
  const KeyEvent a_down{true, "a", 4, {}, false};
  const KeyEvent shift_up{false, "left shift", 225, {}, false};
  const MouseMotionEvent motion{{3, -4}};
  const durmalt::MouseButtonEvent click{true, durmalt::MouseButton::left, {5, 5}, 1};
  // The second and third cases hold the same two events in opposite orders, so queue order alone
  // decides between the key and the motion.
  const EventCase cases[] = {
      {"nothing waiting", {}, std::nullopt},
      {"the first key", {a_down, motion}, "keydown:a"},
      {"the first motion", {motion, a_down}, "MOUSEMOTION:3:-4"},
      {"a release", {shift_up}, "keyup:left shift"},
      {"a key without a name", {KeyEvent{true, "", 0, {}, false}}, "keydown:"},
      {"buttons, wheels and text have no string",
       {click, durmalt::WheelEvent{0, 1, {}}, durmalt::TextEvent{"x"}, a_down},
       "keydown:a"},
      {"resizes and focus have none",
       {durmalt::WindowResizeEvent{640, 480}, durmalt::WindowFocusEvent{true}},
       std::nullopt},
      {"a close outranks the input before it",
       {a_down, motion, durmalt::CloseRequestEvent{}},
       "QUIT"},
  };
  for (const EventCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh backend for each case, so no earlier batch is left in the queue.
    SoftwareBackend backend;
    backend.software.queued = c.batch;
    EXPECT_EQ(backend.handle_events(), c.expected);
    // Every event of the batch is kept, in order, whatever was reported.
    EXPECT_EQ(backend.input_events(), c.batch);
    EXPECT_EQ(backend.handle_events(), std::nullopt) << "the batch was drained";
    EXPECT_TRUE(backend.input_events().empty());
  }
}

TEST(BackendCore, AFailedSheetLoadKeepsTheSheetItReplaces) {
  SoftwareBackend backend;
  const Color red{255, 0, 0, 255};
  // The stubbed reader gives a red picture for kSheet, a blue one for /nowhere/sheet.png, and
  // throws for any other path, so the checks below can tell which picture ended up drawn.
  backend.software.read_image_file = [&](const std::string& path) {
    if (path == kSheet) return filled(1024, 1024, red);
    if (path == "/nowhere/sheet.png") return filled(1024, 1024, Color{0, 0, 255, 255});
    throw durmalt::LoadError(path, "cannot load the image: no such file");
  };
  backend.load_tilesheet("tiles", kSheet);
  ASSERT_EQ(backend.tile_managers.count("tiles"), 1u);

  // The image loads, its atlas does not: the old sheet, image and atlas, stays.
  EXPECT_THROW(backend.load_tilesheet("tiles", "/nowhere/sheet.png"), durmalt::LoadError);
  // The image does not load.
  EXPECT_THROW(backend.load_tilesheet("tiles", "/nowhere/other.png"), durmalt::LoadError);
  EXPECT_THROW(backend.load_spritesheet("knight", "/nowhere/knight.json"), durmalt::LoadError);
  EXPECT_TRUE(backend.sprite_managers.empty());

  backend.clear_screen();
  durmalt::MapCell cell;
  cell.tile = "landscapeTiles_067";
  backend.render_tile("tiles", cell, 0, 0);
  // The drawn tile fills 132 x 99 = 13068 red pixels, and no blue pixel at all shows that neither
  // failed load replaced the first sheet.
  EXPECT_EQ(count(backend.software.canvas, red), 132 * 99) << "the tile is drawn whole, in red";
  EXPECT_EQ(count(backend.software.canvas, Color{0, 0, 255, 255}), 0);

  // After quit the name "tiles" has no manager, so the same render_tile paints no red.
  backend.quit();
  EXPECT_TRUE(backend.tile_managers.empty());
  backend.clear_screen();
  backend.render_tile("tiles", cell, 0, 0);
  EXPECT_EQ(count(backend.software.canvas, red), 0) << "quit released the sheets";
}

TEST(BackendCore, FrameTimeIsTheDriversTicksInMilliseconds) {
  SoftwareBackend backend;  // 1000 ticks a reading, 1,000,000 ticks a second
  const std::uint64_t start = backend.get_perf_counter();
  // At 1000 ticks a reading and 1,000,000 ticks a second, the first frame time is start + 1000
  // ticks = 1 ms and the next start + 2000 ticks = 2 ms, both measured from the same start.
  EXPECT_DOUBLE_EQ(backend.get_frame_time(start), 1.0);
  EXPECT_DOUBLE_EQ(backend.get_frame_time(start), 2.0);
}

}  // namespace
