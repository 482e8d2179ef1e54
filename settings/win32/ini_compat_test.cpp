// Our settings file code against the system's own private-profile service:
// whatever the service reads from a file, we read the same; whatever we save,
// the service reads back as saved, with every other value it saw unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/win32_api.h"
#include "platform/win32/win32_text.h"
#include "settings/config.h"
#include "settings/ini_read_cases.h"
#include "settings/program_path.h"
#include "settings/settings.h"

namespace {

struct Query {
  const char* section;
  const char* key;
};

const Query kQueries[] = {
    {"SPEED", "ThinkSpeed:"},
    {"GENERAL", "AlwaysHint:"},
    {"GENERAL", "MinimizeToTray:"},
    {"GENERAL", "AlwaysOnTop:"},
    {"AUTO-PLAY", "AlwaysPlayAgain:"},
    {"AUTO-PLAY", "PlayTime:"},
    {"AUTO-PLAY", "highscore:"},
    {"SOUND", "PlaySoundOnStart2:"},
    {"SOUND", "SoundFile:"},
    {"S", "k"},
    {"s", "K"},
    {"S", ";k"},
};

class IniCompat : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
    dir_ = std::string(temp) + "mimbo-ini-" + std::to_string(GetCurrentProcessId()) + "-" +
           std::to_string(GetTickCount());
    ASSERT_TRUE(CreateDirectoryA(dir_.c_str(), nullptr)) << dir_;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // A new name per file: the service caches files it has read.
  std::string NewPath() { return dir_ + "\\f" + std::to_string(next_++) + ".ini"; }

  static void WriteBytes(const std::string& path, const std::string& content) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    ASSERT_EQ(std::fwrite(content.data(), 1, content.size(), f), content.size());
    std::fclose(f);
  }
  static std::string ReadBytes(const std::string& path) {
    std::string out;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
      char buffer[4096];
      std::size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
      std::fclose(f);
    }
    return out;
  }
  std::string CopyToNewPath(const std::string& path) {
    const std::string copy = NewPath();
    WriteBytes(copy, ReadBytes(path));
    return copy;
  }

  static std::int32_t ServiceInt(const std::string& path, const char* section, const char* key,
                                 int fallback) {
    return static_cast<std::int32_t>(GetPrivateProfileIntA(section, key, fallback, path.c_str()));
  }
  static std::string ServiceString(const std::string& path, const char* section, const char* key,
                                   const char* fallback) {
    std::vector<char> buffer(32767);
    const DWORD n = GetPrivateProfileStringA(section, key, fallback, buffer.data(),
                                             static_cast<DWORD>(buffer.size()), path.c_str());
    return std::string(buffer.data(), n);
  }

  // Every (section, key) -> value the service can list in a file.
  static std::set<std::pair<std::string, std::string>> ServicePairs(const std::string& path) {
    std::set<std::pair<std::string, std::string>> pairs;
    std::vector<char> names(65536);
    const DWORD n = GetPrivateProfileSectionNamesA(names.data(), 65536, path.c_str());
    for (std::size_t i = 0; i < n && names[i];) {
      const std::string section(names.data() + i);
      i += section.size() + 1;
      const std::string keys = ServiceString(path, section.c_str(), nullptr, "");
      for (std::size_t j = 0; j < keys.size() && keys[j];) {
        const std::string key(keys.data() + j);
        j += key.size() + 1;
        pairs.emplace(ToLower(section) + "/" + ToLower(key),
                      ServiceString(path, section.c_str(), key.c_str(), "<missing>"));
      }
    }
    return pairs;
  }
  static std::string ToLower(std::string s) {
    for (char& c : s) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
  }

  void ExpectSameReading(const std::string& path, const std::string& what) {
    const CConfig ours(path);
    for (const Query& q : kQueries) {
      SCOPED_TRACE(what + " [" + q.section + "] " + q.key);
      EXPECT_EQ(ours.GetInt(q.section, q.key, 77), ServiceInt(path, q.section, q.key, 77));
      EXPECT_EQ(ours.GetInt(q.section, q.key, -5), ServiceInt(path, q.section, q.key, -5));
      EXPECT_EQ(ours.GetString(q.section, q.key, "DEF"),
                ServiceString(path, q.section, q.key, "DEF"));
      EXPECT_EQ(ours.GetString(q.section, q.key, " x y  "),
                ServiceString(path, q.section, q.key, " x y  "));
    }
  }

  std::string dir_;
  int next_ = 0;
};

// Files made of the pieces that trip up readers, in random order.
std::string RandomFile(std::mt19937& random) {
  static const std::vector<std::string> headers = {
      "[SPEED]", "[ speed ]",  "[GENERAL]", "\t[AUTO-PLAY] ; c",
      "[SOUND]", "[S]",        "[s]",       "[S",
      "[]",      "x[S]",       "[S]]",      std::string("[SO\0UND]", 8),
      "[Sound]", "[auto-play]"};
  static const std::vector<std::string> names = {"ThinkSpeed:",
                                                 "thinkspeed:",
                                                 "ThinkSpeed",
                                                 "AlwaysHint:",
                                                 "MinimizeToTray:",
                                                 "AlwaysOnTop:",
                                                 "AlwaysPlayAgain:",
                                                 "PlayTime:",
                                                 "HIGHSCORE:",
                                                 "PlaySoundOnStart2:",
                                                 "SoundFile:",
                                                 "k",
                                                 "K",
                                                 ";k",
                                                 "",
                                                 " k ",
                                                 std::string("k\0x", 3),
                                                 "#k"};
  static const std::vector<std::string> separators = {"=", " = ", "\t=\t", "", "==", "=\x1a"};
  static const std::vector<std::string> values = {"",
                                                  "5",
                                                  " 7 ",
                                                  "-3",
                                                  "+4",
                                                  "0x1f",
                                                  "0X1f",
                                                  "0b101",
                                                  "0o17",
                                                  "'9'",
                                                  "\"a b\"",
                                                  "'",
                                                  "''",
                                                  "abc",
                                                  "4294967301",
                                                  "99999999999999999999",
                                                  "  'q'  ",
                                                  "x=y",
                                                  "\xe9\xff\x81",
                                                  "12x",
                                                  "0000000000000000000000000000123",
                                                  "'12345678901234567890123456789'",
                                                  "- 5",
                                                  "C:\\s.wav",
                                                  std::string("5\0 7", 4),
                                                  "\"a\"b\"",
                                                  "2147483648",
                                                  "\xa0"
                                                  "5"};
  static const std::vector<std::string> breaks = {"\r\n", "\r\n", "\r\n", "\n", "\r"};
  static const std::vector<std::string> others = {"",          "   ",  "\t",
                                                  "; comment", "\x1a", std::string("\0k=1", 4)};
  const auto pick = [&](const std::vector<std::string>& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
  };
  std::string file;
  const int lines = std::uniform_int_distribution<int>(0, 14)(random);
  for (int i = 0; i < lines; ++i) {
    const int kind = std::uniform_int_distribution<int>(0, 9)(random);
    if (kind < 3) {
      file += pick(headers);
    } else if (kind < 9) {
      const std::string separator = pick(separators);
      file += pick(names) + separator + (separator.empty() ? "" : pick(values));
    } else {
      file += pick(others);
    }
    if (i + 1 < lines || random() % 4 != 0) file += pick(breaks);
  }
  return file;
}

TEST_F(IniCompat, ServiceReadsTheSharedCasesAsExpected) {
  for (const auto& c : ini_cases::ReadCases()) {
    SCOPED_TRACE(c.what);
    const std::string path = NewPath();
    WriteBytes(path, c.file);
    EXPECT_EQ(ServiceInt(path, c.section, c.key, ini_cases::kIntFallback), c.as_int);
    EXPECT_EQ(ServiceString(path, c.section, c.key, ini_cases::kStringFallback), c.as_string);
    const CConfig ours(path);
    EXPECT_EQ(ours.GetInt(c.section, c.key, ini_cases::kIntFallback), c.as_int);
    EXPECT_EQ(ours.GetString(c.section, c.key, ini_cases::kStringFallback), c.as_string);
  }
}

TEST_F(IniCompat, RandomFilesReadAlike) {
  std::mt19937 random(20261212);
  for (int i = 0; i < 300; ++i) {
    const std::string path = NewPath();
    WriteBytes(path, RandomFile(random));
    ExpectSameReading(path, "file " + std::to_string(i));
  }
}

TEST_F(IniCompat, MissingFileReadsAlike) { ExpectSameReading(dir_ + "\\none.ini", "missing"); }

TEST_F(IniCompat, SaveChangesOnlyTheNineForTheService) {
  std::mt19937 random(4242);
  SettingsValues v;
  v.ThinkSpeed = 42;
  v.AlwaysHint = false;
  v.MinimizeToTray = true;
  v.PlayTime = 3;
  v.HighScoreMode = true;
  v.SoundFile = "D:\\sounds\\x y.wav";
  const std::set<std::string> nine = {
      "speed/thinkspeed:",    "general/alwayshint:",        "general/minimizetotray:",
      "general/alwaysontop:", "auto-play/alwaysplayagain:", "auto-play/playtime:",
      "auto-play/highscore:", "sound/playsoundonstart2:",   "sound/soundfile:",
      "speed/lookahead:"};
  for (int i = 0; i < 150; ++i) {
    SCOPED_TRACE("file " + std::to_string(i));
    const std::string path = NewPath();
    const std::string before_text = RandomFile(random);
    WriteBytes(path, before_text);
    auto before = ServicePairs(path);
    ASSERT_TRUE(SaveSettings(CConfig(path), v)) << before_text;
    const std::string saved = CopyToNewPath(path);
    auto after = ServicePairs(saved);

    EXPECT_EQ(ServiceInt(saved, "SPEED", "ThinkSpeed:", 0), 42);
    EXPECT_EQ(ServiceInt(saved, "GENERAL", "AlwaysHint:", 9), 0);
    EXPECT_EQ(ServiceInt(saved, "GENERAL", "MinimizeToTray:", 9), 1);
    EXPECT_EQ(ServiceInt(saved, "GENERAL", "AlwaysOnTop:", 9), 1);
    EXPECT_EQ(ServiceInt(saved, "AUTO-PLAY", "AlwaysPlayAgain:", 9), 1);
    EXPECT_EQ(ServiceInt(saved, "AUTO-PLAY", "PlayTime:", 9), 3);
    EXPECT_EQ(ServiceInt(saved, "AUTO-PLAY", "highscore:", 9), 1);
    EXPECT_EQ(ServiceInt(saved, "SOUND", "PlaySoundOnStart2:", 9), 0);
    EXPECT_EQ(ServiceString(saved, "SOUND", "SoundFile:", ""), v.SoundFile);
    EXPECT_EQ(ServiceInt(saved, "SPEED", "LookAhead:", 9), 0);

    const auto drop_nine = [&](std::set<std::pair<std::string, std::string>>& pairs) {
      std::erase_if(pairs, [&](const auto& p) { return nine.count(p.first) > 0; });
    };
    drop_nine(before);
    drop_nine(after);
    EXPECT_EQ(before, after) << before_text;
  }
}

TEST_F(IniCompat, WritesLandWhereTheServicePutsThem) {
  // Files the service would not reformat (no blank lines, CRLF), so its
  // rewrite and our edit must agree to the byte.
  const struct {
    const char* what;
    const char* before;
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"new file", nullptr, "S", "k", "1"},
      {"replace in place", "[S]\r\nk=1\r\nj=2\r\n", "s", "K", "9"},
      {"key without =", "[S]\r\nk\r\nj=1\r\n", "S", "k", "9"},
      {"append at the end of the section", "[S]\r\nj=1\r\n[T]\r\nx=1\r\n", "S", "k", "9"},
      {"append to the first of two sections", "[S]\r\nj=1\r\n[T]\r\n[S]\r\nk=3\r\n", "S", "k", "9"},
      {"new section at the end", "[T]\r\nx=1\r\n", "S", "k", "9"},
      {"comment stays in its section", "[S]\r\nj=1\r\n;c\r\n[T]\r\nx=1\r\n", "S", "k", "9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string theirs = NewPath();
    const std::string ours = NewPath();
    if (c.before) {
      WriteBytes(theirs, c.before);
      WriteBytes(ours, c.before);
    }
    ASSERT_TRUE(WritePrivateProfileStringA(c.section, c.key, c.value, theirs.c_str()));
    ASSERT_TRUE(CConfig(ours).WriteString(c.section, c.key, c.value));
    EXPECT_EQ(ReadBytes(ours), ReadBytes(theirs));
  }
}

TEST_F(IniCompat, FirstSaveIsWhatTheServiceWrites) {
  SettingsValues v;
  v.ThinkSpeed = -7;
  v.AlwaysOnTop = false;
  v.PlaySoundOnStart = true;
  v.SoundFile = "a b.wav";
  v.LookAhead = true;
  for (const SettingsValues& values : {SettingsValues{}, v}) {
    const std::string theirs = NewPath();
    const auto write = [&](const char* section, const char* key, const std::string& value) {
      WritePrivateProfileStringA(section, key, value.c_str(), theirs.c_str());
    };
    write("SPEED", "ThinkSpeed:", std::to_string(values.ThinkSpeed));
    write("GENERAL", "AlwaysHint:", values.AlwaysHint ? "1" : "0");
    write("GENERAL", "MinimizeToTray:", values.MinimizeToTray ? "1" : "0");
    write("GENERAL", "AlwaysOnTop:", values.AlwaysOnTop ? "1" : "0");
    write("AUTO-PLAY", "AlwaysPlayAgain:", values.AlwaysPlayAgain ? "1" : "0");
    write("AUTO-PLAY", "PlayTime:", std::to_string(values.PlayTime));
    write("SOUND", "PlaySoundOnStart2:", values.PlaySoundOnStart ? "1" : "0");
    write("SOUND", "SoundFile:", values.SoundFile);
    write("AUTO-PLAY", "highscore:", values.HighScoreMode ? "1" : "0");
    write("SPEED", "LookAhead:", values.LookAhead ? "1" : "0");

    const std::string ours = NewPath();
    ASSERT_TRUE(SaveSettings(CConfig(ours), values));
    EXPECT_EQ(ReadBytes(ours), ReadBytes(theirs));
  }
}

TEST_F(IniCompat, SaveToAFileInUseLeavesItWhole) {
  const std::string path = NewPath();
  const std::string old = "[SPEED]\r\nThinkSpeed:=9\r\n[Mine]\r\nkeep=me\r\n";
  WriteBytes(path, old);
  // Another program holds the file and lets others only read it.
  const HANDLE holder = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(SaveSettings(CConfig(path), SettingsValues{}));
  // The service cannot write it either.
  EXPECT_FALSE(WritePrivateProfileStringA("SPEED", "ThinkSpeed:", "1", path.c_str()));
  CloseHandle(holder);
  EXPECT_EQ(ReadBytes(path), old);
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA((dir_ + "\\*.tmp").c_str(), &found);
  EXPECT_EQ(search, INVALID_HANDLE_VALUE) << "temporary left behind: " << found.cFileName;
  if (search != INVALID_HANDLE_VALUE) FindClose(search);
}

// What the service's wide calls read, as UTF-8.
std::string ServiceStringW(const std::string& path, const char* section, const char* key) {
  std::wstring buffer(4096, L'\0');
  const DWORD n = GetPrivateProfileStringW(
      win32::Widen(section).c_str(), win32::Widen(key).c_str(), L"<none>", buffer.data(),
      static_cast<DWORD>(buffer.size()), win32::Widen(path).c_str());
  return win32::Narrow(buffer.data(), static_cast<int>(n));
}

// UTF-16 little-endian with its mark, from UTF-8.
std::string Utf16File(const std::string& utf8) {
  const std::wstring wide = win32::Widen(utf8);
  std::string out = "\xff\xfe";
  for (const wchar_t c : wide) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>((c >> 8) & 0xFF);
  }
  return out;
}

TEST_F(IniCompat, UnicodeFilesReadAndSaveAsTheServiceDoes) {
  const std::string sound = "C:\\Users\\Zo\xc3\xab\\\xe6\x9d\xb1\xe4\xba\xac.wav";
  const std::string text = "[SPEED]\r\nThinkSpeed:=7\r\n[SOUND]\r\nSoundFile:=" + sound + "\r\n";
  for (const bool utf16 : {true, false}) {
    SCOPED_TRACE(utf16 ? "UTF-16 with its mark" : "UTF-8 with its mark");
    const std::string bytes = utf16 ? Utf16File(text) : "\xef\xbb\xbf" + text;
    const std::string path = NewPath();
    WriteBytes(path, bytes);
    ASSERT_EQ(ServiceStringW(path, "SOUND", "SoundFile:"), sound);
    ASSERT_EQ(ServiceStringW(path, "SPEED", "ThinkSpeed:"), "7");
    const CConfig config(path);
    EXPECT_EQ(config.GetString("SOUND", "SoundFile:", "-"), sound);
    EXPECT_EQ(config.GetInt("SPEED", "ThinkSpeed:", 3), 7);

    SettingsValues v;
    v.ThinkSpeed = 5;
    v.SoundFile = "D:\\Kl\xc3\xa4nge\\\xe9\x9f\xb3.wav";
    ASSERT_TRUE(SaveSettings(config, v));
    const std::string saved = ReadBytes(path);
    EXPECT_EQ(saved.substr(0, utf16 ? 2 : 3), bytes.substr(0, utf16 ? 2 : 3));
    const std::string copy = CopyToNewPath(path);
    EXPECT_EQ(ServiceStringW(copy, "SOUND", "SoundFile:"), v.SoundFile);
    EXPECT_EQ(ServiceStringW(copy, "SPEED", "ThinkSpeed:"), "5");
    EXPECT_EQ(ServiceStringW(copy, "AUTO-PLAY", "highscore:"), "0");
  }
  // A UTF-16 file edited by the service and by us comes out the same.
  const std::string theirs = NewPath();
  const std::string ours = NewPath();
  WriteBytes(theirs, Utf16File(text));
  WriteBytes(ours, Utf16File(text));
  ASSERT_TRUE(WritePrivateProfileStringW(L"SOUND", L"SoundFile:", L"\u00fc.wav",
                                         win32::Widen(theirs).c_str()));
  ASSERT_TRUE(CConfig(ours).WriteString("SOUND", "SoundFile:", "\xc3\xbc.wav"));
  EXPECT_EQ(ReadBytes(ours), ReadBytes(theirs));
}

TEST_F(IniCompat, SavesInFoldersWithNamesOutsideAsciiAndAtThePathLimit) {
  const std::wstring folder = win32::Widen(dir_) + L"\\Zo\u00eb \u6771\u4eac";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  const std::string path = win32::Narrow(folder) + "\\Zendor.ini";
  SettingsValues v;
  v.ThinkSpeed = 8;
  ASSERT_TRUE(SaveSettings(CConfig(path), v));
  EXPECT_EQ(CConfig(path).GetInt("SPEED", "ThinkSpeed:", 3), 8);
  EXPECT_EQ(ServiceStringW(path, "SPEED", "ThinkSpeed:"), "8");

  // A legal path a few characters short of the limit: the temporary beside
  // it is longer than the limit, and the save must still go through.
  std::string deep = dir_;
  while (deep.size() + 40 < MAX_PATH) {
    deep += "\\" + std::string(std::min<std::size_t>(30, MAX_PATH - deep.size() - 40), 'd');
    ASSERT_TRUE(CreateDirectoryA(deep.c_str(), nullptr)) << deep;
  }
  std::string longPath = deep + "\\";
  longPath += std::string(MAX_PATH - 1 - longPath.size() - 4, 'z') + ".ini";
  ASSERT_EQ(longPath.size(), static_cast<std::size_t>(MAX_PATH - 1));
  ASSERT_STRNE(CConfig(longPath).Path(), "");
  ASSERT_TRUE(SaveSettings(CConfig(longPath), v));
  EXPECT_EQ(CConfig(longPath).GetInt("SPEED", "ThinkSpeed:", 3), 8);
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA((deep + "\\*.tmp").c_str(), &found);
  EXPECT_EQ(search, INVALID_HANDLE_VALUE);
  if (search != INVALID_HANDLE_VALUE) FindClose(search);
}

TEST_F(IniCompat, SaveToAReadOnlyFileFailsAndLeavesItWhole) {
  const std::string path = NewPath();
  const std::string old = "[SPEED]\r\nThinkSpeed:=9\r\n";
  WriteBytes(path, old);
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(SaveSettings(CConfig(path), SettingsValues{}));
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ReadBytes(path), old);
}

// The path rule spelled out with the C runtime's own _splitpath.
std::string ResolveWithSplitPath(std::string folder, const std::string& path) {
  char drive[_MAX_DRIVE], dir[_MAX_DIR], name[_MAX_FNAME], ext[_MAX_EXT];
  _splitpath(path.c_str(), drive, dir, name, ext);
  if (drive[0]) return path;
  for (char& c : folder) {
    if (c == '/') c = '\\';
  }
  folder += '\\';
  for (std::size_t at; (at = folder.find("\\\\")) != std::string::npos;) folder.erase(at, 1);
  char folder_drive[_MAX_DRIVE], folder_dir[_MAX_DIR], unused_name[_MAX_FNAME],
      unused_ext[_MAX_EXT];
  _splitpath(folder.c_str(), folder_drive, folder_dir, unused_name, unused_ext);
  return std::string(folder_drive) + folder_dir + dir + name + ext;
}

TEST(ResolveProgramPathOnWindows, MatchesSplitPath) {
  const char* folders[] = {"C:\\Games\\Mimbo", "C:/Games//Mimbo/", "C:", "",
                           "\\\\srv\\share",   "D:\\a.b\\c"};
  const char* paths[] = {
      "Zendor.wav", "sub\\a.wav", "D:\\x\\a.wav", "d:a.wav", "..\\a.wav", "sub/a.wav", "a",
      "",           "\\x\\a.wav", "1:a.wav",      ":a.wav",  "a.b.c",     ".wav",      "x\\"};
  for (const char* folder : folders) {
    for (const char* path : paths) {
      SCOPED_TRACE(std::string(folder) + " + " + path);
      EXPECT_EQ(ResolveProgramPath(folder, path), ResolveWithSplitPath(folder, path));
    }
  }
}

TEST(ProgramFolderOnWindows, IsTheModulesFolder) {
  char module[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, module, MAX_PATH);
  ASSERT_GT(n, 0u);
  std::string exe(module, n);
  const std::string folder = exe.substr(0, exe.rfind('\\'));
  EXPECT_EQ(GetProgramFolder(), folder);
  EXPECT_EQ(std::string(CConfig().Path()), folder + "\\Zendor.ini");
}

}  // namespace
