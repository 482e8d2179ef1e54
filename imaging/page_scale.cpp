#include "imaging/page_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

namespace {

// Page pixels solved beyond each side of a region: the inverse's reach falls
// off by about a quarter per pixel, so these make the region's edge exact.
constexpr int kMargin = 5;
// Page pixels beyond a changed device pixel that its change still moves by
// more than a fraction of a level.
constexpr int kReach = 3;
// A little smoothness keeps page pixels that no device pixel sees (beyond the
// picture, or lost by a scale below 1) at their neighbours' value; small
// enough to leave a level unchanged where the page is seen.
constexpr float kSmoothness = 1e-3f;

// One axis of the stretch as the normal equations of the least-squares
// inverse: unknowns first..first+count-1 (page pixels), device pixels
// deviceFirst..deviceLast with two weights each, the tridiagonal matrix
// factored once for every row or column that shares the axis.
struct Axis {
  int first = 0;
  int count = 0;
  int deviceFirst = 0;
  int deviceLast = -1;
  // Per device pixel: the two unknowns (relative to first) and their weights.
  std::vector<int> lo, hi;
  std::vector<float> wlo, whi;
  // Thomas factors: off-diagonal b, multipliers m and c'.
  std::vector<float> b, m, c;

  Axis(double origin, double scale, int pageFirst, int pageLast, int deviceLength) {
    first = pageFirst - kMargin;
    count = pageLast - pageFirst + 1 + 2 * kMargin;
    const int last = first + count - 1;
    auto device = [&](double page) { return origin + (page + 0.5) * scale - 0.5; };
    deviceFirst = std::max(0, static_cast<int>(std::floor(device(first))) - 1);
    deviceLast = std::min(deviceLength - 1, static_cast<int>(std::ceil(device(last))) + 1);
    if (deviceFirst > deviceLast) {
      // Wholly beyond the picture: its nearest edge stands for it.
      deviceFirst = deviceLast = deviceFirst > deviceLength - 1 ? deviceLength - 1 : 0;
    }
    std::vector<float> a(count, 0.0f);
    b.assign(count, 0.0f);
    const std::size_t lines = static_cast<std::size_t>(deviceLast - deviceFirst + 1);
    lo.reserve(lines);
    hi.reserve(lines);
    wlo.reserve(lines);
    whi.reserve(lines);
    for (int j = deviceFirst; j <= deviceLast; ++j) {
      const double pos = (j - origin + 0.5) / scale - 0.5;
      const double floor = std::floor(pos);
      const float t = static_cast<float>(pos - floor);
      const int i0 = std::clamp(static_cast<int>(floor), first, last) - first;
      const int i1 = std::clamp(static_cast<int>(floor) + 1, first, last) - first;
      lo.push_back(i0);
      hi.push_back(i1);
      wlo.push_back(1.0f - t);
      whi.push_back(t);
      if (i0 == i1) {
        a[i0] += 1.0f;
      } else {
        a[i0] += (1.0f - t) * (1.0f - t);
        a[i1] += t * t;
        b[i0] += (1.0f - t) * t;
      }
    }
    for (int i = 0; i + 1 < count; ++i) {
      a[i] += kSmoothness;
      a[i + 1] += kSmoothness;
      b[i] -= kSmoothness;
    }
    b[count - 1] = 0.0f;
    m.resize(count);
    c.resize(count);
    for (int i = 0; i < count; ++i) {
      const float prev = i > 0 ? b[i - 1] * c[i - 1] : 0.0f;
      m[i] = 1.0f / (a[i] - prev);
      c[i] = b[i] * m[i];
    }
  }

  int DeviceCount() const { return deviceLast - deviceFirst + 1; }

  // Adds device line j (relative to deviceFirst), `lanes` values, into the
  // right-hand sides of the two unknowns it weighs on: one pass over the
  // line (a pixel's bytes are read as they are).
  template <class T>
  void Accumulate(int j, const T* line, float* rhs, int lanes) const {
    float* a = rhs + static_cast<std::size_t>(lo[j]) * lanes;
    float* b = rhs + static_cast<std::size_t>(hi[j]) * lanes;
    const float wa = wlo[j], wb = whi[j];
    if (a == b) {
      for (int k = 0; k < lanes; ++k) a[k] += wa * static_cast<float>(line[k]);
      for (int k = 0; k < lanes; ++k) a[k] += wb * static_cast<float>(line[k]);
      return;
    }
    for (int k = 0; k < lanes; ++k) {
      const float v = static_cast<float>(line[k]);
      a[k] += wa * v;
      b[k] += wb * v;
    }
  }

  // Solves `lanes` independent systems stored side by side: rhs[i * lanes + k].
  void Solve(float* rhs, int lanes) const {
    for (int i = 0; i < count; ++i) {
      float* row = rhs + static_cast<std::size_t>(i) * lanes;
      const float mi = m[i];
      if (i > 0) {
        const float* prev = row - lanes;
        const float f = b[i - 1];
        for (int k = 0; k < lanes; ++k) row[k] = (row[k] - f * prev[k]) * mi;
      } else {
        for (int k = 0; k < lanes; ++k) row[k] *= mi;
      }
    }
    for (int i = count - 2; i >= 0; --i) {
      float* row = rhs + static_cast<std::size_t>(i) * lanes;
      const float* next = row + lanes;
      const float ci = c[i];
      for (int k = 0; k < lanes; ++k) row[k] -= ci * next[k];
    }
  }
};

std::uint8_t ToByte(float v) {
  // Negative values truncate up to 0, which the clamp gives them anyway.
  return static_cast<std::uint8_t>(std::clamp(static_cast<int>(v + 0.5f), 0, 255));
}

RgbQuad Pixel(const CxImage& p, int x, int y) { return p.ReadPixel(x, p.Height() - 1 - y); }

// Mean squared difference between the template and the device picture
// sampled bilinearly where the template's pixels fall at this scale, its
// centre pixel on device pixel (x, y). The template comes as its pixels'
// colours row by row (red, green, blue), made once per search.
double TemplateError(const CxImage& device, const std::vector<int>& tpl, int tw, int th, int x,
                     int y, double scale, double giveUpAbove) {
  const int dw = device.Width(), dh = device.Height();
  const bool direct = device.BitsPerPixel() == 24;
  auto at = [&](int px, int py, int channel) {
    if (direct) return int{device.RowFromTop(py)[3 * px + 2 - channel]};
    const RgbQuad q = Pixel(device, px, py);
    return int{channel == 0 ? q.red : channel == 1 ? q.green : q.blue};
  };
  double total = 0;
  for (int v = 0; v < th; ++v) {
    const double fy = std::clamp(y + (v - th / 2) * scale, 0.0, dh - 1.0);
    const int iy = static_cast<int>(fy);
    const int jy = std::min(iy + 1, dh - 1);
    const double ty = fy - iy;
    for (int u = 0; u < tw; ++u) {
      const double fx = std::clamp(x + (u - tw / 2) * scale, 0.0, dw - 1.0);
      const int ix = static_cast<int>(fx);
      const int jx = std::min(ix + 1, dw - 1);
      const double tx = fx - ix;
      const int* want = &tpl[3 * (static_cast<std::size_t>(v) * tw + u)];
      for (int k = 0; k < 3; ++k) {
        const double top = at(ix, iy, k) * (1 - tx) + at(jx, iy, k) * tx;
        const double low = at(ix, jy, k) * (1 - tx) + at(jx, jy, k) * tx;
        const double d = top * (1 - ty) + low * ty - want[k];
        total += d * d;
      }
    }
    if (giveUpAbove >= 0 && total > giveUpAbove * tw * th) return total / (tw * th);
  }
  return total / (tw * th);
}

}  // namespace

Point PageMapping::ToDevice(Point page) const {
  return {static_cast<std::int32_t>(std::lround(DeviceX(page.x))),
          static_cast<std::int32_t>(std::lround(DeviceY(page.y)))};
}

Point PageMapping::ToPage(Point device) const {
  return {static_cast<std::int32_t>(std::lround((device.x - originX + 0.5) / scale - 0.5)),
          static_cast<std::int32_t>(std::lround((device.y - originY + 0.5) / scale - 0.5))};
}

Size PageMapping::PageSize(Size device) const {
  if (scale <= 0) return {0, 0};
  auto length = [&](int n, double origin) {
    return std::max(0, static_cast<int>(std::floor((n - origin) / scale)));
  };
  return {length(device.width, originX), length(device.height, originY)};
}

PageMapping MappingFromPageOrigin(double scale, Point deviceOrigin) {
  // Page pixel k starts on the device at origin + k * scale; the whole number
  // of page pixels before the page area is dropped so the origin stays near 0.
  PageMapping m;
  m.scale = scale;
  m.originX = deviceOrigin.x - std::floor(deviceOrigin.x / scale) * scale;
  m.originY = deviceOrigin.y - std::floor(deviceOrigin.y / scale) * scale;
  return m;
}

Bitmap UnstretchRegion(const CxImage& device, const PageMapping& mapping, int l, int t, int r,
                       int b) {
  if (!device.IsValid() || device.IsPaletted() || device.Width() <= 0 || device.Height() <= 0 ||
      mapping.scale <= 0 || r < l || b < t || std::int64_t{r} - l > 20000 ||
      std::int64_t{b} - t > 20000) {
    return nullptr;
  }
  const Axis ax(mapping.originX, mapping.scale, l, r, device.Width());
  const Axis ay(mapping.originY, mapping.scale, t, b, device.Height());
  if (ax.DeviceCount() <= 0 || ay.DeviceCount() <= 0) return nullptr;
  // The working floats, all held at once: a 4K window at scale 0.5 would ask
  // for some 0.8 GB, and a failed allocation ends the program. A picture of
  // that size is refused; a 4K window at scale 1 needs some 300 MB.
  constexpr std::int64_t kMaxFloats = std::int64_t{80} << 20;
  const std::int64_t floats =
      3 * (2 * std::int64_t{ay.count} * ax.DeviceCount() + std::int64_t{ax.count} * ay.count);
  if (floats > kMaxFloats) return nullptr;
  // Along y first, every device column and channel a lane of its own, then
  // along x with every page row a lane: both passes run over whole rows of
  // floats (the per-row solve of a single row is a chain of dependent steps).
  const int wd = ax.DeviceCount();
  const int deviceLanes = 3 * wd;
  // The working memory is kept for the next page of a like size (a capture
  // a cycle): fresh memory of that size costs more than the work in it.
  constexpr std::int64_t kKeptFloats = std::int64_t{16} << 20;
  thread_local std::vector<float> keptRows, keptColumns, keptPage;
  std::vector<float> ownRows, ownColumns, ownPage;
  const bool keep = floats <= kKeptFloats;
  std::vector<float>& rows = keep ? keptRows : ownRows;
  std::vector<float>& columns = keep ? keptColumns : ownColumns;
  std::vector<float>& page = keep ? keptPage : ownPage;
  rows.assign(static_cast<std::size_t>(ay.count) * deviceLanes, 0.0f);
  std::vector<float> line(deviceLanes);
  const bool direct = device.BitsPerPixel() == 24;
  for (int jy = 0; jy < ay.DeviceCount(); ++jy) {
    const int y = ay.deviceFirst + jy;
    if (direct) {
      ay.Accumulate(jy, device.RowFromTop(y) + 3 * ax.deviceFirst, rows.data(), deviceLanes);
      continue;
    }
    for (int jx = 0; jx < wd; ++jx) {
      const RgbQuad q = Pixel(device, ax.deviceFirst + jx, y);
      line[3 * jx] = q.blue;
      line[3 * jx + 1] = q.green;
      line[3 * jx + 2] = q.red;
    }
    ay.Accumulate(jy, line.data(), rows.data(), deviceLanes);
  }
  ay.Solve(rows.data(), deviceLanes);

  // Device columns by page rows: cols[jx][3 * i + c] = rows[i][3 * jx + c].
  const int pageLanes = 3 * ay.count;
  columns.resize(static_cast<std::size_t>(wd) * pageLanes);
  // Both turns are made in tiles: a large page read or written along the
  // other axis would miss the cache at every pixel.
  constexpr int kTile = 32;
  for (int i0 = 0; i0 < ay.count; i0 += kTile) {
    for (int j0 = 0; j0 < wd; j0 += kTile) {
      for (int i = i0; i < std::min(ay.count, i0 + kTile); ++i) {
        const float* src = &rows[static_cast<std::size_t>(i) * deviceLanes];
        for (int jx = j0; jx < std::min(wd, j0 + kTile); ++jx) {
          float* dst = &columns[static_cast<std::size_t>(jx) * pageLanes + 3 * i];
          dst[0] = src[3 * jx];
          dst[1] = src[3 * jx + 1];
          dst[2] = src[3 * jx + 2];
        }
      }
    }
  }
  page.assign(static_cast<std::size_t>(ax.count) * pageLanes, 0.0f);
  for (int jx = 0; jx < wd; ++jx) {
    ax.Accumulate(jx, &columns[static_cast<std::size_t>(jx) * pageLanes], page.data(), pageLanes);
  }
  ax.Solve(page.data(), pageLanes);

  auto out = std::make_unique<CxImage>();
  const int w = r - l + 1, h = b - t + 1;
  if (!out->Create(w, h, 24)) return nullptr;
  for (int y0 = 0; y0 < h; y0 += kTile) {
    for (int x0 = 0; x0 < w; x0 += kTile) {
      for (int y = y0; y < std::min(h, y0 + kTile); ++y) {
        std::uint8_t* dst = out->RowFromTop(y);
        for (int x = x0; x < std::min(w, x0 + kTile); ++x) {
          const float* src =
              &page[static_cast<std::size_t>(x + kMargin) * pageLanes + 3 * (y + kMargin)];
          dst[3 * x] = ToByte(src[0]);
          dst[3 * x + 1] = ToByte(src[1]);
          dst[3 * x + 2] = ToByte(src[2]);
        }
      }
    }
  }
  return out;
}

Bitmap UnstretchPage(const CxImage& device, const PageMapping& mapping) {
  const Size size = mapping.PageSize({device.Width(), device.Height()});
  return UnstretchRegion(device, mapping, 0, 0, size.width - 1, size.height - 1);
}

void PasteUnstretched(const CxImage& device, const PageMapping& mapping, CxImage* page, int l,
                      int t, int r, int b) {
  if (page == nullptr || !page->IsValid() || page->BitsPerPixel() != 24) return;
  l = std::max(l, 0);
  t = std::max(t, 0);
  r = std::min(r, page->Width() - 1);
  b = std::min(b, page->Height() - 1);
  const Bitmap exact = UnstretchRegion(device, mapping, l, t, r, b);
  if (exact == nullptr) return;
  for (int y = t; y <= b; ++y) {
    std::copy_n(exact->RowFromTop(y - t), 3 * (r - l + 1), page->RowFromTop(y) + 3 * l);
  }
}

namespace {
// How far a picture is from being drawn in colours a and b alone: the mean,
// over its pixels, of the largest channel difference to the nearer of them.
double TwoColorDistance(const CxImage& picture, Color a, Color b) {
  const int ca[3] = {BlueOf(a), GreenOf(a), RedOf(a)};
  const int cb[3] = {BlueOf(b), GreenOf(b), RedOf(b)};
  std::int64_t total = 0;
  for (int y = 0; y < picture.Height(); ++y) {
    const std::uint8_t* p = picture.RowFromTop(y);
    for (int x = 0; x < picture.Width(); ++x, p += 3) {
      int da = 0, db = 0;
      for (int k = 0; k < 3; ++k) {
        da = std::max(da, std::abs(p[k] - ca[k]));
        db = std::max(db, std::abs(p[k] - cb[k]));
      }
      total += std::min(da, db);
    }
  }
  return static_cast<double>(total) / (double{1} * picture.Width() * picture.Height());
}
}  // namespace

Bitmap UnstretchTwoColors(const CxImage& device, const PageMapping& mapping, int l, int t, int r,
                          int b, Color ink, Color ground, PageMapping* used) {
  Bitmap best = UnstretchRegion(device, mapping, l, t, r, b);
  if (best == nullptr || mapping.IsIdentity()) {
    if (used) *used = mapping;
    return best;
  }
  double least = TwoColorDistance(*best, ink, ground);
  PageMapping chosen = mapping;
  // Eighths of a page pixel either way on both axes, then thirty-seconds
  // round the best of them: real Chromium at 7/6 drew an end panel a
  // twelfth of a device pixel off every phase a whole-pixel page origin has.
  const double s = mapping.scale;
  for (const auto& [step, reach] : {std::pair{s / 8, 4}, std::pair{s / 32, 3}}) {
    const PageMapping from = chosen;
    for (int j = -reach; j <= reach; ++j) {
      for (int i = -reach; i <= reach; ++i) {
        const PageMapping m{s, from.originX + i * step, from.originY + j * step};
        // Half a page pixel further is the next page pixel's phase.
        if ((i == 0 && j == 0) || std::abs(m.originX - mapping.originX) > s / 2 + 1e-9 ||
            std::abs(m.originY - mapping.originY) > s / 2 + 1e-9) {
          continue;
        }
        Bitmap tried = UnstretchRegion(device, m, l, t, r, b);
        if (tried == nullptr) continue;
        const double d = TwoColorDistance(*tried, ink, ground);
        if (d < least) {
          least = d;
          chosen = m;
          best = std::move(tried);
        }
      }
    }
  }
  if (used) *used = chosen;
  return best;
}

namespace {
// Rows are looked at a strip at a time; in a strip, changed columns fewer
// than kJoin apart make one box. Boxes that near each other are joined too:
// refreshing a box costs a margin round it, which near boxes share.
constexpr int kStrip = 16;
constexpr int kJoin = 16;
// Beyond this many boxes (noise all over) one box round them all is cheaper.
constexpr std::size_t kMostBoxes = 64;
}  // namespace

namespace {
// Whether `words` 8-byte words differ, read without a call per block.
template <int words>
bool WordsDiffer(const std::uint8_t* a, const std::uint8_t* b) {
  std::uint64_t any = 0;
  for (int i = 0; i < words; ++i) {
    std::uint64_t x, y;
    std::memcpy(&x, a + 8 * i, 8);
    std::memcpy(&y, b + 8 * i, 8);
    any |= x ^ y;
  }
  return any != 0;
}
}  // namespace

ChangeFinder::ChangeFinder(int width) : width_(std::max(width, 0)), changed_(width_) {}

bool ChangeFinder::Compare(int y, const std::uint8_t* a, const std::uint8_t* b, Span* span) {
  const std::size_t bytes = 3 * static_cast<std::size_t>(width_);
  if (std::memcmp(a, b, bytes) == 0) return false;
  if (y / kStrip != strip_) {
    EndStrip();
    strip_ = y / kStrip;
  }
  if (first_ < 0) first_ = y;
  last_ = y;
  // Eight pixels at a time, from where the rows first differ: most of a
  // changed row is unchanged, and a box's edge need be no finer (a
  // refresh reaches beyond it anyway).
  std::size_t at = 0;
  // Whole pixels (48 bytes) to the first difference, so blocks stay on pixels.
  while (at + 48 <= bytes && !WordsDiffer<6>(a + at, b + at)) at += 48;
  const std::size_t from = at;
  std::size_t to = from;
  for (; at + 24 <= bytes; at += 24) {
    if (WordsDiffer<3>(a + at, b + at)) {
      std::fill_n(changed_.begin() + static_cast<std::ptrdiff_t>(at / 3), 8, std::uint8_t{1});
      to = at + 24;
    }
  }
  for (std::size_t k = at; k < bytes; ++k) {
    if (a[k] != b[k]) {
      changed_[k / 3] = 1;
      to = k + 1;
    }
  }
  if (span != nullptr) *span = {from, to};
  return true;
}

void ChangeFinder::EndStrip() {
  if (first_ < 0) return;
  for (int x = 0; x < width_;) {
    if (changed_[x] == 0) {
      ++x;
      continue;
    }
    int runEnd = x;
    for (int u = x + 1; u < width_ && u - runEnd <= kJoin; ++u) {
      if (changed_[u] != 0) runEnd = u;
    }
    boxes_.push_back({x, first_, runEnd + 1, last_ + 1});
    x = runEnd + 1;
  }
  std::fill(changed_.begin(), changed_.end(), std::uint8_t{0});
  first_ = last_ = -1;
}

std::vector<Rect> ChangeFinder::Finish() {
  EndStrip();
  std::vector<Rect> boxes = std::move(boxes_);
  boxes_.clear();
  strip_ = -1;
  auto unite = [](const Rect& p, const Rect& q) {
    return Rect{std::min(p.left, q.left), std::min(p.top, q.top), std::max(p.right, q.right),
                std::max(p.bottom, q.bottom)};
  };
  if (boxes.size() > kMostBoxes) {
    Rect all = boxes.front();
    for (const Rect& r : boxes) all = unite(all, r);
    return {all};
  }
  auto near = [](const Rect& p, const Rect& q) {
    return p.left - kJoin <= q.right && q.left - kJoin <= p.right && p.top - kJoin <= q.bottom &&
           q.top - kJoin <= p.bottom;
  };
  for (bool joined = true; joined;) {
    joined = false;
    for (std::size_t i = 0; i < boxes.size() && !joined; ++i) {
      for (std::size_t j = i + 1; j < boxes.size(); ++j) {
        if (near(boxes[i], boxes[j])) {
          boxes[i] = unite(boxes[i], boxes[j]);
          boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(j));
          joined = true;
          break;
        }
      }
    }
  }
  return boxes;
}

std::vector<Rect> ChangedAreas(const CxImage& before, const CxImage& after) {
  const int w = after.Width(), h = after.Height();
  if (!after.IsValid() || w <= 0 || h <= 0) return {};
  if (!before.IsValid() || before.Width() != w || before.Height() != h ||
      before.BitsPerPixel() != 24 || after.BitsPerPixel() != 24) {
    return {{0, 0, w, h}};
  }
  ChangeFinder changes(w);
  for (int y = 0; y < h; ++y) changes.Compare(y, before.RowFromTop(y), after.RowFromTop(y));
  return changes.Finish();
}

CaptureOverwrite::CaptureOverwrite(CxImage& picture)
    : picture_(picture), changes_(picture.Width()) {}

void CaptureOverwrite::Row(std::int32_t y, const std::uint8_t* bgr) {
  if (y < 0 || y >= picture_.Height()) return;
  ++rows_;
  std::uint8_t* row = picture_.RowFromTop(y);
  // Only from the first difference to the last: most of a row stays.
  ChangeFinder::Span span;
  if (changes_.Compare(y, row, bgr, &span)) {
    std::memcpy(row + span.from, bgr + span.from, span.to - span.from);
  }
}

void RefreshUnstretched(const CxImage& before, const CxImage& after, const PageMapping& mapping,
                        CxImage* page) {
  RefreshUnstretched(ChangedAreas(before, after), after, mapping, page);
}

void RefreshUnstretched(const std::vector<Rect>& changed, const CxImage& after,
                        const PageMapping& mapping, CxImage* page) {
  if (page == nullptr) return;
  const Size size = mapping.PageSize({after.Width(), after.Height()});
  if (!page->IsValid() || page->BitsPerPixel() != 24 || page->Width() != size.width ||
      page->Height() != size.height) {
    Bitmap whole = UnstretchPage(after, mapping);
    if (whole != nullptr) {
      *page = std::move(*whole);
    } else {
      page->Clear();
    }
    return;
  }
  for (const Rect& r : changed) {
    const Point from = mapping.ToPage({r.left, r.top});
    const Point to = mapping.ToPage({r.right - 1, r.bottom - 1});
    PasteUnstretched(after, mapping, page, from.x - kReach, from.y - kReach, to.x + kReach,
                     to.y + kReach);
  }
}

const std::vector<double>& PlausiblePageScales() {
  static const std::vector<double> scales = [] {
    // Windows offers these display scales; Chromium's zoom steps are exact
    // fractions, Firefox's device pixel is a whole number of 1/60 CSS pixels.
    const double display[] = {1.0, 1.25, 1.5, 1.75, 2.0, 2.25, 2.5, 3.0};
    const double chromium[] = {0.25, 1.0 / 3, 0.5, 2.0 / 3, 0.75, 0.8, 0.9, 1.0,
                               1.1,  1.25,    1.5, 1.75,    2.0,  2.5, 3.0};
    std::vector<double> all;
    for (double d : display) {
      for (double z : chromium) all.push_back(d * z);
    }
    for (int n = 20; n <= 120; ++n) all.push_back(60.0 / n);
    std::vector<double> kept;
    for (double s : all) {
      if (s < 0.5 - 1e-9 || s > 3.0 + 1e-9) continue;
      kept.push_back(s);
    }
    std::sort(kept.begin(), kept.end());
    std::vector<double> unique;
    for (double s : kept) {
      if (unique.empty() || s - unique.back() > 1e-6) unique.push_back(s);
    }
    return unique;
  }();
  return scales;
}

bool FindTemplateAtAnyScale(const CxImage& device, const CxImage& tpl,
                            const std::vector<double>& scales, int l, int t, int r, int b,
                            int tolerance, float percent, ScaledMatch* out) {
  std::vector<ScaledMatch> best;
  if (!FindTemplateAtAnyScale(device, tpl, scales, l, t, r, b, tolerance, percent, 1, &best)) {
    return false;
  }
  if (out != nullptr) *out = best.front();
  return true;
}

bool FindTemplateAtAnyScale(const CxImage& device, const CxImage& tpl,
                            const std::vector<double>& scales, int l, int t, int r, int b,
                            int tolerance, float percent, std::size_t count,
                            std::vector<ScaledMatch>* out) {
  if (out != nullptr) out->clear();
  if (!device.IsValid() || !tpl.IsValid() || tpl.Width() < 3 || tpl.Height() < 3) return false;
  // The template's flat pixels, by offset from its centre.
  struct Probe {
    double dx, dy;
    int red, green, blue;
  };
  std::vector<Probe> probes;
  const int tw = tpl.Width(), th = tpl.Height();
  for (int y = 1; y + 1 < th; ++y) {
    for (int x = 1; x + 1 < tw; ++x) {
      const RgbQuad q = Pixel(tpl, x, y);
      bool flat = true;
      for (int v = -1; v <= 1 && flat; ++v) {
        for (int u = -1; u <= 1 && flat; ++u) {
          const RgbQuad n = Pixel(tpl, x + u, y + v);
          flat = std::abs(n.red - q.red) <= 8 && std::abs(n.green - q.green) <= 8 &&
                 std::abs(n.blue - q.blue) <= 8;
        }
      }
      if (flat) probes.push_back({double(x - tw / 2), double(y - th / 2), q.red, q.green, q.blue});
    }
  }
  // A wide flat background would outvote the picture's own detail: each
  // colour keeps a few of its probes, spread over the template.
  {
    std::vector<Probe> kept;
    std::vector<std::pair<int, int>> counts;  // colour key, probes kept
    std::vector<std::pair<int, int>> totals;
    auto key = [](const Probe& p) {
      return (p.red / 24) * 4096 + (p.green / 24) * 64 + p.blue / 24;
    };
    for (const Probe& p : probes) {
      auto it =
          std::find_if(totals.begin(), totals.end(), [&](auto& c) { return c.first == key(p); });
      if (it == totals.end())
        totals.push_back({key(p), 1});
      else
        ++it->second;
    }
    constexpr int kPerColour = 8;
    for (const Probe& p : probes) {
      const int k = key(p);
      const int total =
          std::find_if(totals.begin(), totals.end(), [&](auto& c) { return c.first == k; })->second;
      auto it = std::find_if(counts.begin(), counts.end(), [&](auto& c) { return c.first == k; });
      if (it == counts.end()) it = counts.insert(counts.end(), {k, 0});
      // Every (total / kPerColour)-th probe of the colour.
      const int index = it->second++;
      if (total <= kPerColour || index % ((total + kPerColour - 1) / kPerColour) == 0)
        kept.push_back(p);
    }
    probes = std::move(kept);
  }
  if (probes.size() < 8) return false;
  const int allowed = static_cast<int>(percent / 100.0f * static_cast<float>(probes.size()));
  const int dw = device.Width(), dh = device.Height();
  l = std::max(l, 0);
  t = std::max(t, 0);
  r = std::min(r, dw - 1);
  b = std::min(b, dh - 1);
  if (r < l || b < t) return false;
  const bool direct = device.BitsPerPixel() == 24;
  // Row addresses once: the searches below look at millions of pixels.
  std::vector<const std::uint8_t*> rows;
  if (direct) {
    rows.resize(static_cast<std::size_t>(dh));
    for (int y = 0; y < dh; ++y) rows[static_cast<std::size_t>(y)] = device.RowFromTop(y);
  }
  auto alike = [tolerance](const std::uint8_t* bgr, const Probe& p) {
    return std::abs(bgr[2] - p.red) <= tolerance && std::abs(bgr[1] - p.green) <= tolerance &&
           std::abs(bgr[0] - p.blue) <= tolerance;
  };
  auto matches = [&](int x, int y, const Probe& p) {
    if (x < 0 || y < 0 || x >= dw || y >= dh) return false;
    if (direct) return alike(rows[static_cast<std::size_t>(y)] + 3 * x, p);
    const RgbQuad q = Pixel(device, x, y);
    const std::uint8_t bgr[3] = {q.blue, q.green, q.red};
    return alike(bgr, p);
  };
  // Placements start from the device pixels that show the rarest probe
  // colour, and a placement tries the rarer colours first, so that a wrong
  // one runs out of allowed misses soon (the count is the same in any
  // order). How rare is told from every fourth pixel of every fourth row.
  std::vector<int> seen(probes.size(), 0);
  for (int y = t; y <= b; y += 4) {
    for (int x = l; x <= r; x += 4) {
      for (std::size_t i = 0; i < probes.size(); ++i) seen[i] += matches(x, y, probes[i]);
    }
  }
  std::vector<std::size_t> order(probes.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t c) { return seen[a] < seen[c]; });
  // Each next probe of another colour than the last where one is left: in
  // an area of one of the colours the others miss at once.
  for (std::size_t n = 1; n < order.size(); ++n) {
    const Probe& last = probes[order[n - 1]];
    const auto other = std::find_if(
        order.begin() + static_cast<std::ptrdiff_t>(n), order.end(), [&](std::size_t i) {
          const std::uint8_t bgr[3] = {static_cast<std::uint8_t>(probes[i].blue),
                                       static_cast<std::uint8_t>(probes[i].green),
                                       static_cast<std::uint8_t>(probes[i].red)};
          return !alike(bgr, last);
        });
    if (other != order.end()) {
      std::rotate(order.begin() + static_cast<std::ptrdiff_t>(n), other, other + 1);
    }
  }
  const std::size_t key = order.front();
  std::vector<Point> keyPixels;
  for (int y = t; y <= b; ++y) {
    if (direct) {
      const std::uint8_t* row = rows[static_cast<std::size_t>(y)];
      for (int x = l; x <= r; ++x) {
        if (alike(row + 3 * x, probes[key])) keyPixels.push_back({x, y});
      }
      continue;
    }
    for (int x = l; x <= r; ++x) {
      if (matches(x, y, probes[key])) keyPixels.push_back({x, y});
    }
  }
  // The best placements so far, fewest errors first, each a few pixels from
  // the others; the worst of them bounds the error worth finishing.
  std::vector<std::pair<double, ScaledMatch>> best;
  auto worst = [&] { return best.size() < count ? -1.0 : best.back().first; };
  std::vector<int> colours(static_cast<std::size_t>(3 * tw * th));
  for (int v = 0; v < th; ++v) {
    for (int u = 0; u < tw; ++u) {
      const RgbQuad q = Pixel(tpl, u, v);
      int* c = &colours[3 * (static_cast<std::size_t>(v) * tw + u)];
      c[0] = q.red;
      c[1] = q.green;
      c[2] = q.blue;
    }
  }
  std::vector<int> ox(probes.size()), oy(probes.size());
  // The probes in the order tried, with their offsets in bytes from the
  // centre's pixel: a placement with the whole template on the picture is
  // tested without a bounds check per probe.
  std::vector<Probe> tried(order.size());
  for (std::size_t n = 0; n < order.size(); ++n) tried[n] = probes[order[n]];
  std::vector<std::ptrdiff_t> bytes(order.size());
  const std::ptrdiff_t stride = direct && dh > 1 ? rows[0] - rows[1] : 0;
  for (double s : scales) {
    // Probes are placed from the device pixel nearest the template's centre.
    for (std::size_t i = 0; i < probes.size(); ++i) {
      ox[i] = static_cast<int>(std::lround(probes[i].dx * s));
      oy[i] = static_cast<int>(std::lround(probes[i].dy * s));
    }
    int left = 0, right = 0, up = 0, down = 0;
    for (std::size_t n = 0; n < order.size(); ++n) {
      const std::size_t i = order[n];
      left = std::min(left, ox[i]);
      right = std::max(right, ox[i]);
      up = std::min(up, oy[i]);
      down = std::max(down, oy[i]);
      // Rows are stored bottom-up: a row further down lies `stride` lower.
      bytes[n] = 3 * std::ptrdiff_t{ox[i]} - stride * oy[i];
    }
    for (const Point k : keyPixels) {
      const int x = k.x - ox[key], y = k.y - oy[key];
      if (x < l || y < t || x > r || y > b) continue;
      int misses = 0;
      if (direct && x + left >= 0 && x + right < dw && y + up >= 0 && y + down < dh) {
        const std::uint8_t* centre = rows[static_cast<std::size_t>(y)] + 3 * x;
        for (std::size_t n = 0; n < tried.size() && misses <= allowed; ++n) {
          misses += !alike(centre + bytes[n], tried[n]);
        }
      } else {
        for (std::size_t n = 0; n < order.size() && misses <= allowed; ++n) {
          const std::size_t i = order[n];
          misses += !matches(x + ox[i], y + oy[i], probes[i]);
        }
      }
      if (misses > allowed) continue;
      // The probes alone cannot tell near scales apart (a flat patch stays
      // on its colour); the whole template, sampled at this scale, can.
      const double error = TemplateError(device, colours, tw, th, x, y, s, worst());
      if (worst() >= 0 && error >= worst()) continue;
      const ScaledMatch match{{x, y}, s, misses};
      auto near = std::find_if(best.begin(), best.end(), [&](const auto& e) {
        return std::abs(e.second.centre.x - x) <= 3 && std::abs(e.second.centre.y - y) <= 3;
      });
      if (near != best.end()) {
        if (near->first <= error) continue;
        best.erase(near);
      }
      best.insert(std::upper_bound(best.begin(), best.end(), error,
                                   [](double e, const auto& item) { return e < item.first; }),
                  {error, match});
      if (best.size() > count) best.pop_back();
    }
  }
  if (out != nullptr) {
    for (const auto& item : best) out->push_back(item.second);
  }
  return !best.empty();
}
