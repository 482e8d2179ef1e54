// A display's colour profile as a colour-managed browser applies it to the
// page: each sRGB colour converted to the colour the panel must be sent to
// show it. The reference game's presenters use it to show the page as a
// laptop with its maker's profile does.
#pragma once

#include <memory>
#include <string>

#include "game/canvas.h"
#include "imaging/cximage.h"

namespace quarro {

class DisplayProfile {
 public:
  // An ICC file; null with a reason when it cannot be used for a display.
  static std::unique_ptr<DisplayProfile> FromFile(const std::string& path, std::string* error);
  // sRGB primaries and white, with a tone curve of the panel's own that moves
  // mid levels by up to `levels` per channel (red up, green down, blue up):
  // what a maker's calibration often amounts to.
  static std::unique_ptr<DisplayProfile> ToneCurve(int levels);
  // What the command line takes: an ICC file, or "tone:N" for ToneCurve(N)
  // (N from 0 to 30).
  static std::unique_ptr<DisplayProfile> FromArgument(const std::string& argument,
                                                      std::string* error);

  ~DisplayProfile();
  DisplayProfile(const DisplayProfile&) = delete;
  DisplayProfile& operator=(const DisplayProfile&) = delete;

  Color ToDevice(Color page) const;
  void Apply(Canvas& canvas) const;
  // 24-bit pictures; others are left alone.
  void Apply(CxImage& picture) const;

 private:
  explicit DisplayProfile(void* transform) : transform_(transform) {}
  void* transform_;  // the colour engine's handle, page sRGB -> device RGB
};

}  // namespace quarro
