#include "settings/ini_file.h"

#include <gtest/gtest.h>

#include "settings/ini_read_cases.h"

namespace {

using ini::Document;

TEST(IniRead, ReadsLikeThePrivateProfileService) {
  for (const auto& c : ini_cases::ReadCases()) {
    SCOPED_TRACE(c.what);
    const Document doc = Document::Parse(c.file);
    EXPECT_EQ(doc.GetInt(c.section, c.key, ini_cases::kIntFallback), c.as_int);
    EXPECT_EQ(doc.GetString(c.section, c.key, ini_cases::kStringFallback), c.as_string);
  }
}

TEST(IniRead, LookupNamesAreTrimmedLikeFileNames) {
  const Document doc = Document::Parse("[S]\r\nk=1\r\n");
  EXPECT_EQ(doc.GetString(" s ", "\tK ", "DEF"), "1");
  EXPECT_EQ(doc.GetString("", "k", "DEF"), "DEF");
  EXPECT_EQ(doc.GetString("S", "", "DEF"), "DEF");
}

TEST(IniRead, FallbackLosesTrailingSpacesOnly) {
  const Document doc;
  EXPECT_EQ(doc.GetString("S", "k", "  a b  "), "  a b");
}

TEST(IniRead, LongValuesAreCutToTheServiceBuffer) {
  const std::string digits(40000, '7');
  const Document doc = Document::Parse("[S]\r\nk=" + digits + "\r\n");
  EXPECT_EQ(doc.GetString("S", "k", "DEF"), digits.substr(0, ini::kStringBuffer - 1));
  // 29 sevens wrap modulo 2^32 like the service's counter.
  std::uint32_t expected = 0;
  for (int i = 0; i < 29; ++i) expected = expected * 10 + 7;
  EXPECT_EQ(doc.GetInt("S", "k", 0), static_cast<std::int32_t>(expected));
}

TEST(IniRead, Utf16FilesAreNotUnderstoodAndNotTouched) {
  const std::string utf16 = ini_cases::Bytes(
      "\xff\xfe[\0S\0]\0\r\0\n\0k\0=\0"
      "1\0");
  Document doc = Document::Parse(utf16);
  EXPECT_FALSE(doc.Supported());
  EXPECT_EQ(doc.GetInt("S", "k", 77), 77);
  EXPECT_FALSE(doc.Set("S", "k", "2"));
}

struct SetCase {
  const char* what;
  std::string before;
  const char* section;
  const char* key;
  const char* value;
  std::string after;
};

TEST(IniWrite, ChangesOnlyTheLineItOwns) {
  const SetCase cases[] = {
      {"new file gets the section and the key", "", "S", "k", "9", "[S]\r\nk=9\r\n"},
      {"value replaced in place, text before = kept", "; top\r\n[S]\r\n  K = 1 ; c\r\nj=2\r\n", "S",
       "k", "9", "; top\r\n[S]\r\n  K =9\r\nj=2\r\n"},
      {"key without = gets one", "[S]\r\nk\r\nj=1\r\n", "S", "k", "9", "[S]\r\nk=9\r\nj=1\r\n"},
      {"first of two keys replaced", "[S]\r\nk=1\r\nk=2\r\n", "S", "k", "9",
       "[S]\r\nk=9\r\nk=2\r\n"},
      {"garbage after NUL belongs to the value", ini_cases::Bytes("[S]\r\nk=5\0 7\r\n"), "S", "k",
       "9", "[S]\r\nk=9\r\n"},
      {"new key after the section's last line, before blank lines",
       "[S]\r\nj=1\r\n; about S\r\n\r\n[T]\r\nx=1\r\n", "S", "k", "9",
       "[S]\r\nj=1\r\n; about S\r\nk=9\r\n\r\n[T]\r\nx=1\r\n"},
      {"new key in an empty section", "[S]\r\n[T]\r\n", "S", "k", "9", "[S]\r\nk=9\r\n[T]\r\n"},
      {"new key goes to the first of two sections", "[S]\r\nj=1\r\n[T]\r\n[s]\r\nk=3\r\n", "S", "k",
       "9", "[S]\r\nj=1\r\nk=9\r\n[T]\r\n[s]\r\nk=3\r\n"},
      {"missing section at the end, last line closed", "[T]\r\nx=1", "S", "k", "9",
       "[T]\r\nx=1\r\n[S]\r\nk=9\r\n"},
      {"new key after a last line without break", "[S]\r\nj=1", "S", "k", "9",
       "[S]\r\nj=1\r\nk=9\r\n"},
      {"LF file stays LF", "[T]\nx=1\n", "S", "k", "9", "[T]\nx=1\n[S]\nk=9\n"},
      {"byte-order mark kept", "\xef\xbb\xbf[S]\r\nk=1\r\n", "S", "k", "9",
       "\xef\xbb\xbf[S]\r\nk=9\r\n"},
      {"binary lines elsewhere kept", ini_cases::Bytes("\xff\x01\0junk\r\n[S]\r\nk=1\r\n"), "S",
       "k", "2", ini_cases::Bytes("\xff\x01\0junk\r\n[S]\r\nk=2\r\n")},
      {"empty value", "[S]\r\nk=1\r\n", "S", "k", "", "[S]\r\nk=\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Document doc = Document::Parse(c.before);
    ASSERT_TRUE(doc.Set(c.section, c.key, c.value));
    EXPECT_EQ(doc.Text(), c.after);
    // What was written is what the readers now find.
    EXPECT_EQ(Document::Parse(doc.Text()).GetString(c.section, c.key, "DEF"), c.value);
  }
}

TEST(IniWrite, RefusesWhatWouldBreakTheLineStructure) {
  const std::string before = "[S]\r\nk=1\r\n";
  const struct {
    const char* what;
    std::string section, key, value;
  } cases[] = {
      {"line break in a value would inject a section", "S", "k", "a\r\n[Q]\r\nq=1"},
      {"lone LF in a value", "S", "k", "a\nb"},
      {"lone CR in a value", "S", "k", "a\rb"},
      {"NUL in a value", "S", "k", std::string("a\0b", 3)},
      {"bracket in a section name", "S]x", "k", "1"},
      {"= in a key name", "S", "k=x", "1"},
      {"key name read as a section", "S", "[k]", "1"},
      {"empty section name", " ", "k", "1"},
      {"empty key name", "S", "", "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Document doc = Document::Parse(before);
    EXPECT_FALSE(doc.Set(c.section, c.key, c.value));
    EXPECT_EQ(doc.Text(), before);
  }
}

TEST(IniWrite, EveryReadCaseKeepsItsOtherKeysWhenOneIsSet) {
  for (const auto& c : ini_cases::ReadCases()) {
    SCOPED_TRACE(c.what);
    Document doc = Document::Parse(c.file);
    ASSERT_TRUE(doc.Set("SPEED", "ThinkSpeed:", "42"));
    const Document reread = Document::Parse(doc.Text());
    EXPECT_EQ(reread.GetInt("SPEED", "ThinkSpeed:", 0), 42);
    if (std::string(c.key) != "ThinkSpeed:") {
      EXPECT_EQ(reread.GetString(c.section, c.key, ini_cases::kStringFallback), c.as_string);
    }
  }
}

TEST(IniParseInt, HandlesSignsBasesAndWrapWithoutOverflow) {
  const struct {
    const char* text;
    std::int32_t expected;
  } cases[] = {
      {"", 0},     {"  \t 8", 8},      {"+", 0},
      {"-0", 0},   {"0xffffffff", -1}, {"0x7FFFFFFF", 2147483647},
      {"0xg", 0},  {"0O7", 0},         {"0B1", 0},
      {"00x5", 0}, {"+0b11", 3},       {"123456789012345678901234567890", 1312754386},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ini::ParseProfileInt(c.text), c.expected);
  }
}

}  // namespace
