// The system's own threads rather than std::thread: under Wine, detached
// threads of the mingw-w64 pthreads layer now and then never start, which
// would leave SearchRunning set for good.
#include "engine/search_thread.h"
#include "platform/win32/win32_api.h"

namespace {

DWORD WINAPI ThreadEntry(LPVOID body) {
  reinterpret_cast<void (*)()>(body)();
  return 0;
}

}  // namespace

bool StartDetachedThread(void (*body)()) {
  HANDLE thread = CreateThread(nullptr, 0, ThreadEntry, reinterpret_cast<LPVOID>(body), 0, nullptr);
  if (!thread) return false;
  CloseHandle(thread);
  return true;
}
