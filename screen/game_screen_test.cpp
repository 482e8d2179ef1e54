// The shared pieces: item rectangles, the primary-button guard, the waits.
#include "screen/screen_test_util.h"

namespace {

class Shared : public ScreenTest {};

TEST_F(Shared, ItemRectanglesSitAroundTheAnchor) {
  GameScreen screen;
  screen.anchor = {600, 400};
  screen.SetItemRects();
  for (int i = 0; i < 100; ++i) ASSERT_EQ(screen.itemRects[i], (ItemRect{0, 10, 0, 10})) << i;
  EXPECT_EQ(screen.itemRects[100], (ItemRect{794, 563, 864, 581}));
  EXPECT_EQ(screen.itemRects[101], (ItemRect{47, 690, 365, 911}));
  EXPECT_EQ(screen.itemRects[103], (ItemRect{-9, 340, 417, 583}));
  EXPECT_EQ(screen.itemRects[111], (ItemRect{616, 238, 624, 246}));
  EXPECT_EQ(screen.itemRects[113], (ItemRect{846, 531, 866, 540}));
  EXPECT_EQ(RectCenter({10, 20, 17, 27}), (Point{14, 24}));
  EXPECT_EQ(RectCenter({0, 10, 0, 10}), (Point{0, 10}));
}

TEST_F(Shared, WaitPumpingKeepsTimersRunningAndSurvivesTheTickWrap) {
  FakeDesktop wrapping({800, 600}, 0xFFFFFF00u);  // wraps 256 ms in
  int runs = 0;
  wrapping.SetTimer(7, 100, [&](unsigned) { ++runs; });
  EXPECT_EQ(WaitPumping(0), 0u);
  EXPECT_EQ(runs, 0);
  const std::uint64_t start = wrapping.Now();
  EXPECT_EQ(WaitPumping(1000), 1000u);
  EXPECT_EQ(wrapping.Now() - start, 1000u);
  EXPECT_GE(runs, 9);
}

}  // namespace
