// A page drawn at another scale than one device pixel per page pixel, as a
// browser shows it under a display scale or a page zoom: the page's own
// picture stretched with bilinear smoothing, pixel centres kept. These turn
// such a capture back into page pixels, and find pictures in it at a scale not
// yet known.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/analysis.h"

// Page pixel p (integer, in the picture of page pixels) has its centre on
// device pixel origin + (p + 0.5) * scale - 0.5, on both axes.
// Scales from lo to hi; lo 0: every scale.
struct ScaleRange {
  double lo = 0;
  double hi = 0;
  bool Any() const { return lo <= 0; }
  bool Holds(double s) const { return Any() || (s >= lo && s <= hi); }
};

struct PageMapping {
  double scale = 1.0;
  double originX = 0.0;
  double originY = 0.0;

  bool IsIdentity() const { return scale == 1.0 && originX == 0.0 && originY == 0.0; }
  double DeviceX(double pageX) const { return originX + (pageX + 0.5) * scale - 0.5; }
  double DeviceY(double pageY) const { return originY + (pageY + 0.5) * scale - 0.5; }
  // The device pixel whose centre is nearest the page pixel's centre.
  Point ToDevice(Point page) const;
  // The page pixel whose centre is nearest the device pixel's centre.
  Point ToPage(Point device) const;
  // Page pixels that a device picture of this size covers.
  Size PageSize(Size device) const;
};

// The mapping with this scale under which device pixel deviceOrigin is a page
// pixel's top-left corner (a page area starts on a whole device pixel), with
// the page-pixel origin kept within one page pixel of the device's.
PageMapping MappingFromPageOrigin(double scale, Point deviceOrigin);

// The page pixels in (l, t, r, b) (inclusive, page coordinates) of a device
// picture: the least-squares inverse of the bilinear stretch, which gives back
// the page's own pixels within a level or two wherever the scale is 1 or more
// (below 1 the stretch loses detail and this is only its best guess). Pixels
// beyond the device picture are taken as its edge. Null for an empty or
// unusable picture or rectangle.
Bitmap UnstretchRegion(const CxImage& device, const PageMapping& mapping, int l, int t, int r,
                       int b);
// The whole device picture in page pixels (PageSize).
Bitmap UnstretchPage(const CxImage& device, const PageMapping& mapping);

// UnstretchRegion of (l, t, r, b), clipped to the page picture, written into it.
void PasteUnstretched(const CxImage& device, const PageMapping& mapping, CxImage* page, int l,
                      int t, int r, int b);

// UnstretchRegion of a part of the page drawn in two colours only (text on a
// plain ground), under the origin near the mapping's that gives it back most
// nearly in those two: a browser may draw a part of the page at
// a phase of its own, a fraction of a device pixel off the one measured
// elsewhere, and under a phase that far off fine strokes come back smeared.
// Origins within half a page pixel are tried, so the part keeps its page
// coordinates. `used`, when given, is the mapping it was made under. Null as
// UnstretchRegion is.
Bitmap UnstretchTwoColors(const CxImage& device, const PageMapping& mapping, int l, int t, int r,
                          int b, Color ink, Color ground, PageMapping* used = nullptr);

// Where two device pictures of one size differ: a few boxes (right and bottom
// exclusive) that together hold every differing pixel, near neighbours joined.
// Pictures that cannot be compared give one box over the whole of `after`.
std::vector<Rect> ChangedAreas(const CxImage& before, const CxImage& after);

// ChangedAreas a row at a time, rows coming top first (any may be left out):
// the boxes of the rows compared so far.
class ChangeFinder {
 public:
  explicit ChangeFinder(int width);
  // Bytes of a row from `from` to `to` (exclusive): all that differ lie within.
  struct Span {
    std::size_t from = 0, to = 0;
  };
  // Row y of 24-bit pixels as it was and as it is; true when they differ,
  // and then `span`, when given, where.
  bool Compare(int y, const std::uint8_t* before, const std::uint8_t* after, Span* span = nullptr);
  std::vector<Rect> Finish();

 private:
  void EndStrip();
  int width_;
  int strip_ = -1;
  int first_ = -1, last_ = -1;
  std::vector<std::uint8_t> changed_;
  std::vector<Rect> boxes_;
};

// A capture written over the last one of the same area, row by row as the
// desktop hands the rows over: only rows that changed are written, each
// compared while it is still in the cache, and where they changed is found
// on the way.
class CaptureOverwrite : public CaptureRowSink {
 public:
  // `picture` holds the last capture, 24-bit, of the size being captured.
  explicit CaptureOverwrite(CxImage& picture);
  void Row(std::int32_t y, const std::uint8_t* bgr) override;
  int RowsTaken() const { return rows_; }
  std::vector<Rect> Changed() { return changes_.Finish(); }

 private:
  CxImage& picture_;
  ChangeFinder changes_;
  int rows_ = 0;
};

// The page picture of `before` made the page picture of `after`: only the
// page pixels within the inverse's reach of a changed device pixel are made
// again. Pictures that cannot be compared make the whole page afresh.
void RefreshUnstretched(const CxImage& before, const CxImage& after, const PageMapping& mapping,
                        CxImage* page);
// The same where the changed device boxes are known already (`after` is the
// picture now, the page the one made from the picture before).
void RefreshUnstretched(const std::vector<Rect>& changed, const CxImage& after,
                        const PageMapping& mapping, CxImage* page);

// The scales one page pixel may have on a display: each Windows display scale
// by each page zoom step of Chromium and of Firefox (whose device pixel is a
// whole number of 1/60 CSS pixels), from 0.5 to 3, ascending, 1 among them.
const std::vector<double>& PlausiblePageScales();

// A template searched at a scale not known: every flat pixel of the template
// (its 3 x 3 neighbourhood within 8 levels of it) keeps its colour at any scale
// at its scaled offset. Each scale of `scales` is tried over the inclusive
// device area; a placement is taken when no more than `percent` % of the probes
// differ by more than `tolerance`. The best placement (fewest misses, then the
// scale listed first) gives the template's centre in device pixels and the
// scale. False when no placement qualifies.
struct ScaledMatch {
  Point centre;
  double scale = 1.0;
  int misses = 0;
};
bool FindTemplateAtAnyScale(const CxImage& device, const CxImage& tpl,
                            const std::vector<double>& scales, int l, int t, int r, int b,
                            int tolerance, float percent, ScaledMatch* out);
// The `count` best placements, best first, none within 3 pixels of a better
// one: a picture like the template elsewhere may fit a little better at a
// wrong scale than the template itself at the nearest scale tried.
bool FindTemplateAtAnyScale(const CxImage& device, const CxImage& tpl,
                            const std::vector<double>& scales, int l, int t, int r, int b,
                            int tolerance, float percent, std::size_t count,
                            std::vector<ScaledMatch>* out);
