#include "engine/engine.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "engine/arrivals.h"
#include "engine/lookahead.h"
#include "engine/sampled.h"
#include "engine/search_thread.h"
#include "settings/settings.h"

std::atomic<std::uint8_t> SearchRunning{0};
std::atomic<std::uint8_t> SearchAbort{0};
SearchResultPair SearchResult;
std::atomic<std::uint32_t> LastSearchMicros{0};
std::string PreviousMask;
std::string CurrentMask;
bool (*StartSearchThread)(void (*body)()) = StartDetachedThread;
std::int32_t SearchDepth = -1;
std::int32_t GameMoveNumber = 0;

namespace {

// The text the board in layer 0 was loaded from, short texts padded with ".".
// Written only while no search runs; the search reads status 111 from it.
char EngineBoardText[kBoardTextLength];

std::uint32_t SearchStartTime = 0;
int SourceX = -1, SourceY = -1, TargetX = -1, TargetY = -1;

// A cell is visited when its entry equals the map's current stamp, so each
// outermost fill starts from a cleared map without clearing it.
using VisitedMap = std::uint32_t[kBoardSize][kBoardSize];
VisitedMap CountVisited;
std::uint32_t CountStamp = 0;
std::int32_t CountDepth = -1;
std::int32_t GroupCount = 0;
VisitedMap RemoveVisited;
std::uint32_t RemoveStamp = 0;
std::int32_t RemoveDepth = -1;

void NextStamp(std::uint32_t& stamp, VisitedMap& map) {
  if (++stamp == 0) {
    std::memset(map, 0, sizeof map);
    stamp = 1;
  }
}

const Animal kEmptyCell;

bool InGrid(int x, int y) { return x >= 0 && x < kBoardSize && y >= 0 && y < kBoardSize; }
bool ValidLayer(int L) { return L >= 0 && L < kLayerCount; }

// The settings the search reads, as they stood when Think started it: the
// options dialog may reload the globals on the window thread meanwhile.
struct SearchSettings {
  std::int32_t thinkSpeed = 3;
  bool highScoreMode = false;
  std::int32_t lookAhead = 0;  // 0 one ply, 1 the look-ahead, 2 the sampled search
  std::int32_t moveNumber = 0;
  ArrivalTable arrivals{};
};
SearchSettings StartedSettings;  // written only while no search runs
thread_local const SearchSettings* ThreadSettings = nullptr;

bool AbortRequested() { return SearchAbort.load(std::memory_order_relaxed) != 0; }

void ClearOutputs() { SourceX = SourceY = TargetX = TargetY = -1; }

// Budget in ms; a zero or negative setting leaves no time for the strict pass.
bool StrictPassOutOfTime() {
  const std::int64_t budget = static_cast<std::int64_t>(ActiveThinkSpeed()) * 1000;
  const std::uint32_t elapsed = EngineTick() - SearchStartTime;
  return budget <= 0 || static_cast<std::int64_t>(elapsed) >= budget;
}

void SearchThreadBody() {
  const auto start = std::chrono::steady_clock::now();
  const SearchSettings settings = StartedSettings;
  ThreadSettings = &settings;
  const Engine::Move m = settings.lookAhead == 2   ? SampledBestMove()
                         : settings.lookAhead == 1 ? LookAheadBestMove()
                                                   : Engine::FindBestMove();
  ThreadSettings = nullptr;
  const auto took = std::chrono::steady_clock::now() - start;
  LastSearchMicros.store(static_cast<std::uint32_t>(
                             std::chrono::duration_cast<std::chrono::microseconds>(took).count()),
                         std::memory_order_relaxed);
  PublishSearchResult(m);
}

}  // namespace

// Direct calls on the window thread (tools, tests) read the globals.
std::int32_t ActiveThinkSpeed() { return ThreadSettings ? ThreadSettings->thinkSpeed : ThinkSpeed; }
bool ActiveHighScoreMode() {
  return ThreadSettings ? ThreadSettings->highScoreMode : HighScoreMode;
}
std::int32_t ActiveMoveNumber() {
  return ThreadSettings ? ThreadSettings->moveNumber : GameMoveNumber;
}
const ArrivalTable& ActiveArrivals() {
  if (ThreadSettings) return ThreadSettings->arrivals;
  static ArrivalTable direct;
  direct = LearnedArrivals.Table();
  return direct;
}

void PublishSearchResult(Engine::Move m) {
  // An abort that comes after the search's last check must still keep its
  // move from being played on the board that replaced this one.
  if (SearchAbort.load(std::memory_order_relaxed)) m = {-11, -11};
  SearchResult.to.store(m.to, std::memory_order_relaxed);
  SearchResult.from.store(m.from, std::memory_order_relaxed);
  SearchRunning.store(0, std::memory_order_release);
}

std::uint32_t EngineTick() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

bool ResetSearchState() {
  if (SearchRunning.load(std::memory_order_acquire)) return false;
  PreviousMask.clear();
  SearchAbort.store(0, std::memory_order_relaxed);
  SearchResult.from.store(-1, std::memory_order_relaxed);
  SearchResult.to.store(-1, std::memory_order_relaxed);
  Engine::LoadBoard(BoardText());
  return true;
}

bool WaitForSearch(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (SearchRunning.load(std::memory_order_acquire)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return true;
}

MoveList Engine::Think(const BoardText& text) {
  // One look at the flag for the whole call: if the thread finished half-way
  // through, a second look would start a search on a board never loaded, or
  // hand out a result computed for the board before.
  const bool running = SearchRunning.load(std::memory_order_acquire) != 0;
  if (!running) LoadBoard(text);

  std::string& current = CurrentMask;
  current.assign(kCellCount, '.');
  for (int i = 0; i < kCellCount; ++i) {
    if (BoardTextAt(text, i) != '.') current[i] = 'X';
  }

  int score = 0;
  if (PreviousMask.size() == current.size()) {
    for (int i = 0; i < kCellCount; ++i) {
      if (PreviousMask[i] == 'X' && current[i] == '.') score += 1;
      if (PreviousMask[i] == '.' && current[i] == 'X') score += 2;
    }
  }
  // A board that only lost one piece is not a new position.
  const bool changed = PreviousMask != current && score != 1;

  if (changed && running) {
    SearchAbort.store(1, std::memory_order_relaxed);
    PreviousMask.clear();
  }

  for (int pos : {100, 101, 102, 103, 104}) {
    if (BoardTextAt(text, pos) == 'X') {
      PreviousMask.clear();
      return {pos};
    }
  }
  for (int pos : {105, 107, 106}) {
    if (BoardTextAt(text, pos) == 'X') {
      if (running) SearchAbort.store(1, std::memory_order_relaxed);
      PreviousMask.clear();
      return {pos};
    }
  }

  if (running) return {};

  if (changed) {
    PreviousMask = current;
    SearchAbort.store(0, std::memory_order_relaxed);
    SearchResult.from.store(-1, std::memory_order_relaxed);
    SearchResult.to.store(-1, std::memory_order_relaxed);
    StartedSettings = {ThinkSpeed, HighScoreMode, LookAhead, GameMoveNumber, {}};
    if (LookAhead == 2) StartedSettings.arrivals = LearnedArrivals.Table();
    SearchRunning.store(1, std::memory_order_relaxed);
    if (!StartSearchThread(SearchThreadBody)) {
      SearchRunning.store(0, std::memory_order_relaxed);
      // Nothing searched this board: the next look must try again.
      PreviousMask.clear();
    }
    // A started search has just reset the result; a failed start left nothing.
    return {};
  }

  const int from = SearchResult.from.load(std::memory_order_relaxed);
  const int to = SearchResult.to.load(std::memory_order_relaxed);
  if (from >= 0 && to >= 0) return {from, to};
  return {};
}

void Engine::MovePlayed() { PreviousMask.clear(); }

void Engine::LoadBoard(const BoardText& text) {
  for (int pos = 0; pos < kBoardTextLength; ++pos) EngineBoardText[pos] = BoardTextAt(text, pos);
  for (int pos = 0; pos < kCellCount; ++pos) {
    WorkBoard[pos % kBoardSize][pos / kBoardSize][0].Decode(EngineBoardText[pos]);
  }
}

Engine::Move Engine::FindBestMove() {
  ClearOutputs();
  SearchStartTime = EngineTick();
  const int best = Search(SearchPass::kStrict);
  if (best == 0) Search(SearchPass::kRelaxed);
  return {SourceX + 10 * SourceY, TargetX + 10 * TargetY};
}

int Engine::Search(SearchPass pass) {
  const int d = ++SearchDepth;
  if (AbortRequested()) {
    ClearOutputs();
    --SearchDepth;
    return 0;
  }
  if (pass == SearchPass::kStrict && StrictPassOutOfTime()) {
    --SearchDepth;
    return 0;
  }
  // Only depth 0 tries moves; deeper calls still honour the abort checks.
  const bool tries = d == 0;
  int best = 0;
  for (int y = 0; y < kBoardSize; ++y) {
    for (int x = 0; x < kBoardSize; ++x) {
      if (AbortRequested()) {
        ClearOutputs();
        --SearchDepth;
        return 0;
      }
      if (!tries || WorkBoard[x][y][d] == kEmptyCell) continue;
      const int above = CountAbove(x, y, d);
      for (int k = 0; k < kBoardSize; ++k) {
        if (k == x || CountColumn(k, d) + above + 1 > kBoardSize) continue;
        if (AbortRequested()) {
          ClearOutputs();
          --SearchDepth;
          return 0;
        }
        // A floating piece in column k would put the stack above row 0.
        const int landing = LandingRow(k, d);
        if (landing - above < 0) continue;
        CopyLayer(d);
        const int h = LandingRow(k, d + 1);
        MoveStack(d + 1, x, y, k, h);
        const int s = Evaluate(d + 1, pass);
        const int r = pass == SearchPass::kStrict ? Search(SearchPass::kStrict) : 0;
        const int m = s + r;
        if (m > best || s == best) {
          best = m;
          if (d == 0) {
            SourceX = x;
            SourceY = y;
            TargetX = k;
            TargetY = LandingRow(k, 0);
          }
        }
      }
    }
  }
  --SearchDepth;
  return best;
}

int Engine::Evaluate(int L, SearchPass pass) {
  if (!ValidLayer(L)) return 0;
  int sum = 0;
  for (int y = 0; y < kBoardSize; ++y) {
    for (int x = 0; x < kBoardSize; ++x) {
      const Animal& cell = WorkBoard[x][y][L];
      if (!cell.seed) continue;
      const char kind = cell.kind;
      const bool special = cell.special != 0;
      std::uint8_t doubled = 0;
      const int n = CountGroup(x, y, kind, L, doubled);
      const int points = doubled ? 2 * n : n;
      if (n >= 5) {
        sum += points;
        if (special) sum += ActiveHighScoreMode() ? -500 : 500;
        RemoveGroup(x, y, kind, L);
      } else if (n >= 2 && pass == SearchPass::kRelaxed) {
        sum += points;
      }
    }
  }
  if (SettleAll(L)) return sum + Evaluate(L, pass);
  const int t = CountTopRow(L);
  if (pass == SearchPass::kRelaxed) return sum - t + 10;
  if (t > 0 && EngineBoardText[111] == 'X') sum -= 1000;
  return sum;
}

int Engine::CountGroup(int x, int y, char kind, int L, std::uint8_t& doubled) {
  if (!ValidLayer(L)) return 0;
  if (++CountDepth == 0) {
    NextStamp(CountStamp, CountVisited);
    GroupCount = 0;
  }
  if (InGrid(x, y) && CountVisited[x][y] != CountStamp) {
    CountVisited[x][y] = CountStamp;
    const Animal& cell = WorkBoard[x][y][L];
    if (cell.kind == kind) {
      ++GroupCount;
      if (cell.doubler) doubled = 1;
      // Marking a neighbour that does not match here is what its own call would
      // do; skipping that call keeps the fill cheap enough to run per seed.
      auto visit = [&](int nx, int ny) {
        if (!InGrid(nx, ny) || CountVisited[nx][ny] == CountStamp) return;
        if (WorkBoard[nx][ny][L].kind == kind) {
          CountGroup(nx, ny, kind, L, doubled);
        } else {
          CountVisited[nx][ny] = CountStamp;
        }
      };
      visit(x - 1, y);
      visit(x, y - 1);
      visit(x + 1, y);
      visit(x, y + 1);
    }
  }
  --CountDepth;
  return GroupCount;
}

void Engine::RemoveGroup(int x, int y, char kind, int L) {
  if (!ValidLayer(L)) return;
  if (++RemoveDepth == 0) NextStamp(RemoveStamp, RemoveVisited);
  if (InGrid(x, y) && RemoveVisited[x][y] != RemoveStamp) {
    RemoveVisited[x][y] = RemoveStamp;
    Animal& cell = WorkBoard[x][y][L];
    if (cell.kind == kind) {
      cell.Clear();
      RemoveGroup(x - 1, y, kind, L);
      RemoveGroup(x, y - 1, kind, L);
      RemoveGroup(x + 1, y, kind, L);
      RemoveGroup(x, y + 1, kind, L);
    }
  }
  --RemoveDepth;
}

bool Engine::SettleColumn(int x, int L) {
  if (!ValidLayer(L) || x < 0 || x >= kBoardSize) return false;
  bool moved = false;
  for (int y = kBoardSize - 1; y > 0; --y) {
    if (WorkBoard[x][y][L] != kEmptyCell) continue;
    // Nothing above this gap means nothing above any higher one either.
    if (CountAbove(x, y, L) == 0) break;
    moved = true;
    for (int r = y - 1; r >= 0; --r) WorkBoard[x][r + 1][L] = WorkBoard[x][r][L];
    WorkBoard[x][0][L].Clear();
  }
  if (moved) SettleColumn(x, L);
  return moved;
}

bool Engine::SettleAll(int L) {
  bool moved = false;
  for (int x = 0; x < kBoardSize; ++x) {
    if (SettleColumn(x, L)) moved = true;
  }
  return moved;
}

void Engine::CopyLayer(int d) {
  if (d < 0 || d + 1 >= kLayerCount) return;
  for (int x = 0; x < kBoardSize; ++x) {
    for (int y = 0; y < kBoardSize; ++y) WorkBoard[x][y][d + 1] = WorkBoard[x][y][d];
  }
}

int Engine::CountAbove(int x, int y, int L) {
  if (!ValidLayer(L) || x < 0 || x >= kBoardSize) return 0;
  int n = 0;
  for (int r = std::min(y, kBoardSize) - 1; r >= 0; --r) n += WorkBoard[x][r][L].IsOccupied();
  return n;
}

int Engine::CountColumn(int k, int L) {
  if (!ValidLayer(L) || k < 0 || k >= kBoardSize) return 0;
  int n = 0;
  for (int y = 0; y < kBoardSize; ++y) n += WorkBoard[k][y][L].IsOccupied();
  return n;
}

int Engine::CountTopRow(int L) {
  if (!ValidLayer(L)) return 0;
  int n = 0;
  for (int x = 0; x < kBoardSize; ++x) n += WorkBoard[x][0][L].IsOccupied();
  return n;
}

int Engine::LandingRow(int k, int L) {
  if (!ValidLayer(L) || k < 0 || k >= kBoardSize) return -1;
  for (int r = 0; r < kBoardSize; ++r) {
    if (WorkBoard[k][r][L].IsOccupied()) return r - 1;
  }
  return kBoardSize - 1;
}

void Engine::MoveStack(int L, int x, int y, int k, int h) {
  if (!ValidLayer(L) || !InGrid(x, y) || k < 0 || k >= kBoardSize || k == x) return;
  // Refuse a stack that would not fit below row 0 rather than write past the grid.
  if (h >= kBoardSize || h - CountAbove(x, y, L) - WorkBoard[x][y][L].IsOccupied() + 1 < 0) return;
  int i = 0;
  for (int r = y; r >= 0; --r) {
    if (WorkBoard[x][r][L].IsOccupied()) {
      WorkBoard[k][h - i][L] = WorkBoard[x][r][L];
      WorkBoard[x][r][L].Clear();
      ++i;
    }
  }
}
