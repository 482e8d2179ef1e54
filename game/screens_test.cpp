// The checked-in reference templates against the rendered screens, with the
// assistant's own search primitives and the tolerances its reader uses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "game/render.h"
#include "game/window_image.h"
#include "imaging/analysis.h"

namespace quarro {
namespace {

void Show(Screen screen, int variant, bool home, int zoom = 100) {
  auto shot = std::make_unique<CxImage>();
  ASSERT_TRUE(RenderWindowImage(TemplateGame(), View{screen, zoom, variant, home}, shot.get()));
  GameSnapshot = std::move(shot);
}

// A search as the reader makes it; the result is the centre, or (-1, -1).
Point Search(int id, int tolerance, float loosePercent, int l, int t, int r, int b) {
  MatchTolerance = tolerance;
  Point p{-1, -1};
  const bool found = loosePercent > 0
                         ? LocateResourceLoose(0, id, &p, l, t, r, b, false, false, loosePercent)
                         : LocateResource(0, id, &p, l, t, r, b, false, false);
  MatchTolerance = kDefaultMatchTolerance;
  return found ? p : Point{-1, -1};
}

// The locator's anchor search over the whole window, in its order.
int AnchorFound(Point* at) {
  for (int id : {186, 183, 157}) {
    const Point p = Search(id, 25, 0, 0, 0, kWindowWidth - 1, kWindowHeight - 1);
    if (p.x >= 0) {
      *at = p;
      return id;
    }
  }
  return 0;
}

bool Near(Point a, Point b) { return std::abs(a.x - b.x) <= 2 && std::abs(a.y - b.y) <= 2; }

Point HomeIcon() { return Search(988, 45, 15, kWindowWidth - 60, 70, kWindowWidth, 375); }

TEST(Screens, BoardScreenIsFoundByItsAnchorAndLamps) {
  Show(Screen::Board, 0, true);
  Point a;
  ASSERT_EQ(AnchorFound(&a), 157);
  EXPECT_EQ(a, kBoardAnchor);
  EXPECT_TRUE(Near(HomeIcon(), kHomeIcon));
  // No end-of-game panel around the anchor.
  for (int id : {186, 183}) {
    EXPECT_EQ(Search(id, 35, 10, a.x - 75, a.y - 96, a.x + 127, a.y + 87).x, -1) << id;
  }
  EXPECT_EQ(Search(187, 35, 0, a.x + 9, a.y - 191, a.x + 31, a.y - 169),
            (Point{a.x + 20, a.y - 180}));
}

TEST(Screens, EndPanelsShowTheirAnchorAndPlayAgain) {
  for (Screen s : {Screen::PanelA, Screen::PanelB}) {
    Show(s, 0, true);
    Point a;
    EXPECT_EQ(AnchorFound(&a), s == Screen::PanelA ? 186 : 183);
    EXPECT_EQ(a, kPanelAnchor);
    // The play-again button: the light shade on one panel, the other shade on
    // the other, searched in the reader's order.
    const Point light = Search(184, 35, 10, a.x + 191, a.y - 40, a.x + 346, a.y + 25);
    const Point dark = Search(185, 35, 10, a.x + 191, a.y - 40, a.x + 346, a.y + 25);
    EXPECT_EQ(light.x >= 0, s == Screen::PanelA);
    EXPECT_TRUE(Near(s == Screen::PanelA ? light : dark, {a.x + 217, a.y - 17}));
  }
}

TEST(Screens, PortalPagesShowTheirButtonsAroundTheHomeIcon) {
  struct Case {
    Screen screen;
    int variant;
    int id;  // the template the reader finds first
  };
  for (Case c : {Case{Screen::Continue, 0, 987}, Case{Screen::Continue, 1, 986},
                 Case{Screen::ContinueGame, 0, 991}, Case{Screen::ContinueGame, 1, 992},
                 Case{Screen::BackToGame, 0, 989}, Case{Screen::BackToGame, 1, 990}}) {
    for (bool home : {true, false}) {
      if (!home && c.variant) continue;
      Show(c.screen, c.variant, home);
      const std::string what = ScreenName(c.screen) + " " + std::to_string(c.variant);
      Point a;
      EXPECT_EQ(AnchorFound(&a), 0) << what;
      const Point icon = HomeIcon();
      EXPECT_EQ(icon.x >= 0, home) << what;
      // Without the icon the reader keeps the last place it saw it.
      const Point h = kHomeIcon;
      int found = 0;
      Point at{-1, -1};
      for (int id : {987, 986}) {
        const Point p = Search(id, 55, 20, h.x - 553, h.y + 290, h.x - 235, h.y + 511);
        if (p.x >= 0) {
          found = id;
          at = p;
          break;
        }
      }
      for (int id : {991, 992, 989, 990}) {
        if (found) break;
        const Point p = Search(id, 55, 20, h.x - 609, h.y - 60, h.x - 183, h.y + 183);
        if (p.x >= 0 && !found) {
          found = id;
          at = p;
        }
      }
      EXPECT_EQ(found, c.id) << what;
      for (const TemplateCut& t : ReferenceTemplates()) {
        if (t.id == c.id) {
          EXPECT_TRUE(Near(at, t.centre)) << what;
        }
      }
    }
  }
}

TEST(Screens, ZoomDefeatsTheAnchorsUntilReset) {
  for (Screen s : {Screen::Board, Screen::PanelA, Screen::PanelB}) {
    for (int zoom : {110, 90, 100}) {
      Show(s, 0, true, zoom);
      Point a;
      EXPECT_EQ(AnchorFound(&a) != 0, zoom == 100) << ScreenName(s) << " at " << zoom;
    }
  }
}

}  // namespace
}  // namespace quarro
