// The board's own picture, for telling a board at rest from one in motion
// where the cells' readings cannot: a clear's points float over the board
// after its pieces have gone, and a blink or a fall can pass between the few
// pixels the reader samples of a cell.
//
// What is kept is the inside of the board's frame in page pixels, which the
// page draws opaque (the background's drift never reaches it), less a ring
// around every face: a piece under a resting pointer glows there, pulsing,
// on a board that stands.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/cximage.h"
#include "platform/desktop.h"

class BoardPicture {
 public:
  // The board of a page picture (window coordinates) whose board anchor is
  // at anchor. Pixels outside the picture are kept as black; a paletted or
  // missing picture gives an empty one.
  void Take(const CxImage* page, Point anchor);
  void Clear();
  bool Empty() const { return pixels_.empty(); }
  // Both taken at the same anchor, and no more than a few pixels differ by
  // more than a capture's noise: an empty picture is the same as none.
  bool SameAs(const BoardPicture& other) const;

 private:
  std::vector<std::uint8_t> pixels_;  // blue, green, red of each pixel kept
  Point anchor_;
};
