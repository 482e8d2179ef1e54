// The game as a browser shows it at a page scale (display scale x page
// zoom), for tests and benchmarks until the presenters draw it themselves.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "game/render.h"
#include "game/window_image.h"
#include "platform/fake/fake_desktop.h"

// A browser window as a display at page scale `scale` shows the game: the
// page drawn at its own size and stretched bilinearly with pixel centres from
// the page area's top-left, the frame around it grown with the scale. A phase
// (device pixels) draws the page that much right of and below its area's
// corner, as a browser may draw a part of a page.
struct ScaledWindow {
  CxImage picture;
  Point pageOrigin;  // the page area's top-left in the window
  Size page;         // the page area in device pixels
};
inline ScaledWindow RenderScaledWindow(const quarro::Game& game, const quarro::View& view,
                                       double scale, double phase = 0) {
  const quarro::Canvas window = quarro::RenderWindow(game, view);
  const quarro::Canvas page =
      window.Crop(quarro::kFrameSide, view.frameTop, view.page.width, view.page.height);
  const int side = static_cast<int>(std::lround(quarro::kFrameSide * scale));
  const int top = static_cast<int>(std::lround(view.frameTop * scale));
  const int pw = static_cast<int>(std::ceil(view.page.width * scale - 1e-6));
  const int ph = static_cast<int>(std::ceil(view.page.height * scale - 1e-6));
  quarro::Canvas out(pw + 2 * side, ph + top + side, 0);
  for (int y = 0; y < out.Height(); ++y) {
    for (int x = 0; x < out.Width(); ++x) {
      const int px = x - side, py = y - top;
      if (px < 0 || py < 0 || px >= pw || py >= ph) {
        // The frame: only its colours matter.
        out.Set(x, y,
                window.Get(std::min(static_cast<int>(x / scale), window.Width() - 1),
                           std::min(static_cast<int>(y / scale), window.Height() - 1)));
        continue;
      }
      const double fx = std::clamp((px + 0.5 - phase) / scale - 0.5, 0.0, page.Width() - 1.0);
      const double fy = std::clamp((py + 0.5 - phase) / scale - 0.5, 0.0, page.Height() - 1.0);
      const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
      const int jx = std::min(ix + 1, page.Width() - 1), jy = std::min(iy + 1, page.Height() - 1);
      const double tx = fx - ix, ty = fy - iy;
      auto channel = [&](auto of) {
        const double top = of(page.Get(ix, iy)) * (1 - tx) + of(page.Get(jx, iy)) * tx;
        const double bottom = of(page.Get(ix, jy)) * (1 - tx) + of(page.Get(jx, jy)) * tx;
        return static_cast<std::uint8_t>(std::lround(top * (1 - ty) + bottom * ty));
      };
      out.Set(x, y,
              MakeColor(channel([](Color c) { return RedOf(c); }),
                        channel([](Color c) { return GreenOf(c); }),
                        channel([](Color c) { return BlueOf(c); })));
    }
  }
  ScaledWindow result;
  quarro::ToImage(out, &result.picture);
  result.pageOrigin = {side, top};
  result.page = {pw, ph};
  return result;
}

// A browser window on the fake desktop that shows a fixed picture, its page
// area a child window as a Chromium-family browser has it. The picture can be
// swapped.
struct PictureBrowser {
  FakeWindow* frame = nullptr;
  FakeWindow* page = nullptr;
  std::shared_ptr<ScaledWindow> shown = std::make_shared<ScaledWindow>();

  // The page area follows the picture's; the window keeps its size.
  void Show(ScaledWindow picture) {
    *shown = std::move(picture);
    const Point o = shown->pageOrigin;
    page->SetPlacedRect({o.x, o.y, o.x + shown->page.width, o.y + shown->page.height});
    frame->Invalidate();
    page->Invalidate();
  }
};
inline void CopyPicture(const CxImage& from, Point at, CxImage& to) {
  if (from.BitsPerPixel() == 24 && to.BitsPerPixel() == 24 && at.x >= 0 && at.y >= 0 &&
      at.x + to.Width() <= from.Width() && at.y + to.Height() <= from.Height()) {
    // All of it inside the picture: whole rows (a capture repaints it each time).
    for (int y = 0; y < to.Height(); ++y) {
      std::memcpy(to.RowFromTop(y), from.RowFromTop(y + at.y) + 3 * at.x, 3 * to.Width());
    }
    return;
  }
  for (int y = 0; y < to.Height(); ++y) {
    for (int x = 0; x < to.Width(); ++x) {
      const int sx = x + at.x, sy = y + at.y;
      // Beyond the picture: the browser's empty background, never what an
      // earlier picture left there.
      if (sx < 0 || sy < 0 || sx >= from.Width() || sy >= from.Height()) {
        to.WritePixel(x, to.Height() - 1 - y, MakeColor(255, 255, 255));
        continue;
      }
      const RgbQuad q = from.ReadPixel(sx, from.Height() - 1 - sy);
      to.WritePixel(x, to.Height() - 1 - y, MakeColor(q.red, q.green, q.blue));
    }
  }
}

// A window of `picture`'s size at `at` on the desktop, showing it, in front.
// The class is a Chromium browser's unless given: another class is a window
// the locator neither zooms nor sizes, whose page area it does not know.
inline PictureBrowser AddPictureBrowser(FakeDesktop& desktop, ScaledWindow picture, Point at,
                                        const char* className = "Chrome_WidgetWin_1") {
  PictureBrowser b;
  const Size size{picture.picture.Width(), picture.picture.Height()};
  b.frame = &desktop.AddWindow(
      {className, "Quarro - Chromium", {at.x, at.y, at.x + size.width, at.y + size.height}});
  const Point origin = picture.pageOrigin;
  const Size page = picture.page;
  b.page = &desktop.AddChild(*b.frame,
                             {"Chrome_RenderWidgetHostHWND",
                              "page",
                              {origin.x, origin.y, origin.x + page.width, origin.y + page.height}});
  *b.shown = std::move(picture);
  auto shown = b.shown;
  b.frame->SetPainter([shown](CxImage& out) { CopyPicture(shown->picture, {0, 0}, out); });
  b.page->SetPainter(
      [shown](CxImage& out) { CopyPicture(shown->picture, shown->pageOrigin, out); });
  desktop.SetForegroundWindow(b.frame->Handle());
  return b;
}
