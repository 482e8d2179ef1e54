#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/win32/win32_desktop.h"
#include "platform/win32/win32_test_windows.h"

namespace {

using win32_test::PumpUntil;
using win32_test::TestWindow;

TestWindow::Options Popup(std::wstring className, std::wstring title, RECT rect) {
  TestWindow::Options o;
  o.className = std::move(className);
  o.title = std::move(title);
  o.rect = rect;
  return o;
}

// Positions of the given windows in the desktop's enumeration; -1 when absent.
std::vector<long> PositionsIn(const std::vector<WindowHandle>& all,
                              const std::vector<WindowHandle>& ours) {
  std::vector<long> positions;
  for (WindowHandle w : ours) {
    const auto it = std::find(all.begin(), all.end(), w);
    positions.push_back(it == all.end() ? -1 : static_cast<long>(it - all.begin()));
  }
  return positions;
}

class Win32Windows : public ::testing::Test {
 protected:
  std::unique_ptr<Desktop> desktop = CreateWin32Desktop();
};

TEST_F(Win32Windows, TopLevelWindowsComeFrontToBack) {
  TestWindow a(Popup(L"MimboOrderA", L"A", {100, 100, 300, 300}));
  TestWindow b(Popup(L"MimboOrderB", L"B", {120, 120, 320, 320}));
  TestWindow c(Popup(L"MimboOrderC", L"C", {140, 140, 340, 340}));
  const UINT keep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
  // Back to front: c, a, b on top.
  SetWindowPos(c.hwnd(), HWND_TOP, 0, 0, 0, 0, keep);
  SetWindowPos(a.hwnd(), HWND_TOP, 0, 0, 0, 0, keep);
  SetWindowPos(b.hwnd(), HWND_TOP, 0, 0, 0, 0, keep);
  win32_test::PumpFor(*desktop, 20);

  const auto pos = PositionsIn(desktop->TopLevelWindows(), {b.handle(), a.handle(), c.handle()});
  ASSERT_GE(pos[0], 0);
  EXPECT_LT(pos[0], pos[1]);
  EXPECT_LT(pos[1], pos[2]);
  // The desktop's own timer window is message-only and never listed.
  const auto all = desktop->TopLevelWindows();
  for (WindowHandle w : all) EXPECT_NE(desktop->ClassName(w, 100), "QuarroMimboTimers");
}

TEST_F(Win32Windows, CandidateQueries) {
  TestWindow shown(Popup(L"Chrome_WidgetWin_1", L"Quarro - Pogo.com", {50, 60, 650, 560}));
  auto hiddenOptions = Popup(L"MimboHidden", L"hidden", {10, 10, 500, 500});
  hiddenOptions.style = WS_POPUP;
  TestWindow hidden(hiddenOptions);
  auto iconOptions = Popup(L"MimboMinimized", L"minimized", {10, 10, 500, 500});
  iconOptions.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_MINIMIZE;
  TestWindow minimized(iconOptions);
  PumpUntil(*desktop, [&] { return IsIconic(minimized.hwnd()) != 0; });

  struct Case {
    const TestWindow* window;
    bool visible;
    bool iconic;
  };
  for (const Case& c :
       {Case{&shown, true, false}, Case{&hidden, false, false}, Case{&minimized, true, true}}) {
    SCOPED_TRACE(desktop->Title(c.window->handle(), 250));
    EXPECT_TRUE(desktop->IsWindow(c.window->handle()));
    EXPECT_EQ(desktop->IsVisible(c.window->handle()), c.visible);
    EXPECT_EQ(desktop->IsMinimized(c.window->handle()), c.iconic);
  }
  EXPECT_EQ(desktop->ClassName(shown.handle(), 100), "Chrome_WidgetWin_1");
  EXPECT_EQ(desktop->Title(shown.handle(), 250), "Quarro - Pogo.com");

  Rect r;
  ASSERT_TRUE(desktop->WindowRect(shown.handle(), &r));
  EXPECT_EQ(r, (Rect{50, 60, 650, 560}));
  EXPECT_EQ(r.Width(), 600);

  // Gone windows answer "no" everywhere instead of failing.
  const WindowHandle gone = [] {
    TestWindow w(Popup(L"MimboGone", L"gone", {0, 0, 10, 10}));
    return w.handle();
  }();
  EXPECT_FALSE(desktop->IsWindow(gone));
  EXPECT_FALSE(desktop->IsWindow(0));
  EXPECT_FALSE(desktop->WindowRect(gone, &r));
  EXPECT_EQ(desktop->ClassName(gone, 100), "");
  EXPECT_EQ(desktop->Title(0, 250), "");
}

TEST_F(Win32Windows, TextsAreCutAtTheCallersLimit) {
  const std::wstring longTitle(300, L'x');
  TestWindow w(Popup(L"MimboLongClassNameForLimits", longTitle + L"\u00fc", {0, 0, 50, 50}));
  struct Case {
    std::size_t limit;
    std::size_t classChars;
    std::size_t titleBytes;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{1, 1, 1}, Case{4, 4, 4}, Case{100, 27, 100},
                        Case{250, 27, 250}, Case{16768, 27, 302}}) {
    SCOPED_TRACE(c.limit);
    EXPECT_EQ(desktop->ClassName(w.handle(), c.limit).size(), c.classChars);
    EXPECT_EQ(desktop->Title(w.handle(), c.limit).size(), c.titleBytes);
  }
  EXPECT_EQ(desktop->ClassName(w.handle(), 5), "Mimbo");
  // Texts come back as UTF-8.
  EXPECT_EQ(desktop->Title(w.handle(), 16768).substr(300), "\xc3\xbc");
}

TEST_F(Win32Windows, ParentsDescendantsAndTheWindowUnderAPoint) {
  TestWindow top(Popup(L"MimboFrame", L"frame", {200, 200, 600, 500}));
  auto childOptions = [&](const wchar_t* cls, HWND parent, RECT rect) {
    auto o = Popup(cls, L"", rect);
    o.style = WS_CHILD | WS_VISIBLE;
    o.parent = parent;
    return o;
  };
  TestWindow page(childOptions(L"Chrome_RenderWidgetHostHWND", top.hwnd(), {10, 10, 210, 160}));
  TestWindow inner(childOptions(L"MimboInner", page.hwnd(), {5, 5, 55, 55}));
  TestWindow side(childOptions(L"MimboSide", top.hwnd(), {250, 10, 350, 110}));
  // A popup owned by the frame lies over it but is no part of it.
  auto ownedOptions = Popup(L"MimboOwnedPopup", L"owned", {500, 400, 560, 460});
  ownedOptions.parent = top.hwnd();
  TestWindow owned(ownedOptions);
  win32_test::PumpFor(*desktop, 20);

  const WindowHandle root = desktop->DesktopWindow();
  EXPECT_NE(root, 0u);
  EXPECT_EQ(desktop->Parent(inner.handle()), page.handle());
  EXPECT_EQ(desktop->Parent(page.handle()), top.handle());
  EXPECT_EQ(desktop->Parent(top.handle()), 0u);
  EXPECT_EQ(desktop->Parent(owned.handle()), 0u) << "an owner is not a parent";
  EXPECT_EQ(desktop->Parent(0), 0u);

  const auto all = desktop->Descendants(top.handle());
  ASSERT_EQ(all.size(), 3u);
  const auto pos = PositionsIn(all, {page.handle(), inner.handle(), side.handle()});
  EXPECT_EQ(pos[1], pos[0] + 1) << "depth first: a child's children follow it";
  EXPECT_GE(pos[2], 0);
  EXPECT_TRUE(desktop->Descendants(inner.handle()).empty());
  EXPECT_TRUE(desktop->Descendants(0).empty());

  struct Case {
    Point screen;
    WindowHandle expected;
  };
  for (const Case& c : {Case{{212, 212}, page.handle()}, Case{{220, 220}, inner.handle()},
                        Case{{455, 215}, side.handle()}, Case{{400, 450}, top.handle()},
                        Case{{520, 420}, owned.handle()}}) {
    SCOPED_TRACE(testing::Message() << c.screen.x << "," << c.screen.y);
    EXPECT_EQ(desktop->WindowFromPoint(c.screen), c.expected);
  }
}

TEST_F(Win32Windows, ForegroundFollowsRequests) {
  auto frame = [](const wchar_t* title, RECT rect) {
    auto o = Popup(L"MimboForeground", title, rect);
    o.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    return o;
  };
  TestWindow first(frame(L"first", {100, 100, 500, 400}));
  TestWindow second(frame(L"second", {150, 150, 550, 450}));
  for (const TestWindow* w : {&first, &second, &first}) {
    EXPECT_TRUE(desktop->SetForegroundWindow(w->handle()));
    EXPECT_TRUE(PumpUntil(*desktop, [&] { return desktop->ForegroundWindow() == w->handle(); }));
  }
  EXPECT_FALSE(desktop->SetForegroundWindow(0));
}

TEST_F(Win32Windows, ResizeKeepsPlaceOrderAndFocus) {
  auto frame = [](const wchar_t* title, RECT rect) {
    auto o = Popup(L"MimboResize", title, rect);
    o.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    return o;
  };
  TestWindow browser(frame(L"browser", {60, 70, 560, 470}));
  TestWindow front(frame(L"front", {100, 100, 400, 300}));
  ASSERT_TRUE(desktop->SetForegroundWindow(front.handle()));
  PumpUntil(*desktop, [&] { return desktop->ForegroundWindow() == front.handle(); });
  const auto before = PositionsIn(desktop->TopLevelWindows(), {front.handle(), browser.handle()});
  ASSERT_LT(before[0], before[1]);

  EXPECT_TRUE(desktop->ResizeWindow(browser.handle(), 843, 650));
  Rect r;
  EXPECT_TRUE(
      PumpUntil(*desktop,
                [&] {
                  return desktop->WindowRect(browser.handle(), &r) && r == Rect{60, 70, 903, 720};
                }))
      << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  const auto after = PositionsIn(desktop->TopLevelWindows(), {front.handle(), browser.handle()});
  EXPECT_LT(after[0], after[1]) << "still behind";
  EXPECT_EQ(desktop->ForegroundWindow(), front.handle());
  EXPECT_FALSE(desktop->ResizeWindow(0, 100, 100));
}

// Wine reports every process DPI aware, so the manifest is read back from
// the executable's resources instead.
TEST(Win32Manifest, ExecutableDeclaresDpiAwarenessAndRunsAsInvoker) {
  const HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(found, nullptr);
  const HGLOBAL loaded = LoadResource(nullptr, found);
  ASSERT_NE(loaded, nullptr);
  const std::string text(static_cast<const char*>(LockResource(loaded)),
                         SizeofResource(nullptr, found));
  for (const char* wanted : {"<dpiAware", "true/pm", "PerMonitorV2", "level=\"asInvoker\""}) {
    EXPECT_NE(text.find(wanted), std::string::npos) << wanted;
  }
}

}  // namespace
