// An INI file read the way the Windows private-profile service reads it, and
// edited so that every line we do not own survives a save byte for byte.
//
// What the service does (observed under Wine, and checked by
// settings/win32/ini_compat_test.cpp against GetPrivateProfile*A):
// - Lines end at any CR or LF. Leading and trailing blanks (space, tab, VT, FF
//   and Ctrl-Z) are trimmed from lines, names and values.
// - "[name]" opens a section; the name runs to the line's last "]" and is
//   trimmed. A "[" line without "]" is neither a section nor a usable key.
// - Any other line is a key: the name before the first "=", the value after
//   it. A line without "=" is a key without a value: it reads as missing, but
//   it still hides a later line with the same name. ";" lines are keys whose
//   names start with ";", so they never match a real name.
// - Names compare without regard to ASCII case. Only the first section of a
//   name is searched, and in it the first key of a name wins.
// - A NUL byte ends a name or a value.
// - A value wrapped in matching single or double quotes loses them.
// - Numbers: see ParseProfileInt; an empty value reads as missing, not 0.
// - After a UTF-8 byte-order mark the service converts the text from UTF-8;
//   we skip the mark and take the bytes as they are, which reads the same
//   for the ASCII names and numbers that matter here.
// - A file with a UTF-16 byte-order mark (Notepad's "Unicode") is read as
//   UTF-16, and the service writes it back in UTF-16 with its mark: so do we.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ini {

// Room the service gives a value: GetPrivateProfileStringA's buffer in
// GetString, and the 30 characters GetPrivateProfileIntA reads into.
inline constexpr std::size_t kStringBuffer = 32767;
inline constexpr std::size_t kIntBuffer = 30;

// What the service copies into a buffer of `buffer_size` characters (at least
// 1): the quotes stripped, cut to buffer_size - 1. When a quoted value only
// just fits, the service drops one more character; we do the same.
std::string CopyValue(std::string_view value, std::size_t buffer_size);

// GetPrivateProfileIntA's reading of a value already cut to its buffer:
// leading control characters and spaces skipped, one optional sign, then
// decimal digits, or binary, octal or hexadecimal after a lower-case "0b",
// "0o" or "0x". Wraps modulo 2^32 like the service; never overflows.
std::int32_t ParseProfileInt(std::string_view text);

// Whether text is well-formed UTF-8.
bool IsUtf8(std::string_view text);

class Document {
 public:
  // Text is the file's bytes. Names and values come back as UTF-8 for a
  // UTF-16 file (little- or big-endian, by its mark), as they are otherwise.
  // A UTF-16 file that is not whole UTF-16 (an odd byte, a lone surrogate)
  // reads on (a lone surrogate as U+FFFD) and is not Supported: Set refuses
  // it, so a save never mangles it.
  static Document Parse(std::string text);

  // The value as the service stores it (trimmed, cut at NUL, quotes still
  // on); nullopt when the section or key is missing or the key has no "=".
  std::optional<std::string> Find(std::string_view section, std::string_view key) const;

  std::string GetString(std::string_view section, std::string_view key,
                        std::string_view fallback) const;
  std::int32_t GetInt(std::string_view section, std::string_view key, std::int32_t fallback) const;

  // Replaces the value of the key the readers would find, in place; otherwise
  // appends the key at the end of the section's first occurrence, or a new
  // section at the end of the file. False, and nothing changed, for names or
  // values that would break the line structure (line breaks, NUL, "]" in a
  // section name, "=" in a key name, empty names), text that is not UTF-8
  // for a UTF-16 file, or an unsupported file.
  bool Set(std::string_view section, std::string_view key, std::string_view value);

  // The file's bytes, in the encoding it was read in.
  std::string Text() const;
  // Text() gives back exactly the bytes parsed until the first Set.
  bool Supported() const { return supported_; }
  bool Utf16() const { return encoding_ != Encoding::kBytes; }

 private:
  enum class Kind { kOther, kSection, kKey };
  enum class Encoding { kBytes, kUtf16Le, kUtf16Be };
  struct Line {
    std::string content;     // without its line break
    std::string terminator;  // "\r\n", "\n", "\r" or "" at the end of the file
    Kind kind = Kind::kOther;
    std::string name;             // section or key name, trimmed and cut at NUL
    bool has_value = false;       // a key line with "="
    std::size_t value_begin = 0;  // offset in content where the value text starts
    std::string value;            // trimmed and cut at NUL
  };

  static Line Classify(std::string content, std::string terminator);
  // Index of the first section header named `section`, or npos.
  std::size_t FindSection(std::string_view section) const;
  // Index of the key the readers would use, or npos.
  std::size_t FindKey(std::size_t section_line, std::string_view key) const;
  std::string LineBreak() const;

  std::string prefix_;  // a byte-order mark, kept as it was
  Encoding encoding_ = Encoding::kBytes;
  std::vector<Line> lines_;
  bool supported_ = true;
};

}  // namespace ini
