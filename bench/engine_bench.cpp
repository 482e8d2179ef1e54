// FindBestMove on fixed mid-game boards. Run with
//   --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
// for medians.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/bench_boards.h"
#include "engine/engine.h"
#include "settings/settings.h"

namespace {

// Every column six to ten high, as in the middle of a game that goes well
// for nobody; status 111 on some of them, as the generator draws it.
const std::vector<BoardText>& MidGameBoards() {
  static const std::vector<BoardText> boards = [] {
    BoardRng rng(0x6d1d6a3e);
    std::vector<BoardText> b;
    for (int i = 0; i < 8; ++i) b.push_back(RandomSettledBoard(rng, 6));
    // And one written out: a mixed board with marked pieces and kind 6.
    b.push_back(
        "............6.......2.j54.1..2q33j31b.4r11q4566244hb2n33qhnh42621224215411k21313s3542525"
        "6b4213ju1132...........X..");
    return b;
  }();
  return boards;
}

void BM_FindBestMove(benchmark::State& state) {
  ResetSettingsToDefaults();
  const BoardText& board = MidGameBoards()[static_cast<std::size_t>(state.range(0))];
  Engine::LoadBoard(board);
  for (auto _ : state) {
    const Engine::Move m = Engine::FindBestMove();
    benchmark::DoNotOptimize(m);
  }
}
BENCHMARK(BM_FindBestMove)->DenseRange(0, 8)->Unit(benchmark::kMicrosecond);

void BM_FindBestMoveHighScore(benchmark::State& state) {
  ResetSettingsToDefaults();
  HighScoreMode = true;
  Engine::LoadBoard(MidGameBoards()[0]);
  for (auto _ : state) {
    const Engine::Move m = Engine::FindBestMove();
    benchmark::DoNotOptimize(m);
  }
  ResetSettingsToDefaults();
}
BENCHMARK(BM_FindBestMoveHighScore)->Unit(benchmark::kMicrosecond);

}  // namespace
