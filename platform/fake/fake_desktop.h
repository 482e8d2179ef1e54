// A working simulated desktop for tests: windows with a z-order, a frame
// buffer composed from what they draw, mouse and keyboard input delivered the
// way Windows delivers it, a virtual clock and a message queue with window
// timers. Nothing here waits for real time, so an hour of play runs in
// milliseconds.
//
// Windows behaviour it follows on purpose:
// - SendInput button flags name physical buttons; with swapped buttons a
//   physical left press reaches windows as a (logical) right press. The
//   asynchronous key state of VK_LBUTTON/VK_RBUTTON is physical too.
// - Absolute moves map 0..65535 onto the primary monitor (or the virtual
//   screen with the virtual-desk flag) as left + (d * size) >> 16, then the
//   cursor is kept on a monitor. Relative moves are raw pixels (no pointer
//   acceleration).
// - A press activates the clicked top-level window and brings it to the front,
//   unless the window opts out.
// - Top-level windows report Parent() == 0, as GetParent does.
//
// Single-threaded like a user-interface thread; only TickCount() may be read
// from another thread.
//
//   FakeDesktop desktop({1920, 1080});  // now CurrentDesktop()
//   FakeWindow& browser =
//       desktop.AddWindow({"Chrome_WidgetWin_1", "Quarro", {100, 80, 1000, 780}});
//   desktop.SetForegroundWindow(browser.Handle());
//   ...  // the code under test arms timers, captures, sends input
//   ASSERT_TRUE(desktop.RunUntil([&] { return finished; }, 3600000));
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "imaging/cximage.h"
#include "platform/desktop.h"
#include "platform/window_timers.h"

class FakeDesktop;

struct FakeMouseEvent {
  enum class Kind { Press, Move, Release } kind = Kind::Move;
  // Logical, as window messages name them (after any swap); moves say Left.
  enum class Button { Left, Right, Middle } button = Button::Left;
  // The cursor on the screen, and relative to the receiver's outer top-left.
  Point screen;
  Point local;
  std::uint32_t tick = 0;
  friend bool operator==(const FakeMouseEvent&, const FakeMouseEvent&) = default;
};

struct FakeKeyEvent {
  int virtualKey = 0;
  bool down = true;
  std::uint32_t tick = 0;
  friend bool operator==(const FakeKeyEvent&, const FakeKeyEvent&) = default;
};

struct WindowParams {
  std::string className;
  std::string title;
  // Screen rectangle for a top-level window; for a child, relative to the
  // parent's outer top-left.
  Rect rect;
  bool visible = true;
  Color background = MakeColor(255, 255, 255);
};

// One simulated window. Subclass it to give a window behaviour (a fake
// browser, a dialog); the desktop owns every window and keeps it alive until
// the desktop itself goes, so references stay valid after DestroyWindow.
class FakeWindow {
 public:
  FakeWindow() = default;
  virtual ~FakeWindow() = default;
  FakeWindow(const FakeWindow&) = delete;
  FakeWindow& operator=(const FakeWindow&) = delete;

  WindowHandle Handle() const { return handle_; }
  FakeDesktop& Owner() const { return *owner_; }
  bool IsAlive() const { return alive_; }
  FakeWindow* ParentWindow() const { return parent_; }
  // Children front to back.
  const std::vector<FakeWindow*>& Children() const { return children_; }

  const std::string& ClassName() const { return className_; }
  void SetClassName(std::string name) { className_ = std::move(name); }
  const std::string& Title() const { return title_; }
  void SetTitle(std::string title) { title_ = std::move(title); }

  // Own flag only; IsVisible() on the desktop also looks at the ancestors.
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  bool Minimized() const { return minimized_; }
  void SetMinimized(bool minimized);
  bool Topmost() const { return topmost_; }
  void SetTopmost(bool topmost);

  // Outer rectangle in screen coordinates (the restored one while minimized).
  Rect ScreenRect() const;
  // Rectangle relative to the parent's outer top-left; screen for top-level.
  Rect PlacedRect() const { return rect_; }
  // Moves and sizes; a new size calls OnResize so the window lays out its
  // children, and repaints it.
  void SetPlacedRect(Rect rect);
  void Resize(std::int32_t width, std::int32_t height);

  // Pixels: by default Paint fills with the background colour, or calls the
  // painter when one is set. Invalidate() makes the next capture repaint.
  Color Background() const { return background_; }
  void SetBackground(Color color);
  void SetPainter(std::function<void(CxImage&)> painter);
  void Invalidate() { dirty_ = true; }
  // The window's own picture, window-sized, painted if it needed it. Tests may
  // draw on it directly; it is kept until the next Invalidate or resize.
  CxImage& Surface();

  // Between a press and the release of every button the mouse stays with
  // this window, as after SetCapture.
  void SetCapturesDrags(bool captures) { capturesDrags_ = captures; }
  void SetActivatesOnClick(bool activates) { activatesOnClick_ = activates; }

  const std::vector<FakeMouseEvent>& MouseEvents() const { return mouseEvents_; }
  const std::vector<FakeKeyEvent>& KeyEvents() const { return keyEvents_; }
  void ClearEvents() {
    mouseEvents_.clear();
    keyEvents_.clear();
  }

 protected:
  // Called once the window has a handle and a place; create children here.
  virtual void OnCreate() {}
  virtual void OnMouse(const FakeMouseEvent&) {}
  virtual void OnKey(const FakeKeyEvent&) {}
  virtual void OnResize(Size) {}
  virtual void Paint(CxImage& surface);

 private:
  friend class FakeDesktop;

  FakeDesktop* owner_ = nullptr;
  WindowHandle handle_ = 0;
  bool alive_ = false;
  FakeWindow* parent_ = nullptr;
  std::vector<FakeWindow*> children_;
  std::string className_;
  std::string title_;
  Rect rect_;
  bool visible_ = true;
  bool minimized_ = false;
  bool topmost_ = false;
  bool capturesDrags_ = false;
  bool activatesOnClick_ = true;
  Color background_ = MakeColor(255, 255, 255);
  std::function<void(CxImage&)> painter_;
  CxImage surface_;
  bool dirty_ = true;
  std::vector<FakeMouseEvent> mouseEvents_;
  std::vector<FakeKeyEvent> keyEvents_;
};

// Every SendInput call, in order.
struct InputRecord {
  std::uint64_t time = 0;  // virtual milliseconds since the desktop started
  std::uint32_t tick = 0;  // TickCount() when it was sent
  Input input;
  Point cursorAfter;
};

struct OutlineRecord {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;  // inclusive corners
  Color color = 0;
  std::uint64_t time = 0;
  friend bool operator==(const OutlineRecord&, const OutlineRecord&) = default;
};

struct TimerInfo {
  unsigned id = 0;
  std::uint32_t period = 0;
  std::uint64_t due = 0;  // virtual milliseconds since the desktop started
};

class FakeDesktop : public Desktop {
 public:
  static constexpr WindowHandle kDesktopHandle = 0x10010;
  // Windows never fires a window timer sooner than this.
  static constexpr std::uint32_t kMinTimerPeriod = WindowTimers::kMinPeriod;

  explicit FakeDesktop(Size primary = {1920, 1080}, std::uint32_t startTick = 0x00100000);
  ~FakeDesktop() override;
  FakeDesktop(const FakeDesktop&) = delete;
  FakeDesktop& operator=(const FakeDesktop&) = delete;

  // Installs this desktop as the process-wide one until it is destroyed (or
  // another is installed).
  void Install();

  // --- building the scene ---
  // A further monitor; may lie left of or above the primary (negative
  // coordinates).
  void AddMonitor(Rect bounds);
  const std::vector<Rect>& Monitors() const { return monitors_; }
  void SetDesktopColor(Color color) { desktopColor_ = color; }
  // A taskbar this tall along the bottom of every monitor, outside the work
  // area.
  void SetTaskbarHeight(int height) { taskbarHeight_ = height; }

  // A new top-level window in front of the others (behind topmost ones).
  template <class W = FakeWindow, class... Args>
  W& AddWindow(const WindowParams& params, Args&&... args) {
    auto window = std::make_unique<W>(std::forward<Args>(args)...);
    W& ref = *window;
    Adopt(std::move(window), params, nullptr);
    return ref;
  }
  // A new child behind its existing siblings, so enumeration follows creation.
  template <class W = FakeWindow, class... Args>
  W& AddChild(FakeWindow& parent, const WindowParams& params, Args&&... args) {
    auto window = std::make_unique<W>(std::forward<Args>(args)...);
    W& ref = *window;
    Adopt(std::move(window), params, &parent);
    return ref;
  }
  void DestroyWindow(FakeWindow& window);
  FakeWindow* Find(WindowHandle w) const;
  // Moves a top-level window to the front or the back of its band.
  void BringToFront(FakeWindow& window);
  void SendToBack(FakeWindow& window);
  // Keyboard focus; keys go here while its top-level window is in front.
  void SetFocus(FakeWindow* window);
  // While locked, SetForegroundWindow refuses, as Windows does for a
  // background process.
  void SetForegroundLocked(bool locked) { foregroundLocked_ = locked; }

  // --- the user's side ---
  void SetMouseButtonsSwapped(bool swapped) { swapped_ = swapped; }
  // A physical button (virtual_keys::LeftButton / RightButton / MiddleButton)
  // pressed or released by the user: state and window events, no input log.
  void UserButton(int physicalButton, bool down);
  // Only the asynchronous state, as if held outside any window we see.
  void SetKeyState(int virtualKey, bool down);
  // Moves the cursor as the user would (events, no input log).
  void UserMoveCursor(Point screen);
  // Whether UserPointerMoves counts those moves, as a desktop whose screen
  // cast shows the pointer does; off, as on Windows, it answers 0.
  void SetUserPointerMovesTold(bool told) { pointerMovesTold_ = told; }
  // A key pressed or released by the user at the keyboard: state and the
  // focused window's event, no input log.
  void UserKey(int virtualKey, bool down);
  // Something the user does at a moment of virtual time, done as the clock
  // passes it inside one of the program's sleeps: the hand does not wait for
  // a drag to end.
  void UserAt(std::uint64_t time, std::function<void()> act);

  // --- observation ---
  const std::vector<InputRecord>& InputLog() const { return inputLog_; }
  const std::vector<OutlineRecord>& Outlines() const { return outlines_; }
  // Outlines are only recorded unless this is on; then captures show them.
  void SetDrawOutlines(bool draw) { drawOutlines_ = draw; }
  void ClearOutlines() { outlines_.clear(); }
  CxImage Screenshot();  // the whole virtual screen
  Color PixelAt(Point screen);
  // For failing tests: the virtual screen as a .bmp file.
  bool WriteScreenBmp(const std::string& path);
  std::vector<TimerInfo> Timers() const;
  bool HasTimer(unsigned id) const { return timers_.Has(id); }

  // --- virtual time ---
  std::uint64_t Now() const { return now_.load(std::memory_order_relaxed); }
  // A message for the queue, dispatched by the next PumpMessages.
  void Post(std::function<void()> message);
  // The main loop: dispatches whatever is due, jumping the clock to the next
  // due timer, until the limit has passed.
  void RunFor(std::uint64_t ms);
  // The CPU time of the capturing thread spent drawing the windows into
  // captures: a real desktop's compositor does that, not the program.
  double ComposeCpuMs() const { return composeCpuMs_; }
  // The CPU time of the calling thread so far: what a cycle costs the
  // program's own window, whatever else the machine runs.
  static double ThreadCpuMs();
  // As RunFor, but stops as soon as done() holds (tested after every
  // dispatch). Returns whether it did.
  bool RunUntil(const std::function<bool()>& done, std::uint64_t limitMs);

  // --- Desktop ---
  std::vector<WindowHandle> TopLevelWindows() override;
  bool IsWindow(WindowHandle w) override;
  std::string ClassName(WindowHandle w, std::size_t maxChars) override;
  std::string Title(WindowHandle w, std::size_t maxChars) override;
  bool IsVisible(WindowHandle w) override;
  bool IsMinimized(WindowHandle w) override;
  bool WindowRect(WindowHandle w, Rect* out) override;
  WindowHandle Parent(WindowHandle w) override;
  std::vector<WindowHandle> Descendants(WindowHandle w) override;
  WindowHandle WindowFromPoint(Point screen) override;
  WindowHandle DesktopWindow() override { return kDesktopHandle; }
  WindowHandle ForegroundWindow() override { return foreground_; }
  bool SetForegroundWindow(WindowHandle w) override;
  bool ResizeWindow(WindowHandle w, std::int32_t width, std::int32_t height) override;
  // A desktop that sizes no other program's window (Wayland's).
  void SetRefusesResizes(bool refuses) { refusesResizes_ = refuses; }
  int ResizeRequests() const { return resizeRequests_; }

  bool CaptureScreen(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                     CxImage* out) override;
  bool CaptureScreenRows(std::int32_t left, std::int32_t top, std::int32_t width,
                         std::int32_t height, CaptureRowSink* sink) override;
  void DrawOutline(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                   Color color) override;

  bool SendInput(const Input& input) override;
  Point CursorPos() override { return cursor_; }
  bool IsKeyDown(int virtualKey) override;
  bool MouseButtonsSwapped() override { return swapped_; }
  // The fake knows which input is the user's (the --- the user's side ---
  // calls) and which the program sent.
  PrimaryButtonState UserPrimaryButton() override;
  std::uint32_t UserPointerMoves() override { return pointerMovesTold_ ? userPointerMoves_ : 0; }
  Size PrimaryScreenSize() override { return {monitors_[0].Width(), monitors_[0].Height()}; }
  Rect VirtualScreen() override;
  Rect WorkArea(WindowHandle w) override;

  std::uint32_t TickCount() override;
  void Sleep(std::uint32_t ms) override;
  bool KeepsVirtualTime() override { return true; }
  void PumpMessages() override;
  bool SetTimer(unsigned id, std::uint32_t ms, TimerHandler handler) override;
  void KillTimer(unsigned id) override;

 private:
  double composeCpuMs_ = 0;
  friend class FakeWindow;
  void Adopt(std::unique_ptr<FakeWindow> window, const WindowParams& params, FakeWindow* parent);
  void Unlink(FakeWindow& window);
  void PlaceInZOrder(FakeWindow& window, bool front);
  void Activate(FakeWindow& window);
  void ForgetForeground(FakeWindow& window);
  FakeWindow* TopLevelOf(FakeWindow* window) const;
  FakeWindow* DeepestAt(FakeWindow& window, Point screen, Rect clip) const;
  bool Shows(const FakeWindow& window) const;

  // Index in `order` (front to back) of the window that covers all of the
  // clip, order.size() when none does.
  std::size_t CoveringWindow(const std::vector<FakeWindow*>& order, Rect clip);
  // `out` is black, or wholly covered by one window on one monitor.
  void ComposeInto(CxImage& out, Rect area);
  // `area` composed into `picture`, made again at its size; false when it
  // cannot be made.
  bool ComposeArea(CxImage& picture, Rect area);
  bool ComposeWindows(CxImage& picture, Rect area);
  void DrawWindow(FakeWindow& window, CxImage& out, Rect area, Rect clip);
  void DrawOutlines(CxImage& out, Rect area);

  Point KeepOnMonitor(Point p) const;
  void MoveCursor(Point target);
  void Button(int physicalButton, bool down);
  void DeliverMouse(FakeWindow& window, FakeMouseEvent::Kind kind, FakeMouseEvent::Button button);
  void DeliverKey(int virtualKey, bool down);

  void AdvanceTo(std::uint64_t time) { now_.store(time, std::memory_order_relaxed); }
  bool NextDue(std::uint64_t* due) const;

  std::vector<Rect> monitors_;
  int taskbarHeight_ = 0;
  bool refusesResizes_ = false;
  int resizeRequests_ = 0;
  Color desktopColor_ = MakeColor(0, 0, 0);
  std::vector<std::unique_ptr<FakeWindow>> windows_;  // every window ever made
  std::vector<FakeWindow*> topLevel_;                 // front to back
  WindowHandle nextHandle_ = 0x20000;
  WindowHandle foreground_ = 0;
  FakeWindow* focus_ = nullptr;
  FakeWindow* capture_ = nullptr;
  bool foregroundLocked_ = false;

  Point cursor_;
  bool swapped_ = false;
  std::map<int, bool> keyDown_;
  std::map<int, bool> userDown_;           // physical buttons held by the user's hand
  std::uint32_t userPresses_[2] = {0, 0};  // left, right
  bool pointerMovesTold_ = false;
  std::uint32_t userPointerMoves_ = 0;
  std::vector<InputRecord> inputLog_;
  std::vector<OutlineRecord> outlines_;
  bool drawOutlines_ = false;
  // A few rows of a capture handed over by rows, kept for the next one.
  CxImage band_;

  std::atomic<std::uint64_t> now_{0};
  std::uint32_t startTick_ = 0;
  WindowTimers timers_;
  std::vector<std::function<void()>> posted_;
  std::multimap<std::uint64_t, std::function<void()>> userActs_;
  int dispatchDepth_ = 0;
  bool installed_ = false;
};
