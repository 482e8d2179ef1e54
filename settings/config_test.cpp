#include "settings/config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "settings/settings_os.h"
#include "settings/test_dir.h"

namespace {

using ConfigTest = TestDir;

TEST_F(ConfigTest, DefaultFileIsZendorIniBesideTheExecutable) {
  const std::string exe = ExecutablePath();
  ASSERT_FALSE(exe.empty());
  const std::string folder = exe.substr(0, exe.rfind('/') + 1);
  EXPECT_EQ(std::string(CConfig().Path()), folder + "Zendor.ini");
}

TEST_F(ConfigTest, PathThatDoesNotFitIsRefusedWhole) {
  const std::string fits = PathOf(std::string(CConfig::kPathLimit - 1 - PathOf("").size(), 'a'));
  ASSERT_EQ(fits.size(), CConfig::kPathLimit - 1);
  EXPECT_EQ(std::string(CConfig(fits).Path()), fits);

  const std::string too_long = fits + "b";
  const CConfig config(too_long);
  EXPECT_STREQ(config.Path(), "");
  EXPECT_EQ(config.GetInt("S", "k", 77), 77);
  EXPECT_FALSE(config.WriteInt("S", "k", 1));
  EXPECT_TRUE(Entries().empty());
}

TEST_F(ConfigTest, MissingFileReadsFallbacksAndIsNotCreatedByReading) {
  const CConfig config(PathOf("Zendor.ini"));
  EXPECT_EQ(config.GetInt("SPEED", "ThinkSpeed:", 3), 3);
  EXPECT_EQ(config.GetString("SOUND", "SoundFile:", "Zendor.wav"), "Zendor.wav");
  EXPECT_TRUE(Entries().empty());
}

TEST_F(ConfigTest, WritesCreateTheFileAndKeepOtherLines) {
  const std::string path = PathOf("Zendor.ini");
  const CConfig config(path);
  ASSERT_TRUE(config.WriteInt("SPEED", "ThinkSpeed:", -12));
  ASSERT_TRUE(config.WriteString("SOUND", "SoundFile:", "C:\\a b\\x.wav"));
  EXPECT_EQ(ReadFile(path),
            "[SPEED]\r\nThinkSpeed:=-12\r\n[SOUND]\r\nSoundFile:=C:\\a b\\x.wav\r\n");

  WriteFile(path, "; mine\r\n[SPEED]\r\nThinkSpeed:=1\r\nOther=x\r\n\r\n[Mine]\r\ny=2\r\n");
  ASSERT_TRUE(config.WriteInt("SPEED", "ThinkSpeed:", 7));
  EXPECT_EQ(ReadFile(path),
            "; mine\r\n[SPEED]\r\nThinkSpeed:=7\r\nOther=x\r\n\r\n[Mine]\r\ny=2\r\n");
  EXPECT_EQ(config.GetInt("SPEED", "ThinkSpeed:", 3), 7);
  EXPECT_EQ(Entries(), std::vector<std::string>{"Zendor.ini"});
}

TEST_F(ConfigTest, UnreadableFileReadsFallbacksAndIsNeverOverwritten) {
  // A folder where the file should be cannot be read; writing must not
  // replace it with a file that lost everything we could not read.
  const std::string path = PathOf("Zendor.ini");
  ASSERT_TRUE(std::filesystem::create_directory(path));
  const CConfig config(path);
  EXPECT_EQ(config.GetInt("SPEED", "ThinkSpeed:", 3), 3);
  EXPECT_FALSE(config.WriteInt("SPEED", "ThinkSpeed:", 5));
  EXPECT_TRUE(std::filesystem::is_directory(path));
  EXPECT_EQ(Entries(), std::vector<std::string>{"Zendor.ini"});
}

TEST_F(ConfigTest, HugeFileIsTreatedAsUnreadable) {
  const std::string path = PathOf("Zendor.ini");
  WriteFile(path, "[SPEED]\r\nThinkSpeed:=9\r\n");
  std::filesystem::resize_file(path, 17u << 20);  // sparse: cheap to make
  const CConfig config(path);
  EXPECT_EQ(config.GetInt("SPEED", "ThinkSpeed:", 3), 3);
  EXPECT_FALSE(config.WriteInt("SPEED", "ThinkSpeed:", 5));
  EXPECT_EQ(std::filesystem::file_size(path), 17u << 20);
}

TEST_F(ConfigTest, MissingFolderFailsCleanly) {
  const CConfig config(PathOf("no-such-folder/Zendor.ini"));
  EXPECT_FALSE(config.WriteInt("SPEED", "ThinkSpeed:", 5));
  EXPECT_TRUE(Entries().empty());
}

// Runs `save` with the folder and every file in it set to the given modes,
// and returns what it reported. As root, permission bits do not bind, so the
// folder is handed to "nobody" and the attempt is made from a child process
// running as "nobody".
bool SaveWithModes(const std::filesystem::path& dir, mode_t dir_mode, mode_t file_mode,
                   const std::function<bool()>& save) {
  const bool root = geteuid() == 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    chmod(e.path().c_str(), file_mode);
    if (root) {
      EXPECT_EQ(chown(e.path().c_str(), 65534, 65534), 0);
    }
  }
  chmod(dir.c_str(), dir_mode);
  if (root) {
    EXPECT_EQ(chown(dir.c_str(), 65534, 65534), 0);
  }
  bool saved = false;
  if (!root) {
    saved = save();
  } else {
    const pid_t child = fork();
    if (child == 0) {
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
      _exit(save() ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 3) << "could not drop privileges";
    saved = WEXITSTATUS(status) == 1;
  }
  chmod(dir.c_str(), 0755);
  return saved;
}

TEST_F(ConfigTest, FailedWriteLeavesTheOldFileWhole) {
  const std::string path = PathOf("Zendor.ini");
  const std::string old = "[SPEED]\r\nThinkSpeed:=9\r\n[Mine]\r\nkeep=me\r\n";
  const struct {
    const char* what;
    mode_t dir_mode, file_mode;
  } cases[] = {
      {"read-only folder", 0555, 0644},
      {"read-only file, as Windows refuses to replace it", 0755, 0444},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(path, old);
    const bool saved = SaveWithModes(dir_, c.dir_mode, c.file_mode, [&] {
      return CConfig(path).WriteInt("SPEED", "ThinkSpeed:", 1);
    });
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadFile(path), old);
    EXPECT_EQ(Entries(), std::vector<std::string>{"Zendor.ini"});
    std::filesystem::remove(path);
  }
}

TEST_F(ConfigTest, AtomicWriteReplacesTheWholeFile) {
  const std::string path = PathOf("f");
  WriteFile(path, std::string(100000, 'x'));
  ASSERT_TRUE(WriteFileAtomically(path, "short"));
  EXPECT_EQ(ReadFile(path), "short");
  ASSERT_TRUE(WriteFileAtomically(path, ""));
  EXPECT_EQ(ReadFile(path), "");
  EXPECT_EQ(Entries(), std::vector<std::string>{"f"});
  EXPECT_FALSE(WriteFileAtomically("", "x"));
}

TEST_F(ConfigTest, AtomicWriteKeepsTheFilesPermissions) {
  const std::string path = PathOf("f");
  WriteFile(path, "old");
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  ASSERT_TRUE(WriteFileAtomically(path, "new"));
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

}  // namespace
