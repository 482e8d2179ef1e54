// Measuring the page area of a browser without a page-area window on the
// reference game's pictures.
#include "screen/page_area.h"

#include <gtest/gtest.h>

#include "game/policy.h"
#include "game/window_image.h"
#include "screen/scaled_window_test_util.h"
#include "screen/screen_test_util.h"

namespace {

TEST(PageArea, TheBrowsersOnX11ByTheirWindowClass) {
  EXPECT_TRUE(IsWindowlessPageBrowser("Chromium"));
  EXPECT_TRUE(IsWindowlessPageBrowser("chromium"));  // its app id on Wayland
  EXPECT_TRUE(IsWindowlessPageBrowser("firefox-esr"));
  EXPECT_TRUE(IsWindowlessPageBrowser("Firefox"));
  // A desktop that names no window shows the whole monitor as one.
  EXPECT_TRUE(IsWindowlessPageBrowser(kWholeScreenWindowClass));
  EXPECT_FALSE(IsWindowlessPageBrowser("Chrome_WidgetWin_1"));
  EXPECT_FALSE(IsWindowlessPageBrowser("XTerm"));
}

class PageAreaOnScreens : public ScreenTest {};

TEST_F(PageAreaOnScreens, MeasuredFromTheSidebarAroundTheHomeIcon) {
  // The rendered window has an 8-pixel frame at the sides and the bottom and
  // the toolbar above: the page is at (8, 84).
  const struct {
    quarro::Screen screen;
    Size page;
  } cases[] = {
      {quarro::Screen::Board, {848, 600}},
      {quarro::Screen::Lobby, {900, 640}},
      {quarro::Screen::PanelA, {700, 520}},
      {quarro::Screen::Board, {1200, 800}},
  };
  const quarro::Game game = PlayedGame(3, 4);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page.width);
    quarro::View view;
    view.screen = c.screen;
    view.page = c.page;
    CxImage picture;
    ASSERT_TRUE(quarro::RenderWindowImage(game, view, &picture));
    GameSnapshot = std::make_unique<CxImage>(picture);
    Point icon;
    ASSERT_TRUE(FindHomeIcon(0, picture.Width(), &icon));
    const Rect window{100, 50, 100 + picture.Width(), 50 + picture.Height()};
    Rect page;
    ASSERT_TRUE(PageAreaFromPicture(&picture, window, icon, &page));
    EXPECT_EQ(page, (Rect{108, 134, 108 + c.page.width, 134 + c.page.height}));
  }
}

TEST_F(PageAreaOnScreens, MeasuredOnTheWholeScreenFromItsLeftEdge) {
  // A desktop that tells no window's place: the picture is the whole screen,
  // of another colour around the browser's window, which reaches the screen's
  // left edge (its frame there off the screen) and its right edge, and ends
  // above the screen's bottom.
  const quarro::Game game = PlayedGame(3, 4);
  for (const Size pageSize : {Size{848, 600}, Size{900, 640}, Size{700, 520}}) {
    SCOPED_TRACE(pageSize.width);
    quarro::View view;
    view.page = pageSize;
    CxImage window;
    ASSERT_TRUE(quarro::RenderWindowImage(game, view, &window));
    const Point at{-8, 30};  // where the window's top-left is on the screen
    const int width = window.Width() + at.x;
    CxImage screen;
    ASSERT_TRUE(screen.Create(width, 800, 24));
    for (int y = 0; y < 800; ++y) {
      std::uint8_t* row = screen.RowFromTop(y);
      std::fill_n(row, 3 * width, std::uint8_t{0x50});
      const int wy = y - at.y;
      if (wy < 0 || wy >= window.Height()) continue;
      std::copy_n(window.RowFromTop(wy) - 3 * at.x, 3 * width, row);
    }
    GameSnapshot = std::make_unique<CxImage>(screen);
    Point icon;
    ASSERT_TRUE(FindHomeIcon(0, screen.Width(), &icon));
    const Rect whole{0, 0, width, 800};
    Rect page;
    ASSERT_TRUE(PageAreaOnScreen(&screen, whole, icon, &page));
    EXPECT_EQ(page, (Rect{0, 30 + 84, pageSize.width, 30 + 84 + pageSize.height}));
    // Measured as a window's picture, the frame it lacks makes it no page.
    EXPECT_FALSE(PageAreaFromPicture(&screen, whole, icon, &page));
    EXPECT_FALSE(PageAreaOnScreen(&screen, whole, {400, 300}, &page)) << "the board, no sidebar";
    EXPECT_FALSE(PageAreaOnScreen(&screen, {0, 0, width + 1, 800}, icon, &page))
        << "a picture of another size";
  }
}

TEST_F(PageAreaOnScreens, MeasuredOnAStretchedPage) {
  // The page at a zoom step that is not 1:1 (175 % x 67 %, 250 % x 50 %, a
  // step below 1:1): the icon's box and the sidebar are wider in device
  // pixels, and their edges blended.
  const quarro::Game game = PlayedGame(3, 4);
  for (const double scale : {7.0 / 6, 1.25, 5.0 / 6, 2.0}) {
    SCOPED_TRACE(scale);
    quarro::View view;
    const ScaledWindow shown = RenderScaledWindow(game, view, scale);
    // The icon's centre in page pixels, as the reader finds it.
    const Point iconPage{quarro::kHomeIcon.x - quarro::kFrameSide,
                         quarro::kHomeIcon.y - view.frameTop};
    const Point icon{static_cast<std::int32_t>(
                         std::lround(shown.pageOrigin.x + (iconPage.x + 0.5) * scale - 0.5)),
                     static_cast<std::int32_t>(
                         std::lround(shown.pageOrigin.y + (iconPage.y + 0.5) * scale - 0.5))};
    const Rect window{100, 50, 100 + shown.picture.Width(), 50 + shown.picture.Height()};
    Rect page;
    ASSERT_TRUE(PageAreaFromPicture(&shown.picture, window, icon, &page, scale));
    EXPECT_EQ(page, (Rect{100 + shown.pageOrigin.x, 50 + shown.pageOrigin.y,
                          100 + shown.pageOrigin.x + shown.page.width,
                          50 + shown.pageOrigin.y + shown.page.height}));
  }
}

TEST_F(PageAreaOnScreens, NothingWithoutTheSidebarOrOnAnotherWindowSize) {
  quarro::View view;
  CxImage picture;
  ASSERT_TRUE(quarro::RenderWindowImage(PlayedGame(3, 4), view, &picture));
  const Rect window{0, 0, picture.Width(), picture.Height()};
  const Point icon = quarro::kHomeIcon;
  Rect page;
  ASSERT_TRUE(PageAreaFromPicture(&picture, window, icon, &page));
  EXPECT_FALSE(
      PageAreaFromPicture(&picture, {0, 0, picture.Width() + 1, picture.Height()}, icon, &page));
  EXPECT_FALSE(PageAreaFromPicture(nullptr, window, icon, &page));
  EXPECT_FALSE(PageAreaFromPicture(&picture, window, {400, 300}, &page)) << "the board, no sidebar";
  EXPECT_FALSE(PageAreaFromPicture(&picture, window, {-50, 3000}, &page));

  // The window grew, the page is still drawn at its old size: white at the
  // right and the bottom until the browser catches up.
  quarro::View small;
  small.page = {843, 590};
  CxImage stale;
  ASSERT_TRUE(quarro::RenderWindowImage(PlayedGame(3, 4), small, &stale));
  CxImage grown;
  ASSERT_TRUE(grown.Create(stale.Width() + 5, stale.Height() + 10, 24));
  for (int y = 0; y < grown.Height(); ++y) {
    for (int x = 0; x < grown.Width(); ++x) grown.WritePixel(x, y, MakeColor(255, 255, 255));
  }
  for (int y = 0; y < stale.Height(); ++y) {
    for (int x = 0; x < stale.Width(); ++x) {
      const RgbQuad q = stale.ReadPixel(x, y);
      grown.WritePixel(x, y + 10, MakeColor(q.red, q.green, q.blue));
    }
  }
  EXPECT_FALSE(PageAreaFromPicture(&grown, {0, 0, grown.Width(), grown.Height()},
                                   {icon.x - 5, icon.y + 10}, &page));
}

}  // namespace

namespace {

// What a picture shows of the game or its portal, at the scales and zooms a
// browser shows them, and an ordinary page's nothing.
TEST(GameEvidence, TheGameAndThePortalAtAnyScaleAndNothingElse) {
  const quarro::Game game = quarro::PlayGreedy(3, 4);
  struct Case {
    const char* what;
    quarro::Screen screen;
    double scale;
    int zoom;
    Size page;  // page pixels
  };
  const Case cases[] = {
      {"board", quarro::Screen::Board, 1.0, 100, {848, 600}},
      {"end panel at 150 %", quarro::Screen::PanelB, 1.5, 100, {848, 600}},
      {"interstitial at 150 % and 67 %", quarro::Screen::Continue, 1.5, 67, {848, 600}},
      {"lobby at 200 %", quarro::Screen::Lobby, 2.0, 100, {848, 600}},
      // A short window: the sidebar's icons cross half of its rows.
      {"lobby at 125 %, a short window", quarro::Screen::Lobby, 1.25, 100, {800, 540}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    quarro::View view;
    view.screen = c.screen;
    view.displayScale = c.scale;
    view.zoomPercent = c.zoom;
    view.page = c.page;
    CxImage picture;
    ASSERT_TRUE(quarro::RenderWindowImage(game, view, &picture));
    EXPECT_NE(GameEvidence(picture), 0u);
  }
  // An editor: white, text, a dark scroll bar; and a dark editor theme.
  CxImage editor;
  ASSERT_TRUE(editor.Create(1280, 900, 24));
  for (const std::uint8_t background : {0xFA, 0x1E}) {
    for (int y = 0; y < editor.Height(); ++y) {
      std::uint8_t* row = editor.RowFromTop(y);
      for (int x = 0; x < editor.Width(); ++x) {
        const bool text = y % 20 < 12 && x < 40 + (y / 20 * 53) % 900 && (x / 7) % 5 != 0;
        const bool bar = x >= editor.Width() - 16;
        const std::uint8_t v = bar    ? 0x80
                               : text ? static_cast<std::uint8_t>(0xFF - background)
                                      : background;
        row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = v;
      }
    }
    EXPECT_EQ(GameEvidence(editor), 0u) << int(background);
  }
}

}  // namespace
