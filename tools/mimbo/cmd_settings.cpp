// mimbo settings FILE: the ten settings as the program would load them from
// FILE.
#include <cstdio>

#include "settings/config.h"
#include "settings/settings.h"
#include "tools/mimbo/command.h"

namespace {

int RunSettings(const std::vector<std::string>& args) {
  if (args.size() != 1 || args[0].empty()) {
    std::fprintf(stderr, "usage: mimbo settings FILE\n");
    return 2;
  }
  const CConfig config(args[0]);
  if (config.Path()[0] == '\0') {
    std::fprintf(stderr, "mimbo settings: path longer than %zu characters\n",
                 CConfig::kPathLimit - 1);
    return 2;
  }
  ResetSettingsToDefaults();
  LoadSettings(config);
  std::fputs(SettingsAsText().c_str(), stdout);
  return 0;
}

const mimbo_cli::Register kSettings({"settings", "settings FILE", RunSettings});

}  // namespace
