#include "settings/program_path.h"

#include "settings/settings.h"
#include "settings/settings_os.h"

std::string GetProgramFolder() {
  const std::string exe = ExecutablePath();
  const std::size_t cut = exe.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : exe.substr(0, cut);
}

namespace {

// _splitpath's drive: any character followed by a colon at the start.
std::size_t DriveLength(const std::string& path) {
  return (path.size() >= 2 && path[0] != '\0' && path[1] == ':') ? 2 : 0;
}

}  // namespace

std::string ResolveProgramPath(const std::string& folder, const std::string& path) {
  if (DriveLength(path) > 0) return path;

  std::string base = folder;
  for (char& c : base) {
    if (c == '/') c = '\\';
  }
  base += '\\';
  for (std::size_t at; (at = base.find("\\\\")) != std::string::npos;) base.erase(at, 1);

  // The folder now ends with a backslash, so split into drive and directory
  // it has no file name; the path's directory, name and extension follow it
  // unchanged, which is the whole path.
  return base + path;
}

std::string StartupSoundPath() {
  if (SoundFile.empty()) return {};
  return ResolveProgramPath(GetProgramFolder(), SoundFile);
}
