// A test program, never shipped: installs the crash handlers, writes some
// activity, then dies the way its first argument says. The crash handler's
// test runs it once per way and reads what it left in the folder of the
// second argument.
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "app/win32/crash_handler.h"
#include "platform/win32/win32_api.h"

// After <windows.h>.
#include <shellapi.h>
#include "screen/activity_log.h"

// Outside any unnamed namespace: the compiler would see that only Derived can
// be meant, and call it.
struct Base;
// Through a pointer the compiler cannot see through, or it drops the call.
Base* volatile victim = nullptr;

struct Base {
  Base();
  virtual ~Base() = default;
  virtual void Pure() = 0;
};
Base::Base() {
  victim = this;
  victim->Pure();
}
struct Derived : Base {
  void Pure() override {}
};

namespace {

volatile int* volatile nowhere = nullptr;
volatile bool deeper = true;

int Recurse(int depth) {
  if (!deeper) return depth;
  volatile char block[4096];
  block[0] = static_cast<char>(depth);
  return Recurse(depth + 1) + block[0];
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || argc < 3) return 2;
  const std::wstring how = argv[1];
  InstallCrashHandlers(argv[2]);
  for (int i = 0; i < 250; ++i) Activity().Write("probe line " + std::to_string(i));
  NoteBoardTextForCrash(std::string(100, '1') + std::string(14, '.'));

  if (how == L"access") *nowhere = 1;
  if (how == L"thread") std::thread([] { *nowhere = 2; }).join();
  if (how == L"terminate") throw std::runtime_error("probe exception");
  if (how == L"abort") std::abort();
  if (how == L"purecall") delete new Derived;
  if (how == L"invalid") {
    char buffer[4];
    strcpy_s(buffer, sizeof buffer, "far too long");
  }
  if (how == L"stack") return Recurse(0);
  return 3;
}
