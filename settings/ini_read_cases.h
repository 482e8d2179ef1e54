// Settings files that trip up simple readers, with what the private-profile
// service reads from them. Shared by the native tests and by the Windows test
// that checks every expectation against the service itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ini_cases {

struct ReadCase {
  const char* what;
  std::string file;
  const char* section;
  const char* key;
  std::int32_t as_int;    // GetInt with fallback 77
  const char* as_string;  // GetString with fallback "DEF"
};

inline constexpr std::int32_t kIntFallback = 77;
inline constexpr const char* kStringFallback = "DEF";

// A literal with its embedded NUL bytes (and without the final one).
template <std::size_t N>
std::string Bytes(const char (&text)[N]) {
  return std::string(text, N - 1);
}

inline const std::vector<ReadCase>& ReadCases() {
  static const std::vector<ReadCase> cases = {
      // Names and layout.
      {"plain", "[S]\r\nk=5\r\n", "S", "k", 5, "5"},
      {"names ignore case", "[speed]\r\nTHINKSPEED:=9\r\n", "SPEED", "ThinkSpeed:", 9, "9"},
      {"blanks around names and values", " \t[ S\t]  \r\n\t k \v=\f 12 \x1a\r\n", "S", "k", 12,
       "12"},
      {"inner blanks of a value stay", "[S]\r\nk=  a  b  \r\n", "S", "k", 0, "a  b"},
      {"key without its colon does not match", "[SPEED]\r\nThinkSpeed=5\r\n", "SPEED",
       "ThinkSpeed:", 77, "DEF"},
      {"missing section", "[T]\r\nk=5\r\n", "S", "k", 77, "DEF"},
      {"missing key", "[S]\r\nj=5\r\n", "S", "k", 77, "DEF"},
      {"empty file", "", "S", "k", 77, "DEF"},
      {"key before any section", "k=5\r\n[S]\r\nj=1\r\n", "S", "k", 77, "DEF"},
      {"LF line ends", "[S]\nk=5\n", "S", "k", 5, "5"},
      {"CR line ends", "[S]\rk=5\r", "S", "k", 5, "5"},
      {"CR inside a CRLF file ends a line", "[S]\rk=5\r\nj=1\r\n", "S", "k", 5, "5"},
      {"no line break at the end", "[S]\r\nk=5", "S", "k", 5, "5"},
      {"UTF-8 byte-order mark", "\xef\xbb\xbf[S]\r\nk=5\r\n", "S", "k", 5, "5"},
      {"text after the bracket", "[S] ; note\r\nk=5\r\n", "S", "k", 5, "5"},
      {"section name runs to the last bracket", "[S]]\r\nk=5\r\n", "S", "k", 77, "DEF"},
      {"unclosed bracket is no section", "[S]\r\n[T\r\nk=5\r\n", "S", "k", 5, "5"},
      {"text before the bracket is no section", "x[S]\r\nk=5\r\n", "S", "k", 77, "DEF"},
      {"empty section name", "[S]\r\n[]\r\nk=5\r\n", "S", "k", 77, "DEF"},
      {"first section wins", "[S]\r\nk=1\r\n[S]\r\nk=2\r\n", "S", "k", 1, "1"},
      {"later section of the same name is not searched", "[S]\r\nj=1\r\n[T]\r\n[s]\r\nk=3\r\n", "S",
       "k", 77, "DEF"},
      {"first key wins", "[S]\r\nk=1\r\nK=2\r\n", "S", "k", 1, "1"},
      {"key without = reads as missing and hides a later one", "[S]\r\nk\r\nk=5\r\n", "S", "k", 77,
       "DEF"},
      {"comment line", "[S]\r\n;k=1\r\nk=2\r\n", "S", "k", 2, "2"},
      {"comment line is a key named with its ;", "[S]\r\n;k=1\r\n", "S", ";k", 1, "1"},
      {"hash is no comment marker", "[S]\r\n#k=1\r\nk=2\r\n", "S", "#k", 1, "1"},
      {"no inline comments", "[S]\r\nk=7 ; seven\r\n", "S", "k", 7, "7 ; seven"},
      {"first = splits", "[S]\r\nk=a=b\r\n", "S", "k", 0, "a=b"},
      {"empty key name", "[S]\r\n=x\r\nk=1\r\n", "S", "k", 1, "1"},
      // Quotes.
      {"double quotes", "[S]\r\nk=\"abc\"\r\n", "S", "k", 0, "abc"},
      {"single quotes keep inner blanks", "[S]\r\nk= ' x ' \r\n", "S", "k", 0, " x "},
      {"quoted number", "[S]\r\nk='9'\r\n", "S", "k", 9, "9"},
      {"mismatched quotes stay", "[S]\r\nk='abc\"\r\n", "S", "k", 0, "'abc\""},
      {"lone quote stays", "[S]\r\nk=\"\r\n", "S", "k", 0, "\""},
      {"inner quote stays", "[S]\r\nk=\"a\"b\"\r\n", "S", "k", 0, "a\"b"},
      {"quote only at the end stays", "[S]\r\nk=a\"\r\n", "S", "k", 0, "a\""},
      {"empty quotes read as empty", "[S]\r\nk=''\r\n", "S", "k", 77, ""},
      {"control characters inside quotes before a number", "[S]\r\nk='\x01\x02 9'\r\n", "S", "k", 9,
       "\x01\x02 9"},
      // Integers.
      {"empty value gives the fallback number", "[S]\r\nk=\r\n", "S", "k", 77, ""},
      {"negative", "[S]\r\nk=-3\r\n", "S", "k", -3, "-3"},
      {"plus sign", "[S]\r\nk=+4\r\n", "S", "k", 4, "+4"},
      {"digits then text", "[S]\r\nk=12x\r\n", "S", "k", 12, "12x"},
      {"decimal point", "[S]\r\nk=3.9\r\n", "S", "k", 3, "3.9"},
      {"no digits", "[S]\r\nk=abc\r\n", "S", "k", 0, "abc"},
      {"sign then blank", "[S]\r\nk=- 5\r\n", "S", "k", 0, "- 5"},
      {"two signs", "[S]\r\nk=--5\r\n", "S", "k", 0, "--5"},
      {"leading zero is still decimal", "[S]\r\nk=010\r\n", "S", "k", 10, "010"},
      {"hexadecimal", "[S]\r\nk=0x1F\r\n", "S", "k", 31, "0x1F"},
      {"negative hexadecimal", "[S]\r\nk=-0x10\r\n", "S", "k", -16, "-0x10"},
      {"upper-case X is no prefix", "[S]\r\nk=0X1f\r\n", "S", "k", 0, "0X1f"},
      {"binary", "[S]\r\nk=0b101\r\n", "S", "k", 5, "0b101"},
      {"octal", "[S]\r\nk=0o17\r\n", "S", "k", 15, "0o17"},
      {"prefix without digits", "[S]\r\nk=0x\r\n", "S", "k", 0, "0x"},
      {"digit beyond the base", "[S]\r\nk=0b2\r\n", "S", "k", 0, "0b2"},
      {"largest int", "[S]\r\nk=2147483647\r\n", "S", "k", 2147483647, "2147483647"},
      {"smallest int", "[S]\r\nk=-2147483648\r\n", "S", "k", INT32_MIN, "-2147483648"},
      {"2^31 wraps to negative", "[S]\r\nk=2147483648\r\n", "S", "k", INT32_MIN, "2147483648"},
      {"2^32 - 1 wraps to -1", "[S]\r\nk=4294967295\r\n", "S", "k", -1, "4294967295"},
      {"2^32 + 5 wraps to 5", "[S]\r\nk=4294967301\r\n", "S", "k", 5, "4294967301"},
      {"below the smallest int wraps", "[S]\r\nk=-2147483649\r\n", "S", "k", 2147483647,
       "-2147483649"},
      {"hexadecimal beyond 32 bits wraps", "[S]\r\nk=0x100000005\r\n", "S", "k", 5, "0x100000005"},
      {"twenty nines wrap", "[S]\r\nk=99999999999999999999\r\n", "S", "k", 1661992959,
       "99999999999999999999"},
      {"only 29 characters are read as a number", "[S]\r\nk=0000000000000000000000000000123\r\n",
       "S", "k", 1, "0000000000000000000000000000123"},
      {"a quoted 29-digit number loses one more digit",
       "[S]\r\nk='12345678901234567890123456789'\r\n", "S", "k", -1103563954,
       "12345678901234567890123456789"},
      // Bytes that are not text.
      {"NUL ends a value", Bytes("[S]\r\nk=5\0 7\r\n"), "S", "k", 5, "5"},
      {"NUL ends a key name", Bytes("[S]\r\nk\0x=5\r\nk=6\r\n"), "S", "k", 5, "5"},
      {"NUL starts a key name", Bytes("[S]\r\n\0k=5\r\nk=6\r\n"), "S", "k", 6, "6"},
      {"NUL ends a section name", Bytes("[S\0]\r\nk=1\r\n"), "S", "k", 1, "1"},
      {"high bytes pass through", "[S]\r\nk=\xe9\xff\x81\r\n", "S", "k", 0, "\xe9\xff\x81"},
      {"no-break space is no blank",
       "[S]\r\nk=\xa0"
       "5\r\n",
       "S", "k", 0,
       "\xa0"
       "5"},
      {"Ctrl-Z is a blank", "\x1a[S]\r\nk=1\x1a\r\n", "S", "k", 1, "1"},
  };
  return cases;
}

}  // namespace ini_cases
