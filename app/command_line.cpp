/*
 * Finds the log path in one pass; a taken value is never itself read as an option.
 */
#include "app/command_line.h"

std::string LogPathFromArgs(const std::vector<std::string>& args) {
  std::string path;
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == "--log" && !args[i + 1].empty()) path = args[++i];
  }
  return path;
}
