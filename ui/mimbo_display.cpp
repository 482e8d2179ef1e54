#include "ui/mimbo_display.h"

#include <limits>
#include <string_view>

#include "screen/game_screen.h"
#include "settings/settings.h"
#include "ui/trans_bmp.h"

bool DisplayBlinkPhase = false;
std::int32_t DisplayPaintCounter = 0;
std::array<Point, 5> PreviousHint{};

void ResetDisplayBlinkState() {
  DisplayBlinkPhase = false;
  DisplayPaintCounter = 0;
  PreviousHint.fill(Point{0, 0});
}

namespace {

constexpr Point kUnset{-1, -1};
constexpr int kBackgroundId = 156;
constexpr int kArrowId = 158;
constexpr int kPieceSheetId = 167;
constexpr int kFrameId = 168;
// The display shows the skin from this pixel on.
constexpr Point kBackgroundOrigin{8, 5};
// A piece code's tile is its place in this sequence.
constexpr std::string_view kTileCodes = "0123456789abcdefghijklmnopqrstuv";
// With AlwaysHint on, markers survive this many paints after the last SetHint
// and go on the next one.
constexpr std::int32_t kLastKeepingPaint = 5;

bool IsSet(Point p) { return p.x >= 0 && p.y >= 0; }

}  // namespace

Point MimboDisplay::PositionOf(int i) {
  if (i >= 0 && i < kCellCount) return {(i % kBoardSize) * 20 + 8, (i / kBoardSize) * 20};
  if (i == 100 || i == 104) return {60, 60};
  if (i > 100 && i < kBoardTextLength) return {80, 80};
  return {0, 0};
}

MimboDisplay::MimboDisplay() : background_(LoadBitmapResource(kBackgroundId)) {
  hint_.fill(kUnset);
  for (int t = 0; t < 32; ++t) {
    const int left = 20 * (t % 8), top = 20 * (t / 8);
    tiles_[t] = CutResourceTile(left, top, left + 19, top + 19, kPieceSheetId);
    // The last column of the sheet is a pixel narrower than its tiles; what
    // lies beyond the sheet is no part of the piece, so it stays see-through
    // instead of drawing a black edge.
    Bitmap& tile = tiles_[t];
    const Bitmap sheet = t % 8 == 7 ? LoadBitmapResource(kPieceSheetId) : nullptr;
    if (tile && sheet && tile->BitsPerPixel() == 24) {
      for (int x = sheet->Width() - left; x < tile->Width(); ++x) {
        for (int y = 0; y < tile->Height(); ++y) tile->WritePixel(x, y, MakeColor(255, 255, 255));
      }
    }
  }
  tiles_[kArrowTile] = LoadBitmapResource(kArrowId);
  tiles_[kFrameTile] = LoadBitmapResource(kFrameId);
}

void MimboDisplay::SetInvalidateHandler(std::function<void()> handler) {
  invalidate_ = std::move(handler);
}

void MimboDisplay::Invalidate() {
  if (invalidate_) invalidate_();
}

Point MimboDisplay::HintPoint(int k) const { return k >= 0 && k < kHintPoints ? hint_[k] : kUnset; }

void MimboDisplay::SetBoardText(const BoardText& text) {
  text_ = text;
  Invalidate();
}

void MimboDisplay::SetHint(const MoveList& moves) {
  DisplayPaintCounter = 0;
  hint_.fill(kUnset);
  // Only the first two elements count: a status item, or a drag's two cells.
  for (std::size_t k = 0; k < 2 && k < moves.size(); ++k) {
    if (moves[k] >= 0 && moves[k] < kBoardTextLength) hint_[k] = PositionOf(moves[k]);
  }
  // The blink continues only while the very same hint keeps arriving.
  for (int k = 0; k < kHintPoints; ++k) {
    if (hint_[k] != PreviousHint[k]) DisplayBlinkPhase = false;
  }
  PreviousHint = hint_;
  Invalidate();
}

std::unique_ptr<CxImage> MimboDisplay::Paint(int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  auto canvas = std::make_unique<CxImage>();
  if (!canvas->Create(width, height, 24)) return nullptr;
  if (background_) {
    CopyBlock(canvas.get(), 0, 0, width, height, *background_, kBackgroundOrigin.x,
              kBackgroundOrigin.y);
  }
  if (text_.empty()) return canvas;

  // A status item on screen replaces the board.
  bool itemShown = false;
  for (int i = 100; i <= 107 && !itemShown; ++i) {
    if (BoardTextAt(text_, i) != 'X') continue;
    itemShown = true;
    if (SpecialRegionImages[i]) {
      const Point at = PositionOf(i);
      DrawTransparent(canvas.get(), *SpecialRegionImages[i], at.x, at.y);
    }
  }
  if (!itemShown) {
    for (int i = 0; i < kCellCount; ++i) {
      const char code = BoardTextAt(text_, i);
      if (code == '.') continue;
      const std::size_t tile = kTileCodes.find(code);
      if (tile == std::string_view::npos || !tiles_[tile]) continue;
      const Point at = PositionOf(i);
      DrawTransparent(canvas.get(), *tiles_[tile], at.x - 2, at.y - 2);
    }
  }

  int setCount = 0;
  for (const Point& p : hint_) setCount += IsSet(p) ? 1 : 0;
  for (Point& p : hint_) {
    if (!IsSet(p)) continue;
    if (!DisplayBlinkPhase || !AlwaysHint) {
      if (setCount == 1 && tiles_[kArrowTile]) {
        DrawTransparent(canvas.get(), *tiles_[kArrowTile], p.x, p.y - 12);
      } else if (setCount >= 2 && tiles_[kFrameTile]) {
        DrawTransparent(canvas.get(), *tiles_[kFrameTile], p.x - 2, p.y - 2);
      }
    }
    if (DisplayPaintCounter > kLastKeepingPaint || !AlwaysHint) p = kUnset;
  }
  // Saturates instead of wrapping after years without a new hint.
  if (DisplayPaintCounter < std::numeric_limits<std::int32_t>::max()) ++DisplayPaintCounter;
  DisplayBlinkPhase = !DisplayBlinkPhase;
  return canvas;
}
