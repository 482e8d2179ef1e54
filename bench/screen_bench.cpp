// One reading cycle of the game screen (locate + read) on an 870 x 700
// browser window of the fake desktop: with the anchor locked, and with it lost
// so that the cycle searches a sector. The capture alone is measured too, so
// its share can be taken out of the cycle figures.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include "game/browser/fake_browser.h"
#include "game/policy.h"
#include "screen/game_screen.h"
#include "screen/page_scale_finder.h"
#include "screen/scaled_window_test_util.h"

namespace {

struct Scene {
  FakeDesktop desktop{{1920, 1080}};
  quarro::FakeBrowser* browser = nullptr;
  GameScreen screen;

  Scene() {
    ResetGameScreenState();
    quarro::BrowserOptions options;
    // A browser whose page the locator leaves alone, so the size stays.
    options.family = quarro::BrowserFamily::Firefox;
    // Still pictures: the cycle's cost, not the page's animation.
    options.anim = quarro::AnimSpeed::None;
    options.page = {870 - quarro::FakeBrowser::kFrameWidth,
                    700 - quarro::FakeBrowser::kFrameHeight};
    const quarro::Game game = quarro::PlayGreedy(42, 10);
    browser = &quarro::AddFakeBrowser(desktop, {30, 20}, options);
    browser->SetGame(game);
    desktop.SetForegroundWindow(browser->Handle());
    for (int i = 0; i < 7 && !screen.LocateGame(); ++i) {
    }
  }
  ~Scene() { ResetGameScreenState(); }
};

void BM_CaptureOnly(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    scene.screen.CaptureGameWindow(scene.browser->Handle());
    benchmark::DoNotOptimize(GameSnapshot.get());
  }
}
BENCHMARK(BM_CaptureOnly)->Unit(benchmark::kMicrosecond);

void BM_ReadCycleAnchorLocked(benchmark::State& state) {
  Scene scene;
  if (!AnchorLocked) state.SkipWithError("anchor not found");
  for (auto _ : state) {
    BoardText text = scene.screen.ReadScreen();
    benchmark::DoNotOptimize(text.data());
  }
  if (!AnchorLocked || ScreenState != 3) state.SkipWithError("lost the anchor");
}
BENCHMARK(BM_ReadCycleAnchorLocked)->Unit(benchmark::kMicrosecond);

void BM_ReadCycleAnchorLost(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    // Every cycle searches the next sector, as after losing the anchor.
    AnchorLocked = false;
    BoardText text = scene.screen.ReadScreen();
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_ReadCycleAnchorLost)->Unit(benchmark::kMicrosecond);

// The reading alone, on the capture the last locate cycle made.
void BM_ReadCaptureOnly(benchmark::State& state) {
  Scene scene;
  if (ScreenState != 3) state.SkipWithError("not on the board screen");
  for (auto _ : state) {
    BoardText text = scene.screen.ReadCapture();
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_ReadCaptureOnly)->Unit(benchmark::kMicrosecond);

// The locate cycle alone: window checks, capture, home icon and anchor search.
void BM_LocateAnchorLocked(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) benchmark::DoNotOptimize(scene.screen.LocateGame());
  if (!AnchorLocked) state.SkipWithError("lost the anchor");
}
BENCHMARK(BM_LocateAnchorLocked)->Unit(benchmark::kMicrosecond);

void BM_LocateAnchorLost(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    AnchorLocked = false;
    benchmark::DoNotOptimize(scene.screen.LocateGame());
  }
}
BENCHMARK(BM_LocateAnchorLost)->Unit(benchmark::kMicrosecond);

// The board shown at a page scale (argument: per cent), anchor locked: the
// same cycle as above plus turning the capture back into page pixels. 100
// runs the same window at 1:1, so the two figures compare like for like.
constexpr Point kAt{30, 20};
struct ScaledScene {
  FakeDesktop desktop{{1920, 1080}};
  PictureBrowser browser;
  GameScreen screen;

  explicit ScaledScene(double scale) {
    ResetGameScreenState();
    browser = AddPictureBrowser(
        desktop, RenderScaledWindow(quarro::PlayGreedy(42, 10), quarro::View{}, scale), kAt);
    for (int i = 0; i < 10 && !screen.LocateGame(); ++i) {
    }
    // Time passes until the first sight's zoom reset is over, as in play: a
    // picture that no key changes is then read where it stands.
    for (int i = 0; i < 600; ++i) {
      desktop.RunFor(100);
      screen.LocateGame();
    }
  }
  ~ScaledScene() { ResetGameScreenState(); }
};

void BM_ReadCycleAtPageScale(benchmark::State& state) {
  const double scale = state.range(0) / 100.0;
  ScaledScene scene(scale);
  if (!AnchorLocked || std::abs(PageScale.scale - scale) > 1e-9) {
    state.SkipWithError("anchor not found at the scale");
  }
  for (auto _ : state) {
    BoardText text = scene.screen.ReadScreen();
    benchmark::DoNotOptimize(text.data());
  }
  if (!AnchorLocked || ScreenState != 3) state.SkipWithError("lost the anchor");
}
BENCHMARK(BM_ReadCycleAtPageScale)->Arg(100)->Arg(150)->Unit(benchmark::kMicrosecond);

// As above, but the board differs from one cycle to the next (two positions
// in turn), so no row of the page pixels can be kept from the last capture.
void BM_ReadCycleAtPageScaleBoardChanging(benchmark::State& state) {
  const double scale = state.range(0) / 100.0;
  ScaledScene scene(scale);
  const ScaledWindow pictures[] = {
      RenderScaledWindow(quarro::PlayGreedy(42, 10), quarro::View{}, scale),
      RenderScaledWindow(quarro::PlayGreedy(42, 11), quarro::View{}, scale)};
  int turn = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const ScaledWindow& next = pictures[turn ^= 1];
    scene.browser.Show(next);
    // The fake browser paints its next picture when first looked at: that is
    // the test double's work, not the read cycle's. A pixel of its frame and
    // one of its page have it paint both, as a browser redraws between two
    // cycles (a capture of the whole screen here would sweep the cache as
    // nothing in play does).
    scene.desktop.PixelAt({kAt.x + 1, kAt.y + 1});
    scene.desktop.PixelAt({kAt.x + next.pageOrigin.x + 1, kAt.y + next.pageOrigin.y + 1});
    state.ResumeTiming();
    BoardText text = scene.screen.ReadScreen();
    benchmark::DoNotOptimize(text.data());
  }
  if (!AnchorLocked || ScreenState != 3) state.SkipWithError("lost the anchor");
}
BENCHMARK(BM_ReadCycleAtPageScaleBoardChanging)->Arg(100)->Arg(150)->Unit(benchmark::kMicrosecond);

// A browser on a monitor of this display scale (argument: per cent) opened
// on the game: its page found, its zoom reset, measured and stepped, its
// window sized, a minute of watching in all. What counts is the dearest
// cycle's CPU time on this thread (the desktop's drawing of the captures
// taken out): each iteration is the whole preparation from the start.
void BM_PreparingThePageDearestCycle(benchmark::State& state) {
  double dearest = 0, total = 0;
  int cycles = 0;
  for (auto _ : state) {
    FakeDesktop desktop{{1920, 1080}};
    ResetGameScreenState();
    quarro::BrowserOptions options;
    options.displayScale = state.range(0) / 100.0;
    quarro::FakeBrowser& browser = quarro::AddFakeBrowser(desktop, {30, 20}, options);
    desktop.SetForegroundWindow(browser.Handle());
    GameScreen screen;
    for (int i = 0; i < 120; ++i) {
      browser.Repaint();
      const double before = FakeDesktop::ThreadCpuMs() - desktop.ComposeCpuMs();
      BoardText text = screen.ReadScreen();
      benchmark::DoNotOptimize(text.data());
      const double cost = FakeDesktop::ThreadCpuMs() - desktop.ComposeCpuMs() - before;
      dearest = std::max(dearest, cost);
      total += cost;
      ++cycles;
      desktop.RunFor(500);
    }
    if (!screen.IsReady()) state.SkipWithError("the page was not prepared");
    ResetGameScreenState();
  }
  state.counters["dearest_ms"] = dearest;
  state.counters["mean_ms"] = cycles > 0 ? total / cycles : 0;
}
BENCHMARK(BM_PreparingThePageDearestCycle)
    ->Arg(100)
    ->Arg(150)
    ->Arg(175)
    ->Arg(250)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
