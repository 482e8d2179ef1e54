// The Desktop on a wlroots compositor: foreign toplevels for the windows,
// screen copy for the pixels, a virtual pointer and keyboard for input.
// Wayland shows a client no other window's place: each toplevel is said to
// cover the whole output, and the locator finds the page in its picture.
#include "platform/wayland/wayland_desktop.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "imaging/cximage.h"
#include "platform/utf8_truncate.h"
#include "platform/wayland/wayland_pixels.h"
#include "platform/window_timers.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace wayland {
namespace {

// A frame comes with the output's next repaint; a compositor that sends
// none in this long is stuck or gone.
constexpr int kFrameTimeoutMs = 2000;
// How long an activation may take to be reported.
constexpr int kActivateTimeoutMs = 200;
// The handle of the desktop itself; toplevels count from the next one.
constexpr WindowHandle kDesktopHandle = 1;

// Times are counted from the program's start and not from the machine's, which keeps them small.
const auto kStart = std::chrono::steady_clock::now();

// Steady, so a changed system date cannot stretch or cut short a wait; deadlines, timers and the
// times of sent input all use it.
std::uint64_t NowMs() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - kStart)
                                        .count());
}

// An anonymous file of that size, for shared memory and the keymap.
int AnonymousFile(std::size_t bytes) {
  // A memfd has no name in the file system and vanishes with its last user. The size has to be set
  // before the file is mapped, as touching pages beyond its end raises SIGBUS. The caller closes
  // the descriptor; -1 means there is none.
  const int fd = memfd_create("quarro-mimbo", MFD_CLOEXEC);
  if (fd < 0) return -1;
  if (ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

class Desktop;

// One window as the compositor describes it. Its address is the listeners' data, so it must not
// move while the handle lives; that is why toplevels_ holds pointers and not the records
// themselves.
struct Toplevel {
  // The way back to the desktop: the toplevel listener gets this record, not the Desktop, as its
  // data.
  Desktop* owner = nullptr;
  zwlr_foreign_toplevel_handle_v1* handle = nullptr;
  WindowHandle id = 0;
  // As of the last done event; the pending ones are being sent.
  std::string title, appId, pendingTitle, pendingAppId;
  // Titles and states arrive as separate events. Readers see the plain fields only, which change
  // together in ToplevelDone, so a half-told update is never shown.
  bool activated = false, minimized = false, pendingActivated = false, pendingMinimized = false;
  bool closed = false;
  // Drawn from the same counter as activatedAt, sequence_; it orders events and is not a time.
  std::uint64_t created = 0;
  std::uint64_t activatedAt = 0;  // when it last became the active one
};

// One copied frame's buffer in shared memory, kept while the output's
// frames keep its size and format.
struct FrameBuffer {
  // Belongs to the connection, so it must be destroyed before the display is disconnected.
  wl_buffer* buffer = nullptr;
  void* data = nullptr;
  std::size_t bytes = 0;
  std::uint32_t format = 0, width = 0, height = 0, stride = 0;
};

// What one screen copy request has been told.
struct FrameState {
  // described comes first and allows the buffer to be made; ready or failed ends the request. The
  // waits in CopyFrame look at these flags.
  bool described = false, ready = false, failed = false;
  std::uint32_t format = 0, width = 0, height = 0, stride = 0, flags = 0;
};

// A desktop built from events. Connect binds the compositor's globals, and the listeners then keep
// toplevels_ and outputSize_ up to date whenever events are dispatched. Queries dispatch waiting
// events first, so they answer from the current state, but a Toplevel pointer is good only until
// the next dispatch. Requests are merely queued until a flush. Once the connection has an error,
// Alive() stays false and the windows are gone.
class Desktop final : public WaylandDesktop {
 public:
  // Takes over the display; the destructor disconnects it. If no pipe can be made both ends are
  // -1, and waits cannot be cut short by Wake.
  explicit Desktop(wl_display* display) : display_(display) {
    if (pipe2(wakePipe_, O_NONBLOCK | O_CLOEXEC) != 0) wakePipe_[0] = wakePipe_[1] = -1;
  }
  ~Desktop() override;
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  // Binds the globals and learns the windows; the reason on failure.
  bool Connect(std::string* error);

  std::vector<WindowHandle> TopLevelWindows() override;
  bool IsWindow(WindowHandle w) override { return Find(w) != nullptr; }
  std::string ClassName(WindowHandle w, std::size_t maxChars) override {
    const Toplevel* t = Find(w);
    return t != nullptr ? TruncateUtf8(t->appId, maxChars) : std::string();
  }
  std::string Title(WindowHandle w, std::size_t maxChars) override {
    const Toplevel* t = Find(w);
    return t != nullptr ? TruncateUtf8(t->title, maxChars) : std::string();
  }
  bool IsVisible(WindowHandle w) override { return Find(w) != nullptr; }
  bool IsMinimized(WindowHandle w) override {
    const Toplevel* t = Find(w);
    return t != nullptr && t->minimized;
  }
  bool WindowRect(WindowHandle w, Rect* out) override;
  WindowHandle Parent(WindowHandle) override { return 0; }
  std::vector<WindowHandle> Descendants(WindowHandle) override { return {}; }
  // The active window is in front wherever it is; no other place is known.
  WindowHandle WindowFromPoint(Point) override { return ForegroundWindow(); }
  WindowHandle DesktopWindow() override { return kDesktopHandle; }
  WindowHandle ForegroundWindow() override;
  bool SetForegroundWindow(WindowHandle w) override;
  bool ResizeWindow(WindowHandle w, std::int32_t width, std::int32_t height) override;
  bool WindowRectsKnown() override { return false; }

  bool CaptureScreen(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                     CxImage* out) override;
  void DrawOutline(std::int32_t, std::int32_t, std::int32_t, std::int32_t, Color) override {}

  bool SendInput(const Input& input) override;
  // What this program last sent, as the protocols used here report no pointer position back.
  Point CursorPos() override { return cursor_; }
  // Covers only keys and buttons pressed through SendInput.
  bool IsKeyDown(int virtualKey) override { return down_.count(virtualKey) != 0; }
  bool MouseButtonsSwapped() override { return false; }
  // The user's own buttons are not shown to a client: the program's presses
  // are never taken for theirs.
  PrimaryButtonState UserPrimaryButton() override { return {false, 0, true}; }
  Size PrimaryScreenSize() override { return outputSize_; }
  Rect VirtualScreen() override { return {0, 0, outputSize_.width, outputSize_.height}; }

  // The low 32 bits of the clock, which wrap after about 49.7 days. The same value stamps the
  // pointer and key events sent.
  std::uint32_t TickCount() override { return static_cast<std::uint32_t>(NowMs()); }
  void Sleep(std::uint32_t ms) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  void PumpMessages() override;
  bool SetTimer(unsigned id, std::uint32_t ms, TimerHandler handler) override;
  void KillTimer(unsigned id) override { timers_.Kill(id); }

  void WaitForMessages(std::uint32_t maxMs) override;
  void Wake() override;
  // lastAsked may be null when only the count is wanted. Comparing the count with an earlier one
  // shows a new refusal even if the size asked for is the same.
  std::uint32_t RefusedResizes(Size* lastAsked) const override {
    if (lastAsked != nullptr) *lastAsked = refusedSize_;
    return refusedResizes_;
  }

  // --- what the listeners tell ---
  void Global(wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version);
  void NewToplevel(zwlr_foreign_toplevel_handle_v1* handle);
  void ToplevelDone(Toplevel* t);
  void ToplevelClosed(Toplevel* t);
  void OutputMode(std::uint32_t flags, std::int32_t width, std::int32_t height) {
    // An output may list several modes; only the one in use counts. The size is the mode's own
    // pixels, with the output's scale and geometry events left out.
    if ((flags & WL_OUTPUT_MODE_CURRENT) != 0) outputSize_ = {width, height};
  }

 private:
  // An error on a Wayland display is final, so once this is false it stays false.
  bool Alive() const { return display_ != nullptr && wl_display_get_error(display_) == 0; }
  Toplevel* Find(WindowHandle w);
  // Reads and dispatches events until done() holds or timeoutMs pass; false
  // on a timeout or a broken connection.
  bool DispatchUntil(const std::function<bool()>& done, int timeoutMs);
  // Events already on the socket, without waiting.
  void DispatchWaiting();
  bool CopyFrame(FrameState* state);
  bool EnsureBuffer(const FrameState& state);
  void ReleaseBuffer();
  bool SetUpKeyboard();
  bool SendKey(int virtualKey, bool up);
  void SendButton(std::uint32_t code, bool down);

  wl_display* display_;
  wl_registry* registry_ = nullptr;
  wl_shm* shm_ = nullptr;
  wl_seat* seat_ = nullptr;
  wl_output* output_ = nullptr;
  zwlr_screencopy_manager_v1* screencopy_ = nullptr;
  zwlr_virtual_pointer_manager_v1* pointerManager_ = nullptr;
  zwp_virtual_keyboard_manager_v1* keyboardManager_ = nullptr;
  zwlr_foreign_toplevel_manager_v1* toplevelManager_ = nullptr;
  zwlr_virtual_pointer_v1* pointer_ = nullptr;
  zwp_virtual_keyboard_v1* keyboard_ = nullptr;

  xkb_context* xkb_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  xkb_state* keyState_ = nullptr;

  std::vector<std::unique_ptr<Toplevel>> toplevels_;
  // Starts at 2, after the desktop's own handle, and only rises, so a handle kept by a caller
  // cannot come to mean another window.
  WindowHandle nextHandle_ = kDesktopHandle + 1;
  // Counts creations and activations together, which lets TopLevelWindows order by either.
  std::uint64_t sequence_ = 0;

  Size outputSize_;
  FrameBuffer frame_;
  Point cursor_;
  std::set<int> down_;  // virtual keys and buttons this program holds down
  Size refusedSize_;
  std::uint32_t refusedResizes_ = 0;

  WindowTimers timers_;
  int wakePipe_[2] = {-1, -1};
};

// --- listeners: plain functions that hand over to the desktop ---

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version) {
  static_cast<Desktop*>(data)->Global(registry, name, interface, version);
}
void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}
// Listener tables are filled by position: the functions must stand in the protocol's event order.
const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

void OnOutputGeometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                      std::int32_t, const char*, const char*, std::int32_t) {}
void OnOutputMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width,
                  std::int32_t height, std::int32_t) {
  static_cast<Desktop*>(data)->OutputMode(flags, width, height);
}
void OnOutputDone(void*, wl_output*) {}
void OnOutputScale(void*, wl_output*, std::int32_t) {}
// Four entries, the events of wl_output up to version 2. Global binds no higher version, since a
// newer one would send events this table has no function for.
const wl_output_listener kOutputListener = {OnOutputGeometry, OnOutputMode, OnOutputDone,
                                            OnOutputScale};

void OnTitle(void* data, zwlr_foreign_toplevel_handle_v1*, const char* title) {
  static_cast<Toplevel*>(data)->pendingTitle = title != nullptr ? title : "";
}
void OnAppId(void* data, zwlr_foreign_toplevel_handle_v1*, const char* appId) {
  static_cast<Toplevel*>(data)->pendingAppId = appId != nullptr ? appId : "";
}
void OnOutputEnter(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
void OnOutputLeave(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
// The array is the window's complete list of states and not a change to it, so both flags are
// cleared first: a state that is absent has ended. size counts bytes; 8 bytes are two states.
void OnState(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
  auto* t = static_cast<Toplevel*>(data);
  t->pendingActivated = t->pendingMinimized = false;
  const auto* s = static_cast<const std::uint32_t*>(states->data);
  for (std::size_t i = 0; i < states->size / sizeof(std::uint32_t); ++i) {
    if (s[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED) t->pendingActivated = true;
    if (s[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MINIMIZED) t->pendingMinimized = true;
  }
}
void OnDone(void* data, zwlr_foreign_toplevel_handle_v1*) {
  auto* t = static_cast<Toplevel*>(data);
  t->owner->ToplevelDone(t);
}
// The record is deleted inside ToplevelClosed, so t must not be touched after that call.
void OnClosed(void* data, zwlr_foreign_toplevel_handle_v1*) {
  auto* t = static_cast<Toplevel*>(data);
  t->owner->ToplevelClosed(t);
}
void OnParent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}
// parent, the last entry, came with version 3 of the protocol, the highest that Global asks for.
const zwlr_foreign_toplevel_handle_v1_listener kToplevelListener = {
    OnTitle, OnAppId, OnOutputEnter, OnOutputLeave, OnState, OnDone, OnClosed, OnParent};

void OnToplevel(void* data, zwlr_foreign_toplevel_manager_v1*,
                zwlr_foreign_toplevel_handle_v1* handle) {
  static_cast<Desktop*>(data)->NewToplevel(handle);
}
void OnFinished(void*, zwlr_foreign_toplevel_manager_v1*) {}
const zwlr_foreign_toplevel_manager_v1_listener kToplevelManagerListener = {OnToplevel, OnFinished};

// Tells what buffer the compositor wants for this frame. Nothing is copied until CopyFrame has one
// that fits and asks for the copy.
void OnFrameBuffer(void* data, zwlr_screencopy_frame_v1*, std::uint32_t format, std::uint32_t width,
                   std::uint32_t height, std::uint32_t stride) {
  auto* s = static_cast<FrameState*>(data);
  s->described = true;
  s->format = format;
  s->width = width;
  s->height = height;
  s->stride = stride;
}
void OnFrameFlags(void* data, zwlr_screencopy_frame_v1*, std::uint32_t flags) {
  static_cast<FrameState*>(data)->flags = flags;
}
void OnFrameReady(void* data, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t,
                  std::uint32_t) {
  static_cast<FrameState*>(data)->ready = true;
}
void OnFrameFailed(void* data, zwlr_screencopy_frame_v1*) {
  static_cast<FrameState*>(data)->failed = true;
}
const zwlr_screencopy_frame_v1_listener kFrameListener = {OnFrameBuffer, OnFrameFlags, OnFrameReady,
                                                          OnFrameFailed};

// --- the desktop ---

Desktop::~Desktop() {
  // Everything made from the connection goes before the connection itself. Null checks are needed
  // because a failed Connect can leave any of these unset.
  ReleaseBuffer();
  for (const auto& t : toplevels_) {
    if (t->handle != nullptr) zwlr_foreign_toplevel_handle_v1_destroy(t->handle);
  }
  if (keyboard_ != nullptr) zwp_virtual_keyboard_v1_destroy(keyboard_);
  if (pointer_ != nullptr) zwlr_virtual_pointer_v1_destroy(pointer_);
  if (toplevelManager_ != nullptr) {
    // Asks the compositor to send no more windows; wl_proxy_destroy then only frees the object on
    // this side.
    zwlr_foreign_toplevel_manager_v1_stop(toplevelManager_);
    wl_proxy_destroy(reinterpret_cast<wl_proxy*>(toplevelManager_));
  }
  if (keyboardManager_ != nullptr) {
    wl_proxy_destroy(reinterpret_cast<wl_proxy*>(keyboardManager_));
  }
  if (pointerManager_ != nullptr) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(pointerManager_));
  if (screencopy_ != nullptr) zwlr_screencopy_manager_v1_destroy(screencopy_);
  if (output_ != nullptr) wl_output_destroy(output_);
  if (seat_ != nullptr) wl_seat_destroy(seat_);
  if (shm_ != nullptr) wl_shm_destroy(shm_);
  if (registry_ != nullptr) wl_registry_destroy(registry_);
  if (keyState_ != nullptr) xkb_state_unref(keyState_);
  if (keymap_ != nullptr) xkb_keymap_unref(keymap_);
  if (xkb_ != nullptr) xkb_context_unref(xkb_);
  if (display_ != nullptr) {
    // Destroy requests are still queued in the client at this point; the flush sends them before
    // the connection closes.
    wl_display_flush(display_);
    wl_display_disconnect(display_);
  }
  for (int fd : wakePipe_) {
    if (fd >= 0) close(fd);
  }
}

void Desktop::Global(wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t version) {
  const std::string i = interface;
  // Binding above the version on offer is a protocol error, so the lower one is taken: offered 2
  // and wanted 3 gives 2, offered 7 and wanted 1 gives 1.
  auto bind = [&](const wl_interface* which, std::uint32_t wanted) {
    return wl_registry_bind(registry, name, which, std::min(version, wanted));
  };
  // The null test keeps the first seat, output and shared memory offered; later ones, such as a
  // second monitor, are ignored.
  if (i == wl_shm_interface.name && shm_ == nullptr) {
    shm_ = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
  } else if (i == wl_seat_interface.name && seat_ == nullptr) {
    seat_ = static_cast<wl_seat*>(bind(&wl_seat_interface, 1));
  } else if (i == wl_output_interface.name && output_ == nullptr) {
    // The first output is the primary monitor, as the compositor lays it.
    output_ = static_cast<wl_output*>(bind(&wl_output_interface, 2));
    // Added right after the bind, before any further dispatch: events that reach an object without
    // a listener are dropped, and the mode would be missed.
    wl_output_add_listener(output_, &kOutputListener, this);
  } else if (i == zwlr_screencopy_manager_v1_interface.name) {
    // Version 1: shared memory only, the one kind of buffer we make.
    screencopy_ =
        static_cast<zwlr_screencopy_manager_v1*>(bind(&zwlr_screencopy_manager_v1_interface, 1));
  } else if (i == zwlr_virtual_pointer_manager_v1_interface.name) {
    pointerManager_ = static_cast<zwlr_virtual_pointer_manager_v1*>(
        bind(&zwlr_virtual_pointer_manager_v1_interface, 1));
  } else if (i == zwp_virtual_keyboard_manager_v1_interface.name) {
    keyboardManager_ = static_cast<zwp_virtual_keyboard_manager_v1*>(
        bind(&zwp_virtual_keyboard_manager_v1_interface, 1));
  } else if (i == zwlr_foreign_toplevel_manager_v1_interface.name) {
    toplevelManager_ = static_cast<zwlr_foreign_toplevel_manager_v1*>(
        bind(&zwlr_foreign_toplevel_manager_v1_interface, 3));
    zwlr_foreign_toplevel_manager_v1_add_listener(toplevelManager_, &kToplevelManagerListener,
                                                  this);
  }
}

// Leaves the desktop ready for use, or gives the reason why not. It does not undo its steps on
// failure; the destructor frees whatever was bound.
bool Desktop::Connect(std::string* error) {
  registry_ = wl_display_get_registry(display_);
  wl_registry_add_listener(registry_, &kRegistryListener, this);
  // The globals, then what binding them sent (the output's mode, the
  // windows as they stand).
  if (wl_display_roundtrip(display_) < 0 || wl_display_roundtrip(display_) < 0) {
    *error = "the Wayland display stopped answering";
    return false;
  }
  std::string missing;
  // Collects the names instead of stopping at the first, so the message lists what is lacking
  // together, as in "wl_seat, wl_output".
  auto need = [&](const void* global, const char* name) {
    if (global == nullptr) missing += std::string(missing.empty() ? "" : ", ") + name;
  };
  need(shm_, "wl_shm");
  need(seat_, "wl_seat");
  need(output_, "wl_output");
  need(screencopy_, "zwlr_screencopy_manager_v1");
  need(pointerManager_, "zwlr_virtual_pointer_manager_v1");
  need(keyboardManager_, "zwp_virtual_keyboard_manager_v1");
  need(toplevelManager_, "zwlr_foreign_toplevel_manager_v1");
  if (!missing.empty()) {
    *error =
        "the compositor does not offer " + missing + " (a wlroots compositor such as sway does)";
    return false;
  }
  pointer_ = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(pointerManager_, seat_);
  keyboard_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(keyboardManager_, seat_);
  if (!SetUpKeyboard()) {
    *error = "no keyboard map could be made (xkbcommon and its data)";
    return false;
  }
  // Requests are not answered one by one, so a refusal of the devices shows only as an error on
  // the connection. This round trip brings it out here and not at the first input.
  if (wl_display_roundtrip(display_) < 0) {
    *error = "the compositor refused the virtual pointer or keyboard";
    return false;
  }
  // Screen positions are clamped to this size and captures cover it, so without a mode nothing
  // further would work.
  if (outputSize_.width <= 0 || outputSize_.height <= 0) {
    *error = "the output has no mode";
    return false;
  }
  return true;
}

// Builds one keymap and uses it twice: the compositor gets it as text, and SendKey searches the
// same map for key codes, so both sides agree on what a code means. The map must be sent before
// the first key. On failure the xkb objects stay in the members for the destructor.
bool Desktop::SetUpKeyboard() {
  xkb_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (xkb_ == nullptr) return false;
  // The compositor's defaults (evdev rules, a US layout): only keys that
  // are the same on every layout are sent.
  const xkb_rule_names names{};
  keymap_ = xkb_keymap_new_from_names(xkb_, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (keymap_ == nullptr) return false;
  keyState_ = xkb_state_new(keymap_);
  char* text = xkb_keymap_get_as_string(keymap_, XKB_KEYMAP_FORMAT_TEXT_V1);
  if (text == nullptr || keyState_ == nullptr) {
    std::free(text);
    return false;
  }
  // The terminating zero is part of the text that is handed over, hence the 1.
  const std::size_t size = std::strlen(text) + 1;
  const int fd = AnonymousFile(size);
  bool ok = fd >= 0 && pwrite(fd, text, size, 0) == static_cast<ssize_t>(size);
  std::free(text);
  if (ok) {
    // libwayland keeps a duplicate of the descriptor with the queued request, so ours can be
    // closed right away.
    zwp_virtual_keyboard_v1_keymap(keyboard_, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                   static_cast<std::uint32_t>(size));
  }
  if (fd >= 0) close(fd);
  return ok;
}

// The window is listed from here on, with an empty title until its first done event. The listener
// has to be added now, before the events that describe it are dispatched.
void Desktop::NewToplevel(zwlr_foreign_toplevel_handle_v1* handle) {
  auto t = std::make_unique<Toplevel>();
  t->owner = this;
  t->handle = handle;
  t->id = nextHandle_++;
  t->created = ++sequence_;
  zwlr_foreign_toplevel_handle_v1_add_listener(handle, &kToplevelListener, t.get());
  toplevels_.push_back(std::move(t));
}

void Desktop::ToplevelDone(Toplevel* t) {
  t->title = t->pendingTitle;
  t->appId = t->pendingAppId;
  // Stamped only on the change from inactive to active. A done event that merely brings a new
  // title to the active window leaves its rank alone.
  if (t->pendingActivated && !t->activated) t->activatedAt = ++sequence_;
  t->activated = t->pendingActivated;
  t->minimized = t->pendingMinimized;
}

// Called from the window's own listener. The protocol object is destroyed first, so it can send
// nothing more to the record, and erasing then frees the record. Pointers from an earlier Find are
// dead afterwards.
void Desktop::ToplevelClosed(Toplevel* t) {
  t->closed = true;
  zwlr_foreign_toplevel_handle_v1_destroy(t->handle);
  t->handle = nullptr;
  // The handle is never given out again; its record goes.
  toplevels_.erase(std::remove_if(toplevels_.begin(), toplevels_.end(),
                                  [t](const auto& p) { return p.get() == t; }),
                   toplevels_.end());
}

// Dispatches before it searches, so a window closed meanwhile is not found. For the same reason
// the pointer returned must not be kept across another Find or any other dispatching call. Handle
// 0 and a broken connection give null.
Toplevel* Desktop::Find(WindowHandle w) {
  if (w == 0 || !Alive()) return nullptr;
  DispatchWaiting();
  for (const auto& t : toplevels_) {
    // A window is one once its first details are in.
    if (t->id == w && !t->closed && t->created != 0 && t->handle != nullptr) return t.get();
  }
  return nullptr;
}

std::vector<WindowHandle> Desktop::TopLevelWindows() {
  std::vector<WindowHandle> out;
  if (!Alive()) return out;
  DispatchWaiting();
  // Filled after the dispatch and used without another one, so the pointers stay valid through the
  // sorting.
  std::vector<const Toplevel*> order;
  for (const auto& t : toplevels_) order.push_back(t.get());
  // Front to back as far as a client can tell: the active one, then by when
  // each was last active, then the newest.
  std::sort(order.begin(), order.end(), [](const Toplevel* a, const Toplevel* b) {
    // Say A was created at 1 and active from 2, B was created at 3 and active from 4 on, and C was
    // created at 5 and never active. B leads as the active one, A follows since 2 is more than C's
    // 0, and C comes last.
    if (a->activated != b->activated) return a->activated;
    if (a->activatedAt != b->activatedAt) return a->activatedAt > b->activatedAt;
    return a->created > b->created;
  });
  for (const Toplevel* t : order) out.push_back(t->id);
  return out;
}

bool Desktop::WindowRect(WindowHandle w, Rect* out) {
  // Checks the handle only; any known window gets the full output, even a minimized one.
  if (Find(w) == nullptr) return false;
  *out = {0, 0, outputSize_.width, outputSize_.height};
  return true;
}

// Returns 0 when no window is active, as well as when the connection is gone.
WindowHandle Desktop::ForegroundWindow() {
  if (!Alive()) return 0;
  DispatchWaiting();
  for (const auto& t : toplevels_) {
    if (t->activated) return t->id;
  }
  return 0;
}

bool Desktop::SetForegroundWindow(WindowHandle w) {
  Toplevel* t = Find(w);
  if (t == nullptr) return false;
  // Nothing is sent for a window already in front, which spares the wait below.
  if (t->activated) return true;
  zwlr_foreign_toplevel_handle_v1_activate(t->handle, seat_);
  // The compositor may ignore the request, so the outcome is read from its events. The wait also
  // ends if the window closes. It dispatches, so t may be gone by now; only the handle w is used
  // from here on.
  DispatchUntil([&] { return ForegroundWindow() == w || Find(w) == nullptr; }, kActivateTimeoutMs);
  return ForegroundWindow() == w;
}

// A known window is refused too, as a client cannot size another's window here. The size and the
// count are kept for RefusedResizes; an unknown handle leaves them as they were.
bool Desktop::ResizeWindow(WindowHandle w, std::int32_t width, std::int32_t height) {
  if (Find(w) == nullptr) return false;
  refusedSize_ = {width, height};
  ++refusedResizes_;
  return false;
}

// --- pixels ---

void Desktop::ReleaseBuffer() {
  if (frame_.buffer != nullptr) wl_buffer_destroy(frame_.buffer);
  if (frame_.data != nullptr) munmap(frame_.data, frame_.bytes);
  frame_ = {};
}

bool Desktop::EnsureBuffer(const FrameState& s) {
  // Frames of one output normally look alike, so the buffer is reused from capture to capture. Any
  // difference in layout makes a new one.
  if (frame_.buffer != nullptr && frame_.format == s.format && frame_.width == s.width &&
      frame_.height == s.height && frame_.stride == s.stride) {
    return true;
  }
  ReleaseBuffer();
  const std::size_t bytes = std::size_t{s.stride} * s.height;
  // Each pixel takes 4 bytes, so a row needs at least 4 times the width: 1920 pixels need a stride
  // of 7680, and with 1080 rows the buffer has 8294400 bytes.
  if (bytes == 0 || s.stride < 4 * s.width) return false;
  const int fd = AnonymousFile(bytes);
  if (fd < 0) return false;
  void* data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (data == MAP_FAILED) {
    close(fd);
    return false;
  }
  wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<std::int32_t>(bytes));
  frame_.buffer = wl_shm_pool_create_buffer(pool, 0, static_cast<std::int32_t>(s.width),
                                            static_cast<std::int32_t>(s.height),
                                            static_cast<std::int32_t>(s.stride), s.format);
  // The buffer keeps the pool's memory alive in the compositor, and our mapping does not need the
  // descriptor, so both can go now.
  wl_shm_pool_destroy(pool);
  close(fd);
  // Recorded even when no buffer came back, so that the next ReleaseBuffer unmaps the memory.
  frame_.data = data;
  frame_.bytes = bytes;
  frame_.format = s.format;
  frame_.width = s.width;
  frame_.height = s.height;
  frame_.stride = s.stride;
  return frame_.buffer != nullptr;
}

// Two steps: the compositor first describes the frame, then copies into a buffer made to that
// description. Each step has its own kFrameTimeoutMs, so a capture can take up to twice that. On
// success the pixels are in frame_ and state tells how to read them.
bool Desktop::CopyFrame(FrameState* state) {
  zwlr_screencopy_frame_v1* frame =
      zwlr_screencopy_manager_v1_capture_output(screencopy_, 0, output_);
  zwlr_screencopy_frame_v1_add_listener(frame, &kFrameListener, state);
  // The order of the tests matters: the format is looked at only after it has been told, and no
  // buffer is made for a format that cannot be read.
  bool ok = DispatchUntil([&] { return state->described || state->failed; }, kFrameTimeoutMs) &&
            !state->failed && FrameFormatOf(state->format) != FrameFormat::Unsupported &&
            EnsureBuffer(*state);
  if (ok) {
    zwlr_screencopy_frame_v1_copy(frame, frame_.buffer);
    ok = DispatchUntil([&] { return state->ready || state->failed; }, kFrameTimeoutMs) &&
         state->ready;
  }
  // Destroyed on every path, as its listener writes into state, which lives on the caller's stack.
  zwlr_screencopy_frame_v1_destroy(frame);
  wl_display_flush(display_);
  return ok;
}

bool Desktop::CaptureScreen(std::int32_t left, std::int32_t top, std::int32_t width,
                            std::int32_t height, CxImage* out) {
  if (!wayland::BlackCapture(width, height, Alive(), out)) return false;
  CxImage& image = *out;
  EmptiedUnlessKept result(image);
  FrameState state;
  if (!CopyFrame(&state)) return false;
  // Qualified because the member CopyFrame would hide the function of that name in the namespace.
  // The sizes in state fit frame_.data, since EnsureBuffer has just matched the two.
  wayland::CopyFrame(
      static_cast<const std::uint8_t*>(frame_.data), static_cast<std::int32_t>(state.width),
      static_cast<std::int32_t>(state.height), static_cast<std::int32_t>(state.stride),
      FrameFormatOf(state.format), (state.flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) != 0,
      left, top, &image);
  // Reached only when the pixels are in the image; a failed copy returns before it.
  result.Keep();
  return true;
}

// --- input ---

void Desktop::SendButton(std::uint32_t code, bool down) {
  // The frame event closes the group, which tells the compositor that the button event is complete
  // and can be passed on.
  zwlr_virtual_pointer_v1_button(
      pointer_, TickCount(), code,
      down ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
  zwlr_virtual_pointer_v1_frame(pointer_);
}

// Turns the virtual key into a symbol and the symbol into a key code of the keymap sent at the
// start. False, with nothing sent, when either step finds nothing. The caller flushes.
bool Desktop::SendKey(int virtualKey, bool up) {
  const std::uint32_t sym = KeySymOf(virtualKey);
  if (sym == 0) return false;
  // The first key that gives the symbol without a modifier.
  xkb_keycode_t code = 0;
  for (xkb_keycode_t k = xkb_keymap_min_keycode(keymap_);
       k <= xkb_keymap_max_keycode(keymap_) && code == 0; ++k) {
    const xkb_keysym_t* syms = nullptr;
    // Layout 0 and level 0 are the plain key without Shift, so a symbol that needs a modifier is
    // not found.
    const int n = xkb_keymap_key_get_syms_by_level(keymap_, k, 0, 0, &syms);
    for (int i = 0; i < n; ++i) {
      if (syms[i] == sym) code = k;
    }
  }
  // Evdev codes are XKB's less 8.
  if (code < 8) return false;
  zwp_virtual_keyboard_v1_key(keyboard_, TickCount(), code - 8,
                              up ? WL_KEYBOARD_KEY_STATE_RELEASED : WL_KEYBOARD_KEY_STATE_PRESSED);
  // The modifiers as a keyboard's own state gives them, which the
  // compositor passes on to the window in front.
  xkb_state_update_key(keyState_, code, up ? XKB_KEY_UP : XKB_KEY_DOWN);
  zwp_virtual_keyboard_v1_modifiers(
      keyboard_, xkb_state_serialize_mods(keyState_, XKB_STATE_MODS_DEPRESSED),
      xkb_state_serialize_mods(keyState_, XKB_STATE_MODS_LATCHED),
      xkb_state_serialize_mods(keyState_, XKB_STATE_MODS_LOCKED),
      xkb_state_serialize_layout(keyState_, XKB_STATE_LAYOUT_EFFECTIVE));
  if (up) {
    down_.erase(virtualKey);
  } else {
    down_.insert(virtualKey);
  }
  return true;
}

// Moves first and buttons after, so an input with both clicks at the new place. The requests go
// into one queue in this order and leave with a single flush.
bool Desktop::SendInput(const Input& input) {
  if (!Alive()) return false;
  if (input.kind == Input::Kind::Keyboard) {
    const bool ok = SendKey(input.key.virtualKey, (input.key.flags & key_flags::KeyUp) != 0);
    wl_display_flush(display_);
    return ok;
  }
  const MouseInput& m = input.mouse;
  const Rect screen = VirtualScreen();
  if ((m.flags & mouse_flags::Move) != 0) {
    Point p = (m.flags & mouse_flags::Absolute) != 0 ? AbsolutePoint(m.dx, m.dy, screen)
                                                     : Point{cursor_.x + m.dx, cursor_.y + m.dy};
    // The last pixel is the limit: at a height of 1080, y 1070 moved by 30 would be 1100 and
    // becomes 1079.
    p.x = std::clamp(p.x, screen.left, screen.right - 1);
    p.y = std::clamp(p.y, screen.top, screen.bottom - 1);
    // The position is given as a share of the extent sent with it, here the whole output, so x 960
    // of 1920 is the middle.
    zwlr_virtual_pointer_v1_motion_absolute(
        pointer_, TickCount(), static_cast<std::uint32_t>(p.x - screen.left),
        static_cast<std::uint32_t>(p.y - screen.top), static_cast<std::uint32_t>(screen.Width()),
        static_cast<std::uint32_t>(screen.Height()));
    zwlr_virtual_pointer_v1_frame(pointer_);
    cursor_ = p;
  }
  for (const wayland::ButtonChange& b : wayland::kButtonChanges) {
    // One input may carry several button flags; they are sent in the table's order and not in the
    // order of the bits.
    if ((m.flags & b.flag) == 0) continue;
    SendButton(b.code, b.down);
    if (b.down) {
      down_.insert(b.key);
    } else {
      down_.erase(b.key);
    }
  }
  // True means the requests have left this program; the compositor sends no confirmation of them.
  return wl_display_flush(display_) >= 0;
}

// --- events, time and timers ---

void Desktop::DispatchWaiting() {
  if (!Alive()) return;
  while (wl_display_prepare_read(display_) != 0) wl_display_dispatch_pending(display_);
  // Sent before looking at the socket, so requests queued so far are on their way.
  wl_display_flush(display_);
  pollfd fd{wl_display_get_fd(display_), POLLIN, 0};
  // A timeout of 0 only looks. After a successful prepare the read must be either done or
  // cancelled, or the next reader would hang waiting for it.
  if (poll(&fd, 1, 0) > 0) {
    wl_display_read_events(display_);
  } else {
    wl_display_cancel_read(display_);
  }
  wl_display_dispatch_pending(display_);
}

// done() is asked before the deadline, so even a timeout of 0 takes account of events already
// queued. timeoutMs must not be negative. A wake of the socket need not bring the event wanted, so
// the loop goes round with the time that is left. done() may itself dispatch, as the one in
// SetForegroundWindow does.
bool Desktop::DispatchUntil(const std::function<bool()>& done, int timeoutMs) {
  const std::uint64_t deadline = NowMs() + static_cast<std::uint64_t>(timeoutMs);
  while (Alive()) {
    if (wl_display_dispatch_pending(display_) < 0) return false;
    if (done()) return true;
    const std::uint64_t now = NowMs();
    if (now >= deadline) return false;
    while (wl_display_prepare_read(display_) != 0) wl_display_dispatch_pending(display_);
    wl_display_flush(display_);
    pollfd fd{wl_display_get_fd(display_), POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(deadline - now)) > 0) {
      if (wl_display_read_events(display_) < 0) return false;
    } else {
      wl_display_cancel_read(display_);
    }
  }
  return false;
}

bool Desktop::SetTimer(unsigned id, std::uint32_t ms, TimerHandler handler) {
  // An empty handler is turned away here, before it could be called when the timer falls due.
  if (!handler) return false;
  timers_.Set(id, ms, std::move(handler), NowMs());
  return true;
}

void Desktop::PumpMessages() {
  // Drained before the events and timers, so a Wake during their handling is still in the pipe for
  // the next WaitForMessages. The read does not block and ends at the empty pipe.
  if (wakePipe_[0] >= 0) {
    char drain[64];
    while (read(wakePipe_[0], drain, sizeof(drain)) > 0) {
    }
  }
  DispatchWaiting();
  const std::uint64_t entry = NowMs();
  // Timers run after the events, so their handlers find the windows as last reported.
  timers_.RunDue(entry, NowMs);
}

// Waits for the socket, the wake pipe or the next timer, whichever is first. Events read here are
// only queued; PumpMessages dispatches them.
void Desktop::WaitForMessages(std::uint32_t maxMs) {
  const std::uint64_t wait = timers_.WaitMs(maxMs, NowMs());
  if (!Alive()) {
    // Nothing more will come from a compositor that is gone; time still runs.
    if (wait > 0) Sleep(static_cast<std::uint32_t>(wait));
    return;
  }
  if (wl_display_prepare_read(display_) != 0) return;  // events are waiting
  wl_display_flush(display_);
  // The prepared read has to be given back even when there is no time to wait.
  if (wait == 0) {
    wl_display_cancel_read(display_);
    return;
  }
  pollfd fds[2] = {{wl_display_get_fd(display_), POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
  // Without a wake pipe only the first entry is polled. A wake by the pipe alone brings nothing on
  // the socket, so the prepared read is cancelled.
  if (poll(fds, wakePipe_[0] >= 0 ? 2 : 1, static_cast<int>(wait)) > 0 &&
      (fds[0].revents & POLLIN) != 0) {
    wl_display_read_events(display_);
  } else {
    wl_display_cancel_read(display_);
  }
}

void Desktop::Wake() {
  // One byte is enough to end a wait. It stays until PumpMessages drains it, so a wake sent just
  // before the wait begins is not lost.
  if (wakePipe_[1] < 0) return;
  const char byte = 1;
  // A full pipe already wakes the waiter; nothing to do about a failure.
  [[maybe_unused]] const ssize_t n = write(wakePipe_[1], &byte, 1);
}

}  // namespace
}  // namespace wayland

// With a null displayName libwayland chooses the display from the environment. A null error is
// replaced by a local string. The Desktop owns the display once built, so a failed Connect also
// disconnects it.
std::unique_ptr<WaylandDesktop> CreateWaylandDesktop(const char* displayName, std::string* error) {
  std::string ignored;
  if (error == nullptr) error = &ignored;
  wl_display* display = wl_display_connect(displayName);
  if (display == nullptr) {
    *error = "cannot connect to the Wayland display";
    return nullptr;
  }
  auto desktop = std::make_unique<wayland::Desktop>(display);
  if (!desktop->Connect(error)) return nullptr;
  return desktop;
}
