// Sprite frame lists: frame squares, frame choice and the errors of unusable lists.
#include "spritemanager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "errors.h"

namespace durmalt {

// Google Test finds this overload by argument-dependent lookup, since it sits in Rect's namespace,
// and uses it to print a failing Rect as (x, y, w, h).
void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
}

namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;

// A frame list of the given frame rectangles.
std::string frame_list(const std::vector<Rect>& frames) {
  // Only the frame rectangles vary between the lists the tests build: every frame gets the same
  // filename and rotated false, and the meta size is a fixed 1 x 1.
  std::string json = R"({"meta": {"size": {"w": 1, "h": 1}}, "frames": [)";
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const Rect& f = frames[i];
    // A comma goes before each element but the first, so an empty vector gives an empty "frames"
    // array.
    json += (i ? "," : "") + std::string(R"({"filename": "f.png", "frame": {"x": )") +
            std::to_string(f.x) + R"(, "y": )" + std::to_string(f.y) + R"(, "w": )" +
            std::to_string(f.w) + R"(, "h": )" + std::to_string(f.h) + R"(}, "rotated": false})";
  }
  return json + "]}";
}

// Each test gets its own folder, named by process id and a counter that rises on every SetUp, so
// no two tests share files. The folder is removed before it is made, in case an earlier run left
// it.
class SpriteManagerTest : public testing::Test {
 protected:
  void SetUp() override {
    static int counter = 0;
    dir_ = (fs::temp_directory_path() /
            ("durmalt_sprites_" + std::to_string(::getpid()) + "_" + std::to_string(counter++)))
               .string();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes in binary mode, overwriting any file of that name, and returns the full path for the
  // manager to read.
  std::string write(const std::string& name, const std::string& text) const {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
};

// A square is the cell-sized box centred on its frame: x + floor((w - cell) / 2), and likewise for
// y. In the third case h 131 gives floor(-0.5) = -1, so y 10 becomes 9; truncating toward zero
// would keep 10.
TEST_F(SpriteManagerTest, SquaresAreCentredWithFloorDivision) {
  struct Case {
    const char* name;
    Rect frame;
    Rect square;
  };
  const Case cases[] = {
      {"narrower and higher than the cell", {200, 50, 101, 145}, {184, 56, 132, 132}},
      {"exactly the cell", {264, 0, 132, 132}, {264, 0, 132, 132}},
      {"one wider, one lower", {10, 10, 133, 131}, {10, 9, 132, 132}},
      {"much smaller: reaches beyond on both sides", {0, 0, 32, 20}, {-50, -56, 132, 132}},
      {"much larger: inside the frame", {100, 100, 300, 201}, {184, 134, 132, 132}},
      {"negative position kept", {-10, -20, 132, 132}, {-10, -20, 132, 132}},
      {"bottom edge on the last pixel", {0, 2147483515, 132, 132}, {0, 2147483515, 132, 132}},
  };
  std::vector<Rect> frames;
  for (const Case& c : cases) frames.push_back(c.frame);
  // The null texture and surface show the constructor needs only the frame list; 132 is the cell
  // size. All cases share one list, so frames_rect holds their squares in case order.
  const SpriteManager sprites(write("sheet.json", frame_list(frames)), nullptr, nullptr, 132);
  ASSERT_EQ(sprites.frames_rect.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(sprites.frames_rect[i], cases[i].square) << cases[i].name;
  }
  EXPECT_EQ(sprites.cell_size, 132);
  EXPECT_EQ(sprites.spritesheet_texture, nullptr);
  EXPECT_EQ(sprites.spritesheet_surface, nullptr);
}

// get_frame_rect maps any int to frame mod count, brought into 0 to count - 1, and returns the
// count with the square. With ten frames, INT_MIN gives -8 under C++'s remainder, plus 10, so 2.
TEST_F(SpriteManagerTest, FrameNumbersWrapAround) {
  std::vector<Rect> frames;
  for (int i = 0; i < 10; ++i) frames.push_back({i * 132, 0, 132, 132});
  const SpriteManager sprites(write("ten.json", frame_list(frames)), nullptr, nullptr, 132);
  struct Case {
    int frame;
    int index;
  };
  const Case cases[] = {{0, 0},  {9, 9},   {10, 0},  {11, 1},         {23, 3},
                        {-1, 9}, {-11, 9}, {-10, 0}, {2147483647, 7}, {-2147483647 - 1, 2}};
  for (const Case& c : cases) {
    const auto [square, count] = sprites.get_frame_rect(c.frame);
    EXPECT_EQ(count, 10) << c.frame;
    EXPECT_EQ(square, (Rect{c.index * 132, 0, 132, 132})) << "frame " << c.frame;
  }
}

TEST_F(SpriteManagerTest, OneFrameServesEveryFrameNumber) {
  const SpriteManager sprites(write("one.json", frame_list({{5, 6, 132, 132}})), nullptr, nullptr,
                              132);
  for (const int frame : {0, 1, -1, 57, -2147483647 - 1}) {
    EXPECT_EQ(sprites.get_frame_rect(frame), (std::pair{Rect{5, 6, 132, 132}, 1})) << frame;
  }
}

// load_spritemap appends rather than replaces. The 134-pixel frame's square moves by floor(2 / 2)
// = 1, to (1, 133), and frame -1 now wraps to this third frame.
TEST_F(SpriteManagerTest, SecondListIsAppended) {
  SpriteManager sprites(write("a.json", frame_list({{0, 0, 132, 132}, {132, 0, 132, 132}})),
                        nullptr, nullptr, 132);
  sprites.load_spritemap(write("b.json", frame_list({{0, 132, 134, 134}})));
  EXPECT_THAT(sprites.frames_rect,
              ElementsAre(Rect{0, 0, 132, 132}, Rect{132, 0, 132, 132}, Rect{1, 133, 132, 132}));
  EXPECT_EQ(sprites.get_frame_rect(-1), (std::pair{Rect{1, 133, 132, 132}, 3}));
}

// With cell size 7, a 10 x 11 frame moves by floor(3 / 2) = 1 and floor(4 / 2) = 2.
TEST_F(SpriteManagerTest, OtherCellSizes) {
  const SpriteManager sprites(write("s.json", frame_list({{0, 0, 10, 11}})), nullptr, nullptr, 7);
  EXPECT_EQ(sprites.frames_rect.at(0), (Rect{1, 2, 7, 7}));
}

// Each bad list is loaded into a manager that already holds one good frame. The message must be
// the path, a colon and the problem, and frames_rect must still hold only the good frame, so a
// list that fails partway appends nothing.
TEST_F(SpriteManagerTest, UnusableFrameListsThrowAndAppendNothing) {
  struct Case {
    const char* name;
    std::string json;
    std::string problem;
  };
  const std::string ok = R"({"frame": {"x": 0, "y": 0, "w": 132, "h": 132}})";
  // The edge cases follow from the square formula. x 2147483600 with w 1 moves by floor(-131 / 2)
  // = -66; the right edge 2147483534 + 132 passes the int range. y 2147483516 ends one past the
  // bottom case that fits above. In the million-deep case the prefix opens four brackets in 28
  // columns, so the 509th '[' is the 513th open, at column 537.
  const Case cases[] = {
      {"not JSON", R"({"frames": [)",
       "invalid JSON: parse error at line 1, column 13: syntax error while parsing value - "
       "unexpected end of input; expected '[', '{', or a literal"},
      {"empty file", "",
       "invalid JSON: parse error at line 1, column 1: syntax error while parsing value - "
       "unexpected end of input; expected '[', '{', or a literal"},
      {"top level array", "[]", R"(has no "frames" array)"},
      {"no frames", R"({"meta": {}})", R"(has no "frames" array)"},
      {"frames is an object", R"({"frames": {"a": )" + ok + "}}", R"(has no "frames" array)"},
      {"frames is empty", R"({"frames": []})",
       R"("frames" is empty: an animation needs at least one frame)"},
      {"element without frame", R"({"frames": [)" + ok + R"(, {"rect": {}}]})",
       R"(frames[1] has no "frame" object)"},
      {"element not an object", R"({"frames": [)" + ok + ", 4]}",
       R"(frames[1] has no "frame" object)"},
      {"frame not an object", R"({"frames": [{"frame": [0, 0, 1, 1]}]})",
       R"(frames[0] has no "frame" object)"},
      {"no h", R"({"frames": [)" + ok + "," + ok + R"(, {"frame": {"x": 0, "y": 0, "w": 1}}]})",
       R"(frames[2].frame has no "h")"},
      {"fraction", R"({"frames": [{"frame": {"x": 1.5, "y": 0, "w": 1, "h": 1}}]})",
       "frames[0].frame.x is not an integer: 1.5"},
      {"whole-valued fraction", R"({"frames": [{"frame": {"x": 0, "y": 2.0, "w": 1, "h": 1}}]})",
       "frames[0].frame.y is not an integer: 2.0"},
      {"string", R"({"frames": [{"frame": {"x": 0, "y": 0, "w": "132", "h": 1}}]})",
       R"(frames[0].frame.w is not an integer: "132")"},
      {"boolean", R"({"frames": [{"frame": {"x": 0, "y": 0, "w": 1, "h": true}}]})",
       "frames[0].frame.h is not an integer: true"},
      {"too large", R"({"frames": [{"frame": {"x": 2147483648, "y": 0, "w": 1, "h": 1}}]})",
       "frames[0].frame.x does not fit in 32 bits: 2147483648"},
      {"too small", R"({"frames": [{"frame": {"x": 0, "y": -2147483649, "w": 1, "h": 1}}]})",
       "frames[0].frame.y does not fit in 32 bits: -2147483649"},
      {"huge", R"({"frames": [{"frame": {"x": 18446744073709551615, "y": 0, "w": 1, "h": 1}}]})",
       "frames[0].frame.x does not fit in 32 bits: 18446744073709551615"},
      {"square of a negative width beyond 32 bits",
       R"({"frames": [{"frame": {"x": -2147483648, "y": 0, "w": -10, "h": 1}}]})",
       "frames[0] gives a square beyond the 32-bit pixel range"},
      {"square beyond 32 bits",
       R"({"frames": [{"frame": {"x": 2147483647, "y": 0, "w": 2147483647, "h": 1}}]})",
       "frames[0] gives a square beyond the 32-bit pixel range"},
      // Found by fuzzing: a number beyond double escaped the reader as another exception.
      {"number beyond double", R"({"frames": [{"frame": {"x": -1e999, "y": 0, "w": 1, "h": 1}}]})",
       "invalid JSON: number overflow parsing '-1e999'"},
      // Found by fuzzing: the square's left edge fitted, its right edge (x + 132) did not.
      {"square's right edge beyond 32 bits",
       R"({"frames": [{"frame": {"x": 2147483600, "y": 0, "w": 1, "h": 1}}]})",
       "frames[0] gives a square beyond the 32-bit pixel range"},
      {"square's bottom edge beyond 32 bits",
       R"({"frames": [{"frame": {"x": 0, "y": 2147483516, "w": 132, "h": 132}}]})",
       "frames[0] gives a square beyond the 32-bit pixel range"},
      // Describing a bad value this deep for the message used to exhaust the stack: such a
      // list is refused before it is read. The place is the 513th open bracket.
      {"value nested a million deep",
       R"({"frames": [{"frame": {"x": )" + std::string(1000000, '[') + std::string(1000000, ']') +
           R"(, "y": 0, "w": 1, "h": 1}}]})",
       "JSON nested more than 512 deep (at line 1, column 537)"},
      {"nested a million deep, never closed", "[" + std::string(999999, '['),
       "JSON nested more than 512 deep (at line 1, column 513)"},
  };
  // The good frame is exactly cell-sized, so its square equals it.
  SpriteManager sprites(write("good.json", frame_list({{7, 7, 132, 132}})), nullptr, nullptr, 132);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = write("bad.json", c.json);
    try {
      sprites.load_spritemap(path);
      ADD_FAILURE() << "no LoadError";
    } catch (const LoadError& e) {
      EXPECT_EQ(std::string(e.what()), path + ": " + c.problem);
      EXPECT_EQ(e.path(), path);
    }
    EXPECT_THAT(sprites.frames_rect, ElementsAre(Rect{7, 7, 132, 132}));
  }
}

// frame_is_empty judges the frame as listed, not its square. Frames of zero or negative width or
// height are empty, though their squares stay 132 x 132. Numbers wrap as in get_frame_rect: with
// three frames, 3 is frame 0 and -2 is frame 1.
TEST_F(SpriteManagerTest, FramesOfSizeZeroOrLessKeepTheirSquareAndAreEmpty) {
  // With cell size 132: w - 132 = -132 gives -66; -132 - 132 = -264 gives -132.
  const SpriteManager sprites(
      write("odd.json", frame_list({{100, 100, 0, 132}, {0, 0, 132, 132}, {300, 10, -132, -1}})),
      nullptr, nullptr, 132);
  // The third frame's height -1 gives floor(-133 / 2) = -67, so its square's y is 10 - 67 = -57.
  EXPECT_THAT(sprites.frames_rect,
              ElementsAre(Rect{34, 100, 132, 132}, Rect{0, 0, 132, 132}, Rect{168, -57, 132, 132}));
  const struct {
    int frame;
    bool empty;
  } cases[] = {{0, true},  {1, false},  {2, true},          {3, true},
               {-1, true}, {-2, false}, {2147483647, false}};  // 2147483647 mod 3 is 1
  for (const auto& c : cases) {
    EXPECT_EQ(sprites.frame_is_empty(c.frame), c.empty) << "frame " << c.frame;
  }
  // Once frames_rect is cleared there is no frame at all, and frame_is_empty(0) then answers
  // false.
  SpriteManager emptied(write("one.json", frame_list({{0, 0, 0, 0}})), nullptr, nullptr, 132);
  emptied.frames_rect.clear();
  EXPECT_FALSE(emptied.frame_is_empty(0));
}

// image_bounds_warning takes the image's width and height and checks each non-empty frame's square
// against them. It returns nothing when all fit; otherwise it returns one line naming the first
// that reaches outside and counting the rest. In the fourth case frame 0 ends at y 133 and frame 2
// ends at x 332, while frame 1 ends exactly at 264.
TEST_F(SpriteManagerTest, WarnsOnceForSquaresReachingOutsideTheImage) {
  struct Case {
    const char* name;
    std::vector<Rect> frames;
    std::string expected;  // the line after "<list>: "; empty: no warning
  };
  const std::string tail = "; they draw in part or not at all";
  const Case cases[] = {
      {"all inside", {{0, 0, 132, 132}, {132, 0, 132, 132}}, ""},
      {"empty frames are not counted", {{500, 500, 0, 132}, {0, 0, 132, 132}}, ""},
      {"a small frame's square reaches left",
       {{0, 0, 132, 132}, {10, 0, 100, 132}},
       "the square of frames[1], 132 x 132 at (-6, 0), reaches outside the sheet's 264 x 132 "
       "image" +
           tail},
      {"the first named, the others counted",
       {{0, 1, 132, 132}, {132, 0, 132, 132}, {200, 0, 132, 132}},
       "the square of frames[0], 132 x 132 at (0, 1), reaches outside the sheet's 264 x 132 "
       "image, and so does 1 more frame" +
           tail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = write("list.json", frame_list(c.frames));
    const SpriteManager sprites(path, nullptr, nullptr, 132);
    const std::optional<std::string> warning = sprites.image_bounds_warning(264, 132);
    if (c.expected.empty()) {
      EXPECT_EQ(warning, std::nullopt);
    } else {
      EXPECT_EQ(warning, path + ": " + c.expected);
    }
  }
  // Only the list read last is looked at: its frames are counted from 0 again.
  SpriteManager sprites(write("a.json", frame_list({{0, 0, 132, 132}})), nullptr, nullptr, 132);
  // The second square ends at 140 + 132 = 272, past 264. It is named frames[1] although it is
  // third in frames_rect.
  const std::string second = write("b.json", frame_list({{0, 0, 132, 132}, {140, 0, 132, 132}}));
  sprites.load_spritemap(second);
  EXPECT_EQ(sprites.image_bounds_warning(264, 132),
            second +
                ": the square of frames[1], 132 x 132 at (140, 0), reaches outside the "
                "sheet's 264 x 132 image" +
                tail);
}

// The constructor itself throws LoadError when the list cannot be read, its message the path, a
// colon and the reason.
TEST_F(SpriteManagerTest, UnreadableListThrowsFromTheConstructor) {
  struct Case {
    const char* name;
    std::string path;
    std::string problem;
  };
  // A folder named like a list file gives a path that exists but is not a regular file.
  fs::create_directory(dir() + "/folder.json");
  const Case cases[] = {
      {"missing file", dir() + "/missing.json", "no such file"},
      {"a folder", dir() + "/folder.json", "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      const SpriteManager sprites(c.path, nullptr, nullptr, 132);
      ADD_FAILURE() << "no LoadError";
    } catch (const LoadError& e) {
      EXPECT_EQ(std::string(e.what()), c.path + ": " + c.problem);
    }
  }
}

}  // namespace
}  // namespace durmalt
