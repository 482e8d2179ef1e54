// The reference game's renderer: a frame of the board at rest and of a move
// in motion, at 1:1 and on a 150 % display. The fake browser draws a moving
// game at every look, so this is what the virtual-time suites pay per look.
#include <benchmark/benchmark.h>

#include <cmath>

#include "game/policy.h"
#include "game/session.h"

namespace {

using quarro::AnimSpeed;

quarro::Session MovedSession(double scale, AnimSpeed speed) {
  quarro::Session s(
      quarro::SessionOptions{.seed = 7,
                             .page = {static_cast<int>(std::lround(quarro::kPageWidth * scale)),
                                      static_cast<int>(std::lround(quarro::kPageHeight * scale))},
                             .displayScale = scale,
                             .anim = speed});
  int from = 0, to = 0;
  if (!quarro::ChooseGreedyMove(s.CurrentGame(), &from, &to)) return s;
  auto centre = [&](int pos) {
    const Point c = quarro::CellPoint(pos % quarro::kColumns, pos / quarro::kColumns);
    return quarro::ToWindowPoint(s.CurrentView(), {double(c.x - quarro::kPageOrigin.x),
                                                   double(c.y + 4 - quarro::kPageOrigin.y)});
  };
  s.SetTime(1000);
  s.Press(centre(from));
  s.Release(centre(to));
  return s;
}

// Still: what every look cost before the game moved.
void BM_RenderStill(benchmark::State& state) {
  const quarro::Session s = MovedSession(state.range(0) / 100.0, AnimSpeed::None);
  for (auto _ : state) benchmark::DoNotOptimize(s.Render());
}
BENCHMARK(BM_RenderStill)->Arg(100)->Arg(150)->Unit(benchmark::kMillisecond);

// Frames 16 ms apart through a move with one clear and the second after it.
void BM_RenderMoving(benchmark::State& state) {
  const quarro::Session s = MovedSession(state.range(0) / 100.0, AnimSpeed::Normal);
  std::uint64_t t = 1000;
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.RenderAt(t));
    t = t >= 2000 ? 1000 : t + 16;
  }
}
BENCHMARK(BM_RenderMoving)->Arg(100)->Arg(150)->Unit(benchmark::kMillisecond);

}  // namespace
