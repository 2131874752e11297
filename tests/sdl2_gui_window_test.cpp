// SDL2Gui on the SDL2 backend: text, rectangles, the status line, dialogs and buttons. Most
// checks compare the frame with a reference drawn straight with SDL and SDL2_ttf at the expected
// places, so that a text one pixel off shows as a difference.
#include <string>
#include <vector>

#include "sdl2_test_support.h"

namespace {

using durmalt::Color;
using durmalt::DialogOptions;
using durmalt::ScreenPos;
using durmalt::TextPosition;
using durmalt::TexturePtr;
using namespace sdl2_test;

// A colour distinct from the grey clear colour, so a frame holding the drawn text always differs
// from the blank one.
constexpr Color kYellow{255, 255, 0, 255};
// Matches the 255, 0, 255 fill of the dialog test's surface, so pixels of this value mark where
// the image landed.
constexpr Color kMagenta{255, 0, 255, 255};

class GuiTest : public BackendTest {
 protected:
  // Looks up the backend's font of that point size; fonts.at throws std::out_of_range for a size
  // the table does not hold.
  TTF_Font* font(int size) { return backend->fonts.at(size).get(); }
  // Both outputs start at 0, so a failed SDL_QueryTexture yields a 0 by 0 size rather than
  // garbage.
  std::pair<int, int> size_of(SDL_Texture* t) {
    int w = 0;
    int h = 0;
    SDL_QueryTexture(t, nullptr, nullptr, &w, &h);
    return {w, h};
  }
  // The reference text `text` copied with its top-left corner at (x, y).
  void ref_text(const std::string& text, int size, int x, int y, Color color = kBlackPx) {
    const TexturePtr t = text_texture(renderer(), font(size), text, color);
    copy_at(renderer(), t.get(), x, y);
  }
  // The reference text centred horizontally on 800 with its top at y; both halves floored.
  void ref_text_centred_x(const std::string& text, int size, int y) {
    const TexturePtr t = text_texture(renderer(), font(size), text, kBlackPx);
    copy_at(renderer(), t.get(), 400 - size_of(t.get()).first / 2, y);
  }
  // Reference dialog box: white, inset 50 pixels on each side of 800 by 600, so it covers x 50 to
  // 749 and y 50 to 549.
  void ref_box() {
    const SDL_Rect box{50, 50, 700, 500};
    SDL_SetRenderDrawColor(renderer(), 255, 255, 255, 255);
    SDL_RenderFillRect(renderer(), &box);
  }
  // Reference dialog title at point size 30, centred on both axes with each half floored, as
  // place_text does.
  void ref_title(const std::string& title) {
    const TexturePtr t = text_texture(renderer(), font(30), title, kBlackPx);
    const auto [tw, th] = size_of(t.get());
    copy_at(renderer(), t.get(), 400 - tw / 2, 300 - th / 2);
  }
};

TEST(TextPlacement, CentredCoordinatesHalveTargetAndTextSeparately) {
  struct Case {
    const char* name;
    TextPosition position;
    ScreenPos expected;
  };
  // The y of 289 follows the same rule, 600 / 2 - 23 / 2 = 300 - 11; a given coordinate, even a
  // negative one, passes through unchanged.
  const Case cases[] = {
      {"center", durmalt::center, {350, 289}},
      {"center_x_only", {std::nullopt, 100}, {350, 100}},
      {"center_y_only", {20, std::nullopt}, {20, 289}},
      {"pixels", {-5, 7}, {-5, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A 101 x 23 text: 400 - 50 = 350, not 349.
    EXPECT_EQ(durmalt::gui_detail::place_text(c.position, 101, 23, {800, 600}), c.expected);
  }
}

// Each case draws through the backend, then copies the same texture by hand at the expected corner
// and one pixel to the right; the frame must differ from blank, match the first exactly and differ
// from the shifted one.
TEST_F(GuiTest, DrawTextPutsTheTextWhereItsPositionSays) {
  const std::string text = "Hello, durmalt";
  // The reference texture is rendered once with the font and colour the backend gets; its measured
  // size sets the centred coordinates in the cases.
  const TexturePtr t = text_texture(renderer(), font(30), text, kYellow);
  const auto [tw, th] = size_of(t.get());
  struct Case {
    const char* name;
    TextPosition position;
    int x, y;
  };
  const Case cases[] = {
      {"center", durmalt::center, 400 - tw / 2, 300 - th / 2},
      {"center_x", {std::nullopt, 100}, 400 - tw / 2, 100},
      {"center_y", {20, std::nullopt}, 20, 300 - th / 2},
      {"pixels", {37, 41}, 37, 41},
  };
  clear(kGrey);
  // Snapshot of the untouched grey frame, used to prove the backend drew something at all.
  const Pixels blank(renderer());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear(kGrey);
    backend->draw_text(text, font(30), c.position, kYellow);
    const Pixels drawn(renderer());
    clear(kGrey);
    copy_at(renderer(), t.get(), c.x, c.y);
    const Pixels expected(renderer());
    clear(kGrey);
    copy_at(renderer(), t.get(), c.x + 1, c.y);
    const Pixels one_off(renderer());
    EXPECT_GT(drawn.differences(blank), 0u);
    EXPECT_EQ(drawn.differences(expected), 0u);
    EXPECT_GT(drawn.differences(one_off), 0u);
  }
}

// An empty string, a null font and backend->font(70), a size outside the loaded table, must each
// leave the frame equal to the blank snapshot.
TEST_F(GuiTest, NothingToDrawForAnEmptyTextOrAMissingFont) {
  clear(kGrey);
  const Pixels blank(renderer());
  backend->draw_text("", font(20), durmalt::center, kBlackPx);
  backend->draw_text("text", nullptr, durmalt::center, kBlackPx);
  backend->draw_text("text", backend->font(70), durmalt::center, kBlackPx);
  EXPECT_EQ(Pixels(renderer()).differences(blank), 0u);
}

// The rectangle at (10, 20), 30 by 40, covers x 10 to 39 and y 20 to 59; corners and the pixels
// just past them test its extent, the centre (25, 40) whether it is filled.
TEST_F(GuiTest, DrawRectangleFillsOrOutlinesNeverBoth) {
  struct Case {
    const char* name;
    Color outline;
    std::optional<Color> filling;
    Color edge;
    Color inside;
  };
  // With a filling given, the whole rectangle, edge included, takes the filling colour and the
  // outline colour never shows.
  const Case cases[] = {
      {"filling_wins_over_outline", kBluePx, kGreenPx, kGreenPx, kGreenPx},
      {"outline_only", kBluePx, std::nullopt, kBluePx, kGrey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear(kGrey);
    backend->draw_rectangle(10, 20, 30, 40, "win", c.outline, c.filling);
    const Pixels px(renderer());
    EXPECT_EQ(px.at(10, 20), c.edge);
    EXPECT_EQ(px.at(39, 59), c.edge);
    EXPECT_EQ(px.at(25, 40), c.inside);
    EXPECT_EQ(px.at(40, 59), kGrey);
    EXPECT_EQ(px.at(39, 60), kGrey);
  }
  // With outline and filling left out, only a red outline is drawn and the inside keeps the
  // background grey.
  clear(kGrey);
  backend->draw_rectangle(10, 20, 30, 40, "button");
  const Pixels px(renderer());
  EXPECT_EQ(px.at(10, 20), kRedPx);  // red by default
  EXPECT_EQ(px.at(25, 40), kGrey);
}

// The expected box derives from the measured text: it starts at (3, 3), is tw + 10 wide and th + 4
// high, and holds the text at (8, 5), 5 in and 2 down.
TEST_F(GuiTest, StatusLineIsBlackTextOnAWhiteBoxAtTheTopLeft) {
  const std::string text = "frame 12.5 ms, 80 fps";
  int tw = 0;
  int th = 0;
  // TTF_SizeUTF8 returns 0 on success; without a measurement every expected coordinate below would
  // rest on zeros.
  ASSERT_EQ(TTF_SizeUTF8(font(20), text.c_str(), &tw, &th), 0);

  clear(kGrey);
  backend->update_status(text);
  const Pixels drawn(renderer());
  EXPECT_EQ(drawn.at(3, 3), kWhitePx);
  // Last pixel inside the box: 3 + (tw + 10) - 1 across and 3 + (th + 4) - 1 down; the next four
  // checks are the first pixels outside each side.
  EXPECT_EQ(drawn.at(3 + tw + 9, 3 + th + 3), kWhitePx);
  EXPECT_EQ(drawn.at(2, 3), kGrey);
  EXPECT_EQ(drawn.at(3, 2), kGrey);
  EXPECT_EQ(drawn.at(3 + tw + 10, 3), kGrey);
  EXPECT_EQ(drawn.at(3, 3 + th + 4), kGrey);

  clear(kGrey);
  const SDL_Rect box{3, 3, tw + 10, th + 4};
  SDL_SetRenderDrawColor(renderer(), 255, 255, 255, 255);
  SDL_RenderFillRect(renderer(), &box);
  ref_text(text, 20, 8, 5);
  EXPECT_EQ(drawn.differences(Pixels(renderer())), 0u);
}

TEST_F(GuiTest, DialogBoxAndTitleAt800By600) {
  clear(kGrey);
  backend->dialog("Game over");
  const Pixels drawn(renderer());
  EXPECT_EQ(drawn.at(50, 50), kWhitePx);
  EXPECT_EQ(drawn.at(749, 549), kWhitePx);
  EXPECT_EQ(drawn.at(49, 50), kGrey);
  EXPECT_EQ(drawn.at(50, 49), kGrey);
  EXPECT_EQ(drawn.at(750, 549), kGrey);
  EXPECT_EQ(drawn.at(749, 550), kGrey);

  clear(kGrey);
  ref_box();
  ref_title("Game over");
  EXPECT_EQ(drawn.differences(Pixels(renderer())), 0u);

  // Empty options count as absent.
  clear(kGrey);
  // An empty subtitle, a null image and no scores must give the frame of the call without options,
  // compared with the snapshot taken of it.
  backend->dialog("Game over", DialogOptions{"", nullptr, {}});
  EXPECT_EQ(drawn.differences(Pixels(renderer())), 0u);
}

// Only the first five of the seven score rows are drawn; each row's fields are joined with " - ",
// so a one-field row prints alone.
TEST_F(GuiTest, DialogLaysOutSubtitleImageAndTheFirstFiveScores) {
  const durmalt::SurfacePtr surface(
      SDL_CreateRGBSurfaceWithFormat(0, 40, 20, 32, SDL_PIXELFORMAT_RGBA32));
  SDL_FillRect(surface.get(), nullptr, SDL_MapRGBA(surface->format, 255, 0, 255, 255));
  const TexturePtr image(SDL_CreateTextureFromSurface(renderer(), surface.get()));
  ASSERT_TRUE(image);
  const std::vector<std::vector<std::string>> scores = {
      {"ann", "120"}, {"solo"},      {"a", "b", "c"}, {"dee", "90"},
      {"eve", "80"},  {"fay", "70"}, {"gus", "60"}};

  clear(kGrey);
  backend->dialog("Results", DialogOptions{"well played", image.get(), scores});
  const Pixels drawn(renderer());
  // The image: x = 400 - 20, y = 300 - 2 * 20.
  EXPECT_EQ(drawn.at(380, 260), kMagenta);
  // The image's last pixel, 380 + 39 across and 260 + 19 down, is magenta, and the pixel just left
  // of its first column is the white box.
  EXPECT_EQ(drawn.at(419, 279), kMagenta);
  EXPECT_EQ(drawn.at(379, 260), kWhitePx);

  clear(kGrey);
  ref_box();
  ref_title("Results");
  ref_text_centred_x("well played", 20, 350);
  copy_at(renderer(), image.get(), 380, 260);
  // The label is not centred: it has a fixed left edge at x 350, at point size 30.
  ref_text("Scores:", 30, 350, 330);
  const char* lines[] = {"ann - 120", "solo", "a - b - c", "dee - 90", "eve - 80"};
  // Score lines at point size 15, centred, 30 pixels apart: y 380, 410, 440, 470 and 500.
  for (int i = 0; i < 5; ++i) ref_text_centred_x(lines[i], 15, 380 + 30 * i);
  EXPECT_EQ(drawn.differences(Pixels(renderer())), 0u);
}

TEST_F(GuiTest, WelcomeDialogHasItsOwnTitleAndSubtitle) {
  clear(kGrey);
  // start_dialog ignores the subtitle it is given and uses the fixed welcome title and subtitle,
  // yet keeps the scores.
  backend->start_dialog(DialogOptions{"ignored subtitle", nullptr, {{"ann", "1"}}});
  const Pixels drawn(renderer());
  clear(kGrey);
  backend->dialog("Welcome to the Zorbits!",
                  DialogOptions{"A game by Oskrel because was bored", nullptr, {{"ann", "1"}}});
  EXPECT_EQ(drawn.differences(Pixels(renderer())), 0u);
}

TEST_F(GuiTest, DialogSkipsTextsWhosePointSizeTheTableLacks) {
  // At a height of 190 the title and the label would need point size 9, the subtitle 6 and the
  // score lines 4: only the box is drawn.
  backend->target_size = {800, 190};
  clear(kGrey);
  backend->dialog("Title", DialogOptions{"sub", nullptr, {{"ann", "1"}}});
  const Pixels drawn(renderer());
  clear(kGrey);
  // The box keeps its 50-pixel inset, so its height is the target height less 100: 190 gives 90.
  const SDL_Rect box{50, 50, 700, 90};
  SDL_SetRenderDrawColor(renderer(), 255, 255, 255, 255);
  SDL_RenderFillRect(renderer(), &box);
  EXPECT_EQ(drawn.differences(Pixels(renderer())), 0u);
}

TEST_F(GuiTest, ButtonIsOutlinedBlueWhenHighlightedAndBlackOtherwise) {
  // The outline is blue only when both coordinates equal this cursor; matching only the first
  // gives black.
  backend->button_cursor = {1, 2};
  struct Case {
    const char* name;
    durmalt::ButtonCoords coords;
    Color outline;
  };
  const Case cases[] = {{"highlighted", {1, 2}, kBluePx},
                        {"same_first_only", {1, 3}, kBlackPx},
                        {"other", {0, 0}, kBlackPx}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear(kGrey);
    backend->draw_button(100, 100, "OK", 80, 40, c.coords);
    const Pixels drawn(renderer());
    EXPECT_EQ(drawn.at(100, 100), c.outline);
    EXPECT_EQ(drawn.at(179, 139), c.outline);
    // A one-pixel outline with no filling: the pixel diagonally inside the corner stays grey.
    EXPECT_EQ(drawn.at(101, 101), kGrey);

    clear(kGrey);
    const SDL_Rect rect{100, 100, 80, 40};
    SDL_SetRenderDrawColor(renderer(), c.outline.r, c.outline.g, c.outline.b, 255);
    SDL_RenderDrawRect(renderer(), &rect);
    // The label sits 10 pixels in from the button's top-left corner, at point size 20.
    ref_text("OK", 20, 110, 110);
    EXPECT_EQ(drawn.differences(Pixels(renderer())), 0u);
  }
}

// Each target dimension is halved with integer division before the offset is added: 801 / 2 + 10 =
// 410 and 599 / 2 - 5 = 294.
TEST_F(GuiTest, ViewCenterIsTheTargetsCentrePlusTheOffsets) {
  EXPECT_EQ(backend->get_view_center(), (ScreenPos{400, 300}));
  backend->w_offset = 10;
  backend->h_offset = -5;
  backend->target_size = {801, 599};
  EXPECT_EQ(backend->get_view_center(), (ScreenPos{410, 294}));
}

}  // namespace
