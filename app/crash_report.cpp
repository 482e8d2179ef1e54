/*
 * Formats crash reports through one writer with two entrances. FormatCrashReport fills a caller's
 * buffer from a CrashRecord of views without touching the heap; CrashReportText joins the lists of
 * a CrashFacts, points a CrashRecord at them and runs the same formatter over a string sized
 * beforehand. Folder names are made by CrashFolderName and recognised by IsCrashFolderName, so the
 * two patterns must change together.
 */
#include "app/crash_report.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cinttypes>
#include <cstdio>

std::string CrashFolderName(int year, int month, int day, int hour, int minute, int second) {
  char name[64];
  std::snprintf(name, sizeof name, "Crash-%04d%02d%02d-%02d%02d%02d", year, month, day, hour,
                minute, second);
  return name;
}

bool IsCrashFolderName(std::string_view name) {
  // A 'd' stands for any digit and the rest must match exactly, which works because "Crash-" has
  // no 'd' of its own. The date is not checked for sense: "Crash-99999999-999999" passes.
  constexpr std::string_view kPattern = "Crash-dddddddd-dddddd";
  if (name.size() != kPattern.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    // The cast matters: isdigit is undefined for a negative char, which a non-ASCII name can hold.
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

namespace {

const char* CodeName(std::uint32_t code) {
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
    // An empty name means unknown; FormatCrashReport then leaves out the "Reason" line unless the
    // record brings its own reason.
    default:
      return "";
  }
}

// Text into a fixed buffer; what does not fit is dropped.
class Out {
 public:
  Out(char* data, std::size_t capacity) : data_(data), capacity_(capacity) {}
  Out& operator<<(std::string_view text) {
    // size_ never passes capacity_, so the subtraction cannot wrap. Once the buffer is full, n is
    // 0 and later writes do nothing. No '\0' is added; callers go by Size().
    const std::size_t n = std::min(text.size(), capacity_ - size_);
    if (n == 0) return *this;  // an empty view may have no data at all
    std::memcpy(data_ + size_, text.data(), n);
    size_ += n;
    return *this;
  }
  // Fills from the right, four bits at a time, padding with zeros: Hex(0x10, 8) gives 00000010.
  // digits must not exceed 16, the size of text.
  Out& Hex(std::uint64_t value, int digits) {
    char text[16];
    for (int i = digits - 1; i >= 0; --i, value >>= 4) text[i] = "0123456789ABCDEF"[value & 15];
    return *this << std::string_view(text, static_cast<std::size_t>(digits));
  }
  Out& Dec(std::uint64_t value) {
    char text[20];
    int i = 20;
    // The body runs at least once, so 0 prints as "0". Twenty digits are enough for the largest
    // 64-bit value.
    do {
      text[--i] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    return *this << std::string_view(text + i, static_cast<std::size_t>(20 - i));
  }
  // Each line of a '\n'-separated list, indented, CRLF ends.
  Out& List(std::string_view lines) {
    while (!lines.empty()) {
      const std::size_t end = lines.find('\n');
      *this << "  " << lines.substr(0, end) << "\r\n";
      // A last line without '\n' has been written whole by now. Going on would remove npos + 1,
      // which is 0 characters, and loop forever.
      if (end == std::string_view::npos) break;
      lines.remove_prefix(end + 1);
    }
    return *this;
  }
  std::size_t Size() const { return size_; }

 private:
  char* data_;
  std::size_t capacity_;
  std::size_t size_ = 0;
};

// Counts the lines List would write: "a\nb" and "a\nb\n" both give 2, an empty text 0.
std::size_t LineCount(std::string_view lines) {
  std::size_t n = static_cast<std::size_t>(std::count(lines.begin(), lines.end(), '\n'));
  if (!lines.empty() && lines.back() != '\n') ++n;
  return n;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

}  // namespace

std::string CrashCodeName(std::uint32_t code) { return CodeName(code); }

std::string CrashNotice(const std::string& folderName) {
  return "Crash report saved: " + folderName;
}

std::size_t FormatCrashReport(const CrashRecord& r, char* data, std::size_t capacity) {
  Out out(data, capacity);
  out << kProgramNameAndVersion << " crash report\r\n";
  out << "Program: " << r.executable << "\r\n";
  out << "Time: " << r.time << "\r\n";
  out << "Exception: 0x";
  out.Hex(r.code, 8) << " at 0x";
  out.Hex(r.address, 16) << "\r\n";
  const std::string_view name = CodeName(r.code);
  if (!name.empty() || !r.reason.empty()) {
    out << "Reason: " << (r.reason.empty() ? name : r.reason) << "\r\n";
  }
  out << "Module: " << (r.module.empty() ? std::string_view("unknown") : r.module) << "\r\n";
  out << "Thread: ";
  out.Dec(r.thread) << (r.mainThread ? " (main thread)" : " (not the main thread)") << "\r\n";
  // The short text is an exact prefix of the full one for the same record.
  if (r.headerOnly) return out.Size();
  out << "Stack:\r\n";
  if (r.stack.empty()) out << "  (none)\r\n";
  out.List(r.stack);
  out << "Screen state: ";
  if (r.screenState < 0) out << "-";
  // Widened to 64 bits before the sign is flipped, since negating the lowest int would overflow. A
  // state of -1 prints as "-" and then 1.
  out.Dec(static_cast<std::uint64_t>(r.screenState < 0 ? -std::int64_t{r.screenState}
                                                       : std::int64_t{r.screenState}))
      << "\r\n";
  out << "Last board text: " << r.boardText << "\r\n";
  if (!r.activityRead) {
    out << "Last activity: could not be read\r\n";
    return out.Size();
  }
  out << "Last activity (";
  out.Dec(LineCount(r.activity)) << " lines, oldest first):\r\n";
  out.List(r.activity);
  return out.Size();
}

std::string CrashReportText(const CrashFacts& f) {
  // The record only views these strings, so they must be named locals that live until
  // FormatCrashReport returns.
  const std::string stack = Joined(f.stack);
  const std::string activity = Joined(f.activity);
  CrashRecord r;
  r.executable = f.executable;
  r.time = f.time;
  r.code = f.code;
  r.address = f.address;
  r.reason = f.reason;
  r.module = f.module;
  r.thread = f.thread;
  r.mainThread = f.mainThread;
  r.stack = stack;
  r.screenState = f.screenState;
  r.boardText = f.boardText;
  r.activity = activity;
  // Room for the worst growth of a list line, which gains two spaces and a '\r': "0x10\n" is 5
  // characters, becomes 8, and gets 5 * 2 + 4 = 14. The 1024 is for labels, numbers and the fields
  // not counted here; the resize drops what is left over.
  std::string text(1024 + f.executable.size() + f.reason.size() + f.boardText.size() +
                       stack.size() * 2 + activity.size() * 2 + (f.stack.size() + f.activity.size()) * 4,
                   '\0');
  text.resize(FormatCrashReport(r, text.data(), text.size()));
  return text;
}
