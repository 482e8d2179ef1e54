#include "app/win32/crash_handler.h"

#include "platform/win32/win32_api.h"

// After <windows.h>.
#include <dbghelp.h>
#include <winternl.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <vector>

#include "app/crash_report.h"
#include "engine/board.h"
#include "platform/win32/win32_text.h"
#include "screen/activity_log.h"
#include "screen/game_screen.h"

namespace {

// What abort() ends a process with, and the invalid-parameter status.
constexpr DWORD kFatalExit = 0x40000015;
constexpr DWORD kInvalidParameter = 0xC000000D;
constexpr const wchar_t* kStartMarker = L"QuarroMimbo.lastrun";

// The report is written in steps, the surest first: a step that hangs (the
// crashed thread may hold the heap's lock, which the debugging library
// needs) or faults (a stack walk over a smashed stack) costs only itself and
// what comes after it. Every step but the stack walk and the dump works on
// buffers made at start-up and calls nothing that takes the process heap.
enum Step { kHeader, kActivity, kText, kStack, kDump, kSteps };
// A step is given up as hung when its thread has used no processor time
// for a while (it waits on a lock the crashed thread holds), or when it runs
// past its limit (ms). Wine takes seconds for a dump, more when busy.
constexpr DWORD kIdleLimit = 2000;
constexpr DWORD kStepLimit[kSteps] = {5000, 2000, 5000, 30000, 60000};
// A step that faults ends its thread; the next one takes over from there.
constexpr int kWorkers = 3;

// dbghelp.dll is loaded at start-up rather than imported: loading a library
// inside a crashed process is a gamble, and an import would make every
// start pay for it.
struct DbgHelp {
  decltype(&MiniDumpWriteDump) writeDump = nullptr;
  decltype(&SymSetOptions) setOptions = nullptr;
  decltype(&SymInitialize) initialize = nullptr;
  decltype(&StackWalk64) stackWalk = nullptr;
  decltype(&SymFunctionTableAccess64) functionTableAccess = nullptr;
  decltype(&SymGetModuleBase64) moduleBase = nullptr;
  decltype(&SymFromAddr) fromAddr = nullptr;
};

// Files are opened by name relative to a folder handle opened at start-up:
// a DOS path's conversion allocates from the process heap.
using NtCreateFileFunction = LONG(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES,
                                          PIO_STATUS_BLOCK, PLARGE_INTEGER, ULONG, ULONG, ULONG,
                                          ULONG, PVOID, ULONG);
using MappedFileNameFunction = DWORD(WINAPI*)(HANDLE, LPVOID, LPWSTR, DWORD);
constexpr ULONG kFileOpenIf = 3, kFileOverwriteIf = 5;
constexpr ULONG kDirectoryFile = 0x01, kSynchronousIo = 0x20, kNonDirectoryFile = 0x40;

struct Worker {
  HANDLE thread = nullptr;
  DWORD id = 0;
  HANDLE go = nullptr;
};

struct State {
  std::wstring folder;  // with a trailing backslash
  std::wstring executable;
  DWORD mainThread = 0;
  DbgHelp dbg;
  NtCreateFileFunction ntCreateFile = nullptr;
  MappedFileNameFunction mappedFileName = nullptr;
  // The program's folder and the temporary folder, opened at start-up.
  HANDLE bases[2] = {nullptr, nullptr};
  Worker workers[kWorkers];
  HANDLE finished = nullptr;

  std::atomic<bool> taken{false};
  EXCEPTION_POINTERS* pointers = nullptr;
  DWORD code = 0;
  DWORD thread = 0;
  char reason[512] = {};
  char board[kBoardTextLength + 1] = {};

  // Who runs the steps now, the next one to run, the one under way and how
  // many have started (the watcher's sign of progress).
  std::atomic<int> owner{-1};
  std::atomic<int> next{0};
  std::atomic<int> current{-1};

  // What the steps make, all of it made at start-up.
  HANDLE crashFolder = nullptr;
  char executableText[1024] = {};
  char timeText[32] = {};
  wchar_t folderName[32] = {};
  char moduleText[600] = {};
  char frames[64 * 700] = {};
  std::size_t framesLength = 0;
  char activity[64 * 1024] = {};
  std::size_t activityLength = 0;
  bool activityRead = false;
  char text[128 * 1024] = {};
};

State& S() {
  static State state;
  return state;
}

template <typename F>
void Load(HMODULE module, const char* name, F* out) {
  *out = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

void LoadDbgHelp(DbgHelp* d) {
  const HMODULE m = LoadLibraryExW(L"dbghelp.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (m == nullptr) return;
  Load(m, "MiniDumpWriteDump", &d->writeDump);
  Load(m, "SymSetOptions", &d->setOptions);
  Load(m, "SymInitialize", &d->initialize);
  Load(m, "StackWalk64", &d->stackWalk);
  Load(m, "SymFunctionTableAccess64", &d->functionTableAccess);
  Load(m, "SymGetModuleBase64", &d->moduleBase);
  Load(m, "SymFromAddr", &d->fromAddr);
}

std::wstring ModuleFileName(HMODULE module) {
  std::wstring path(32768, L'\0');
  const DWORD n = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
  if (n == 0 || n >= path.size()) return {};
  path.resize(n);
  return path;
}

std::wstring FolderOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

std::wstring TempFolder() {
  wchar_t buffer[MAX_PATH + 2] = {};
  const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
  if (n == 0 || n > MAX_PATH + 1) return {};
  std::wstring folder(buffer, n);
  if (folder.back() != L'\\') folder += L'\\';
  return folder;
}

HANDLE OpenFolder(const std::wstring& path) {
  if (path.empty()) return nullptr;
  const HANDLE h = CreateFileW(
      path.c_str(), FILE_LIST_DIRECTORY | FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_TRAVERSE | SYNCHRONIZE,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

// A file or folder by name inside `folder`; null when it cannot be made.
HANDLE CreateInside(HANDLE folder, const wchar_t* name, bool directory) {
  const State& s = S();
  if (folder == nullptr || s.ntCreateFile == nullptr) return nullptr;
  UNICODE_STRING unicode{};
  unicode.Buffer = const_cast<wchar_t*>(name);
  unicode.Length = static_cast<USHORT>(wcslen(name) * sizeof(wchar_t));
  unicode.MaximumLength = unicode.Length;
  OBJECT_ATTRIBUTES attributes{};
  attributes.Length = sizeof attributes;
  attributes.RootDirectory = folder;
  attributes.ObjectName = &unicode;
  attributes.Attributes = OBJ_CASE_INSENSITIVE;
  IO_STATUS_BLOCK status{};
  HANDLE h = nullptr;
  const ACCESS_MASK access =
      directory ? FILE_LIST_DIRECTORY | FILE_ADD_FILE | FILE_TRAVERSE | SYNCHRONIZE
                : GENERIC_WRITE | SYNCHRONIZE;
  const LONG result = s.ntCreateFile(
      &h, access, &attributes, &status, nullptr, FILE_ATTRIBUTE_NORMAL,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      directory ? kFileOpenIf : kFileOverwriteIf,
      (directory ? kDirectoryFile : kNonDirectoryFile) | kSynchronousIo, nullptr, 0);
  return result < 0 ? nullptr : h;
}

bool WriteAll(HANDLE file, const char* data, std::size_t size) {
  DWORD written = 0;
  return WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr) && written == size;
}

bool WriteWholeFile(const std::wstring& path, const std::string& content) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool ok = WriteAll(file, content.data(), content.size());
  CloseHandle(file);
  return ok;
}

DWORD64 InstructionPointer(const CONTEXT& c) {
#if defined(__x86_64__) || defined(_M_X64)
  return c.Rip;
#else
  return c.Eip;
#endif
}

// Bounded appends into fixed buffers.
struct Text {
  char* data;
  std::size_t capacity;
  std::size_t size = 0;
  Text& operator<<(const char* text) {
    while (*text != '\0' && size < capacity) data[size++] = *text++;
    return *this;
  }
  Text& Hex(std::uint64_t value, int digits) {
    for (int i = digits - 1; i >= 0; --i) {
      if (size < capacity) data[size++] = "0123456789ABCDEF"[(value >> (4 * i)) & 15];
    }
    return *this;
  }
  Text& Dec(unsigned value, int digits) {
    for (int i = digits - 1; i >= 0; --i) {
      unsigned v = value;
      for (int j = 0; j < i; ++j) v /= 10;
      if (size < capacity) data[size++] = static_cast<char>('0' + v % 10);
    }
    return *this;
  }
};

// "QuarroMimbo.exe+0x1234" for an address inside a mapped image, into out;
// "" when it is in none. Asks no loader lock and no heap: the crash may have
// happened while either was held.
void ModuleAndOffset(DWORD64 address, char* out, std::size_t capacity) {
  out[0] = '\0';
  const State& s = S();
  MEMORY_BASIC_INFORMATION memory{};
  if (s.mappedFileName == nullptr || capacity < 64 ||
      VirtualQuery(reinterpret_cast<void*>(static_cast<std::uintptr_t>(address)), &memory,
                   sizeof memory) == 0 ||
      memory.Type != MEM_IMAGE) {
    return;
  }
  wchar_t path[MAX_PATH * 2];
  const DWORD n = s.mappedFileName(GetCurrentProcess(), memory.AllocationBase, path, MAX_PATH * 2);
  if (n == 0) return;
  DWORD start = n;
  while (start > 0 && path[start - 1] != L'\\' && path[start - 1] != L'/') --start;
  const int length = WideCharToMultiByte(CP_UTF8, 0, path + start, static_cast<int>(n - start), out,
                                         static_cast<int>(capacity - 32), nullptr, nullptr);
  Text t{out, capacity - 1, static_cast<std::size_t>(std::max(length, 0))};
  t << "+0x";
  const DWORD64 offset = address - reinterpret_cast<DWORD64>(memory.AllocationBase);
  int digits = 1;
  while (digits < 16 && (offset >> (4 * digits)) != 0) ++digits;
  t.Hex(offset, digits);
  out[t.size] = '\0';
}

// One frame a line into the frames buffer.
void AddFrame(DWORD64 address, bool symbols) {
  State& s = S();
  Text t{s.frames, sizeof s.frames - 1, s.framesLength};
  if (sizeof s.frames - t.size < 700) return;
  t << "0x";
  t.Hex(address, 16);
  char module[600];
  ModuleAndOffset(address, module, sizeof module);
  if (module[0] != '\0') t << " " << module;
  if (symbols && s.dbg.fromAddr != nullptr) {
    alignas(SYMBOL_INFO) char buffer[sizeof(SYMBOL_INFO) + 256] = {};
    auto* symbol = reinterpret_cast<SYMBOL_INFO*>(buffer);
    symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
    symbol->MaxNameLen = 255;
    DWORD64 displacement = 0;
    if (s.dbg.fromAddr(GetCurrentProcess(), address, &displacement, symbol)) {
      t << " " << symbol->Name << "+0x";
      int digits = 1;
      while (digits < 16 && (displacement >> (4 * digits)) != 0) ++digits;
      t.Hex(displacement, digits);
    }
  }
  t << "\n";
  s.framesLength = t.size;
}

void WalkStack() {
  State& s = S();
  const DbgHelp& d = s.dbg;
  if (d.initialize == nullptr || d.stackWalk == nullptr) return;
  if (d.setOptions != nullptr) d.setOptions(SYMOPT_UNDNAME | SYMOPT_DEFERRED_LOADS);
  if (!d.initialize(GetCurrentProcess(), nullptr, TRUE)) return;
  CONTEXT context = *s.pointers->ContextRecord;
  const HANDLE thread = OpenThread(THREAD_ALL_ACCESS, FALSE, s.thread);
  STACKFRAME64 frame{};
#if defined(__x86_64__) || defined(_M_X64)
  const DWORD machine = IMAGE_FILE_MACHINE_AMD64;
  frame.AddrPC.Offset = context.Rip;
  frame.AddrFrame.Offset = context.Rbp;
  frame.AddrStack.Offset = context.Rsp;
#else
  const DWORD machine = IMAGE_FILE_MACHINE_I386;
  frame.AddrPC.Offset = context.Eip;
  frame.AddrFrame.Offset = context.Ebp;
  frame.AddrStack.Offset = context.Esp;
#endif
  frame.AddrPC.Mode = frame.AddrFrame.Mode = frame.AddrStack.Mode = AddrModeFlat;
  const std::size_t before = s.framesLength;
  s.framesLength = 0;
  for (int i = 0; i < 64; ++i) {
    if (!d.stackWalk(machine, GetCurrentProcess(), thread, &frame, &context, nullptr,
                     d.functionTableAccess, d.moduleBase, nullptr) ||
        frame.AddrPC.Offset == 0) {
      break;
    }
    AddFrame(frame.AddrPC.Offset, true);
  }
  if (thread != nullptr) CloseHandle(thread);
  if (s.framesLength == 0) {
    s.framesLength = before;  // the faulting frame, as the text step had it
  }
}

CrashRecord Record(bool headerOnly) {
  const State& s = S();
  CrashRecord r;
  r.executable = s.executableText;
  r.time = s.timeText;
  r.code = s.code;
  r.address = reinterpret_cast<std::uintptr_t>(s.pointers->ExceptionRecord->ExceptionAddress);
  r.reason = s.reason;
  r.module = s.moduleText;
  r.thread = s.thread;
  r.mainThread = s.thread == s.mainThread;
  r.headerOnly = headerOnly;
  r.stack = std::string_view(s.frames, s.framesLength);
  r.screenState = ScreenState;
  r.boardText = std::string_view(s.board, strnlen(s.board, kBoardTextLength));
  r.activityRead = s.activityRead;
  r.activity = std::string_view(s.activity, s.activityLength);
  return r;
}

// crash.txt, whole, from what is gathered so far.
void WriteCrashText(bool headerOnly) {
  State& s = S();
  const std::size_t n = FormatCrashReport(Record(headerOnly), s.text, sizeof s.text);
  const HANDLE file = CreateInside(s.crashFolder, L"crash.txt", false);
  if (file == nullptr) return;
  WriteAll(file, s.text, n);
  CloseHandle(file);
}

// The crash folder under the first base that takes it, its name the moment.
void MakeCrashFolder() {
  State& s = S();
  SYSTEMTIME now{};
  GetLocalTime(&now);
  Text time{s.timeText, sizeof s.timeText - 1};
  time.Dec(now.wYear, 4) << "-";
  time.Dec(now.wMonth, 2) << "-";
  time.Dec(now.wDay, 2) << " ";
  time.Dec(now.wHour, 2) << ":";
  time.Dec(now.wMinute, 2) << ":";
  time.Dec(now.wSecond, 2);
  char name[32] = {};
  Text t{name, sizeof name - 1};
  t << "Crash-";
  t.Dec(now.wYear, 4).Dec(now.wMonth, 2).Dec(now.wDay, 2) << "-";
  t.Dec(now.wHour, 2).Dec(now.wMinute, 2).Dec(now.wSecond, 2);
  for (std::size_t i = 0; i <= t.size; ++i) s.folderName[i] = static_cast<wchar_t>(name[i]);
  for (const HANDLE base : s.bases) {
    const HANDLE folder = CreateInside(base, s.folderName, true);
    if (folder == nullptr) continue;
    const HANDLE probe = CreateInside(folder, L"crash.txt", false);
    if (probe != nullptr) {
      CloseHandle(probe);
      s.crashFolder = folder;
      return;
    }
    CloseHandle(folder);
  }
}

void WriteDump() {
  State& s = S();
  if (s.dbg.writeDump == nullptr) return;
  const HANDLE file = CreateInside(s.crashFolder, L"crash.dmp", false);
  if (file == nullptr) return;
  MINIDUMP_EXCEPTION_INFORMATION exception{};
  exception.ThreadId = s.thread;
  exception.ExceptionPointers = s.pointers;
  exception.ClientPointers = FALSE;
  s.dbg.writeDump(GetCurrentProcess(), GetCurrentProcessId(), file,
                  static_cast<MINIDUMP_TYPE>(MiniDumpNormal), &exception, nullptr, nullptr);
  CloseHandle(file);
}

void RunStep(int step) {
  State& s = S();
  switch (step) {
    case kHeader: {
      const EXCEPTION_RECORD& e = *s.pointers->ExceptionRecord;
      if (s.reason[0] == '\0' && s.code == 0xC0000005u && e.NumberParameters >= 2) {
        Text t{s.reason, sizeof s.reason - 1};
        t << "access violation "
          << (e.ExceptionInformation[0] == 0   ? "reading"
              : e.ExceptionInformation[0] == 8 ? "executing"
                                               : "writing")
          << " 0x";
        t.Hex(e.ExceptionInformation[1], 16);
      }
      const DWORD64 address = reinterpret_cast<std::uintptr_t>(e.ExceptionAddress);
      ModuleAndOffset(address, s.moduleText, sizeof s.moduleText);
      // The faulting frame, until the stack walk says more.
      s.framesLength = 0;
      AddFrame(InstructionPointer(*s.pointers->ContextRecord), false);
      MakeCrashFolder();
      WriteCrashText(true);
      break;
    }
    case kActivity:
      s.activityLength = Activity().CopyRecentLines(s.activity, sizeof s.activity);
      s.activityRead = true;
      break;
    case kText:
      WriteCrashText(false);
      break;
    case kStack:
      WalkStack();
      WriteCrashText(false);
      break;
    case kDump:
      WriteDump();
      break;
    default:
      break;
  }
}

// The steps from the next one on, while this worker is the one in charge.
void RunSteps(int me) {
  State& s = S();
  for (;;) {
    const int step = s.next.load();
    if (step >= kSteps || s.owner.load() != me) break;
    s.current.store(step);
    RunStep(step);
    if (s.owner.load() != me) return;
    s.next.store(step + 1);
  }
  if (s.owner.load() == me) SetEvent(s.finished);
}

DWORD WINAPI WorkerMain(void* param) {
  const int me = static_cast<int>(reinterpret_cast<std::intptr_t>(param));
  WaitForSingleObject(S().workers[me].go, INFINITE);
  RunSteps(me);
  return 0;
}

// Processor time the thread has used, in 100 ns; kUnknownTime when it
// cannot be told (then only the step's limit applies).
constexpr ULONGLONG kUnknownTime = ~0ull;
ULONGLONG ThreadTime(HANDLE thread) {
  FILETIME created, exited, kernel, user;
  if (!GetThreadTimes(thread, &created, &exited, &kernel, &user)) return kUnknownTime;
  const auto ticks = [](const FILETIME& t) {
    return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  return ticks(kernel) + ticks(user);
}

int WorkerIndex(DWORD thread) {
  for (int i = 0; i < kWorkers; ++i) {
    if (S().workers[i].thread != nullptr && S().workers[i].id == thread) return i;
  }
  return -1;
}

// Hands the steps to the workers one after another, each watched: one that
// ends (a fault in a step ends it) or stops progressing hands over to the
// next. With no worker left, the steps that need only the buffers made at
// start-up are done here.
void WriteReport() {
  State& s = S();
  for (int w = 0; w < kWorkers && s.next.load() < kSteps; ++w) {
    Worker& worker = s.workers[w];
    if (worker.thread == nullptr || WaitForSingleObject(worker.thread, 0) != WAIT_TIMEOUT) continue;
    s.owner.store(w);
    SetEvent(worker.go);
    int watched = -2;
    DWORD since = GetTickCount(), busy = since;
    ULONGLONG used = ThreadTime(worker.thread);
    for (;;) {
      const HANDLE handles[2] = {s.finished, worker.thread};
      const DWORD woken = WaitForMultipleObjects(2, handles, FALSE, 50);
      if (woken == WAIT_OBJECT_0) return;
      const int step = s.current.load();
      if (woken == WAIT_OBJECT_0 + 1) {
        int expected = step;
        s.next.compare_exchange_strong(expected, step + 1);
        break;
      }
      const DWORD now = GetTickCount();
      const ULONGLONG time = ThreadTime(worker.thread);
      if (step != watched || time != used || time == kUnknownTime) busy = now;
      if (step != watched) {
        watched = step;
        since = now;
      }
      used = time;
      if (step >= 0 && (now - busy > kIdleLimit || now - since > kStepLimit[step])) {
        s.owner.store(-1);
        int expected = step;
        s.next.compare_exchange_strong(expected, step + 1);
        break;
      }
    }
  }
  const int left = s.next.load();
  s.owner.store(-1);
  if (left <= kHeader) RunStep(kHeader);
  if (left <= kActivity) RunStep(kActivity);
  if (left <= kText) RunStep(kText);
}

// The dying thread mostly hands over and watches: its stack may be all but
// gone, so the workers, waiting since start-up, do the work.
[[noreturn]] void ReportAndEnd(EXCEPTION_POINTERS* pointers, const char* reason) {
  State& s = S();
  const DWORD me = GetCurrentThreadId();
  if (WorkerIndex(me) >= 0 && s.taken.load()) {
    // A fault while writing: this step is lost, the watcher goes on.
    ExitThread(1);
  }
  if (s.taken.exchange(true)) {
    // A fault in the dying thread's own reporting ends the process with the
    // first code; another thread's crash waits for the first report.
    if (s.thread == me) TerminateProcess(GetCurrentProcess(), s.code);
    for (;;) Sleep(INFINITE);
  }
  s.pointers = pointers;
  s.code = pointers->ExceptionRecord->ExceptionCode;
  s.thread = me;
  if (reason != nullptr) {
    Text t{s.reason, sizeof s.reason - 1};
    t << reason;
  }
  WriteReport();
  TerminateProcess(GetCurrentProcess(), s.code);
  for (;;) Sleep(INFINITE);
}

// A death that is no structured exception gets a record made here.
[[noreturn]] void ReportHere(DWORD code, const char* reason) {
  CONTEXT context{};
  RtlCaptureContext(&context);
  EXCEPTION_RECORD record{};
  record.ExceptionCode = code;
  record.ExceptionAddress = reinterpret_cast<void*>(InstructionPointer(context));
  EXCEPTION_POINTERS pointers{&record, &context};
  ReportAndEnd(&pointers, reason);
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* pointers) { ReportAndEnd(pointers, nullptr); }

void OnTerminate() {
  char reason[400] = "std::terminate with no exception in flight (a pure virtual call?)";
  if (const std::exception_ptr e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      std::snprintf(reason, sizeof reason, "std::terminate: uncaught exception: %s", x.what());
    } catch (...) {
      std::snprintf(reason, sizeof reason, "std::terminate: uncaught exception of unknown type");
    }
  }
  ReportHere(kFatalExit, reason);
}

void OnAbortSignal(int) { ReportHere(kFatalExit, "abort"); }

void __cdecl OnPureCall() { ReportHere(kFatalExit, "pure virtual call"); }

void __cdecl OnInvalidParameter(const wchar_t* expression, const wchar_t* function,
                                const wchar_t* file, unsigned line, std::uintptr_t) {
  char reason[400];
  // Release runtimes pass no details.
  std::snprintf(reason, sizeof reason, "C runtime invalid parameter: %s in %s (%s:%u)",
                expression != nullptr ? win32::Narrow(expression).c_str() : "?",
                function != nullptr ? win32::Narrow(function).c_str() : "?",
                file != nullptr ? win32::Narrow(file).c_str() : "?", line);
  ReportHere(kInvalidParameter, reason);
}

}  // namespace

void InstallCrashHandlers(const std::wstring& folder) {
  State& s = S();
  s.executable = ModuleFileName(nullptr);
  s.folder = folder.empty() ? FolderOf(s.executable) : folder;
  if (!s.folder.empty() && s.folder.back() != L'\\') s.folder += L'\\';
  s.mainThread = GetCurrentThreadId();
  LoadDbgHelp(&s.dbg);
  if (const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll")) Load(ntdll, "NtCreateFile", &s.ntCreateFile);
  if (const HMODULE kernel = GetModuleHandleW(L"kernel32.dll")) {
    Load(kernel, "K32GetMappedFileNameW", &s.mappedFileName);
  }
  s.bases[0] = OpenFolder(s.folder);
  s.bases[1] = OpenFolder(TempFolder());
  const std::string executable = win32::Narrow(s.executable);
  std::snprintf(s.executableText, sizeof s.executableText, "%s", executable.c_str());
  s.finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // The handles stay open: the watcher waits on the threads themselves.
  for (int i = 0; i < kWorkers; ++i) {
    Worker& w = s.workers[i];
    w.go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    w.thread = CreateThread(nullptr, 256 * 1024, WorkerMain,
                            reinterpret_cast<void*>(static_cast<std::intptr_t>(i)),
                            STACK_SIZE_PARAM_IS_A_RESERVATION, &w.id);
  }

  // Room for the handler when this thread's own stack has run out.
  ULONG guarantee = 64 * 1024;
  SetThreadStackGuarantee(&guarantee);
  SetUnhandledExceptionFilter(OnUnhandledException);
  std::set_terminate(OnTerminate);
  std::signal(SIGABRT, OnAbortSignal);
  // The C runtime library's own: the static library's functions of these
  // names only keep the handler to themselves.
  _set_purecall_handler(OnPureCall);
  _set_invalid_parameter_handler(OnInvalidParameter);
  if (const HMODULE crt = GetModuleHandleW(L"msvcrt.dll")) {
    using SetPureCall = void*(__cdecl*)(void (*)());
    using SetInvalidParameter = void*(__cdecl*)(decltype(&OnInvalidParameter));
    if (const auto set = reinterpret_cast<SetPureCall>(
            reinterpret_cast<void*>(GetProcAddress(crt, "_set_purecall_handler")))) {
      set(OnPureCall);
    }
    if (const auto set = reinterpret_cast<SetInvalidParameter>(
            reinterpret_cast<void*>(GetProcAddress(crt, "_set_invalid_parameter_handler")))) {
      set(OnInvalidParameter);
    }
  }
}

void NoteBoardTextForCrash(const std::string& boardText) {
  char* board = S().board;
  const std::size_t n = std::min<std::size_t>(boardText.size(), kBoardTextLength);
  std::memcpy(board, boardText.data(), n);
  board[n] = '\0';
}

std::string TakeNewCrashFolder(const std::wstring& folder) {
  std::wstring base = folder.empty() ? FolderOf(ModuleFileName(nullptr)) : folder;
  if (!base.empty() && base.back() != L'\\') base += L'\\';
  const std::wstring temp = TempFolder();

  // The last start is the time of the marker file, beside the program or,
  // where that folder cannot be written, in the temporary folder.
  ULONGLONG lastStart = 0;
  for (const std::wstring& b : {base, temp}) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (b.empty() ||
        !GetFileAttributesExW((b + kStartMarker).c_str(), GetFileExInfoStandard, &data)) {
      continue;
    }
    lastStart =
        std::max(lastStart, (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                                data.ftLastWriteTime.dwLowDateTime);
  }

  std::string newest;
  ULONGLONG newestTime = 0;
  for (const std::wstring& b : {base, temp}) {
    if (b.empty()) continue;
    WIN32_FIND_DATAW found{};
    const HANDLE find = FindFirstFileW((b + L"Crash-*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) continue;
    do {
      const std::string name = win32::Narrow(found.cFileName);
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 || !IsCrashFolderName(name)) {
        continue;
      }
      const auto stamp = [](const FILETIME& t) {
        return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
      };
      const ULONGLONG t = std::max(stamp(found.ftCreationTime), stamp(found.ftLastWriteTime));
      if (t > lastStart && t > newestTime) {
        newestTime = t;
        newest = name;
      }
    } while (FindNextFileW(find, &found));
    FindClose(find);
  }

  SYSTEMTIME now{};
  GetLocalTime(&now);
  char text[64];
  std::snprintf(text, sizeof text, "started %04d-%02d-%02d %02d:%02d:%02d\r\n", now.wYear,
                now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
  for (const std::wstring& b : {base, temp}) {
    if (!b.empty() && WriteWholeFile(b + kStartMarker, text)) break;
  }
  return newest;
}
