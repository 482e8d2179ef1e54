#include "platform/win32/win32_test_windows.h"

#include <set>

namespace win32_test {
namespace {

void RegisterClassOnce(const std::wstring& name, WNDPROC proc) {
  static std::set<std::wstring> registered;
  if (registered.count(name) != 0) return;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  wc.lpszClassName = name.c_str();
  RegisterClassExW(&wc);
  registered.insert(name);
}

}  // namespace

TestWindow::TestWindow(Options options) : options_(std::move(options)) {
  RegisterClassOnce(options_.className, Proc);
  const RECT& r = options_.rect;
  hwnd_ = CreateWindowExW(options_.exStyle, options_.className.c_str(), options_.title.c_str(),
                          options_.style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                          options_.parent, nullptr, GetModuleHandleW(nullptr), this);
}

TestWindow::~TestWindow() {
  if (hwnd_ != nullptr) DestroyWindow(hwnd_);
}

LRESULT CALLBACK TestWindow::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* self = static_cast<TestWindow*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<TestWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    if (self != nullptr) self->hwnd_ = nullptr;
    self = nullptr;
  }
  return self != nullptr ? self->Handle(msg, wp, lp) : DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT TestWindow::Handle(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
      events_.push_back(
          Event{msg, wp, POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))}});
      return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_APP:
      events_.push_back(Event{msg, wp, {}});
      return 0;
    case WM_PAINT:
      Paint();
      return 0;
    default:
      return DefWindowProcW(hwnd_, msg, wp, lp);
  }
}

void TestWindow::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  RECT client;
  GetClientRect(hwnd_, &client);
  if (options_.pattern && client.right > 0 && client.bottom > 0) {
    const int w = client.right;
    const int h = client.bottom;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const Color c = options_.pattern(x, y);
        pixels[static_cast<std::size_t>(y) * w + x] =
            (std::uint32_t{RedOf(c)} << 16) | (std::uint32_t{GreenOf(c)} << 8) | BlueOf(c);
      }
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, 0, 0, w, h, 0, 0, 0, h, pixels.data(), &info, DIB_RGB_COLORS);
  }
  EndPaint(hwnd_, &ps);
  ++paints_;
}

bool PumpUntil(Desktop& desktop, const std::function<bool()>& done, unsigned timeoutMs) {
  const std::uint32_t start = desktop.TickCount();
  while (!done()) {
    if (desktop.TickCount() - start > timeoutMs) return done();
    desktop.PumpMessages();
    desktop.Sleep(1);
  }
  return true;
}

void PumpFor(Desktop& desktop, unsigned ms) {
  PumpUntil(
      desktop, [] { return false; }, ms);
}

Color TestPattern(int x, int y) {
  return MakeColor(static_cast<std::uint8_t>(x * 7 + y * 3 + 11),
                   static_cast<std::uint8_t>(y * 5 + x * 2 + 29),
                   static_cast<std::uint8_t>((x ^ y) * 13 + 71));
}

}  // namespace win32_test
