// quarro-game.exe: the reference game in a window that looks and behaves
// like a browser showing it, of the family --browser names (Chrome by
// default, Firefox, Internet Explorer). The top-level window has the
// browser's class and draws the frame (tab strip and toolbars, as tall as the
// family's); a child of the browser's page-area class shows the page and
// takes the mouse (Internet Explorer's inside a host child, as there). All
// draw the one picture Session renders, so a capture of the window is that
// picture pixel for pixel. The display's DPI sets the display scale: the frame
// grows with it and the page is the game's CSS page stretched to it times the
// zoom, as a browser shows a canvas game on a laptop at 125 % or 150 %. Ctrl+0
// goes to --default-zoom; --profile keeps the site's zoom across a restart.
// With --anim the game moves: a timer advances its clock, every frame while
// something moves and a few times a second for the drifting background.
// A test fixture and a demo partner, not a product.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "game/game_args.h"
#include "game/session.h"
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_text.h"

#include <shellapi.h>

namespace {

using quarro::Session;

constexpr wchar_t kTitle[] = L"Quarro - Puzzle Portal";
// The tab strip: dragging it moves the window, as in the browser.
constexpr int kTabStripHeight = 40;
constexpr UINT_PTR kClockTimer = 1;
// A frame while something moves; the background's drift and the glow are
// slow enough for less.
constexpr UINT kMovingMs = 16;
constexpr UINT kRestingMs = 50;

// The site's zoom as the profile file keeps it ("zoom P"); 0 when none.
int ReadProfileZoom(const std::string& path) {
  if (path.empty()) return 0;
  std::FILE* f = _wfopen(win32::Widen(path).c_str(), L"rb");
  if (f == nullptr) return 0;
  int zoom = 0;
  if (std::fscanf(f, "zoom %d", &zoom) != 1) zoom = 0;
  std::fclose(f);
  return zoom;
}

void WriteProfileZoom(const std::string& path, int zoom) {
  if (path.empty()) return;
  std::FILE* f = _wfopen(win32::Widen(path).c_str(), L"wb");
  if (f == nullptr) return;
  std::fprintf(f, "zoom %d\n", zoom);
  std::fclose(f);
}

// The monitor's scale, as Windows sets it for a DPI-aware program: the
// display's DPI over 96 (Wine takes it from the prefix's LogPixels).
double DisplayScale() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return dpi >= 48 && dpi <= 480 ? dpi / 96.0 : 1.0;
}

int OpeningZoom(const quarro::GameArgs& args) {
  if (args.zoomGiven) return args.zoomPercent;
  const int kept = ReadProfileZoom(args.profilePath);
  return kept > 0 ? kept : args.defaultZoom;
}

// The page area in device pixels: --page (848 x 600 unless given) is in
// pixels at 100 %, and grows with the display scale as any DPI-aware
// program's window does; the zoom does not resize the window.
::Size OpeningPage(const quarro::GameArgs& args, double displayScale) {
  return {static_cast<int>(std::lround(args.page.width * displayScale)),
          static_cast<int>(std::lround(args.page.height * displayScale))};
}

class GameWindow {
 public:
  GameWindow(const quarro::GameArgs& args, std::FILE* log, double displayScale)
      : family_(args.browser),
        session_(quarro::SessionOptions{.seed = args.seed,
                                        .zoomPercent = OpeningZoom(args),
                                        .page = OpeningPage(args, displayScale),
                                        .shortGames = args.shortGames,
                                        .frameTop = quarro::FrameTopOf(args.browser),
                                        .displayScale = displayScale,
                                        .defaultZoom = args.defaultZoom,
                                        .family = args.browser,
                                        .anim = args.anim,
                                        .arrivals = args.arrivals}),
        profilePath_(args.profilePath),
        keptZoom_(ReadProfileZoom(args.profilePath)),
        defaultZoom_(args.defaultZoom),
        log_(log) {
    if (args.screen != quarro::Screen::Board) {
      session_.Show(args.screen, 0, !quarro::IsInterstitial(args.screen));
    }
  }

  bool Create(HINSTANCE instance, ::Point position) {
    const std::wstring frameClass = win32::Widen(quarro::TopLevelClassOf(family_));
    const std::wstring pageClass = win32::Widen(quarro::PageClassOf(family_));
    const char* host = quarro::PageHostClassOf(family_);
    const std::wstring hostClass = host != nullptr ? win32::Widen(host) : std::wstring();
    // Firefox's page has the frame's class: one class, one procedure, which
    // tells the two apart by their style.
    WNDCLASSEXW frame{};
    frame.cbSize = sizeof frame;
    frame.lpfnWndProc = &GameWindow::Proc;
    frame.hInstance = instance;
    frame.hCursor = LoadCursor(nullptr, IDC_ARROW);
    frame.lpszClassName = frameClass.c_str();
    if (!RegisterClassExW(&frame)) return false;
    WNDCLASSEXW page = frame;
    page.lpszClassName = pageClass.c_str();
    if (pageClass != frameClass && !RegisterClassExW(&page)) return false;
    WNDCLASSEXW hostInfo = frame;
    hostInfo.lpfnWndProc = &GameWindow::HostProc;
    hostInfo.lpszClassName = hostClass.c_str();
    if (host != nullptr && !RegisterClassExW(&hostInfo)) return false;

    const ::Size p = session_.CurrentView().page;
    const ::Size outer = quarro::WindowSizeOf(session_.CurrentView());
    // No system frame: the window's outer rectangle is all ours to draw, as
    // the browser draws its own.
    frame_ =
        CreateWindowExW(WS_EX_APPWINDOW, frameClass.c_str(), kTitle,
                        WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX, position.x,
                        position.y, outer.width, outer.height, nullptr, nullptr, instance, this);
    if (frame_ == nullptr) return false;
    const ::Point origin = quarro::PageOriginOf(session_.CurrentView());
    HWND parent = frame_;
    ::Point at = origin;
    if (host != nullptr) {
      host_ = CreateWindowExW(0, hostClass.c_str(), L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                              origin.x, origin.y, p.width, p.height, frame_, nullptr, instance,
                              nullptr);
      if (host_ == nullptr) return false;
      parent = host_;
      at = {0, 0};
    }
    page_ = CreateWindowExW(0, pageClass.c_str(), L"", WS_CHILD | WS_VISIBLE, at.x, at.y, p.width,
                            p.height, parent, nullptr, instance, this);
    if (page_ == nullptr) return false;
    if (session_.Speed() != quarro::AnimSpeed::None) {
      session_.SetTime(GetTickCount64());
      RunClock();
    }
    WriteLog();
    ShowWindow(frame_, SW_SHOW);
    UpdateWindow(frame_);
    SetForegroundWindow(frame_);
    return true;
  }

 private:
  static GameWindow* From(HWND hwnd, UINT msg, LPARAM lp) {
    if (msg == WM_NCCREATE) {
      auto* self = static_cast<GameWindow*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
      return self;
    }
    return reinterpret_cast<GameWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  }

  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    GameWindow* self = From(hwnd, msg, lp);
    if (self == nullptr) return DefWindowProcW(hwnd, msg, wp, lp);
    const bool child = (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) != 0;
    return child ? self->Page(hwnd, msg, wp, lp) : self->Frame(hwnd, msg, wp, lp);
  }
  // The page's host is always covered by the page: nothing to draw.
  static LRESULT CALLBACK HostProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_ERASEBKGND) return 1;
    return DefWindowProcW(hwnd, msg, wp, lp);
  }

  LRESULT Frame(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
      case WM_PAINT:
        Paint(hwnd, {0, 0});
        return 0;
      case WM_ERASEBKGND:
        return 1;
      case WM_SIZE:
        if (wp != SIZE_MINIMIZED) Resized(LOWORD(lp), HIWORD(lp));
        return 0;
      case WM_NCHITTEST: {
        POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        ScreenToClient(hwnd, &p);
        RECT r;
        GetClientRect(hwnd, &r);
        if (p.y < Scaled(kTabStripHeight) && p.x < CloseButtonLeft(r.right)) return HTCAPTION;
        return HTCLIENT;
      }
      case WM_LBUTTONUP: {
        RECT r;
        GetClientRect(hwnd, &r);
        const int x = static_cast<short>(LOWORD(lp)), y = static_cast<short>(HIWORD(lp));
        if (y < Scaled(kTabStripHeight) && x >= CloseButtonLeft(r.right))
          PostMessageW(hwnd, WM_CLOSE, 0, 0);
        return 0;
      }
      case WM_KEYDOWN:
      case WM_KEYUP:
      case WM_SYSKEYDOWN:
      case WM_SYSKEYUP:
        Key(static_cast<int>(wp), msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN);
        break;
      case WM_MOUSEWHEEL:
        Wheel(GET_WHEEL_DELTA_WPARAM(wp), (GET_KEYSTATE_WPARAM(wp) & MK_CONTROL) != 0);
        return 0;
      case WM_KILLFOCUS:
        controlDown_ = false;
        break;
      case WM_TIMER:
        if (wp != kClockTimer) break;
        session_.SetTime(GetTickCount64());
        Sync();
        RunClock();
        return 0;
      case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
      default:
        break;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
  }

  LRESULT Page(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // Window points in device pixels; the session maps them through the
    // page's scale to the cell or button they land on.
    const ::Point origin = quarro::PageOriginOf(session_.CurrentView());
    const ::Point at{static_cast<short>(LOWORD(lp)) + origin.x,
                     static_cast<short>(HIWORD(lp)) + origin.y};
    switch (msg) {
      case WM_PAINT:
        Paint(hwnd, origin);
        return 0;
      case WM_ERASEBKGND:
        return 1;
      case WM_LBUTTONDOWN:
        SetCapture(hwnd);
        session_.SetTime(GetTickCount64());
        session_.Press(at);
        Sync();
        return 0;
      case WM_MOUSEMOVE:
        if (session_.Speed() == quarro::AnimSpeed::None) break;
        if (!tracking_) {
          // Told when the pointer leaves, so that no piece glows under it then.
          TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, hwnd, 0};
          tracking_ = TrackMouseEvent(&track) != FALSE;
        }
        session_.SetTime(GetTickCount64());
        session_.PointerMove(at);
        Sync();
        RunClock();
        return 0;
      case WM_MOUSELEAVE:
        tracking_ = false;
        session_.PointerLeave();
        Sync();
        return 0;
      case WM_LBUTTONUP:
        if (GetCapture() == hwnd) ReleaseCapture();
        session_.SetTime(GetTickCount64());
        session_.Release(at);
        Sync();
        RunClock();
        return 0;
      case WM_KEYDOWN:
      case WM_KEYUP:
      case WM_SYSKEYDOWN:
      case WM_SYSKEYUP:
      case WM_MOUSEWHEEL:
        // Keys reach the browser whichever of its windows has the focus.
        return SendMessageW(frame_, msg, wp, lp);
      default:
        break;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
  }

  // The frame's own sizes grow with the display scale.
  int Scaled(int frameSize) const {
    return static_cast<int>(std::lround(frameSize * session_.CurrentView().displayScale));
  }
  int CloseButtonLeft(int width) const { return width - Scaled(138 - 96); }

  // Ctrl is followed from the key messages themselves: the key state that
  // injected input leaves behind cannot be trusted everywhere.
  void Key(int vk, bool down) {
    if (vk == VK_CONTROL || vk == VK_LCONTROL || vk == VK_RCONTROL) {
      controlDown_ = down;
      return;
    }
    if (!down || !controlDown_) return;
    if (vk == '0' || vk == VK_NUMPAD0) {
      session_.ResetZoom();
    } else if (vk == VK_OEM_PLUS || vk == VK_ADD) {
      session_.StepZoom(+1);
    } else if (vk == VK_OEM_MINUS || vk == VK_SUBTRACT) {
      session_.StepZoom(-1);
    }
    Sync();
  }

  // Ctrl with the wheel steps the zoom once a notch, as the keys do.
  void Wheel(int delta, bool control) {
    if (!control && !controlDown_) {
      wheelDelta_ = 0;
      return;
    }
    wheelDelta_ += delta;
    for (; wheelDelta_ >= WHEEL_DELTA; wheelDelta_ -= WHEEL_DELTA) session_.StepZoom(+1);
    for (; wheelDelta_ <= -WHEEL_DELTA; wheelDelta_ += WHEEL_DELTA) session_.StepZoom(-1);
    Sync();
  }

  void Resized(int width, int height) {
    const quarro::View& view = session_.CurrentView();
    const int side = quarro::DeviceFrameSide(view);
    const ::Point origin = quarro::PageOriginOf(view);
    const ::Size page{width - 2 * side, height - origin.y - side};
    if (host_ != nullptr) {
      MoveWindow(host_, origin.x, origin.y, page.width, page.height, FALSE);
      if (page_ != nullptr) MoveWindow(page_, 0, 0, page.width, page.height, FALSE);
    } else if (page_ != nullptr) {
      MoveWindow(page_, origin.x, origin.y, page.width, page.height, FALSE);
    }
    session_.SetPageSize(page);
    Sync();
    // The frame's right-hand items move with the edge.
    InvalidateRect(frame_, nullptr, FALSE);
  }

  // The clock's timer at the pace of what is moving.
  void RunClock() {
    if (session_.Speed() == quarro::AnimSpeed::None) return;
    const UINT every = session_.Animating() ? kMovingMs : kRestingMs;
    if (every == clockMs_) return;
    clockMs_ = every;
    SetTimer(frame_, kClockTimer, every, nullptr);
  }

  // Repaints and logs whatever the session did since the last look.
  void Sync() {
    WriteLog();
    // The site's zoom goes into the profile when it changes, as a browser
    // keeps it per site; back at the default it is forgotten.
    const quarro::View& view = session_.CurrentView();
    const int keep = view.zoomPercent == defaultZoom_ ? 0 : view.zoomPercent;
    if (!profilePath_.empty() && keep != keptZoom_) {
      keptZoom_ = keep;
      WriteProfileZoom(profilePath_, keep);
    }
    if (session_.Revision() == shownRevision_) return;
    shownRevision_ = session_.Revision();
    InvalidateRect(frame_, nullptr, FALSE);
    if (page_ != nullptr) InvalidateRect(page_, nullptr, FALSE);
  }

  void WriteLog() {
    const std::vector<std::string>& lines = session_.Log();
    if (log_ != nullptr) {
      for (; logged_ < lines.size(); ++logged_) std::fprintf(log_, "%s\n", lines[logged_].c_str());
      std::fflush(log_);
    }
    logged_ = lines.size();
  }

  // The session's picture as 32-bit top-down pixels, made again only when
  // the session changed.
  void Render() {
    if (pixelsRevision_ == session_.Revision() && !pixels_.empty()) return;
    const quarro::Canvas c = session_.Render();
    width_ = c.Width();
    height_ = c.Height();
    pixels_.resize(static_cast<std::size_t>(width_) * height_);
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        const Color v = c.Get(x, y);
        pixels_[static_cast<std::size_t>(y) * width_ + x] =
            (std::uint32_t{RedOf(v)} << 16) | (std::uint32_t{GreenOf(v)} << 8) | BlueOf(v);
      }
    }
    pixelsRevision_ = session_.Revision();
  }

  // Draws the picture with window point `origin` at the client's top-left.
  void Paint(HWND hwnd, ::Point origin) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    Render();
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width_;
    info.bmiHeader.biHeight = -height_;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, -origin.x, -origin.y, static_cast<DWORD>(width_),
                      static_cast<DWORD>(height_), 0, 0, 0, static_cast<UINT>(height_),
                      pixels_.data(), &info, DIB_RGB_COLORS);
    EndPaint(hwnd, &ps);
  }

  quarro::BrowserFamily family_;
  Session session_;
  std::string profilePath_;
  int keptZoom_ = 0;
  int defaultZoom_ = 100;
  std::FILE* log_;
  std::size_t logged_ = 0;
  HWND frame_ = nullptr;
  HWND host_ = nullptr;  // Internet Explorer's window between frame and page
  HWND page_ = nullptr;
  bool controlDown_ = false;
  int wheelDelta_ = 0;
  UINT clockMs_ = 0;
  bool tracking_ = false;  // the page asked to hear when the pointer leaves
  std::uint64_t shownRevision_ = 0;
  std::uint64_t pixelsRevision_ = 0;
  std::vector<std::uint32_t> pixels_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::string> args;
  for (int i = 1; argv != nullptr && i < argc; ++i) args.push_back(win32::Narrow(argv[i]));
  if (argv != nullptr) LocalFree(argv);

  quarro::GameArgs parsed;
  std::string error;
  if (!quarro::ParseGameArgs(args, &parsed, &error)) {
    std::fprintf(stderr, "quarro-game: %s\n%s", error.c_str(), quarro::GameUsage().c_str());
    return 2;
  }
  std::FILE* log = nullptr;
  if (!parsed.logPath.empty()) {
    log = _wfopen(win32::Widen(parsed.logPath).c_str(), L"wb");
    if (log == nullptr) {
      std::fprintf(stderr, "quarro-game: cannot write %s\n", parsed.logPath.c_str());
      return 1;
    }
  }
  int rc = 1;
  {
    GameWindow window(parsed, log, DisplayScale());
    if (window.Create(instance, parsed.position)) {
      MSG msg;
      while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      rc = 0;
    }
  }
  if (log != nullptr) std::fclose(log);
  return rc;
}
