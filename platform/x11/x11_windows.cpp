// Window enumeration and queries, foreground and resizing. With a window
// manager the top-level windows are its clients (the windows that carry
// WM_STATE) inside its frames, and a client's rectangle is its own, the frame
// left out; without one they are the root's children as they are.
#include <X11/Xatom.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/utf8_truncate.h"
#include "platform/x11/x11_desktop_impl.h"

namespace x11 {
namespace {

constexpr long kIconicState = 3;
constexpr long kMaxPropertyLongs = 1 << 16;

std::vector<Window> Children(Display* display, Window w) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  std::vector<Window> out;
  if (XQueryTree(display, w, &root, &parent, &children, &count) != 0 && children != nullptr) {
    out.assign(children, children + count);  // bottom to top
  }
  if (children != nullptr) XFree(children);
  return out;
}

Window ParentOf(Display* display, Window w) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, w, &root, &parent, &children, &count) == 0) return 0;
  if (children != nullptr) XFree(children);
  return parent;
}

}  // namespace

bool XDesktop::ReadProperty(Window w, Atom property, Atom type, int format,
                            std::vector<unsigned long>* values) {
  values->clear();
  Atom actualType = 0;
  int actualFormat = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display_, w, property, 0, kMaxPropertyLongs, False, type, &actualType,
                         &actualFormat, &count, &after, &data) != Success) {
    return false;
  }
  const bool ok = data != nullptr && actualType == type && actualFormat == format;
  if (ok) {
    // Xlib hands 32-bit items over as longs.
    const auto* items = reinterpret_cast<const unsigned long*>(data);
    values->assign(items, items + count);
  }
  if (data != nullptr) XFree(data);
  return ok;
}

bool XDesktop::HasWindowManager() {
  std::vector<unsigned long> check, self;
  if (!ReadProperty(root_, atoms_.netSupportingWmCheck, XA_WINDOW, 32, &check) || check.empty()) {
    return false;
  }
  // A window manager that died leaves the property behind; its check window
  // pointing at itself says it is still there.
  const ErrorTrap trap(display_);
  return ReadProperty(check[0], atoms_.netSupportingWmCheck, XA_WINDOW, 32, &self) &&
         !self.empty() && self[0] == check[0];
}

bool XDesktop::IsClient(Window w) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const ErrorTrap trap(display_);
  const bool has = XGetWindowProperty(display_, w, atoms_.wmState, 0, 0, False, AnyPropertyType,
                                      &type, &format, &count, &after, &data) == Success &&
                   type != 0;
  if (data != nullptr) XFree(data);
  return has;
}

Window XDesktop::ClientOf(Window w) {
  if (IsClient(w)) return w;
  // Breadth first: the client sits a level or two inside its frame.
  std::vector<Window> level{w};
  for (int depth = 0; depth < 4 && !level.empty(); ++depth) {
    std::vector<Window> next;
    for (Window v : level) {
      for (Window c : Children(display_, v)) {
        if (IsClient(c)) return c;
        next.push_back(c);
      }
    }
    level.swap(next);
  }
  return w;
}

Window XDesktop::RootChildOf(Window w) {
  for (int depth = 0; depth < 64 && w != 0 && w != root_; ++depth) {
    const Window parent = ParentOf(display_, w);
    if (parent == root_ || parent == 0) return parent == root_ ? w : 0;
    w = parent;
  }
  return 0;
}

std::vector<WindowHandle> XDesktop::TopLevelWindows() {
  const ErrorTrap trap(display_);
  std::vector<WindowHandle> out;
  std::vector<unsigned long> stacking;
  const bool managed = HasWindowManager();
  if (managed && ReadProperty(root_, atoms_.netClientListStacking, XA_WINDOW, 32, &stacking)) {
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) out.push_back(*it);
    return out;
  }
  // No window manager, or one that keeps no stacking list (xfwm4 4.18): the
  // root's children, top first, each as the client inside it.
  const std::vector<Window> children = Children(display_, root_);
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    const WindowHandle w = FromWindow(managed ? ClientOf(*it) : *it);
    if (std::find(out.begin(), out.end(), w) == out.end()) out.push_back(w);
  }
  return out;
}

bool XDesktop::IsWindow(WindowHandle w) {
  if (w == 0) return false;
  XWindowAttributes a;
  const ErrorTrap trap(display_);
  return XGetWindowAttributes(display_, ToWindow(w), &a) != 0;
}

std::string XDesktop::ClassName(WindowHandle w, std::size_t maxChars) {
  if (w == 0 || maxChars == 0) return {};
  const ErrorTrap trap(display_);
  XClassHint hint{};
  if (XGetClassHint(display_, ToWindow(w), &hint) == 0) return {};
  // The class proper ("Chromium", "firefox-esr"), not the instance name.
  std::string name = hint.res_class != nullptr ? hint.res_class : "";
  if (hint.res_name != nullptr) XFree(hint.res_name);
  if (hint.res_class != nullptr) XFree(hint.res_class);
  return TruncateUtf8(std::move(name), maxChars);
}

std::string XDesktop::Title(WindowHandle w, std::size_t maxChars) {
  if (w == 0 || maxChars == 0) return {};
  const ErrorTrap trap(display_);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(display_, ToWindow(w), atoms_.netWmName, 0, kMaxPropertyLongs, False,
                         atoms_.utf8String, &type, &format, &count, &after, &data) == Success &&
      data != nullptr && type == atoms_.utf8String && format == 8) {
    title.assign(reinterpret_cast<const char*>(data), count);
  } else {
    char* name = nullptr;
    if (XFetchName(display_, ToWindow(w), &name) != 0 && name != nullptr) {
      title = name;
      XFree(name);
    }
  }
  if (data != nullptr) XFree(data);
  return TruncateUtf8(std::move(title), maxChars);
}

bool XDesktop::IsVisible(WindowHandle w) {
  if (w == 0) return false;
  XWindowAttributes a;
  const ErrorTrap trap(display_);
  if (XGetWindowAttributes(display_, ToWindow(w), &a) == 0) return false;
  // As on Windows, a minimized window is still a visible one.
  return a.map_state == IsViewable || IsMinimized(w);
}

bool XDesktop::IsMinimized(WindowHandle w) {
  if (w == 0) return false;
  const ErrorTrap trap(display_);
  std::vector<unsigned long> state;
  if (ReadProperty(ToWindow(w), atoms_.wmState, atoms_.wmState, 32, &state) && !state.empty() &&
      static_cast<long>(state[0]) == kIconicState) {
    return true;
  }
  std::vector<unsigned long> netState;
  if (ReadProperty(ToWindow(w), atoms_.netWmState, XA_ATOM, 32, &netState)) {
    for (unsigned long a : netState) {
      if (a == atoms_.netWmStateHidden) return true;
    }
  }
  return false;
}

bool XDesktop::WindowRect(WindowHandle w, Rect* out) {
  if (w == 0) return false;
  ErrorTrap trap(display_);
  XWindowAttributes a;
  if (XGetWindowAttributes(display_, ToWindow(w), &a) == 0) return false;
  int x = 0, y = 0;
  Window child = 0;
  if (!XTranslateCoordinates(display_, ToWindow(w), root_, -a.border_width, -a.border_width, &x, &y,
                             &child)) {
    return false;
  }
  // The browser's own window, without the window manager's frame around it:
  // a browser draws its whole frame itself (as on Windows), and the page is
  // measured on that picture; a title bar or a handle of the window manager's
  // is not part of it.
  RefreshMonitors();
  const int left = x - origin_.x;
  const int top = y - origin_.y;
  *out = Rect{left, top, left + a.width + 2 * a.border_width, top + a.height + 2 * a.border_width};
  return !trap.Failed();
}

WindowHandle XDesktop::Parent(WindowHandle w) {
  if (w == 0 || ToWindow(w) == root_) return 0;
  const ErrorTrap trap(display_);
  const Window parent = ParentOf(display_, ToWindow(w));
  // A client is top-level whatever frame the window manager put it in.
  if (parent == 0 || parent == root_ || IsClient(ToWindow(w))) return 0;
  return FromWindow(parent);
}

std::vector<WindowHandle> XDesktop::Descendants(WindowHandle w) {
  std::vector<WindowHandle> out;
  if (w == 0) return out;
  const ErrorTrap trap(display_);
  // Depth first, each level front to back, as Windows enumerates children.
  std::vector<Window> stack{ToWindow(w)};
  while (!stack.empty() && out.size() < 100000) {
    const Window v = stack.back();
    stack.pop_back();
    if (v != ToWindow(w)) out.push_back(FromWindow(v));
    for (Window c : Children(display_, v)) stack.push_back(c);  // bottom first: top pops first
  }
  return out;
}

WindowHandle XDesktop::WindowFromPoint(Point screen) {
  const ErrorTrap trap(display_);
  RefreshMonitors();
  const Point p = ToRoot(screen);
  Window current = root_;
  Window topLevel = 0;
  bool insideClient = false;
  for (int depth = 0; depth < 64; ++depth) {
    int x = 0, y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(display_, root_, current, p.x, p.y, &x, &y, &child) || child == 0) {
      break;
    }
    current = child;
    if (topLevel == 0) topLevel = child;
    if (!insideClient && IsClient(child)) insideClient = true;
  }
  if (current == root_) return FromWindow(root_);
  // A point on a frame's border or title belongs to its client, as a point on
  // a window's non-client area does on Windows.
  if (!insideClient && HasWindowManager()) return FromWindow(ClientOf(topLevel));
  return FromWindow(current);
}

WindowHandle XDesktop::DesktopWindow() { return FromWindow(root_); }

WindowHandle XDesktop::ForegroundWindow() {
  const ErrorTrap trap(display_);
  if (HasWindowManager()) {
    std::vector<unsigned long> active;
    if (ReadProperty(root_, atoms_.netActiveWindow, XA_WINDOW, 32, &active)) {
      return active.empty() ? 0 : active[0];
    }
  }
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display_, &focus, &revert);
  if (focus == None || focus == PointerRoot || focus == root_) return 0;
  const Window top = RootChildOf(focus);
  if (top == 0) return 0;
  return FromWindow(HasWindowManager() ? ClientOf(top) : top);
}

bool XDesktop::SetForegroundWindow(WindowHandle w) {
  if (!IsWindow(w)) return false;
  const ErrorTrap trap(display_);
  const Window target = ToWindow(w);
  if (HasWindowManager()) {
    // Asking as a pager (source 2): window managers refuse focus stealing to
    // applications, not to the user's tools.
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = target;
    e.xclient.message_type = atoms_.netActiveWindow;
    e.xclient.format = 32;
    e.xclient.data.l[0] = 2;
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(display_);
    for (int i = 0; i < 50 && ForegroundWindow() != w; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  } else {
    XRaiseWindow(display_, target);
    XSetInputFocus(display_, target, RevertToPointerRoot, CurrentTime);
    XSync(display_, False);
  }
  return ForegroundWindow() == w;
}

bool XDesktop::ResizeWindow(WindowHandle w, std::int32_t width, std::int32_t height) {
  if (!IsWindow(w)) return false;
  ErrorTrap trap(display_);
  XWindowAttributes a;
  if (XGetWindowAttributes(display_, ToWindow(w), &a) == 0) return false;
  // The size asked for is the one WindowRect gives; X sizes the inside.
  const long inner_w = width - 2L * a.border_width;
  const long inner_h = height - 2L * a.border_width;
  if (inner_w < 1 || inner_h < 1) return false;
  XResizeWindow(display_, ToWindow(w), static_cast<unsigned>(inner_w),
                static_cast<unsigned>(inner_h));
  return !trap.Failed();
}

}  // namespace x11
