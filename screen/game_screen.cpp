#include "screen/game_screen.h"

std::int32_t ScreenState = 0;
std::uint8_t PlayActive = 0;
std::uint8_t HintPlayActive = 0;
std::int32_t PlayDelayUnit = 4;

std::array<Bitmap, kBoardTextLength> SpecialRegionImages;

void ResetLocatorState();  // locator.cpp
void ResetReaderState();   // reader.cpp

void ResetGameScreenState() {
  ScreenState = 0;
  PlayActive = 0;
  HintPlayActive = 0;
  PlayDelayUnit = 4;
  for (Bitmap& image : SpecialRegionImages) image.reset();
  GameSnapshot.reset();
  MatchTolerance = kDefaultMatchTolerance;
  ResetLocatorState();
  ResetReaderState();
}

GameScreen::GameScreen(WindowHandle mainWindow) : mainWindow_(mainWindow) {}

GameScreen::~GameScreen() { GameSnapshot.reset(); }

void GameScreen::SetItemRects() {
  itemRects.fill(ItemRect{0, 10, 0, 10});
  const int ax = anchor.x, ay = anchor.y;
  struct Offsets {
    int index, l, t, r, b;
  };
  static constexpr Offsets kStatus[] = {
      {100, 194, 163, 264, 181},   {101, -553, 290, -235, 511}, {102, 191, -40, 346, 25},
      {103, -609, -60, -183, 183}, {104, 350, 269, 467, 285},   {105, 211, 190, 254, 206},
      {106, 214, 185, 249, 201},   {107, 177, 144, 208, 162},   {108, -27, -167, -9, -149},
      {109, -7, 62, -5, 71},       {110, 9, -191, 31, -169},    {111, 16, -162, 24, -154},
      {112, 248, 154, 269, 166},   {113, 246, 131, 266, 140},
  };
  for (const Offsets& o : kStatus) {
    itemRects[o.index] = ItemRect{ax + o.l, ay + o.t, ax + o.r, ay + o.b};
  }
}

bool IsPrimaryButtonDown() { return CurrentDesktop().UserPrimaryButton().down; }

std::uint32_t WaitPumping(std::uint32_t ms) {
  Desktop& desktop = CurrentDesktop();
  const std::uint32_t start = desktop.TickCount();
  // Unsigned difference: the wait ends on time across the tick counter's wrap.
  while (desktop.TickCount() - start < ms) {
    PumpMessages();
    desktop.Sleep(1);
  }
  return desktop.TickCount() - start;
}

void PumpMessages() { CurrentDesktop().PumpMessages(); }
