/*
 * Learns how a screen distorts colours from pairs of seen and meant values, then maps seen colours
 * back. Each channel is decoded to linear light by a curve, the three are mixed by a 3 x 3 matrix,
 * encoded as sRGB levels and finally adjusted by a per-channel table. Learn tries many curves,
 * fits matrix and table for each, and keeps the result with the smallest worst error; it changes
 * the model only on success. ToPage runs the learned steps for one colour and Apply for a whole
 * picture. The encode table and the candidate curves are built on first use and then shared.
 */
#include "imaging/display_color.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <vector>

namespace {

using Curve = std::array<float, 256>;
using Matrix = std::array<float, 9>;

// Takes and returns values in 0 to 1. Levels 0 to 10 fall on the straight part (10 / 255 is about
// 0.039), and level 11 is the first on the power curve.
double SrgbToLinear(double v) {
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double LinearToSrgb(double v) {
  v = std::clamp(v, 0.0, 1.0);
  return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

// Linear light -> sRGB level, fine enough near black (where one level spans
// a few ten-thousandths of the range) that no level is skipped.
constexpr int kEncodeSteps = 65536;
// Dividing by kEncodeSteps - 1 makes the last entry exactly 1.0, hence level 255. Near black the
// output first turns to level 1 at entry 10, and a whole level spans about 20 entries. The local
// static is built once, even when several threads call at the same time.
const std::vector<std::uint8_t>& EncodeTable() {
  static const std::vector<std::uint8_t> table = [] {
    std::vector<std::uint8_t> t(kEncodeSteps);
    for (int i = 0; i < kEncodeSteps; ++i) {
      t[i] = static_cast<std::uint8_t>(std::lround(LinearToSrgb(double(i) / (kEncodeSteps - 1)) * 255));
    }
    return t;
  }();
  return table;
}

// The matrix can push a value below 0 or above 1, and the clamp keeps the index within 0 to 65535.
// Adding 0.5 rounds to the nearest entry, and 1.0 still lands on the last one.
std::uint8_t Encode(float linear) {
  const float v = std::clamp(linear, 0.0f, 1.0f);
  return EncodeTable()[static_cast<std::size_t>(v * (kEncodeSteps - 1) + 0.5f)];
}

Curve MakeCurve(int candidate) {
  Curve c{};
  // Candidate 0 is the sRGB curve; the others are power laws 1.50 .. 3.00.
  const double gamma = 1.5 + 0.02 * (candidate - 1);
  for (int i = 0; i < 256; ++i) {
    const double v = i / 255.0;
    // Candidate 1 has exponent 1.50, candidate 36 has 2.20 and candidate 76 has 3.00. All the
    // curves leave 0 and 1 where they are.
    c[i] = static_cast<float>(candidate == 0 ? SrgbToLinear(v) : std::pow(v, gamma));
  }
  return c;
}
// The sRGB curve plus 76 exponents 0.02 apart. Changing the step or the range in MakeCurve means
// changing this count too.
constexpr int kCurveCandidates = 1 + 76;

// The position in the list is the candidate number, and Evaluate and RefineCurves rely on position
// 0 being the sRGB curve.
const std::vector<Curve>& Curves() {
  static const std::vector<Curve> curves = [] {
    std::vector<Curve> v;
    for (int i = 0; i < kCurveCandidates; ++i) v.push_back(MakeCurve(i));
    return v;
  }();
  return curves;
}

std::uint8_t Channel(Color c, int channel) {
  return channel == 0 ? RedOf(c) : channel == 1 ? GreenOf(c) : BlueOf(c);
}

// Least squares of meant (linear) = M * seen (linear), one row of M at a time
// through the same 3 x 3 normal equations.
bool FitMatrix(const std::vector<std::array<float, 3>>& seen,
               const std::vector<std::array<float, 3>>& meant, Matrix* m) {
  // a sums the products of the seen channels with each other, b those of meant with seen; the
  // matrix sought is b times the inverse of a.
  double a[3][3] = {};
  double b[3][3] = {};  // b[row of M][k]
  for (std::size_t n = 0; n < seen.size(); ++n) {
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        a[i][j] += double(seen[n][i]) * seen[n][j];
        b[i][j] += double(meant[n][i]) * seen[n][j];
      }
    }
  }
  const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                     a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                     a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  // A determinant near zero means the seen colours do not span all three channels. If the decoded
  // channels are equal in each pair, as with pure greys, the rows of a are equal and no single
  // matrix fits best. The caller's matrix is then left untouched.
  if (std::fabs(det) < 1e-9) return false;
  double inv[3][3];
  inv[0][0] = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) / det;
  inv[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) / det;
  inv[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) / det;
  inv[1][0] = (a[1][2] * a[2][0] - a[1][0] * a[2][2]) / det;
  inv[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) / det;
  inv[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) / det;
  inv[2][0] = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) / det;
  inv[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) / det;
  inv[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) / det;
  for (int row = 0; row < 3; ++row) {
    for (int j = 0; j < 3; ++j) {
      double v = 0;
      for (int k = 0; k < 3; ++k) v += b[row][k] * inv[k][j];
      (*m)[row * 3 + j] = static_cast<float>(v);
    }
  }
  return true;
}

using Correction = std::array<std::array<std::uint8_t, 256>, 3>;

// One complete guess at the screen's behaviour. The starting maxError lies far above 255, the
// largest real error, so a candidate without a fit loses to one that has been fitted.
struct Candidate {
  std::array<int, 3> curve{};  // the starting curves, by candidate number
  std::array<Curve, 3> decode{};
  Matrix matrix{};
  Correction correct{};
  int maxError = 1 << 20;
};

// Leaves out the level correction, because Correct derives that table from what this result still
// misses. ToPage repeats the same arithmetic with the correction added, so the two must be changed
// together.
std::array<std::uint8_t, 3> Predict(const Candidate& c, Color seen) {
  const float r = c.decode[0][RedOf(seen)];
  const float g = c.decode[1][GreenOf(seen)];
  const float b = c.decode[2][BlueOf(seen)];
  const Matrix& m = c.matrix;
  return {Encode(m[0] * r + m[1] * g + m[2] * b), Encode(m[3] * r + m[4] * g + m[5] * b),
          Encode(m[6] * r + m[7] * g + m[8] * b)};
}

// Straight lines between the bands' means, held flat past the outer ones.
double Interpolate(const std::vector<std::pair<double, double>>& knots, double at, double none) {
  // Knots must be in ascending order, as Bands::Knots delivers them. Between (3.5, 2) and (11.5,
  // 6), position 5.5 is a quarter of the way and gives 3.
  if (knots.empty()) return none;
  if (at <= knots.front().first) return knots.front().second;
  if (at >= knots.back().first) return knots.back().second;
  for (std::size_t k = 1; k < knots.size(); ++k) {
    if (at <= knots[k].first) {
      const double t = (at - knots[k - 1].first) / (knots[k].first - knots[k - 1].first);
      return knots[k - 1].second + t * (knots[k].second - knots[k - 1].second);
    }
  }
  return none;
}

// Means of values in bands of kBand levels, at the bands' centres.
constexpr int kBand = 8;
// Averaging over 8 neighbouring levels evens out single readings and covers levels that no pair
// contains. Levels must be 0 to 255; level 20 falls in band 2, which spans 16 to 23 and has its
// centre at 19.5.
struct Bands {
  double sum[256 / kBand] = {};
  int count[256 / kBand] = {};
  void Add(int level, double value) {
    sum[level / kBand] += value;
    ++count[level / kBand];
  }
  std::vector<std::pair<double, double>> Knots() const {
    std::vector<std::pair<double, double>> knots;
    for (int band = 0; band < 256 / kBand; ++band) {
      // Empty bands are left out, which avoids dividing by zero and lets Interpolate bridge the
      // gap from the neighbours.
      if (count[band] > 0) knots.push_back({band * kBand + (kBand - 1) / 2.0, sum[band] / count[band]});
    }
    return knots;
  }
};

// Per-channel level correction from what is still missed: a panel whose
// tone curve neither the sRGB curve nor a power law quite follows.
Correction Correct(std::span<const ColorPair> pairs, const Candidate& c) {
  Correction table{};
  for (int ch = 0; ch < 3; ++ch) {
    Bands bands;
    for (const ColorPair& p : pairs) {
      // The table is indexed by the predicted output level, not by the seen one. If predictions in
      // a band come out 3 too low on average, its centre gets about +3.
      const int level = Predict(c, p.seen)[ch];
      bands.Add(level, Channel(p.meant, ch) - level);
    }
    const auto knots = bands.Knots();
    for (int level = 0; level < 256; ++level) {
      const long v = std::lround(level + Interpolate(knots, level, 0));
      table[ch][level] = static_cast<std::uint8_t>(std::clamp<long>(v, 0, 255));
    }
  }
  return table;
}

// Expects decode to be filled in and derives the matrix, the correction and the error from it, in
// that order, since each step uses the one before.
void Evaluate(std::span<const ColorPair> pairs, Candidate* c) {
  const Curve& srgb = Curves()[0];
  std::vector<std::array<float, 3>> seen, meant;
  seen.reserve(pairs.size());
  meant.reserve(pairs.size());
  for (const ColorPair& p : pairs) {
    seen.push_back({c->decode[0][RedOf(p.seen)], c->decode[1][GreenOf(p.seen)],
                    c->decode[2][BlueOf(p.seen)]});
    meant.push_back({srgb[RedOf(p.meant)], srgb[GreenOf(p.meant)], srgb[BlueOf(p.meant)]});
  }
  // RefineCurves passes in a copy that still carries an old score. Without this reset a failed fit
  // would keep it.
  c->maxError = 1 << 20;
  if (!FitMatrix(seen, meant, &c->matrix)) return;
  c->correct = Correct(pairs, *c);
  int worst = 0;
  for (const ColorPair& p : pairs) {
    const auto out = Predict(*c, p.seen);
    for (int ch = 0; ch < 3; ++ch) {
      // Scores by the single worst channel of the worst pair, in levels, not by an average, so one
      // badly matched colour is enough to reject a candidate.
      worst = std::max(worst, std::abs(c->correct[ch][out[ch]] - Channel(p.meant, ch)));
    }
  }
  c->maxError = worst;
}

Candidate FromCurves(std::span<const ColorPair> pairs, std::array<int, 3> curve) {
  Candidate c;
  c.curve = curve;
  for (int ch = 0; ch < 3; ++ch) c.decode[ch] = Curves()[curve[ch]];
  Evaluate(pairs, &c);
  return c;
}

// Computed in double from the row-by-row matrix; returns false for a nearly singular one and
// leaves the output alone.
bool Invert(const Matrix& m, Matrix* out) {
  const double det = double(m[0]) * (double(m[4]) * m[8] - double(m[5]) * m[7]) -
                     double(m[1]) * (double(m[3]) * m[8] - double(m[5]) * m[6]) +
                     double(m[2]) * (double(m[3]) * m[7] - double(m[4]) * m[6]);
  if (std::fabs(det) < 1e-9) return false;
  *out = {float((double(m[4]) * m[8] - double(m[5]) * m[7]) / det),
          float((double(m[2]) * m[7] - double(m[1]) * m[8]) / det),
          float((double(m[1]) * m[5] - double(m[2]) * m[4]) / det),
          float((double(m[5]) * m[6] - double(m[3]) * m[8]) / det),
          float((double(m[0]) * m[8] - double(m[2]) * m[6]) / det),
          float((double(m[2]) * m[3] - double(m[0]) * m[5]) / det),
          float((double(m[3]) * m[7] - double(m[4]) * m[6]) / det),
          float((double(m[1]) * m[6] - double(m[0]) * m[7]) / det),
          float((double(m[0]) * m[4] - double(m[1]) * m[3]) / det)};
  return true;
}

// The panel's own tone curves, learned: what each seen level must decode to
// for the matrix to give the meant colour, as a factor on the starting
// curve, then the matrix fitted again.
Candidate RefineCurves(std::span<const ColorPair> pairs, const Candidate& start) {
  Candidate c = start;
  const Curve& srgb = Curves()[0];
  for (int round = 0; round < 4; ++round) {
    Matrix inverse;
    if (!Invert(c.matrix, &inverse)) break;
    Bands factor[3];
    for (const ColorPair& p : pairs) {
      const float m[3] = {srgb[RedOf(p.meant)], srgb[GreenOf(p.meant)], srgb[BlueOf(p.meant)]};
      for (int ch = 0; ch < 3; ++ch) {
        // Runs the meant colour backwards through the matrix, giving the linear value that this
        // channel's curve should have produced for the seen level.
        const double wanted = inverse[3 * ch] * m[0] + inverse[3 * ch + 1] * m[1] + inverse[3 * ch + 2] * m[2];
        const int level = Channel(p.seen, ch);
        // Factors refer to the starting curve in each round, not to the last refined one, so they
        // do not pile up from round to round.
        const double base = Curves()[start.curve[ch]][level];
        // Close to black the division would magnify tiny errors. On the sRGB curve levels 0 to 3
        // are skipped, and they take the factor of the nearest band with data.
        if (base > 1e-3) factor[ch].Add(level, wanted / base);
      }
    }
    Candidate next = c;
    for (int ch = 0; ch < 3; ++ch) {
      const auto knots = factor[ch].Knots();
      for (int level = 0; level < 256; ++level) {
        next.decode[ch][level] =
            static_cast<float>(Curves()[start.curve[ch]][level] * Interpolate(knots, level, 1.0));
      }
    }
    Evaluate(pairs, &next);
    // Stops at the first round that brings no gain, so the result is never worse than the start.
    if (next.maxError >= c.maxError) break;
    c = next;
  }
  return c;
}

}  // namespace

void DisplayColorModel::Reset() { *this = DisplayColorModel(); }

bool DisplayColorModel::Learn(std::span<const ColorPair> pairs, int tolerance) {
  std::set<Color> distinct;
  bool same = true;
  for (const ColorPair& p : pairs) {
    // The top byte is masked off here and in the comparison below. Counting distinct meant colours
    // means that repeating a pair does not help to reach the minimum.
    distinct.insert(p.meant & 0xFFFFFF);
    same = same && (p.seen & 0xFFFFFF) == (p.meant & 0xFFFFFF);
  }
  if (static_cast<int>(distinct.size()) < kMinimumColors) return false;
  // Nothing is distorted, so the model returns to its default state and no curve is fitted.
  if (same) {
    Reset();
    return true;
  }

  // One curve for all channels first (most panels have one), then each
  // channel's own, a few rounds; then the panel's own curves from there.
  Candidate best;
  for (int k = 0; k < kCurveCandidates; ++k) {
    Candidate c = FromCurves(pairs, {k, k, k});
    // The strict comparison lets the earlier candidate win a tie, so the sRGB curve is preferred
    // to an equally good power law.
    if (c.maxError < best.maxError) best = c;
  }
  for (int round = 0; round < 2; ++round) {
    for (int ch = 0; ch < 3; ++ch) {
      for (int k = 0; k < kCurveCandidates; ++k) {
        // Starts from the best curves so far, so a gain in one channel is already in use when the
        // next is tried. The two rounds cost 2 * 3 * 77 = 462 fits.
        std::array<int, 3> curve = best.curve;
        curve[ch] = k;
        Candidate c = FromCurves(pairs, curve);
        if (c.maxError < best.maxError) best = c;
      }
    }
  }
  // Still at the starting value: no candidate could be fitted.
  if (best.maxError >= (1 << 20)) return false;
  if (best.maxError > 0) best = RefineCurves(pairs, best);

  DisplayColorModel learned;
  learned.identity_ = false;
  learned.decode_ = best.decode;
  learned.matrix_ = best.matrix;
  learned.correct_ = best.correct;
  learned.maxError_ = best.maxError;
  // The tolerance is tested on a separate object, so a rejected attempt leaves the earlier model
  // working.
  if (learned.maxError_ > tolerance) return false;
  *this = learned;
  return true;
}

Color DisplayColorModel::ToPage(Color seen) const {
  if (identity_) return seen & 0xFFFFFF;
  const float r = decode_[0][RedOf(seen)];
  const float g = decode_[1][GreenOf(seen)];
  const float b = decode_[2][BlueOf(seen)];
  const Matrix& m = matrix_;
  return MakeColor(correct_[0][Encode(m[0] * r + m[1] * g + m[2] * b)],
                   correct_[1][Encode(m[3] * r + m[4] * g + m[5] * b)],
                   correct_[2][Encode(m[6] * r + m[7] * g + m[8] * b)]);
}

void DisplayColorModel::Apply(CxImage& picture) const {
  // Pictures of other depths are left as they are, without any error.
  if (identity_ || !picture.IsValid() || picture.BitsPerPixel() != 24) return;
  // Screens are mostly flat areas: the last colour is usually the next.
  Color lastSeen = 0, lastPage = ToPage(0);
  for (std::int32_t y = 0; y < picture.Height(); ++y) {
    std::uint8_t* row = picture.RowFromTop(y);
    for (std::int32_t x = 0; x < picture.Width(); ++x) {
      std::uint8_t* px = row + 3 * x;  // blue, green, red
      const Color seen = MakeColor(px[2], px[1], px[0]);
      // The remembered pair starts with black already converted, so the first pixel can be
      // compared like the others.
      if (seen != lastSeen) {
        lastSeen = seen;
        lastPage = ToPage(seen);
      }
      px[0] = BlueOf(lastPage);
      px[1] = GreenOf(lastPage);
      px[2] = RedOf(lastPage);
    }
  }
}
