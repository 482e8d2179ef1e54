// Template search and colour counting at the sizes the game screen uses.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "imaging/analysis.h"

namespace {

constexpr int kAreaWidth = 640, kAreaHeight = 512, kTemplate = 19;

Bitmap MakePicture(int w, int h, auto color) {
  auto img = std::make_unique<CxImage>();
  img->Create(w, h, 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img->WritePixel(x, h - 1 - y, color(x, y));
  return img;
}

// A board-like picture: 45-pixel cells of a few colours with a little noise.
Bitmap BoardPicture(std::mt19937& rng) {
  const Color kinds[] = {0xC9EF46, 0xD99740, 0xFEEEB2, 0xE8B728, 0xFE5E5F, 0x979B9C, 0xFFF564};
  std::vector<Color> cells(15 * 12);
  for (Color& c : cells) c = kinds[rng() % 7];
  return MakePicture(kAreaWidth, kAreaHeight, [&](int x, int y) {
    const Color c = cells[(y / 45) * 15 + x / 45];
    return c ^ (rng() % 4);
  });
}

Bitmap CutTemplate(const CxImage& area, int x, int y) {
  return CopyRegion(area, x, y, kTemplate, kTemplate);
}

void SearchWith(benchmark::State& state, const CxImage& area, const CxImage& tpl, bool expect) {
  MatchTolerance = 25;
  for (auto _ : state) {
    Point out;
    const bool found = FindTemplate(&area, &tpl, &out);
    benchmark::DoNotOptimize(out);
    if (found != expect) state.SkipWithError("unexpected search result");
  }
  MatchTolerance = kDefaultMatchTolerance;
}

// Miss over noise: nearly every placement fails at its first pixel.
void BM_FindTemplateMissNoise(benchmark::State& state) {
  std::mt19937 rng(1);
  Bitmap area = MakePicture(kAreaWidth, kAreaHeight, [&](int, int) { return rng() & 0xFFFFFF; });
  Bitmap tpl = MakePicture(kTemplate, kTemplate, [&](int, int) { return rng() & 0xFFFFFF; });
  SearchWith(state, *area, *tpl, false);
}
BENCHMARK(BM_FindTemplateMissNoise)->Unit(benchmark::kMicrosecond);

// Miss over a board: a template cut from the board with its last pixel
// spoilt, so many placements agree for a while before failing.
void BM_FindTemplateMissBoard(benchmark::State& state) {
  std::mt19937 rng(2);
  Bitmap area = BoardPicture(rng);
  Bitmap tpl = CutTemplate(*area, 300, 200);
  tpl->WritePixel(kTemplate - 1, 0, 0x000000);  // the bottom-right pixel
  SearchWith(state, *area, *tpl, false);
}
BENCHMARK(BM_FindTemplateMissBoard)->Unit(benchmark::kMicrosecond);

// Hit near the end: a distinct template placed close to the last placement.
void BM_FindTemplateHitNearEnd(benchmark::State& state) {
  std::mt19937 rng(3);
  Bitmap area = BoardPicture(rng);
  Bitmap tpl = MakePicture(kTemplate, kTemplate,
                           [](int x, int y) { return MakeColor(x * 13, 40 + y * 11, 250); });
  const int x0 = kAreaWidth - kTemplate - 5, y0 = kAreaHeight - kTemplate - 3;
  for (int y = 0; y < kTemplate; ++y)
    for (int x = 0; x < kTemplate; ++x)
      area->WritePixel(x0 + x, kAreaHeight - 1 - (y0 + y), MakeColor(x * 13, 40 + y * 11, 250));
  SearchWith(state, *area, *tpl, true);
}
BENCHMARK(BM_FindTemplateHitNearEnd)->Unit(benchmark::kMicrosecond);

// Loose searches as the anchor check makes them: 10% of the template may
// disagree, tolerance 35.
void LooseSearchWith(benchmark::State& state, const CxImage& area, const CxImage& tpl,
                     bool expect) {
  MatchTolerance = 35;
  for (auto _ : state) {
    Point out;
    const bool found = FindTemplateLoose(&area, &tpl, &out, 10);
    benchmark::DoNotOptimize(out);
    if (found != expect) state.SkipWithError("unexpected search result");
  }
  MatchTolerance = kDefaultMatchTolerance;
}

// Miss over a board: a template cut from it with a quarter of its rows spoilt.
void BM_FindTemplateLooseMissBoard(benchmark::State& state) {
  std::mt19937 rng(5);
  Bitmap area = BoardPicture(rng);
  Bitmap tpl = CutTemplate(*area, 300, 200);
  for (int y = 0; y < kTemplate; y += 4)
    for (int x = 0; x < kTemplate; ++x) tpl->WritePixel(x, y, 0x000000);
  LooseSearchWith(state, *area, *tpl, false);
}
BENCHMARK(BM_FindTemplateLooseMissBoard)->Unit(benchmark::kMicrosecond);

// Hit near the end: a distinct template, a few of its pixels spoilt where it sits.
void BM_FindTemplateLooseHitNearEnd(benchmark::State& state) {
  std::mt19937 rng(6);
  Bitmap area = BoardPicture(rng);
  auto color = [](int x, int y) { return MakeColor(x * 13, 40 + y * 11, 250); };
  Bitmap tpl = MakePicture(kTemplate, kTemplate, color);
  const int x0 = kAreaWidth - kTemplate - 5, y0 = kAreaHeight - kTemplate - 3;
  for (int y = 0; y < kTemplate; ++y)
    for (int x = 0; x < kTemplate; ++x)
      area->WritePixel(x0 + x, kAreaHeight - 1 - (y0 + y), (x + y) % 11 ? color(x, y) : 0);
  LooseSearchWith(state, *area, *tpl, true);
}
BENCHMARK(BM_FindTemplateLooseHitNearEnd)->Unit(benchmark::kMicrosecond);

// One cell sample of the board reader.
void BM_CountColorPixels15x20(benchmark::State& state) {
  std::mt19937 rng(4);
  Bitmap region = MakePicture(15, 20, [&](int, int) { return rng() % 2 ? 0xC9EF46u : 0x202020u; });
  for (auto _ : state) {
    benchmark::DoNotOptimize(CountColorPixels(region.get(), 0xC9EF46, 5));
  }
}
BENCHMARK(BM_CountColorPixels15x20);

}  // namespace
