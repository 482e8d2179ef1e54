// The end panel's numbers read back with the assistant's own recogniser, in
// the rectangles its reader uses.
#include <gtest/gtest.h>

#include <memory>

#include "game/digits.h"
#include "game/policy.h"
#include "game/render.h"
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

}  // namespace
}  // namespace quarro
