// Our settings file code against the system's own private-profile service:
// whatever the service reads from a file, we read the same; whatever we save,
// the service reads back as saved, with every other value it saw unchanged.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/win32_api.h"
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
