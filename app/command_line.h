// The command line of QuarroMimbo.exe. Only `--log FILE` is read; every other
// word is ignored, so the program starts the same from a double-click, a
// shortcut with extra words, or a file dropped on it.
#pragma once

#include <string>
#include <vector>

// The activity log's path from the arguments (program name excluded); empty
// when none is given. A `--log` with nothing after it is ignored; the last
// one given wins.
std::string LogPathFromArgs(const std::vector<std::string>& args);
