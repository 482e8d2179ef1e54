#include "app/win32/crash_handler.h"

#include "platform/win32/win32_api.h"

// After <windows.h>.
#include <dbghelp.h>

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

struct Crash {
  EXCEPTION_POINTERS* pointers = nullptr;
  DWORD thread = 0;
  char reason[512] = {};
};

struct State {
  std::wstring folder;  // with a trailing backslash
  std::wstring executable;
  DWORD mainThread = 0;
  DWORD writerThread = 0;
  HANDLE request = nullptr;
  HANDLE done = nullptr;
  DbgHelp dbg;
  std::atomic<bool> taken{false};
  Crash crash;
  char board[kBoardTextLength + 1] = {};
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

DWORD64 InstructionPointer(const CONTEXT& c) {
#if defined(__x86_64__) || defined(_M_X64)
  return c.Rip;
#else
  return c.Eip;
#endif
}

// "QuarroMimbo.exe+0x1234" for an address inside a loaded module.
std::string ModuleAndOffset(DWORD64 address) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(address)), &module)) {
    return {};
  }
  const std::wstring path = ModuleFileName(module);
  const std::size_t slash = path.find_last_of(L"\\/");
  const std::string name =
      win32::Narrow(slash == std::wstring::npos ? path : path.substr(slash + 1));
  char offset[32];
  std::snprintf(offset, sizeof offset, "+0x%llX",
                static_cast<unsigned long long>(address - reinterpret_cast<DWORD64>(module)));
  return name + offset;
}

std::string FrameText(const DbgHelp& d, DWORD64 address) {
  char head[32];
  std::snprintf(head, sizeof head, "0x%016llX", static_cast<unsigned long long>(address));
  std::string text = head;
  const std::string module = ModuleAndOffset(address);
  if (!module.empty()) {
    text += ' ';
    text += module;
  }
  if (d.fromAddr != nullptr) {
    alignas(SYMBOL_INFO) char buffer[sizeof(SYMBOL_INFO) + 256] = {};
    auto* symbol = reinterpret_cast<SYMBOL_INFO*>(buffer);
    symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
    symbol->MaxNameLen = 255;
    DWORD64 displacement = 0;
    if (d.fromAddr(GetCurrentProcess(), address, &displacement, symbol)) {
      char disp[32];
      std::snprintf(disp, sizeof disp, "+0x%llX", static_cast<unsigned long long>(displacement));
      // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on
      // literal + string.
      text += ' ';
      text += symbol->Name;
      text += disp;
    }
  }
  return text;
}

std::vector<std::string> StackOf(const DbgHelp& d, const Crash& c, bool symbols) {
  std::vector<std::string> frames;
  CONTEXT context = *c.pointers->ContextRecord;
  if (!symbols || d.stackWalk == nullptr) {
    frames.push_back(FrameText(d, InstructionPointer(context)));
    return frames;
  }
  const HANDLE thread = OpenThread(THREAD_ALL_ACCESS, FALSE, c.thread);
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
  for (int i = 0; i < 64; ++i) {
    if (!d.stackWalk(machine, GetCurrentProcess(), thread, &frame, &context, nullptr,
                     d.functionTableAccess, d.moduleBase, nullptr) ||
        frame.AddrPC.Offset == 0) {
      break;
    }
    frames.push_back(FrameText(d, frame.AddrPC.Offset));
  }
  if (thread != nullptr) CloseHandle(thread);
  if (frames.empty()) frames.push_back(FrameText(d, InstructionPointer(context)));
  return frames;
}

bool WriteWholeFile(const std::wstring& path, const std::string& content) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok =
      WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
      written == content.size();
  CloseHandle(file);
  return ok;
}

// The report's folder, made under the first base that takes it and the text
// written into it; "" when neither does.
std::wstring WriteText(const std::wstring& name, const std::string& text) {
  for (const std::wstring& base : {S().folder, TempFolder()}) {
    if (base.empty()) continue;
    const std::wstring folder = base + name + L"\\";
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      continue;
    }
    if (WriteWholeFile(folder + win32::Widen(kCrashTextFile), text)) return folder;
    RemoveDirectoryW(folder.c_str());
  }
  return {};
}

void WriteDump(const std::wstring& folder, const Crash& c) {
  const DbgHelp& d = S().dbg;
  if (d.writeDump == nullptr) return;
  const std::wstring path = folder + win32::Widen(kCrashDumpFile);
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  MINIDUMP_EXCEPTION_INFORMATION exception{};
  exception.ThreadId = c.thread;
  exception.ExceptionPointers = c.pointers;
  exception.ClientPointers = FALSE;
  d.writeDump(GetCurrentProcess(), GetCurrentProcessId(), file,
              static_cast<MINIDUMP_TYPE>(MiniDumpNormal), &exception, nullptr, nullptr);
  CloseHandle(file);
}

void WriteReport(const Crash& c) {
  State& s = S();
  const DbgHelp& d = s.dbg;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  const std::string name =
      CrashFolderName(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
  char time[32];
  std::snprintf(time, sizeof time, "%04d-%02d-%02d %02d:%02d:%02d", now.wYear, now.wMonth, now.wDay,
                now.wHour, now.wMinute, now.wSecond);

  CrashFacts f;
  f.executable = win32::Narrow(s.executable);
  f.time = time;
  f.code = c.pointers->ExceptionRecord->ExceptionCode;
  f.address = reinterpret_cast<std::uintptr_t>(c.pointers->ExceptionRecord->ExceptionAddress);
  f.reason = c.reason;
  if (f.reason.empty() && f.code == 0xC0000005u &&
      c.pointers->ExceptionRecord->NumberParameters >= 2) {
    const ULONG_PTR* info = c.pointers->ExceptionRecord->ExceptionInformation;
    char text[96];
    std::snprintf(text, sizeof text, "access violation %s 0x%016llX",
                  info[0] == 0   ? "reading"
                  : info[0] == 8 ? "executing"
                                 : "writing",
                  static_cast<unsigned long long>(info[1]));
    f.reason = text;
  }
  f.module = ModuleAndOffset(f.address);
  f.thread = c.thread;
  f.mainThread = c.thread == s.mainThread;
  bool symbols = false;
  if (d.initialize != nullptr) {
    if (d.setOptions != nullptr) d.setOptions(SYMOPT_UNDNAME | SYMOPT_DEFERRED_LOADS);
    symbols = d.initialize(GetCurrentProcess(), nullptr, TRUE) != FALSE;
  }
  f.stack = StackOf(d, c, symbols);
  f.screenState = ScreenState;
  f.boardText.assign(s.board, strnlen(s.board, kBoardTextLength));
  f.activity = Activity().RecentLines();

  const std::wstring folder = WriteText(win32::Widen(name), CrashReportText(f));
  if (!folder.empty()) WriteDump(folder, c);
}

DWORD WINAPI WriterMain(void*) {
  State& s = S();
  WaitForSingleObject(s.request, INFINITE);
  WriteReport(s.crash);
  SetEvent(s.done);
  return 0;
}

// The dying thread only hands over: its stack may be all but gone and its
// state is not to be trusted, so the writer thread, waiting since start-up,
// does the work while this one waits.
[[noreturn]] void ReportAndEnd(EXCEPTION_POINTERS* pointers, const char* reason) {
  State& s = S();
  const DWORD code = pointers->ExceptionRecord->ExceptionCode;
  if (s.request != nullptr && GetCurrentThreadId() != s.writerThread) {
    if (s.taken.exchange(true)) {
      // Another thread is already reporting; it ends the process.
      for (;;) Sleep(INFINITE);
    }
    s.crash.pointers = pointers;
    s.crash.thread = GetCurrentThreadId();
    if (reason != nullptr) std::snprintf(s.crash.reason, sizeof s.crash.reason, "%s", reason);
    SetEvent(s.request);
    WaitForSingleObject(s.done, 120000);
  }
  TerminateProcess(GetCurrentProcess(), code);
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
  s.request = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  s.done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const HANDLE writer = CreateThread(nullptr, 256 * 1024, WriterMain, nullptr, 0, &s.writerThread);
  if (writer != nullptr) CloseHandle(writer);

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
