#include "app/crash_report.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>

std::string CrashFolderName(int year, int month, int day, int hour, int minute, int second) {
  char name[64];
  std::snprintf(name, sizeof name, "Crash-%04d%02d%02d-%02d%02d%02d", year, month, day, hour,
                minute, second);
  return name;
}

bool IsCrashFolderName(std::string_view name) {
  constexpr std::string_view kPattern = "Crash-dddddddd-dddddd";
  if (name.size() != kPattern.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(name[i])) != 0;
    if (kPattern[i] == 'd' ? !digit : name[i] != kPattern[i]) return false;
  }
  return true;
}

std::string CrashCodeLine(std::uint32_t code, std::uint64_t address) {
  char line[64];
  std::snprintf(line, sizeof line, "Exception: 0x%08" PRIX32 " at 0x%016" PRIX64, code, address);
  return line;
}

std::string CrashCodeName(std::uint32_t code) {
  switch (code) {
    case 0xC0000005u:
      return "access violation";
    case 0xC00000FDu:
      return "stack overflow";
    case 0xC0000094u:
      return "integer division by zero";
    case 0xC000001Du:
      return "illegal instruction";
    case 0xC0000409u:
      return "fail fast";
    case 0xC000000Du:
      return "invalid parameter";
    case 0xC0000374u:
      return "heap corruption";
    case 0x80000003u:
      return "breakpoint";
    case 0x40000015u:
      return "fatal exit";
    case 0xE06D7363u:
      return "C++ exception";
    default:
      return {};
  }
}

std::string CrashNotice(const std::string& folderName) {
  return "Crash report saved: " + folderName;
}

std::string CrashReportText(const CrashFacts& f) {
  std::string out;
  const auto line = [&out](const std::string& text) { out += text + "\r\n"; };
  line(std::string(kProgramNameAndVersion) + " crash report");
  line("Program: " + f.executable);
  line("Time: " + f.time);
  line(CrashCodeLine(f.code, f.address));
  const std::string name = CrashCodeName(f.code);
  if (!name.empty() || !f.reason.empty()) {
    line("Reason: " + (f.reason.empty() ? name : f.reason));
  }
  line("Module: " + (f.module.empty() ? std::string("unknown") : f.module));
  line("Thread: " + std::to_string(f.thread) +
       (f.mainThread ? " (main thread)" : " (not the main thread)"));
  line("Stack:");
  if (f.stack.empty()) line("  (none)");
  for (const std::string& frame : f.stack) line("  " + frame);
  line("Screen state: " + std::to_string(f.screenState));
  line("Last board text: " + f.boardText);
  line("Last activity (" + std::to_string(f.activity.size()) + " lines, oldest first):");
  for (const std::string& a : f.activity) line("  " + a);
  return out;
}
