#include "game/web/page_query.h"

#include <charconv>
#include <vector>

namespace quarro {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// %XX and + as a browser encodes a form value; a broken escape stays as it is.
std::string Decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
               HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

bool ParsePageQuery(std::string_view query, GameArgs* out, std::string* error, long long* at) {
  if (!query.empty() && query.front() == '?') query.remove_prefix(1);
  long long held = -1;
  std::vector<std::string> args;
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    const std::size_t eq = pair.find('=');
    const std::string name = Decode(pair.substr(0, eq));
    const std::string value = eq == std::string_view::npos ? "" : Decode(pair.substr(eq + 1));
    if (name == "seed" || name == "screen" || name == "anim") {
      args.push_back("--" + name);
      args.push_back(value);
    } else if (name == "at") {
      const char* end = value.data() + value.size();
      const auto [ptr, ec] = std::from_chars(value.data(), end, held);
      if (value.empty() || ec != std::errc() || ptr != end || held < 0) {
        *error = "bad address: at must be milliseconds, not '" + value + "'";
        return false;
      }
    } else if (name == "short") {
      if (value == "1") {
        args.push_back("--short");
      } else if (value != "0") {
        *error = "bad address: short must be 0 or 1, not '" + value + "'";
        return false;
      }
    }
  }
  if (ParseGameArgs(args, out, error)) {
    if (at != nullptr) *at = held;
    return true;
  }
  // The address names its parameters without the command line's dashes.
  if (const std::size_t at = error->rfind(" for --"); at != std::string::npos) {
    error->erase(at + 5, 2);
  }
  *error = "bad address: " + *error;
  return false;
}

}  // namespace quarro
