#include <gtest/gtest.h>

#include "platform/fake/fake_desktop.h"

namespace {

WindowParams Params(const char* cls, Rect rect, const char* title = "title") {
  WindowParams params;
  params.className = cls;
  params.title = title;
  params.rect = rect;
  return params;
}

TEST(FakeWindows, InstallsItselfForItsLifetime) {
  {
    FakeDesktop desktop;
    EXPECT_EQ(&CurrentDesktop(), &desktop);
    FakeDesktop inner;
    EXPECT_EQ(&CurrentDesktop(), &inner);
  }
  FakeDesktop again;
  EXPECT_EQ(&CurrentDesktop(), &again);
}

TEST(FakeWindows, EnumeratesFrontToBackWithTopmostBandAndActivation) {
  FakeDesktop d;
  FakeWindow& onTop = d.AddWindow(Params("Tool", {0, 0, 50, 50}));
  onTop.SetTopmost(true);
  FakeWindow& a = d.AddWindow(Params("A", {0, 0, 100, 100}));
  FakeWindow& b = d.AddWindow(Params("B", {0, 0, 100, 100}));
  WindowParams hiddenParams = Params("Hidden", {0, 0, 100, 100});
  hiddenParams.visible = false;
  FakeWindow& hidden = d.AddWindow(hiddenParams);
  const WindowHandle t = onTop.Handle(), ha = a.Handle(), hb = b.Handle(), hh = hidden.Handle();

  // New windows go in front, but behind the topmost band; hidden ones are
  // enumerated too.
  EXPECT_EQ(d.TopLevelWindows(), (std::vector<WindowHandle>{t, hh, hb, ha}));
  EXPECT_EQ(d.ForegroundWindow(), 0u);

  EXPECT_TRUE(d.SetForegroundWindow(ha));
  EXPECT_EQ(d.ForegroundWindow(), ha);
  EXPECT_EQ(d.TopLevelWindows(), (std::vector<WindowHandle>{t, ha, hh, hb}));

  d.SendToBack(a);
  EXPECT_EQ(d.TopLevelWindows(), (std::vector<WindowHandle>{t, hh, hb, ha}));

  d.SetForegroundLocked(true);
  EXPECT_FALSE(d.SetForegroundWindow(hb));
  EXPECT_EQ(d.ForegroundWindow(), ha);
  d.SetForegroundLocked(false);

  EXPECT_FALSE(d.SetForegroundWindow(0));
  EXPECT_FALSE(d.SetForegroundWindow(0xdead));

  d.DestroyWindow(b);
  EXPECT_FALSE(d.IsWindow(hb));
  EXPECT_FALSE(b.IsAlive());
  EXPECT_EQ(d.TopLevelWindows(), (std::vector<WindowHandle>{t, hh, ha}));
  FakeWindow& c = d.AddWindow(Params("C", {0, 0, 10, 10}));
  EXPECT_NE(c.Handle(), hb) << "a destroyed window's handle must stay invalid";
}

TEST(FakeWindows, ForegroundPassesToTheNextShownWindow) {
  FakeDesktop d;
  FakeWindow& back = d.AddWindow(Params("Back", {0, 0, 100, 100}));
  FakeWindow& middle = d.AddWindow(Params("Middle", {0, 0, 100, 100}));
  FakeWindow& front = d.AddWindow(Params("Front", {0, 0, 100, 100}));

  d.SetForegroundWindow(front.Handle());
  front.SetMinimized(true);
  EXPECT_EQ(d.ForegroundWindow(), middle.Handle());
  middle.SetVisible(false);
  EXPECT_EQ(d.ForegroundWindow(), back.Handle());
  d.DestroyWindow(back);
  EXPECT_EQ(d.ForegroundWindow(), 0u) << "nothing shown is left";
}

TEST(FakeWindows, AnswersQueriesAsTheSystemDoes) {
  FakeDesktop d({1024, 768});
  FakeWindow& top = d.AddWindow(Params("Chrome_WidgetWin_1", {10, 20, 510, 420}, "Game - Browser"));
  FakeWindow& page = d.AddChild(top, Params("Chrome_RenderWidgetHostHWND", {8, 80, 492, 392}, ""));
  FakeWindow& inner = d.AddChild(page, Params("Inner", {1, 2, 11, 12}));
  FakeWindow& side = d.AddChild(top, Params("Side", {0, 0, 8, 400}));

  EXPECT_EQ(d.ClassName(top.Handle(), 100), "Chrome_WidgetWin_1");
  EXPECT_EQ(d.ClassName(top.Handle(), 6), "Chrome");
  EXPECT_EQ(d.Title(top.Handle(), 4), "Game");
  EXPECT_EQ(d.Title(0xdead, 100), "");

  Rect r;
  ASSERT_TRUE(d.WindowRect(inner.Handle(), &r));
  EXPECT_EQ(r, (Rect{19, 102, 29, 112})) << "children are placed relative to their parent";
  EXPECT_FALSE(d.WindowRect(0xdead, &r));

  EXPECT_EQ(d.Parent(inner.Handle()), page.Handle());
  EXPECT_EQ(d.Parent(top.Handle()), 0u) << "GetParent of a top-level window";
  EXPECT_EQ(d.Descendants(top.Handle()),
            (std::vector<WindowHandle>{page.Handle(), inner.Handle(), side.Handle()}));
  EXPECT_TRUE(d.Descendants(0xdead).empty());

  // Visibility is inherited; minimizing keeps a window visible but parks it.
  EXPECT_TRUE(d.IsVisible(inner.Handle()));
  page.SetVisible(false);
  EXPECT_FALSE(d.IsVisible(inner.Handle()));
  EXPECT_TRUE(d.IsVisible(top.Handle()));
  top.SetMinimized(true);
  EXPECT_TRUE(d.IsMinimized(top.Handle()));
  EXPECT_TRUE(d.IsVisible(top.Handle()));
  ASSERT_TRUE(d.WindowRect(top.Handle(), &r));
  EXPECT_EQ(r.left, -32000);

  const WindowHandle desk = d.DesktopWindow();
  EXPECT_TRUE(d.IsWindow(desk));
  EXPECT_EQ(d.ClassName(desk, 100), "#32769");
  ASSERT_TRUE(d.WindowRect(desk, &r));
  EXPECT_EQ(r, (Rect{0, 0, 1024, 768}));
  EXPECT_EQ(d.Parent(desk), 0u);
}

TEST(FakeWindows, WindowFromPointFindsTheDeepestShownWindow) {
  FakeDesktop d({800, 600});
  FakeWindow& back = d.AddWindow(Params("Back", {0, 0, 400, 400}));
  FakeWindow& front = d.AddWindow(Params("Front", {200, 200, 600, 500}));
  FakeWindow& child = d.AddChild(front, Params("Child", {10, 10, 110, 110}));
  FakeWindow& grandchild = d.AddChild(child, Params("Grand", {50, 50, 150, 150}));
  WindowParams hiddenParams = Params("Hidden", {0, 0, 100, 50});
  hiddenParams.visible = false;
  d.AddChild(back, hiddenParams);
  FakeWindow& minimized = d.AddWindow(Params("Min", {700, 0, 800, 100}));
  minimized.SetMinimized(true);

  const struct {
    Point p;
    WindowHandle expected;
  } cases[] = {
      {{5, 5}, back.Handle()},       // under a hidden child
      {{250, 250}, child.Handle()},  // front covers back
      {{199, 250}, back.Handle()},   // just left of front
      {{265, 265}, grandchild.Handle()},
      {{315, 315}, front.Handle()},     // grandchild clipped to its parent
      {{599, 499}, front.Handle()},     // last pixel of front
      {{600, 499}, d.DesktopWindow()},  // right edge is exclusive
      {{750, 50}, d.DesktopWindow()},   // minimized windows are off screen
      {{900, 50}, 0u},                  // off every monitor
  };
  for (const auto& c : cases) {
    EXPECT_EQ(d.WindowFromPoint(c.p), c.expected) << c.p.x << "," << c.p.y;
  }
}

// A window that keeps one child filling it but for a frame, as a browser
// keeps its page area.
class FramedWindow : public FakeWindow {
 public:
  FakeWindow* page = nullptr;
  std::vector<Size> resizes;

 protected:
  void OnCreate() override {
    page = &Owner().AddChild(*this, Params("Page", {}));
    Layout(Size{PlacedRect().Width(), PlacedRect().Height()});
  }
  void OnResize(Size size) override {
    resizes.push_back(size);
    Layout(size);
  }

 private:
  void Layout(Size size) { page->SetPlacedRect({5, 30, size.width - 5, size.height - 5}); }
};

TEST(FakeWindows, ResizeKeepsPlaceAndOrderAndLetsTheWindowLayOut) {
  FakeDesktop d;
  FramedWindow& browser = d.AddWindow<FramedWindow>(Params("Browser", {100, 50, 600, 450}));
  d.AddWindow(Params("Other", {0, 0, 10, 10}));
  const auto order = d.TopLevelWindows();

  ASSERT_TRUE(d.ResizeWindow(browser.Handle(), 853, 635));
  Rect r;
  ASSERT_TRUE(d.WindowRect(browser.Handle(), &r));
  EXPECT_EQ(r, (Rect{100, 50, 953, 685}));
  EXPECT_EQ(d.TopLevelWindows(), order);
  ASSERT_TRUE(d.WindowRect(browser.page->Handle(), &r));
  EXPECT_EQ(r.Width(), 843);
  EXPECT_EQ(r.Height(), 600);
  EXPECT_EQ(browser.resizes, (std::vector<Size>{{853, 635}}));

  // Same size: nothing to lay out.
  EXPECT_TRUE(d.ResizeWindow(browser.Handle(), 853, 635));
  EXPECT_EQ(browser.resizes.size(), 1u);
  EXPECT_FALSE(d.ResizeWindow(0xdead, 10, 10));
  EXPECT_FALSE(d.ResizeWindow(d.DesktopWindow(), 10, 10));
}

}  // namespace
