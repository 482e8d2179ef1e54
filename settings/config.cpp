#include "settings/config.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "settings/settings_os.h"

namespace {

// Far beyond any settings file; a bigger one is treated as unreadable rather
// than pulled into memory.
constexpr long kMaxFileSize = 16L << 20;

enum class ReadResult { kOk, kMissing, kFailed };

ReadResult ReadWholeFile(const char* path, std::string* out) {
  out->clear();
  if (path[0] == '\0') return ReadResult::kFailed;
  errno = 0;
  std::FILE* f = OpenForReading(path);
  if (!f) return errno == ENOENT ? ReadResult::kMissing : ReadResult::kFailed;
  char buffer[4096];
  std::size_t n;
  bool ok = true;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    if (out->size() + n > static_cast<std::size_t>(kMaxFileSize)) {
      ok = false;
      break;
    }
    out->append(buffer, n);
  }
  if (std::ferror(f)) ok = false;
  std::fclose(f);
  if (!ok) out->clear();
  return ok ? ReadResult::kOk : ReadResult::kFailed;
}

std::string FolderWithSeparator(const std::string& executable) {
  const std::size_t cut = executable.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : executable.substr(0, cut + 1);
}

}  // namespace

CConfig::CConfig() {
  const std::string folder = FolderWithSeparator(ExecutablePath());
  if (!folder.empty()) SetPath(folder + "Zendor.ini");
}

CConfig::CConfig(const std::string& path) { SetPath(path); }

CConfig::~CConfig() = default;

void CConfig::SetPath(const std::string& path) {
  // A path that does not fit is refused whole: a cut one would name another
  // file.
  if (path.size() >= kPathLimit || path.find('\0') != std::string::npos) {
    path_[0] = '\0';
    return;
  }
  std::memcpy(path_, path.c_str(), path.size() + 1);
}

ini::Document CConfig::Read() const {
  std::string text;
  if (ReadWholeFile(path_, &text) != ReadResult::kOk) return {};
  return ini::Document::Parse(std::move(text));
}

bool CConfig::ReadForUpdate(ini::Document* doc) const {
  std::string text;
  switch (ReadWholeFile(path_, &text)) {
    case ReadResult::kOk:
      *doc = ini::Document::Parse(std::move(text));
      return true;
    case ReadResult::kMissing:
      *doc = ini::Document();
      return true;
    case ReadResult::kFailed:
      return false;  // never overwrite what we could not read
  }
  return false;
}

bool CConfig::Store(const ini::Document& doc) const {
  return WriteFileAtomically(path_, doc.Text());
}

std::int32_t CConfig::GetInt(const char* section, const char* key, std::int32_t fallback) const {
  return Read().GetInt(section, key, fallback);
}

std::string CConfig::GetString(const char* section, const char* key,
                               const std::string& fallback) const {
  return Read().GetString(section, key, fallback);
}

bool CConfig::WriteInt(const char* section, const char* key, std::int32_t value) const {
  return WriteString(section, key, std::to_string(value));
}

bool CConfig::WriteString(const char* section, const char* key, const std::string& value) const {
  return Update([&](ini::Document& doc) { return doc.Set(section, key, value); });
}
