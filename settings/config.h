// CConfig: every read and write of the settings file goes through one of
// these. It holds only the file's path; each call reads (or rewrites) the
// whole file and closes it again.
#pragma once

#include <cstdint>
#include <string>

#include "settings/ini_file.h"

class CConfig {
 public:
  static constexpr std::size_t kPathLimit = 260;  // the platform's path limit, NUL included

  // "Zendor.ini" in the folder of the running executable.
  CConfig();
  // An explicit file, for tests and the developer tools.
  explicit CConfig(const std::string& path);
  virtual ~CConfig();

  // Empty when the path did not fit the limit (or the executable's path was
  // unknown); such a config reads every value as missing and writes nothing.
  const char* Path() const { return path_; }

  std::int32_t GetInt(const char* section, const char* key, std::int32_t fallback) const;
  std::string GetString(const char* section, const char* key, const std::string& fallback) const;

  // True when the file now holds the value. Callers of the settings file may
  // ignore a failure; the old file is then left as it was.
  bool WriteInt(const char* section, const char* key, std::int32_t value) const;
  bool WriteString(const char* section, const char* key, const std::string& value) const;

  // The whole file as the readers see it: a missing or unreadable file is an
  // empty document.
  ini::Document Read() const;
  // Applies `edit` to the current file and replaces the file with the result
  // in one step, so several keys change together or not at all.
  template <typename Edit>
  bool Update(Edit&& edit) const {
    ini::Document doc;
    if (!ReadForUpdate(&doc) || !edit(doc)) return false;
    return Store(doc);
  }

 private:
  void SetPath(const std::string& path);
  bool ReadForUpdate(ini::Document* doc) const;
  bool Store(const ini::Document& doc) const;

  char path_[kPathLimit] = {};
};
