// Any bytes as a .bmp file: the reader must refuse or load, never misbehave,
// and whatever it loads must survive a write and a second read unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "imaging/analysis.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CxImage img;
  if (!img.DecodeBmp({data, size})) {
    if (img.IsValid() || img.LastError()[0] == '\0') std::abort();
    return 0;
  }
  const std::vector<std::uint8_t> file = img.EncodeBmp();
  CxImage again;
  if (!again.DecodeBmp(file)) std::abort();
  if (again.Width() != img.Width() || again.Height() != img.Height()) std::abort();
  for (int y = 0; y < img.Height(); ++y)
    for (int x = 0; x < img.Width(); ++x)
      if (!(img.ReadPixel(x, y) == again.ReadPixel(x, y))) std::abort();
  // Touch the pixels through the primitives too.
  CountColorPixels(&img, 0x808080, 40);
  Bitmap filtered;
  FilterTwoColors(&img, 0xFFFFFF, 0, &filtered, 25);
  Point p;
  FindColorPixel(&img, 0xFFFFFF, &p, -3, -3, img.Width() + 3, img.Height() + 3, 1, 1, true);
  return 0;
}
