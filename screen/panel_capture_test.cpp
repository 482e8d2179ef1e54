// End panels as real Chromium showed them in play, at the page scales its
// zoom steps leave on laptop displays, cut to the score, the tokens and the
// panel's anchor: each reads as the game ended, the way the program reads it.
// They are X's screenshots of short games that quarro-mimbo played at
// --display-scale F, taken while it was held at each game's end
// (tests/linux/panel_captures.py makes them again).
#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "imaging/bitmap_resources.h"
#include "screen/page_scale_finder.h"
#include "screen/screen_test_util.h"

std::span<const EmbeddedBitmap> PanelCaptureBitmaps();

namespace {

struct Capture {
  int id;             // testdata/panels/<id>.bmp
  double display;     // the display scale it was played at
  double pageScale;   // where the zoom steps left the page
  int state;          // 1: GAME OVER, 2: GREAT GAME!
  int score, tokens;  // as the game's log gave them
};

// At 125, 150 and 200 % a zoom step shows the page 1:1; at 175 % the page is
// left at 7/6 (Chromium's 67 %), at 250 % at 5/4 (its 50 %).
constexpr Capture kCaptures[] = {
    {117001, 1.75, 7.0 / 6, 1, 141, 14}, {117002, 1.75, 7.0 / 6, 2, 20, 2},
    {117003, 1.75, 7.0 / 6, 1, 121, 12}, {117004, 1.75, 7.0 / 6, 2, 87, 8},
    {117005, 1.75, 7.0 / 6, 2, 57, 5},   {117006, 1.75, 7.0 / 6, 1, 78, 7},
    {125001, 2.5, 1.25, 1, 248, 24},     {125002, 2.5, 1.25, 2, 136, 13},
    {100001, 1.25, 1.0, 2, 136, 13},     {100002, 1.5, 1.0, 2, 57, 5},
    {100003, 2.0, 1.0, 1, 89, 8},
};

CxImage Decode(int id) {
  CxImage picture;
  for (const EmbeddedBitmap& b : PanelCaptureBitmaps()) {
    if (b.id == id) picture.DecodeBmp({b.data, b.size});
  }
  return picture;
}

std::string Name(const Capture& c) {
  return std::to_string(c.id) + " (display " + std::to_string(c.display) + ")";
}

// Every phase is slow under the sanitizers: there every other one of them.
#ifdef NDEBUG
constexpr int kPhaseStride = 1;
#else
constexpr int kPhaseStride = 2;
#endif

class PanelCaptures : public ScreenTest {
 protected:
  // Found as the program finds it: at 1:1 first, else its scale measured and
  // the page made back from the capture, which is kept. The anchor's page
  // point, or false.
  static bool Find(const CxImage& device, const Capture& c, ScaleFinding* finding) {
    GameSnapshot = std::make_unique<CxImage>(device);
    Point anchor;
    const ItemRect whole{0, 0, device.Width() - 1, device.Height() - 1};
    ScreenState = FindAnchor(0, whole, &anchor);
    if (ScreenState != 0) {
      *finding = {PageMapping{}, ScreenState, anchor};
      return true;
    }
    if (!MeasurePageScale(device, nullptr, whole, false, finding)) return false;
    EXPECT_NEAR(finding->mapping.scale, c.pageScale, 1e-9) << Name(c);
    PageScale = finding->mapping;
    DeviceSnapshot = std::make_unique<CxImage>(device);
    GameSnapshot = UnstretchPage(device, PageScale);
    const Size page = BitmapSize(GameSnapshot.get());
    ScreenState = FindAnchor(0, {0, 0, page.width - 1, page.height - 1}, &finding->centre);
    return ScreenState != 0;
  }
};

TEST_F(PanelCaptures, ReadAsTheGameEnded) {
  for (const Capture& c : kCaptures) {
    ResetGameScreenState();
    const CxImage device = Decode(c.id);
    ASSERT_TRUE(device.IsValid()) << Name(c);
    ScaleFinding finding;
    ASSERT_TRUE(Find(device, c, &finding)) << Name(c);
    EXPECT_EQ(ScreenState, c.state) << Name(c);
    GameScreen screen(0);
    screen.anchor = finding.centre;
    screen.SetItemRects();
    screen.ReadCapture();
    EXPECT_EQ(screen.ReadFinalScore(), c.score) << Name(c);
    EXPECT_EQ(screen.ReadTokens(), c.tokens) << Name(c);
  }
}

// The phase the page was measured at is the anchor's, or the board's when
// the panel came over it, and real Chromium draws the panel off both: under
// every phase a page origin on a whole device pixel has, the numbers read
// the same.
TEST_F(PanelCaptures, ReadTheSameUnderEveryPhaseOfTheScale) {
  for (const Capture& c : kCaptures) {
    if (c.pageScale == 1.0) continue;
    ResetGameScreenState();
    const CxImage device = Decode(c.id);
    ScaleFinding finding;
    ASSERT_TRUE(Find(device, c, &finding)) << Name(c);
    const double s = finding.mapping.scale;
    // The phases of a whole-pixel origin on one axis, each taken within half
    // a page pixel of the one measured so that the anchor keeps its page
    // point: as offsets from it.
    const auto offsetsFrom = [s](double measured) {
      std::vector<double> offsets;
      for (int n = 0; n < 48; ++n) {
        double d = std::remainder(n - std::floor(n / s) * s - measured, s);
        if (d <= -s / 2 + 1e-9) d += s;
        bool seen = false;
        for (double o : offsets) seen = seen || std::abs(o - d) < 1e-6;
        if (!seen) offsets.push_back(d);
      }
      std::sort(offsets.begin(), offsets.end());
      std::vector<double> tried;
      for (std::size_t k = 0; k < offsets.size(); k += kPhaseStride) tried.push_back(offsets[k]);
      return tried;
    };
    const std::vector<double> xs = offsetsFrom(finding.mapping.originX);
    const std::vector<double> ys = offsetsFrom(finding.mapping.originY);
    ASSERT_GE(xs.size(), 3u) << Name(c);
    for (double dx : xs) {
      for (double dy : ys) {
        const std::string what = Name(c) + " off " + std::to_string(dx) + ", " + std::to_string(dy);
        PageScale = {s, finding.mapping.originX + dx, finding.mapping.originY + dy};
        GameSnapshot = UnstretchPage(device, PageScale);
        GameScreen screen(0);
        screen.panelAnchor = finding.centre;
        EXPECT_EQ(screen.ReadFinalScore(), c.score) << what;
        EXPECT_EQ(screen.ReadTokens(), c.tokens) << what;
      }
    }
  }
}

}  // namespace
