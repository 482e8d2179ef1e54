// The move engine: a one-ply search over every stack move, run on one
// detached background thread at a time.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

#include "engine/board.h"

struct SearchResultPair {
  std::atomic<std::int32_t> from{-1};
  std::atomic<std::int32_t> to{-1};
};

// Shared with the search thread without locks. The thread stores to, then
// from, then clears SearchRunning with release; whoever reads SearchResult
// first loads SearchRunning with acquire and sees it clear.
extern std::atomic<std::uint8_t> SearchRunning;
extern std::atomic<std::uint8_t> SearchAbort;
extern SearchResultPair SearchResult;
// Wall time of the last finished search thread in microseconds, stored
// before SearchRunning clears.
extern std::atomic<std::uint32_t> LastSearchMicros;

// Occupancy ("X"/".") of the 100 cells when the last search started; empty
// when the next board must count as new. Main window thread only.
extern std::string PreviousMask;
// Occupancy of the board text Think was last given.
extern std::string CurrentMask;
// Depth of the running Search call, -1 outside a search. Search thread only.
extern std::int32_t SearchDepth;
// Moves played so far in the game on the board, as the play cycle counts
// them; the sampled search reads it. Main window thread only.
extern std::int32_t GameMoveNumber;
// Starts the search thread; false when no thread could be made. Tests put a
// failing one here.
extern bool (*StartSearchThread)(void (*body)());

enum class SearchPass { kStrict, kRelaxed };

// Stateless: all search state is process-wide, so there is one search at a
// time whatever the number of Engine objects. The internal operations are
// public so that tests can drive them one by one.
class Engine {
 public:
  // Main window thread only. Returns a status request, the finished result for
  // this board, or nothing while a search runs.
  MoveList Think(const BoardText& text);

  // The play cycle has just played a drag this engine gave. The next board
  // then counts as new even when it differs by one emptied cell (a marked
  // piece that completed a group can leave exactly that), so the move just
  // played is never handed out again for a board it was not computed for.
  static void MovePlayed();

  // Decodes cells 0..99 into layer 0 and keeps the text (status 111 is read by
  // the search).
  static void LoadBoard(const BoardText& text);
  struct Move {
    int from;
    int to;
  };
  static Move FindBestMove();
  static int Search(SearchPass pass);
  static int Evaluate(int L, SearchPass pass);
  static int CountGroup(int x, int y, char kind, int L, std::uint8_t& doubled);
  static void RemoveGroup(int x, int y, char kind, int L);
  static bool SettleColumn(int x, int L);
  static bool SettleAll(int L);
  static void CopyLayer(int d);
  static int CountAbove(int x, int y, int L);
  static int CountColumn(int k, int L);
  static int CountTopRow(int L);
  static int LandingRow(int k, int L);
  static void MoveStack(int L, int x, int y, int k, int h);
};

// The end of the search thread: stores m (to first, then from; no move if an
// abort was asked for meanwhile), then clears SearchRunning.
void PublishSearchResult(Engine::Move m);

// Puts the engine back as at program start: no previous board, no result, an
// empty work board. Refuses (returns false) while a search is running, since
// the thread still reads that state.
bool ResetSearchState();

// Polls SearchRunning until it clears or limit passes; true when it cleared.
bool WaitForSearch(std::chrono::milliseconds limit);

// ThinkSpeed and HighScoreMode as the running search sees them: as they stood
// when Think started it, or the globals when called on another thread.
std::int32_t ActiveThinkSpeed();
bool ActiveHighScoreMode();
// The move number and the learned arrivals, likewise.
std::int32_t ActiveMoveNumber();
const struct ArrivalTable& ActiveArrivals();

// Milliseconds from a monotonic clock, wrapping at 32 bits; compare two ticks
// by their unsigned difference only.
std::uint32_t EngineTick();
