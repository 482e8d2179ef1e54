#include "screen/page_scale_finder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

PageMapping PageScale;
Bitmap DeviceSnapshot;

namespace {

struct Target {
  int id;
  int state;
  int tolerance;     // MatchTolerance of the 1:1 search
  float looseShare;  // 0: exact
};
constexpr Target kAnchors[] = {{186, 1, 25, 0}, {183, 2, 25, 0}, {157, 3, 25, 0}};
constexpr Target kHome{988, 7, 45, 15};
// Mean squared difference per pixel (three channels) between the capture and
// the page stretched again: rounding gives well under 1, a scale a per cent
// off some hundred.
constexpr double kMaxResidual = 20.0;

// Coarse scales a seventh apart, 1 left out (the 1:1 search covers it): a
// template's flat pixels stay on their colour a few per cent either side.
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

// Phases of one axis for a page whose origin is a whole device pixel, those
// that put a page pixel's centre nearest the device pixel `centre` first.
std::vector<double> Phases(double scale, int centre) {
  std::vector<std::pair<double, double>> found;  // distance, phase
  for (int n = 0; n < 240; ++n) {
    const double phase = n - std::floor(n / scale) * scale;
    bool seen = false;
    for (const auto& f : found) seen = seen || std::abs(f.second - phase) < 1e-6;
    if (seen) continue;
    const double page = std::round((centre + 0.5 - phase) / scale - 0.5);
    const double device = phase + (page + 0.5) * scale - 0.5;
    found.push_back({std::abs(device - centre), phase});
  }
  std::sort(found.begin(), found.end());
  std::vector<double> phases;
  for (const auto& f : found) {
    if (phases.size() >= 6) break;
    phases.push_back(f.second);
  }
  return phases;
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
                         ? FindTemplateLoose(patch.get(), &tpl, &p, target.looseShare)
                         : FindTemplate(patch.get(), &tpl, &p);
  MatchTolerance = saved;
  if (!found) return false;
  *pageCentre = {l + p.x, t + p.y};
  *difference = Residual(device, m, *patch, l, t);
  return true;
}

bool Measure(const CxImage& device, const Point* pageOrigin, const Target& target, ItemRect area,
             double onlyScale, ScaleFinding* out) {
  const Bitmap tpl = LoadBitmapResource(target.id);
  if (tpl == nullptr) return false;
  std::vector<ScaledMatch> candidates;
  if (!FindTemplateAtAnyScale(device, *tpl, CoarseScales(), area.left, area.top, area.right,
                              area.bottom, 40, 12, 4, &candidates)) {
    return false;
  }
  bool found = false;
  double best = 0;
  for (const ScaledMatch& coarse : candidates) {
    for (double s : FineScales(coarse.scale)) {
      if (onlyScale != 0 && std::abs(s - onlyScale) > 1e-9) continue;
      std::vector<PageMapping> mappings;
      if (pageOrigin != nullptr) {
        mappings.push_back(MappingFromPageOrigin(s, *pageOrigin));
      } else {
        for (double px : Phases(s, coarse.centre.x)) {
          for (double py : Phases(s, coarse.centre.y)) mappings.push_back({s, px, py});
        }
      }
      for (const PageMapping& m : mappings) {
        Point centre;
        double difference = 0;
        if (ProvedOnPage(device, m, target, *tpl, coarse.centre, &centre, &difference) &&
            difference <= kMaxResidual && (!found || difference < best)) {
          *out = {m, target.state, centre};
          best = difference;
          found = true;
        }
      }
    }
    if (found) break;
  }
  return found;
}

}  // namespace

bool MeasurePageScale(const CxImage& device, const Point* pageOrigin, ItemRect area, bool withHome,
                      ScaleFinding* out, double onlyScale) {
  if (!device.IsValid()) return false;
  for (const Target& anchor : kAnchors) {
    if (Measure(device, pageOrigin, anchor, area, onlyScale, out)) return true;
  }
  if (!withHome) return false;
  // The home icon's strip at the right edge, as tall as it is at 3:1.
  const int w = device.Width();
  const ItemRect strip{w - 200, 0, w - 1, std::min(device.Height() - 1, 1200)};
  return Measure(device, pageOrigin, kHome, strip, onlyScale, out);
}

namespace {
// The mapping the last page pixels were made under.
PageMapping lastMapping;
}  // namespace

void SetPageCapture(Bitmap device, Bitmap lastPage) {
  const Bitmap previous = std::move(DeviceSnapshot);
  GameSnapshot.reset();
  if (device == nullptr) return;
  const bool comparable =
      previous != nullptr && lastPage != nullptr && lastPage->BitsPerPixel() == 24 &&
      lastPage->Width() == PageScale.PageSize({device->Width(), device->Height()}).width &&
      lastPage->Height() == PageScale.PageSize({device->Width(), device->Height()}).height &&
      lastMapping.scale == PageScale.scale && lastMapping.originX == PageScale.originX &&
      lastMapping.originY == PageScale.originY && previous->Width() == device->Width() &&
      previous->Height() == device->Height() && previous->BitsPerPixel() == 24 &&
      device->BitsPerPixel() == 24;
  if (comparable) {
    // The band of rows that changed, in device rows.
    const std::size_t bytes = 3 * static_cast<std::size_t>(device->Width());
    int first = -1, last = -1;
    for (int y = 0; y < device->Height(); ++y) {
      if (std::memcmp(previous->RowFromTop(y), device->RowFromTop(y), bytes) != 0) {
        if (first < 0) first = y;
        last = y;
      }
    }
    GameSnapshot = std::move(lastPage);
    if (first >= 0) {
      // Page rows within reach of the changed device rows, and the inverse's
      // reach beyond them.
      const int top = PageScale.ToPage({0, first}).y - 8;
      const int bottom = PageScale.ToPage({0, last}).y + 8;
      PasteUnstretched(*device, PageScale, GameSnapshot.get(), 0, top, GameSnapshot->Width() - 1,
                       bottom);
    }
  } else {
    GameSnapshot = UnstretchPage(*device, PageScale);
  }
  lastMapping = PageScale;
  DeviceSnapshot = std::move(device);
}

Point PageToDevice(Point page) { return PageScale.IsIdentity() ? page : PageScale.ToDevice(page); }

int ScalePercent(double scale) { return static_cast<int>(std::lround(scale * 100.0)); }
