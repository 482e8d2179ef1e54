#include "screen/page_scale_finder.h"

#include <algorithm>
#include <cmath>

PageMapping PageScale;
Bitmap DeviceSnapshot;

const std::vector<double>& CoarseScales() {
  static const std::vector<double> scales = [] {
    std::vector<double> s;
    for (double v = 0.5; v <= 3.05; v *= 1.07) {
      if (std::abs(v - 1.0) > 0.03) s.push_back(v);
    }
    return s;
  }();
  return scales;
}

namespace {

using Target = ScreenTemplate;
constexpr const auto& kAnchors = kAnchorTemplates;
constexpr const Target& kHome = kHomeIconTemplate;
// Mean squared difference per pixel (three channels) between the capture and
// the page stretched again: rounding gives well under 1, a scale a per cent
// off some hundred.
constexpr double kMaxResidual = 20.0;

// How far the fine scales near a coarse one reach, either way.
const double kFineReach = std::exp(0.12);

// Plausible scales near a coarse one, nearest first.
std::vector<double> FineScales(double coarse) {
  std::vector<double> near;
  for (double s : PlausiblePageScales()) {
    if (std::abs(std::log(s / coarse)) <= 0.12 && std::abs(s - 1.0) > 1e-9) near.push_back(s);
  }
  std::sort(near.begin(), near.end(), [&](double a, double b) {
    return std::abs(std::log(a / coarse)) < std::abs(std::log(b / coarse));
  });
  return near;
}

// Phases of one axis for a page whose origin is a whole device pixel: those
// that put a page pixel's centre within a few tenths of a device pixel of
// `centre` (where the template's centre was seen, to a fraction of a pixel).
// A scale of many phases (1.5625 has 25, a sixteenth apart) keeps a few
// spread over that reach, the nearest among them: phases closer than that
// give the same page pixels within rounding.
constexpr double kPhaseReach = 0.3;
constexpr std::size_t kMostPhases = 8;
std::vector<double> Phases(double scale, double centre) {
  struct Phase {
    double offset;  // of the nearest page pixel's centre from `centre`
    double phase;
  };
  std::vector<Phase> found;
  for (int n = 0; n < 240; ++n) {
    const double phase = n - std::floor(n / scale) * scale;
    bool seen = false;
    for (const Phase& f : found) seen = seen || std::abs(f.phase - phase) < 1e-6;
    if (seen) continue;
    const double page = std::round((centre + 0.5 - phase) / scale - 0.5);
    found.push_back({phase + (page + 0.5) * scale - 0.5 - centre, phase});
  }
  const auto nearer = [](const Phase& a, const Phase& b) {
    return std::abs(a.offset) < std::abs(b.offset);
  };
  std::sort(found.begin(), found.end(), nearer);
  std::vector<Phase> near;
  for (const Phase& f : found) {
    if (near.size() < 2 || std::abs(f.offset) <= kPhaseReach) near.push_back(f);
  }
  std::vector<double> phases{near.front().phase};
  if (near.size() <= kMostPhases) {
    for (std::size_t k = 1; k < near.size(); ++k) phases.push_back(near[k].phase);
    return phases;
  }
  std::sort(near.begin(), near.end(),
            [](const Phase& a, const Phase& b) { return a.offset < b.offset; });
  for (std::size_t k = 0; k < kMostPhases; ++k) {
    const double phase = near[k * (near.size() - 1) / (kMostPhases - 1)].phase;
    if (phase != phases.front()) phases.push_back(phase);
  }
  return phases;
}

// Where the template's centre pixel sits on the device at this scale, to a
// sixteenth of a device pixel near the whole pixel `coarse`: the template
// stretched as the browser stretches a page (bilinear, pixel centres kept),
// compared with the device pixels it covers. The coarse search places it to
// a pixel or so only, and at a scale of many phases the page pixels come out
// right only under a phase a tenth of a pixel or so from the true one.
struct Centre {
  double x, y;
};
Centre PreciseCentre(const CxImage& device, const CxImage& tpl, double scale, Point coarse) {
  const int tw = tpl.Width(), th = tpl.Height();
  std::vector<float> page(static_cast<std::size_t>(3 * tw * th));
  for (int v = 0; v < th; ++v) {
    for (int u = 0; u < tw; ++u) {
      const RgbQuad q = tpl.ReadPixel(u, th - 1 - v);
      float* p = &page[3 * (static_cast<std::size_t>(v) * tw + u)];
      p[0] = q.red;
      p[1] = q.green;
      p[2] = q.blue;
    }
  }
  // The device around the coarse centre, far enough for the template and a
  // pixel either side.
  const int reachX = static_cast<int>(std::ceil(tw * scale / 2)) + 2;
  const int reachY = static_cast<int>(std::ceil(th * scale / 2)) + 2;
  const int x0 = coarse.x - reachX, y0 = coarse.y - reachY;
  const int dw = 2 * reachX + 1, dh = 2 * reachY + 1;
  std::vector<float> seen(static_cast<std::size_t>(3 * dw * dh), -1.0f);
  for (int y = 0; y < dh; ++y) {
    if (y0 + y < 0 || y0 + y >= device.Height()) continue;
    for (int x = 0; x < dw; ++x) {
      if (x0 + x < 0 || x0 + x >= device.Width()) continue;
      const RgbQuad q = device.ReadPixel(x0 + x, device.Height() - 1 - (y0 + y));
      float* p = &seen[3 * (static_cast<std::size_t>(y) * dw + x)];
      p[0] = q.red;
      p[1] = q.green;
      p[2] = q.blue;
    }
  }
  auto error = [&](double cx, double cy) {
    // Device pixels whose page point lies within the template.
    const int left = static_cast<int>(std::ceil(cx - (tw / 2) * scale));
    const int right = static_cast<int>(std::floor(cx + (tw - 1 - tw / 2) * scale));
    const int top = static_cast<int>(std::ceil(cy - (th / 2) * scale));
    const int bottom = static_cast<int>(std::floor(cy + (th - 1 - th / 2) * scale));
    double total = 0;
    int n = 0;
    for (int y = std::max(top, y0); y <= std::min(bottom, y0 + dh - 1); ++y) {
      const double v = std::clamp((y - cy) / scale + th / 2, 0.0, th - 1.0);
      const int iv = std::min(static_cast<int>(v), th - 2);
      const float tv = static_cast<float>(v - iv);
      for (int x = std::max(left, x0); x <= std::min(right, x0 + dw - 1); ++x) {
        const float* want = &seen[3 * (static_cast<std::size_t>(y - y0) * dw + (x - x0))];
        if (want[0] < 0) continue;
        const double u = std::clamp((x - cx) / scale + tw / 2, 0.0, tw - 1.0);
        const int iu = std::min(static_cast<int>(u), tw - 2);
        const float tu = static_cast<float>(u - iu);
        const float* a = &page[3 * (static_cast<std::size_t>(iv) * tw + iu)];
        const float* c = a + 3 * tw;
        for (int k = 0; k < 3; ++k) {
          const float top = a[k] + tu * (a[k + 3] - a[k]);
          const float low = c[k] + tu * (c[k + 3] - c[k]);
          const float d = top + tv * (low - top) - want[k];
          total += d * d;
        }
        ++n;
      }
    }
    return n > 0 ? total / n : 1e18;
  };
  Centre best{double(coarse.x), double(coarse.y)};
  double least = error(best.x, best.y);
  // A quarter-pixel grid over a pixel either way, then sixteenths around the
  // best of it.
  for (const double step : {0.25, 1.0 / 16}) {
    const Centre from = best;
    const int reach = step == 0.25 ? 4 : 3;
    for (int j = -reach; j <= reach; ++j) {
      for (int i = -reach; i <= reach; ++i) {
        const double e = error(from.x + i * step, from.y + j * step);
        if (e < least) least = e, best = {from.x + i * step, from.y + j * step};
      }
    }
  }
  return best;
}

// How far the device pixels are from the page pixels stretched back under
// the mapping, mean squared, over the patch's inner part: a near scale can
// pass the template test too, only the true one (and its phase) gives the
// capture back within rounding.
double Residual(const CxImage& device, const PageMapping& m, const CxImage& patch, int l, int t) {
  const int inner = 3;
  const int x0 = static_cast<int>(std::ceil(m.DeviceX(l + inner)));
  const int x1 = static_cast<int>(std::floor(m.DeviceX(l + patch.Width() - 1 - inner)));
  const int y0 = static_cast<int>(std::ceil(m.DeviceY(t + inner)));
  const int y1 = static_cast<int>(std::floor(m.DeviceY(t + patch.Height() - 1 - inner)));
  double total = 0;
  int n = 0;
  for (int y = std::max(0, y0); y <= std::min(device.Height() - 1, y1); ++y) {
    for (int x = std::max(0, x0); x <= std::min(device.Width() - 1, x1); ++x) {
      const double fx = (x - m.originX + 0.5) / m.scale - 0.5 - l;
      const double fy = (y - m.originY + 0.5) / m.scale - 0.5 - t;
      const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
      const double tx = fx - ix, ty = fy - iy;
      auto at = [&](int px, int py) {
        px = std::clamp(px, 0, patch.Width() - 1);
        py = std::clamp(py, 0, patch.Height() - 1);
        return patch.ReadPixel(px, patch.Height() - 1 - py);
      };
      const RgbQuad a = at(ix, iy), b = at(ix + 1, iy), c = at(ix, iy + 1), d = at(ix + 1, iy + 1);
      const RgbQuad want = device.ReadPixel(x, device.Height() - 1 - y);
      auto mix = [&](int ca, int cb, int cc, int cd) {
        return (ca * (1 - tx) + cb * tx) * (1 - ty) + (cc * (1 - tx) + cd * tx) * ty;
      };
      const double dr = mix(a.red, b.red, c.red, d.red) - want.red;
      const double dg = mix(a.green, b.green, c.green, d.green) - want.green;
      const double db = mix(a.blue, b.blue, c.blue, d.blue) - want.blue;
      total += dr * dr + dg * dg + db * db;
      ++n;
    }
  }
  return n > 0 ? total / n : 1e18;
}

// The template found again on page pixels around the centre's page point;
// *difference says how well (a near scale can pass the 1:1 test too, only
// the true one gives the template back within a level or two).
bool ProvedOnPage(const CxImage& device, const PageMapping& m, const Target& target,
                  const CxImage& tpl, Point deviceCentre, Point* pageCentre, double* difference) {
  const Point c = m.ToPage(deviceCentre);
  const int margin = 4;
  const int l = c.x - tpl.Width() / 2 - margin, t = c.y - tpl.Height() / 2 - margin;
  const Bitmap patch =
      UnstretchRegion(device, m, l, t, l + tpl.Width() + 2 * margin, t + tpl.Height() + 2 * margin);
  if (patch == nullptr) return false;
  const int saved = MatchTolerance;
  MatchTolerance = target.tolerance;
  Point p;
  const bool found = target.looseShare > 0
                         ? FindTemplateLoose(patch.get(), &tpl, &p, float(target.looseShare))
                         : FindTemplate(patch.get(), &tpl, &p);
  MatchTolerance = saved;
  if (!found) return false;
  *pageCentre = {l + p.x, t + p.y};
  *difference = Residual(device, m, *patch, l, t);
  return true;
}

// Page pixels either side of a proved centre over which near scales are told
// apart: the template's own patch is too small for it (1.111 and 1.125 both
// give it back within rounding), while a scale a per cent off puts the
// page's edges a device pixel off some sixty page pixels away.
constexpr int kWideReach = 64;

double WideResidual(const CxImage& device, const PageMapping& m, Point pageCentre) {
  const Size page = m.PageSize({device.Width(), device.Height()});
  const int l = std::max(0, pageCentre.x - kWideReach);
  const int t = std::max(0, pageCentre.y - kWideReach);
  const int r = std::min(page.width - 1, pageCentre.x + kWideReach);
  const int b = std::min(page.height - 1, pageCentre.y + kWideReach);
  const Bitmap patch = UnstretchRegion(device, m, l, t, r, b);
  return patch != nullptr ? Residual(device, m, *patch, l, t) : 1e18;
}

bool Measure(const CxImage& device, const Point* pageOrigin, const Target& target, ItemRect area,
             double onlyScale, ScaleRange range, ScaleFinding* out) {
  const Bitmap tpl = LoadBitmapResource(target.id);
  if (tpl == nullptr) return false;
  // The coarse scales whose fine ones reach into the range (a placement of
  // the template at a far scale could only crowd out the near ones).
  if (onlyScale != 0) range = {onlyScale, onlyScale};
  std::vector<double> coarse;
  for (double s : CoarseScales()) {
    if (range.Any() || (s >= range.lo / kFineReach && s <= range.hi * kFineReach)) {
      coarse.push_back(s);
    }
  }
  std::vector<ScaledMatch> candidates;
  if (coarse.empty() || !FindTemplateAtAnyScale(device, *tpl, coarse, area.left, area.top,
                                                area.right, area.bottom, 40, 12, 4, &candidates)) {
    return false;
  }
  struct Proved {
    PageMapping mapping;
    Point centre;
    double difference;
  };
  for (const ScaledMatch& placed : candidates) {
    // Each scale's best mapping (its phase told by the template's patch),
    // then the scales against each other over a wider part of the page.
    std::vector<Proved> proved;
    for (double s : FineScales(placed.scale)) {
      if (onlyScale != 0 && std::abs(s - onlyScale) > 1e-9) continue;
      if (onlyScale == 0 && !range.Holds(s)) continue;
      std::vector<PageMapping> mappings;
      if (pageOrigin != nullptr) {
        mappings.push_back(MappingFromPageOrigin(s, *pageOrigin));
      } else {
        const Centre c = PreciseCentre(device, *tpl, s, placed.centre);
        for (double px : Phases(s, c.x)) {
          for (double py : Phases(s, c.y)) mappings.push_back({s, px, py});
        }
      }
      bool found = false;
      Proved best{};
      for (const PageMapping& m : mappings) {
        Point centre;
        double difference = 0;
        if (ProvedOnPage(device, m, target, *tpl, placed.centre, &centre, &difference) &&
            difference <= kMaxResidual && (!found || difference < best.difference)) {
          best = {m, centre, difference};
          found = true;
        }
      }
      if (found) proved.push_back(best);
    }
    double least = 0;
    for (const Proved& p : proved) {
      const double wide = WideResidual(device, p.mapping, p.centre);
      if (&p == &proved.front() || wide < least) {
        *out = {p.mapping, target.state, p.centre};
        least = wide;
      }
    }
    if (!proved.empty()) return true;
  }
  return false;
}

}  // namespace

bool MeasurePageScale(const CxImage& device, const Point* pageOrigin, ItemRect area, bool withHome,
                      ScaleFinding* out, double onlyScale, ScaleRange range) {
  if (!device.IsValid()) return false;
  for (const Target& anchor : kAnchors) {
    if (Measure(device, pageOrigin, anchor, area, onlyScale, range, out)) return true;
  }
  if (!withHome) return false;
  // The home icon's strip at the right edge, as tall as it is at 3:1.
  const int w = device.Width();
  const ItemRect strip{w - 200, 0, w - 1, std::min(device.Height() - 1, 1200)};
  return Measure(device, pageOrigin, kHome, strip, onlyScale, range, out);
}

namespace {
// The mapping the last page pixels were made under.
PageMapping lastMapping;

// Whether the last page pixels were made under the mapping in force.
bool LastPageStillFits(const Bitmap& lastPage) {
  return lastPage != nullptr && lastMapping.scale == PageScale.scale &&
         lastMapping.originX == PageScale.originX && lastMapping.originY == PageScale.originY;
}

// GameSnapshot for the device capture: the last page pixels made again where
// refresh says the capture changed, when they were made under the mapping in
// force (and the change is known); else all of them afresh.
template <class Refresh>
void MakePagePixels(const CxImage& device, Bitmap lastPage, bool changeKnown, Refresh refresh) {
  if (changeKnown && LastPageStillFits(lastPage)) {
    GameSnapshot = std::move(lastPage);
    refresh(GameSnapshot.get());
    if (!GameSnapshot->IsValid()) GameSnapshot.reset();
  } else {
    GameSnapshot = UnstretchPage(device, PageScale);
  }
  lastMapping = PageScale;
}
}  // namespace

Bitmap SpareCapture;

void SetPageCapture(Bitmap device, Bitmap lastPage) {
  Bitmap previous = std::move(DeviceSnapshot);
  GameSnapshot.reset();
  if (device == nullptr) return;
  MakePagePixels(*device, std::move(lastPage), previous != nullptr,
                 [&](CxImage* page) { RefreshUnstretched(*previous, *device, PageScale, page); });
  DeviceSnapshot = std::move(device);
  SpareCapture = std::move(previous);
}

bool CapturePageOver(Desktop& desktop, const Rect& area, Bitmap& lastPage) {
  if (PageScale.IsIdentity() || DeviceSnapshot == nullptr || !DeviceSnapshot->IsValid() ||
      DeviceSnapshot->BitsPerPixel() != 24 || DeviceSnapshot->Width() != area.Width() ||
      DeviceSnapshot->Height() != area.Height()) {
    return false;
  }
  CaptureOverwrite over(*DeviceSnapshot);
  const bool ok =
      desktop.CaptureScreenRows(area.left, area.top, area.Width(), area.Height(), &over);
  if (!ok && over.RowsTaken() == 0) return false;
  GameSnapshot.reset();
  // Nothing else keeps the capture before: it was written over.
  SpareCapture.reset();
  if (!ok) {
    // Half written: neither it nor its page is a picture of anything.
    DeviceSnapshot.reset();
    return true;
  }
  MakePagePixels(*DeviceSnapshot, std::move(lastPage), true, [&](CxImage* page) {
    RefreshUnstretched(over.Changed(), *DeviceSnapshot, PageScale, page);
  });
  return true;
}

Point PageToDevice(Point page) { return PageScale.IsIdentity() ? page : PageScale.ToDevice(page); }

int ScalePercent(double scale) { return static_cast<int>(std::lround(scale * 100.0)); }
