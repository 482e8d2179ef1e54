/*
 * Holds the board as a grid whose row 0 is the top, and plays a move from legality check to score.
 * A move lifts a piece with everything above it onto another column, then groups of five or more
 * touching pieces of one kind clear, and the rest falls until nothing moves. New pieces then
 * arrive and the clearing runs again. Random choices come from one seeded generator, so the number
 * and order of draws decide how a seed plays out.
 */
#include "game/rules.h"

namespace quarro {

namespace {

// Plain, mark A, mark B codes per kind, as the board reader writes them.
constexpr char kCodes[kKinds][3] = {
    {'0', 'u', 'k'}, {'1', 'r', 'b'}, {'2', 'q', 'n'}, {'3', 't', 'l'},
    {'4', 's', '7'}, {'5', 'j', 'h'}, {'6', '6', '6'},
};

constexpr int kStartMinHeight = 2;
constexpr int kStartMaxHeight = 5;

}  // namespace

char PieceCode(Piece p) {
  if (p.kind < 0 || p.kind >= kKinds) return '.';
  return kCodes[p.kind][static_cast<int>(p.mark)];
}

// Unknown codes, '.' included, give the empty piece.
Piece PieceFromCode(char code) {
  for (int k = 0; k < kKinds; ++k) {
    for (int m = 0; m < 3; ++m) {
      if (kCodes[k][m] == code) {
        // Kind 6 has no marked form; its three slots all hold the plain code.
        return Piece{static_cast<std::int8_t>(k), k == kSpecialKind ? Mark::None : Mark(m)};
      }
    }
  }
  return Piece{};
}

std::uint64_t Random::Next() {
  // SplitMix64: tiny, and identical on every compiler and library.
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// A non-positive n returns 0 without drawing, so the generator's state stays put.
int Random::Below(int n) { return n <= 0 ? 0 : static_cast<int>(Next() % std::uint64_t(n)); }

// An unknown name returns false and leaves *out as it was.
bool ParseArrivalRule(const std::string& name, ArrivalRule* out) {
  if (name == "reference") {
    *out = ArrivalRule::Reference;
  } else if (name == "outer") {
    *out = ArrivalRule::Outer;
  } else {
    return false;
  }
  return true;
}

std::string ArrivalRuleName(ArrivalRule rule) {
  return rule == ArrivalRule::Outer ? "outer" : "reference";
}

// Columns are filled from the bottom up with 2 to 5 pieces. Clearing can leave them shorter.
Game::Game(std::uint64_t seed, ArrivalRule rule) : rng_(seed), rule_(rule) {
  for (int c = 0; c < kColumns; ++c) {
    const int h = kStartMinHeight + rng_.Below(kStartMaxHeight - kStartMinHeight + 1);
    for (int i = 0; i < h; ++i) cells_[kRows - 1 - i][c] = RandomPiece();
  }
  // The opening board holds no ready-made group; clearing them is free.
  Resolve();
  // Resolve counts special groups as it clears; the opening ones must not count, just as their
  // points are dropped.
  specialGroups_ = 0;
}

Game Game::Empty() {
  Game g;
  g.arrivals_ = false;
  return g;
}

Game Game::Short(std::uint64_t seed, ArrivalRule rule) {
  Game g(seed, rule);
  g.extraArrivals_ = 8;
  return g;
}

Piece Game::RandomPiece() {
  Piece p;
  // The special kind is rare: one piece in forty.
  if (rng_.Below(40) == 0) {
    p.kind = kSpecialKind;
    return p;
  }
  // Draws kinds 0 to 5 only. Each mark has one chance in eight, and the other six leave the piece
  // unmarked.
  p.kind = static_cast<std::int8_t>(rng_.Below(6));
  const int m = rng_.Below(8);
  p.mark = m == 0 ? Mark::A : (m == 1 ? Mark::B : Mark::None);
  return p;
}

int Game::ColumnHeight(int col) const {
  int n = 0;
  for (int r = 0; r < kRows; ++r) n += !cells_[r][col].Empty();
  return n;
}

int Game::CountAbove(int col, int row) const {
  int n = 0;
  for (int r = row - 1; r >= 0; --r) n += !cells_[r][col].Empty();
  return n;
}

// Gives the row above the topmost piece: the bottom row for an empty column, -1 for a full one.
int Game::LandingRow(int col) const {
  for (int r = 0; r < kRows; ++r) {
    if (!cells_[r][col].Empty()) return r - 1;
  }
  return kRows - 1;
}

bool Game::CanMove(int fromCol, int fromRow, int toCol) const {
  if (over_) return false;
  if (fromCol < 0 || fromCol >= kColumns || fromRow < 0 || fromRow >= kRows) return false;
  if (toCol < 0 || toCol >= kColumns || toCol == fromCol) return false;
  if (cells_[fromRow][fromCol].Empty()) return false;
  // The whole lifted stack must fit: 7 pieces in the target and 2 above the grabbed one make 7 + 2
  // + 1 = 10, which just fits.
  return ColumnHeight(toCol) + CountAbove(fromCol, fromRow) + 1 <= kRows;
}

bool Game::HasLegalMove() const {
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      for (int k = 0; k < kColumns; ++k) {
        if (CanMove(c, r, k)) return true;
      }
    }
  }
  return false;
}

MoveOutcome Game::Move(int fromPos, int toPos) {
  if (fromPos < 0 || fromPos >= kColumns * kRows || toPos < 0 || toPos >= kColumns * kRows) {
    return {};
  }
  // Positions count row by row: 34 is column 4, row 3. Only the column of toPos matters, since the
  // stack drops onto whatever is there.
  return Move(fromPos % kColumns, fromPos / kColumns, toPos % kColumns);
}

MoveOutcome Game::Move(int fromCol, int fromRow, int toCol) {
  MoveOutcome out;
  if (!CanMove(fromCol, fromRow, toCol)) return out;
  out.legal = true;
  const int landing = LandingRow(toCol);
  int placed = 0;
  // Goes upward from the grabbed piece, so it lands first and the stack keeps its order.
  for (int r = fromRow; r >= 0; --r) {
    if (cells_[r][fromCol].Empty()) continue;
    cells_[landing - placed][toCol] = cells_[r][fromCol];
    cells_[r][fromCol] = Piece{};
    ++placed;
  }
  // Resolve scans before it settles, so hanging pieces must fall first or groups would be counted
  // in the wrong places.
  SettleAll();
  int cleared = 0;
  out.points = Resolve(&cleared);
  out.cleared = cleared;
  ++moves_;
  if (arrivals_) {
    // Only the move's own clears affect how many pieces arrive; groups completed by arrivals still
    // add to points and cleared.
    const bool fitted = Arrive(ArrivalsAfterMove(cleared), &out.arrived);
    int more = 0;
    out.points += Resolve(&more);
    out.cleared += more;
    if (!fitted || !HasLegalMove()) over_ = true;
  }
  score_ += out.points;
  return out;
}

int Game::ArrivalsAfterMove(int clearedByMove) const {
  // One piece per move, one more every 25 moves, and one more after a move
  // that clears nothing: a good player lasts about a hundred moves.
  if (rule_ == ArrivalRule::Outer) return 2 + moves_ / 25 + extraArrivals_;
  // moves_ already includes the current move, so the 25th move, if it clears nothing, brings 1 + 1
  // + 1 = 3 pieces before the extras.
  int n = 1 + moves_ / 25;
  if (clearedByMove == 0) n += 1;
  return n + extraArrivals_;
}

int Game::ArrivalColumn() {
  if (rule_ == ArrivalRule::Reference) return rng_.Below(kColumns);
  static constexpr int kWeights[kColumns] = {4, 3, 2, 1, 1, 1, 1, 2, 3, 4};
  // 22 is the sum of the weights and must follow them, or the walk below could run off the table.
  // A draw of 8 becomes 4, then 1, and stops at column 2.
  int r = rng_.Below(22);
  int col = 0;
  while (r >= kWeights[col]) r -= kWeights[col++];
  return col;
}

bool Game::Arrive(int count, int* arrived) {
  for (int i = 0; i < count; ++i) {
    // A piece that meets a full column bounces once; the second full column
    // overflows and ends the game.
    int col = ArrivalColumn();
    if (LandingRow(col) < 0) col = ArrivalColumn();
    const int row = LandingRow(col);
    // Pieces already placed stay on the board and in *arrived.
    if (row < 0) return false;
    cells_[row][col] = RandomPiece();
    ++*arrived;
  }
  return true;
}

// Flood fill over the four side neighbours; diagonals don't connect. Marks don't split a group,
// but one marked piece sets *doubled. Nothing here resets it, so the caller passes it in as false.
int Game::CountGroup(int col, int row, int kind, bool* doubled,
                     std::array<std::array<bool, kColumns>, kRows>* seen) const {
  if (col < 0 || col >= kColumns || row < 0 || row >= kRows) return 0;
  if ((*seen)[row][col] || cells_[row][col].kind != kind) return 0;
  (*seen)[row][col] = true;
  if (cells_[row][col].mark != Mark::None) *doubled = true;
  return 1 + CountGroup(col - 1, row, kind, doubled, seen) +
         CountGroup(col, row - 1, kind, doubled, seen) +
         CountGroup(col + 1, row, kind, doubled, seen) +
         CountGroup(col, row + 1, kind, doubled, seen);
}

void Game::RemoveGroup(int col, int row, int kind) {
  if (col < 0 || col >= kColumns || row < 0 || row >= kRows) return;
  if (cells_[row][col].kind != kind) return;
  // Emptied before the recursion, because the changed kind is what stops neighbours from coming
  // back here.
  cells_[row][col] = Piece{};
  RemoveGroup(col - 1, row, kind);
  RemoveGroup(col, row - 1, kind);
  RemoveGroup(col + 1, row, kind);
  RemoveGroup(col, row + 1, kind);
}

// Packs each column downward in order, with write as the lowest free row. The result tells Resolve
// whether new neighbours may have formed.
bool Game::SettleAll() {
  bool moved = false;
  for (int c = 0; c < kColumns; ++c) {
    int write = kRows - 1;
    for (int r = kRows - 1; r >= 0; --r) {
      if (cells_[r][c].Empty()) continue;
      if (write != r) {
        cells_[write][c] = cells_[r][c];
        cells_[r][c] = Piece{};
        moved = true;
      }
      --write;
    }
  }
  return moved;
}

// Returns the points; *cleared, if given, is overwritten with the number of pieces removed.
int Game::Resolve(int* cleared) {
  int points = 0;
  int gone = 0;
  for (;;) {
    // Scanned as the engine scans: row by row from the top, a group leaves
    // the board as soon as it is counted.
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kColumns; ++c) {
        const Piece p = cells_[r][c];
        if (!p.Plain()) continue;
        std::array<std::array<bool, kColumns>, kRows> seen{};
        bool doubled = false;
        const int n = CountGroup(c, r, p.kind, &doubled, &seen);
        if (n < 5) continue;
        // Six pieces with a marked one score 12; five unmarked special pieces score 5 + 500.
        points += doubled ? 2 * n : n;
        if (p.kind == kSpecialKind) {
          points += 500;
          ++specialGroups_;
        }
        gone += n;
        RemoveGroup(c, r, p.kind);
      }
    }
    // Pieces fall only after a full scan, so groups later in that scan are counted with the holes
    // still open. When nothing falls, no new group can have formed.
    if (!SettleAll()) break;
  }
  if (cleared) *cleared = gone;
  return points;
}

bool Game::AnyColumnFull() const {
  for (int c = 0; c < kColumns; ++c) {
    // Pieces rest on the bottom, so one in the top row means a full column.
    if (!cells_[0][c].Empty()) return true;
  }
  return false;
}

bool Game::SecondMarkerShown() const {
  for (const auto& row : cells_) {
    for (const Piece& p : row) {
      if (p.kind == kSpecialKind) return true;
    }
  }
  return false;
}

std::string Game::BoardText() const {
  std::string text(kBoardTextLength, '.');
  for (int r = 0; r < kRows; ++r) {
    // Same order as the positions Move takes, so an index into the text is also a board position.
    for (int c = 0; c < kColumns; ++c) text[r * kColumns + c] = PieceCode(cells_[r][c]);
  }
  if (SecondMarkerShown()) text[kSecondMarkerItem] = 'X';
  if (AnyColumnFull()) text[kWarningItem] = 'X';
  return text;
}

}  // namespace quarro
