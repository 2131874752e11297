// Entity: where it draws, how dark, when it hides, and how its animation advances.
#include "Entities/entity.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "fake_backend.h"

namespace durmalt {
namespace {

using testing::FakeBackend;
using testing::FakeCall;

// An engine stand-in: a fake backend and a cursor cell the test moves.
struct FakeHost final : EntityHost {
  FakeBackend backend;
  CellPos cursor{0, 0};
  GraphicsBackend& entity_backend() override { return backend; }
  CellPos entity_cursor_pos() const override { return cursor; }
};

class EntityTest : public ::testing::Test {
 protected:
  FakeHost host;
};

TEST_F(EntityTest, ConstructorKeepsItsArgumentsAndStartsAtFrameZero) {
  const Entity knight("knight", 3, 5, "idle", 1, 1.5, host);
  EXPECT_EQ(knight.asset, "knight");
  EXPECT_EQ(knight.x, 3);
  EXPECT_EQ(knight.y, 5);
  EXPECT_EQ(knight.action, "idle");
  EXPECT_EQ(knight.direction, 1);
  EXPECT_EQ(knight.speed, 1.5);
  EXPECT_EQ(knight.frame, 0);
  EXPECT_EQ(&knight.graphics, &host.backend);
  EXPECT_EQ(&knight.engine, &host);
  EXPECT_TRUE(host.backend.calls.empty()) << "construction draws nothing";
}

TEST_F(EntityTest, SheetNameFollowsTheFieldsAtEveryUpdate) {
  Entity knight("knight", 0, 0, "idle", 1, 1, host);
  EXPECT_EQ(knight.sheet_name(), "knight_idle_dir1");
  knight.update();
  knight.action = "run";
  knight.direction = 7;
  knight.update();
  const std::vector<FakeCall> draws = host.backend.calls_of("render_sprite");
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].args[0], "knight_idle_dir1");
  EXPECT_EQ(draws[1].args[0], "knight_run_dir7");
}

TEST_F(EntityTest, DrawsAtTheScreenPositionOfItsCellUnderTheCurrentView) {
  // Cell (2, 3) with cells of 132 px and the view at (400, 200) lies at 400 + (2 - 3) * 66 and
  // 200 + (2 + 3) * 33.
  Entity knight("knight", 2, 3, "idle", 1, 1, host);
  host.cursor = {2, 3};
  knight.update();
  // A scrolled view and a moved entity show at the next update.
  host.backend.view_offset_x = 420;
  host.backend.view_offset_y = 190;
  knight.x = 0;
  knight.y = 0;
  host.cursor = {0, 0};
  knight.update();
  const std::vector<FakeCall> draws = host.backend.calls_of("render_sprite");
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].args[1], "334");
  EXPECT_EQ(draws[0].args[2], "365");
  EXPECT_EQ(draws[1].args[1], "420");
  EXPECT_EQ(draws[1].args[2], "190");
}

struct VisibilityCase {
  const char* name;
  int dx;
  int dy;
  bool drawn;
  double occlusion;  // when drawn
};

void PrintTo(const VisibilityCase& c, std::ostream* os) { *os << c.name; }

class EntityVisibilityTest : public EntityTest,
                             public ::testing::WithParamInterface<VisibilityCase> {};

// The cursor cell at every sign and order of the offset (dx, dy) from the entity: drawn exactly
// while the distance is below 3.2 cells, darkened by distance / 4.
TEST_P(EntityVisibilityTest, DrawnWhileWithinRangeAndDarkenedByDistance) {
  const VisibilityCase& c = GetParam();
  const int ex = 4;
  const int ey = 6;
  const std::vector<CellPos> offsets = {{c.dx, c.dy}, {-c.dx, c.dy}, {c.dx, -c.dy}, {-c.dx, -c.dy},
                                        {c.dy, c.dx}, {-c.dy, c.dx}, {c.dy, -c.dx}, {-c.dy, -c.dx}};
  for (const CellPos& off : offsets) {
    SCOPED_TRACE("cursor offset (" + std::to_string(off.x) + ", " + std::to_string(off.y) + ")");
    host.backend.calls.clear();
    Entity knight("knight", ex, ey, "idle", 1, 1, host);
    host.cursor = {ex + off.x, ey + off.y};
    knight.update();
    const std::vector<FakeCall> draws = host.backend.calls_of("render_sprite");
    if (!c.drawn) {
      EXPECT_TRUE(draws.empty());
      EXPECT_EQ(knight.frame, 0);
      continue;
    }
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].args[0], "knight_idle_dir1");
    EXPECT_EQ(draws[0].args[3], "0");
    EXPECT_NEAR(draws[0].number(4), c.occlusion, 0.0005);
  }
}

INSTANTIATE_TEST_SUITE_P(Offsets, EntityVisibilityTest,
                         ::testing::Values(VisibilityCase{"same_cell", 0, 0, true, 0.0},
                                           VisibilityCase{"one_step", 1, 0, true, 0.25},
                                           VisibilityCase{"diagonal", 1, 1, true, 0.354},
                                           VisibilityCase{"two_steps", 2, 0, true, 0.5},
                                           VisibilityCase{"knight_move", 2, 1, true, 0.559},
                                           VisibilityCase{"two_diagonal", 2, 2, true, 0.707},
                                           VisibilityCase{"three_steps", 3, 0, true, 0.75},
                                           VisibilityCase{"three_one", 3, 1, true, 0.791},
                                           VisibilityCase{"three_two", 3, 2, false, 0},
                                           VisibilityCase{"four_steps", 4, 0, false, 0},
                                           VisibilityCase{"far_outside_the_map", -12, 0, false, 0}),
                         [](const ::testing::TestParamInfo<VisibilityCase>& info) {
                           return info.param.name;
                         });

TEST_F(EntityTest, FullBrightnessOnTheCursorCellIsExactlyZero) {
  Entity knight("knight", 0, 0, "idle", 1, 1, host);
  knight.update();
  ASSERT_EQ(host.backend.calls_of("render_sprite").size(), 1u);
  EXPECT_EQ(host.backend.calls_of("render_sprite")[0].number(4), 0.0);
}

// The animation advances one frame per drawn update, pauses while hidden, resumes at the same
// index and wraps after the sheet's last frame.
TEST_F(EntityTest, AnimationPausesWhileHiddenAndWrapsAfterTheLastFrame) {
  host.backend.frame_counts["knight_idle_dir1"] = 3;
  Entity knight("knight", 0, 0, "idle", 1, 1, host);
  host.cursor = {1, 1};
  knight.update();  // draws frame 0
  knight.update();  // draws frame 1
  EXPECT_EQ(knight.frame, 2);
  host.cursor = {3, 2};  // hidden
  for (int i = 0; i < 5; ++i) knight.update();
  EXPECT_EQ(knight.frame, 2);
  host.cursor = {0, 0};
  knight.update();  // resumes with frame 2, the last one
  knight.update();  // starts over
  std::vector<std::string> frames;
  for (const FakeCall& c : host.backend.calls_of("render_sprite")) frames.push_back(c.args[3]);
  EXPECT_EQ(frames, (std::vector<std::string>{"0", "1", "2", "0"}));
  EXPECT_EQ(knight.frame, 1);
}

}  // namespace
}  // namespace durmalt
