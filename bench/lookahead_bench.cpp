// The look-ahead search beside the one-ply search, board after board of the
// set `mimbo bench` uses. Run with
//   --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
// for medians.
#include <benchmark/benchmark.h>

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

}  // namespace
