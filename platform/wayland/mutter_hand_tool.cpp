// mutter-hand: the user's eyes and hand on a headless mutter, for the
// portal's end-to-end test: a frame of the monitor, clicks and keys, through
// mutter's own remote desktop service (a session of its own, apart from the
// program's). Test code only; the program itself goes through the portal.
//
// Commands come on standard input, one a line, each answered "ok" or
// "failed" once done:
//   shot FILE.bmp
//   click X Y | move X Y
//   key KEYSYM...   (hex or decimal; pressed in order, let go in reverse)
//   sweep X1 Y1 X2 Y2 MS   (the pointer moved along a line in MS ms)
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "imaging/cximage.h"
#include "platform/wayland/pipewire_cast.h"

namespace {

constexpr char kRemoteDesktop[] = "org.gnome.Mutter.RemoteDesktop";
constexpr char kScreenCast[] = "org.gnome.Mutter.ScreenCast";
constexpr std::uint32_t kCursorEmbedded = 1;
constexpr std::int32_t kButtonLeft = 0x110;

struct Session {
  sd_bus* bus = nullptr;
  std::string remote, cast, stream;
  std::uint32_t node = 0;
};

int OnStreamAdded(sd_bus_message* m, void* data, sd_bus_error*) {
  sd_bus_message_read(m, "u", &static_cast<Session*>(data)->node);
  return 0;
}

bool Fail(const char* what, int r, const sd_bus_error& e) {
  std::fprintf(stderr, "mutter-hand: %s: %s\n", what,
               e.message != nullptr ? e.message : std::strerror(-r));
  return false;
}

// Reads one object path answer of a call.
bool CallForPath(sd_bus* bus, const char* service, const char* path, const char* interface,
                 const char* method, std::string* out, const char* types, ...) {
  sd_bus_message* call = nullptr;
  sd_bus_message* reply = nullptr;
  sd_bus_error e = SD_BUS_ERROR_NULL;
  int r = sd_bus_message_new_method_call(bus, &call, service, path, interface, method);
  if (r >= 0 && types != nullptr) {
    va_list args;
    va_start(args, types);
    r = sd_bus_message_appendv(call, types, args);
    va_end(args);
  }
  if (r >= 0) r = sd_bus_call(bus, call, 10'000'000, &e, &reply);
  const char* text = nullptr;
  if (r >= 0) r = sd_bus_message_read(reply, "o", &text);
  const bool ok = r >= 0 || Fail(method, r, e);
  if (ok) *out = text;
  sd_bus_message_unref(reply);
  sd_bus_message_unref(call);
  sd_bus_error_free(&e);
  return ok;
}

bool Start(Session* s) {
  if (sd_bus_open_user(&s->bus) < 0) return Fail("no session bus", -ENOENT, SD_BUS_ERROR_NULL);
  if (!CallForPath(s->bus, kRemoteDesktop, "/org/gnome/Mutter/RemoteDesktop", kRemoteDesktop,
                   "CreateSession", &s->remote, nullptr)) {
    return false;
  }
  char* id = nullptr;
  sd_bus_error e = SD_BUS_ERROR_NULL;
  const std::string sessionInterface = std::string(kRemoteDesktop) + ".Session";
  int r = sd_bus_get_property_string(s->bus, kRemoteDesktop, s->remote.c_str(),
                                     sessionInterface.c_str(), "SessionId", &e, &id);
  if (r < 0) return Fail("SessionId", r, e);
  const bool made =
      CallForPath(s->bus, kScreenCast, "/org/gnome/Mutter/ScreenCast", kScreenCast, "CreateSession",
                  &s->cast, "a{sv}", 1, "remote-desktop-session-id", "s", id);
  std::free(id);
  if (!made) return false;
  const std::string castInterface = std::string(kScreenCast) + ".Session";
  if (!CallForPath(s->bus, kScreenCast, s->cast.c_str(), castInterface.c_str(), "RecordMonitor",
                   &s->stream, "sa{sv}", "", 1, "cursor-mode", "u", kCursorEmbedded)) {
    return false;
  }
  const std::string streamInterface = std::string(kScreenCast) + ".Stream";
  sd_bus_match_signal(s->bus, nullptr, kScreenCast, s->stream.c_str(), streamInterface.c_str(),
                      "PipeWireStreamAdded", OnStreamAdded, s);
  r = sd_bus_call_method(s->bus, kRemoteDesktop, s->remote.c_str(), sessionInterface.c_str(),
                         "Start", &e, nullptr, "");
  if (r < 0) return Fail("Start", r, e);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (s->node == 0 && std::chrono::steady_clock::now() < deadline) {
    if (sd_bus_process(s->bus, nullptr) > 0) continue;
    sd_bus_wait(s->bus, 100'000);
  }
  if (s->node == 0) return Fail("no stream from mutter", -ETIMEDOUT, SD_BUS_ERROR_NULL);
  return true;
}

void Stop(Session* s) {
  const std::string sessionInterface = std::string(kRemoteDesktop) + ".Session";
  sd_bus_call_method(s->bus, kRemoteDesktop, s->remote.c_str(), sessionInterface.c_str(), "Stop",
                     nullptr, nullptr, "");
  sd_bus_flush_close_unref(s->bus);
}

bool Notify(Session* s, const char* method, const char* types, ...) {
  const std::string sessionInterface = std::string(kRemoteDesktop) + ".Session";
  sd_bus_message* call = nullptr;
  sd_bus_message* reply = nullptr;
  sd_bus_error e = SD_BUS_ERROR_NULL;
  int r = sd_bus_message_new_method_call(s->bus, &call, kRemoteDesktop, s->remote.c_str(),
                                         sessionInterface.c_str(), method);
  if (r >= 0) {
    va_list args;
    va_start(args, types);
    r = sd_bus_message_appendv(call, types, args);
    va_end(args);
  }
  if (r >= 0) r = sd_bus_call(s->bus, call, 10'000'000, &e, &reply);
  const bool ok = r >= 0 || Fail(method, r, e);
  sd_bus_message_unref(reply);
  sd_bus_message_unref(call);
  sd_bus_error_free(&e);
  return ok;
}

bool MoveTo(Session* s, double x, double y) {
  return Notify(s, "NotifyPointerMotionAbsolute", "sdd", s->stream.c_str(), x, y);
}

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// One command of a line's words; false when it failed or was not one.
bool Run(Session* s, const std::vector<std::string>& words) {
  if (words.empty()) return false;
  const std::string& what = words[0];
  const auto number = [&](std::size_t i) { return std::strtod(words[i].c_str(), nullptr); };
  const std::size_t n = words.size();
  if (what == "shot" && n == 2) {
    std::string error;
    auto cast = wayland::OpenCastStream(-1, s->node, &error);
    bool ok = cast != nullptr && cast->WaitForFrame(10000);
    CxImage image;
    const Size size = ok ? cast->FrameSize() : Size{};
    ok = ok && image.Create(size.width, size.height, 24) && cast->CopyLatest(0, 0, &image) &&
         image.WriteBmp(words[1]);
    if (!ok) std::fprintf(stderr, "mutter-hand: no frame: %s\n", error.c_str());
    return ok;
  }
  if (what == "click" && n == 3) {
    bool ok = MoveTo(s, number(1), number(2));
    Pause(50);
    ok = ok && Notify(s, "NotifyPointerButton", "ib", kButtonLeft, 1);
    Pause(50);
    return ok && Notify(s, "NotifyPointerButton", "ib", kButtonLeft, 0);
  }
  if (what == "move" && n == 3) return MoveTo(s, number(1), number(2));
  if (what == "key" && n >= 2) {
    bool ok = true;
    for (std::size_t i = 1; i < n && ok; ++i) {
      const auto sym = static_cast<std::uint32_t>(std::strtoul(words[i].c_str(), nullptr, 0));
      ok = Notify(s, "NotifyKeyboardKeysym", "ub", sym, 1);
    }
    for (std::size_t i = n - 1; i >= 1 && ok; --i) {
      const auto sym = static_cast<std::uint32_t>(std::strtoul(words[i].c_str(), nullptr, 0));
      ok = Notify(s, "NotifyKeyboardKeysym", "ub", sym, 0);
    }
    return ok;
  }
  if (what == "sweep" && n == 6) {
    const double x1 = number(1), y1 = number(2), x2 = number(3), y2 = number(4);
    const int steps = std::max(1, static_cast<int>(number(5)) / 20);
    bool ok = true;
    for (int i = 0; i <= steps && ok; ++i) {
      const double t = static_cast<double>(i) / steps;
      ok = MoveTo(s, x1 + (x2 - x1) * t, y1 + (y2 - y1) * t);
      Pause(20);
    }
    return ok;
  }
  std::fprintf(stderr, "mutter-hand: not a command: %s\n", what.c_str());
  return false;
}

}  // namespace

int main(int argc, char**) {
  if (argc != 1) {
    std::fputs(
        "usage: mutter-hand, then commands on standard input, one a line, each answered\n"
        "with a line \"ok\" or \"failed\":\n"
        "  shot FILE.bmp | click X Y | move X Y | key KEYSYM... | sweep X1 Y1 X2 Y2 MS\n",
        stderr);
    return 2;
  }
  Session s;
  if (!Start(&s)) return 1;
  // One session for the whole run: a client is told of a keyboard only
  // while a device gives the seat one, and a session that comes and goes
  // has its first keys pressed before the client takes the keyboard.
  std::puts("ready");
  std::fflush(stdout);
  char line[4096];
  while (std::fgets(line, sizeof(line), stdin) != nullptr) {
    std::vector<std::string> words;
    for (char* w = std::strtok(line, " \t\r\n"); w != nullptr;
         w = std::strtok(nullptr, " \t\r\n")) {
      words.emplace_back(w);
    }
    const bool ok = Run(&s, words);
    // The input reaches the compositor before the answer.
    Pause(50);
    std::puts(ok ? "ok" : "failed");
    std::fflush(stdout);
  }
  Stop(&s);
  return 0;
}
