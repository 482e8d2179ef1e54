// The X11 desktop against plain X windows on a private Xvfb without a window
// manager (as the demo and CI run the browsers), plus the window manager's
// properties set by hand for the frame and client-list paths.
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>
// XInput's name for absolute axes, which XTest's header brings in; ours is a
// mouse flag.
#undef Absolute

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "imaging/cximage.h"
#include "platform/x11/x11_desktop.h"
#include "platform/x11/x11_test_display.h"

namespace {

class X11DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Ok()) << "could not start Xvfb";
    X11DesktopOptions options;
    options.displayName = server.Name().c_str();
    desktop = CreateX11Desktop(options);
    ASSERT_NE(desktop, nullptr);
  }

  std::size_t IndexOf(const std::vector<WindowHandle>& list, Window w) {
    return static_cast<std::size_t>(std::find(list.begin(), list.end(), w) - list.begin());
  }

  // The absolute move that puts the cursor on a pixel, as the move executor
  // computes it.
  void MoveTo(int x, int y) {
    const Size s = desktop->PrimaryScreenSize();
    MouseInput m;
    m.dx = static_cast<std::int32_t>(65535.0 / (s.width - 1) * x);
    m.dy = static_cast<std::int32_t>(65535.0 / (s.height - 1) * y);
    m.flags = mouse_flags::Move | mouse_flags::Absolute;
    ASSERT_TRUE(desktop->SendInput(Input::Mouse(m)));
  }
  void Button(std::uint32_t flag) {
    MouseInput m;
    m.flags = flag;
    ASSERT_TRUE(desktop->SendInput(Input::Mouse(m)));
  }
  void Key(int vk, bool up) {
    KeyInput k;
    k.virtualKey = static_cast<std::uint16_t>(vk);
    k.flags = up ? key_flags::KeyUp : 0;
    ASSERT_TRUE(desktop->SendInput(Input::Key(k)));
  }

  TestDisplay server;
  std::unique_ptr<X11Desktop> desktop;
};

TEST_F(X11DesktopTest, ListsTopLevelWindowsFrontToBackWithTheirQueries) {
  Display* x = server.X();
  const Window a = server.MakeWindow(50, 60, 300, 200, 0x204080, "Alpha", "Alpha window");
  const Window b = server.MakeWindow(100, 100, 500, 450, 0x808080, "Beta", "Beta window");
  const Window child = server.MakeWindow(10, 20, 40, 30, 0xFF0000, "Child", "", a);
  const Window hidden = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 600, 500, 0, 0, 0);
  XSync(x, False);

  auto tops = desktop->TopLevelWindows();
  ASSERT_LT(IndexOf(tops, b), tops.size());
  ASSERT_LT(IndexOf(tops, a), tops.size());
  EXPECT_LT(IndexOf(tops, hidden), IndexOf(tops, b)) << "created last, so in front";
  EXPECT_LT(IndexOf(tops, b), IndexOf(tops, a));
  EXPECT_EQ(IndexOf(tops, child), tops.size()) << "children are not top-level";
  XRaiseWindow(x, a);
  XSync(x, False);
  tops = desktop->TopLevelWindows();
  EXPECT_LT(IndexOf(tops, a), IndexOf(tops, b));

  EXPECT_EQ(desktop->ClassName(a, 100), "Alpha");
  EXPECT_EQ(desktop->ClassName(a, 3), "Alp");
  EXPECT_EQ(desktop->Title(b, 250), "Beta window");
  EXPECT_EQ(desktop->Title(hidden, 250), "");
  EXPECT_TRUE(desktop->IsVisible(a));
  EXPECT_FALSE(desktop->IsVisible(hidden));
  EXPECT_FALSE(desktop->IsMinimized(a));
  Rect r;
  ASSERT_TRUE(desktop->WindowRect(a, &r));
  EXPECT_EQ(r, (Rect{50, 60, 350, 260}));
  ASSERT_TRUE(desktop->WindowRect(child, &r));
  EXPECT_EQ(r, (Rect{60, 80, 100, 110}));

  EXPECT_EQ(desktop->Parent(child), a);
  EXPECT_EQ(desktop->Parent(a), 0u);
  EXPECT_EQ(desktop->Descendants(a), std::vector<WindowHandle>{child});
  EXPECT_EQ(desktop->WindowFromPoint({70, 90}), child);
  EXPECT_EQ(desktop->WindowFromPoint({300, 70}), a);
  EXPECT_EQ(desktop->WindowFromPoint({120, 120}), a) << "a was raised over b";
  EXPECT_EQ(desktop->WindowFromPoint({1000, 700}), desktop->DesktopWindow());

  // A minimized client carries WM_STATE Iconic.
  const Atom wmState = XInternAtom(x, "WM_STATE", False);
  const long iconic[2] = {3, 0};
  XChangeProperty(x, b, wmState, wmState, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(iconic), 2);
  XSync(x, False);
  EXPECT_TRUE(desktop->IsMinimized(b));

  XDestroyWindow(x, a);
  XSync(x, False);
  EXPECT_FALSE(desktop->IsWindow(a));
  EXPECT_FALSE(desktop->IsWindow(child));
  EXPECT_EQ(desktop->ClassName(a, 100), "");
  EXPECT_FALSE(desktop->WindowRect(a, &r));
  EXPECT_FALSE(desktop->SetForegroundWindow(a));
  EXPECT_FALSE(desktop->ResizeWindow(a, 100, 100));
}

TEST_F(X11DesktopTest, CapturesWhatTheScreenShowsWithAndWithoutSharedMemory) {
  server.MakeWindow(40, 30, 200, 100, 0x2080C0);
  server.MakeWindow(140, 80, 50, 50, 0xF0E010);  // over the first one's corner
  X11DesktopOptions plainOptions;
  plainOptions.displayName = server.Name().c_str();
  plainOptions.sharedMemory = false;
  const auto plain = CreateX11Desktop(plainOptions);
  ASSERT_NE(plain, nullptr);
  EXPECT_TRUE(desktop->UsesSharedMemory());
  EXPECT_FALSE(plain->UsesSharedMemory());

  for (X11Desktop* d : {desktop.get(), plain.get()}) {
    CxImage shot;
    // From off the left edge of the screen over both windows.
    ASSERT_TRUE(d->CaptureScreen(-10, 20, 220, 90, &shot));
    ASSERT_EQ(shot.Width(), 220);
    ASSERT_EQ(shot.Height(), 90);
    auto at = [&](int x, int y) {  // screen coordinates
      const RgbQuad q = shot.ReadPixel(x + 10, shot.Height() - 1 - (y - 20));
      return MakeColor(q.red, q.green, q.blue);
    };
    EXPECT_EQ(at(-5, 50), MakeColor(0, 0, 0)) << "off the screen";
    EXPECT_EQ(at(20, 50), MakeColor(0, 0, 0)) << "the root";
    EXPECT_EQ(at(40, 30), MakeColor(0x20, 0x80, 0xC0));
    EXPECT_EQ(at(139, 100), MakeColor(0x20, 0x80, 0xC0));
    EXPECT_EQ(at(140, 100), MakeColor(0xF0, 0xE0, 0x10));
    EXPECT_EQ(at(189, 109), MakeColor(0xF0, 0xE0, 0x10));
  }
  // A larger capture after a smaller one (the shared segment grows).
  CxImage whole;
  ASSERT_TRUE(desktop->CaptureScreen(0, 0, 1024, 768, &whole));
  EXPECT_EQ(whole.ReadPixel(150, 767 - 90).red, 0xF0);
  CxImage none;
  EXPECT_FALSE(desktop->CaptureScreen(0, 0, 0, 10, &none));
  EXPECT_FALSE(none.IsValid());
}

TEST_F(X11DesktopTest, XTestClicksLandWhereTheExecutorAimsAndFollowTheButtonMapping) {
  const Window a = server.MakeWindow(50, 60, 300, 200, 0x204080);
  server.Watch(a, ButtonPressMask | ButtonReleaseMask);

  MoveTo(123, 145);
  EXPECT_EQ(desktop->CursorPos(), (Point{123, 145}));
  Button(mouse_flags::LeftDown);
  EXPECT_TRUE(desktop->IsKeyDown(virtual_keys::LeftButton));
  Button(mouse_flags::LeftUp);
  EXPECT_FALSE(desktop->IsKeyDown(virtual_keys::LeftButton));
  XEvent e;
  ASSERT_TRUE(server.NextEvent(a, ButtonPress, &e));
  EXPECT_EQ(e.xbutton.button, 1u);
  EXPECT_EQ(e.xbutton.x, 73);
  EXPECT_EQ(e.xbutton.y, 85);
  ASSERT_TRUE(server.NextEvent(a, ButtonRelease, &e));

  // The last pixel of the screen is reachable, as on Windows.
  MoveTo(1023, 767);
  EXPECT_EQ(desktop->CursorPos(), (Point{1023, 767}));

  // Left-handed: the physical left button is the logical right one.
  EXPECT_FALSE(desktop->MouseButtonsSwapped());
  // The map must name every button the pointer has.
  unsigned char map[32];
  const int buttons = XGetPointerMapping(server.X(), map, 32);
  ASSERT_GE(buttons, 3);
  std::swap(map[0], map[2]);
  ASSERT_EQ(XSetPointerMapping(server.X(), map, buttons), MappingSuccess);
  XSync(server.X(), False);
  EXPECT_TRUE(desktop->MouseButtonsSwapped());
  MoveTo(100, 100);
  Button(mouse_flags::LeftDown);
  EXPECT_TRUE(desktop->IsKeyDown(virtual_keys::LeftButton));
  EXPECT_FALSE(desktop->IsKeyDown(virtual_keys::RightButton));
  Button(mouse_flags::LeftUp);
  ASSERT_TRUE(server.NextEvent(a, ButtonPress, &e));
  EXPECT_EQ(e.xbutton.button, 3u);
}

TEST_F(X11DesktopTest, ForegroundKeysAndTheGrabbedKey) {
  const Window a = server.MakeWindow(50, 60, 300, 200, 0x204080);
  const Window b = server.MakeWindow(100, 100, 300, 200, 0x808080);
  server.Watch(a, KeyPressMask);
  EXPECT_EQ(desktop->ForegroundWindow(), 0u) << "nobody has the focus yet";
  ASSERT_TRUE(desktop->SetForegroundWindow(a));
  EXPECT_EQ(desktop->ForegroundWindow(), a);
  EXPECT_EQ(desktop->TopLevelWindows().front(), a) << "raised too";
  EXPECT_EQ(desktop->WindowFromPoint({150, 150}), a);

  Key(virtual_keys::Control, false);
  EXPECT_TRUE(desktop->IsKeyDown(virtual_keys::Control));
  Key('A', false);
  Key('A', true);
  Key(virtual_keys::Control, true);
  EXPECT_FALSE(desktop->IsKeyDown(virtual_keys::Control));
  XEvent e;
  ASSERT_TRUE(server.NextEvent(a, KeyPress, &e));  // Control itself
  ASSERT_TRUE(server.NextEvent(a, KeyPress, &e));
  EXPECT_EQ(XLookupKeysym(&e.xkey, 0), static_cast<KeySym>(XK_a));
  EXPECT_NE(e.xkey.state & ControlMask, 0u);

  int presses = 0;
  ASSERT_TRUE(desktop->GrabHotKey(0x13, [&] { ++presses; }));
  Key(0x13, false);
  Key(0x13, true);
  for (int i = 0; i < 100 && presses == 0; ++i) {
    desktop->WaitForMessages(20);
    desktop->PumpMessages();
  }
  EXPECT_EQ(presses, 1);
  EXPECT_FALSE(server.NextEvent(a, KeyPress, &e, 100)) << "a grabbed key goes to us alone";

  ASSERT_TRUE(desktop->SetForegroundWindow(b));
  EXPECT_EQ(desktop->ForegroundWindow(), b);
}

// The browser's zoom keys reach it as the zoom keys whatever the layout: on a
// German one the main row's = is the 0 key (Ctrl+0, a zoom reset), on a French
// one its 0 needs Shift. NumLock is left as the user had it.
TEST_F(X11DesktopTest, ZoomKeysMeanTheSameOnEveryLayout) {
  const Window a = server.MakeWindow(50, 60, 300, 200, 0x204080);
  server.Watch(a, KeyPressMask);
  ASSERT_TRUE(desktop->SetForegroundWindow(a));
  static constexpr struct {
    const char* layout;
    bool numLock;
  } kCases[] = {{"us", false}, {"de", false}, {"de", true}, {"fr", false}, {"es", true}};
  static constexpr struct {
    int virtualKey;
    KeySym zoomKey;
  } kKeys[] = {{0xBB, XK_KP_Add}, {0xBD, XK_KP_Subtract}, {virtual_keys::Digit0, XK_KP_0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.layout) + (c.numLock ? " NumLock on" : " NumLock off"));
    ASSERT_TRUE(server.SetLayout(c.layout));
    ASSERT_TRUE(server.SetNumLock(c.numLock));
    desktop->PumpMessages();  // the keymap's change
    for (const auto& k : kKeys) {
      Key(virtual_keys::Control, false);
      Key(k.virtualKey, false);
      Key(k.virtualKey, true);
      Key(virtual_keys::Control, true);
      // The key as the browser reads it: through the layout, with the
      // modifiers of the moment.
      KeySym got = NoSymbol;
      unsigned state = 0;
      XEvent e;
      while (server.NextEvent(a, KeyPress, &e)) {
        unsigned consumed = 0;
        KeySym sym = NoSymbol;
        XkbLookupKeySym(server.X(), static_cast<KeyCode>(e.xkey.keycode), e.xkey.state, &consumed,
                        &sym);
        if (sym != XK_Control_L && sym != XK_Num_Lock) {
          got = sym;
          state = e.xkey.state;
          break;
        }
      }
      EXPECT_EQ(got, k.zoomKey) << "sent 0x" << std::hex << k.virtualKey << ", got "
                                << (got != NoSymbol ? XKeysymToString(got) : "nothing");
      EXPECT_NE(state & ControlMask, 0u);
      EXPECT_EQ(state & ShiftMask, 0u) << "Ctrl+Shift is another key to a browser";
      EXPECT_EQ(server.NumLockOn(), c.numLock);
    }
  }
}

// The user's hand is input that does not come through the XTest pointer we
// drive: our own presses and another client's XTest presses are not it, a
// press through the server's own mouse device is, and our release does not
// end it. A left-handed mapping makes the physical right button the primary.
TEST_F(X11DesktopTest, TheUsersHandIsInputFromAnotherDeviceThanOurXTestPointer) {
  const auto hand = [&](unsigned button, bool down) {
    ASSERT_TRUE(server.DeviceButton("Xvfb mouse", button, down));
  };
  const auto primary = [&] {
    XSync(server.X(), False);
    return desktop->UserPrimaryButton();
  };
  Desktop::PrimaryButtonState b = primary();
  ASSERT_TRUE(b.apart) << "no XInput 2 raw events";
  EXPECT_FALSE(b.down);
  const std::uint32_t start = b.presses;

  Button(mouse_flags::LeftDown);
  EXPECT_FALSE(primary().down) << "our own press";
  Button(mouse_flags::LeftUp);
  XTestFakeButtonEvent(server.X(), 1, True, CurrentTime);
  EXPECT_FALSE(primary().down) << "another client's XTest press";
  XTestFakeButtonEvent(server.X(), 1, False, CurrentTime);
  EXPECT_EQ(primary().presses, start);

  // The hand comes down during a press of ours and stays past our release.
  Button(mouse_flags::LeftDown);
  hand(1, true);
  EXPECT_TRUE(primary().down);
  Button(mouse_flags::LeftUp);
  b = primary();
  EXPECT_TRUE(b.down) << "our release ended the hand's press";
  EXPECT_EQ(b.presses, start + 1);
  hand(1, false);
  EXPECT_FALSE(primary().down);

  unsigned char map[32];
  const int buttons = XGetPointerMapping(server.X(), map, 32);
  ASSERT_GE(buttons, 3);
  std::swap(map[0], map[2]);
  ASSERT_EQ(XSetPointerMapping(server.X(), map, buttons), MappingSuccess);
  hand(1, true);
  EXPECT_FALSE(primary().down) << "the secondary button, left-handed";
  hand(1, false);
  hand(3, true);
  b = primary();
  EXPECT_TRUE(b.down);
  EXPECT_EQ(b.presses, start + 2);
  hand(3, false);
  EXPECT_FALSE(primary().down);
  std::swap(map[0], map[2]);
  XSetPointerMapping(server.X(), map, buttons);
}

TEST_F(X11DesktopTest, ResizeKeepsThePlace) {
  const Window a = server.MakeWindow(50, 60, 300, 200, 0x204080);
  ASSERT_TRUE(desktop->ResizeWindow(a, 420, 250));
  Rect r;
  ASSERT_TRUE(desktop->WindowRect(a, &r));
  EXPECT_EQ(r, (Rect{50, 60, 470, 310}));
  EXPECT_FALSE(desktop->ResizeWindow(a, 0, 250));
}

TEST_F(X11DesktopTest, TimersRunFromThePumpOnceWhenDueAndAWakeEndsTheWait) {
  int fired = 0, depth = 0, deepest = 0;
  ASSERT_TRUE(desktop->SetTimer(7, 50, [&](unsigned id) {
    EXPECT_EQ(id, 7u);
    ++fired;
    ++depth;
    deepest = std::max(deepest, depth);
    // A handler that pumps does not meet itself before it is due again.
    desktop->PumpMessages();
    --depth;
  }));
  const std::uint32_t start = desktop->TickCount();
  while (fired < 3 && desktop->TickCount() - start < 5000) {
    desktop->WaitForMessages(1000);
    desktop->PumpMessages();
  }
  EXPECT_EQ(fired, 3) << "one run per pump, however late";
  EXPECT_GE(desktop->TickCount() - start, 145u) << "due at 50, 100 and 150 ms";
  EXPECT_EQ(deepest, 1);
  desktop->KillTimer(7);
  desktop->Sleep(120);
  desktop->PumpMessages();
  EXPECT_EQ(fired, 3);

  std::thread waker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    desktop->Wake();
  });
  const std::uint32_t waitStart = desktop->TickCount();
  desktop->WaitForMessages(5000);
  waker.join();
  EXPECT_LT(desktop->TickCount() - waitStart, 2000u);
}

// A window manager's view, set up by hand: a frame around a client, the
// client list in stacking order, frames left out of a window's rectangle, the
// active window.
TEST_F(X11DesktopTest, FollowsAWindowManagersClientsFramesAndActiveWindow) {
  Display* x = server.X();
  const Window root = DefaultRootWindow(x);
  auto atom = [&](const char* n) { return XInternAtom(x, n, False); };
  const Window check = XCreateSimpleWindow(x, root, 0, 0, 1, 1, 0, 0, 0);
  auto setWindows = [&](Window on, Atom property, std::vector<long> values) {
    XChangeProperty(x, on, property, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values.data()),
                    static_cast<int>(values.size()));
  };
  setWindows(root, atom("_NET_SUPPORTING_WM_CHECK"), {static_cast<long>(check)});
  setWindows(check, atom("_NET_SUPPORTING_WM_CHECK"), {static_cast<long>(check)});

  const Window frame = server.MakeWindow(100, 50, 404, 324, 0x000000, "", "");
  const Window client = server.MakeWindow(2, 22, 400, 300, 0x204080, "Client", "Client", frame);
  const Window other = server.MakeWindow(600, 50, 200, 200, 0x808080, "Other", "Other");
  const Atom wmState = atom("WM_STATE");
  const long normal[2] = {1, 0};
  for (Window w : {client, other}) {
    XChangeProperty(x, w, wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(normal), 2);
  }
  const long extents[4] = {2, 2, 22, 2};
  XChangeProperty(x, client, atom("_NET_FRAME_EXTENTS"), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(extents), 4);
  // Bottom to top.
  setWindows(root, atom("_NET_CLIENT_LIST_STACKING"),
             {static_cast<long>(other), static_cast<long>(client)});
  setWindows(root, atom("_NET_ACTIVE_WINDOW"), {static_cast<long>(other)});
  XSync(x, False);

  EXPECT_EQ(desktop->TopLevelWindows(), (std::vector<WindowHandle>{client, other}));
  // A window manager that keeps no stacking list (xfwm4): the root's
  // children, top first, as the clients in them, never their frames.
  XDeleteProperty(x, root, atom("_NET_CLIENT_LIST_STACKING"));
  XSync(x, False);
  EXPECT_EQ(desktop->TopLevelWindows(), (std::vector<WindowHandle>{other, client, check}));
  setWindows(root, atom("_NET_CLIENT_LIST_STACKING"),
             {static_cast<long>(other), static_cast<long>(client)});
  XSync(x, False);
  Rect r;
  ASSERT_TRUE(desktop->WindowRect(client, &r));
  EXPECT_EQ(r, (Rect{102, 72, 502, 372})) << "the client's own rectangle, the frame left out";
  EXPECT_EQ(desktop->Parent(client), 0u);
  EXPECT_EQ(desktop->WindowFromPoint({150, 60}), client) << "the title bar";
  EXPECT_EQ(desktop->WindowFromPoint({150, 100}), client);
  EXPECT_EQ(desktop->ForegroundWindow(), other);
  ASSERT_TRUE(desktop->ResizeWindow(client, 500, 400));
  XWindowAttributes a;
  XGetWindowAttributes(x, client, &a);
  EXPECT_EQ(a.width, 500) << "the size WindowRect gives, whatever the frame";
  EXPECT_EQ(a.height, 400);
}

// Two monitors side by side, the primary one on the right: as on Windows the
// primary monitor's top-left is (0, 0) and the other one lies at negative x.
TEST_F(X11DesktopTest, ScreenCoordinatesStartAtThePrimaryMonitor) {
  Display* x = server.X();
  const Window root = DefaultRootWindow(x);
  XRRMonitorInfo left{};
  left.name = XInternAtom(x, "LEFT", False);
  left.x = 0;
  left.width = 300;
  left.height = 768;
  left.mwidth = left.mheight = 100;
  XRRMonitorInfo right = left;
  right.name = XInternAtom(x, "RIGHT", False);
  right.primary = True;
  right.x = 300;
  right.width = 724;
  XRRSetMonitor(x, root, &left);
  XRRSetMonitor(x, root, &right);
  XSync(x, False);
  X11DesktopOptions options;
  options.displayName = server.Name().c_str();
  desktop = CreateX11Desktop(options);  // reads the monitors afresh
  ASSERT_NE(desktop, nullptr);

  EXPECT_EQ(desktop->PrimaryScreenSize(), (Size{724, 768}));
  EXPECT_EQ(desktop->VirtualScreen(), (Rect{-300, 0, 724, 768}));
  const Window a = server.MakeWindow(350, 60, 100, 80, 0x2080C0);
  Rect r;
  ASSERT_TRUE(desktop->WindowRect(a, &r));
  EXPECT_EQ(r, (Rect{50, 60, 150, 140}));
  EXPECT_EQ(desktop->WindowFromPoint({60, 70}), a);
  CxImage shot;
  ASSERT_TRUE(desktop->CaptureScreen(50, 60, 10, 10, &shot));
  EXPECT_EQ(shot.ReadPixel(0, 9).blue, 0xC0);
  MoveTo(0, 0);
  EXPECT_EQ(desktop->CursorPos(), (Point{0, 0}));
  MoveTo(723, 767);
  EXPECT_EQ(desktop->CursorPos(), (Point{723, 767})) << "the primary monitor's last pixel";
  MouseInput m;
  m.flags = mouse_flags::Move | mouse_flags::Absolute | mouse_flags::VirtualDesk;
  ASSERT_TRUE(desktop->SendInput(Input::Mouse(m)));
  EXPECT_EQ(desktop->CursorPos(), (Point{-300, 0})) << "the whole desktop's first pixel";
}

// Sets the screen to width x height as xrandr --output ... --mode does: a mode
// of that size on the one output, the screen grown before or shrunk after
// the output takes it. Xvfb allows up to the size it was started with.
bool SetScreenSize(Display* x, int width, int height) {
  const Window root = DefaultRootWindow(x);
  XRRScreenResources* res = XRRGetScreenResources(x, root);
  if (res == nullptr || res->ncrtc < 1 || res->noutput < 1) return false;
  RRMode mode = 0;
  for (int i = 0; i < res->nmode; ++i) {
    if (static_cast<int>(res->modes[i].width) == width &&
        static_cast<int>(res->modes[i].height) == height) {
      mode = res->modes[i].id;
    }
  }
  std::string name = std::to_string(width) + "x" + std::to_string(height);
  if (mode == 0) {
    XRRModeInfo info{};
    info.width = static_cast<unsigned>(width);
    info.height = static_cast<unsigned>(height);
    info.hTotal = info.width;
    info.vTotal = info.height;
    info.dotClock = 60ul * info.width * info.height;
    info.name = name.data();
    info.nameLength = static_cast<unsigned>(name.size());
    mode = XRRCreateMode(x, root, &info);
    XRRAddOutputMode(x, res->outputs[0], mode);
  }
  const int mmWidth = width * 254 / 960, mmHeight = height * 254 / 960;  // 96 dpi
  XWindowAttributes now{};
  XGetWindowAttributes(x, root, &now);  // this connection's DisplayWidth is stale
  const bool grow = width > now.width || height > now.height;
  XGrabServer(x);
  if (grow) XRRSetScreenSize(x, root, width, height, mmWidth, mmHeight);
  const Status set = XRRSetCrtcConfig(x, res, res->crtcs[0], CurrentTime, 0, 0, mode, RR_Rotate_0,
                                      res->outputs, 1);
  if (!grow) XRRSetScreenSize(x, root, width, height, mmWidth, mmHeight);
  XUngrabServer(x);
  XRRFreeScreenResources(res);
  XWindowAttributes a{};
  XGetWindowAttributes(x, root, &a);  // a round trip: the change is done
  return set == RRSetConfigSuccess && a.width == width && a.height == height;
}

TEST(X11ScreenChanges, CapturesFollowTheScreenAndKeepSharedMemory) {
  TestDisplay server(1600, 1200);
  ASSERT_TRUE(server.Ok()) << "could not start Xvfb";
  // A small screen when the program starts, a monitor plugged in later.
  ASSERT_TRUE(SetScreenSize(server.X(), 800, 600));
  X11DesktopOptions options;
  options.displayName = server.Name().c_str();
  const auto desktop = CreateX11Desktop(options);
  ASSERT_NE(desktop, nullptr);
  ASSERT_TRUE(desktop->UsesSharedMemory());
  EXPECT_EQ(desktop->VirtualScreen(), (Rect{0, 0, 800, 600}));

  const struct {
    const char* what;
    int width, height;  // the screen's new size
    bool pump;          // whether the message pump runs before the capture
    Rect window;        // a window on the new area
    Rect capture;
  } cases[] = {
      {"grown, then the pump runs",
       1280,
       1024,
       true,
       {1000, 800, 1200, 950},
       {950, 750, 1250, 1000}},
      {"grown further, no pump", 1600, 1200, false, {700, 1000, 900, 1150}, {650, 950, 950, 1200}},
      {"shrunk under a capture past the new edge",
       1024,
       768,
       false,
       {900, 650, 1000, 750},
       {880, 630, 1180, 830}},
      {"grown again", 1280, 1024, false, {1100, 900, 1200, 1000}, {1050, 850, 1330, 1024}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(SetScreenSize(server.X(), c.width, c.height));
    const Window w = server.MakeWindow(c.window.left, c.window.top, c.window.Width(),
                                       c.window.Height(), 0x30A050);
    if (c.pump) desktop->PumpMessages();
    CxImage shot;
    ASSERT_TRUE(desktop->CaptureScreen(c.capture.left, c.capture.top, c.capture.Width(),
                                       c.capture.Height(), &shot));
    const auto at = [&](int x, int y) {  // screen coordinates
      const RgbQuad q = shot.ReadPixel(x - c.capture.left, shot.Height() - 1 - (y - c.capture.top));
      return MakeColor(q.red, q.green, q.blue);
    };
    const Color green = MakeColor(0x30, 0xA0, 0x50), black = MakeColor(0, 0, 0);
    EXPECT_EQ(at(c.window.left, c.window.top), green);
    EXPECT_EQ(at(c.window.right - 1, c.window.bottom - 1), green);
    EXPECT_EQ(at(c.window.left - 1, c.window.top), black);
    if (c.capture.right > c.width) {
      EXPECT_EQ(at(c.width, c.window.top), black) << "past the screen's edge";
    }
    EXPECT_TRUE(desktop->UsesSharedMemory());
    EXPECT_EQ(desktop->VirtualScreen(), (Rect{0, 0, c.width, c.height}));
    XDestroyWindow(server.X(), w);
    XSync(server.X(), False);
  }
}

}  // namespace
