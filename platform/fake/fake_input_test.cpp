#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/fake/fake_desktop.h"

namespace {

using Kind = FakeMouseEvent::Kind;
using MouseButton = FakeMouseEvent::Button;
constexpr std::uint32_t kAbsoluteMove = mouse_flags::Move | mouse_flags::Absolute;

// The cursor encoding the program's move executor uses.
std::int32_t Truncated(std::int32_t x, std::int32_t size) {
  return static_cast<std::int32_t>(65535.0 / (size - 1) * x);
}

// The smallest normalised value that Windows puts on pixel x.
std::int32_t Exact(std::int32_t x, std::int32_t size) {
  return static_cast<std::int32_t>((std::int64_t{x} * 65536 + size - 1) / size);
}

Input Mouse(std::int32_t dx, std::int32_t dy, std::uint32_t flags) {
  return Input::Mouse({dx, dy, 0, flags});
}

WindowParams Params(const char* cls, Rect rect) {
  WindowParams params;
  params.className = cls;
  params.rect = rect;
  return params;
}

// Moves through SendInput the way the executor does, but with an encoding
// that lands exactly.
void MoveTo(FakeDesktop& d, Point p) {
  const Size s = d.PrimaryScreenSize();
  d.SendInput(Mouse(Exact(p.x, s.width), Exact(p.y, s.height), kAbsoluteMove));
}

struct Seen {
  Kind kind;
  MouseButton button;
  Point local;
  friend bool operator==(const Seen&, const Seen&) = default;
};

std::vector<Seen> Events(const FakeWindow& w) {
  std::vector<Seen> out;
  for (const FakeMouseEvent& e : w.MouseEvents()) {
    out.push_back({e.kind, e.kind == Kind::Move ? MouseButton::Left : e.button, e.local});
  }
  return out;
}

const Size kScreens[] = {{640, 480},   {800, 600},   {1024, 768},  {1280, 720},
                         {1280, 1024}, {1366, 768},  {1440, 900},  {1536, 864},
                         {1600, 900},  {1920, 1080}, {2560, 1440}, {3840, 2160}};

TEST(FakeInput, AbsoluteMovesLandOnEveryPixelOfThePrimaryScreen) {
  for (const Size s : kScreens) {
    FakeDesktop d(s);
    int misses = 0;
    for (std::int32_t i = 0; i < std::max(s.width, s.height); ++i) {
      const Point p{std::min(i, s.width - 1), std::min(i, s.height - 1)};
      MoveTo(d, p);
      if (d.CursorPos() != p && ++misses < 5) {
        ADD_FAILURE() << s.width << "x" << s.height << ": sent " << p.x << "," << p.y << " landed "
                      << d.CursorPos().x << "," << d.CursorPos().y;
      }
    }
    EXPECT_EQ(misses, 0) << s.width << "x" << s.height;
  }
}

// Windows scales by 65536 and truncates; 65535 / (size - 1) is a shade too
// small, so the executor's encoding falls one pixel short of some points near
// the top-left corner: on 1024 x 768 only the y of 1, 2 and 4.
TEST(FakeInput, TruncatedEncodingFallsOnePixelShortNearTheOrigin) {
  FakeDesktop d({1920, 1080});
  EXPECT_EQ(Truncated(1, 1920), 34);
  d.SendInput(Mouse(Truncated(1, 1920), Truncated(1, 1080), kAbsoluteMove));
  EXPECT_EQ(d.CursorPos(), (Point{0, 0}));
  d.SendInput(Mouse(35, 61, kAbsoluteMove));
  EXPECT_EQ(d.CursorPos(), (Point{1, 1}));
  d.SendInput(Mouse(65535, 65535, kAbsoluteMove));
  EXPECT_EQ(d.CursorPos(), (Point{1919, 1079}));

  FakeDesktop xga({1024, 768});
  std::vector<std::int32_t> shortX, shortY;
  for (std::int32_t i = 0; i < 1024; ++i) {
    const Point p{i, std::min(i, 767)};
    xga.SendInput(Mouse(Truncated(p.x, 1024), Truncated(p.y, 768), kAbsoluteMove));
    const Point landed = xga.CursorPos();
    ASSERT_TRUE(landed.x == p.x || landed.x == p.x - 1) << p.x << " -> " << landed.x;
    ASSERT_TRUE(landed.y == p.y || landed.y == p.y - 1) << p.y << " -> " << landed.y;
    if (landed.x != p.x) shortX.push_back(p.x);
    if (landed.y != p.y && i < 768) shortY.push_back(p.y);
  }
  EXPECT_TRUE(shortX.empty());
  EXPECT_EQ(shortY, (std::vector<std::int32_t>{1, 2, 4}));
}

TEST(FakeInput, VirtualDeskFlagReachesMonitorsLeftOfAndAboveThePrimary) {
  const struct {
    Rect second;
    Point target;
  } cases[] = {
      {{-1280, 56, 0, 1080}, {-1000, 700}},  // left of the primary
      {{0, -900, 1600, 0}, {1200, -450}},    // above it
  };
  for (const auto& c : cases) {
    FakeDesktop d({1920, 1080});
    d.AddMonitor(c.second);
    FakeWindow& game = d.AddWindow(
        Params("Game", {c.target.x - 50, c.target.y - 50, c.target.x + 50, c.target.y + 50}));
    const Rect v = d.VirtualScreen();
    const std::int32_t dx = Exact(c.target.x - v.left, v.Width());
    const std::int32_t dy = Exact(c.target.y - v.top, v.Height());

    d.SendInput(Mouse(dx, dy, kAbsoluteMove | mouse_flags::VirtualDesk));
    EXPECT_EQ(d.CursorPos(), c.target);
    d.SendInput(Mouse(0, 0, mouse_flags::LeftDown));
    ASSERT_FALSE(game.MouseEvents().empty());
    EXPECT_EQ(game.MouseEvents().back().kind, Kind::Press);
    EXPECT_EQ(game.MouseEvents().back().local, (Point{50, 50}));

    // The same values without the flag address the primary monitor only.
    d.SendInput(Mouse(dx, dy, kAbsoluteMove));
    const Point p = d.CursorPos();
    EXPECT_TRUE(p.x >= 0 && p.x < 1920 && p.y >= 0 && p.y < 1080) << p.x << "," << p.y;
  }
}

TEST(FakeInput, CursorStaysOnAMonitor) {
  FakeDesktop d({800, 600});
  d.AddMonitor({-640, 0, 0, 480});
  const struct {
    Point from;
    Point by;
    Point expected;
  } cases[] = {
      {{10, 10}, {-30, 0}, {-20, 10}},       // across onto the left monitor
      {{10, 10}, {0, -50}, {10, 0}},         // above the primary: stopped at its top
      {{-600, 400}, {0, 200}, {-600, 479}},  // below the left monitor
      {{-10, 470}, {-5, 20}, {-15, 479}},    // into the gap: the nearest monitor pixel
      {{-10, 470}, {-5, 100}, {0, 570}},     // nearer to the primary
      {{700, 500}, {500, 500}, {799, 599}},
  };
  for (const auto& c : cases) {
    d.UserMoveCursor(c.from);
    ASSERT_EQ(d.CursorPos(), c.from);
    d.SendInput(Mouse(c.by.x, c.by.y, mouse_flags::Move));
    EXPECT_EQ(d.CursorPos(), c.expected) << c.from.x << "," << c.from.y;
  }
  // Position without the move flag is ignored.
  d.SendInput(Mouse(0, 0, mouse_flags::Absolute | mouse_flags::LeftDown));
  EXPECT_EQ(d.CursorPos(), (Point{799, 599}));
}

TEST(FakeInput, DragGoesToTheWindowUnderTheCursorOrTheCapturingOne) {
  for (const bool captures : {true, false}) {
    SCOPED_TRACE(captures ? "capturing" : "not capturing");
    FakeDesktop d({1024, 768});
    FakeWindow& game = d.AddWindow(Params("Game", {100, 100, 500, 500}));
    FakeWindow& other = d.AddWindow(Params("Other", {600, 100, 900, 500}));
    game.SetCapturesDrags(captures);

    MoveTo(d, {150, 150});
    d.SendInput(Mouse(0, 0, mouse_flags::LeftDown));
    MoveTo(d, {300, 300});
    MoveTo(d, {700, 200});
    d.SendInput(Mouse(0, 0, mouse_flags::LeftUp));
    MoveTo(d, {700, 250});

    std::vector<Seen> gameSees = {{Kind::Move, MouseButton::Left, {50, 50}},
                                  {Kind::Press, MouseButton::Left, {50, 50}},
                                  {Kind::Move, MouseButton::Left, {200, 200}}};
    std::vector<Seen> otherSees;
    if (captures) {
      gameSees.push_back({Kind::Move, MouseButton::Left, {600, 100}});
      gameSees.push_back({Kind::Release, MouseButton::Left, {600, 100}});
    } else {
      otherSees.push_back({Kind::Move, MouseButton::Left, {100, 100}});
      otherSees.push_back({Kind::Release, MouseButton::Left, {100, 100}});
    }
    otherSees.push_back({Kind::Move, MouseButton::Left, {100, 150}});  // capture is over
    EXPECT_EQ(Events(game), gameSees);
    EXPECT_EQ(Events(other), otherSees);
  }
}

TEST(FakeInput, ButtonFlagsArePhysicalAndWindowsSeeLogicalButtons) {
  const struct {
    bool swapped;
    std::uint32_t down, up;
    int physical;
    MouseButton logical;
  } cases[] = {
      {false, mouse_flags::LeftDown, mouse_flags::LeftUp, virtual_keys::LeftButton,
       MouseButton::Left},
      {true, mouse_flags::LeftDown, mouse_flags::LeftUp, virtual_keys::LeftButton,
       MouseButton::Right},
      {true, mouse_flags::RightDown, mouse_flags::RightUp, virtual_keys::RightButton,
       MouseButton::Left},
      {false, mouse_flags::RightDown, mouse_flags::RightUp, virtual_keys::RightButton,
       MouseButton::Right},
      {true, mouse_flags::MiddleDown, mouse_flags::MiddleUp, virtual_keys::MiddleButton,
       MouseButton::Middle},
  };
  for (const auto& c : cases) {
    FakeDesktop d({800, 600});
    d.SetMouseButtonsSwapped(c.swapped);
    FakeWindow& w = d.AddWindow(Params("W", {0, 0, 800, 600}));
    d.SendInput(Mouse(0, 0, c.down));
    for (const int vk :
         {virtual_keys::LeftButton, virtual_keys::RightButton, virtual_keys::MiddleButton}) {
      EXPECT_EQ(d.IsKeyDown(vk), vk == c.physical) << "swapped " << c.swapped << " vk " << vk;
    }
    // The primary button is the one a user presses for a plain click.
    const bool primaryDown =
        d.IsKeyDown(d.MouseButtonsSwapped() ? virtual_keys::RightButton : virtual_keys::LeftButton);
    EXPECT_EQ(primaryDown, c.logical == MouseButton::Left);
    d.SendInput(Mouse(0, 0, c.up));
    EXPECT_FALSE(d.IsKeyDown(c.physical));
    ASSERT_EQ(w.MouseEvents().size(), 2u);
    EXPECT_EQ(w.MouseEvents()[0].kind, Kind::Press);
    EXPECT_EQ(w.MouseEvents()[0].button, c.logical);
    EXPECT_EQ(w.MouseEvents()[1].kind, Kind::Release);
    EXPECT_EQ(w.MouseEvents()[1].button, c.logical);
  }
}

TEST(FakeInput, PressActivatesTheClickedTopLevelWindow) {
  FakeDesktop d({800, 600});
  FakeWindow& back = d.AddWindow(Params("Back", {0, 0, 400, 400}));
  FakeWindow& child = d.AddChild(back, Params("Child", {0, 0, 100, 100}));
  FakeWindow& front = d.AddWindow(Params("Front", {200, 200, 600, 600}));
  d.SetForegroundWindow(front.Handle());

  MoveTo(d, {50, 50});
  d.SendInput(Mouse(0, 0, mouse_flags::LeftDown | mouse_flags::LeftUp));
  EXPECT_EQ(d.ForegroundWindow(), back.Handle());
  EXPECT_EQ(d.TopLevelWindows().front(), back.Handle());
  EXPECT_EQ(child.MouseEvents().size(), 3u) << "move, press, release";

  front.SetActivatesOnClick(false);
  MoveTo(d, {500, 500});
  d.SendInput(Mouse(0, 0, mouse_flags::LeftDown | mouse_flags::LeftUp));
  EXPECT_EQ(d.ForegroundWindow(), back.Handle());
  EXPECT_EQ(front.MouseEvents().size(), 3u);
}

TEST(FakeInput, KeysGoToTheFocusInTheForegroundWindow) {
  FakeDesktop d;
  FakeWindow& browser = d.AddWindow(Params("Browser", {0, 0, 500, 500}));
  FakeWindow& page = d.AddChild(browser, Params("Page", {0, 50, 500, 500}));
  FakeWindow& other = d.AddWindow(Params("Other", {0, 0, 100, 100}));
  const auto key = [&](int vk, bool up) {
    d.SendInput(Input::Key({static_cast<std::uint16_t>(vk), 0, up ? key_flags::KeyUp : 0u, 0}));
  };

  key(virtual_keys::Control, false);  // no foreground window: nobody hears it
  EXPECT_TRUE(d.IsKeyDown(virtual_keys::Control));
  key(virtual_keys::Control, true);
  EXPECT_TRUE(browser.KeyEvents().empty());
  EXPECT_TRUE(other.KeyEvents().empty());

  d.SetForegroundWindow(browser.Handle());
  key(virtual_keys::Control, false);
  key(virtual_keys::Digit0, false);
  EXPECT_TRUE(d.IsKeyDown(virtual_keys::Control));
  key(virtual_keys::Digit0, true);
  key(virtual_keys::Control, true);
  EXPECT_FALSE(d.IsKeyDown(virtual_keys::Control));
  const std::vector<FakeKeyEvent> zoomReset = {{virtual_keys::Control, true, d.TickCount()},
                                               {virtual_keys::Digit0, true, d.TickCount()},
                                               {virtual_keys::Digit0, false, d.TickCount()},
                                               {virtual_keys::Control, false, d.TickCount()}};
  EXPECT_EQ(browser.KeyEvents(), zoomReset);
  EXPECT_TRUE(other.KeyEvents().empty());

  d.SetFocus(&page);
  key(virtual_keys::Digit0, false);
  EXPECT_EQ(page.KeyEvents().size(), 1u);
  d.SetForegroundWindow(other.Handle());  // focus left behind in a background window
  key(virtual_keys::Digit0, true);
  EXPECT_EQ(page.KeyEvents().size(), 1u);
  EXPECT_EQ(other.KeyEvents().size(), 1u);
}

TEST(FakeInput, UserInputIsNotLoggedButSeen) {
  FakeDesktop d({800, 600});
  FakeWindow& w = d.AddWindow(Params("W", {0, 0, 800, 600}));
  d.UserMoveCursor({10, 20});
  d.UserButton(virtual_keys::LeftButton, true);
  EXPECT_TRUE(d.IsKeyDown(virtual_keys::LeftButton));
  ASSERT_EQ(w.MouseEvents().size(), 2u);
  EXPECT_EQ(w.MouseEvents()[1].kind, Kind::Press);
  d.SetKeyState(virtual_keys::RightButton, true);  // state only
  EXPECT_TRUE(d.IsKeyDown(virtual_keys::RightButton));
  EXPECT_EQ(w.MouseEvents().size(), 2u);
  EXPECT_TRUE(d.InputLog().empty());

  d.Sleep(25);
  MoveTo(d, {400, 300});
  ASSERT_EQ(d.InputLog().size(), 1u);
  const InputRecord& r = d.InputLog()[0];
  EXPECT_EQ(r.time, 25u);
  EXPECT_EQ(r.tick, d.TickCount());
  EXPECT_EQ(r.input.mouse.flags, kAbsoluteMove);
  EXPECT_EQ(r.cursorAfter, (Point{400, 300}));
  EXPECT_EQ(w.MouseEvents().back().tick, d.TickCount());
}

}  // namespace
