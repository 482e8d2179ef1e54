#include "screen/board_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The board's frame from its anchor: a rounded rectangle, taken 4 pixels in
// from its edge so that a scaled page's smoothing brings in none of the
// background around it.
constexpr int kLeft = 88 + 4, kTop = -416 + 4, kRight = 566 - 4, kBottom = 62 - 4;
constexpr float kCorner = 18 - 4;
// Cell (0, 0)'s reference pixel; faces are drawn around it, 45 pixels apart.
constexpr int kCellX = 124, kCellY = -384, kPitch = 45;
// The glow's ring lies 18.5 to 21.5 pixels from a face's centre; this much
// more either way covers its soft edge and a scaled page's smoothing.
constexpr float kGlowInner = 16.5f, kGlowOuter = 23.5f;
// A capture's noise stays under this on every channel; the fading end of a
// clear's points is over it until moments before they are gone.
constexpr int kNoise = 24;
constexpr int kStrayPixels = 3;

struct Run {
  int dy, dx0, dx1;  // from the anchor; dx1 excluded
};

bool InFrame(int dx, int dy) {
  const float x = static_cast<float>(dx) + 0.5f, y = static_cast<float>(dy) + 0.5f;
  const float qx = std::max({kLeft + kCorner - x, x - (kRight - kCorner), 0.0f});
  const float qy = std::max({kTop + kCorner - y, y - (kBottom - kCorner), 0.0f});
  return qx * qx + qy * qy <= kCorner * kCorner;
}

bool InGlowRing(int dx, int dy) {
  const float x = static_cast<float>(dx) + 0.5f, y = static_cast<float>(dy) + 0.5f;
  // The ring reaches past half the pitch: the nearest face and those beside it.
  const int col = static_cast<int>(std::lround((x - kCellX - 0.5f) / kPitch));
  const int row = static_cast<int>(std::lround((y - kCellY - 4.5f) / kPitch));
  for (int c = std::max(0, col - 1); c <= std::min(9, col + 1); ++c) {
    for (int r = std::max(0, row - 1); r <= std::min(9, row + 1); ++r) {
      const float d = std::hypot(x - static_cast<float>(kCellX + kPitch * c) - 0.5f,
                                 y - static_cast<float>(kCellY + kPitch * r) - 4.5f);
      if (d >= kGlowInner && d <= kGlowOuter) return true;
    }
  }
  return false;
}

// The pixels kept, as runs along rows; the same for every anchor.
const std::vector<Run>& Runs() {
  static const std::vector<Run> runs = [] {
    std::vector<Run> out;
    for (int dy = kTop; dy < kBottom; ++dy) {
      int start = 0;
      bool open = false;
      for (int dx = kLeft; dx <= kRight; ++dx) {
        const bool keep = dx < kRight && InFrame(dx, dy) && !InGlowRing(dx, dy);
        if (keep && !open) start = dx;
        if (!keep && open) out.push_back({dy, start, dx});
        open = keep;
      }
    }
    return out;
  }();
  return runs;
}

}  // namespace

void BoardPicture::Clear() { pixels_.clear(); }

void BoardPicture::Take(const CxImage* page, Point anchor) {
  pixels_.clear();
  anchor_ = anchor;
  if (page == nullptr || !page->IsValid() || page->IsPaletted() || page->BitsPerPixel() != 24) {
    return;
  }
  const int w = page->Width(), h = page->Height();
  for (const Run& run : Runs()) {
    const int y = anchor.y + run.dy;
    const std::uint8_t* row = y >= 0 && y < h ? page->RowFromTop(y) : nullptr;
    for (int dx = run.dx0; dx < run.dx1; ++dx) {
      const int x = anchor.x + dx;
      if (row != nullptr && x >= 0 && x < w) {
        const std::uint8_t* p = row + 3 * static_cast<std::size_t>(x);
        pixels_.insert(pixels_.end(), p, p + 3);
      } else {
        pixels_.insert(pixels_.end(), 3, 0);
      }
    }
  }
}

bool BoardPicture::SameAs(const BoardPicture& other) const {
  if (Empty() && other.Empty()) return true;
  if (anchor_ != other.anchor_ || pixels_.size() != other.pixels_.size()) return false;
  int differing = 0;
  for (std::size_t i = 0; i < pixels_.size(); i += 3) {
    const bool differs = std::abs(pixels_[i] - other.pixels_[i]) > kNoise ||
                         std::abs(pixels_[i + 1] - other.pixels_[i + 1]) > kNoise ||
                         std::abs(pixels_[i + 2] - other.pixels_[i + 2]) > kNoise;
    if (differs && ++differing > kStrayPixels) return false;
  }
  return true;
}
