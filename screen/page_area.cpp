#include "screen/page_area.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr Color kSidebar = MakeColor(0x34, 0x37, 0x3C);
constexpr int kTolerance = 6;
// The home icon's box reaches this far right of its centre.
constexpr int kIconReach = 13;
// The sidebar is 48 pixels wide; the icons keep clear of this band at its
// left edge.
constexpr int kSidebarInner = 44;

constexpr const char* kWindowlessPageBrowsers[] = {"Chromium", "chromium", "firefox", "Firefox",
                                                   kWholeScreenWindowClass};

bool IsSidebar(const CxImage& p, int x, int y) {
  if (x < 0 || y < 0 || x >= p.Width() || y >= p.Height()) return false;
  const RgbQuad q = p.ReadPixel(x, p.Height() - 1 - y);
  return std::abs(q.red - RedOf(kSidebar)) <= kTolerance &&
         std::abs(q.green - GreenOf(kSidebar)) <= kTolerance &&
         std::abs(q.blue - BlueOf(kSidebar)) <= kTolerance;
}

}  // namespace

bool IsWindowlessPageBrowser(const std::string& className) {
  for (const char* name : kWindowlessPageBrowsers) {
    if (className.find(name) != std::string::npos) return true;
  }
  return false;
}

namespace {

// The sidebar around the home icon: its right edge (exclusive), top and
// bottom (inclusive) on the picture; false for a dark patch that is not it.
bool FindSidebar(const CxImage& p, Point homeIcon, double scale, int* rightEdge, int* topRow,
                 int* bottomRow) {
  // A stretched page blends one more device pixel at the icon's edge.
  const int reach = scale == 1.0 ? kIconReach : static_cast<int>(std::ceil(kIconReach * scale)) + 1;
  const int sidebarInner = static_cast<int>(std::lround(kSidebarInner * scale));
  int x = homeIcon.x + reach;
  const int y = homeIcon.y;
  if (!IsSidebar(p, x, y)) return false;
  while (IsSidebar(p, x + 1, y)) ++x;
  const int right = x + 1;
  int top = y, bottom = y;
  while (IsSidebar(p, x, top - 1)) --top;
  while (IsSidebar(p, x, bottom + 1)) ++bottom;
  // A sidebar all the way down on both of its edges, not a dark patch.
  const int inner = right - sidebarInner;
  if (!IsSidebar(p, inner, top) || !IsSidebar(p, inner, bottom) || IsSidebar(p, x, top - 1) ||
      IsSidebar(p, inner, top - 1)) {
    return false;
  }
  *rightEdge = right;
  *topRow = top;
  *bottomRow = bottom;
  return true;
}

bool Measurable(const CxImage* picture, const Rect& window, double scale) {
  return picture != nullptr && picture->IsValid() && picture->Width() == window.Width() &&
         picture->Height() == window.Height() && scale > 0;
}

}  // namespace

bool PageAreaOnScreen(const CxImage* picture, const Rect& screen, Point homeIcon, Rect* page,
                      double scale) {
  int right = 0, top = 0, bottom = 0;
  if (!Measurable(picture, screen, scale) ||
      !FindSidebar(*picture, homeIcon, scale, &right, &top, &bottom)) {
    return false;
  }
  *page = Rect{screen.left, screen.top + top, screen.left + right, screen.top + bottom + 1};
  return true;
}

bool PageAreaFromPicture(const CxImage* picture, const Rect& window, Point homeIcon, Rect* page,
                         double scale) {
  if (HasDesktop() && !CurrentDesktop().WindowRectsKnown()) {
    return PageAreaOnScreen(picture, window, homeIcon, page, scale);
  }
  int right = 0, top = 0, bottom = 0;
  if (!Measurable(picture, window, scale) ||
      !FindSidebar(*picture, homeIcon, scale, &right, &top, &bottom)) {
    return false;
  }
  const CxImage& p = *picture;
  const int sidebarInner = static_cast<int>(std::lround(kSidebarInner * scale));
  // The frame is as wide at the left and the bottom as at the right. A picture
  // taken while the browser had not yet drawn the page at the window's new
  // size breaks that, and is not measured.
  const int frame = p.Width() - right;
  if (frame >= right - sidebarInner || bottom + 1 + frame != p.Height()) return false;
  *page = Rect{window.left + frame, window.top + top, window.left + right, window.top + bottom + 1};
  return true;
}

namespace {

// Wide enough for a display's colours and a stretch's blending at the strip's
// edges, narrow enough that white, black and most greys of other programs stay out.
constexpr int kEvidenceTolerance = 20;
// The strip at the smallest readable scale, and at the largest.
constexpr int kStripMin = 20;
constexpr int kStripMax = 160;
// Rows sampled down the picture, and how many must show the strip: its icons
// break it in the rows they cross, and at a large zoom they take half of it.
constexpr int kStripRows = 24;
constexpr int kStripRowsNeeded = 8;
// The board's and the end panels' backdrop: a violet that ordinary pages
// rarely fill a twentieth of a window with.
constexpr int kVioletGrid = 8;
constexpr int kVioletSharePercent = 5;

bool SidebarLike(const std::uint8_t* bgr) {
  return std::abs(bgr[2] - RedOf(kSidebar)) <= kEvidenceTolerance &&
         std::abs(bgr[1] - GreenOf(kSidebar)) <= kEvidenceTolerance &&
         std::abs(bgr[0] - BlueOf(kSidebar)) <= kEvidenceTolerance && bgr[0] + 4 >= bgr[2];
}

bool Violet(const std::uint8_t* bgr) {
  const int b = bgr[0], g = bgr[1], r = bgr[2];
  return b >= 60 && b >= r + 30 && r >= g + 4;
}

// The left edge of a sidebar-wide dark strip found at about the same place in
// most of the sampled rows; -1 when there is none.
int SidebarStrip(const CxImage& p) {
  struct Run {
    int start;
    int rows;
  };
  std::vector<Run> runs;
  for (int k = 0; k < kStripRows; ++k) {
    const int y = p.Height() * (k + 3) / (kStripRows + 5);
    const std::uint8_t* row = p.RowFromTop(y);
    int start = -1;
    for (int x = 0; x <= p.Width(); ++x) {
      const bool dark = x < p.Width() && SidebarLike(row + 3 * x);
      if (dark && start < 0) start = x;
      if (dark || start < 0) continue;
      const int length = x - start;
      if (length >= kStripMin && length <= kStripMax) {
        auto same = std::find_if(runs.begin(), runs.end(),
                                 [&](const Run& r) { return std::abs(r.start - start) <= 3; });
        if (same == runs.end()) {
          runs.push_back({start, 1});
        } else {
          ++same->rows;
        }
      }
      start = -1;
    }
  }
  for (const Run& r : runs) {
    if (r.rows >= kStripRowsNeeded) return r.start;
  }
  return -1;
}

bool VioletBackdrop(const CxImage& p) {
  int violet = 0, samples = 0;
  for (int y = kVioletGrid / 2; y < p.Height(); y += kVioletGrid) {
    const std::uint8_t* row = p.RowFromTop(y);
    for (int x = kVioletGrid / 2; x < p.Width(); x += kVioletGrid) {
      violet += Violet(row + 3 * x);
      ++samples;
    }
  }
  return samples > 0 && violet * 100 >= samples * kVioletSharePercent;
}

}  // namespace

std::uint32_t GameEvidence(const CxImage& taken) {
  if (!taken.IsValid() || taken.BitsPerPixel() != 24) return 0;
  const int strip = SidebarStrip(taken);
  const bool violet = VioletBackdrop(taken);
  if (strip < 0 && !violet) return 0;
  // The strip's place to a few pixels: a blend at its edge may move it by one.
  return 1u | (violet ? 2u : 0u) |
         (strip >= 0 ? (static_cast<std::uint32_t>(strip / 16) + 1) << 2 : 0u);
}
