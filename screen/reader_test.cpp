// The reader against the reference game: whatever the game shows, the text
// read from its pixels is the game's own.
#include <cstdlib>
#include <string>

#include "screen/screen_test_util.h"

namespace {

using quarro::Screen;

class Reader : public ScreenTest {};

// Every seed renders a screen, which the sanitizers make slow; the release
// build goes through hundreds.
#ifdef NDEBUG
constexpr std::uint64_t kSeeds = 400;
#else
constexpr std::uint64_t kSeeds = 40;
#endif

TEST_F(Reader, ReadsTheBoardsOfManySeedsExactly) {
  quarro::FakeBrowser& browser = AddBrowser();
  GameScreen screen;
  ASSERT_TRUE(LocateWithin(screen));
  int marked = 0, warnings = 0, lamps = 0;
  for (std::uint64_t seed = 1; seed <= kSeeds; ++seed) {
    browser.SetGame(PlayedGame(seed, static_cast<int>(seed % 23)));
    const std::string expected = browser.ExpectedText();
    const BoardText read = screen.ReadScreen();
    ASSERT_EQ(read, expected) << "seed " << seed;
    EXPECT_EQ(ScreenState, 3);
    for (int i = 0; i < 100; ++i)
      marked += std::string("rsuqtjb7knlh").find(read[i]) != std::string::npos;
    warnings += read[111] == 'X';
    lamps += read[110] == 'X';
  }
  // The seeds must have shown what the reader tells apart, or the test says little.
  EXPECT_GT(marked, static_cast<int>(kSeeds));
  EXPECT_GT(warnings, 0);
  EXPECT_GT(lamps, 0);
}

TEST_F(Reader, KeepsTheCellRectanglesItSampled) {
  AddBrowser();
  GameScreen screen;
  ASSERT_TRUE(LocateWithin(screen));
  // A new anchor leaves the cells as placeholders until the grid is read.
  for (int i = 0; i < 100; ++i) ASSERT_EQ(screen.itemRects[i], (ItemRect{0, 10, 0, 10}));
  screen.ReadScreen();
  for (int row = 0; row < 10; ++row) {
    for (int col = 0; col < 10; ++col) {
      const Point c = quarro::CellPoint(col, row);
      EXPECT_EQ(RectCenter(screen.itemRects[row * 10 + col]), (Point{c.x - 2, c.y - 1}));
    }
  }
}

TEST_F(Reader, EveryScreenGivesItsStateAndStatusItems) {
  struct Case {
    Screen screen;
    int variant;
    bool home;
    int state;
    int item;  // the status item that reads "X", or -1
  };
  const Case cases[] = {
      {Screen::PanelA, 0, true, 1, 104},        {Screen::PanelB, 0, true, 2, 104},
      {Screen::Continue, 0, true, 7, -1},       {Screen::Continue, 0, false, 8, 101},
      {Screen::Continue, 1, false, 8, 101},     {Screen::ContinueGame, 0, false, 8, 103},
      {Screen::ContinueGame, 1, false, 8, 103}, {Screen::BackToGame, 0, false, 8, 103},
      {Screen::BackToGame, 1, false, 8, 103},
  };
  for (const Case& c : cases) {
    ResetGameScreenState();
    quarro::FakeBrowser& browser = AddBrowser(StillPictures());
    GameScreen screen;
    // The page is sized (and the home icon position learnt) on the board
    // screen first; the portal pages are told apart only in a sized window.
    ASSERT_TRUE(LocateWithin(screen));
    screen.LocateGame();
    browser.Show(c.screen, c.variant, c.home);
    BoardText read(kBoardTextLength, '.');
    for (int i = 0; i < 8 && ScreenState != c.state; ++i) read = screen.ReadScreen();
    read = screen.ReadScreen();
    const std::string what = quarro::ScreenName(c.screen) + " " + std::to_string(c.variant);
    EXPECT_EQ(ScreenState, c.state) << what;
    std::string expected(kBoardTextLength, '.');
    if (c.item >= 0) expected[c.item] = 'X';
    EXPECT_EQ(read, expected) << what;
    if (c.item >= 0) {
      EXPECT_NE(SpecialRegionImages[c.item], nullptr) << what;
    }
    desktop.DestroyWindow(browser);
  }
}

TEST_F(Reader, ButtonsFoundOnPortalPagesAreClickedWhereTheyAre) {
  quarro::FakeBrowser& browser = AddBrowser();
  GameScreen screen;
  ASSERT_TRUE(LocateWithin(screen));
  screen.LocateGame();
  browser.Show(Screen::Continue, 0, false);
  ASSERT_EQ(screen.ReadScreen()[101], 'X');
  // The button's own 141 x 31 rectangle, on the word (a loose match may sit
  // a pixel off), replaces the wide search area.
  const ItemRect r = screen.itemRects[101];
  EXPECT_EQ(r.right - r.left, 140);
  EXPECT_EQ(r.bottom - r.top, 30);
  const Point centre = RectCenter(r), word = quarro::kContinueWord;
  EXPECT_LE(std::abs(centre.x - word.x), 2);
  EXPECT_LE(std::abs(centre.y - word.y), 2);
}

TEST_F(Reader, ScoreAndTokensReadBackExactly) {
  quarro::FakeBrowser& browser = AddBrowser(StillPictures());
  GameScreen screen;
  int checked = 0;
  for (std::uint64_t seed = 1; seed <= kSeeds / 2; ++seed) {
    quarro::Game game = PlayedGame(seed * 7919, 5 + static_cast<int>(seed % 40));
    if (game.Score() == 0) continue;
    browser.SetGame(game);
    browser.Show(seed % 2 ? Screen::PanelA : Screen::PanelB);
    BoardText read(kBoardTextLength, '.');
    for (int i = 0; i < 8 && read[104] != 'X'; ++i) read = screen.ReadScreen();
    ASSERT_EQ(read[104], 'X') << "seed " << seed;
    EXPECT_EQ(screen.ReadFinalScore(), game.Score()) << "seed " << seed;
    EXPECT_EQ(screen.ReadTokens(), game.Tokens()) << "seed " << seed;
    ++checked;
  }
  EXPECT_GT(checked, static_cast<int>(kSeeds) / 4);
}

// On the portal the end panel can rise over a board that is still found by
// its own anchor; its score and tokens sit by the panel, not by the board.
TEST_F(Reader, PanelOverAFoundBoardIsReadByThePanelsAnchor) {
  quarro::FakeBrowser& browser = AddBrowser(StillPictures());
  GameScreen screen;
  for (int i = 0; i < 7 && !(AnchorLocked && ScreenState == 3); ++i) screen.LocateGame();
  ASSERT_EQ(ScreenState, 3);
  const quarro::Game game = PlayedGame(8, 60);
  browser.SetGame(game);
  browser.Show(Screen::PanelA);
  // The board's anchor picture where it was, on the panel's page.
  const Bitmap board = LoadBitmapResource(157);
  ASSERT_NE(board, nullptr);
  CxImage& page = browser.PageArea()->Surface();
  const int left = quarro::kBoardAnchor.x - quarro::kPageOrigin.x - board->Width() / 2;
  const int top = quarro::kBoardAnchor.y - quarro::kPageOrigin.y - board->Height() / 2;
  for (int y = 0; y < board->Height(); ++y) {
    for (int x = 0; x < board->Width(); ++x) {
      const RgbQuad q = board->ReadPixel(x, board->Height() - 1 - y);
      page.WritePixel(left + x, page.Height() - 1 - (top + y), MakeColor(q.red, q.green, q.blue));
    }
  }
  const BoardText read = screen.ReadScreen();
  ASSERT_EQ(ScreenState, 3);
  ASSERT_EQ(read[104], 'X');
  EXPECT_EQ(screen.ReadFinalScore(), game.Score());
  EXPECT_EQ(screen.ReadTokens(), game.Tokens());
}

TEST_F(Reader, HeldButtonHandsOutThePreviousReadingWithoutCapturing) {
  quarro::FakeBrowser& browser = AddBrowser();
  GameScreen screen;
  ASSERT_TRUE(LocateWithin(screen));
  const BoardText first = screen.ReadScreen();
  ASSERT_EQ(first, browser.ExpectedText());
  browser.SetGame(PlayedGame(99, 5));
  desktop.SetKeyState(virtual_keys::LeftButton, true);
  const CxImage* before = GameSnapshot.get();
  EXPECT_EQ(screen.ReadScreen(), first);
  EXPECT_EQ(screen.ReadScreen(), first);
  EXPECT_EQ(GameSnapshot.get(), before);
  desktop.SetKeyState(virtual_keys::LeftButton, false);
  EXPECT_EQ(screen.ReadScreen(), browser.ExpectedText());
}

TEST_F(Reader, NoGameReadsBlank) {
  GameScreen screen;
  EXPECT_EQ(screen.ReadScreen(), BoardText(kBoardTextLength, '.'));
  EXPECT_FALSE(screen.HasWindow());
}

// Cell classification on hand-drawn samples: the table order and the marks.
class ClassifyCell : public ScreenTest {
 protected:
  ClassifyCell() {
    GameSnapshot = std::make_unique<CxImage>();
    GameSnapshot->Create(100, 100, 24);
  }
  // Paints count pixels of colour into the sample rectangle, row by row.
  void Paint(int l, int t, int r, Color color, int count, int skip = 0) {
    int n = 0;
    for (int y = t; n < count + skip; ++y) {
      for (int x = l; x <= r && n < count + skip; ++x, ++n) {
        if (n >= skip) GameSnapshot->WritePixel(x, GameSnapshot->Height() - 1 - y, color);
      }
    }
  }
  static constexpr int kL = 40, kT = 40, kR = 54, kB = 59;
  GameScreen screen{};
};

constexpr Color Hex(std::uint32_t v) {
  return MakeColor(std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v));
}

TEST_F(ClassifyCell, TableOrderAndMinimumsDecide) {
  struct Case {
    const char* what;
    std::vector<std::pair<Color, int>> paint;
    char expected;
  };
  const Case cases[] = {
      {"empty", {}, '.'},
      {"order beats count", {{Hex(0xC9EF46), 5}, {Hex(0xD99740), 20}}, '1'},
      {"four is not enough", {{Hex(0xC9EF46), 4}}, '.'},
      {"kind 3 needs three within 7", {{Hex(0xF7585A), 3}}, '3'},
      {"kind 0 by its second colour", {{Hex(0xFEEEB2), 4}, {Hex(0xF4D2A4), 3}}, '0'},
      {"kind 6", {{Hex(0xFFF564), 5}}, '6'},
      {"kind 5", {{Hex(0x979B9C), 9}}, '5'},
  };
  for (const Case& c : cases) {
    GameSnapshot->Create(100, 100, 24);
    int skip = 0;
    for (const auto& [color, count] : c.paint) {
      Paint(kL, kT, kR, color, count, skip);
      skip += count;
    }
    EXPECT_EQ(screen.ClassifyCell(kL, kT, kR, kB), c.expected) << c.what;
  }
}

TEST_F(ClassifyCell, MarksAreTestedBelowRightThenAboveLeft) {
  const Color kMarkA = Hex(0x66D6EC), kMarkB = Hex(0xFFFD05);
  struct Case {
    Color kind;
    int markA, markB;
    char expected;
  };
  const Case cases[] = {
      {Hex(0xD99740), 5, 0, 's'}, {Hex(0xD99740), 4, 0, '4'}, {Hex(0xD99740), 0, 1, '7'},
      {Hex(0xD99740), 5, 1, 's'}, {Hex(0xFFF564), 9, 9, '6'}, {Hex(0xC9EF46), 0, 1, 'b'},
  };
  for (const Case& c : cases) {
    GameSnapshot->Create(100, 100, 24);
    Paint(kL, kT, kR, c.kind, 5);
    // Mark A area {l + 13, t + 17, r + 13, b + 12}; mark B {l - 14, t - 12, r - 14, b - 17}:
    // painted where they do not overlap the sample.
    Paint(kR + 1, kB + 1, kR + 13, kMarkA, c.markA);
    Paint(kL - 14, kT - 12, kL - 1, kMarkB, c.markB);
    EXPECT_EQ(screen.ClassifyCell(kL, kT, kR, kB), c.expected);
  }
}

TEST_F(ClassifyCell, WarningMarkerCountsOneToEighty) {
  screen.anchor = {50, 200};
  screen.SetItemRects();
  const ItemRect r = screen.itemRects[111];  // 9 x 9 = 81 pixels
  for (const auto& [count, expected] : {std::pair{0, '.'}, {1, 'X'}, {80, 'X'}, {81, '.'}}) {
    GameSnapshot->Create(100, 100, 24);
    Paint(r.left, r.top, r.right, Hex(0xFF0000), count);
    EXPECT_EQ(screen.DetectWarningMarker(), expected) << count;
  }
}

}  // namespace
