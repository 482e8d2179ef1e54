// quarro-game.exe under Wine, from the outside: started as a process, found
// and captured through the Win32 desktop as the assistant finds and captures
// a browser, and played with real synthesized input by the assistant's own
// locator, reader and executor. Its log says what the game saw.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/policy.h"
#include "game/render.h"
#include "game/window_image.h"
#include "imaging/cximage.h"
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_desktop.h"
#include "screen/game_screen.h"
#include "settings/settings.h"
#include "tests/win32_support/win32_support.h"

namespace {

std::wstring TempFile(const wchar_t* stem) {
  static int count = 0;
  wchar_t dir[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  return std::wstring(dir) + stem + std::to_wstring(GetCurrentProcessId()) + L"-" +
         std::to_wstring(++count) + L".log";
}

// One run of the program, closed at the end of the test.
class RunningGame {
 public:
  // Still pictures unless the case asks for motion: most compare the
  // window's pixels with the renderer's picture of the state.
  explicit RunningGame(const std::wstring& args) : log_(TempFile(L"quarro-game-")) {
    const std::wstring still = args.find(L"--anim") == std::wstring::npos ? L" --anim none" : L"";
    started_ = process_.Start(L"\"" + win32_test::ExeFolder() + L"quarro-game.exe\" " + args +
                              still + L" --log \"" + log_ + L"\"");
  }
  ~RunningGame() {
    process_.Stop();
    DeleteFileW(log_.c_str());
  }
  RunningGame(const RunningGame&) = delete;
  RunningGame& operator=(const RunningGame&) = delete;

  bool Started() const { return started_; }

  // The program's top-level window, found by class as the locator finds a
  // browser (and by process, so nothing else on the desktop is taken).
  WindowHandle FindWindow(const std::string& className = "Chrome_WidgetWin_1") {
    return reinterpret_cast<WindowHandle>(
        win32_test::FindProcessWindow(process_.Id(), className.c_str(), nullptr, 15000));
  }

  std::vector<std::string> Log() const { return win32_test::ReadLines(log_); }
  // Waits until a log line from line `first` on starts with `prefix`.
  bool WaitForLine(const std::string& prefix, std::size_t first = 0, unsigned ms = 5000) {
    return win32_test::WaitForLine(log_, prefix, first, ms);
  }

  DWORD ExitCode(unsigned ms) { return process_.WaitForExit(ms); }

 private:
  std::wstring log_;
  win32_test::Process process_;
  bool started_ = false;
};

class QuarroGame : public ::testing::Test {
 protected:
  QuarroGame() {
    InstallDesktop(desktop.get());
    ResetGameScreenState();
    ResetSettingsToDefaults();
  }
  ~QuarroGame() override {
    ResetGameScreenState();
    InstallDesktop(nullptr);
  }

  // Pixels of a capture of the window's outer rectangle that differ from
  // the renderer's picture of the same state. Wine shows a window's surface
  // a little after it painted, so a difference is looked at again.
  int Differences(WindowHandle w, const quarro::Game& game, const quarro::View& view,
                  const char* what) {
    CxImage want;
    if (!quarro::RenderWindowImage(game, view, &want)) return -1;
    int differ = -1;
    CxImage shot;
    const DWORD start = GetTickCount();
    do {
      desktop->PumpMessages();
      desktop->Sleep(50);
      Rect r;
      if (!desktop->WindowRect(w, &r) || r.Width() != want.Width() || r.Height() != want.Height() ||
          !desktop->CaptureScreen(r.left, r.top, r.Width(), r.Height(), &shot)) {
        continue;
      }
      differ = 0;
      for (int y = 0; y < want.Height(); ++y) {
        const std::uint8_t* a = want.RowFromTop(y);
        const std::uint8_t* b = shot.RowFromTop(y);
        for (int x = 0; x < 3 * want.Width(); x += 3) {
          differ += a[x] != b[x] || a[x + 1] != b[x + 1] || a[x + 2] != b[x + 2];
        }
      }
    } while (differ != 0 && GetTickCount() - start < 4000);
    if (differ != 0 && shot.IsValid()) {
      // Left behind for a look at what went wrong.
      shot.WriteBmp(std::string("quarro_game_") + what + "_captured.bmp");
      want.WriteBmp(std::string("quarro_game_") + what + "_rendered.bmp");
    }
    return differ;
  }

  // Locate cycles until the game is ready, then readings until `done`.
  BoardText ReadUntil(GameScreen& screen, const std::function<bool(const BoardText&)>& done) {
    BoardText text;
    for (int i = 0; i < 40; ++i) {
      text = screen.ReadScreen();
      if (done(text)) break;
      desktop->PumpMessages();
      desktop->Sleep(50);
    }
    return text;
  }

  void Foreground(WindowHandle w) {
    desktop->SetForegroundWindow(w);
    for (int i = 0; i < 100 && desktop->ForegroundWindow() != w; ++i) {
      desktop->PumpMessages();
      desktop->Sleep(20);
    }
    ASSERT_EQ(desktop->ForegroundWindow(), w);
  }

  void Key(int vk, bool up) {
    KeyInput k;
    k.virtualKey = static_cast<std::uint16_t>(vk);
    k.flags = up ? key_flags::KeyUp : 0;
    ASSERT_TRUE(desktop->SendInput(Input::Key(k)));
  }

  std::unique_ptr<Desktop> desktop = CreateWin32Desktop();
};

TEST_F(QuarroGame, BadArgumentsGetExitCode2) {
  for (const wchar_t* args :
       {L"--zoom 7", L"--page 848", L"--screen menu", L"--seed", L"--browser edge"}) {
    RunningGame game(args);
    ASSERT_TRUE(game.Started());
    EXPECT_EQ(game.ExitCode(10000), 2u) << "bad arguments";
  }
}

TEST_F(QuarroGame, WindowAndPageAreaAreFoundAndCapturedAsRenderedAtAnySize) {
  RunningGame game(L"--seed 5 --pos 20,20");
  ASSERT_TRUE(game.Started());
  const WindowHandle w = game.FindWindow();
  ASSERT_NE(w, 0u);
  EXPECT_FALSE(desktop->Title(w, 250).empty());
  const WindowHandle page = FindChildByClass(w, {"Chrome_RenderWidgetHostHWND"}, {}, false);
  ASSERT_NE(page, 0u);
  Rect outer, inner;
  ASSERT_TRUE(desktop->WindowRect(w, &outer));
  ASSERT_TRUE(desktop->WindowRect(page, &inner));
  EXPECT_EQ(outer, (Rect{20, 20, 20 + 864, 20 + 692}));
  EXPECT_EQ(inner, (Rect{28, 104, 28 + 848, 104 + 600}));
  EXPECT_EQ(Differences(w, quarro::Game(5), quarro::View{}, "board"), 0);

  // Resized as the locator resizes a browser: the page area follows, the
  // game keeps the page's top-left.
  ASSERT_TRUE(desktop->ResizeWindow(w, 916, 732));
  EXPECT_TRUE(game.WaitForLine("page 900x640"));
  ASSERT_TRUE(desktop->WindowRect(page, &inner));
  EXPECT_EQ(inner.Width(), 900);
  EXPECT_EQ(inner.Height(), 640);
  quarro::View resized;
  resized.page = {900, 640};
  EXPECT_EQ(Differences(w, quarro::Game(5), resized, "resized"), 0);
}

TEST_F(QuarroGame, PanelAndPortalPagesAtZoomsAreCapturedAsRendered) {
  const struct {
    const wchar_t* args;
    quarro::Screen screen;
    int zoom;
    const char* what;
  } cases[] = {
      {L"--seed 8 --screen panel-a --zoom 110", quarro::Screen::PanelA, 110, "panel"},
      {L"--seed 8 --screen continue", quarro::Screen::Continue, 100, "continue"},
      {L"--seed 8 --screen lobby --zoom 90 --page 800x600", quarro::Screen::Lobby, 90, "lobby"},
  };
  for (const auto& c : cases) {
    RunningGame game(c.args);
    const WindowHandle w = game.FindWindow();
    ASSERT_NE(w, 0u) << c.what;
    quarro::View view{c.screen, c.zoom, 0, !quarro::IsInterstitial(c.screen)};
    if (c.screen == quarro::Screen::Lobby) view.page = {800, 600};
    EXPECT_EQ(Differences(w, quarro::Game(8), view, c.what), 0) << c.what;
  }
}

TEST_F(QuarroGame, CtrlKeysZoomAsABrowserDoes) {
  RunningGame game(L"--seed 3 --zoom 125");
  const WindowHandle w = game.FindWindow();
  ASSERT_NE(w, 0u);
  EXPECT_EQ(Differences(w, quarro::Game(3), quarro::View{.zoomPercent = 125}, "zoom125"), 0);
  Foreground(w);
  // The zoom reset the locator sends, key by key.
  Key(VK_CONTROL, false);
  Key('0', false);
  Key('0', true);
  Key(VK_CONTROL, true);
  EXPECT_TRUE(game.WaitForLine("zoom 100"));
  EXPECT_EQ(Differences(w, quarro::Game(3), quarro::View{}, "zoom100"), 0);
  // Without Ctrl the keys are the page's; with it, minus steps down.
  Key(VK_OEM_MINUS, false);
  Key(VK_OEM_MINUS, true);
  Key(VK_CONTROL, false);
  Key(VK_OEM_MINUS, false);
  Key(VK_OEM_MINUS, true);
  Key(VK_CONTROL, true);
  EXPECT_TRUE(game.WaitForLine("zoom 90"));
  std::vector<std::string> zooms;
  for (const std::string& line : game.Log()) {
    if (line.rfind("zoom ", 0) == 0) zooms.push_back(line);
  }
  EXPECT_EQ(zooms, (std::vector<std::string>{"zoom 100", "zoom 90"}));
}

// Every descendant of a window with its class, as EnumChildWindows lists them.
std::vector<std::pair<HWND, std::string>> ChildWindows(WindowHandle w) {
  std::vector<std::pair<HWND, std::string>> children;
  EnumChildWindows(
      reinterpret_cast<HWND>(w),
      [](HWND child, LPARAM list) -> BOOL {
        char name[256] = {};
        GetClassNameA(child, name, sizeof name);
        reinterpret_cast<std::vector<std::pair<HWND, std::string>>*>(list)->emplace_back(child,
                                                                                         name);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&children));
  return children;
}

// Each browser family the program presents: its windows' classes, the page
// under the family's frame, the zoom keys and wheel, and the assistant reading
// and playing it.
TEST_F(QuarroGame, EachBrowserFamilyHasItsWindowsFrameAndZoomKeys) {
  const struct {
    const wchar_t* option;
    const char* topClass;
    const char* pageClass;
    int frameTop;
  } families[] = {
      {L"chrome", "Chrome_WidgetWin_1", "Chrome_RenderWidgetHostHWND", 84},
      {L"firefox", "MozillaWindowClass", "MozillaWindowClass", 74},
      {L"ie", "IEFrame", "Internet Explorer_Server", 96},
  };
  for (const auto& f : families) {
    SCOPED_TRACE(f.topClass);
    ResetGameScreenState();
    RunningGame game(std::wstring(L"--seed 4 --pos 20,20 --zoom 110 --browser ") + f.option);
    const WindowHandle w = game.FindWindow(f.topClass);
    ASSERT_NE(w, 0u);
    HWND page = nullptr;
    for (const auto& [child, name] : ChildWindows(w)) {
      if (name == f.pageClass) page = child;
    }
    ASSERT_NE(page, nullptr);
    Rect outer, inner;
    ASSERT_TRUE(desktop->WindowRect(w, &outer));
    ASSERT_TRUE(desktop->WindowRect(reinterpret_cast<WindowHandle>(page), &inner));
    EXPECT_EQ(outer, (Rect{20, 20, 20 + 864, 20 + f.frameTop + 608}));
    EXPECT_EQ(inner, (Rect{28, 20 + f.frameTop, 28 + 848, 20 + f.frameTop + 600}));
    // Firefox rounds the page's scale to sixtieths of a CSS pixel.
    quarro::View view{.zoomPercent = 110,
                      .frameTop = f.frameTop,
                      .sixtieths = std::string(f.topClass) == "MozillaWindowClass"};
    EXPECT_EQ(Differences(w, quarro::Game(4), view, "family110"), 0);

    Foreground(w);
    Key(VK_CONTROL, false);
    Key('0', false);
    Key('0', true);
    Key(VK_CONTROL, true);
    ASSERT_TRUE(game.WaitForLine("zoom 100"));
    view.zoomPercent = 100;
    EXPECT_EQ(Differences(w, quarro::Game(4), view, "family100"), 0);

    // Ctrl with the wheel turned one notch away from the user.
    std::size_t logged = game.Log().size();
    SetCursorPos(inner.left + 400, inner.top + 300);
    Key(VK_CONTROL, false);
    MouseInput wheel;
    wheel.flags = MOUSEEVENTF_WHEEL;
    wheel.mouseData = WHEEL_DELTA;
    ASSERT_TRUE(desktop->SendInput(Input::Mouse(wheel)));
    Key(VK_CONTROL, true);
    EXPECT_TRUE(game.WaitForLine("zoom 110", logged));
    Key(VK_CONTROL, false);
    Key(VK_NUMPAD0, false);
    Key(VK_NUMPAD0, true);
    Key(VK_CONTROL, true);
    ASSERT_TRUE(game.WaitForLine("zoom 100", logged));

    // The assistant reads the board under this frame and its drag lands.
    GameScreen screen;
    quarro::Game expected(4);
    const BoardText first =
        ReadUntil(screen, [&](const BoardText& t) { return t == expected.BoardText(); });
    ASSERT_EQ(first, expected.BoardText());
    int from = 0, to = 0;
    ASSERT_TRUE(quarro::ChooseGreedyMove(expected, &from, &to));
    Foreground(w);
    logged = game.Log().size();
    PlayActive = 1;
    screen.ExecuteMove({from, to});
    PlayActive = 0;
    EXPECT_TRUE(game.WaitForLine(
        "move " + std::to_string(from) + " " + std::to_string(to) + " points ", logged))
        << testing::PrintToString(game.Log());
  }
}

// The display's DPI as the program sees it (Wine: the prefix's LogPixels).
int ScreenDpi() {
  HDC dc = GetDC(nullptr);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  return dpi;
}

// At the display's DPI: frame and page grow with the display scale and the
// page is the stretched CSS page; Ctrl+plus steps and Ctrl+0 goes to
// --default-zoom; a drag aimed through the scale moves the stack it was aimed
// at; the site's zoom is opened again after a restart with the same profile.
// The suite runs it at 96 DPI; a run in a prefix at 144 DPI sets
// MIMBO_EXPECT_DPI so that it cannot pass at 96 by mistake.
TEST_F(QuarroGame, AtTheDisplaysDpiWithADefaultZoom) {
  const int dpi = ScreenDpi();
  if (const char* want = std::getenv("MIMBO_EXPECT_DPI")) {
    ASSERT_EQ(dpi, std::atoi(want));
  }
  const double ds = dpi / 96.0;
  const std::wstring profile = TempFile(L"quarro-zoom-");
  DeleteFileW(profile.c_str());
  const std::wstring args =
      L"--seed 6 --pos 10,10 --default-zoom 90 --profile \"" + profile + L"\"";
  quarro::View view{.zoomPercent = 90, .displayScale = ds};
  view.page = {static_cast<int>(std::lround(848 * ds)), static_cast<int>(std::lround(600 * ds))};
  {
    RunningGame game(args);
    const WindowHandle w = game.FindWindow();
    ASSERT_NE(w, 0u);
    Rect outer, inner;
    const WindowHandle page = FindChildByClass(w, {"Chrome_RenderWidgetHostHWND"}, {}, false);
    ASSERT_NE(page, 0u);
    ASSERT_TRUE(desktop->WindowRect(w, &outer));
    ASSERT_TRUE(desktop->WindowRect(page, &inner));
    const Size size = quarro::WindowSizeOf(view);
    const Point origin = quarro::PageOriginOf(view);
    EXPECT_EQ(outer, (Rect{10, 10, 10 + size.width, 10 + size.height}));
    EXPECT_EQ(inner, (Rect{10 + origin.x, 10 + origin.y, 10 + origin.x + view.page.width,
                           10 + origin.y + view.page.height}));
    EXPECT_EQ(Differences(w, quarro::Game(6), view, "dpi_default_zoom"), 0) << dpi << " dpi";

    // A drag between two cells, aimed where the stretched page shows them.
    quarro::Game expected(6);
    int from = 0, to = 0;
    ASSERT_TRUE(quarro::ChooseGreedyMove(expected, &from, &to));
    auto shown = [&](int pos) {
      const Point c = quarro::CellPoint(pos % 10, pos / 10);
      const Point p = quarro::ToWindowPoint(
          view, {double(c.x - quarro::kPageOrigin.x), double(c.y - quarro::kPageOrigin.y)});
      return Point{outer.left + p.x, outer.top + p.y};
    };
    Foreground(w);
    const Point a = shown(from), b = shown(to);
    // Absolute moves with the buttons, as the assistant's executor sends them:
    // each press and release carries its own point.
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    auto send = [&](Point p, std::uint32_t button) {
      MouseInput m;
      m.dx = (p.x * 65536 + sw - 1) / sw;
      m.dy = (p.y * 65536 + sh - 1) / sh;
      m.flags = mouse_flags::Move | mouse_flags::Absolute | button;
      ASSERT_TRUE(desktop->SendInput(Input::Mouse(m)));
      desktop->Sleep(30);
      desktop->PumpMessages();
    };
    send(a, 0);
    send(a, mouse_flags::LeftDown);
    for (int i = 1; i <= 5; ++i) send({a.x + (b.x - a.x) * i / 5, a.y + (b.y - a.y) * i / 5}, 0);
    send(b, mouse_flags::LeftUp);
    EXPECT_TRUE(
        game.WaitForLine("move " + std::to_string(from) + " " + std::to_string(to) + " points "))
        << from << " to " << to << " at " << a.x << "," << a.y << " to " << b.x << "," << b.y << " "
        << testing::PrintToString(game.Log());

    Foreground(w);
    Key(VK_CONTROL, false);
    Key(VK_OEM_PLUS, false);
    Key(VK_OEM_PLUS, true);
    Key(VK_CONTROL, true);
    EXPECT_TRUE(game.WaitForLine("zoom 100"));
  }
  {
    // Opened again: at the zoom the site was left at; Ctrl+0 to the default.
    RunningGame game(args);
    const WindowHandle w = game.FindWindow();
    ASSERT_NE(w, 0u);
    quarro::View at100 = view;
    at100.zoomPercent = 100;
    EXPECT_EQ(Differences(w, quarro::Game(6), at100, "dpi_remembered_zoom"), 0) << dpi << " dpi";
    Foreground(w);
    Key(VK_CONTROL, false);
    Key('0', false);
    Key('0', true);
    Key(VK_CONTROL, true);
    EXPECT_TRUE(game.WaitForLine("zoom 90"));
    EXPECT_EQ(Differences(w, quarro::Game(6), view, "dpi_reset_to_default"), 0) << dpi << " dpi";
  }
  DeleteFileW(profile.c_str());
}

TEST_F(QuarroGame, TheAssistantReadsTheBoardAndItsDragMovesTheStack) {
  RunningGame game(L"--seed 5 --pos 30,30");
  const WindowHandle w = game.FindWindow();
  ASSERT_NE(w, 0u);
  Foreground(w);
  GameScreen screen;
  quarro::Game expected(5);
  const BoardText first =
      ReadUntil(screen, [&](const BoardText& t) { return t == expected.BoardText(); });
  ASSERT_EQ(first, expected.BoardText());
  EXPECT_EQ(screen.gameWindow, w);

  int from = 0, to = 0;
  ASSERT_TRUE(quarro::ChooseGreedyMove(expected, &from, &to));
  ASSERT_TRUE(expected.Move(from, to).legal);
  Foreground(w);
  ASSERT_TRUE(screen.IsActive());
  PlayActive = 1;
  screen.ExecuteMove({from, to});
  PlayActive = 0;
  EXPECT_TRUE(
      game.WaitForLine("move " + std::to_string(from) + " " + std::to_string(to) + " points "))
      << testing::PrintToString(game.Log());
  const BoardText after =
      ReadUntil(screen, [&](const BoardText& t) { return t == expected.BoardText(); });
  EXPECT_EQ(after, expected.BoardText());
}

// With --anim the program's timer runs the game's clock: the page never
// stands still (its background drifts), the log says when the move's
// animation ends, and then the board shows the game's own position.
TEST_F(QuarroGame, AnimatedTheTimerPlaysTheMoveOutAndTheBoardComesToRest) {
  RunningGame game(L"--seed 5 --pos 30,30 --anim slow");
  const WindowHandle w = game.FindWindow();
  ASSERT_NE(w, 0u);
  Foreground(w);
  auto capture = [&](CxImage* shot) {
    Rect r;
    return desktop->WindowRect(w, &r) &&
           desktop->CaptureScreen(r.left, r.top, r.Width(), r.Height(), shot);
  };
  // Pixels of the board's tiles that differ between two pictures of the window.
  auto boardDiffers = [](const CxImage& a, const CxImage& b) {
    int n = 0;
    for (int y = 66; y < 520; ++y) {
      const std::uint8_t* p = a.RowFromTop(quarro::kPageOrigin.y + y);
      const std::uint8_t* q = b.RowFromTop(quarro::kPageOrigin.y + y);
      for (int x = 3 * (quarro::kPageOrigin.x + 290); x < 3 * (quarro::kPageOrigin.x + 740); ++x) {
        n += p[x] != q[x];
      }
    }
    return n;
  };
  CxImage first, second;
  ASSERT_TRUE(capture(&first));
  desktop->Sleep(400);
  desktop->PumpMessages();
  ASSERT_TRUE(capture(&second));
  ASSERT_EQ(first.BlockSize(), second.BlockSize());
  EXPECT_NE(std::memcmp(first.Block(), second.Block(), first.BlockSize()), 0)
      << "a still page never gives two equal pictures";

  quarro::Game expected(5);
  int from = 0, to = 0;
  ASSERT_TRUE(quarro::ChooseGreedyMove(expected, &from, &to));
  ASSERT_TRUE(expected.Move(from, to).legal);
  GameScreen screen;
  ReadUntil(screen, [&](const BoardText& t) { return t == quarro::Game(5).BoardText(); });
  Foreground(w);
  PlayActive = 1;
  screen.ExecuteMove({from, to});
  PlayActive = 0;
  ASSERT_TRUE(game.WaitForLine("anim move start ")) << testing::PrintToString(game.Log());
  EXPECT_TRUE(game.WaitForLine("anim move end ", 0, 8000)) << testing::PrintToString(game.Log());
  // The pointer off the pieces (the left column), so that none glows.
  Rect outer;
  ASSERT_TRUE(desktop->WindowRect(w, &outer));
  SetCursorPos(outer.left + quarro::kPageOrigin.x + 135, outer.top + quarro::kPageOrigin.y + 250);
  CxImage still, shot;
  ASSERT_TRUE(quarro::RenderWindowImage(expected, quarro::View{}, &still));
  int differ = -1;
  for (int i = 0; i < 40 && differ != 0; ++i) {
    desktop->PumpMessages();
    desktop->Sleep(50);
    if (capture(&shot) && shot.Width() == still.Width()) differ = boardDiffers(shot, still);
  }
  EXPECT_EQ(differ, 0);
}

TEST_F(QuarroGame, ClicksOnPlayAgainAndOnAPortalButtonGoOn) {
  RunningGame game(L"--seed 6 --screen panel-b --pos 10,40");
  const WindowHandle w = game.FindWindow();
  ASSERT_NE(w, 0u);
  Foreground(w);
  GameScreen screen;
  AlwaysPlayAgain = true;
  // Watched until the locator has seen the home icon and taken the page as
  // sized: only then does it read portal pages (and it sizes only while
  // nothing is played).
  BoardText text =
      ReadUntil(screen, [&](const BoardText& t) { return t[104] == 'X' && SizedWindow == w; });
  ASSERT_EQ(text[104], 'X');
  ASSERT_EQ(SizedWindow, w);
  EXPECT_EQ(ScreenState, 2);
  PlayActive = 1;
  screen.ExecuteMove({104});
  PlayActive = 0;
  EXPECT_TRUE(game.WaitForLine("screen continue no-home")) << testing::PrintToString(game.Log());
  // The interstitial hides the home icon: state 8, where the buttons are read.
  text = ReadUntil(screen, [](const BoardText& t) { return t[101] == 'X'; });
  EXPECT_EQ(ScreenState, 8);
  ASSERT_EQ(text[101], 'X');
  const std::size_t logged = game.Log().size();
  PlayActive = 1;
  screen.ExecuteMove({101});
  PlayActive = 0;
  // The game was not over: the button goes back to it.
  EXPECT_TRUE(game.WaitForLine("screen board", logged)) << testing::PrintToString(game.Log());
  const BoardText board = quarro::Game(6).BoardText();
  EXPECT_EQ(ReadUntil(screen, [&](const BoardText& t) { return t == board; }), board);
}

}  // namespace
