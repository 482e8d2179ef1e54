// Each way of dying, in a probe process of its own, leaves crash.txt and
// crash.dmp in a Crash-YYYYMMDD-HHMMSS folder; the folder's parent has a name
// outside ASCII, as users' folders do.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/crash_report.h"
#include "app/win32/crash_handler.h"
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_text.h"
#include "tests/win32_support/win32_support.h"

namespace {

std::wstring FreshFolderPath(const std::wstring& leaf) {
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH, temp);
  return std::wstring(temp) + leaf + L"\\";
}

std::wstring FreshFolder(const std::wstring& leaf) {
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + leaf + L"\\";
  // Leftovers of an earlier run go first.
  WIN32_FIND_DATAW found{};
  const HANDLE find = FindFirstFileW((folder + L"*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring sub = folder + name + L"\\";
      DeleteFileW((sub + L"crash.txt").c_str());
      DeleteFileW((sub + L"crash.dmp").c_str());
      RemoveDirectoryW(sub.c_str());
      DeleteFileW((folder + name).c_str());
    } while (FindNextFileW(find, &found));
    FindClose(find);
  }
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

std::vector<std::wstring> CrashFolders(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found{};
  const HANDLE find = FindFirstFileW((folder + L"Crash-*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if (IsCrashFolderName(win32::Narrow(found.cFileName))) names.push_back(found.cFileName);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return names;
}

std::string ReadAll(const std::wstring& path) {
  const HANDLE file =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string data(1 << 20, '\0');
  DWORD n = 0;
  ReadFile(file, data.data(), static_cast<DWORD>(data.size()), &n, nullptr);
  CloseHandle(file);
  data.resize(n);
  return data;
}

struct Death {
  const wchar_t* how;
  std::uint32_t code;
  const char* reason;  // a part of the Reason line
  bool mainThread;
  // What a report written around a broken part still holds: the dump and
  // the activity lines may be missing.
  bool whole = true;
  const char* activity = nullptr;  // instead of the 200 lines
};

std::wstring FolderFor(const Death& d) {
  return std::wstring(L"mimbo-crash-Zo\u00EB-\u6771\u4EAC-") + d.how;
}

const Death kDeaths[] = {
    {L"access", 0xC0000005u, "access violation writing 0x", true},
    {L"thread", 0xC0000005u, "access violation writing 0x", false},
    {L"terminate", 0x40000015u, "uncaught exception: probe exception", true},
    {L"abort", 0x40000015u, "Reason: abort", true},
    // This compiler's pure slot leads to address 0.
    {L"purecall", 0xC0000005u, "access violation executing 0x0000000000000000", true},
    {L"stack", 0xC00000FDu, "stack overflow", true},
    // The heap's lock held by the dying thread: the debugging library blocks
    // on it, so there is no dump, and the text has the faulting frame only.
    {L"heaplock", 0xC0000005u, "access violation writing 0x", true, false},
    // The writer's read of the activity lines faults; the rest still comes.
    {L"writerfault", 0xC000001Du, "illegal instruction", true, true,
     "Last activity: could not be read\r\n"},
    // The writer threads gone before the crash: the dying thread writes the
    // text itself.
    {L"nowriter", 0xC0000005u, "access violation writing 0x", true, false},
};
// Not here: the C runtime's invalid-parameter handler. Wine's msvcrt.dll
// calls no handler and ends nothing (strcpy_s only returns EINVAL), so there
// is no death to show; the handler is installed for runtimes that call it.

class CrashHandler : public testing::TestWithParam<Death> {
 protected:
  // All the probes at once: writing a dump takes Wine many seconds.
  static void SetUpTestSuite() {
    win32_test::Process probes[std::size(kDeaths)];
    std::size_t i = 0;
    for (const Death& d : kDeaths) {
      const std::wstring folder = FreshFolder(FolderFor(d));
      // A start of the program there, before the crash (the temporary
      // folder is searched too and may hold an older report).
      TakeNewCrashFolder(folder);
      GetSystemTimeAsFileTime(&started_[i]);
      // The folder without its last backslash, which would escape the quote.
      probes[i++].Start(L"\"" + win32_test::ExeFolder() + L"crash_probe.exe\" " + d.how + L" \"" +
                        folder.substr(0, folder.size() - 1) + L"\"");
    }
    // STILL_ACTIVE for a probe that did not start or had to be ended.
    for (std::size_t j = 0; j < std::size(kDeaths); ++j) {
      exitCodes_[j] = probes[j].WaitForExit(180000);
    }
  }
  static inline DWORD exitCodes_[std::size(kDeaths)] = {};
  static inline FILETIME started_[std::size(kDeaths)] = {};
};

TEST_P(CrashHandler, LeavesTheDumpAndTheTextWithTheCodeAndTheLastActivity) {
  const Death& d = GetParam();
  const std::wstring folder = FreshFolderPath(FolderFor(d));
  std::size_t index = 0;
  while (std::wstring(kDeaths[index].how) != d.how) ++index;
  EXPECT_EQ(exitCodes_[index], d.code);

  const std::vector<std::wstring> crashes = CrashFolders(folder);
  ASSERT_EQ(crashes.size(), 1u);
  const std::wstring crash = folder + crashes[0] + L"\\";
  const std::string text = ReadAll(crash + L"crash.txt");
  // Made within 15 s of the probe's start (Wine gives a file's last write as
  // the time it was made, later than its first lines: a bound all the same).
  WIN32_FILE_ATTRIBUTE_DATA data{};
  ASSERT_TRUE(GetFileAttributesExW((crash + L"crash.txt").c_str(), GetFileExInfoStandard, &data));
  const auto ticks = [](const FILETIME& t) {
    return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  std::printf("crash: %ls: crash.txt %llu ms after the start\n", d.how,
              (ticks(data.ftCreationTime) - ticks(started_[index])) / 10000);
  EXPECT_LE(ticks(data.ftCreationTime) - ticks(started_[index]), 15ull * 10000000ull)
      << "crash.txt made " << (ticks(data.ftCreationTime) - ticks(started_[index])) / 10000
      << " ms after the probe started";
  char codeLine[40];
  std::snprintf(codeLine, sizeof codeLine, "\r\nException: 0x%08X at 0x", d.code);
  EXPECT_NE(text.find(codeLine), std::string::npos) << text;
  EXPECT_NE(text.find(d.reason), std::string::npos) << text;
  EXPECT_NE(text.find(d.mainThread ? "(main thread)" : "(not the main thread)"), std::string::npos)
      << text;
  EXPECT_NE(text.find("Program: "), std::string::npos);
  EXPECT_NE(text.find("crash_probe.exe"), std::string::npos);
  EXPECT_NE(text.find("\r\nStack:\r\n  0x"), std::string::npos) << text;
  EXPECT_NE(text.find("Last board text: " + std::string(100, '1') + std::string(14, '.') + "\r\n"),
            std::string::npos);
  if (d.activity != nullptr) {
    EXPECT_NE(text.find(d.activity), std::string::npos) << text;
  } else {
    // The last 200 lines of the 250 written, in order.
    EXPECT_NE(text.find("(200 lines, oldest first)"), std::string::npos) << text;
    EXPECT_NE(text.find(" probe line 50\r\n"), std::string::npos);
    EXPECT_NE(text.find(" probe line 249\r\n"), std::string::npos);
    EXPECT_EQ(text.find(" probe line 49\r\n"), std::string::npos);
  }

  if (d.whole) {
    const std::string dump = ReadAll(crash + L"crash.dmp");
    ASSERT_GE(dump.size(), 4u);
    EXPECT_EQ(dump.substr(0, 4), "MDMP");
  }

  // The next start there names the report, once.
  EXPECT_EQ(TakeNewCrashFolder(folder), win32::Narrow(crashes[0]));
  EXPECT_EQ(TakeNewCrashFolder(folder), "");
}

INSTANTIATE_TEST_SUITE_P(EveryWay, CrashHandler, testing::ValuesIn(kDeaths),
                         [](const testing::TestParamInfo<Death>& info) {
                           return win32::Narrow(info.param.how);
                         });

}  // namespace
