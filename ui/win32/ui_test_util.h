// Helpers of the Win32 window tests: pumping messages while waiting, and
// screen captures of a window's client area compared with our bitmaps.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "imaging/analysis.h"
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_desktop.h"

namespace ui_test {

// One Windows desktop for the whole test program, installed on first use.
inline Desktop& TheDesktop() {
  static std::unique_ptr<Desktop> desktop = [] {
    auto d = CreateWin32Desktop();
    InstallDesktop(d.get());
    return d;
  }();
  return *desktop;
}

inline void PumpFor(unsigned ms) {
  const DWORD start = GetTickCount();
  do {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(5);
  } while (GetTickCount() - start < ms);
}

inline bool PumpUntil(const std::function<bool()>& done, unsigned timeoutMs = 3000) {
  const DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > timeoutMs) return false;
    PumpFor(10);
  }
  return true;
}

// The screen under a rectangle of hwnd's client area.
inline std::unique_ptr<CxImage> CaptureClient(HWND hwnd, int x, int y, int width, int height) {
  POINT origin{x, y};
  ClientToScreen(hwnd, &origin);
  auto image = std::make_unique<CxImage>();
  if (!TheDesktop().CaptureScreen(origin.x, origin.y, width, height, image.get())) return nullptr;
  return image;
}

// y from the top.
inline Color PixelAt(const CxImage& image, int x, int y) {
  const RgbQuad q = image.ReadPixel(x, image.Height() - 1 - y);
  return MakeColor(q.red, q.green, q.blue);
}

// Pixels of `shown` at (x, y) onwards that differ from resource id's pixels
// at (srcX, srcY) onwards, over width x height; 0 when they all agree.
inline int CountDifferences(const CxImage& shown, int x, int y, int resourceId, int srcX, int srcY,
                            int width, int height) {
  const Bitmap picture = LoadBitmapResource(resourceId);
  if (!picture) return width * height;
  int wrong = 0;
  for (int dy = 0; dy < height; ++dy) {
    for (int dx = 0; dx < width; ++dx) {
      if (PixelAt(shown, x + dx, y + dy) != PixelAt(*picture, srcX + dx, srcY + dy)) ++wrong;
    }
  }
  return wrong;
}

inline RECT ClientRectOf(HWND parent, HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

inline std::string WindowText(HWND hwnd) {
  char text[256] = {};
  GetWindowTextA(hwnd, text, sizeof text);
  return text;
}

}  // namespace ui_test
