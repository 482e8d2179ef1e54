// What the program leaves behind when it dies: a folder named after the
// moment, beside the program, with a minidump and a text a user can read and
// send. The names and the exception line are read by people and tools alike,
// so they do not change.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* kCrashDumpFile = "crash.dmp";
inline constexpr const char* kCrashTextFile = "crash.txt";
inline constexpr const char* kProgramNameAndVersion = "Quarro Mimbo 4.3";

// "Crash-YYYYMMDD-HHMMSS" for a local time.
std::string CrashFolderName(int year, int month, int day, int hour, int minute, int second);
bool IsCrashFolderName(std::string_view name);

// "Exception: 0xC0000005 at 0x00007FF612340000".
std::string CrashCodeLine(std::uint32_t code, std::uint64_t address);
// The usual name of a structured exception code, or "".
std::string CrashCodeName(std::uint32_t code);

// What pane 0 says at the next start.
std::string CrashNotice(const std::string& folderName);

struct CrashFacts {
  std::string executable;
  std::string time;  // "YYYY-MM-DD HH:MM:SS", local
  std::uint32_t code = 0;
  std::uint64_t address = 0;
  std::string reason;  // how it died, when more than the code says
  std::string module;  // "name+0xOFFSET" of the faulting address, or ""
  std::uint32_t thread = 0;
  bool mainThread = false;
  std::vector<std::string> stack;  // one frame a line, innermost first
  int screenState = 0;
  std::string boardText;
  std::vector<std::string> activity;  // the last activity lines, oldest first
};

// The whole of crash.txt, CRLF line ends.
std::string CrashReportText(const CrashFacts& facts);

// The same facts for a process that is dying: views of buffers made at
// start-up, so that writing the report needs no heap (the crashed thread may
// hold its lock). Lists are lines each ending in '\n'.
struct CrashRecord {
  std::string_view executable;
  std::string_view time;
  std::uint32_t code = 0;
  std::uint64_t address = 0;
  std::string_view reason;
  std::string_view module;
  std::uint32_t thread = 0;
  bool mainThread = false;
  // Only the lines above: what is written first, before anything that could
  // hang or fault.
  bool headerOnly = false;
  std::string_view stack;
  int screenState = 0;
  std::string_view boardText;
  bool activityRead = true;  // false: reading the lines failed
  std::string_view activity;
};

// crash.txt into out[0, capacity), cut short when it does not fit; returns
// the length. Allocates nothing.
std::size_t FormatCrashReport(const CrashRecord& record, char* out, std::size_t capacity);
