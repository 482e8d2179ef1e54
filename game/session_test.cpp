#include "game/session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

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
  EXPECT_EQ(log.front(), "game 1 start seed 40");
  EXPECT_EQ(log[log.size() - 2], "game 1 over score " + std::to_string(s.CurrentGame().Score()) +
                                     " tokens " + std::to_string(s.CurrentGame().Tokens()));

  // A click beside the button does nothing; on it, the portal page follows.
  const Point play{kPanelAnchor.x + 268, kPanelAnchor.y - 7};
  Drag(s, {play.x - 200, play.y}, {play.x - 200, play.y});
  EXPECT_EQ(s.CurrentView().screen, Screen::PanelA);
  Drag(s, play, play);
  EXPECT_EQ(s.CurrentView().screen, Screen::Continue);
  EXPECT_FALSE(s.CurrentView().homeIcon);
  Drag(s, kContinueWord, kContinueWord);
  EXPECT_EQ(s.CurrentView().screen, Screen::Board);
  EXPECT_EQ(s.CurrentGame().MovesPlayed(), 0);
  EXPECT_EQ(s.Log()[s.Log().size() - 2], "game 2 start seed 41");
  EXPECT_EQ(s.Log().back(), "screen board");
}

// Where a click on a screen's button lands.
Point ButtonPoint(Screen screen) {
  switch (screen) {
    case Screen::PanelA:
    case Screen::PanelB:
      return {kPanelAnchor.x + 268, kPanelAnchor.y - 7};
    case Screen::Continue:
      return kContinueWord;
    case Screen::ContinueGame:
      return kContinueGameButton;
    case Screen::BackToGame:
      return kBackToGameButton;
    case Screen::Lobby:
      return {(kLobbyTile.left + kLobbyTile.right) / 2, (kLobbyTile.top + kLobbyTile.bottom) / 2};
    case Screen::Board:
      break;
  }
  return {0, 0};
}

TEST(Session, EveryInterstitialInTurnCoversTheHomeIconAndLeadsToTheNextGame) {
  Session s(SessionOptions{.seed = 7, .shortGames = true});
  const struct {
    Screen page;
    int variant;
  } expected[] = {{Screen::Continue, 0},     {Screen::ContinueGame, 0}, {Screen::BackToGame, 0},
                  {Screen::Continue, 1},     {Screen::ContinueGame, 1}, {Screen::BackToGame, 1},
                  {Screen::Continue, 0}};
  int game = 1;
  for (const auto& e : expected) {
    const int moves = PlayOut(s, 100);
    EXPECT_LE(moves, 20) << "game " << game;
    ASSERT_EQ(s.GamesFinished(), game);
    const Screen panel = s.CurrentView().screen;
    EXPECT_EQ(panel, game % 2 ? Screen::PanelA : Screen::PanelB);
    EXPECT_TRUE(s.CurrentView().homeIcon);
    Drag(s, ButtonPoint(panel), ButtonPoint(panel));
    EXPECT_EQ(s.CurrentView().screen, e.page) << "after game " << game;
    EXPECT_EQ(s.CurrentView().variant, e.variant) << "after game " << game;
    EXPECT_FALSE(s.CurrentView().homeIcon) << "after game " << game;
    EXPECT_EQ(s.ExpectedText()[e.page == Screen::Continue ? 101 : 103], 'X');
    Drag(s, ButtonPoint(e.page), ButtonPoint(e.page));
    ++game;
    ASSERT_EQ(s.CurrentView().screen, Screen::Board);
    EXPECT_EQ(s.CurrentGame().MovesPlayed(), 0);
    EXPECT_EQ(s.Log()[s.Log().size() - 2],
              "game " + std::to_string(game) + " start seed " + std::to_string(6 + game));
  }
  int playAgain = 0, next = 0;
  for (const SessionEvent& e : s.Events()) {
    playAgain += e.kind == SessionEvent::Kind::PlayAgain;
    next += e.kind == SessionEvent::Kind::Continue;
  }
  EXPECT_EQ(playAgain, 7);
  EXPECT_EQ(next, 7);
}

TEST(Session, PortalPagesOverAGameInProgressGoBackToIt) {
  Session s(43);
  const Game game = PlayGreedy(43, 4);
  s.SetGame(game);
  // The lobby has no button: a click where the interstitials have theirs does
  // nothing; its Quarro tile goes back to the game.
  s.Show(Screen::Lobby);
  EXPECT_EQ(s.ExpectedText(), std::string(kBoardTextLength, '.'));
  for (Screen other : {Screen::Continue, Screen::ContinueGame}) {
    Drag(s, ButtonPoint(other), ButtonPoint(other));
    EXPECT_EQ(s.CurrentView().screen, Screen::Lobby);
  }
  for (Screen page : {Screen::Lobby, Screen::BackToGame, Screen::ContinueGame, Screen::Continue}) {
    s.Show(page, 1, !IsInterstitial(page));
    Drag(s, ButtonPoint(page), ButtonPoint(page));
    EXPECT_EQ(s.CurrentView().screen, Screen::Board) << ScreenName(page);
    EXPECT_EQ(s.CurrentGame().BoardText(), game.BoardText()) << ScreenName(page);
    EXPECT_EQ(s.Events().back(), SessionEvent{SessionEvent::Kind::Resume});
  }
}

TEST(Session, ZoomStepsAndPageSizeAreLoggedWhenTheyChange) {
  Session s(44);
  const std::size_t before = s.Log().size();
  s.StepZoom(+1);
  s.StepZoom(+1);
  s.StepZoom(-1);
  s.StepZoom(-1);
  s.StepZoom(-1);
  EXPECT_EQ(s.CurrentView().zoomPercent, 90);
  s.ResetZoom();
  s.ResetZoom();  // already 100: no line
  s.SetPageSize({900, 700});
  s.SetPageSize({900, 700});
  const std::vector<std::string> lines(s.Log().begin() + static_cast<long>(before), s.Log().end());
  EXPECT_EQ(lines, (std::vector<std::string>{"zoom 110", "zoom 125", "zoom 110", "zoom 100",
                                             "zoom 90", "zoom 100", "page 900x700"}));
  const Canvas picture = s.Render();
  EXPECT_EQ(picture.Width(), 916);
  EXPECT_EQ(picture.Height(), 792);
  EXPECT_EQ(NextZoomStep(500, +1), 500);
  EXPECT_EQ(NextZoomStep(25, -1), 25);
  EXPECT_EQ(NextZoomStep(105, -1), 100);
}

// Ctrl+plus and Ctrl+minus walk the family's own steps and stop at its ends;
// Ctrl+0 goes to the browser's default zoom, not to 100 %.
TEST(Session, ZoomKeysWalkTheFamilysStepsAndResetToTheDefaultZoom) {
  struct Case {
    BrowserFamily family;
    int defaultZoom;
    int steps;  // Ctrl+plus (> 0) or Ctrl+minus presses from the default
    std::vector<int> seen;
  };
  const Case cases[] = {
      {BrowserFamily::Chrome, 100, +10, {110, 125, 150, 175, 200, 250, 300, 400, 500}},
      {BrowserFamily::Chrome, 100, -8, {90, 80, 75, 67, 50, 33, 25}},
      {BrowserFamily::InternetExplorer, 110, -3, {100, 90, 80}},
      {BrowserFamily::Firefox, 100, +14, {110, 120, 133, 150, 170, 200, 240, 300}},
      {BrowserFamily::Firefox, 90, -5, {80, 67, 50, 30}},
  };
  for (const Case& c : cases) {
    const std::string what = BrowserFamilyName(c.family) + " " + std::to_string(c.steps);
    Session s(SessionOptions{.seed = 5,
                             .zoomPercent = c.defaultZoom,
                             .defaultZoom = c.defaultZoom,
                             .family = c.family});
    const std::size_t before = s.Log().size();
    for (int i = 0; i < std::abs(c.steps); ++i) s.StepZoom(c.steps > 0 ? +1 : -1);
    std::vector<int> seen;
    for (std::size_t i = before; i < s.Log().size(); ++i) {
      seen.push_back(std::stoi(s.Log()[i].substr(5)));
    }
    EXPECT_EQ(seen, c.seen) << what;
    s.ResetZoom();
    EXPECT_EQ(s.CurrentView().zoomPercent, c.defaultZoom) << what;
    EXPECT_EQ(s.Events().back(), SessionEvent{SessionEvent::Kind::Zoom}) << what;
  }
  EXPECT_EQ(NextZoomStep(300, +1, BrowserFamily::Chrome), 400);
  EXPECT_EQ(NextZoomStep(300, +1, BrowserFamily::Firefox), 300);
  EXPECT_EQ(NextZoomStep(115, +1, BrowserFamily::Firefox), 120);
  EXPECT_EQ(NextZoomStep(30, -1, BrowserFamily::Firefox), 30);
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
  // Only the drag between two columns is a refused move, and it is logged.
  ASSERT_EQ(s.Events().size(), 1u);
  EXPECT_EQ(s.Events()[0], (SessionEvent{SessionEvent::Kind::IllegalMove, 5, 97}));
  EXPECT_EQ(s.Log().back(), "refused 5 97");
}

TEST(Session, ZoomedPageTakesZoomedDragsUntilReset) {
  Session s(42, 110);
  int from = 0, to = 0;
  ASSERT_TRUE(ChooseGreedyMove(s.CurrentGame(), &from, &to));
  Drag(s, Aim(from, 110), Aim(to, 110));
  EXPECT_EQ(s.CurrentGame().MovesPlayed(), 1);
  s.ResetZoom();
  EXPECT_EQ(s.CurrentView().zoomPercent, 100);
  EXPECT_EQ(s.Log().back(), "zoom 100");
  ASSERT_TRUE(ChooseGreedyMove(s.CurrentGame(), &from, &to));
  Drag(s, Aim(from, 100), Aim(to, 100));
  EXPECT_EQ(s.CurrentGame().MovesPlayed(), 2);
}

}  // namespace
}  // namespace quarro
