#include "game/session.h"

#include <gtest/gtest.h>

#include "game/policy.h"

namespace quarro {
namespace {

// Where the assistant drags from and to: the centre of its cell rectangle.
Point Aim(int pos, int zoom) {
  const Point c = CellPoint(pos % kColumns, pos / kColumns);
  return {kPageOrigin.x + (c.x - 2 - kPageOrigin.x) * zoom / 100,
          kPageOrigin.y + (c.y - 1 - kPageOrigin.y) * zoom / 100};
}

void Drag(Session& s, Point a, Point b) {
  s.Press(a);
  s.Release(b);
}

int PlayOut(Session& s, int zoom) {
  int moves = 0, from = 0, to = 0;
  while (s.CurrentView().screen == Screen::Board && ChooseGreedyMove(s.CurrentGame(), &from, &to)) {
    Drag(s, Aim(from, zoom), Aim(to, zoom));
    ++moves;
  }
  return moves;
}

TEST(Session, GameAfterGameThroughPanelAndPortal) {
  Session s(40);
  const int moves = PlayOut(s, 100);
  ASSERT_EQ(s.GamesFinished(), 1);
  EXPECT_EQ(s.CurrentGame().MovesPlayed(), moves);
  EXPECT_EQ(s.CurrentView().screen, Screen::PanelA);
  const std::vector<std::string>& log = s.Log();
  EXPECT_EQ(log.front(), "game 1 start");
  EXPECT_EQ(log[log.size() - 2], "game 1 over score " + std::to_string(s.CurrentGame().Score()) +
                                     " tokens " + std::to_string(s.CurrentGame().Tokens()));

  // A click beside the button does nothing; on it, the portal page follows.
  const Point play{kPanelAnchor.x + 268, kPanelAnchor.y - 7};
  Drag(s, {play.x - 200, play.y}, {play.x - 200, play.y});
  EXPECT_EQ(s.CurrentView().screen, Screen::PanelA);
  Drag(s, play, play);
  EXPECT_EQ(s.CurrentView().screen, Screen::Continue);
  Drag(s, kContinueWord, kContinueWord);
  EXPECT_EQ(s.CurrentView().screen, Screen::Board);
  EXPECT_EQ(s.CurrentGame().MovesPlayed(), 0);
  EXPECT_EQ(s.Log()[s.Log().size() - 2], "game 2 start");
  EXPECT_EQ(s.Log().back(), "screen board");
}

TEST(Session, DragsOffTheBoardOrIllegalChangeNothing) {
  Session s(41);
  const std::string before = s.CurrentGame().BoardText();
  Drag(s, kBoardAnchor, Aim(95, 100));    // from the DROP button
  Drag(s, Aim(95, 100), Aim(95, 100));    // onto its own column
  Drag(s, Aim(5, 100), Aim(97, 100));     // from an empty cell
  s.Release(Aim(97, 100));                // a release without a press
  EXPECT_EQ(s.CurrentGame().BoardText(), before);
  EXPECT_EQ(s.CurrentGame().MovesPlayed(), 0);
}

TEST(Session, ZoomedPageTakesZoomedDragsUntilReset) {
  Session s(42, 110);
  int from = 0, to = 0;
  ASSERT_TRUE(ChooseGreedyMove(s.CurrentGame(), &from, &to));
  Drag(s, Aim(from, 110), Aim(to, 110));
  EXPECT_EQ(s.CurrentGame().MovesPlayed(), 1);
  s.ResetZoom();
  EXPECT_EQ(s.CurrentView().zoomPercent, 100);
  ASSERT_TRUE(ChooseGreedyMove(s.CurrentGame(), &from, &to));
  Drag(s, Aim(from, 100), Aim(to, 100));
  EXPECT_EQ(s.CurrentGame().MovesPlayed(), 2);
}

}  // namespace
}  // namespace quarro
