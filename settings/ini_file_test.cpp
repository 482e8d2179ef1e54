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

// UTF-16 code units of an ASCII or Latin-1 text, after the mark.
std::string Utf16(std::string_view latin1, bool bigEndian = false) {
  std::string out = bigEndian ? "\xfe\xff" : "\xff\xfe";
  for (const char c : latin1) {
    const char hi = '\0', lo = c;
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  }
  return out;
}

TEST(IniEncoding, Utf16FilesAreReadAndWrittenBackInUtf16) {
  for (const bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
    // "Zo\xeb" is Latin-1 here, one UTF-16 unit; it reads as UTF-8.
    Document doc = Document::Parse(Utf16("[SOUND]\r\nSoundFile:=C:\\Zo\xeb\\a.wav\r\n", bigEndian));
    EXPECT_TRUE(doc.Supported());
    EXPECT_TRUE(doc.Utf16());
    EXPECT_EQ(doc.GetString("SOUND", "SoundFile:", "-"), "C:\\Zo\xc3\xab\\a.wav");
    ASSERT_TRUE(doc.Set("SPEED", "ThinkSpeed:", "5"));
    ASSERT_TRUE(doc.Set("SOUND", "SoundFile:", "\xc3\xbc.wav"));
    EXPECT_EQ(doc.Text(),
              Utf16("[SOUND]\r\nSoundFile:=\xfc.wav\r\n[SPEED]\r\nThinkSpeed:=5\r\n", bigEndian));
    // Text that UTF-16 cannot hold is refused, not mangled.
    EXPECT_FALSE(doc.Set("SOUND", "SoundFile:", "\xfc.wav"));
  }
  // Beyond the basic plane: a surrogate pair both ways.
  const std::string pair =
      std::string("\xff\xfe[\0S\0]\0\n\0k\0=\0", 14) + std::string("\x3d\xd8\x00\xde", 4);
  Document doc = Document::Parse(pair);
  EXPECT_EQ(doc.GetString("S", "k", "-"), "\xf0\x9f\x98\x80");
  EXPECT_EQ(doc.Text(), pair);
}

TEST(IniEncoding, BrokenUtf16ReadsButIsNeverWritten) {
  // Units spelled as little-endian bytes; "?" marks where U+FFFD must stand.
  const std::string lowAlone("\x00\xdc", 2), highAlone("\x3d\xd8", 2);
  const struct {
    const char* what;
    std::string body;  // after the mark, little-endian
    const char* value;  // of S/name once read
  } cases[] = {
      {"an odd last byte", Utf16("[S]\r\nname=ab\r\nk=1\r\n").substr(2) + "\x41", "ab"},
      {"a lone low surrogate", Utf16("[S]\r\nname=a").substr(2) + lowAlone +
                                   Utf16("b\r\nk=1\r\n").substr(2), "a?b"},
      {"a high surrogate before a plain unit", Utf16("[S]\r\nname=a").substr(2) + highAlone +
                                                   Utf16("b\r\nk=1\r\n").substr(2), "a?b"},
      {"two high surrogates", Utf16("[S]\r\nname=").substr(2) + highAlone + highAlone +
                                  Utf16("\r\nk=1\r\n").substr(2), "??"},
      {"a high surrogate last", Utf16("[S]\r\nk=1\r\nname=b").substr(2) + highAlone, "b?"},
  };
  for (const auto& c : cases) {
    for (const bool bigEndian : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (bigEndian ? ", big-endian" : ", little-endian"));
      std::string body = c.body;
      if (bigEndian) {
        for (std::size_t i = 0; i + 1 < body.size(); i += 2) std::swap(body[i], body[i + 1]);
      }
      Document doc = Document::Parse((bigEndian ? "\xfe\xff" : "\xff\xfe") + body);
      EXPECT_FALSE(doc.Supported());
      std::string expected;
      for (const char* v = c.value; *v != '\0'; ++v) expected += *v == '?' ? "\xef\xbf\xbd" : std::string(1, *v);
      EXPECT_EQ(doc.GetString("S", "name", "-"), expected);
      // The key after the fault still reads.
      EXPECT_EQ(doc.GetInt("S", "k", 77), 1);
      EXPECT_FALSE(doc.Set("S", "k", "2"));
    }
  }
}

TEST(IniEncoding, Utf8MarkIsSkippedAndKept) {
  Document doc = Document::Parse("\xef\xbb\xbf[SPEED]\r\nThinkSpeed:=7\r\n");
  EXPECT_FALSE(doc.Utf16());
  EXPECT_EQ(doc.GetInt("SPEED", "ThinkSpeed:", 3), 7);
  ASSERT_TRUE(doc.Set("SPEED", "ThinkSpeed:", "4"));
  EXPECT_EQ(doc.Text(), "\xef\xbb\xbf[SPEED]\r\nThinkSpeed:=4\r\n");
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
