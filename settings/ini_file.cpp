#include "settings/ini_file.h"

#include <algorithm>

namespace ini {
namespace {

constexpr std::size_t npos = std::string::npos;

// The service's blanks; CR and LF never reach here because they end lines.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1a' || c == '\r' || c == '\n';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Names and values are C strings inside the service.
std::string CutAtNul(std::string_view s) { return std::string(s.substr(0, s.find('\0'))); }

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return FoldCase(x) == FoldCase(y);
         });
}

// UTF-8 from UTF-16 code units; false when they are not whole UTF-16. A lone
// surrogate becomes U+FFFD and an odd last byte is dropped, so the keys after
// either still read.
bool Utf16ToUtf8(std::string_view bytes, bool bigEndian, std::string* out) {
  bool whole = bytes.size() % 2 == 0;
  const auto unit = [&](std::size_t i) {
    const auto hi = static_cast<unsigned char>(bytes[2 * i + (bigEndian ? 0 : 1)]);
    const auto lo = static_cast<unsigned char>(bytes[2 * i + (bigEndian ? 1 : 0)]);
    return static_cast<std::uint32_t>(hi << 8 | lo);
  };
  const std::size_t n = bytes.size() / 2;
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t c = unit(i);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && unit(i + 1) >= 0xDC00 &&
        unit(i + 1) <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (unit(++i) - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
      whole = false;
    }
    if (c < 0x80) {
      *out += static_cast<char>(c);
    } else if (c < 0x800) {
      *out += static_cast<char>(0xC0 | c >> 6);
      *out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      *out += static_cast<char>(0xE0 | c >> 12);
      *out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      *out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *out += static_cast<char>(0xF0 | c >> 18);
      *out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      *out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      *out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return whole;
}

// UTF-16 code units from UTF-8, or false for anything that is not UTF-8.
bool Utf8ToUtf16(std::string_view text, bool bigEndian, std::string* out) {
  const auto put = [&](std::uint32_t u) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    *out += bigEndian ? hi : lo;
    *out += bigEndian ? lo : hi;
  };
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    std::uint32_t c = b;
    if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      c = b & 0x07u;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      c = b & 0x0Fu;
    } else if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
      c = b & 0x1Fu;
    } else if (b >= 0x80) {
      return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto t = static_cast<unsigned char>(text[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      c = c << 6 | (t & 0x3Fu);
    }
    // Overlong forms, surrogates and values past Unicode are no UTF-8.
    if ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
        (c >= 0xD800 && c <= 0xDFFF)) {
      return false;
    }
    if (c >= 0x10000) {
      put(0xD800 + ((c - 0x10000) >> 10));
      put(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      put(c);
    }
    i += length;
  }
  return true;
}

}  // namespace

bool IsUtf8(std::string_view text) {
  std::string ignored;
  return Utf8ToUtf16(text, false, &ignored);
}

std::string CopyValue(std::string_view value, std::size_t buffer_size) {
  if (buffer_size == 0) return {};
  bool quoted = false;
  if (value.size() > 1 && (value.front() == '\'' || value.front() == '"') &&
      value.back() == value.front()) {
    quoted = true;
    value.remove_prefix(1);  // the closing quote goes below
  }
  std::string out(value.substr(0, buffer_size - 1));
  if (quoted && buffer_size >= value.size() && !out.empty()) out.pop_back();
  return out;
}

std::int32_t ParseProfileInt(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::uint32_t base = 10;
  if (i + 1 < text.size() && text[i] == '0') {
    switch (text[i + 1]) {
      case 'b':
        base = 2;
        break;
      case 'o':
        base = 8;
        break;
      case 'x':
        base = 16;
        break;
      default:
        break;
    }
    if (base != 10) i += 2;
  }
  std::uint32_t total = 0;  // unsigned: wraps like the service, never UB
  for (; i < text.size(); ++i) {
    const char c = text[i];
    std::uint32_t digit = 99;
    if (c >= '0' && c <= '9') digit = static_cast<std::uint32_t>(c - '0');
    if (c >= 'a' && c <= 'z') digit = static_cast<std::uint32_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'Z') digit = static_cast<std::uint32_t>(c - 'A' + 10);
    if (digit >= base) break;
    total = total * base + digit;
  }
  if (negative) total = 0u - total;
  return static_cast<std::int32_t>(total);  // modular since C++20
}

Document Document::Parse(std::string text) {
  Document doc;
  std::string_view rest(text);
  std::string utf8;
  if (rest.size() >= 2 &&
      ((rest[0] == '\xff' && rest[1] == '\xfe') || (rest[0] == '\xfe' && rest[1] == '\xff'))) {
    // The service reads UTF-16 with its byte-order mark, and writes back in it.
    doc.encoding_ = rest[0] == '\xff' ? Encoding::kUtf16Le : Encoding::kUtf16Be;
    doc.prefix_ = std::string(rest.substr(0, 2));
    // A file that is not whole UTF-16 is read as far as it can be, and never
    // written back.
    if (!Utf16ToUtf8(rest.substr(2), doc.encoding_ == Encoding::kUtf16Be, &utf8)) {
      doc.supported_ = false;
    }
    rest = utf8;
  } else if (rest.substr(0, 3) == "\xef\xbb\xbf") {
    doc.prefix_ = "\xef\xbb\xbf";
    rest.remove_prefix(3);
  }
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find_first_of("\r\n"), rest.size());
    std::size_t next = end;
    if (end < rest.size())
      next += (rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n') ? 2 : 1;
    doc.lines_.push_back(
        Classify(std::string(rest.substr(0, end)), std::string(rest.substr(end, next - end))));
    rest.remove_prefix(next);
  }
  return doc;
}

Document::Line Document::Classify(std::string content, std::string terminator) {
  Line line;
  line.content = std::move(content);
  line.terminator = std::move(terminator);
  const std::string_view text = Trim(line.content);
  if (text.empty()) return line;
  if (text.front() == '[') {
    const std::size_t close = text.rfind(']');
    if (close != npos) {
      line.kind = Kind::kSection;
      line.name = CutAtNul(Trim(text.substr(1, close - 1)));
    }
    return line;
  }
  line.kind = Kind::kKey;
  const std::size_t eq = text.find('=');
  line.name = CutAtNul(Trim(text.substr(0, eq)));
  if (eq != npos) {
    line.has_value = true;
    const std::string_view raw = text.substr(eq + 1);
    const std::string_view value = Trim(raw);
    line.value = CutAtNul(value);
    // Where the value starts in the untrimmed line, so a rewrite keeps
    // everything up to and including the "=" exactly as it was.
    line.value_begin = static_cast<std::size_t>(raw.data() - line.content.data());
  }
  return line;
}

std::size_t Document::FindSection(std::string_view section) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind == Kind::kSection && SameName(lines_[i].name, section)) return i;
  }
  return npos;
}

std::size_t Document::FindKey(std::size_t section_line, std::string_view key) const {
  for (std::size_t i = section_line + 1; i < lines_.size(); ++i) {
    if (lines_[i].kind == Kind::kSection) break;
    if (lines_[i].kind == Kind::kKey && SameName(lines_[i].name, key)) return i;
  }
  return npos;
}

std::optional<std::string> Document::Find(std::string_view section, std::string_view key) const {
  section = Trim(section);
  key = Trim(key);
  if (section.empty() || key.empty()) return std::nullopt;
  const std::size_t s = FindSection(section);
  if (s == npos) return std::nullopt;
  const std::size_t k = FindKey(s, key);
  if (k == npos || !lines_[k].has_value) return std::nullopt;
  return lines_[k].value;
}

std::string Document::GetString(std::string_view section, std::string_view key,
                                std::string_view fallback) const {
  if (auto value = Find(section, key)) return CopyValue(*value, kStringBuffer);
  // The service drops trailing spaces of the default.
  while (!fallback.empty() && fallback.back() == ' ') fallback.remove_suffix(1);
  return std::string(fallback.substr(0, kStringBuffer - 1));
}

std::int32_t Document::GetInt(std::string_view section, std::string_view key,
                              std::int32_t fallback) const {
  auto value = Find(section, key);
  if (!value) return fallback;
  const std::string text = CopyValue(*value, kIntBuffer);
  // An empty value counts as missing, not as 0.
  return text.empty() ? fallback : ParseProfileInt(text);
}

std::string Document::LineBreak() const {
  for (const Line& line : lines_) {
    if (!line.terminator.empty()) return line.terminator;
  }
  return "\r\n";
}

bool Document::Set(std::string_view section, std::string_view key, std::string_view value) {
  section = Trim(section);
  key = Trim(key);
  const auto breaks_lines = [](std::string_view s) {
    return s.find_first_of(std::string_view("\r\n\0", 3)) != npos;
  };
  const auto not_encodable = [this](std::string_view s) {
    return encoding_ != Encoding::kBytes && !IsUtf8(s);
  };
  if (!supported_ || not_encodable(section) || not_encodable(key) || not_encodable(value) ||
      section.empty() || key.empty() || breaks_lines(section) || breaks_lines(key) ||
      breaks_lines(value) || section.find(']') != npos || key.find('=') != npos ||
      key.front() == '[') {
    return false;
  }
  const std::string eol = LineBreak();
  // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) on
  // literal + string.
  std::string pair(key);
  pair += '=';
  pair.append(value);

  std::size_t s = FindSection(section);
  if (s == npos) {
    if (!lines_.empty() && lines_.back().terminator.empty()) lines_.back().terminator = eol;
    std::string header(1, '[');
    header.append(section);
    header += ']';
    lines_.push_back(Classify(std::move(header), eol));
    lines_.push_back(Classify(pair, eol));
    return true;
  }
  const std::size_t k = FindKey(s, key);
  if (k != npos) {
    Line& line = lines_[k];
    std::string content = line.has_value ? line.content.substr(0, line.value_begin)
                                         : std::string(Trim(line.content)) + '=';
    content.append(value);
    lines_[k] = Classify(std::move(content), line.terminator);
    return true;
  }
  // After the section's last non-blank line, so blank lines that separate it
  // from the next section stay where they are.
  std::size_t last = s;
  for (std::size_t i = s + 1; i < lines_.size() && lines_[i].kind != Kind::kSection; ++i) {
    if (!Trim(lines_[i].content).empty()) last = i;
  }
  if (lines_[last].terminator.empty()) lines_[last].terminator = eol;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(last + 1), Classify(pair, eol));
  return true;
}

std::string Document::Text() const {
  std::string body;
  for (const Line& line : lines_) body += line.content + line.terminator;
  if (encoding_ == Encoding::kBytes) return prefix_ + body;
  std::string out = prefix_;
  // Set lets nothing in that is not UTF-8, so this cannot fail.
  Utf8ToUtf16(body, encoding_ == Encoding::kUtf16Be, &out);
  return out;
}

}  // namespace ini
