// The board screen must satisfy every pixel rule of the assistant's reader.
// The reader's rules are restated here from its own description, with slow,
// obvious helpers, so a renderer change that breaks a rule fails here first.
#include "game/render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "game/policy.h"

namespace quarro {
namespace {

struct Box {
  int l, t, r, b;  // inclusive, window coordinates
};

bool Near(Color a, Color b, int tol) {
  auto d = [](int x, int y) { return x > y ? x - y : y - x; };
  return d(RedOf(a), RedOf(b)) <= tol && d(GreenOf(a), GreenOf(b)) <= tol &&
         d(BlueOf(a), BlueOf(b)) <= tol;
}

int Count(const Canvas& c, Box box, Color colour, int tol) {
  int n = 0;
  for (int y = box.t; y <= box.b; ++y) {
    for (int x = box.l; x <= box.r; ++x) n += c.Contains(x, y) && Near(c.Get(x, y), colour, tol);
  }
  return n;
}

// Every placement of tpl inside box where at most allowance pixels disagree
// beyond tol; reported by centre, as the reader reports a match.
std::vector<Point> Matches(const Canvas& c, const Canvas& tpl, Box box, int tol, float percent) {
  const int allowance = static_cast<int>(percent / 100.0f * tpl.Width() * tpl.Height());
  std::vector<Point> found;
  for (int y0 = box.t; y0 + tpl.Height() - 1 <= box.b; ++y0) {
    for (int x0 = box.l; x0 + tpl.Width() - 1 <= box.r; ++x0) {
      int bad = 0;
      for (int y = 0; y < tpl.Height() && bad <= allowance; ++y) {
        for (int x = 0; x < tpl.Width() && bad <= allowance; ++x) {
          bad += !Near(c.Get(x0 + x, y0 + y), tpl.Get(x, y), tol);
        }
      }
      if (bad <= allowance) found.push_back({x0 + tpl.Width() / 2, y0 + tpl.Height() / 2});
    }
  }
  return found;
}

struct ColourRule {
  Color colour;
  int tol;
  int min;
};
struct KindRule {
  std::vector<ColourRule> colours;
  const char* codes;  // plain, mark A, mark B
};

// The reader's kind table, in the reader's order.
const std::vector<KindRule>& Kinds() {
  static const std::vector<KindRule> kinds = {
      {{{Rgb(0xC9EF46), 5, 5}, {Rgb(0x8DD032), 5, 3}}, "1rb"},
      {{{Rgb(0xD99740), 5, 5}}, "4s7"},
      {{{Rgb(0xFEEEB2), 5, 5}, {Rgb(0xF4D2A4), 5, 3}, {Rgb(0xFFE0AE), 5, 5}}, "0uk"},
      {{{Rgb(0xE8B728), 5, 5}, {Rgb(0xECB425), 5, 5}}, "2qn"},
      {{{Rgb(0xFE5E5F), 7, 3}}, "3tl"},
      {{{Rgb(0x979B9C), 5, 5}}, "5jh"},
      {{{Rgb(0xFFF564), 5, 5}}, "6"},
  };
  return kinds;
}

char ClassifyCell(const Canvas& c, Point anchor, int col, int row) {
  const int x = anchor.x + 124 + 45 * col, y = anchor.y - 384 + 45 * row;
  const Box s{x - 9, y - 5, x + 5, y + 14};
  for (const KindRule& kind : Kinds()) {
    for (const ColourRule& rule : kind.colours) {
      if (Count(c, s, rule.colour, rule.tol) < rule.min) continue;
      if (kind.codes[1] == '\0') return kind.codes[0];
      if (Count(c, {s.l + 13, s.t + 17, s.r + 13, s.b + 12}, Rgb(0x66D6EC), 10) >= 5) {
        return kind.codes[1];
      }
      if (Count(c, {s.l - 14, s.t - 12, s.r - 14, s.b - 17}, Rgb(0xFFFD05), 15) >= 1) {
        return kind.codes[2];
      }
      return kind.codes[0];
    }
  }
  return '.';
}

Canvas Cut(const TemplateCut& t) {
  View v;
  v.screen = t.screen;
  v.variant = t.variant;
  return RenderWindow(TemplateGame(), v)
      .Crop(t.centre.x - t.width / 2, t.centre.y - t.height / 2, t.width, t.height);
}

Canvas Template(int id) {
  for (const TemplateCut& t : ReferenceTemplates()) {
    if (t.id == id) return Cut(t);
  }
  ADD_FAILURE() << "no template " << id;
  return Canvas(1, 1, 0);
}

const Box kWholeWindow{0, 0, kWindowWidth - 1, kWindowHeight - 1};

// Where the board screen's anchor is, found the way the locator finds it.
Point FindBoardAnchor(const Canvas& screen) {
  const std::vector<Point> m = Matches(screen, Template(157), kWholeWindow, 25, 0);
  EXPECT_EQ(m.size(), 1u);
  return m.empty() ? Point{} : m[0];
}

std::string ReadCells(const Canvas& screen) {
  const Point a = FindBoardAnchor(screen);
  std::string cells;
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kColumns; ++col) cells += ClassifyCell(screen, a, col, row);
  }
  return cells;
}

// Every kind with every mark, each next to many different neighbours.
Game Showcase(int shift) {
  std::vector<Piece> all;
  for (int k = 0; k < kKinds; ++k) {
    for (int m = 0; m < (k == kSpecialKind ? 1 : 3); ++m) {
      all.push_back(Piece{static_cast<std::int8_t>(k), Mark(m)});
    }
  }
  all.push_back(Piece{});
  Game g = Game::Empty();
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kColumns; ++col) {
      g.Set(col, row, all[(row * 7 + col * shift) % all.size()]);
    }
  }
  return g;
}

TEST(BoardScreen, EveryCellReadsAsItsCode) {
  std::vector<Game> games = {Showcase(1), Showcase(3), Showcase(11), Game::Empty()};
  for (std::uint64_t seed : {5u, 9u}) games.push_back(PlayGreedy(seed, 30));
  for (std::size_t i = 0; i < games.size(); ++i) {
    const Canvas screen = RenderWindow(games[i], View{});
    const std::string cells = ReadCells(screen);
    const std::string truth = games[i].BoardText().substr(0, 100);
    for (int p = 0; p < 100; ++p) {
      EXPECT_EQ(cells[p], truth[p]) << "board " << i << " cell " << p;
    }
    // Whatever the pieces, the reader's panel check finds no panel.
    const Point a = kBoardAnchor;
    for (int id : {186, 183}) {
      EXPECT_TRUE(
          Matches(screen, Template(id), {a.x - 75, a.y - 96, a.x + 127, a.y + 87}, 35, 10).empty())
          << "board " << i << " template " << id;
    }
  }
}

TEST(BoardScreen, LampsShowTheSpecialPieceAndAFullColumn) {
  const Canvas bonus = Template(187);
  struct Case {
    bool special, full;
  };
  for (Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
    Game g = Game::Empty();
    g.Set(3, 9, Piece{2});
    if (c.special) g.Set(5, 9, Piece{kSpecialKind});
    if (c.full) {
      for (int row = 0; row < kRows; ++row) g.Set(7, row, Piece{static_cast<std::int8_t>(row % 2)});
    }
    const Canvas screen = RenderWindow(g, View{});
    const Point a = FindBoardAnchor(screen);
    const int red = Count(screen, {a.x + 16, a.y - 162, a.x + 24, a.y - 154}, Rgb(0xFF0000), 35);
    if (c.full) {
      EXPECT_GE(red, 1);
      EXPECT_LE(red, 80);
    } else {
      EXPECT_EQ(red, 0);
    }
    const auto lit = Matches(screen, bonus, {a.x + 9, a.y - 191, a.x + 31, a.y - 169}, 35, 0);
    EXPECT_EQ(lit.size(), c.special ? 1u : 0u);
    const std::string text = g.BoardText();
    EXPECT_EQ(text[kSecondMarkerItem], c.special ? 'X' : '.');
    EXPECT_EQ(text[kWarningItem], c.full ? 'X' : '.');
  }
}

TEST(HitTest, ClicksLandWhereTheReaderAims) {
  // The reader drags from the centre of its 8 x 8 cell rectangle.
  for (int pos : {0, 9, 45, 90, 99}) {
    const Point c = CellPoint(pos % 10, pos / 10);
    EXPECT_EQ(CellAt({c.x - 2, c.y - 1}), pos);
    // At 110 % the same cell sits further right and down on the screen.
    const Point z{kPageOrigin.x + (c.x - 2 - kPageOrigin.x) * 110 / 100,
                  kPageOrigin.y + (c.y - 1 - kPageOrigin.y) * 110 / 100};
    EXPECT_EQ(CellAt(z, 110), pos);
  }
  EXPECT_EQ(CellAt(kBoardAnchor), -1);
  EXPECT_EQ(CellAt({0, 0}), -1);
  // The assistant clicks anywhere in the box it keeps for a button (right
  // column and bottom row excluded), so every corner of that box must hit.
  auto cornersHit = [](Screen screen, int l, int t, int r, int b) {
    for (Point q : {Point{l, t}, Point{r - 1, t}, Point{l, b - 1}, Point{r - 1, b - 1}}) {
      if (!ButtonAt(screen, q)) return false;
    }
    return true;
  };
  const Point pa = kPanelAnchor;
  for (Screen s : {Screen::PanelA, Screen::PanelB}) {
    EXPECT_TRUE(cornersHit(s, pa.x + 191, pa.y - 40, pa.x + 346, pa.y + 25));
    EXPECT_FALSE(ButtonAt(s, pa));
  }
  // Portal boxes are centred on a loose match that may sit a pixel or two off.
  const struct {
    Screen screen;
    Point centre;
  } portal[] = {{Screen::Continue, kContinueWord},
                {Screen::ContinueGame, kContinueGameButton},
                {Screen::BackToGame, kBackToGameButton}};
  for (const auto& c : portal) {
    for (int dx = -2; dx <= 2; ++dx) {
      for (int dy = -2; dy <= 2; ++dy) {
        const Point m{c.centre.x + dx, c.centre.y + dy};
        EXPECT_TRUE(cornersHit(c.screen, m.x - 70, m.y - 15, m.x + 70, m.y + 15))
            << ScreenName(c.screen) << " match off by " << dx << "," << dy;
      }
    }
  }
  EXPECT_FALSE(ButtonAt(Screen::Board, kBoardAnchor));
  EXPECT_FALSE(ButtonAt(Screen::Continue, kHomeIcon));
}

// How the reader searches for each template, relative to the anchor that is in
// force when it searches.
enum class Base { Window, BoardAnchor, PanelAnchor, HomeIcon };
struct Search {
  int id;
  Base base;
  Box rect;  // relative to the base point; absolute for Base::Window
  int tol;
  float percent;
};

const std::vector<Search>& Searches() {
  const int w = kWindowWidth;
  static const std::vector<Search> searches = {
      {157, Base::Window, kWholeWindow, 25, 0},
      {186, Base::Window, kWholeWindow, 25, 0},
      {183, Base::Window, kWholeWindow, 25, 0},
      {988, Base::Window, {w - 60, 70, w, 375}, 45, 15},
      {187, Base::BoardAnchor, {9, -191, 31, -169}, 35, 0},
      // The panel check on the board screen, around the board's anchor.
      {186, Base::BoardAnchor, {-75, -96, 127, 87}, 35, 10},
      {183, Base::BoardAnchor, {-75, -96, 127, 87}, 35, 10},
      {184, Base::PanelAnchor, {191, -40, 346, 25}, 35, 10},
      {185, Base::PanelAnchor, {191, -40, 346, 25}, 35, 10},
      {987, Base::HomeIcon, {-553, 290, -235, 511}, 55, 20},
      {986, Base::HomeIcon, {-553, 290, -235, 511}, 55, 20},
      {991, Base::HomeIcon, {-609, -60, -183, 183}, 55, 20},
      {992, Base::HomeIcon, {-609, -60, -183, 183}, 55, 20},
      {989, Base::HomeIcon, {-609, -60, -183, 183}, 55, 20},
      {990, Base::HomeIcon, {-609, -60, -183, 183}, 55, 20},
  };
  return searches;
}

TEST(Templates, EachIsFoundOnceWhereExpectedAndNowhereElse) {
  std::map<int, Canvas> pictures;
  for (const TemplateCut& t : ReferenceTemplates()) pictures[t.id] = Cut(t);
  for (Screen screen : {Screen::Board, Screen::PanelA, Screen::PanelB, Screen::Continue,
                        Screen::ContinueGame, Screen::BackToGame, Screen::Lobby}) {
    for (int variant : {0, 1}) {
      for (bool home : {true, false}) {
        if (!home && screen != Screen::Continue) continue;
        View view{screen, 100, variant, home};
        const Canvas shot = RenderWindow(TemplateGame(), view);
        const bool board = screen == Screen::Board;
        const bool panel = screen == Screen::PanelA || screen == Screen::PanelB;
        const bool portal = !board && !panel;
        for (const Search& s : Searches()) {
          // The reader only searches relative to an anchor of the screen it is on.
          if (s.base == Base::BoardAnchor && !board) continue;
          if (s.base == Base::PanelAnchor && !panel) continue;
          if (s.base == Base::HomeIcon && !portal) continue;
          Point base{};
          if (s.base == Base::BoardAnchor) base = kBoardAnchor;
          if (s.base == Base::PanelAnchor) base = kPanelAnchor;
          if (s.base == Base::HomeIcon) base = kHomeIcon;
          const Box r{base.x + s.rect.l, base.y + s.rect.t, base.x + s.rect.r, base.y + s.rect.b};
          std::vector<Point> want;
          for (const TemplateCut& t : ReferenceTemplates()) {
            const bool shown =
                t.id == 988 ? home : t.screen == screen && (!portal || t.variant == variant);
            if (t.id == s.id && shown) want.push_back(t.centre);
          }
          // The board's panel check must find nothing when no panel is up.
          if (s.base == Base::BoardAnchor && s.id != 187) want.clear();
          const std::vector<Point> got = Matches(shot, pictures[s.id], r, s.tol, s.percent);
          const std::string where = "template " + std::to_string(s.id) + " on " +
                                    ScreenName(screen) + " variant " + std::to_string(variant) +
                                    (home ? "" : " without home icon");
          if (want.empty()) {
            EXPECT_TRUE(got.empty()) << where << " found at " << got[0].x << "," << got[0].y;
          } else if (s.percent == 0) {
            EXPECT_EQ(got, want) << where;
          } else {
            // A loose search also accepts the template shifted by a pixel or
            // two; all of them must be the one spot.
            EXPECT_FALSE(got.empty()) << where;
            for (Point p : got) {
              EXPECT_LE(std::abs(p.x - want[0].x), 2) << where;
              EXPECT_LE(std::abs(p.y - want[0].y), 2) << where;
            }
          }
        }
      }
    }
  }
}

// A page of another size keeps the game at its top-left and the sidebar, with
// the home icon the locator looks for, at its right edge; the frame follows
// the window's width.
TEST(PageSize, GameStaysTopLeftAndTheSidebarFollowsTheRightEdge) {
  const Game game = TemplateGame();
  const Canvas normal = RenderWindow(game, View{});
  const Canvas icon = Cut(ReferenceTemplates()[2]);  // 988, the home icon
  ASSERT_EQ(ReferenceTemplates()[2].id, 988);
  for (Size page : {Size{900, 700}, Size{800, 600}, Size{1200, 640}}) {
    View view;
    view.page = page;
    const Canvas shot = RenderWindow(game, view);
    const Size outer = WindowSizeFor(page);
    ASSERT_EQ(shot.Width(), outer.width);
    ASSERT_EQ(shot.Height(), outer.height);
    const std::string what = std::to_string(page.width) + "x" + std::to_string(page.height);
    // The game area, as far as the sidebar leaves it.
    const int gameWidth = std::min(800, page.width - 48);
    int differ = 0;
    for (int y = 0; y < 600; ++y) {
      for (int x = 0; x < gameWidth; ++x) {
        differ += shot.Get(kPageOrigin.x + x, kPageOrigin.y + y) !=
                  normal.Get(kPageOrigin.x + x, kPageOrigin.y + y);
      }
      for (int x = 0; x < 48; ++x) {
        differ += shot.Get(outer.width - kFrameSide - 48 + x, kPageOrigin.y + y) !=
                  normal.Get(kWindowWidth - kFrameSide - 48 + x, kPageOrigin.y + y);
      }
    }
    EXPECT_EQ(differ, 0) << what;
    // The caption buttons stay at the right edge.
    for (int y = 0; y < 40; ++y) {
      for (int x = 150; x > 0; --x) {
        differ += shot.Get(outer.width - x, y) != normal.Get(kWindowWidth - x, y);
      }
    }
    EXPECT_EQ(differ, 0) << what;
    const std::vector<Point> home =
        Matches(shot, icon, {outer.width - 60, 70, outer.width, 375}, 45, 15);
    EXPECT_FALSE(home.empty()) << what;
  }
}

// What the renderer keeps between pictures (the browser's frame, the board's
// inside) belongs to the picture it came from: pictures of other games,
// frames, scales and pointers in between leave the next one as it was.
TEST(Pictures, EachIsTheSameWhateverWasDrawnBefore) {
  View firefox;
  firefox.frameTop = 74;
  firefox.page = {kPageWidth, kPageHeight + 10};  // the window as big as the default's
  View scaled;
  scaled.displayScale = 1.5;
  scaled.page = {1272, 900};
  Motion glowing;
  glowing.glowCell = 95;
  glowing.glow = 0.8f;
  const Game a = PlayGreedy(3, 10), b = PlayGreedy(4, 25);
  const struct {
    const Game* game;
    View view;
    const Motion* motion;
  } pictures[] = {{&a, View{}, nullptr},
                  {&b, firefox, nullptr},
                  {&a, scaled, &glowing},
                  {&b, View{}, &glowing},
                  {&a, firefox, nullptr}};
  auto draw = [](const auto& p) {
    return p.motion != nullptr ? RenderWindow(*p.game, p.view, *p.motion)
                               : RenderWindow(*p.game, p.view);
  };
  std::vector<Canvas> first;
  for (const auto& p : pictures) first.push_back(draw(p));
  for (int round = 0; round < 2; ++round) {
    for (std::size_t i = 0; i < std::size(pictures); ++i) {
      const std::size_t k = round == 0 ? std::size(pictures) - 1 - i : i;  // another order
      const Canvas again = draw(pictures[k]);
      ASSERT_EQ(again.Width(), first[k].Width());
      int differ = 0;
      for (int y = 0; y < again.Height(); ++y) {
        for (int x = 0; x < again.Width(); ++x) differ += again.Get(x, y) != first[k].Get(x, y);
      }
      EXPECT_EQ(differ, 0) << "picture " << k << " round " << round;
    }
  }
  // And the glow is there: the same game without it differs.
  const Canvas plain = RenderWindow(b, View{}, Motion{});
  int differ = 0;
  for (int y = 0; y < plain.Height(); ++y) {
    for (int x = 0; x < plain.Width(); ++x) differ += plain.Get(x, y) != first[3].Get(x, y);
  }
  EXPECT_GT(differ, 50);
}

}  // namespace
}  // namespace quarro
