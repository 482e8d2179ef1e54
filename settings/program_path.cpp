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

  // "/" becomes "\", one "\" is appended, and runs of them collapse to one.
  std::string base;
  for (char c : folder + '\\') {
    if (c == '/') c = '\\';
    if (c == '\\' && !base.empty() && base.back() == '\\') continue;
    base += c;
  }
  // Split by _splitpath, the folder (ending in "\") has only a drive and a
  // directory, and the path's directory, name and extension joined again are
  // the path itself.
  return base + path;
}

std::string StartupSoundPath() {
  if (SoundFile.empty()) return {};
  return ResolveProgramPath(GetProgramFolder(), SoundFile);
}
