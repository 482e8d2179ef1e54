// The board display at the top of the main window: the board the reader last
// saw, drawn with our own piece pictures, and the suggested move as blinking
// red markers. Painting happens here, into a picture; the window only copies
// that picture to the screen.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/board.h"
#include "imaging/analysis.h"
#include "platform/desktop.h"

// Blink state shared by the whole process (there is one display): the phase
// flips on every paint of a board, the counter counts paints since the last
// SetHint, and the previous hint tells whether a new hint is the same move.
extern bool DisplayBlinkPhase;
extern std::int32_t DisplayPaintCounter;
extern std::array<Point, 5> PreviousHint;
// Puts the three back to their start-up values (tests).
void ResetDisplayBlinkState();

class MimboDisplay {
 public:
  static constexpr int kHintPoints = 5;
  static constexpr int kTileCount = 34;
  static constexpr int kArrowTile = 32;
  static constexpr int kFrameTile = 33;

  // Loads the background (156) and markers (158, 168) and cuts the 32 piece
  // tiles from 167.
  MimboDisplay();

  // Stores the text and asks for a repaint.
  void SetBoardText(const BoardText& text);
  // Shows a move: nothing, one status item, or a drag's from and to cells.
  void SetHint(const MoveList& moves);

  // One paint message of a control with this client size: the finished
  // picture (24-bit), with the blink state advanced as a paint does. Null,
  // and no state change, for an empty size.
  std::unique_ptr<CxImage> Paint(int width, int height);

  // Called whenever the display wants to be repainted.
  void SetInvalidateHandler(std::function<void()> handler);

  const BoardText& Text() const { return text_; }
  // Hint point k in display pixels; (-1, -1) when not set.
  Point HintPoint(int k) const;

  // Where board-text position i is drawn in display pixels (cells at their
  // top-left corner); (0, 0) outside 0..113.
  static Point PositionOf(int i);

 private:
  void Invalidate();

  BoardText text_;
  Bitmap background_;
  std::array<Point, kHintPoints> hint_;
  std::array<Bitmap, kTileCount> tiles_;
  std::function<void()> invalidate_;
};
