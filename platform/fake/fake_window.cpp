// Windows, their tree and the z-order.
#include <algorithm>

#include "platform/fake/fake_desktop.h"

namespace {

bool Contains(const Rect& r, Point p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

Rect Intersect(const Rect& a, const Rect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

// Where Windows parks a minimized top-level window.
constexpr Rect kIconicRect{-32000, -32000, -32000 + 160, -32000 + 28};

void Erase(std::vector<FakeWindow*>& list, const FakeWindow* window) {
  list.erase(std::remove(list.begin(), list.end(), window), list.end());
}

}  // namespace

// --- FakeWindow ---

void FakeWindow::SetVisible(bool visible) {
  visible_ = visible;
  if (!visible && owner_ != nullptr && alive_) owner_->ForgetForeground(*this);
}

void FakeWindow::SetMinimized(bool minimized) {
  minimized_ = minimized;
  if (minimized && owner_ != nullptr && alive_) owner_->ForgetForeground(*this);
}

void FakeWindow::SetTopmost(bool topmost) {
  topmost_ = topmost;
  if (owner_ != nullptr && alive_ && parent_ == nullptr) owner_->PlaceInZOrder(*this, true);
}

Rect FakeWindow::ScreenRect() const {
  if (parent_ == nullptr) return rect_;
  const Rect p = parent_->ScreenRect();
  return {p.left + rect_.left, p.top + rect_.top, p.left + rect_.right, p.top + rect_.bottom};
}

void FakeWindow::SetPlacedRect(Rect rect) {
  rect.right = std::max(rect.right, rect.left);
  rect.bottom = std::max(rect.bottom, rect.top);
  const bool resized = rect.Width() != rect_.Width() || rect.Height() != rect_.Height();
  rect_ = rect;
  if (resized) {
    dirty_ = true;
    OnResize({rect.Width(), rect.Height()});
  }
}

void FakeWindow::Resize(std::int32_t width, std::int32_t height) {
  SetPlacedRect(
      {rect_.left, rect_.top, rect_.left + std::max(width, 0), rect_.top + std::max(height, 0)});
}

void FakeWindow::SetBackground(Color color) {
  background_ = color;
  dirty_ = true;
}

void FakeWindow::SetPainter(std::function<void(CxImage&)> painter) {
  painter_ = std::move(painter);
  dirty_ = true;
}

// --- FakeDesktop: construction ---

FakeDesktop::FakeDesktop(Size primary, std::uint32_t startTick) : startTick_(startTick) {
  monitors_.push_back({0, 0, std::max(primary.width, 1), std::max(primary.height, 1)});
  cursor_ = {monitors_[0].Width() / 2, monitors_[0].Height() / 2};
  Install();
}

FakeDesktop::~FakeDesktop() {
  if (installed_) InstallDesktop(nullptr);
}

void FakeDesktop::Install() {
  InstallDesktop(this);
  installed_ = true;
}

void FakeDesktop::AddMonitor(Rect bounds) {
  if (bounds.Width() > 0 && bounds.Height() > 0) monitors_.push_back(bounds);
}

Rect FakeDesktop::WorkArea(WindowHandle w) {
  Rect window;
  Rect best = monitors_[0];
  std::int64_t bestArea = 0;
  if (WindowRect(w, &window)) {
    for (const Rect& m : monitors_) {
      const std::int64_t width = std::min(m.right, window.right) - std::max(m.left, window.left);
      const std::int64_t height = std::min(m.bottom, window.bottom) - std::max(m.top, window.top);
      if (width > 0 && height > 0 && width * height > bestArea) {
        bestArea = width * height;
        best = m;
      }
    }
  }
  best.bottom -= std::min(taskbarHeight_, best.Height());
  return best;
}

Rect FakeDesktop::VirtualScreen() {
  Rect r = monitors_[0];
  for (const Rect& m : monitors_) {
    r.left = std::min(r.left, m.left);
    r.top = std::min(r.top, m.top);
    r.right = std::max(r.right, m.right);
    r.bottom = std::max(r.bottom, m.bottom);
  }
  return r;
}

// --- FakeDesktop: the window tree ---

void FakeDesktop::Adopt(std::unique_ptr<FakeWindow> window, const WindowParams& params,
                        FakeWindow* parent) {
  FakeWindow& w = *window;
  w.owner_ = this;
  w.handle_ = nextHandle_;
  nextHandle_ += 4;  // handles are never reused, so a stale one stays invalid
  w.alive_ = true;
  w.className_ = params.className;
  w.title_ = params.title;
  w.rect_ = params.rect;
  w.rect_.right = std::max(w.rect_.right, w.rect_.left);
  w.rect_.bottom = std::max(w.rect_.bottom, w.rect_.top);
  w.visible_ = params.visible;
  w.background_ = params.background;
  w.dirty_ = true;
  w.parent_ = parent;
  windows_.push_back(std::move(window));
  if (parent != nullptr) {
    parent->children_.push_back(&w);
  } else {
    PlaceInZOrder(w, true);
  }
  w.OnCreate();
}

void FakeDesktop::Unlink(FakeWindow& window) {
  if (window.parent_ != nullptr) {
    Erase(window.parent_->children_, &window);
  } else {
    Erase(topLevel_, &window);
  }
}

void FakeDesktop::DestroyWindow(FakeWindow& window) {
  if (!window.alive_) return;
  const std::vector<FakeWindow*> children = window.children_;
  for (FakeWindow* child : children) DestroyWindow(*child);
  ForgetForeground(window);
  Unlink(window);
  window.alive_ = false;
  if (capture_ == &window) capture_ = nullptr;
  if (focus_ == &window) focus_ = nullptr;
}

FakeWindow* FakeDesktop::Find(WindowHandle w) const {
  // Handles grow with creation, so the list is sorted by them.
  const auto it = std::lower_bound(windows_.begin(), windows_.end(), w,
                                   [](const std::unique_ptr<FakeWindow>& window, WindowHandle h) {
                                     return window->handle_ < h;
                                   });
  if (it == windows_.end() || (*it)->handle_ != w || !(*it)->alive_) return nullptr;
  return it->get();
}

void FakeDesktop::PlaceInZOrder(FakeWindow& window, bool front) {
  std::vector<FakeWindow*>& list =
      window.parent_ != nullptr ? window.parent_->children_ : topLevel_;
  Erase(list, &window);
  // Topmost windows form their own band in front of the others.
  auto firstNormal =
      std::find_if(list.begin(), list.end(), [](FakeWindow* w) { return !w->topmost_; });
  if (window.parent_ != nullptr) {
    list.insert(front ? list.begin() : list.end(), &window);
  } else if (window.topmost_) {
    list.insert(front ? list.begin() : firstNormal, &window);
  } else {
    list.insert(front ? firstNormal : list.end(), &window);
  }
}

void FakeDesktop::BringToFront(FakeWindow& window) {
  if (window.alive_) PlaceInZOrder(window, true);
}

void FakeDesktop::SendToBack(FakeWindow& window) {
  if (window.alive_) PlaceInZOrder(window, false);
}

void FakeDesktop::SetFocus(FakeWindow* window) { focus_ = window; }

FakeWindow* FakeDesktop::TopLevelOf(FakeWindow* window) const {
  while (window != nullptr && window->parent_ != nullptr) window = window->parent_;
  return window;
}

void FakeDesktop::Activate(FakeWindow& window) {
  FakeWindow* top = TopLevelOf(&window);
  foreground_ = top->handle_;
  PlaceInZOrder(*top, true);
}

// Windows hands activation to the next window in the z-order when the active
// one goes away.
void FakeDesktop::ForgetForeground(FakeWindow& window) {
  if (window.handle_ != foreground_) return;
  foreground_ = 0;
  for (FakeWindow* w : topLevel_) {
    if (w != &window && Shows(*w)) {
      foreground_ = w->handle_;
      return;
    }
  }
}

bool FakeDesktop::Shows(const FakeWindow& window) const {
  return window.alive_ && window.visible_ && !(window.parent_ == nullptr && window.minimized_);
}

FakeWindow* FakeDesktop::DeepestAt(FakeWindow& window, Point screen, Rect clip) const {
  if (!Shows(window)) return nullptr;
  const Rect visible = Intersect(window.ScreenRect(), clip);
  if (!Contains(visible, screen)) return nullptr;
  for (FakeWindow* child : window.children_) {
    if (FakeWindow* hit = DeepestAt(*child, screen, visible)) return hit;
  }
  return &window;
}

// --- Desktop: windows ---

std::vector<WindowHandle> FakeDesktop::TopLevelWindows() {
  std::vector<WindowHandle> out;
  out.reserve(topLevel_.size());
  for (FakeWindow* w : topLevel_) out.push_back(w->handle_);
  return out;
}

bool FakeDesktop::IsWindow(WindowHandle w) { return w == kDesktopHandle || Find(w) != nullptr; }

std::string FakeDesktop::ClassName(WindowHandle w, std::size_t maxChars) {
  if (w == kDesktopHandle) return std::string("#32769").substr(0, maxChars);
  const FakeWindow* window = Find(w);
  return window != nullptr ? window->className_.substr(0, maxChars) : std::string();
}

std::string FakeDesktop::Title(WindowHandle w, std::size_t maxChars) {
  const FakeWindow* window = Find(w);
  return window != nullptr ? window->title_.substr(0, maxChars) : std::string();
}

bool FakeDesktop::IsVisible(WindowHandle w) {
  if (w == kDesktopHandle) return true;
  const FakeWindow* window = Find(w);
  if (window == nullptr) return false;
  for (; window != nullptr; window = window->parent_) {
    if (!window->visible_) return false;
  }
  return true;
}

bool FakeDesktop::IsMinimized(WindowHandle w) {
  const FakeWindow* window = Find(w);
  return window != nullptr && window->minimized_;
}

bool FakeDesktop::WindowRect(WindowHandle w, Rect* out) {
  if (out == nullptr) return false;
  if (w == kDesktopHandle) {
    *out = monitors_[0];
    return true;
  }
  const FakeWindow* window = Find(w);
  if (window == nullptr) return false;
  *out = window->parent_ == nullptr && window->minimized_ ? kIconicRect : window->ScreenRect();
  return true;
}

WindowHandle FakeDesktop::Parent(WindowHandle w) {
  const FakeWindow* window = Find(w);
  return window != nullptr && window->parent_ != nullptr ? window->parent_->handle_ : 0;
}

std::vector<WindowHandle> FakeDesktop::Descendants(WindowHandle w) {
  std::vector<WindowHandle> out;
  const std::vector<FakeWindow*>* roots = &topLevel_;
  if (w != kDesktopHandle) {
    const FakeWindow* window = Find(w);
    if (window == nullptr) return out;
    roots = &window->children_;
  }
  // Pre-order, siblings front to back, as EnumChildWindows walks them.
  std::function<void(const std::vector<FakeWindow*>&)> walk =
      [&](const std::vector<FakeWindow*>& list) {
        for (const FakeWindow* child : list) {
          out.push_back(child->handle_);
          walk(child->children_);
        }
      };
  walk(*roots);
  return out;
}

WindowHandle FakeDesktop::WindowFromPoint(Point screen) {
  const Rect everything{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  for (FakeWindow* top : topLevel_) {
    if (FakeWindow* hit = DeepestAt(*top, screen, everything)) return hit->handle_;
  }
  return Contains(VirtualScreen(), screen) ? kDesktopHandle : 0;
}

bool FakeDesktop::SetForegroundWindow(WindowHandle w) {
  if (foregroundLocked_) return false;
  FakeWindow* window = Find(w);
  if (window == nullptr) return false;
  Activate(*window);
  return true;
}

bool FakeDesktop::ResizeWindow(WindowHandle w, std::int32_t width, std::int32_t height) {
  FakeWindow* window = Find(w);
  ++resizeRequests_;
  if (window == nullptr || refusesResizes_) return false;
  window->Resize(width, height);
  return true;
}
