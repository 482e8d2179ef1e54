// The hands and eyes of scripts/demo and scripts/soak-wine, run under Wine
// beside QuarroMimbo.exe and quarro-game.exe:
//
//   mimbo-drive wait                  until the assistant's window shows (90 s)
//   mimbo-drive place X Y             moves the assistant's window to (X, Y)
//   mimbo-drive click autoplay|showhint|playhint   a real click on that button
//   mimbo-drive hover autoplay|showhint|playhint   rests the pointer on that button
//   mimbo-drive focus-game            a real click on the game's toolbar
//   mimbo-drive usage                 "private-bytes N gdi-objects N user-objects N cpu-ms N"
//                                     of the assistant's process
//
// Exit code 0 on success, 1 when the window is not there, 2 on bad arguments.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "res/resource_ids.h"
#include "tests/e2e/e2e_support.h"

namespace {

HWND MainWindow(unsigned waitMs) {
  const DWORD start = GetTickCount();
  do {
    const HWND w = FindWindowA(nullptr, e2e::kMainCaption);
    if (w != nullptr && IsWindowVisible(w)) return w;
    Sleep(100);
  } while (GetTickCount() - start < waitMs);
  return nullptr;
}

int Usage() {
  std::fprintf(stderr,
               "usage: mimbo-drive wait | place X Y | click|hover autoplay|showhint|playhint |"
               " focus-game | usage\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  if (command == "focus-game") {
    const HWND game = FindWindowA("Chrome_WidgetWin_1", nullptr);
    if (game == nullptr) return 1;
    RECT r{};
    GetWindowRect(game, &r);
    e2e::RealClick(POINT{r.left + 300, r.top + 62});
    return 0;
  }
  const HWND mimbo = MainWindow(command == "wait" ? 90000 : 3000);
  if (mimbo == nullptr) {
    std::fprintf(stderr, "mimbo-drive: the Quarro Mimbo window is not there\n");
    return 1;
  }
  if (command == "wait") return 0;
  if (command == "place" && argc == 4) {
    SetWindowPos(mimbo, nullptr, std::atoi(argv[2]), std::atoi(argv[3]), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
    return 0;
  }
  if ((command == "click" || command == "hover") && argc == 3) {
    const std::string button = argv[2];
    const int id = button == "autoplay"   ? IDC_AUTOPLAY
                   : button == "showhint" ? IDC_SHOWHINT
                   : button == "playhint" ? IDC_PLAYHINT
                                          : 0;
    if (id == 0) return Usage();
    if (command == "hover") {
      e2e::RealMouseMove(e2e::ControlCentre(mimbo, id));
    } else {
      e2e::RealClick(e2e::ControlCentre(mimbo, id));
    }
    return 0;
  }
  if (command == "usage") {
    DWORD pid = 0;
    GetWindowThreadProcessId(mimbo, &pid);
    const HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    if (process == nullptr) return 1;
    e2e::ProcessUsage usage;
    FILETIME created, exited, kernel, user;
    const bool ok = e2e::QueryUsage(process, &usage) &&
                    GetProcessTimes(process, &created, &exited, &kernel, &user);
    CloseHandle(process);
    if (!ok) return 1;
    const auto ms = [](const FILETIME& t) {
      return ((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10000;
    };
    std::printf("private-bytes %llu gdi-objects %lu user-objects %lu cpu-ms %llu\n",
                static_cast<unsigned long long>(usage.privateBytes),
                static_cast<unsigned long>(usage.gdiObjects),
                static_cast<unsigned long>(usage.userObjects), ms(kernel) + ms(user));
    return 0;
  }
  return Usage();
}
