// The end panel's numbers read back with the assistant's own recogniser, in
// the rectangles its reader uses.
#include <gtest/gtest.h>

#include <memory>

#include "game/digits.h"
#include "game/policy.h"
#include "game/render.h"
#include "game/session.h"
#include "game/window_image.h"
#include "imaging/glyph_table.h"
#include "imaging/text_recog.h"

namespace quarro {
namespace {

void Snapshot(const Canvas& picture) {
  auto shot = std::make_unique<CxImage>();
  ASSERT_TRUE(ToImage(picture, shot.get()));
  GameSnapshot = std::move(shot);
}

std::string Read(int l, int t, int r, int b) {
  TextRecog recog;
  recog.Init(0, kFontSetScore);
  return recog.ReadText(l, t, r, b, Rgb(0xFFFFFF), Rgb(0x000000), 25, 1, true);
}

TEST(PanelDigits, EveryDigitOfBothFacesReadsBack) {
  for (DigitFace face : {DigitFace::Large, DigitFace::Small}) {
    for (int value : {1234567890, 987654321, 0, 10, 7}) {
      Canvas c(160, 30, Rgb(0x000000));
      DrawNumber(c, 3, 5, value, face, Rgb(0xFFFFFF));
      Snapshot(c);
      EXPECT_EQ(Read(0, 0, 159, 29), std::to_string(value))
          << (face == DigitFace::Large ? "large " : "small ") << value;
    }
  }
}

TEST(PanelDigits, FinalScoreAndTokensReadFromBothPanels) {
  for (int seed : {3, 7, 12}) {
    Game g(seed);
    int from = 0, to = 0;
    while (!g.Over() && ChooseGreedyMove(g, &from, &to)) g.Move(from, to);
    for (Screen s : {Screen::PanelA, Screen::PanelB}) {
      Snapshot(RenderWindow(g, View{s, 100, 0, true}));
      const Point a = kPanelAnchor;
      EXPECT_EQ(TextRecog::ToNumber(Read(a.x - 186, a.y - 173, a.x - 107, a.y - 147)), g.Score())
          << "seed " << seed;
      EXPECT_EQ(TextRecog::ToNumber(Read(a.x - 184, a.y - 147, a.x - 107, a.y - 124)), g.Tokens())
          << "seed " << seed;
    }
  }
}

// The panel's numbers count up from 0 as it comes in, and stand at the
// game's own once it has; what the reader sees in between is a number on its
// way, never the final one.
TEST(PanelDigits, CountUpFromZeroAndStandAtTheFinalScore) {
  for (AnimSpeed speed : {AnimSpeed::Normal, AnimSpeed::Slow}) {
    Session s(SessionOptions{.anim = speed});
    s.SetGame(PlayGreedy(7, 1000));
    ASSERT_TRUE(s.CurrentGame().Over());
    const int score = s.CurrentGame().Score(), tokens = s.CurrentGame().Tokens();
    ASSERT_GT(tokens, 10);
    s.SetTime(10000);
    s.Show(Screen::PanelA);
    const std::uint64_t k = speed == AnimSpeed::Slow ? 2 : 1;
    const Point a = kPanelAnchor;
    auto readAt = [&](std::uint64_t ms, int* points, int* coins) {
      Snapshot(s.RenderAt(10000 + k * ms));
      *points = TextRecog::ToNumber(Read(a.x - 186, a.y - 173, a.x - 107, a.y - 147));
      *coins = TextRecog::ToNumber(Read(a.x - 184, a.y - 147, a.x - 107, a.y - 124));
    };
    int points = 0, coins = 0;
    readAt(520, &points, &coins);  // the panel has just come in
    EXPECT_LT(points, score / 10);
    readAt(900, &points, &coins);  // mid-count
    EXPECT_GT(points, 0);
    EXPECT_LT(points, score);
    EXPECT_LT(coins, tokens);
    EXPECT_EQ(points, s.MotionAt(10000 + k * 900).panelScore);
    readAt(1500, &points, &coins);  // standing
    EXPECT_EQ(points, score);
    EXPECT_EQ(coins, tokens);
  }
}

}  // namespace
}  // namespace quarro
