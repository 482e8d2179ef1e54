#include "screen/display_colors.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

#include "screen/page_scale_finder.h"

DisplayColorModel DisplayColors;
bool DisplayColorsNotUnderstood = false;

namespace {

// The capture as taken while a model is in force.
Bitmap takenCapture;

struct KnownPixel {
  int dx, dy;  // page pixels from the anchor's centre
  std::uint32_t rgb;
};

// Flat parts of each anchored screen that no game state changes: the board
// screen's backdrop, plaques, frame and button; the end panel's card, ribbon,
// pictures and the board darkened behind it.
constexpr KnownPixel kBoardKnown[] = {
    {-154, -285, 0x241D55}, {98, -70, 0x1B2540},    {547, 90, 0x4E4595},    {216, -444, 0x5849AD},
    {199, 80, 0x2E266E},    {107, 56, 0xA8723C},    {-188, -245, 0x483C95}, {-188, -95, 0x3C3283},
    {603, -21, 0x362D7A},   {31, 7, 0xEE4A3F},      {571, -380, 0x6759BA},  {330, 64, 0x1A1444},
    {-183, -320, 0x4E419E}, {-188, -170, 0x42378C}, {-81, -50, 0x554BA0},   {24, 32, 0xD92B2B},
    {-167, -220, 0x5F52AD},
};
constexpr KnownPixel kPanelAKnown[] = {
    {-161, -74, 0xFFF6E5}, {167, -146, 0xF3E6FF},  {215, -297, 0x6C4BC9}, {-171, -318, 0x161138},
    {-65, -149, 0x000000}, {-288, -416, 0x2E2660}, {400, -333, 0x161B3A}, {330, -32, 0xFFE3A3},
    {453, -351, 0x12152E}, {25, 30, 0xF7A8C8},     {225, -15, 0xA8E4FB},  {299, 10, 0x7CCDF2},
    {-242, 65, 0x1D1746},  {499, -194, 0x261F54},  {-242, -69, 0x221B4D}, {-228, -137, 0x5B3FA8},
    {460, -252, 0x52382D}, {-26, -6, 0x4CB050},    {324, -164, 0x979B9C}, {104, -167, 0xC9EF46},
    {376, -172, 0xFFF564}, {54, -178, 0xFFFBF0},
};
constexpr KnownPixel kPanelBKnown[] = {
    {-160, -74, 0xFFF6E5}, {167, -146, 0xF3E6FF},  {-38, -297, 0x6C4BC9}, {-171, -318, 0x161138},
    {-65, -149, 0x000000}, {-288, -416, 0x2E2660}, {370, -333, 0x161B3A}, {330, -32, 0xFFE3A3},
    {453, -351, 0x12152E}, {25, 30, 0xEC6FA8},     {225, -15, 0x5DB8E8},  {299, 10, 0x3E9FD6},
    {-242, 65, 0x1D1746},  {499, -194, 0x261F54},  {-242, -69, 0x221B4D}, {-228, -137, 0x5B3FA8},
    {460, -252, 0x52382D}, {-26, -6, 0x2E7D32},    {324, -164, 0x979B9C}, {104, -167, 0xC9EF46},
    {376, -172, 0xFFF564}, {54, -178, 0xFFFBF0},
};

struct Anchor {
  int id;
  int state;
  std::span<const KnownPixel> known;
};
std::span<const KnownPixel> KnownPixelsOf(int state) {
  switch (state) {
    case 1:
      return kPanelAKnown;
    case 2:
      return kPanelBKnown;
    default:
      return kBoardKnown;
  }
}
const std::array<Anchor, std::size(kAnchorTemplates)> kAnchors = [] {
  std::array<Anchor, std::size(kAnchorTemplates)> anchors{};
  for (std::size_t i = 0; i < anchors.size(); ++i) {
    const ScreenTemplate& t = kAnchorTemplates[i];
    anchors[i] = {t.id, t.state, KnownPixelsOf(t.state)};
  }
  return anchors;
}();

const Anchor* AnchorOf(int state) {
  for (const Anchor& a : kAnchors) {
    if (a.state == state) return &a;
  }
  return nullptr;
}

Color Hex(std::uint32_t rgb) {
  return MakeColor(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                   static_cast<std::uint8_t>(rgb));
}

int Level(Color c, int ch) { return ch == 0 ? RedOf(c) : ch == 1 ? GreenOf(c) : BlueOf(c); }

Color PixelAt(const CxImage& picture, int x, int y) {
  const std::uint8_t* p = picture.RowFromTop(y) + 3 * x;
  return MakeColor(p[2], p[1], p[0]);
}

int Miss(Color a, Color b) {
  return std::max({std::abs(RedOf(a) - RedOf(b)), std::abs(GreenOf(a) - GreenOf(b)),
                   std::abs(BlueOf(a) - BlueOf(b))});
}

bool Inside(const CxImage& picture, Point p) {
  return p.x >= 0 && p.y >= 0 && p.x < picture.Width() && p.y < picture.Height();
}

// An anchor template as its shape: the flat pixels (3 x 3 neighbourhood of
// one colour), grouped by colour. Under any display profile a group stays one
// colour, and colours far apart on a channel keep their order there.
struct ColorGroup {
  Color meant;
  std::vector<Point> offsets;  // from the template's centre, page pixels
};
struct Shape {
  std::vector<ColorGroup> groups;  // largest first
  // flatOnly: only where the capture is of one colour around the pixel too.
  std::vector<ColorPair> Pairs(const CxImage& taken, Point centre, double scale,
                               bool flatOnly = false) const;
};

Shape ShapeOf(const CxImage& tpl) {
  Shape shape;
  std::map<Color, std::vector<Point>> flat;
  const int cx = tpl.Width() / 2, cy = tpl.Height() / 2;
  for (int y = 1; y + 1 < tpl.Height(); ++y) {
    for (int x = 1; x + 1 < tpl.Width(); ++x) {
      const Color c = PixelAt(tpl, x, y);
      bool same = true;
      for (int dy = -1; dy <= 1 && same; ++dy) {
        for (int dx = -1; dx <= 1 && same; ++dx) same = PixelAt(tpl, x + dx, y + dy) == c;
      }
      if (same) flat[c].push_back({x - cx, y - cy});
    }
  }
  for (auto& [color, offsets] : flat) {
    if (offsets.size() < 3) continue;
    shape.groups.push_back({color, std::move(offsets)});
  }
  std::sort(shape.groups.begin(), shape.groups.end(), [](const ColorGroup& a, const ColorGroup& b) {
    return a.offsets.size() > b.offsets.size();
  });
  return shape;
}

Point Scaled(Point centre, Point offset, double scale) {
  return {centre.x + static_cast<int>(std::lround(offset.x * scale)),
          centre.y + static_cast<int>(std::lround(offset.y * scale))};
}

// Levels a neighbour may differ by on a flat part of the capture.
constexpr int kFlatLevels = 2;

std::vector<ColorPair> Shape::Pairs(const CxImage& taken, Point centre, double scale,
                                    bool flatOnly) const {
  std::vector<ColorPair> pairs;
  for (const ColorGroup& g : groups) {
    for (Point o : g.offsets) {
      const Point p = Scaled(centre, o, scale);
      if (!Inside(taken, p)) continue;
      const Color c = PixelAt(taken, p.x, p.y);
      bool flat = true;
      for (int dy = -1; dy <= 1 && flatOnly && flat; ++dy) {
        for (int dx = -1; dx <= 1 && flat; ++dx) {
          const Point n{p.x + dx, p.y + dy};
          flat = Inside(taken, n) && Miss(PixelAt(taken, n.x, n.y), c) <= kFlatLevels;
        }
      }
      if (flat) pairs.push_back({c, g.meant});
    }
  }
  return pairs;
}

// How well the shape sits at a device centre: the groups' spread plus a little
// of how far their colours moved; negative when it does not sit there at all.
// Probes per group are few: the search covers whole pictures.
constexpr int kProbes = 5;
constexpr int kMaxSpread = 10;
constexpr int kMaxShift = 160;
constexpr int kOrderGap = 40;

// A shape's probes at one scale, as device offsets from its centre: the
// search tries every pixel of a picture at each scale, and rounding the
// offsets anew at every pixel cost more than looking at them.
struct ScaledShape {
  struct Group {
    std::array<int, 3> meant;
    std::vector<Point> probes;
  };
  std::vector<Group> groups;  // at most 12, the shape's largest first
};

ScaledShape ScaleShape(const Shape& shape, double scale) {
  ScaledShape scaled;
  const std::size_t n = std::min<std::size_t>(shape.groups.size(), 12);
  for (std::size_t k = 0; k < n; ++k) {
    const ColorGroup& g = shape.groups[k];
    ScaledShape::Group group{{Level(g.meant, 0), Level(g.meant, 1), Level(g.meant, 2)}, {}};
    const std::size_t step = std::max<std::size_t>(1, g.offsets.size() / kProbes);
    for (std::size_t i = 0; i < g.offsets.size(); i += step) {
      group.probes.push_back(Scaled({0, 0}, g.offsets[i], scale));
    }
    scaled.groups.push_back(std::move(group));
  }
  return scaled;
}

// The picture's rows, looked up once for a search over all of it.
class Rows {
 public:
  explicit Rows(const CxImage& picture) : width_(picture.Width()) {
    for (int y = 0; y < picture.Height(); ++y) rows_.push_back(picture.RowFromTop(y));
  }
  bool Inside(Point p) const {
    return p.x >= 0 && p.y >= 0 && p.x < width_ && p.y < static_cast<int>(rows_.size());
  }
  // Blue, green, red.
  const std::uint8_t* At(Point p) const { return rows_[p.y] + 3 * p.x; }

 private:
  int width_;
  std::vector<const std::uint8_t*> rows_;
};

double Fit(const Rows& taken, const ScaledShape& shape, Point centre) {
  std::array<std::array<int, 3>, 12> means{};
  double score = 0;
  for (std::size_t k = 0; k < shape.groups.size(); ++k) {
    const ScaledShape::Group& g = shape.groups[k];
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0}, sum[3] = {0, 0, 0};
    int count = 0;
    for (Point o : g.probes) {
      const Point p{centre.x + o.x, centre.y + o.y};
      if (!taken.Inside(p)) return -1;
      const std::uint8_t* bgr = taken.At(p);
      for (int ch = 0; ch < 3; ++ch) {
        const int v = bgr[2 - ch];
        lo[ch] = std::min(lo[ch], v);
        hi[ch] = std::max(hi[ch], v);
        sum[ch] += v;
        if (std::abs(v - g.meant[ch]) > kMaxShift) return -1;
      }
      ++count;
      if (hi[0] - lo[0] > kMaxSpread || hi[1] - lo[1] > kMaxSpread || hi[2] - lo[2] > kMaxSpread) {
        return -1;
      }
    }
    for (int ch = 0; ch < 3; ++ch) {
      means[k][ch] = sum[ch] / count;
      score += hi[ch] - lo[ch] + std::abs(means[k][ch] - g.meant[ch]) / 16.0;
    }
    // Colours far apart keep their order: checked as each group is known,
    // so a flat part of the picture is left at its second group.
    for (std::size_t a = 0; a < k; ++a) {
      for (int ch = 0; ch < 3; ++ch) {
        const int meant = shape.groups[a].meant[ch] - g.meant[ch];
        const int seen = means[a][ch] - means[k][ch];
        if (std::abs(meant) >= kOrderGap &&
            (seen * meant <= 0 || std::abs(seen) < std::abs(meant) / 4)) {
          return -1;
        }
      }
    }
  }
  return score;
}

// The coarse scales, 1 first.
const std::vector<double>& SearchScales() {
  static const std::vector<double> scales = [] {
    std::vector<double> s{1.0};
    s.insert(s.end(), CoarseScales().begin(), CoarseScales().end());
    return s;
  }();
  return scales;
}

struct ShapeMatch {
  const Anchor* anchor = nullptr;
  Point centre;  // device pixels
  double scale = 1;
  double score = 0;
};

bool FindShape(const CxImage& taken, double knownScale, ShapeMatch* out) {
  bool found = false;
  const Rows rows(taken);
  const std::vector<double> known{1.0, knownScale};
  for (double scale : knownScale != 1.0 ? known : SearchScales()) {
    for (const Anchor& a : kAnchors) {
      const Bitmap tpl = LoadBitmapResource(a.id);
      if (tpl == nullptr) continue;
      const Shape shape = ShapeOf(*tpl);
      if (shape.groups.size() < 2) continue;
      const ScaledShape scaled = ScaleShape(shape, scale);
      const int reach = static_cast<int>(std::ceil(tpl->Width() * scale / 2)) + 1;
      for (int y = reach; y + reach < taken.Height(); ++y) {
        for (int x = reach; x + reach < taken.Width(); ++x) {
          const double score = Fit(rows, scaled, {x, y});
          if (score >= 0 && (!found || score < out->score)) {
            *out = {&a, {x, y}, scale, score};
            found = true;
          }
        }
      }
    }
    // At 1:1 the shape is exact; other scales only when it is not there.
    if (found) return true;
  }
  return false;
}

// A per-channel map from the anchor's own colours, monotone: enough to find
// that anchor strictly and measure its scale, not to read by.
void ChannelMap(std::span<const ColorPair> pairs, CxImage& picture) {
  std::array<std::array<std::uint8_t, 256>, 3> lut{};
  for (int ch = 0; ch < 3; ++ch) {
    std::map<int, std::pair<double, int>> at;  // seen level -> sum of meant, count
    for (const ColorPair& p : pairs) {
      auto& s = at[Level(p.seen, ch)];
      s.first += Level(p.meant, ch);
      ++s.second;
    }
    std::vector<std::pair<double, double>> knots;
    for (const auto& [seen, s] : at) {
      const double meant = s.first / s.second;
      knots.push_back({double(seen), knots.empty() ? meant : std::max(meant, knots.back().second)});
    }
    for (int v = 0; v < 256; ++v) {
      double m = v;
      if (!knots.empty()) {
        if (v <= knots.front().first) {
          m = knots.front().second + (v - knots.front().first);
        } else if (v >= knots.back().first) {
          m = knots.back().second + (v - knots.back().first);
        } else {
          for (std::size_t k = 1; k < knots.size(); ++k) {
            if (v <= knots[k].first) {
              const double t = (v - knots[k - 1].first) / (knots[k].first - knots[k - 1].first);
              m = knots[k - 1].second + t * (knots[k].second - knots[k - 1].second);
              break;
            }
          }
        }
      }
      lut[ch][v] = static_cast<std::uint8_t>(std::clamp<long>(std::lround(m), 0, 255));
    }
  }
  for (int y = 0; y < picture.Height(); ++y) {
    std::uint8_t* row = picture.RowFromTop(y);
    for (int x = 0; x < picture.Width(); ++x) {
      row[3 * x] = lut[2][row[3 * x]];
      row[3 * x + 1] = lut[1][row[3 * x + 1]];
      row[3 * x + 2] = lut[0][row[3 * x + 2]];
    }
  }
}

// The anchor proved on page pixels of a corrected device picture near a
// device point: at 1:1 by the strict search, else by measuring the scale.
bool Prove(const CxImage& corrected, const Point* pageOrigin, const ShapeMatch& match,
           PageMapping* mapping, int* state, Point* anchor) {
  const Point c = match.centre;
  const int reach = static_cast<int>(std::ceil(15 * std::max(1.0, match.scale)));
  const ItemRect area{c.x - reach, c.y - reach, c.x + reach, c.y + reach};
  if (match.scale == 1.0) {
    const Bitmap tpl = LoadBitmapResource(match.anchor->id);
    const Bitmap patch = CopyRegion(corrected, area.left, area.top, area.right - area.left + 1,
                                    area.bottom - area.top + 1);
    if (tpl == nullptr || patch == nullptr) return false;
    const int saved = MatchTolerance;
    MatchTolerance = 25;
    Point p;
    const bool found = FindTemplate(patch.get(), tpl.get(), &p);
    MatchTolerance = saved;
    if (found) {
      *mapping = {};
      *state = match.anchor->state;
      *anchor = {area.left + p.x, area.top + p.y};
      return true;
    }
    // A scale near 1 keeps the shape's flat pixels too.
  }
  ScaleFinding finding;
  if (!MeasurePageScale(corrected, pageOrigin, area, false, &finding) || finding.state == 7) {
    return false;
  }
  *mapping = finding.mapping;
  *state = finding.state;
  *anchor = finding.centre;
  return true;
}

// Every known pixel of the screen, seen on the capture as taken.
std::vector<ColorPair> KnownPairs(const CxImage& taken, const PageMapping& mapping, int state,
                                  Point anchor) {
  std::vector<ColorPair> pairs;
  const Anchor* a = AnchorOf(state);
  if (a == nullptr) return pairs;
  const Bitmap tpl = LoadBitmapResource(a->id);
  if (tpl != nullptr) {
    const Point device = mapping.ToDevice(anchor);
    const std::vector<ColorPair> own = ShapeOf(*tpl).Pairs(taken, device, mapping.scale);
    pairs.insert(pairs.end(), own.begin(), own.end());
  }
  for (const KnownPixel& k : a->known) {
    const Point p = mapping.ToDevice({anchor.x + k.dx, anchor.y + k.dy});
    if (Inside(taken, p)) pairs.push_back({PixelAt(taken, p.x, p.y), Hex(k.rgb)});
  }
  return pairs;
}

// Learned from the pairs; a few that miss badly (a window over a corner, a
// cursor) are left out once.
bool LearnRobustly(std::vector<ColorPair> pairs, DisplayColorModel* model,
                   int tolerance = DisplayColorModel::kDefaultTolerance) {
  DisplayColorModel m;
  if (m.Learn(pairs, tolerance)) {
    *model = m;
    return true;
  }
  if (!m.Learn(pairs, 255)) return false;
  std::vector<ColorPair> kept;
  for (const ColorPair& p : pairs) {
    if (Miss(m.ToPage(p.seen), p.meant) <= 3 * tolerance) kept.push_back(p);
  }
  if (kept.size() * 10 < pairs.size() * 9) return false;
  if (!m.Learn(kept, tolerance)) return false;
  *model = m;
  return true;
}

// What a cell's sample shows most of, on a board as drawn: a piece's face,
// its second colour, a mark, or the empty tile.
constexpr std::uint32_t kCellColors[] = {0xC9EF46, 0x8DD032, 0xD99740, 0xFEEEB2, 0xF4D2A4, 0xFFE0AE,
                                         0xF7DDB8, 0xE8B728, 0xECB425, 0xFE5E5F, 0x979B9C, 0xFFF564,
                                         0xFFFBF0, 0xFFF1C9, 0xFFFFFF, 0x1F2B4D, 0x243259};

// The most frequent flat colours of each cell (up to three, each on a few
// pixels at least) on the capture as taken: the reader's sample of the cell,
// in page pixels through the mapping.
std::vector<Color> CellColors(const CxImage& taken, const PageMapping& mapping, Point anchor,
                              std::vector<Color>* marks) {
  std::vector<Color> cells;
  for (int row = 0; row < 10; ++row) {
    for (int col = 0; col < 10; ++col) {
      const int x = anchor.x + 124 + 45 * col, y = anchor.y - 384 + 45 * row;
      std::map<Color, int> count;
      for (int py = y - 5; py <= y + 14; ++py) {
        for (int px = x - 9; px <= x + 5; ++px) {
          const Point d = mapping.ToDevice({px, py});
          if (d.x < 1 || d.y < 1 || d.x + 1 >= taken.Width() || d.y + 1 >= taken.Height()) continue;
          const Color c = PixelAt(taken, d.x, d.y);
          bool flat = true;
          for (int dy = -1; dy <= 1 && flat; ++dy) {
            for (int dx = -1; dx <= 1 && flat; ++dx) flat = PixelAt(taken, d.x + dx, d.y + dy) == c;
          }
          if (flat) ++count[c];
        }
      }
      std::vector<std::pair<int, Color>> ranked;
      for (const auto& [c, n] : count) {
        if (n >= 4) ranked.push_back({n, c});
      }
      std::sort(ranked.rbegin(), ranked.rend());
      for (std::size_t i = 0; i < ranked.size() && i < 3; ++i) cells.push_back(ranked[i].second);
      // The marks' corners of the cell, as the reader samples them.
      for (const ItemRect& m :
           {ItemRect{x + 4, y + 12, x + 18, y + 26}, ItemRect{x - 23, y - 17, x - 9, y - 3}}) {
        for (int py = m.top; py <= m.bottom; ++py) {
          for (int px = m.left; px <= m.right; ++px) {
            const Point d = mapping.ToDevice({px, py});
            if (d.x < 1 || d.y < 1 || d.x + 1 >= taken.Width() || d.y + 1 >= taken.Height())
              continue;
            const Color c = PixelAt(taken, d.x, d.y);
            if (PixelAt(taken, d.x - 1, d.y) == c && PixelAt(taken, d.x + 1, d.y) == c &&
                PixelAt(taken, d.x, d.y - 1) == c && PixelAt(taken, d.x, d.y + 1) == c) {
              marks->push_back(c);
            }
          }
        }
      }
    }
  }
  return cells;
}

constexpr std::uint32_t kMarkColors[] = {0x66D6EC, 0xFFFD05};

// The cell colour nearest a page colour, and how far it is.
int NearestCellColor(Color page, Color* nearest) {
  int best = 1 << 20;
  for (std::uint32_t rgb : kCellColors) {
    const Color c = Hex(rgb);
    const int d = std::max({std::abs(RedOf(c) - RedOf(page)), std::abs(GreenOf(c) - GreenOf(page)),
                            std::abs(BlueOf(c) - BlueOf(page))});
    if (d < best) best = d, *nearest = c;
  }
  return best;
}

// A model learned off a board's surroundings must also give its cells their
// colours back: where they miss it is taught the cells' colours too (each
// taken as the nearest piece colour), and it must then fit everything.
// Levels a cell's colour may be off through a model: well inside the
// reader's own tolerances.
constexpr int kCellMiss = 3;

bool ExplainCells(const CxImage& taken, const PageMapping& mapping, Point anchor,
                  std::vector<ColorPair> pairs, DisplayColorModel* model) {
  std::vector<Color> marks;
  std::vector<Color> cells = CellColors(taken, mapping, anchor, &marks);
  // The marks are small and of colours found nowhere else: a pixel of the
  // marks' corners that the model puts near a mark colour, and nearer it than
  // any piece or tile colour, is taken for a mark and must come back as well.
  std::map<Color, Color> markPairs;
  for (Color c : marks) {
    const Color page = model->ToPage(c);
    Color other;
    const int toCell = NearestCellColor(page, &other);
    for (std::uint32_t rgb : kMarkColors) {
      const int d = Miss(page, Hex(rgb));
      if (d <= 40 && d < toCell) markPairs[c] = Hex(rgb);
    }
  }
  auto explained = [&](const DisplayColorModel& m) {
    for (Color c : cells) {
      Color nearest;
      if (NearestCellColor(m.ToPage(c), &nearest) > kCellMiss) {
        return false;
      }
    }
    for (const auto& [seen, meant] : markPairs) {
      if (Miss(m.ToPage(seen), meant) > kCellMiss) return false;
    }
    return true;
  };
  if (explained(*model)) return true;
  for (Color c : cells) {
    Color nearest;
    const int d = NearestCellColor(model->ToPage(c), &nearest);
    if (d <= 48) pairs.push_back({c, nearest});
  }
  for (const auto& [seen, meant] : markPairs) pairs.push_back({seen, meant});
  DisplayColorModel again;
  // The model's few free curves cannot always meet both within the usual two
  // levels: the cells are taught within the levels they are read by.
  if (!LearnRobustly(pairs, &again, kCellMiss) || !explained(again)) return false;
  *model = again;
  return true;
}

}  // namespace

void ApplyDisplayColors(Bitmap& capture) {
  if (DisplayColors.IsIdentity() || capture == nullptr) {
    takenCapture.reset();
    return;
  }
  takenCapture = std::make_unique<CxImage>(*capture);
  DisplayColors.Apply(*capture);
}

const CxImage* CaptureAsTaken(const CxImage* device) {
  return takenCapture != nullptr ? takenCapture.get() : device;
}

void ResetDisplayColors() {
  DisplayColors.Reset();
  DisplayColorsNotUnderstood = false;
  takenCapture.reset();
}

ColorLearning LearnDisplayColors(const CxImage& taken, const Point* pageOrigin, ColorFinding* out,
                                 double knownScale) {
  if (!taken.IsValid() || taken.BitsPerPixel() != 24) return ColorLearning::NoAnchor;
  ShapeMatch match;
  if (!FindShape(taken, knownScale, &match)) return ColorLearning::NoAnchor;
  // Found by its shape: the colours it has now give a first, rough map, under
  // which it is proved and its scale measured; then everything known on its
  // screen teaches the model, and the anchor must be found again through it.
  const Bitmap tpl = LoadBitmapResource(match.anchor->id);
  if (tpl == nullptr) return ColorLearning::NoAnchor;
  // The shape passes at 1:1 on a page a few per cent off it, its outer
  // pixels then across the edges of its colours: the rough map is taught
  // only where the capture is flat around them.
  const Shape shape = ShapeOf(*tpl);
  std::vector<ColorPair> own = shape.Pairs(taken, match.centre, match.scale, true);
  if (own.empty()) own = shape.Pairs(taken, match.centre, match.scale);
  CxImage rough = taken;
  ChannelMap(own, rough);
  ColorFinding f;
  if (!Prove(rough, pageOrigin, match, &f.mapping, &f.state, &f.anchor)) {
    // Colours of many hues mix the channels more than a map per channel
    // follows: the anchor's own colours fitted as well as they go.
    DisplayColorModel loose;
    rough = taken;
    if (loose.Learn(own, 255)) loose.Apply(rough);
    // A shape that is not proved may be anything of a few colours.
    if (!Prove(rough, pageOrigin, match, &f.mapping, &f.state, &f.anchor)) {
      return ColorLearning::NoAnchor;
    }
  }
  const std::vector<ColorPair> known = KnownPairs(taken, f.mapping, f.state, f.anchor);
  if (!LearnRobustly(known, &f.model)) return ColorLearning::NotUnderstood;
  if (f.state == 3 && !ExplainCells(taken, f.mapping, f.anchor, known, &f.model)) {
    return ColorLearning::NotUnderstood;
  }
  CxImage corrected = taken;
  f.model.Apply(corrected);
  ShapeMatch again = match;
  again.centre = f.mapping.ToDevice(f.anchor);
  again.scale = f.mapping.scale;
  PageMapping mapping;
  int state = 0;
  Point anchor;
  if (!Prove(corrected, pageOrigin, again, &mapping, &state, &anchor) || state != f.state) {
    return ColorLearning::NotUnderstood;
  }
  f.mapping = mapping;
  f.anchor = anchor;
  *out = f;
  return ColorLearning::Learned;
}

bool DisplayColorsFit(const CxImage& taken, const PageMapping& mapping, int state, Point anchor) {
  const std::vector<ColorPair> pairs = KnownPairs(taken, mapping, state, anchor);
  if (pairs.empty()) return true;
  std::size_t fit = 0;
  for (const ColorPair& p : pairs) {
    fit += Miss(DisplayColors.ToPage(p.seen), p.meant) <= 3 * DisplayColorModel::kDefaultTolerance;
  }
  return fit * 10 >= pairs.size() * 8;
}
