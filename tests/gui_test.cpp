// Texts, dialogs and the status line over the recording fake backend: their layout.
#include "gui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_backend.h"

namespace {

using namespace durmalt;
using durmalt::testing::FakeBackend;

std::vector<std::string> drawn(const FakeBackend& fake) {
  std::vector<std::string> out;
  for (const auto& call : fake.calls) out.push_back(call.str());
  return out;
}

TEST(GuiLayout, TextIsCentredOnTheWindowAlongEachOpenAxis) {
  FakeBackend fake;
  // The odd width shows centring rounds down: 801 / 2 - 30 / 2 gives 400 - 15 = 385, and 600 / 2 -
  // 20 / 2 gives 290.
  fake.fake_window_size = {801, 600};
  draw_text_at(fake, "abc", 20, {}, Color{1, 2, 3, 255});      // 30 x 20
  // An open axis is centred while a given one is kept, so "abcd" sits at x 5 and at y 300 - 7 =
  // 293; the empty text records no call at all.
  draw_text_at(fake, "abcd", 15, {5, std::nullopt}, Color{});  // 40 x 15
  draw_text_at(fake, "", 20, {}, Color{});                     // nothing
  EXPECT_EQ(drawn(fake), (std::vector<std::string>{"draw_label(abc, 20, 385, 290, 1 2 3 255)",
                                                   "draw_label(abcd, 15, 5, 293, 0 0 0 255)"}));
}

TEST(GuiLayout, DialogHasTheSdlBackendsLayout) {
  FakeBackend fake;
  draw_dialog(fake, "Paused", {"press P", {"a - 1", "b - 2", "c", "d", "e", "f"}});
  EXPECT_EQ(drawn(fake), (std::vector<std::string>{
                             "draw_box(50, 50, 700, 500, -, 255 255 255 255)",
                             "draw_label(Paused, 30, 370, 285, 0 0 0 255)",
                             "draw_label(press P, 20, 365, 350, 0 0 0 255)",
                             "draw_label(Scores:, 30, 350, 330, 0 0 0 255)",
                             "draw_label(a - 1, 15, 375, 380, 0 0 0 255)",
                             "draw_label(b - 2, 15, 375, 410, 0 0 0 255)",
                             "draw_label(c, 15, 395, 440, 0 0 0 255)",
                             "draw_label(d, 15, 395, 470, 0 0 0 255)",
                             "draw_label(e, 15, 395, 500, 0 0 0 255)",
                         }));
  fake.calls.clear();
  // Without a subtitle or lines only the box and the title are drawn.
  draw_dialog(fake, "Bye");
  EXPECT_EQ(fake.calls.size(), 2u) << "no subtitle and no lines: box and title only";
}

// The box is the text's width plus 10 and its height plus 4, so "FPS: 60" gets 80 x 24 and the
// empty text still gets 10 x 24, with the label 5 and 2 pixels inside.
TEST(GuiLayout, StatusBoxFitsTheTextWithTheFontsLineHeight) {
  FakeBackend fake;
  draw_status(fake, "FPS: 60");  // 70 x 20
  draw_status(fake, "");         // no width of its own, still the line's height
  EXPECT_EQ(drawn(fake), (std::vector<std::string>{
                             "draw_box(3, 3, 80, 24, -, 255 255 255 255)",
                             "draw_label(FPS: 60, 20, 8, 5, 0 0 0 255)",
                             "draw_box(3, 3, 10, 24, -, 255 255 255 255)",
                             "draw_label(, 20, 8, 5, 0 0 0 255)",
                         }));
  EXPECT_EQ(status_box(fake, "abc"), (Rect{3, 3, 40, 24}));
}

}  // namespace
