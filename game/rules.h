// The reference game's rules: a 10 x 10 board of animal pieces under gravity.
//
// A move lifts a piece with everything stacked on it and drops the stack on
// another column. Groups of five or more 4-connected pieces of one kind clear
// when they hold a plain piece; marked pieces double the group's points. New
// pieces keep arriving, so every game ends by itself: a column overflows, or
// no move is left. Everything is deterministic from the seed.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace quarro {

constexpr int kColumns = 10;
constexpr int kRows = 10;
constexpr int kKinds = 7;
constexpr int kSpecialKind = 6;
constexpr int kBoardTextLength = 114;
// Status positions of the board text that the board screen can show.
constexpr int kSecondMarkerItem = 110;
constexpr int kWarningItem = 111;

enum class Mark : std::uint8_t { None, A, B };

struct Piece {
  std::int8_t kind = -1;  // -1 = empty cell
  Mark mark = Mark::None;
  bool Empty() const { return kind < 0; }
  // Marked pieces double a group's points but cannot start a group.
  bool Plain() const { return kind >= 0 && mark == Mark::None; }
  friend bool operator==(const Piece&, const Piece&) = default;
};

// The code the board reader writes for a piece; '.' for an empty cell.
char PieceCode(Piece p);
// The inverse for the codes the reader writes; anything else is empty.
Piece PieceFromCode(char code);

// Small, portable generator: the same seed gives the same game everywhere.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next();
  // Uniform in [0, n) for n > 0.
  int Below(int n);

 private:
  std::uint64_t state_;
};

// Where and how many new pieces arrive after a move. The reference rule is
// the game's own; the other one is there to show that an assistant learns
// the rule it plays against rather than assuming this one.
enum class ArrivalRule : std::uint8_t {
  Reference,
  // Two pieces a move (one more every 25 moves, cleared or not), falling
  // more often on the outer columns: 4, 3, 2, 1, 1, 1, 1, 2, 3, 4 in 22.
  Outer,
};

// "reference" or "outer"; false for anything else.
bool ParseArrivalRule(const std::string& name, ArrivalRule* out);
std::string ArrivalRuleName(ArrivalRule rule);

struct MoveOutcome {
  bool legal = false;
  int points = 0;   // cleared by the move and by the arrivals after it
  int cleared = 0;  // pieces cleared
  int arrived = 0;  // new pieces dropped in after the move
};

class Game {
 public:
  explicit Game(std::uint64_t seed, ArrivalRule rule = ArrivalRule::Reference);
  // An empty board that never receives new pieces, for setting up positions.
  static Game Empty();
  // The same opening as Game(seed), but a handful of pieces arrives after
  // every move, so the game is over within about ten moves: end-to-end runs
  // that need game ends without playing for minutes.
  static Game Short(std::uint64_t seed, ArrivalRule rule = ArrivalRule::Reference);

  Piece At(int col, int row) const { return cells_[row][col]; }
  void Set(int col, int row, Piece p) { cells_[row][col] = p; }

  int ColumnHeight(int col) const;
  // Pieces above (col, row) in its column.
  int CountAbove(int col, int row) const;
  // The row where a piece dropped on column col comes to rest; -1 when full.
  int LandingRow(int col) const;

  bool CanMove(int fromCol, int fromRow, int toCol) const;
  bool HasLegalMove() const;
  // Board-text positions as the engine hands them out: from is the picked
  // cell, to any cell of the target column.
  MoveOutcome Move(int fromPos, int toPos);
  MoveOutcome Move(int fromCol, int fromRow, int toCol);

  // Clears every group that qualifies, lets the rest fall, and repeats until
  // nothing falls; returns the points. Sets cleared when given.
  int Resolve(int* cleared = nullptr);

  bool Over() const { return over_; }
  int Score() const { return score_; }
  int Tokens() const { return score_ / 10; }
  int MovesPlayed() const { return moves_; }
  // Groups of the special kind cleared in this game, each worth its bonus.
  int SpecialGroups() const { return specialGroups_; }
  ArrivalRule Arrivals() const { return rule_; }

  bool AnyColumnFull() const;
  // The bonus lamp is lit while a special piece is on the board.
  bool SecondMarkerShown() const;
  // Cells as the reader writes them, then the status items the board screen
  // shows: 110 for the bonus lamp, 111 for the warning lamp.
  std::string BoardText() const;

 private:
  Game() : rng_(0) {}
  Piece RandomPiece();
  // Drops count new pieces on random columns; false when one overflowed.
  bool Arrive(int count, int* arrived);
  int ArrivalsAfterMove(int clearedByMove) const;
  int ArrivalColumn();
  int CountGroup(int col, int row, int kind, bool* doubled,
                 std::array<std::array<bool, kColumns>, kRows>* seen) const;
  void RemoveGroup(int col, int row, int kind);
  bool SettleAll();

  std::array<std::array<Piece, kColumns>, kRows> cells_{};
  Random rng_;
  int score_ = 0;
  int moves_ = 0;
  int specialGroups_ = 0;
  bool over_ = false;
  bool arrivals_ = true;
  int extraArrivals_ = 0;
  ArrivalRule rule_ = ArrivalRule::Reference;
};

}  // namespace quarro
