// A test program, never shipped: installs the crash handlers, writes some
// activity, then dies the way its first argument says. The crash handler's
// test runs it once per way and reads what it left in the folder of the
// second argument.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/win32/crash_handler.h"
#include "platform/win32/win32_api.h"

// After <windows.h>.
#include <shellapi.h>
#include <tlhelp32.h>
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

// The threads of this process other than the caller.
std::vector<DWORD> OtherThreads() {
  std::vector<DWORD> ids;
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return ids;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == GetCurrentProcessId() &&
        entry.th32ThreadID != GetCurrentThreadId()) {
      ids.push_back(entry.th32ThreadID);
    }
  }
  CloseHandle(snapshot);
  return ids;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || argc < 3) return 2;
  const std::wstring how = argv[1];
  const std::vector<DWORD> before = OtherThreads();
  InstallCrashHandlers(argv[2]);
  if (how == L"nowriter") {
    // What the handlers started is ended again, as if it had died.
    for (const DWORD id : OtherThreads()) {
      if (std::find(before.begin(), before.end(), id) != before.end()) continue;
      if (const HANDLE t = OpenThread(THREAD_TERMINATE | SYNCHRONIZE, FALSE, id)) {
        TerminateThread(t, 9);
        WaitForSingleObject(t, 5000);
        CloseHandle(t);
      }
    }
  }
  for (int i = 0; i < 250; ++i) Activity().Write("probe line " + std::to_string(i));
  NoteBoardTextForCrash(std::string(100, '1') + std::string(14, '.'));

  if (how == L"access" || how == L"nowriter") *nowhere = 1;
  if (how == L"heaplock") {
    // A fault while this thread holds the heap's lock, as inside a double
    // free: the report must be written without the process heap.
    HeapLock(GetProcessHeap());
    *nowhere = 3;
  }
  if (how == L"writerfault") {
    // The activity lines overwritten as if half written: reading them
    // faults in the writer. The program then dies of another code, which
    // must be the one it ends with.
    std::memset(static_cast<void*>(&Activity()), 0x5A, sizeof(ActivityLog));
    __builtin_trap();
  }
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
