// The Desktop through the desktop portal: a RemoteDesktop session with a
// monitor's screen cast in it. The frames come over PipeWire, the input goes
// as the portal's Notify calls; the desktop's own dialog asks the user first.
// A portal names no window at all: the monitor is the one window.
#include "platform/wayland/portal_desktop.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "imaging/cximage.h"
#include "platform/wayland/cast_hand.h"
#include "platform/wayland/pipewire_cast.h"
#include "platform/wayland/wayland_pixels.h"
#include "platform/window_timers.h"

// Must give the very path the portal gives its request object, since Request listens there before
// it calls. Only a colon at index 0 is dropped; a name without one is used whole. ":1.42" with
// token "quarro7_1" ends in "/1_42/quarro7_1".
std::string PortalRequestPath(const std::string& uniqueName, const std::string& token) {
  // ":1.42" becomes "1_42", as the portal names its requests.
  std::string sender = uniqueName.substr(uniqueName.rfind(':') == 0 ? 1 : 0);
  std::replace(sender.begin(), sender.end(), '.', '_');
  return "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
}

namespace wayland {
namespace {

constexpr char kPortal[] = "org.freedesktop.portal.Desktop";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kRemoteDesktop[] = "org.freedesktop.portal.RemoteDesktop";
constexpr char kScreenCast[] = "org.freedesktop.portal.ScreenCast";
constexpr char kSession[] = "org.freedesktop.portal.Session";

// A portal call without the user in it answers at once.
constexpr int kCallTimeoutMs = 10000;
// Counted from the opening of the PipeWire stream, after the user has already answered the dialog,
// so no human delay is in it.
constexpr int kFirstFrameTimeoutMs = 5000;
// An input call's answer comes in a few milliseconds.
constexpr int kNotifyTimeoutMs = 2000;
// The device and source kinds of the portal's interfaces.
constexpr std::uint32_t kKeyboard = 1, kPointer = 2;
// A bit of the source kinds in SelectSources. It shares the value 1 with kKeyboard because the two
// belong to different sets and never meet in one mask.
constexpr std::uint32_t kMonitor = 1;
// With this mode the pointer is not painted into the frames; its positions arrive beside them,
// which is what UserPointerMoves reads.
constexpr std::uint32_t kCursorAsMetadata = 4;
// Kept until the user revokes it.
constexpr std::uint32_t kPersistUntilRevoked = 2;
// Told apart from kScreenHandle because IsWindow accepts only the latter: the desktop handle has
// no title, class or rectangle here.
constexpr WindowHandle kDesktopHandle = 1;
constexpr WindowHandle kScreenHandle = 2;
constexpr char kScreenTitle[] = "Screen cast";

const auto kStart = std::chrono::steady_clock::now();

// Milliseconds on a clock that never goes back, so deadlines, timers and the times given to hand_
// are unaffected when the system's date is changed.
std::uint64_t NowMs() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - kStart)
                                        .count());
}

// What a sent key presses. The zoom keys go to the keypad, whose plus and
// minus are the same keys on every layout.
std::uint32_t SentKeySym(int virtualKey) {
  switch (virtualKey) {
    case 0xBB:
      return 0xffab;  // KP_Add
    case 0xBD:
      return 0xffad;  // KP_Subtract
    default:
      return KeySymOf(virtualKey);
  }
}

// Prefers the text the bus sent. Otherwise r has to be a negative errno, as sd-bus returns it:
// -ETIMEDOUT reads "Connection timed out".
std::string BusError(const sd_bus_error& e, int r) {
  if (e.message != nullptr) return e.message;
  return std::strerror(-r);
}

// One portal request's answer: 0 granted, 1 refused by the user, 2 ended
// otherwise; the results dictionary kept for reading.
struct Response {
  // Separates an answer from silence: ProcessFor waits on this flag, and code means something only
  // once it is set.
  bool arrived = false;
  std::uint32_t code = 2;
  // Holds a reference of its own, released by the destructor, so the results outlive the callback
  // that delivered them.
  sd_bus_message* results = nullptr;  // positioned at the a{sv}
  ~Response() {
    if (results != nullptr) sd_bus_message_unref(results);
  }
};

// Runs inside sd_bus_process while Request waits. Reading the code first leaves the message
// standing at the results dictionary, where ReadDictionary picks it up. The message is only lent
// to the callback, hence the extra reference. An unreadable code counts as 2, ended.
int OnResponse(sd_bus_message* m, void* data, sd_bus_error*) {
  auto* r = static_cast<Response*>(data);
  std::uint32_t code = 2;
  if (sd_bus_message_read(m, "u", &code) < 0) code = 2;
  r->arrived = true;
  r->code = code;
  r->results = sd_bus_message_ref(m);
  return 0;
}

// Reads the a{sv} at m's position, handing each key to take(key), which
// reads the variant or returns false to have it skipped.
template <typename Take>
bool ReadDictionary(sd_bus_message* m, Take take) {
  // take must have read the whole variant when it returns true, and must still stand before it
  // when it returns false, because the skip and the exit below rely on that position. A false
  // result stops the reading midway; callers go by what take has stored until then.
  if (sd_bus_message_enter_container(m, 'a', "{sv}") < 0) return false;
  while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
    const char* key = nullptr;
    if (sd_bus_message_read(m, "s", &key) < 0) return false;
    if (!take(std::string(key)) && sd_bus_message_skip(m, "v") < 0) return false;
    if (sd_bus_message_exit_container(m) < 0) return false;
  }
  return sd_bus_message_exit_container(m) >= 0;
}

// A string or object path in a variant.
bool ReadTextVariant(sd_bus_message* m, std::string* out) {
  // The variant's content type is peeked first because entering the container needs the exact
  // signature. Types 's' and 'o' both read as a char pointer, so one path serves the two. The text
  // belongs to the message and is copied into *out, which outlives it.
  char type = 0;
  const char* contents = nullptr;
  if (sd_bus_message_peek_type(m, &type, &contents) < 0 || contents == nullptr) return false;
  const char t = contents[0];
  if ((t != 's' && t != 'o') || sd_bus_message_enter_container(m, 'v', contents) < 0) return false;
  const char* text = nullptr;
  const char sig[2] = {t, 0};
  if (sd_bus_message_read(m, sig, &text) < 0) return false;
  *out = text;
  return sd_bus_message_exit_container(m) >= 0;
}

// One portal session seen as a desktop with a single window, kScreenHandle, that exists only while
// Alive() holds. Connect must succeed before anything else is used. After that pixels come from
// cast_, input goes out through Notify, and PumpMessages lets the bus deliver the session's Closed
// signal. When the session or the cast ends, the window disappears from the queries and SendInput
// refuses.
class Desktop final : public WaylandDesktop {
 public:
  // Takes over the bus connection; the destructor closes it. Without a pipe both ends stay -1,
  // Wake does nothing and waits simply run their time.
  explicit Desktop(sd_bus* bus) : bus_(bus) {
    if (pipe2(wakePipe_, O_NONBLOCK | O_CLOEXEC) != 0) wakePipe_[0] = wakePipe_[1] = -1;
  }
  ~Desktop() override;
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  bool Connect(const PortalOptions& options, PortalFacts* facts, std::string* error);
  // One way: nothing sets closed_ back, so a closed session needs a new Desktop.
  void SessionClosed() { closed_ = true; }

  std::vector<WindowHandle> TopLevelWindows() override {
    return Alive() ? std::vector<WindowHandle>{kScreenHandle} : std::vector<WindowHandle>{};
  }
  bool IsWindow(WindowHandle w) override { return w == kScreenHandle && Alive(); }
  std::string ClassName(WindowHandle w, std::size_t maxChars) override {
    return IsWindow(w) ? std::string(kWholeScreenWindowClass).substr(0, maxChars) : std::string();
  }
  // The title is plain ASCII, so cutting by bytes splits no character: maxChars 6 gives "Screen".
  std::string Title(WindowHandle w, std::size_t maxChars) override {
    return IsWindow(w) ? std::string(kScreenTitle).substr(0, maxChars) : std::string();
  }
  bool IsVisible(WindowHandle w) override { return IsWindow(w); }
  bool IsMinimized(WindowHandle) override { return false; }
  bool WindowRect(WindowHandle w, Rect* out) override {
    if (!IsWindow(w)) return false;
    *out = VirtualScreen();
    return true;
  }
  WindowHandle Parent(WindowHandle) override { return 0; }
  std::vector<WindowHandle> Descendants(WindowHandle) override { return {}; }
  // Whatever is in front is on the one window.
  WindowHandle WindowFromPoint(Point) override { return Alive() ? kScreenHandle : 0; }
  WindowHandle DesktopWindow() override { return kDesktopHandle; }
  WindowHandle ForegroundWindow() override { return Alive() ? kScreenHandle : 0; }
  bool SetForegroundWindow(WindowHandle w) override { return IsWindow(w); }
  // The portal has no call for this, so the answer is false even for the valid window. The wish is
  // recorded for RefusedResizes, where a risen count tells a caller that a new size was asked for.
  bool ResizeWindow(WindowHandle w, std::int32_t width, std::int32_t height) override {
    if (!IsWindow(w)) return false;
    refusedSize_ = {width, height};
    ++refusedResizes_;
    return false;
  }
  bool WindowRectsKnown() override { return false; }

  bool CaptureScreen(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                     CxImage* out) override;
  void DrawOutline(std::int32_t, std::int32_t, std::int32_t, std::int32_t, Color) override {}

  bool SendInput(const Input& input) override;
  // The place this program last sent the pointer to, not where the user has moved it since; the
  // user's moves are told only by UserPointerMoves.
  Point CursorPos() override { return cursor_; }
  // Knows only what was sent from here; keys the user holds do not show.
  bool IsKeyDown(int virtualKey) override { return down_.count(virtualKey) != 0; }
  bool MouseButtonsSwapped() override { return false; }
  PrimaryButtonState UserPrimaryButton() override { return {false, 0, true}; }
  // The cast's cursor where we did not put it: the button state is not in
  // the stream, the pointer's place is.
  std::uint32_t UserPointerMoves() override {
    if (cast_ != nullptr) {
      const std::uint64_t now = NowMs();
      // cursorsSeen_ advances with the call, so a position is handed to hand_ once. The batch
      // shares one time, that of this query, not the time each position arrived.
      for (const Point& p : cast_->CursorsSince(&cursorsSeen_)) hand_.Seen(p, now);
    }
    return hand_.Moves();
  }
  Size PrimaryScreenSize() override {
    const Rect r = VirtualScreen();
    return {r.Width(), r.Height()};
  }
  Rect VirtualScreen() override;

  // Cut to 32 bits, so it wraps to 0 after about 49.7 days; compare ticks by unsigned difference.
  std::uint32_t TickCount() override { return static_cast<std::uint32_t>(NowMs()); }
  void Sleep(std::uint32_t ms) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  void PumpMessages() override;
  bool SetTimer(unsigned id, std::uint32_t ms, TimerHandler handler) override {
    if (!handler) return false;
    timers_.Set(id, ms, std::move(handler), NowMs());
    return true;
  }
  void KillTimer(unsigned id) override { timers_.Kill(id); }

  void WaitForMessages(std::uint32_t maxMs) override;
  void Wake() override {
    if (wakePipe_[1] < 0) return;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(wakePipe_[1], &byte, 1);
  }
  std::uint32_t RefusedResizes(Size* lastAsked) const override {
    if (lastAsked != nullptr) *lastAsked = refusedSize_;
    return refusedResizes_;
  }

 private:
  // The null check comes before the call because cast_ is empty until Connect is nearly done.
  bool Alive() { return !closed_ && cast_ != nullptr && cast_->Alive(); }
  // A portal method that answers through a request object: calls it with
  // the dictionary that add() appends (handle_token is added here) and waits
  // for the response.
  using Append = std::function<int(sd_bus_message*)>;
  bool Request(const char* interface, const char* method, const Append& leading, const Append& add,
               int timeoutMs, Response* response, std::string* error);
  bool ProcessFor(const std::function<bool()>& done, int timeoutMs);
  bool Notify(const char* method, const char* types, ...);
  bool SendKey(int virtualKey, bool up);

  // Owned; it must outlive closedSlot_ and the Close call in the destructor.
  sd_bus* bus_;
  sd_bus_slot* closedSlot_ = nullptr;
  // Empty until CreateSession has answered, which is how the destructor knows whether there is a
  // session to close.
  std::string session_;
  // Names the cast twice over: the node PipeWire reads from, and the stream in whose coordinates
  // pointer motion is sent.
  std::uint32_t node_ = 0;
  // The size the portal stated at Start; VirtualScreen uses it while no frame has told a better
  // one.
  Size streamSize_;
  std::unique_ptr<CastStream> cast_;
  bool closed_ = false;
  // Raised for each request, so no two requests of this object listen on the same path.
  unsigned tokens_ = 0;

  Point cursor_;
  CastHand hand_;
  std::uint64_t cursorsSeen_ = 0;
  std::set<int> down_;  // virtual keys and buttons this program holds down
  Size refusedSize_;
  std::uint32_t refusedResizes_ = 0;
  WindowTimers timers_;
  int wakePipe_[2] = {-1, -1};
};

// data is the Desktop itself, so closedSlot_ has to be released before the object goes; the
// destructor does that.
int OnSessionClosed(sd_bus_message*, void* data, sd_bus_error*) {
  static_cast<Desktop*>(data)->SessionClosed();
  return 0;
}

Desktop::~Desktop() {
  // The stream goes first, while the session that feeds it still stands. A session the portal has
  // closed itself is not closed again. The flush-and-close call ends the connection, so whatever
  // needs the bus comes before it.
  cast_.reset();
  if (!session_.empty() && !closed_) {
    sd_bus_call_method(bus_, kPortal, session_.c_str(), kSession, "Close", nullptr, nullptr, "");
  }
  if (closedSlot_ != nullptr) sd_bus_slot_unref(closedSlot_);
  sd_bus_flush_close_unref(bus_);
  for (int fd : wakePipe_) {
    if (fd >= 0) close(fd);
  }
}

// Runs the bus until done() holds. A positive result from sd_bus_process means a message was
// handled, so done() is asked again at once; zero means nothing is queued, and only then does it
// wait. timeoutMs must not be negative, as it is cast to unsigned. sd_bus_wait counts
// microseconds: 250 ms left become 250000.
bool Desktop::ProcessFor(const std::function<bool()>& done, int timeoutMs) {
  const std::uint64_t deadline = NowMs() + static_cast<std::uint64_t>(timeoutMs);
  while (!done()) {
    const int r = sd_bus_process(bus_, nullptr);
    if (r < 0) return false;
    if (r > 0) continue;
    const std::uint64_t now = NowMs();
    if (now >= deadline) return false;
    if (sd_bus_wait(bus_, (deadline - now) * 1000) < 0) return false;
  }
  return true;
}

// Two waits are involved: the method call gets kCallTimeoutMs, and the later Response signal gets
// timeoutMs. leading appends the arguments before the options dictionary, add the options
// themselves. The r chain skips what follows a failed step, and one cleanup at the end serves
// success and failure alike.
bool Desktop::Request(const char* interface, const char* method, const Append& leading,
                      const Append& add, int timeoutMs, Response* response, std::string* error) {
  const char* unique = nullptr;
  if (sd_bus_get_unique_name(bus_, &unique) < 0) {
    *error = "the session bus gave no name";
    return false;
  }
  // The process id keeps programs apart and the counter keeps calls apart: process 7's first
  // request is "quarro7_1".
  const std::string token = "quarro" + std::to_string(getpid()) + "_" + std::to_string(++tokens_);
  const std::string path = PortalRequestPath(unique, token);
  // Listened for before the call: a quick answer would be missed after it.
  sd_bus_slot* slot = nullptr;
  int r = sd_bus_match_signal(bus_, &slot, kPortal, path.c_str(), "org.freedesktop.portal.Request",
                              "Response", OnResponse, response);
  sd_bus_message* call = nullptr;
  if (r >= 0) {
    r = sd_bus_message_new_method_call(bus_, &call, kPortal, kPortalPath, interface, method);
  }
  if (r >= 0) r = leading(call);
  if (r >= 0) r = sd_bus_message_open_container(call, 'a', "{sv}");
  // Makes the portal name its request object as PortalRequestPath foresaw; without it the signal
  // would come from a path nobody listens on.
  if (r >= 0) r = sd_bus_message_append(call, "{sv}", "handle_token", "s", token.c_str());
  if (r >= 0) r = add(call);
  if (r >= 0) r = sd_bus_message_close_container(call);
  sd_bus_error e = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  // A Response that arrives before this call's own reply is not lost: sd-bus queues it, and
  // ProcessFor delivers it afterwards.
  if (r >= 0) r = sd_bus_call(bus_, call, std::uint64_t{kCallTimeoutMs} * 1000, &e, &reply);
  bool ok = r >= 0;
  if (!ok) {
    *error = std::string("the portal's ") + method + " failed: " + BusError(e, r);
  } else if (!ProcessFor([&] { return response->arrived; }, timeoutMs)) {
    *error = std::string("the portal's ") + method + " did not answer";
    ok = false;
  } else if (response->code != 0) {
    *error = response->code == 1 ? "the user did not allow it"
                                 : std::string("the portal ended ") + method;
    ok = false;
  }
  sd_bus_error_free(&e);
  if (reply != nullptr) sd_bus_message_unref(reply);
  if (call != nullptr) sd_bus_message_unref(call);
  // Ends the listening before the caller's Response goes out of scope, so a late signal cannot
  // write into a dead object.
  if (slot != nullptr) sd_bus_slot_unref(slot);
  return ok;
}

// The order is fixed by the portal: create the session, select devices and sources, start it, then
// open the PipeWire remote. A failure on the way returns false with what exists so far still in
// the members; the destructor then closes and frees it.
bool Desktop::Connect(const PortalOptions& options, PortalFacts* facts, std::string* error) {
  std::uint32_t version = 0;
  sd_bus_error e = SD_BUS_ERROR_NULL;
  // Reading the version also tests whether the interface exists at all. The number decides below
  // whether tokens may be used.
  int r = sd_bus_get_property_trivial(bus_, kPortal, kPortalPath, kRemoteDesktop, "version", &e,
                                      'u', &version);
  if (r < 0) {
    *error = "the desktop portal offers no remote desktop: " + BusError(e, r);
    sd_bus_error_free(&e);
    return false;
  }
  facts->remoteDesktopVersion = version;
  const auto none = [](sd_bus_message*) { return 0; };

  Response created;
  const std::string sessionToken = "quarro" + std::to_string(getpid());
  if (!Request(
          kRemoteDesktop, "CreateSession", none,
          [&](sd_bus_message* m) {
            return sd_bus_message_append(m, "{sv}", "session_handle_token", "s",
                                         sessionToken.c_str());
          },
          kCallTimeoutMs, &created, error)) {
    return false;
  }
  // The result is not checked here; an empty session_ afterwards covers a missing key as well as
  // an unreadable one.
  ReadDictionary(created.results, [&](const std::string& key) {
    return key == "session_handle" && ReadTextVariant(created.results, &session_);
  });
  if (session_.empty()) {
    *error = "the portal made no session";
    return false;
  }
  // Watched from now on, so a session that ends while the user is still being asked is noticed
  // too.
  sd_bus_match_signal(bus_, &closedSlot_, kPortal, session_.c_str(), kSession, "Closed",
                      OnSessionClosed, this);
  const auto session = [&](sd_bus_message* m) {
    return sd_bus_message_append(m, "o", session_.c_str());
  };

  std::string token;
  // Older portals know no restore token. A missing or empty file leaves token empty, and the user
  // is then asked as on a first run.
  if (version >= 2 && !options.tokenPath.empty()) {
    std::ifstream in(options.tokenPath);
    std::getline(in, token);
  }
  Response devices;
  if (!Request(
          kRemoteDesktop, "SelectDevices", session,
          [&](sd_bus_message* m) {
            int r2 = sd_bus_message_append(m, "{sv}", "types", "u", kKeyboard | kPointer);
            if (r2 >= 0 && version >= 2) {
              r2 = sd_bus_message_append(m, "{sv}", "persist_mode", "u", kPersistUntilRevoked);
            }
            // A token can only have been read when version is at least 2, so the version needs no
            // second test.
            if (r2 >= 0 && !token.empty()) {
              r2 = sd_bus_message_append(m, "{sv}", "restore_token", "s", token.c_str());
            }
            return r2;
          },
          kCallTimeoutMs, &devices, error)) {
    return false;
  }
  Response sources;
  if (!Request(
          kScreenCast, "SelectSources", session,
          [&](sd_bus_message* m) {
            int r2 = sd_bus_message_append(m, "{sv}", "types", "u", kMonitor);
            // sd-bus takes a "b" as an int: 0 asks for a single monitor.
            if (r2 >= 0) r2 = sd_bus_message_append(m, "{sv}", "multiple", "b", 0);
            if (r2 >= 0)
              r2 = sd_bus_message_append(m, "{sv}", "cursor_mode", "u", kCursorAsMetadata);
            return r2;
          },
          kCallTimeoutMs, &sources, error)) {
    return false;
  }

  if (options.say) {
    options.say(token.empty()
                    ? "The desktop asks whether this program may see the screen and use the "
                      "mouse and keyboard: allow remote interaction and share the screen"
                    : "Asking the desktop to let this program in again as you allowed it");
  }
  // The one request that waits for a person, hence consentTimeoutMs instead of the short limit of
  // the calls before it.
  Response started;
  if (!Request(
          kRemoteDesktop, "Start",
          [&](sd_bus_message* m) { return sd_bus_message_append(m, "os", session_.c_str(), ""); },
          [](sd_bus_message*) { return 0; }, options.consentTimeoutMs, &started, error)) {
    return false;
  }
  std::uint32_t deviceTypes = 0;
  std::string newToken;
  bool haveStream = false;
  ReadDictionary(started.results, [&](const std::string& key) {
    sd_bus_message* m = started.results;
    if (key == "devices") return sd_bus_message_read(m, "v", "u", &deviceTypes) >= 0;
    if (key == "restore_token") return ReadTextVariant(m, &newToken);
    // The layout is an array of (node, properties) inside a variant. The containers must be left
    // in the reverse order of entering, or the outer dictionary loses its place.
    if (key != "streams" || sd_bus_message_enter_container(m, 'v', "a(ua{sv})") < 0) return false;
    if (sd_bus_message_enter_container(m, 'a', "(ua{sv})") < 0) return false;
    while (sd_bus_message_enter_container(m, 'r', "ua{sv}") > 0) {
      std::uint32_t node = 0;
      sd_bus_message_read(m, "u", &node);
      Size size;
      ReadDictionary(m, [&](const std::string& property) {
        return property == "size" &&
               sd_bus_message_read(m, "v", "(ii)", &size.width, &size.height) >= 0;
      });
      sd_bus_message_exit_container(m);
      // The first stream is the one used. Later ones are still read through, so that the message
      // position stays right for the keys after them.
      if (!haveStream) {
        node_ = node;
        streamSize_ = size;
        haveStream = true;
      }
    }
    sd_bus_message_exit_container(m);
    sd_bus_message_exit_container(m);
    return true;
  });
  if (!haveStream) {
    *error = "the portal shared no monitor";
    return false;
  }
  // The user can share the screen and withhold the devices. Both bits are needed: types 1 gives 1
  // & 3 = 1 and is refused, types 7 gives 3 and passes.
  if ((deviceTypes & (kKeyboard | kPointer)) != (kKeyboard | kPointer)) {
    *error = "the mouse and keyboard were not allowed (remote interaction)";
    return false;
  }
  // Saved before the cast is opened, so the consent is kept even if no frame comes. The old token
  // is overwritten whenever the portal hands out a new one.
  if (!options.tokenPath.empty() && !newToken.empty()) {
    // The settings folder may not be there yet.
    const std::size_t slash = options.tokenPath.rfind('/');
    // Creates only the last folder of the path, for the user alone. A failure, such as the folder
    // being there already, is left for the file's opening to show. A slash at index 0 means the
    // root, which needs no making.
    if (slash != std::string::npos && slash > 0) {
      mkdir(options.tokenPath.substr(0, slash).c_str(), 0700);
    }
    std::ofstream out(options.tokenPath, std::ios::trunc);
    out << newToken << '\n';
    facts->tokenKept = static_cast<bool>(out);
  }

  sd_bus_message* reply = nullptr;
  r = sd_bus_call_method(bus_, kPortal, kPortalPath, kScreenCast, "OpenPipeWireRemote", &e, &reply,
                         "oa{sv}", session_.c_str(), 0);
  int fd = -1;
  if (r >= 0) {
    int borrowed = -1;
    // The descriptor belongs to the reply and is closed with it, so it is duplicated before the
    // reply is released. The lowest number allowed is 3, which keeps it off the standard streams.
    if (sd_bus_message_read(reply, "h", &borrowed) >= 0) fd = fcntl(borrowed, F_DUPFD_CLOEXEC, 3);
  }
  if (reply != nullptr) sd_bus_message_unref(reply);
  if (fd < 0) {
    *error = "the portal gave no PipeWire connection: " + BusError(e, r);
    sd_bus_error_free(&e);
    return false;
  }
  // fd passes to the stream here and must not be closed by this method afterwards.
  cast_ = OpenCastStream(fd, node_, error);
  if (cast_ == nullptr) return false;
  if (!cast_->WaitForFrame(kFirstFrameTimeoutMs)) {
    *error = "the screen cast sent no frame";
    return false;
  }
  return true;
}

// The latest frame decides, so the size follows a changed resolution. The origin is (0, 0) because
// positions count within the stream, wherever the monitor stands among others.
Rect Desktop::VirtualScreen() {
  Size s = cast_ != nullptr ? cast_->FrameSize() : Size{};
  if (s.width <= 0 || s.height <= 0) s = streamSize_;
  return {0, 0, s.width, s.height};
}

bool Desktop::CaptureScreen(std::int32_t left, std::int32_t top, std::int32_t width,
                            std::int32_t height, CxImage* out) {
  if (!wayland::BlackCapture(width, height, Alive(), out)) return false;
  CxImage& image = *out;
  // Declared before the copy so that leaving early does not reach Keep; only a completed copy
  // does.
  EmptiedUnlessKept result(image);
  if (!cast_->CopyLatest(left, top, &image)) return false;
  result.Keep();
  return true;
}

// types and the arguments after it must agree exactly, as with printf: "i" and "u" take 32-bit
// integers and "d" a double. That is why callers cast what they pass. The session handle and an
// empty options dictionary are put in front here, since each Notify method begins with them.
bool Desktop::Notify(const char* method, const char* types, ...) {
  sd_bus_message* m = nullptr;
  int r = sd_bus_message_new_method_call(bus_, &m, kPortal, kPortalPath, kRemoteDesktop, method);
  if (r >= 0) r = sd_bus_message_append(m, "oa{sv}", session_.c_str(), 0);
  if (r >= 0) {
    va_list args;
    va_start(args, types);
    r = sd_bus_message_appendv(m, types, args);
    va_end(args);
  }
  // Each answer is waited for: the portal handles calls on threads of its
  // own, and a button sent before the motion's answer may reach the
  // compositor first, pressing where the pointer was (a drag of the
  // browser's title bar instead of a piece).
  sd_bus_message* reply = nullptr;
  if (r >= 0) r = sd_bus_call(bus_, m, std::uint64_t{kNotifyTimeoutMs} * 1000, nullptr, &reply);
  if (reply != nullptr) sd_bus_message_unref(reply);
  if (m != nullptr) sd_bus_message_unref(m);
  return r >= 0;
}

// down_ changes only after the portal has accepted the key, so IsKeyDown does not report a press
// that failed. A key without a symbol is refused before anything is sent.
bool Desktop::SendKey(int virtualKey, bool up) {
  const std::uint32_t sym = SentKeySym(virtualKey);
  if (sym == 0) return false;
  if (!Notify("NotifyKeyboardKeysym", "iu", static_cast<std::int32_t>(sym), up ? 0u : 1u)) {
    return false;
  }
  if (up) {
    down_.erase(virtualKey);
  } else {
    down_.insert(virtualKey);
  }
  return true;
}

// Motion goes before the buttons, so one input that carries both clicks at the new place. A
// failure stops at once: what was sent before it stays sent, and cursor_ and down_ record just
// that part.
bool Desktop::SendInput(const Input& input) {
  if (!Alive()) return false;
  if (input.kind == Input::Kind::Keyboard) {
    return SendKey(input.key.virtualKey, (input.key.flags & key_flags::KeyUp) != 0);
  }
  const MouseInput& m = input.mouse;
  const Rect screen = VirtualScreen();
  if ((m.flags & mouse_flags::Move) != 0) {
    Point p = (m.flags & mouse_flags::Absolute) != 0 ? AbsolutePoint(m.dx, m.dy, screen)
                                                     : Point{cursor_.x + m.dx, cursor_.y + m.dy};
    // Keeps the point on the last pixel at most: on a screen 1920 wide, x 1900 moved by 50 would
    // be 1950 and becomes 1919.
    p.x = std::clamp(p.x, screen.left, screen.right - 1);
    p.y = std::clamp(p.y, screen.top, screen.bottom - 1);
    if (!Notify("NotifyPointerMotionAbsolute", "udd", node_, static_cast<double>(p.x),
                static_cast<double>(p.y))) {
      return false;
    }
    cursor_ = p;
    // Tells hand_ where this program put the pointer, so that the same position coming back
    // through the cast can be told from the user's own.
    hand_.Sent(p, NowMs());
  }
  for (const wayland::ButtonChange& b : wayland::kButtonChanges) {
    if ((m.flags & b.flag) == 0) continue;
    if (!Notify("NotifyPointerButton", "iu", static_cast<std::int32_t>(b.code), b.down ? 1u : 0u)) {
      return false;
    }
    if (b.down) {
      down_.insert(b.key);
    } else {
      down_.erase(b.key);
    }
  }
  return true;
}

void Desktop::PumpMessages() {
  // Emptied before the work below, so a Wake that comes during it leaves a byte that ends the next
  // wait. The pipe does not block, so the read ends when it is empty.
  if (wakePipe_[0] >= 0) {
    char drain[64];
    while (read(wakePipe_[0], drain, sizeof(drain)) > 0) {
    }
  }
  // Handles what has queued up, the Closed signal included, before the timers run; their handlers
  // then see the session's current state.
  while (sd_bus_process(bus_, nullptr) > 0) {
  }
  timers_.RunDue(NowMs(), NowMs);
}

// Only waits; messages are handled by the next PumpMessages. A result of 0 from WaitMs leaves no
// time to wait, so it returns at once. A byte written by Wake earlier stays in the pipe and ends
// the poll immediately.
void Desktop::WaitForMessages(std::uint32_t maxMs) {
  const std::uint64_t wait = timers_.WaitMs(maxMs, NowMs());
  if (wait == 0) return;
  pollfd fds[2] = {{sd_bus_get_fd(bus_), POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
  if (fds[0].fd < 0) fds[0].fd = -1;
  poll(fds, wakePipe_[0] >= 0 ? 2 : 1, static_cast<int>(wait));
}

}  // namespace
}  // namespace wayland

// Null pointers for error and facts are swapped for locals, so Connect can write to both
// unchecked. Once the Desktop is built it owns the bus, and dropping it after a failed Connect
// also closes any session made.
std::unique_ptr<WaylandDesktop> CreatePortalDesktop(const PortalOptions& options,
                                                    PortalFacts* facts, std::string* error) {
  std::string ignored;
  if (error == nullptr) error = &ignored;
  PortalFacts unused;
  if (facts == nullptr) facts = &unused;
  sd_bus* bus = nullptr;
  const int r = sd_bus_open_user(&bus);
  if (r < 0) {
    *error = std::string("no session bus: ") + std::strerror(-r);
    return nullptr;
  }
  auto desktop = std::make_unique<wayland::Desktop>(bus);
  if (!desktop->Connect(options, facts, error)) return nullptr;
  return desktop;
}
