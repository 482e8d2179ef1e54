// The colours a display adds between the page and the capture, learned from
// colours whose page value is known (an anchor's own pixels, the portal's
// fixed colours) and undone on a capture so that the reader sees sRGB again.
//
// A colour-managed browser maps each sRGB colour through the monitor's
// profile: linear light, a 3 x 3 matrix between the primaries, then the
// panel's tone curve per channel. The model is that, inverted: a tone curve
// per channel (the sRGB curve or a power law), a matrix, the sRGB encoding,
// and a small per-channel correction for tone curves that follow neither
// exactly. A model is kept only when it gives every known colour back within
// a few levels; otherwise the display is not understood and nothing is
// guessed.
#pragma once

#include <array>
#include <span>

#include "core/color.h"
#include "imaging/cximage.h"

struct ColorPair {
  Color seen;   // on the screen
  Color meant;  // the page's own sRGB colour
};

class DisplayColorModel {
 public:
  // Levels per channel a learned model may miss any known colour by.
  static constexpr int kDefaultTolerance = 2;

  // Fits the pairs; false when no model explains them within tolerance, and
  // then the model is left as it was. Too few or too alike colours (fewer
  // than kMinimumColors distinct) are not enough to learn from.
  bool Learn(std::span<const ColorPair> pairs, int tolerance = kDefaultTolerance);
  static constexpr int kMinimumColors = 8;

  // Back to "the display shows sRGB as it is".
  void Reset();
  bool IsIdentity() const { return identity_; }
  // Worst miss over the pairs of the last successful Learn, in levels.
  int MaxError() const { return maxError_; }

  Color ToPage(Color seen) const;
  // Every pixel of a 24-bit picture; other depths are left alone.
  void Apply(CxImage& picture) const;

 private:
  bool identity_ = true;
  int maxError_ = 0;
  // Seen level -> linear light, per channel.
  std::array<std::array<float, 256>, 3> decode_{};
  std::array<float, 9> matrix_{};
  // Page level after the matrix -> corrected page level, per channel.
  std::array<std::array<std::uint8_t, 256>, 3> correct_{};
};
