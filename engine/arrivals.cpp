/*
 * Tallies how many pieces arrive after a move, in which columns and of which kinds, and turns the
 * tallies into shares that can be sampled. Observe replays the move on the earlier board and
 * counts what the next board adds on top. Table mixes those counts with small starting weights and
 * stores running sums, which the ArrivalTable lookups search with u.
 */
#include "engine/arrivals.h"

#include <algorithm>
#include <cstring>

#include "engine/position.h"

ArrivalModel LearnedArrivals;

namespace {

using namespace position;

// Nearer buckets are pooled until this many moves were seen: enough to say
// how many pieces come, few enough to follow a count that grows in a game.
constexpr std::uint32_t kEnoughMoves = 12;

// Picks the first index whose running sum exceeds u. With sums 0, 0.5, 1, a u of 0.2 gives 1 and
// 0.5 gives 2; index 0, having no weight, is not drawn even at u = 0.
template <int n>
int AtQuantile(const float (&cumulative)[n], float u) {
  for (int i = 0; i < n - 1; ++i) {
    if (u < cumulative[i]) return i;
  }
  return n - 1;
}

template <int n>
void Cumulate(const double (&weights)[n], float (&out)[n]) {
  double total = 0;
  for (double w : weights) total += w;
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    sum += weights[i];
    out[i] = static_cast<float>(sum / total);
  }
  // Rounding could leave the last sum just under 1, so it is set outright.
  out[n - 1] = 1.0f;
}

}  // namespace

int ArrivalTable::Bucket(int moveNumber) { return std::clamp(moveNumber / 5, 0, kBuckets - 1); }

int ArrivalTable::CountAt(int moveNumber, bool cleared, float u) const {
  return AtQuantile(count[Bucket(moveNumber)][cleared ? 1 : 0], u);
}

int ArrivalTable::ColumnAt(float u) const { return AtQuantile(column, u); }

int ArrivalTable::KindAt(float u) const { return AtQuantile(kind, u); }

double ArrivalTable::MeanCount(int moveNumber, bool cleared) const {
  const float(&c)[kMaxCount + 1] = count[Bucket(moveNumber)][cleared ? 1 : 0];
  double mean = 0;
  // Neighbouring sums differ by the chance of exactly n pieces: 0, 0.5, 1 gives 1 * 0.5 + 2 * 0.5
  // = 1.5.
  for (int n = 0; n <= kMaxCount; ++n) mean += n * (c[n] - (n > 0 ? c[n - 1] : 0.0f));
  return mean;
}

void ArrivalModel::Reset() {
  observations_ = 0;
  std::memset(counts_, 0, sizeof counts_);
  std::memset(columns_, 0, sizeof columns_);
  std::memset(kinds_, 0, sizeof kinds_);
  marked_ = 0;
  chicks_ = 0;
}

bool ArrivalModel::Observe(const BoardText& before, int from, int to, const BoardText& after,
                           int moveNumber) {
  Position p, next;
  if (from < 0 || from >= kCellCount || to < 0 || to >= kCellCount) return false;
  if (!LoadText(before, p) || !LoadText(after, next)) return false;
  const int x = from % N, y = from / N, k = to % N;
  if (p.kind[from] == kEmpty || !Fits(p, x, y, k)) return false;
  Play(p, x, y, k);
  int groups = 0;
  const bool cleared = Resolve(p, false, &groups) > 0;

  int added[N] = {};
  int total = 0;
  for (int c = 0; c < N; ++c) {
    if (next.height[c] < p.height[c]) return false;
    // Row 0 is the top, so a column of height 3 fills rows 7 to 9. If it stands at 5 afterwards,
    // those rows must be unchanged and rows 5 and 6 hold the arrivals.
    for (int r = N - 1; r >= N - p.height[c]; --r) {
      const int pos = r * N + c;
      if (next.kind[pos] != p.kind[pos] || next.attr[pos] != p.attr[pos]) return false;
    }
    added[c] = next.height[c] - p.height[c];
    total += added[c];
  }
  // Tallies change only from here on, once every column has passed, so a rejected pair leaves no
  // partial count.
  ++observations_;
  ++counts_[ArrivalTable::Bucket(moveNumber)][cleared ? 1 : 0]
           [std::min(total, ArrivalTable::kMaxCount)];
  for (int c = 0; c < N; ++c) {
    columns_[c] += static_cast<std::uint32_t>(added[c]);
    for (int r = N - next.height[c]; r < N - p.height[c]; ++r) {
      const int pos = r * N + c;
      // Counts toward the move's total and its column, but stays out of the kind and mark shares.
      if (next.kind[pos] == kChick) {
        ++chicks_;
        continue;
      }
      if (next.kind[pos] < 0 || next.kind[pos] >= ArrivalTable::kKinds) continue;
      ++kinds_[next.kind[pos]];
      if (next.attr[pos] & kDouble) ++marked_;
    }
  }
  return true;
}

ArrivalTable ArrivalModel::Table() const {
  ArrivalTable t{};
  for (int b = 0; b < ArrivalTable::kBuckets; ++b) {
    for (int cleared = 0; cleared < 2; ++cleared) {
      // The plain guess: one piece or two, as much as one move seen.
      double weights[ArrivalTable::kMaxCount + 1] = {0, 0.5, 0.5};
      std::uint32_t seen = 0;
      for (int d = 0; d < ArrivalTable::kBuckets && seen < kEnoughMoves; ++d) {
        for (int at : {b - d, b + d}) {
          if (at < 0 || at >= ArrivalTable::kBuckets || (d == 0 && at != b - d)) continue;
          for (int n = 0; n <= ArrivalTable::kMaxCount; ++n) {
            weights[n] += counts_[at][cleared][n];
            seen += counts_[at][cleared][n];
          }
        }
      }
      Cumulate(weights, t.count[b][cleared]);
    }
  }
  double columns[kBoardSize], kinds[ArrivalTable::kKinds];
  std::uint32_t ordinary = 0;
  // Two imaginary pieces per column keep unseen columns possible: each starts at 2/20, and ten
  // pieces in one column make it 12/30.
  for (int c = 0; c < kBoardSize; ++c) columns[c] = 2.0 + columns_[c];
  for (int k = 0; k < ArrivalTable::kKinds; ++k) {
    kinds[k] = 2.0 + kinds_[k];
    ordinary += kinds_[k];
  }
  Cumulate(columns, t.column);
  Cumulate(kinds, t.kind);
  // Starts at 1/2; eight ordinary pieces without a mark bring it to 1/10.
  t.marked = static_cast<float>((1.0 + marked_) / (2.0 + ordinary));
  return t;
}
