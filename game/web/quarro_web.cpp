// The reference game as a web page: the same Session as quarro-game.exe,
// compiled to WebAssembly. The page's script (shell.html) owns the canvas,
// the mouse and the log's trip to the server; everything the game decides
// happens here. Sizes and points are canvas pixels of the page area; the
// window frame Session draws around it is the browser's own business here.
// With &anim= the page runs the game's clock on requestAnimationFrame's.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/session.h"
#include "game/web/page_query.h"

namespace {

// A viewport larger than this is drawn at this size (white beyond it): the
// picture lives in the wasm heap four bytes a pixel.
constexpr int kMaxSide = 8000;

struct Page {
  std::unique_ptr<quarro::Session> session;
  std::string error;
  std::vector<std::uint8_t> rgba;
  int width = 0;
  int height = 0;
  std::uint64_t revision = ~std::uint64_t{0};
  bool clockHeld = false;  // &at= holds the clock at one moment
};

Page& ThePage() {
  static Page page;
  return page;
}

::Size Clamped(int width, int height) {
  return {std::clamp(width, 1, kMaxSide), std::clamp(height, 1, kMaxSide)};
}

::Point WindowPoint(int x, int y) { return {x + quarro::kPageOrigin.x, y + quarro::kPageOrigin.y}; }

}  // namespace

extern "C" {

// Starts the game the address asks for on a page of width x height canvas
// pixels. 0 when it runs; otherwise quarro_error() says why.
EMSCRIPTEN_KEEPALIVE int quarro_start(const char* query, int width, int height) {
  Page& p = ThePage();
  quarro::GameArgs args;
  long long at = -1;
  if (!quarro::ParsePageQuery(query != nullptr ? query : "", &args, &p.error, &at)) return 1;
  p.session =
      std::make_unique<quarro::Session>(quarro::SessionOptions{.seed = args.seed,
                                                               .page = Clamped(width, height),
                                                               .shortGames = args.shortGames,
                                                               .anim = args.anim});
  if (args.screen != quarro::Screen::Board) {
    p.session->Show(args.screen, 0, !quarro::IsInterstitial(args.screen));
  }
  p.clockHeld = at >= 0;
  if (p.clockHeld) p.session->SetTime(static_cast<std::uint64_t>(at));
  return 0;
}

EMSCRIPTEN_KEEPALIVE const char* quarro_error() { return ThePage().error.c_str(); }

// The viewport changed size (a resized window, or a zoom that changed how
// many canvas pixels fit).
EMSCRIPTEN_KEEPALIVE void quarro_resize(int width, int height) {
  if (ThePage().session) ThePage().session->SetPageSize(Clamped(width, height));
}

// Whether the game moves: the page then draws on every animation frame.
EMSCRIPTEN_KEEPALIVE int quarro_animated() {
  return ThePage().session && ThePage().session->Speed() != quarro::AnimSpeed::None ? 1 : 0;
}

// The game's clock: milliseconds since the game started on the page.
EMSCRIPTEN_KEEPALIVE void quarro_time(double ms) {
  Page& p = ThePage();
  if (p.session && !p.clockHeld && ms > 0) p.session->SetTime(static_cast<std::uint64_t>(ms));
}

EMSCRIPTEN_KEEPALIVE void quarro_move(int x, int y) {
  if (ThePage().session) ThePage().session->PointerMove(WindowPoint(x, y));
}

EMSCRIPTEN_KEEPALIVE void quarro_leave() {
  if (ThePage().session) ThePage().session->PointerLeave();
}

EMSCRIPTEN_KEEPALIVE void quarro_press(int x, int y) {
  if (ThePage().session) ThePage().session->Press(WindowPoint(x, y));
}

EMSCRIPTEN_KEEPALIVE void quarro_release(int x, int y) {
  if (ThePage().session) ThePage().session->Release(WindowPoint(x, y));
}

// Whether the picture changed since quarro_pixels() last made it.
EMSCRIPTEN_KEEPALIVE int quarro_changed() {
  const Page& p = ThePage();
  return p.session && p.session->Revision() != p.revision ? 1 : 0;
}

// The page area's picture, RGBA rows top-down, quarro_width() x
// quarro_height(); made again only when the session changed.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* quarro_pixels() {
  Page& p = ThePage();
  if (!p.session) return nullptr;
  if (p.session->Revision() != p.revision || p.rgba.empty()) {
    const quarro::Canvas window = p.session->Render();
    const ::Size page = p.session->CurrentView().page;
    p.width = page.width;
    p.height = page.height;
    p.rgba.resize(static_cast<std::size_t>(p.width) * p.height * 4);
    std::uint8_t* out = p.rgba.data();
    for (int y = 0; y < p.height; ++y) {
      for (int x = 0; x < p.width; ++x) {
        const Color c = window.Get(x + quarro::kPageOrigin.x, y + quarro::kPageOrigin.y);
        *out++ = RedOf(c);
        *out++ = GreenOf(c);
        *out++ = BlueOf(c);
        *out++ = 255;
      }
    }
    p.revision = p.session->Revision();
  }
  return p.rgba.data();
}

EMSCRIPTEN_KEEPALIVE int quarro_width() { return ThePage().width; }
EMSCRIPTEN_KEEPALIVE int quarro_height() { return ThePage().height; }

// The log: quarro-game.exe --log's lines, in order.
EMSCRIPTEN_KEEPALIVE int quarro_log_size() {
  return ThePage().session ? static_cast<int>(ThePage().session->Log().size()) : 0;
}

EMSCRIPTEN_KEEPALIVE const char* quarro_log_line(int i) {
  const Page& p = ThePage();
  if (!p.session || i < 0 || i >= static_cast<int>(p.session->Log().size())) return "";
  return p.session->Log()[static_cast<std::size_t>(i)].c_str();
}

}  // extern "C"
