// QuarroMimbo.exe playing quarro-game.exe under Wine, both started as the
// user would start them and driven only with real input: the game's log says
// what the game saw, the assistant's activity log what the assistant did.
#include <gtest/gtest.h>


#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/render.h"
#include "res/resource_ids.h"
#include "tests/win32_support/win32_support.h"
#include "ui/mimbo_display.h"

namespace {

using namespace win32_test;

constexpr Color kMarkerRed = MakeColor(224, 16, 16);
constexpr POINT kGamePos{20, 20};

// Pumps this thread's messages (the covering window lives here) meanwhile;
// the logs are read on each look, so once in 100 ms.
bool WaitFor(const std::function<bool()>& done, unsigned ms) { return PumpUntil(done, ms, 100); }

// "game N over score S tokens T" of the game, "game N score S tokens T" of
// the assistant: the three numbers of each.
std::vector<std::string> Readings(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    std::istringstream in(line);
    std::string word, n, s, t, skip;
    in >> word >> n >> word;
    if (word == "over") in >> word;
    in >> s >> skip >> t;
    out.push_back(n + " " + s + " " + t);
  }
  return out;
}

std::vector<std::string> Events(const std::vector<ActivityLine>& log, const std::string& prefix) {
  std::vector<std::string> out;
  for (const ActivityLine& a : EventsStartingWith(log, prefix)) out.push_back(a.event);
  return out;
}

// Button presses that reached the covering window.
int coverClicks = 0;
// Times the covering window was made the active one.
int coverActivations = 0;

LRESULT CALLBACK CoverProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_NCLBUTTONDOWN:
    case WM_MOUSEACTIVATE:
      if (msg != WM_MOUSEACTIVATE) ++coverClicks;
      break;
    case WM_ACTIVATE:
      if (LOWORD(wp) != WA_INACTIVE) ++coverActivations;
      break;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      const HDC dc = BeginPaint(hwnd, &ps);
      const HBRUSH brush = CreateSolidBrush(RGB(70, 110, 150));
      FillRect(dc, &ps.rcPaint, brush);
      DeleteObject(brush);
      TextOutA(dc, 300, 300, "A window of another program", 27);
      EndPaint(hwnd, &ps);
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// A large ordinary window of another program, in front of the game.
HWND CreateCover() {
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = CoverProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    wc.lpszClassName = L"E2ECoveringWindow";
    return RegisterClassW(&wc) != 0;
  }();
  if (!registered) return nullptr;
  const HWND cover =
      CreateWindowExW(0, L"E2ECoveringWindow", L"Notes - covering the game", WS_POPUP | WS_VISIBLE,
                      0, 0, 1000, 800, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  SetForegroundWindow(cover);
  PumpFor(200);
  return cover;
}

// Where a window's thread has its active window, focus and mouse capture.
std::string ThreadState(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
  POINT cursor{};
  GetCursorPos(&cursor);
  char text[256];
  std::snprintf(text, sizeof text,
                "window %p: active %p focus %p capture %p; foreground %p; cursor %ld,%ld over %p",
                static_cast<void*>(window), static_cast<void*>(info.hwndActive),
                static_cast<void*>(info.hwndFocus), static_cast<void*>(info.hwndCapture),
                static_cast<void*>(GetForegroundWindow()), cursor.x, cursor.y,
                static_cast<void*>(WindowFromPoint(cursor)));
  return text;
}

// The shown top-level windows from the front, with their titles.
std::string VisibleWindowsInOrder() {
  std::string out;
  for (HWND w = GetTopWindow(nullptr); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
    if (!IsWindowVisible(w)) continue;
    char title[80] = "";
    GetWindowTextA(w, title, sizeof title);
    RECT r{};
    GetWindowRect(w, &r);
    char line[160];
    std::snprintf(line, sizeof line, "%s%p \"%s\" %ld,%ld-%ld,%ld", out.empty() ? "" : "; ",
                  static_cast<void*>(w), title, r.left, r.top, r.right, r.bottom);
    out += line;
  }
  return out;
}

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    folder_ = ExeFolder() + L"runs\\" + Widen(name) + L"\\";
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    std::filesystem::create_directories(folder_, ignored);
    ASSERT_TRUE(CopyFileW((ExeFolder() + L"..\\..\\app\\win32\\QuarroMimbo.exe").c_str(),
                          (folder_ + L"QuarroMimbo.exe").c_str(), FALSE));
    mimboLog_ = folder_ + L"mimbo.log";
    gameLog_ = folder_ + L"game.log";
  }

  void TearDown() override {
    // The assistant must outlive every test.
    EXPECT_TRUE(mimbo_.Running()) << "QuarroMimbo.exe ended with exit code 0x" << std::hex
                                  << mimbo_.ExitCode();
    if (HasFailure()) {
      SaveScreenshot(folder_ + L"failure.bmp");
      for (HWND w : {mimboWindow_, gameWindow_}) {
        if (w != nullptr) std::printf("e2e: %s\n", ThreadState(w).c_str());
      }
      std::printf("e2e: screenshot failure.bmp, game.log and mimbo.log kept in %s\n",
                  Narrow(folder_).c_str());
    }
    mimbo_.Stop();
    game_.Stop();
  }

  void WriteSetting(const char* key, const char* value) {
    WritePrivateProfileStringA("GENERAL", key, value, Narrow(folder_ + L"Zendor.ini").c_str());
  }

  // The game at (20, 20); a second start writes game-2.log.
  bool StartGame(const std::wstring& args) {
    if (gameStarts_++ > 0) gameLog_ = folder_ + L"game-" + std::to_wstring(gameStarts_) + L".log";
    const std::wstring command = L"\"" + ExeFolder() + L"..\\..\\game\\win32\\quarro-game.exe\" " +
                                 args + L" --pos 20,20 --log \"" + gameLog_ + L"\"";
    if (!game_.Start(command)) return false;
    const std::string text = Narrow(args);
    const std::size_t at = text.find("--browser ");
    const std::string family = at == std::string::npos
                                   ? "chrome"
                                   : text.substr(at + 10, text.find(' ', at + 10) - at - 10);
    gameWindow_ = FindProcessWindow(game_.Id(), GameWindowClass(family), nullptr, 15000);
    return gameWindow_ != nullptr;
  }

  // The assistant from its own fresh folder, its window beside the game's.
  bool StartMimbo() {
    const std::wstring command =
        L"\"" + folder_ + L"QuarroMimbo.exe\" --log \"" + mimboLog_ + L"\"";
    // Wine's error channel on for the assistant, so a crash leaves its trace.
    SetEnvironmentVariableW(L"WINEDEBUG", L"err+all");
    const bool started = mimbo_.Start(command, folder_);
    SetEnvironmentVariableW(L"WINEDEBUG", L"-all");
    if (!started) return false;
    mimboWindow_ = FindProcessWindow(mimbo_.Id(), nullptr, kMainCaption, 15000);
    if (mimboWindow_ == nullptr) return false;
    SetWindowPos(mimboWindow_, nullptr, 960, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    return true;
  }

  std::vector<std::string> GameLog() const { return ReadLines(gameLog_); }
  std::vector<ActivityLine> MimboLog() const { return ReadActivityLog(mimboLog_); }
  std::string LastStatus() const {
    const auto status = EventsStartingWith(MimboLog(), "status ");
    return status.empty() ? "" : status.back().event.substr(7);
  }
  std::size_t Count(const std::string& prefix) const {
    return LinesStartingWith(GameLog(), prefix).size();
  }
  bool WaitForStatus(const std::string& text, unsigned ms) {
    return WaitFor([&] { return LastStatus() == text; }, ms);
  }
  bool WaitForEvent(const std::string& prefix, std::size_t count, unsigned ms) {
    return WaitFor([&] { return EventsStartingWith(MimboLog(), prefix).size() >= count; }, ms);
  }
  void Press(int button) { RealClick(ControlCentre(mimboWindow_, button)); }
  // AutoPlay pressed with the mouse; false when the program did not take it.
  // Under a heavy load Wine can still move the pointer off a button between
  // our press and release (a late warp), and the button then rightly ignores
  // the release; one more click is what a user would do.
  bool PressAutoPlay() {
    const std::size_t toggles = EventsStartingWith(MimboLog(), "autoplay ").size();
    for (int attempt = 0; attempt < 2; ++attempt) {
      Press(IDC_AUTOPLAY);
      // Long enough for a busy machine: a click repeated while the first is
      // still on its way is a second press, and undoes the first.
      if (WaitFor([&] { return EventsStartingWith(MimboLog(), "autoplay ").size() > toggles; },
                  10000)) {
        return true;
      }
      std::printf("e2e: AutoPlay click %d not taken\n", attempt + 1);
    }
    const POINT at = ControlCentre(mimboWindow_, IDC_AUTOPLAY);
    std::printf("e2e: the AutoPlay click at %ld,%ld was not taken; %s\n", at.x, at.y,
                ThreadState(mimboWindow_).c_str());
    return false;
  }
  POINT OnGame(int x, int y) const {
    RECT r{};
    GetWindowRect(gameWindow_, &r);
    return POINT{r.left + x, r.top + y};
  }

  // Board positions whose cell on the board display wears the red hint frame
  // in any of several captures (the hint blinks).
  std::set<int> FramedCells(unsigned ms) {
    std::set<int> cells;
    const HWND display = GetDlgItem(mimboWindow_, IDC_DISPLAY);
    for (DWORD start = GetTickCount(); GetTickCount() - start < ms; PumpFor(150)) {
      const auto image = CaptureWindow(display);
      if (!image) continue;
      for (int i = 0; i < 100; ++i) {
        const Point p = MimboDisplay::PositionOf(i);
        // The frame has 144 red pixels; a neighbour's box catches 44 of them.
        if (CountNear(*image, p.x - 2, p.y - 2, p.x + 20, p.y + 20, kMarkerRed) > 120) {
          cells.insert(i);
        }
      }
    }
    return cells;
  }

  // Every game the game ended equals the assistant's reading of its panel,
  // every drag the assistant sent is the move the game made, none refused.
  void ExpectLogsAgree() const {
    std::vector<std::string> played;
    for (const std::string& line : LinesStartingWith(GameLog(), "game ")) {
      if (line.find(" over ") != std::string::npos) played.push_back(line);
    }
    EXPECT_EQ(Readings(Events(MimboLog(), "game ")), Readings(played));
    EXPECT_EQ(Count("refused "), 0u);
    std::vector<std::string> made;
    for (const std::string& line : LinesStartingWith(GameLog(), "move ")) {
      made.push_back(line.substr(0, line.find(" points")));
    }
    EXPECT_EQ(Events(MimboLog(), "move "), made);
  }

  std::wstring folder_, mimboLog_, gameLog_;
  Process game_, mimbo_;
  HWND gameWindow_ = nullptr, mimboWindow_ = nullptr;
  int gameStarts_ = 0;
};

// Three short games from the portal lobby: the lobby is waited on, then every
// end panel, play-again and portal button is passed by auto-play, and every
// reading equals the game's. The stop key ends it with the game in front.
TEST_F(EndToEnd, AutoPlaysGamesThroughEveryPortalPage) {
  ASSERT_TRUE(StartGame(L"--short --seed 11 --screen lobby"));
  ASSERT_TRUE(StartMimbo());
  ASSERT_TRUE(WaitForStatus("Monitoring game...", 20000)) << LastStatus();
  const std::size_t lobbyScreens = Count("screen ");
  ASSERT_TRUE(PressAutoPlay());

  // The lobby has no button: nothing is clicked while it shows.
  PumpFor(5000);
  EXPECT_EQ(Count("screen "), lobbyScreens);
  EXPECT_EQ(Count("move "), 0u);
  EXPECT_TRUE(Events(MimboLog(), "click ").empty());
  EXPECT_TRUE(Events(MimboLog(), "move ").empty());

  // The user opens the game from the lobby; auto-play takes it from there.
  RealClick(OnGame((quarro::kLobbyTile.left + quarro::kLobbyTile.right) / 2,
                   (quarro::kLobbyTile.top + quarro::kLobbyTile.bottom) / 2));
  ASSERT_TRUE(WaitFor([&] { return Count("screen ") > lobbyScreens; }, 5000))
      << "the click on the lobby's Quarro tile did not reach the game; "
      << ThreadState(mimboWindow_);
  ASSERT_TRUE(WaitFor([&] { return Count("game 4 start") == 1 || !mimbo_.Running(); }, 240000))
      << Count("game ") << " game lines";
  ASSERT_TRUE(mimbo_.Running());

  // The stop key, pressed while the game has the focus.
  ASSERT_EQ(GetForegroundWindow(), gameWindow_);
  RealKey(VK_PAUSE);
  ASSERT_TRUE(WaitForEvent("autoplay off", 1, 3000));
  const std::size_t moves = Count("move ");
  PumpFor(3000);
  EXPECT_EQ(Count("move "), moves) << "moves after the stop key";

  std::set<std::string> screens;
  for (const std::string& line : LinesStartingWith(GameLog(), "screen ")) {
    screens.insert(line.substr(7, line.find(' ', 7) - 7));
  }
  for (const char* page : {"panel-a", "panel-b", "continue", "continue-game", "back-to-game"}) {
    EXPECT_EQ(screens.count(page), 1u) << page;
  }
  std::vector<std::string> played;
  for (const std::string& line : LinesStartingWith(GameLog(), "game ")) {
    if (line.find(" over ") != std::string::npos) played.push_back(line);
  }
  EXPECT_EQ(played.size(), 3u);
  EXPECT_EQ(Readings(Events(MimboLog(), "game ")), Readings(played));
  EXPECT_EQ(Count("refused "), 0u);
  // Every drag the assistant sent is the move the game made.
  std::vector<std::string> made;
  for (const std::string& line : LinesStartingWith(GameLog(), "move ")) {
    made.push_back(line.substr(0, line.find(" points")));
  }
  EXPECT_EQ(Events(MimboLog(), "move "), made);
}

// Auto-play through the end panel and a portal page into the next game in
// the browser families whose page sits under another frame.
class EndToEndFamily : public EndToEnd, public ::testing::WithParamInterface<const char*> {};

TEST_P(EndToEndFamily, AutoPlaysThroughPortalPage) {
  ASSERT_TRUE(StartGame(L"--short --seed 7 --browser " + Widen(GetParam())));
  ASSERT_TRUE(StartMimbo());
  ASSERT_TRUE(WaitForStatus("Monitoring game...", 20000)) << LastStatus();
  ASSERT_TRUE(PressAutoPlay());
  ASSERT_TRUE(WaitFor([&] { return Count("game 2 start") == 1 || !mimbo_.Running(); }, 120000))
      << LinesStartingWith(GameLog(), "screen ").size() << " screens, " << Count("move ")
      << " moves; last status " << LastStatus();
  ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == gameWindow_; }, 5000));
  RealKey(VK_PAUSE);
  ASSERT_TRUE(WaitForEvent("autoplay off", 1, 3000));
  PumpFor(1000);
  EXPECT_EQ(Events(MimboLog(), "game ").size(), 1u);
  ExpectLogsAgree();
}

INSTANTIATE_TEST_SUITE_P(Families, EndToEndFamily, ::testing::Values("firefox", "ie"),
                         [](const auto& info) { return std::string(info.param); });

// The user changes the game window while auto-play runs: play goes on, and
// every drag after it lands where it was aimed.
struct Disturbance {
  const char* name;
  std::function<void(HWND game)> apply;
  const char* gameSaw;  // the game's log line that shows the disturbance landed
};

class EndToEndDisturbed : public EndToEnd, public ::testing::WithParamInterface<Disturbance> {};

TEST_P(EndToEndDisturbed, PlayGoesOn) {
  ASSERT_TRUE(StartGame(L"--short --seed 12"));
  ASSERT_TRUE(StartMimbo());
  ASSERT_TRUE(WaitForStatus("Monitoring game...", 20000)) << LastStatus();
  ASSERT_TRUE(PressAutoPlay());
  ASSERT_TRUE(WaitFor([&] { return Count("move ") >= 2; }, 30000));
  ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == gameWindow_; }, 8000));
  GetParam().apply(gameWindow_);
  const std::size_t moves = Count("move ");
  EXPECT_TRUE(WaitFor([&] { return Count(GetParam().gameSaw) >= 1; }, 5000)) << GetParam().gameSaw;
  EXPECT_TRUE(WaitFor([&] { return Count("move ") >= moves + 3 || !mimbo_.Running(); }, 90000))
      << "moves before " << moves << ", after " << Count("move ") << "; last status "
      << LastStatus() << "; autoplay off " << Events(MimboLog(), "autoplay off").size();
  EXPECT_TRUE(Events(MimboLog(), "autoplay off").empty());
  RealKey(VK_PAUSE);
  WaitForEvent("autoplay off", 1, 3000);
  PumpFor(1000);
  ExpectLogsAgree();
}

void Resize(HWND game, int dx, int dy) {
  RECT r{};
  GetWindowRect(game, &r);
  SetWindowPos(game, nullptr, 0, 0, r.right - r.left + dx, r.bottom - r.top + dy,
               SWP_NOMOVE | SWP_NOZORDER);
}

INSTANTIATE_TEST_SUITE_P(
    During, EndToEndDisturbed,
    ::testing::Values(
        Disturbance{"ResizeBigger", [](HWND g) { Resize(g, 300, 200); }, "page 1148x800"},
        // Narrower and lower than the page: the board's anchor out of sight.
        Disturbance{"ResizeSmallerThanPage", [](HWND g) { Resize(g, -300, -250); }, "page 548x350"},
        Disturbance{"ZoomIn", [](HWND) { RealChord(VK_CONTROL, VK_OEM_PLUS); }, "zoom 110"}),
    [](const auto& info) { return std::string(info.param.name); });

// A zoomed page of the wrong size: one zoom reset, 3 s after the window was
// found and once it is in front; the page sized in two cycles; then play.
TEST_F(EndToEnd, ResetsZoomAndSizesPageThenPlays) {
  ASSERT_TRUE(StartGame(L"--short --seed 4 --zoom 110 --page 900x600"));
  ASSERT_TRUE(StartMimbo());
  // The assistant takes the front at start; the user clicks the browser's
  // toolbar to bring the game back.
  PumpFor(800);
  RealClick(OnGame(300, 62));
  ASSERT_TRUE(WaitFor([&] { return Count("page 848x600") == 1; }, 20000));
  PumpFor(1500);

  const auto log = MimboLog();
  const auto resets = EventsStartingWith(log, "zoom-reset");
  ASSERT_EQ(resets.size(), 1u);
  const auto status = EventsStartingWith(log, "status ");
  ASSERT_FALSE(status.empty());
  // The first status line follows the cycle that found the window.
  const std::int64_t afterFound = resets[0].ms - status[0].ms;
  EXPECT_GE(afterFound, 2900);
  EXPECT_LE(afterFound, 5000);
  EXPECT_EQ(LinesStartingWith(GameLog(), "zoom "), std::vector<std::string>{"zoom 100"});
  std::vector<std::string> pages = LinesStartingWith(GameLog(), "page ");
  if (!pages.empty() && pages[0] == "page 900x600") pages.erase(pages.begin());
  EXPECT_EQ(pages, (std::vector<std::string>{"page 843x600", "page 848x600"}));
  const auto resizes = EventsStartingWith(log, "resize ");
  ASSERT_EQ(resizes.size(), 2u);
  EXPECT_LT(resizes[0].ms, resizes[1].ms);
  EXPECT_LT(resets[0].ms, resizes[0].ms);

  ASSERT_TRUE(PressAutoPlay());
  EXPECT_TRUE(WaitFor([&] { return Count("move ") >= 1; }, 20000));
}

// Another window over the game: while monitoring, its pixels give no hint;
// during auto-play the game is brought back to the front and play goes on;
// the covering window never gets a click.
TEST_F(EndToEnd, CoveringWindowGivesNoHintAndIsNeverClicked) {
  ASSERT_TRUE(StartGame(L"--short --seed 5"));
  ASSERT_TRUE(StartMimbo());
  ASSERT_TRUE(WaitForStatus("Monitoring game...", 20000)) << LastStatus();
  // "Always hint" is on by default: the hint blinks on the board display.
  ASSERT_TRUE(WaitFor([&] { return FramedCells(1500).size() == 2; }, 10000));

  coverClicks = 0;
  HWND cover = CreateCover();
  ASSERT_NE(cover, nullptr);
  PumpFor(3000);
  EXPECT_TRUE(FramedCells(2500).empty());
  EXPECT_EQ(LastStatus(), "Monitoring game...");
  EXPECT_TRUE(Events(MimboLog(), "click ").empty());
  DestroyWindow(cover);
  PumpFor(500);

  ASSERT_TRUE(PressAutoPlay());
  ASSERT_TRUE(WaitFor([&] { return Count("move ") >= 1; }, 20000));
  coverActivations = 0;
  cover = CreateCover();
  // It came in front; the program may already have brought the game back
  // while the cover was being made.
  ASSERT_GE(coverActivations, 1);
  const std::size_t moves = Count("move ");
  // The keep-in-front step waits once, then brings the game back.
  EXPECT_TRUE(WaitFor([&] { return GetForegroundWindow() == gameWindow_; }, 8000));
  // Five seconds without the game in sight reset the zoom first, which on a
  // busy machine takes a while before play goes on.
  const bool movedOn = WaitFor([&] { return Count("move ") > moves; }, 45000);
  EXPECT_TRUE(movedOn);
  if (!movedOn) {
    // The screen as it was with the cover still up; the one at the end has it gone.
    SaveScreenshot(folder_ + L"failure-covered.bmp");
    std::printf("e2e: windows front to back: %s\n", VisibleWindowsInOrder().c_str());
  }
  RealKey(VK_PAUSE);
  EXPECT_TRUE(WaitForEvent("autoplay off", 1, 3000));
  EXPECT_EQ(coverClicks, 0);
  DestroyWindow(cover);
}

// The game closed during auto-play: "Game Not Found", auto-play off, the
// assistant still running; started again, the game is found.
TEST_F(EndToEnd, ClosedGameStopsAutoPlay) {
  ASSERT_TRUE(StartGame(L"--short --seed 6"));
  ASSERT_TRUE(StartMimbo());
  ASSERT_TRUE(WaitForStatus("Monitoring game...", 20000)) << LastStatus();
  ASSERT_TRUE(PressAutoPlay());
  ASSERT_TRUE(WaitFor([&] { return Count("move ") >= 1; }, 20000));

  game_.Stop();
  EXPECT_TRUE(WaitForEvent("autoplay off", 1, 5000));
  EXPECT_TRUE(WaitForStatus("Game Not Found", 5000)) << LastStatus();
  PumpFor(1500);
  ASSERT_TRUE(mimbo_.Running());

  ASSERT_TRUE(StartGame(L"--short --seed 7"));
  EXPECT_TRUE(WaitForStatus("Monitoring game...", 20000)) << LastStatus();
  EXPECT_EQ(Events(MimboLog(), "autoplay on").size(), 1u);
}

// The user holds the left button down, still, away from the AutoPlay button:
// auto-play stops after three seconds.
TEST_F(EndToEnd, HeldButtonStopsAutoPlay) {
  ASSERT_TRUE(StartGame(L"--short --seed 8"));
  ASSERT_TRUE(StartMimbo());
  ASSERT_TRUE(WaitForStatus("Monitoring game...", 20000)) << LastStatus();
  ASSERT_TRUE(PressAutoPlay());
  ASSERT_TRUE(WaitFor([&] { return Count("move ") >= 1; }, 20000));

  // On the empty desktop, right after a move, so no drag is under way; the
  // hand at the X server, which Wine takes for hardware input.
  RealMouseMove(POINT{1150, 950});
  ASSERT_TRUE(HandMove(POINT{1150, 950})) << "xdotool could not be run";
  Sleep(50);
  ASSERT_TRUE(HandButton(true));
  const DWORD pressed = GetTickCount();
  PumpFor(2500);
  const bool stoppedEarly = !Events(MimboLog(), "autoplay off").empty();
  const bool stopped = WaitForEvent("autoplay off", 1, 4000);
  const DWORD held = GetTickCount() - pressed;
  HandButton(false);
  EXPECT_FALSE(stoppedEarly);
  EXPECT_TRUE(stopped) << "held " << held << " ms";
  EXPECT_LE(held, 5000u);
}

// The user's hand comes down in the middle of one of the assistant's drags
// and stays: the assistant's own release does not end it. The drag is
// released unplayed and auto-play stops three seconds later, as for a hold
// between drags. The hand is this program's input (the assistant tells its
// own input by its tag, so anything else is the user's): under Wine 8 an X
// press made during a drag reached the assistant only after the drag's
// release in every try, even with the drag slowed to two seconds, which makes
// it a hold between drags (the test above).
TEST_F(EndToEnd, HoldBegunDuringADragStopsAutoPlay) {
  ASSERT_TRUE(StartGame(L"--short --seed 11"));
  ASSERT_TRUE(StartMimbo());
  ASSERT_TRUE(WaitForStatus("Monitoring game...", 20000)) << LastStatus();
  ASSERT_TRUE(PressAutoPlay());
  ASSERT_TRUE(WaitFor([&] { return Count("move ") >= 1; }, 20000));

  // The assistant's press of its next drag shows in the key state; the hand
  // comes down right after it, where the pointer is.
  const DWORD start = GetTickCount();
  bool dragging = false;
  while (!dragging && GetTickCount() - start < 20000) {
    dragging = (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0;
    if (!dragging) Sleep(1);
  }
  ASSERT_TRUE(dragging) << "no drag within 20 s";
  Sleep(30);
  RealButton(true);
  const DWORD pressed = GetTickCount();
  const bool interrupted = WaitForEvent("drag-interrupted ", 1, 2000);
  const std::size_t moves = Count("move ");
  PumpFor(2500 - std::min<DWORD>(2500, GetTickCount() - pressed));
  const bool stoppedEarly = !Events(MimboLog(), "autoplay off").empty();
  const bool stopped = WaitForEvent("autoplay off", 1, 4000);
  const DWORD held = GetTickCount() - pressed;
  const std::size_t movesUnderTheHand = Count("move ") - moves;
  RealButton(false);
  EXPECT_TRUE(interrupted) << "the drag went on under the hand";
  EXPECT_FALSE(stoppedEarly);
  EXPECT_TRUE(stopped) << "held " << held << " ms";
  EXPECT_LE(held, 5500u);
  EXPECT_EQ(movesUnderTheHand, 0u);
  // The game saw no move for the drag the hand interrupted.
  const std::vector<std::string> sent = Events(MimboLog(), "move ");
  const std::vector<std::string> cut = Events(MimboLog(), "drag-interrupted ");
  ASSERT_EQ(cut.size(), 1u);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back().substr(5), cut[0].substr(17));
  EXPECT_EQ(LinesStartingWith(GameLog(), "move ").size(), sent.size() - 1);
}

// Show Hint and Play Hint pressed with the mouse: the board display frames
// two cells, and Play Hint drags exactly between them.
TEST_F(EndToEnd, HintButtonsShowAndPlayTheSameMove) {
  WriteSetting("AlwaysHint:", "0");
  ASSERT_TRUE(StartGame(L"--short --seed 9"));
  ASSERT_TRUE(StartMimbo());
  ASSERT_TRUE(WaitForStatus("Monitoring game...", 20000)) << LastStatus();
  PumpFor(1500);
  EXPECT_TRUE(FramedCells(1000).empty());

  Press(IDC_SHOWHINT);
  std::set<int> framed = FramedCells(2500);
  if (framed.empty()) {
    std::printf("e2e: Show Hint click not taken, once more\n");
    Press(IDC_SHOWHINT);
    framed = FramedCells(2500);
  }
  ASSERT_EQ(framed.size(), 2u);

  Press(IDC_PLAYHINT);
  ASSERT_TRUE(WaitFor([&] { return Count("move ") == 1; }, 15000));
  int from = -1, to = -1;
  std::sscanf(LinesStartingWith(GameLog(), "move ")[0].c_str(), "move %d %d", &from, &to);
  EXPECT_EQ(framed, (std::set<int>{from, to}));
  EXPECT_EQ(Events(MimboLog(), "move "),
            std::vector<std::string>{"move " + std::to_string(from) + " " + std::to_string(to)});
}

}  // namespace

namespace {

// A thread started in the running program at an address where nothing is:
// the program dies as it would of a fault of its own, on a thread that is not
// its main one. It leaves its report beside itself, in a folder whose name is
// not ASCII, and the next start says so.
TEST_F(EndToEnd, CrashLeavesItsReportAndTheNextStartSaysSo) {
  folder_ += L"Zo\u00eb \u6771\u4eac\\";
  ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr));
  ASSERT_TRUE(CopyFileW((ExeFolder() + L"..\\..\\app\\win32\\QuarroMimbo.exe").c_str(),
                        (folder_ + L"QuarroMimbo.exe").c_str(), FALSE));
  mimboLog_ = folder_ + L"mimbo.log";
  ASSERT_TRUE(StartGame(L"--short --seed 9"));
  ASSERT_TRUE(StartMimbo());
  ASSERT_TRUE(WaitForStatus("Monitoring game...", 20000)) << LastStatus();

  const HANDLE thread =
      CreateRemoteThread(mimbo_.Handle(), nullptr, 0,
                         reinterpret_cast<LPTHREAD_START_ROUTINE>(0x10), nullptr, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  CloseHandle(thread);
  ASSERT_EQ(WaitForSingleObject(mimbo_.Handle(), 60000), WAIT_OBJECT_0);
  EXPECT_EQ(mimbo_.ExitCode(), 0xC0000005u);

  std::vector<std::wstring> crashes;
  WIN32_FIND_DATAW found{};
  const HANDLE find = FindFirstFileW((folder_ + L"Crash-*").c_str(), &found);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) crashes.push_back(found.cFileName);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  ASSERT_EQ(crashes.size(), 1u);
  EXPECT_EQ(crashes[0].size(), std::wstring(L"Crash-YYYYMMDD-HHMMSS").size());
  const std::wstring crash = folder_ + crashes[0] + L"\\";
  std::string text;
  for (const std::string& line : ReadLines(crash + L"crash.txt")) text += line + "\n";
  EXPECT_NE(text.find("Quarro Mimbo 4.3 crash report"), std::string::npos) << text;
  EXPECT_NE(text.find("\nException: 0xC0000005 at 0x0000000000000010"), std::string::npos) << text;
  EXPECT_NE(text.find("(not the main thread)"), std::string::npos) << text;
  EXPECT_NE(text.find(" status Monitoring game..."), std::string::npos) << text;
  EXPECT_NE(text.find("\nScreen state: "), std::string::npos) << text;
  EXPECT_EQ(text.find("\nScreen state: 0\r"), std::string::npos) << text;
  EXPECT_EQ(text.find("Last board text: " + std::string(114, '.')), std::string::npos) << text;
  const std::vector<std::string> dump = ReadLines(crash + L"crash.dmp");
  ASSERT_FALSE(dump.empty());
  EXPECT_EQ(dump[0].substr(0, 4), "MDMP");

  // Started again: pane 0 says it once, and the activity log has it.
  const std::string notice = "Crash report saved: " + Narrow(crashes[0]);
  ASSERT_TRUE(StartMimbo());
  EXPECT_TRUE(WaitForEvent("status " + notice, 1, 10000));
  ASSERT_TRUE(WaitForStatus("Monitoring game...", 30000)) << LastStatus();
  mimbo_.Stop();
  ASSERT_TRUE(StartMimbo());
  ASSERT_TRUE(WaitForEvent("status ", Events(MimboLog(), "status ").size() + 1, 10000));
  EXPECT_EQ(Events(MimboLog(), "status " + notice).size(), 1u);
}

// A quick double-click on AutoPlay starts auto-play, as the user meant; the
// second click must not stop it again.
TEST_F(EndToEnd, DoubleClickOnAutoPlayStartsIt) {
  ASSERT_TRUE(StartGame(L"--short --seed 10"));
  ASSERT_TRUE(StartMimbo());
  ASSERT_TRUE(WaitForStatus("Monitoring game...", 20000)) << LastStatus();
  // Onto the button first, then two quick clicks, as a hand gives them.
  const POINT button = ControlCentre(mimboWindow_, IDC_AUTOPLAY);
  RealMouseMove(button);
  ASSERT_TRUE(WaitFor(
      [&] {
        POINT now{};
        GetCursorPos(&now);
        return now.x == button.x && now.y == button.y;
      },
      3000));
  for (int i = 0; i < 2; ++i) {
    RealButton(true);
    Sleep(30);
    RealButton(false);
    Sleep(60);
  }
  ASSERT_TRUE(WaitForEvent("autoplay ", 1, 5000));
  PumpFor(2000);
  EXPECT_EQ(Events(MimboLog(), "autoplay "), std::vector<std::string>{"autoplay on"});
}

}  // namespace
