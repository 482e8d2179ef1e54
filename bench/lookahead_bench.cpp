// The look-ahead search beside the one-ply search, board after board of the
// set `mimbo bench` uses, then on its own thread as the program runs it (time
// to a result, and to the end after an abort). Run with
//   --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
// for medians.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/bench_boards.h"
#include "engine/engine.h"
#include "engine/lookahead.h"
#include "settings/settings.h"

namespace {

const std::vector<BoardText>& Boards() {
  static const std::vector<BoardText> boards = BenchBoards(100);
  return boards;
}

template <Engine::Move (*Search)()>
void SearchEachBoard(benchmark::State& state) {
  ResetSettingsToDefaults();
  // A budget no board comes near, as `mimbo bench` gives it.
  ThinkSpeed = 60;
  HighScoreMode = state.range(0) != 0;
  const std::vector<BoardText>& boards = Boards();
  std::size_t i = 0;
  for (auto _ : state) {
    Engine::LoadBoard(boards[i]);
    const Engine::Move m = Search();
    benchmark::DoNotOptimize(m);
    i = (i + 1) % boards.size();
  }
  ResetSettingsToDefaults();
}

Engine::Move LookAheadMove() { return LookAheadBestMove(); }

BENCHMARK(SearchEachBoard<LookAheadMove>)
    ->Name("BM_LookAhead")
    ->ArgName("high_score")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SearchEachBoard<Engine::FindBestMove>)
    ->Name("BM_OnePly")
    ->ArgName("high_score")
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);

using Clock = std::chrono::steady_clock;

void Percentiles(benchmark::State& state, std::vector<double>& ms) {
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
  state.counters["max_ms"] = ms.back();
}

// As the program runs it: Think starts the search on its thread, and the
// time is until SearchRunning clears. Argument: ThinkSpeed.
void SearchThread(benchmark::State& state, int level) {
  ResetSettingsToDefaults();
  ThinkSpeed = static_cast<int>(state.range(0));
  LookAhead = level;
  const std::vector<BoardText>& boards = Boards();
  std::vector<double> ms;
  Engine engine;
  std::size_t i = 0;
  for (auto _ : state) {
    ResetSearchState();
    const auto start = Clock::now();
    engine.Think(boards[i]);
    WaitForSearch(std::chrono::seconds(120));
    const std::chrono::duration<double, std::milli> took = Clock::now() - start;
    ms.push_back(took.count());
    state.SetIterationTime(took.count() / 1000);
    i = (i + 1) % boards.size();
  }
  Percentiles(state, ms);
  ResetSettingsToDefaults();
}
void BM_LookAheadThread(benchmark::State& state) { SearchThread(state, 1); }
void BM_SampledThread(benchmark::State& state) { SearchThread(state, 2); }
BENCHMARK(BM_SampledThread)
    ->ArgName("think_speed")
    ->Arg(1)
    ->Iterations(60)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookAheadThread)
    ->ArgName("think_speed")
    ->Arg(1)
    ->Arg(3)
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// From SearchAbort set, a few milliseconds into a search, to SearchRunning
// clear.
void SearchAbortLatency(benchmark::State& state, int level) {
  ResetSettingsToDefaults();
  LookAhead = level;
  const std::vector<BoardText>& boards = Boards();
  std::vector<double> ms;
  Engine engine;
  std::size_t i = 0;
  for (auto _ : state) {
    ResetSearchState();
    engine.Think(boards[i]);
    std::this_thread::sleep_for(std::chrono::milliseconds(2 + static_cast<int>(i % 5)));
    const auto asked = Clock::now();
    SearchAbort.store(1);
    WaitForSearch(std::chrono::seconds(120));
    const std::chrono::duration<double, std::milli> took = Clock::now() - asked;
    ms.push_back(took.count());
    state.SetIterationTime(took.count() / 1000);
    i = (i + 1) % boards.size();
  }
  Percentiles(state, ms);
  ResetSettingsToDefaults();
}
void BM_LookAheadAbort(benchmark::State& state) { SearchAbortLatency(state, 1); }
void BM_SampledAbort(benchmark::State& state) { SearchAbortLatency(state, 2); }
BENCHMARK(BM_LookAheadAbort)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SampledAbort)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
