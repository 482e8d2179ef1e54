#include "game/session.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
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
  Session s(SessionOptions{.seed = 40, .anim = AnimSpeed::None});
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
  Session s(SessionOptions{.seed = 7, .shortGames = true, .anim = AnimSpeed::None});
  const struct {
    Screen page;
    int variant;
  } expected[] = {{Screen::Continue, 0}, {Screen::ContinueGame, 0}, {Screen::BackToGame, 0},
                  {Screen::Continue, 1}, {Screen::ContinueGame, 1}, {Screen::BackToGame, 1},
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
    Session s(SessionOptions{
        .seed = 5, .zoomPercent = c.defaultZoom, .defaultZoom = c.defaultZoom, .family = c.family});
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
  Drag(s, kBoardAnchor, Aim(95, 100));  // from the DROP button
  Drag(s, Aim(95, 100), Aim(95, 100));  // onto its own column
  Drag(s, Aim(5, 100), Aim(97, 100));   // from an empty cell
  s.Release(Aim(97, 100));              // a release without a press
  EXPECT_EQ(s.CurrentGame().BoardText(), before);
  EXPECT_EQ(s.CurrentGame().MovesPlayed(), 0);
  // Only the drag between two columns is a refused move, and it is logged.
  ASSERT_EQ(s.Events().size(), 1u);
  EXPECT_EQ(s.Events()[0], (SessionEvent{SessionEvent::Kind::IllegalMove, 5, 97}));
  EXPECT_EQ(s.Log().back(), "refused 5 97");
}

TEST(Session, ZoomedPageTakesZoomedDragsUntilReset) {
  Session s(SessionOptions{.seed = 42, .zoomPercent = 110, .anim = AnimSpeed::None});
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

// --- the game in motion ------------------------------------------------------

namespace motion {

// Rows 6 to 9 of a board (piece codes, '.' empty), columns from 0; nothing
// arrives after a move.
Game Bottom(const std::vector<std::string>& rows) {
  Game g = Game::Empty();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (std::size_t c = 0; c < rows[i].size(); ++c) {
      g.Set(static_cast<int>(c), kRows - static_cast<int>(rows.size()) + static_cast<int>(i),
            PieceFromCode(rows[i][c]));
    }
  }
  return g;
}

// Moving column 6's stack onto the empty column 4 clears four groups one
// after the other: each clear lets pieces fall into the next group.
Game FourClearCascade() { return Bottom({".555..5", "3222..2", "2111.51", "0000.10"}); }

struct AnimMark {
  std::string name, edge;
  std::uint64_t at = 0;
};

std::vector<AnimMark> Marks(const std::vector<std::string>& log, std::size_t from = 0) {
  std::vector<AnimMark> out;
  for (std::size_t i = from; i < log.size(); ++i) {
    char name[32] = {}, edge[8] = {};
    unsigned long long at = 0;
    if (std::sscanf(log[i].c_str(), "anim %31s %7s %llu", name, edge, &at) == 3) {
      out.push_back({name, edge, at});
    }
  }
  return out;
}

std::size_t Count(const std::vector<AnimMark>& marks, const std::string& name) {
  std::size_t n = 0;
  for (const AnimMark& m : marks) n += m.name == name && m.edge == "start";
  return n;
}

float CellY(int row) { return static_cast<float>(CellPoint(0, row).y - kPageOrigin.y); }
float CellX(int col) { return static_cast<float>(CellPoint(col, 0).x - kPageOrigin.x); }

// The face of the piece drawn with reference pixel (x, y) of the page: the
// picture around its centre.
std::vector<Color> Face(const Canvas& window, int x, int y) {
  std::vector<Color> out;
  for (int dy = -5; dy <= 5; ++dy) {
    for (int dx = -5; dx <= 5; ++dx)
      out.push_back(window.Get(kPageOrigin.x + x + dx, kPageOrigin.y + y + 4 + dy));
  }
  return out;
}

double Brightness(const std::vector<Color>& pixels) {
  double sum = 0;
  for (Color c : pixels) sum += RedOf(c) + GreenOf(c) + BlueOf(c);
  return sum / (3.0 * static_cast<double>(pixels.size()));
}

// Everything that stands still on a page with the background drifting: the
// board's tiles and the score plaque.
bool SameStillParts(const Canvas& a, const Canvas& b) {
  const int rects[][4] = {{290, 66, 740, 520}, {28, 82, 242, 216}};
  for (const auto& r : rects) {
    for (int y = r[1]; y < r[3]; ++y) {
      for (int x = r[0]; x < r[2]; ++x) {
        if (a.Get(kPageOrigin.x + x, kPageOrigin.y + y) !=
            b.Get(kPageOrigin.x + x, kPageOrigin.y + y))
          return false;
      }
    }
  }
  return true;
}

}  // namespace motion

TEST(SessionMotion, AMoveShowsEachStepOfItsCascadeAndEndsOnTheGamesBoard) {
  using namespace motion;
  Session s(SessionOptions{.anim = AnimSpeed::Normal});
  s.SetGame(FourClearCascade());
  s.SetTime(1000);
  const std::size_t logged = s.Log().size();
  Drag(s, Aim(96, 100), Aim(94, 100));
  ASSERT_EQ(s.Events().back().kind, SessionEvent::Kind::Move);
  ASSERT_EQ(s.CurrentGame().Score(), 20);  // the rules are done at once
  const std::uint64_t t0 = 1000, end = s.RestsAt();
  EXPECT_TRUE(s.Animating());

  // Settling: the stack, let go a little above column 4's cells, comes down
  // onto them.
  Motion m = s.MotionAt(t0 + 40);
  ASSERT_EQ(m.sprites.size(), 4u);
  for (const PieceSprite& p : m.sprites) EXPECT_NEAR(p.x, CellX(4), 2.5f);
  EXPECT_GT(m.sprites[0].y, CellY(9) - 7);
  EXPECT_LT(m.sprites[0].y, CellY(9));
  EXPECT_TRUE(m.cellsGiven);
  EXPECT_TRUE(m.cells[96].Empty());

  // The first group at its brightest: the five of row 9, "+5" over them.
  m = s.MotionAt(t0 + 80 + 190 / 4);
  ASSERT_EQ(m.sprites.size(), 5u);
  for (const PieceSprite& p : m.sprites) {
    EXPECT_EQ(p.y, CellY(9));
    EXPECT_GT(p.flash, 0.95f);
    EXPECT_EQ(p.piece.kind, 0);
  }
  ASSERT_EQ(m.texts.size(), 1u);
  EXPECT_EQ(m.texts[0].text, "+5");
  const Canvas flashing = s.RenderAt(t0 + 80 + 190 / 4);
  // ... drawn in gold over the group: the pixels it changes are gold.
  Motion bare = m;
  bare.texts.clear();
  const Canvas without = RenderWindow(s.CurrentGame(), s.CurrentView(), bare);
  int gold = 0, other = 0;
  for (int y = 0; y < flashing.Height(); ++y) {
    for (int x = 0; x < flashing.Width(); ++x) {
      const Color p = flashing.Get(x, y);
      if (p == without.Get(x, y)) continue;
      const bool inBox = std::abs(x - kPageOrigin.x - m.texts[0].x) < 16 &&
                         m.texts[0].y - (y - kPageOrigin.y) > -4 &&
                         m.texts[0].y - (y - kPageOrigin.y) < 22;
      if (inBox) {
        gold += RedOf(p) > 200 && GreenOf(p) > 170 && BlueOf(p) < 150;
      } else {
        ++other;
      }
    }
  }
  EXPECT_GT(gold, 15);
  EXPECT_EQ(other, 0) << "pixels changed away from the text";
  for (const FloatingText& later : s.MotionAt(t0 + 80 + 700).texts) {
    EXPECT_NE(later.x, m.texts[0].x) << "the first +5 has floated away";
  }

  // Mid-fall: the moved stack's second piece between rows 8 and 9.
  m = s.MotionAt(t0 + 80 + 340 + 125);
  const PieceSprite* falling = nullptr;
  for (const PieceSprite& p : m.sprites) {
    if (p.x == CellX(4) && p.piece.kind == 1) falling = &p;
  }
  ASSERT_NE(falling, nullptr);
  EXPECT_GT(falling->y, CellY(8) + 1);
  EXPECT_LT(falling->y, CellY(9) - 1);
  // ... drawn there, face and all.
  const Canvas midFall = s.RenderAt(t0 + 80 + 340 + 125);
  const Canvas still = RenderWindow(Bottom({"1"}), View{});
  EXPECT_EQ(Face(midFall, static_cast<int>(std::lround(falling->x)),
                 static_cast<int>(std::lround(falling->y))),
            Face(still, static_cast<int>(CellX(0)), static_cast<int>(CellY(9))));

  // The score counts up while the cascade runs.
  m = s.MotionAt(t0 + 1300);
  EXPECT_GT(m.score, 0);
  EXPECT_LT(m.score, 20);

  // At rest: the game's own board, nothing drawn over it.
  m = s.MotionAt(end);
  EXPECT_TRUE(m.sprites.empty());
  EXPECT_TRUE(m.texts.empty());
  EXPECT_FALSE(m.cellsGiven);
  EXPECT_EQ(m.score, -1);
  const Canvas rest = s.RenderAt(end);
  EXPECT_TRUE(SameStillParts(rest, RenderWindow(s.CurrentGame(), s.CurrentView())));
  EXPECT_FALSE(SameStillParts(flashing, rest));
  // The flash whitens the faces.
  EXPECT_GT(Brightness(Face(flashing, static_cast<int>(CellX(0)), static_cast<int>(CellY(9)))),
            Brightness(Face(RenderWindow(FourClearCascade(), View{}), static_cast<int>(CellX(0)),
                            static_cast<int>(CellY(9)))) +
                40);

  // The log tells each step as the clock passes it, in order.
  for (const AnimMark& k : Marks(s.Log(), logged)) EXPECT_LE(k.at, t0) << "not yet: " << k.name;
  s.SetTime(end);
  const std::vector<AnimMark> marks = Marks(s.Log(), logged);
  ASSERT_GE(marks.size(), 2u);
  EXPECT_EQ(marks.front().name + " " + marks.front().edge, "move start");
  EXPECT_EQ(marks.front().at, t0);
  EXPECT_EQ(marks.back().name + " " + marks.back().edge, "move end");
  EXPECT_EQ(marks.back().at, end);
  for (std::size_t i = 1; i < marks.size(); ++i) EXPECT_LE(marks[i - 1].at, marks[i].at);
  EXPECT_EQ(Count(marks, "settle"), 1u);
  EXPECT_EQ(Count(marks, "flash"), 4u);
  EXPECT_EQ(Count(marks, "pop"), 4u);
  EXPECT_EQ(Count(marks, "fall"), 3u);
  EXPECT_EQ(Count(marks, "drop-in"), 0u);
  EXPECT_FALSE(s.Animating());
}

TEST(SessionMotion, TheBoardTakesNoDragUntilTheMoveHasPlayedOut) {
  using namespace motion;
  Session s(SessionOptions{.anim = AnimSpeed::Normal});
  s.SetGame(FourClearCascade());
  s.SetTime(1000);
  Drag(s, Aim(96, 100), Aim(94, 100));
  const std::uint64_t end = s.RestsAt();
  const std::size_t events = s.Events().size();
  // Column 0's last piece onto the empty column 9, too early and then in time.
  s.SetTime(end - 10);
  Drag(s, Aim(90, 100), Aim(99, 100));
  EXPECT_EQ(s.Events().size(), events);
  EXPECT_EQ(s.Log().back(), "busy 90 99");
  s.SetTime(end);
  Drag(s, Aim(90, 100), Aim(99, 100));
  ASSERT_EQ(s.Events().size(), events + 1);
  EXPECT_EQ(s.Events().back().kind, SessionEvent::Kind::Move);
}

TEST(SessionMotion, TheDragLiftsPastTheThresholdFollowsThePointerAndSlidesBack) {
  using namespace motion;
  Session s(SessionOptions{.anim = AnimSpeed::Normal});
  // Column 0 holds two pieces, column 1 is full.
  s.SetGame(Bottom({".2", ".3", ".2", ".3", ".2", ".3", ".2", ".3", "12", "03"}));
  const Game before = s.CurrentGame();
  s.SetTime(500);
  const Point press = Aim(90, 100);
  s.Press(press);
  s.PointerMove({press.x + 3, press.y + 2});
  EXPECT_TRUE(s.MotionAt(500).sprites.empty()) << "within the threshold";
  s.SetTime(520);
  s.PointerMove({press.x + 40, press.y - 10});
  Motion m = s.MotionAt(520);
  ASSERT_EQ(m.sprites.size(), 2u);
  for (const PieceSprite& p : m.sprites) {
    EXPECT_TRUE(p.lifted);
    EXPECT_EQ(p.x, CellX(0) + 40);
  }
  EXPECT_EQ(m.sprites[0].y, CellY(9) - 10 - 6);
  EXPECT_EQ(m.sprites[1].y, CellY(8) - 10 - 6);
  EXPECT_TRUE(m.cells[90].Empty() && m.cells[80].Empty());
  EXPECT_TRUE(s.Animating());

  // Dropped on the full column: refused, and the stack slides home.
  s.SetTime(600);
  s.Release(Aim(91, 100));
  EXPECT_EQ(s.Events().back().kind, SessionEvent::Kind::IllegalMove);
  const std::uint64_t end = s.RestsAt();
  EXPECT_EQ(end, 600u + 200u);
  m = s.MotionAt(700);
  ASSERT_EQ(m.sprites.size(), 2u);
  EXPECT_GT(m.sprites[0].x, CellX(0));
  EXPECT_LT(m.sprites[0].x, CellX(1));
  s.SetTime(end);
  EXPECT_TRUE(s.MotionAt(end).sprites.empty());
  EXPECT_EQ(s.CurrentGame().BoardText(), before.BoardText());
  const std::vector<AnimMark> marks = Marks(s.Log());
  std::string seen;
  for (const AnimMark& k : marks) seen += k.name + " " + k.edge + " " + std::to_string(k.at) + "; ";
  EXPECT_EQ(seen, "drag start 520; drag end 600; slide-back start 600; slide-back end 800; ");

  // A press let go within the threshold is a click: nothing moves.
  s.Press(press);
  s.Release({press.x + 2, press.y});
  EXPECT_FALSE(s.Animating());
  EXPECT_EQ(s.Events().size(), 1u);
}

// The pace of each speed: a move with one clear, a long cascade, the end
// panel until its numbers stand; slow is twice normal throughout.
TEST(SessionMotion, NormalHasACasualGamesPaceAndSlowTwiceIt) {
  using namespace motion;
  struct Durations {
    std::uint64_t oneClear = 0, cascade = 0, panel = 0;
  };
  auto measure = [](AnimSpeed speed) {
    Durations d;
    {
      Session s(SessionOptions{.anim = speed});
      s.SetGame(FourClearCascade());
      s.SetTime(100);
      Drag(s, Aim(96, 100), Aim(94, 100));
      d.cascade = s.RestsAt() - 100;
    }
    // A real game, new pieces and all, played to its end: its first move
    // that clears one group, and the panel after its last move.
    Session s(SessionOptions{.seed = 5, .shortGames = true, .anim = speed});
    int from = 0, to = 0;
    while (s.CurrentView().screen == Screen::Board &&
           ChooseGreedyMove(s.CurrentGame(), &from, &to)) {
      s.SetTime(s.RestsAt() + 50);
      const std::size_t logged = s.Log().size();
      const std::uint64_t t = s.Time();
      Drag(s, Aim(from, 100), Aim(to, 100));
      s.SetTime(s.RestsAt());
      const std::vector<AnimMark> marks = Marks(s.Log(), logged);
      if (d.oneClear == 0 && Count(marks, "flash") == 1 && Count(marks, "drop-in") == 1) {
        d.oneClear = s.RestsAt() - t;
      }
      if (Count(marks, "panel") == 1) {
        std::uint64_t at[3] = {};  // move end, panel start, panel end
        for (const AnimMark& m : marks) {
          if (m.name == "move" && m.edge == "end") at[0] = m.at;
          if (m.name == "panel") at[m.edge == "start" ? 1 : 2] = m.at;
        }
        EXPECT_EQ(at[1], at[0]) << "the panel waits for the move";
        d.panel = at[2] - at[1];
      }
    }
    return d;
  };
  const Durations normal = measure(AnimSpeed::Normal), slow = measure(AnimSpeed::Slow);
  ASSERT_NE(normal.oneClear, 0u) << "no move with one clear";
  EXPECT_GE(normal.oneClear, 700u);
  EXPECT_LE(normal.oneClear, 950u);
  EXPECT_GT(normal.cascade, 2000u);
  EXPECT_EQ(normal.panel, 1500u);
  EXPECT_EQ(slow.oneClear, 2 * normal.oneClear);
  EXPECT_EQ(slow.cascade, 2 * normal.cascade);
  EXPECT_EQ(slow.panel, 2 * normal.panel);
}

TEST(SessionMotion, WithoutAnimationTheGameIsItsStillPictures) {
  Session s(SessionOptions{.seed = 9, .anim = AnimSpeed::None});
  int from = 0, to = 0;
  for (int i = 0; i < 3 && ChooseGreedyMove(s.CurrentGame(), &from, &to); ++i) {
    const std::uint64_t revision = s.Revision();
    s.SetTime(1000u * (i + 1));
    s.PointerMove(Aim(from, 100));
    EXPECT_EQ(s.Revision(), revision) << "time and the pointer change nothing";
    Drag(s, Aim(from, 100), Aim(to, 100));
    EXPECT_FALSE(s.Animating());
  }
  EXPECT_EQ(s.CurrentGame().MovesPlayed(), 3);
  const Canvas shown = s.Render(), still = RenderWindow(s.CurrentGame(), s.CurrentView());
  ASSERT_EQ(shown.Width(), still.Width());
  bool same = true;
  for (int y = 0; y < still.Height() && same; ++y) {
    for (int x = 0; x < still.Width() && same; ++x) same = shown.Get(x, y) == still.Get(x, y);
  }
  EXPECT_TRUE(same);
  for (const std::string& line : s.Log()) EXPECT_NE(line.rfind("anim ", 0), 0u) << line;
}

TEST(SessionMotion, TheBackgroundDriftsAndARestingPointerGlowsWithoutTouchingTheFaces) {
  using namespace motion;
  Session s(SessionOptions{.seed = 4, .anim = AnimSpeed::Normal});
  const Canvas a = s.RenderAt(0), b = s.RenderAt(2500);
  EXPECT_TRUE(SameStillParts(a, b));
  bool drifted = false;
  for (int y = 0; y < a.Height() && !drifted; ++y) {
    for (int x = 0; x < a.Width() && !drifted; ++x) drifted = a.Get(x, y) != b.Get(x, y);
  }
  EXPECT_TRUE(drifted) << "a still board never gives two equal pictures";

  // The bottom-left piece under a pointer that rests.
  s.SetTime(3000);
  s.PointerMove(Aim(90, 100));
  EXPECT_EQ(s.MotionAt(3100).glowCell, -1) << "not yet resting";
  const Motion m = s.MotionAt(3400);
  EXPECT_EQ(m.glowCell, 90);
  EXPECT_GT(m.glow, 0.2f);
  const Canvas glowing = s.RenderAt(3400), plain = s.RenderAt(3100);
  EXPECT_EQ(Face(glowing, static_cast<int>(CellX(0)), static_cast<int>(CellY(9))),
            Face(plain, static_cast<int>(CellX(0)), static_cast<int>(CellY(9))));
  EXPECT_FALSE(SameStillParts(glowing, plain));
  // Off the page, no piece is under it.
  s.PointerLeave();
  EXPECT_EQ(s.MotionAt(3400).glowCell, -1);
}

}  // namespace
}  // namespace quarro
