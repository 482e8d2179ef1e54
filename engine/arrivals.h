// How new pieces arrive after a move, as the assistant has seen it: learned
// from the board a move was played on, the move, and the next board that
// stands. It starts from a plain guess (a piece or two a move, any column, any
// kind) and needs nothing but board texts.
#pragma once

#include <cstdint>

#include "engine/board.h"

// What a search samples from: fixed arrays, copied whole when a search starts.
struct ArrivalTable {
  static constexpr int kBuckets = 40;  // by the move's number, five moves each
  static constexpr int kMaxCount = 15;
  static constexpr int kKinds = 6;  // the ordinary kinds; kind 6 is never sampled
  // Cumulative shares: count[b][cleared][n] is the chance of at most n pieces.
  float count[kBuckets][2][kMaxCount + 1];
  float column[kBoardSize];
  float kind[kKinds];
  float marked;  // share of the ordinary pieces that carry a mark

  static int Bucket(int moveNumber);
  // The number of pieces, column and kind at the quantile u in [0, 1).
  int CountAt(int moveNumber, bool cleared, float u) const;
  int ColumnAt(float u) const;
  int KindAt(float u) const;
  double MeanCount(int moveNumber, bool cleared) const;
};

class ArrivalModel {
 public:
  ArrivalModel() { Reset(); }
  void Reset();

  // before: the board the move from -> to (board positions) was played on;
  // after: the next board that stood; moveNumber: moves played in the game
  // before this one. False, and nothing learned, when after is not before
  // with the move played and pieces added on top (the arrivals cleared a
  // group, or the boards are not consecutive).
  bool Observe(const BoardText& before, int from, int to, const BoardText& after, int moveNumber);

  int Observations() const { return observations_; }
  // The learned shares, with the prior where little was seen.
  ArrivalTable Table() const;

 private:
  int observations_ = 0;
  std::uint32_t counts_[ArrivalTable::kBuckets][2][ArrivalTable::kMaxCount + 1];
  std::uint32_t columns_[kBoardSize];
  std::uint32_t kinds_[ArrivalTable::kKinds];
  std::uint32_t marked_ = 0;
  std::uint32_t chicks_ = 0;
};

// Kept with the session's statistics by the play cycle (window thread only);
// a search reads the table copied when it started.
extern ArrivalModel LearnedArrivals;
