#include "game/display_profile.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quarro {
namespace {

// A relative colorimetric conversion, as browsers map page colours to the
// monitor: in-gamut colours keep their appearance, the white point is the
// panel's own.
void* Transform(cmsHPROFILE display) {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  void* t = cmsCreateTransform(srgb, TYPE_RGB_8, display, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC,
                               cmsFLAGS_NOCACHE);
  cmsCloseProfile(srgb);
  return t;
}

double SrgbToLinear(double v) {
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

}  // namespace

std::unique_ptr<DisplayProfile> DisplayProfile::FromFile(const std::string& path,
                                                         std::string* error) {
  cmsHPROFILE display = cmsOpenProfileFromFile(path.c_str(), "r");
  if (display == nullptr) {
    if (error) *error = "cannot read the colour profile " + path;
    return nullptr;
  }
  if (cmsGetColorSpace(display) != cmsSigRgbData) {
    cmsCloseProfile(display);
    if (error) *error = "not an RGB display profile: " + path;
    return nullptr;
  }
  void* t = Transform(display);
  cmsCloseProfile(display);
  if (t == nullptr) {
    if (error) *error = "the colour profile cannot take page colours: " + path;
    return nullptr;
  }
  return std::unique_ptr<DisplayProfile>(new DisplayProfile(t));
}

std::unique_ptr<DisplayProfile> DisplayProfile::FromArgument(const std::string& argument,
                                                             std::string* error) {
  if (argument.rfind("tone:", 0) != 0) return FromFile(argument, error);
  const std::string n = argument.substr(5);
  const bool digits = !n.empty() && n.size() <= 2 &&
                      std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!digits || std::stoi(n) > 30) {
    if (error) *error = "a tone curve is tone:N with N from 0 to 30, not " + argument;
    return nullptr;
  }
  return ToneCurve(std::stoi(n));
}

std::unique_ptr<DisplayProfile> DisplayProfile::ToneCurve(int levels) {
  constexpr int kPoints = 4096;
  cmsToneCurve* curves[3] = {};
  const int sign[3] = {1, -1, 1};
  for (int ch = 0; ch < 3; ++ch) {
    // The panel shows device level d as sRGB level d + bump(d): a page level
    // is sent about bump lower.
    std::vector<float> values(kPoints);
    for (int i = 0; i < kPoints; ++i) {
      const double d = double(i) / (kPoints - 1);
      const double bump = sign[ch] * levels / 255.0 * std::sin(M_PI * d);
      values[i] = static_cast<float>(SrgbToLinear(std::clamp(d + bump, 0.0, 1.0)));
    }
    curves[ch] = cmsBuildTabulatedToneCurveFloat(nullptr, kPoints, values.data());
  }
  cmsCIExyY white;
  cmsWhitePointFromTemp(&white, 6504);
  const cmsCIExyYTRIPLE primaries = {
      {0.6400, 0.3300, 1.0}, {0.3000, 0.6000, 1.0}, {0.1500, 0.0600, 1.0}};
  cmsHPROFILE display = cmsCreateRGBProfile(&white, &primaries, curves);
  for (cmsToneCurve* c : curves) cmsFreeToneCurve(c);
  if (display == nullptr) return nullptr;
  void* t = Transform(display);
  cmsCloseProfile(display);
  if (t == nullptr) return nullptr;
  return std::unique_ptr<DisplayProfile>(new DisplayProfile(t));
}

DisplayProfile::~DisplayProfile() { cmsDeleteTransform(transform_); }

Color DisplayProfile::ToDevice(Color page) const {
  const std::uint8_t in[3] = {RedOf(page), GreenOf(page), BlueOf(page)};
  std::uint8_t out[3];
  cmsDoTransform(transform_, in, out, 1);
  return MakeColor(out[0], out[1], out[2]);
}

void DisplayProfile::Apply(Canvas& canvas) const {
  std::vector<std::uint8_t> row(3 * static_cast<std::size_t>(canvas.Width())), out(row.size());
  for (int y = 0; y < canvas.Height(); ++y) {
    for (int x = 0; x < canvas.Width(); ++x) {
      const Color c = canvas.Get(x, y);
      row[3 * x] = RedOf(c);
      row[3 * x + 1] = GreenOf(c);
      row[3 * x + 2] = BlueOf(c);
    }
    cmsDoTransform(transform_, row.data(), out.data(), static_cast<cmsUInt32Number>(canvas.Width()));
    for (int x = 0; x < canvas.Width(); ++x) {
      canvas.Set(x, y, MakeColor(out[3 * x], out[3 * x + 1], out[3 * x + 2]));
    }
  }
}

void DisplayProfile::Apply(CxImage& picture) const {
  if (!picture.IsValid() || picture.BitsPerPixel() != 24) return;
  std::vector<std::uint8_t> row(3 * static_cast<std::size_t>(picture.Width())), out(row.size());
  for (std::int32_t y = 0; y < picture.Height(); ++y) {
    std::uint8_t* px = picture.RowFromTop(y);
    for (std::int32_t x = 0; x < picture.Width(); ++x) {  // stored blue, green, red
      row[3 * x] = px[3 * x + 2];
      row[3 * x + 1] = px[3 * x + 1];
      row[3 * x + 2] = px[3 * x];
    }
    cmsDoTransform(transform_, row.data(), out.data(), static_cast<cmsUInt32Number>(picture.Width()));
    for (std::int32_t x = 0; x < picture.Width(); ++x) {
      px[3 * x + 2] = out[3 * x];
      px[3 * x + 1] = out[3 * x + 1];
      px[3 * x] = out[3 * x + 2];
    }
  }
}

}  // namespace quarro
