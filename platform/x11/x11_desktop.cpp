// Opening the display, the error trap and the monitors.
// The desktop's header first: XTest's headers define a macro named Absolute.
#include "platform/x11/x11_desktop_impl.h"

#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>
#include <fcntl.h>
#include <unistd.h>

namespace x11 {
namespace {

// Xlib's handler is process-wide; the trap that is active records into this.
int trappedError = 0;

int RecordError(Display*, XErrorEvent* event) {
  trappedError = event->error_code;
  return 0;
}

// Monitors change rarely; asking the server once a second is plenty.
constexpr std::uint64_t kMonitorRefreshMs = 1000;

}  // namespace

ErrorTrap::ErrorTrap(Display* display) : display_(display) {
  trappedError = 0;
  previous_ = XSetErrorHandler(RecordError);
}

ErrorTrap::~ErrorTrap() { XSetErrorHandler(previous_); }

bool ErrorTrap::Failed() {
  XSync(display_, False);
  return trappedError != 0;
}

XDesktop::XDesktop(Display* display, bool sharedMemory)
    : display_(display), root_(DefaultRootWindow(display)), screen_(DefaultScreen(display)) {
  // A window that vanishes between two requests is normal on a desktop; the
  // default handler would end the program for it.
  XSetErrorHandler(RecordError);
  auto atom = [&](const char* name) { return XInternAtom(display_, name, False); };
  atoms_.wmState = atom("WM_STATE");
  atoms_.wmName = XA_WM_NAME;
  atoms_.netWmName = atom("_NET_WM_NAME");
  atoms_.utf8String = atom("UTF8_STRING");
  atoms_.netClientListStacking = atom("_NET_CLIENT_LIST_STACKING");
  atoms_.netActiveWindow = atom("_NET_ACTIVE_WINDOW");
  atoms_.netSupportingWmCheck = atom("_NET_SUPPORTING_WM_CHECK");
  atoms_.netWmState = atom("_NET_WM_STATE");
  atoms_.netWmStateHidden = atom("_NET_WM_STATE_HIDDEN");
  shm_ = sharedMemory && XShmQueryExtension(display_);
  // The root's size is Xlib's copy from connecting until a screen change
  // event updates it: a monitor plugged in or a new resolution.
  int randrErrors = 0;
  if (XRRQueryExtension(display_, &randrEvents_, &randrErrors)) {
    XRRSelectInput(display_, root_, RRScreenChangeNotifyMask);
  } else {
    randrEvents_ = -1;
  }
  if (pipe2(wakePipe_, O_NONBLOCK | O_CLOEXEC) != 0) wakePipe_[0] = wakePipe_[1] = -1;
  RefreshMonitors();
}

XDesktop::~XDesktop() {
  for (const auto& [code, handler] : hotKeys_) {
    XUngrabKey(display_, static_cast<int>(code), AnyModifier, root_);
  }
  ReleaseSharedSegment();
  if (hand_ != nullptr) XCloseDisplay(hand_);
  XCloseDisplay(display_);
  for (int fd : wakePipe_) {
    if (fd >= 0) close(fd);
  }
}

bool XDesktop::TakeScreenChange(XEvent* e) {
  if (randrEvents_ < 0 || e->type != randrEvents_ + RRScreenChangeNotify) return false;
  XRRUpdateConfiguration(e);
  monitorsRead_ = false;
  return true;
}

void XDesktop::RefreshMonitors() {
  // Screen changes first, without waiting for the message pump: a capture
  // must never be clipped to a size the screen no longer has.
  if (randrEvents_ >= 0) {
    XEvent e;
    while (XCheckTypedWindowEvent(display_, root_, randrEvents_ + RRScreenChangeNotify, &e)) {
      TakeScreenChange(&e);
    }
  }
  const std::uint64_t now = NowMs();
  if (monitorsRead_ && now - monitorsReadAt_ < kMonitorRefreshMs) return;
  monitorsRead_ = true;
  monitorsReadAt_ = now;
  origin_ = {};
  primary_ = {DisplayWidth(display_, screen_), DisplayHeight(display_, screen_)};
  if (randrEvents_ < 0) return;
  int count = 0;
  XRRMonitorInfo* monitors = XRRGetMonitors(display_, root_, True, &count);
  if (monitors == nullptr) return;
  // Windows puts the primary monitor at (0, 0); without one marked primary,
  // the first monitor is.
  int chosen = -1;
  for (int i = 0; i < count; ++i) {
    if (monitors[i].primary) chosen = i;
  }
  if (chosen < 0 && count > 0) chosen = 0;
  if (chosen >= 0 && monitors[chosen].width > 0 && monitors[chosen].height > 0) {
    origin_ = {monitors[chosen].x, monitors[chosen].y};
    primary_ = {monitors[chosen].width, monitors[chosen].height};
  }
  XRRFreeMonitors(monitors);
}

Size XDesktop::PrimaryScreenSize() {
  RefreshMonitors();
  return primary_;
}

Rect XDesktop::VirtualScreen() {
  RefreshMonitors();
  return Rect{-origin_.x, -origin_.y, DisplayWidth(display_, screen_) - origin_.x,
              DisplayHeight(display_, screen_) - origin_.y};
}

}  // namespace x11

std::unique_ptr<X11Desktop> CreateX11Desktop(const X11DesktopOptions& options) {
  Display* display = XOpenDisplay(options.displayName);
  if (display == nullptr) return nullptr;
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
    XCloseDisplay(display);
    return nullptr;
  }
  return std::make_unique<x11::XDesktop>(display, options.sharedMemory);
}
