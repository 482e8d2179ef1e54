// The board's picture against frames of the reference game in motion.
#include "screen/board_picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/session.h"
#include "game/window_image.h"

namespace {

using quarro::AnimSpeed;
using quarro::Session;

// The centre of a board position's cell, in window points.
Point Aim(int pos) {
  const Point c = quarro::CellPoint(pos % quarro::kColumns, pos / quarro::kColumns);
  return {c.x - 2, c.y - 1};
}

BoardPicture PictureAt(const Session& s, std::uint64_t ms, Point anchor = quarro::kBoardAnchor) {
  CxImage image;
  EXPECT_TRUE(quarro::ToImage(s.RenderAt(ms), &image));
  BoardPicture picture;
  picture.Take(&image, anchor);
  return picture;
}

// Column 5's piece onto column 4 clears the bottom row's five 1s, with
// nothing above them to fall and nothing arriving: the cells stand still
// from the pop on while the "+5" floats up and fades. Slow: the move from
// its release takes settle 160, flash 380, pop 300 ms; the points float
// 1400 ms from the flash on.
TEST(BoardPicture, MovesWithWhatTheCellsDoNotShowAndNeverWithTheGlowOrTheBackground) {
  Session s(quarro::SessionOptions{.seed = 4, .anim = AnimSpeed::Slow});
  quarro::Game game = quarro::Game::Empty();
  const std::string bottom = "1111.1.2.2";
  for (int c = 0; c < quarro::kColumns; ++c) {
    game.Set(c, quarro::kRows - 1, quarro::PieceFromCode(bottom[static_cast<std::size_t>(c)]));
  }
  s.SetGame(game);
  s.SetTime(1000);
  const BoardPicture before = PictureAt(s, 1000);
  s.Press(Aim(95));
  s.Release(Aim(94));
  ASSERT_EQ(s.CurrentGame().Score(), 5) << "the clear was not played";
  const std::uint64_t t = 1000, rest = s.RestsAt();
  ASSERT_EQ(rest, t + 160 + 1400);
  // A pointer that rests on column 7's piece from then on.
  s.SetTime(rest + 100);
  s.PointerMove(Aim(97));
  ASSERT_EQ(s.MotionAt(rest + 500).glowCell, 97);

  const struct {
    const char* what;
    std::uint64_t a, b;
    bool same;
  } cases[] = {
      {"the background drifts around a board at rest", 0, 900, true},
      {"the move's pieces blink", t + 250, t + 450, false},
      {"the points float over cells that stand", t + 900, t + 1100, false},
      {"the points fade out", t + 1450, rest, false},
      {"the board after the move", rest, rest + 90, true},
      {"a resting pointer's glow pulses", rest + 500, rest + 900, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PictureAt(s, c.a).SameAs(PictureAt(s, c.b)), c.same);
  }
  // The glow case is no case unless the glow changed pixels.
  const quarro::Canvas dim = s.RenderAt(rest + 500), bright = s.RenderAt(rest + 900);
  bool glowChanged = false;
  const Point face = quarro::CellPoint(7, 9);
  for (int y = face.y - 20; y <= face.y + 28 && !glowChanged; ++y) {
    for (int x = face.x - 22; x <= face.x + 23; ++x)
      glowChanged |= dim.Get(x, y) != bright.Get(x, y);
  }
  EXPECT_TRUE(glowChanged);

  EXPECT_FALSE(before.SameAs(PictureAt(s, rest))) << "another board";
  EXPECT_FALSE(PictureAt(s, rest).SameAs(
      PictureAt(s, rest, {quarro::kBoardAnchor.x + 1, quarro::kBoardAnchor.y})))
      << "an anchor found elsewhere";
}

TEST(BoardPicture, AMissingOrCutPictureIsSafe) {
  BoardPicture none;
  none.Take(nullptr, quarro::kBoardAnchor);
  EXPECT_TRUE(none.Empty());
  // A board whose anchor lies near the picture's corner: most of it is off
  // the picture, taken as black, twice the same.
  CxImage small;
  ASSERT_TRUE(small.Create(50, 40, 24));
  BoardPicture a, b;
  a.Take(&small, {10, 10});
  b.Take(&small, {10, 10});
  EXPECT_FALSE(a.Empty());
  EXPECT_TRUE(a.SameAs(b));
  EXPECT_FALSE(a.SameAs(none));
}

}  // namespace
