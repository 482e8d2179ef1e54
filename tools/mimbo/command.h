#pragma once

#include <functional>
#include <string>
#include <vector>

namespace mimbo_cli {

// A subcommand: args excludes the program and subcommand names. Returns the
// process exit code.
using CommandFn = std::function<int(const std::vector<std::string>& args)>;

struct Command {
  const char* name;
  const char* usage;  // one line, after "mimbo "
  CommandFn run;
};

std::vector<Command>& Registry();

struct Register {
  explicit Register(Command c) { Registry().push_back(std::move(c)); }
};

// Parses a decimal integer argument; false on anything else or overflow.
bool ParseInt(const std::string& text, int* out);

// At args[*i] == "--lookahead": the search it asks for, 1 (the look-ahead)
// alone, or the level that follows it (0, 1, or 2 for the sampled search),
// *i then on that value. False when it is not "--lookahead".
bool ParseLookAhead(const std::vector<std::string>& args, std::size_t* i, int* level);

}  // namespace mimbo_cli
