#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "tools/mimbo/command.h"

namespace mimbo_cli {

std::vector<Command>& Registry() {
  static std::vector<Command> commands;
  return commands;
}

bool ParseInt(const std::string& text, int* out) {
  const char* first = text.data();
  const char* last = first + text.size();
  auto [ptr, ec] = std::from_chars(first, last, *out);
  return ec == std::errc() && ptr == last && !text.empty();
}

bool ParseLookAhead(const std::vector<std::string>& args, std::size_t* i, int* level) {
  if (args[*i] != "--lookahead") return false;
  *level = 1;
  if (*i + 1 < args.size()) {
    const std::string& next = args[*i + 1];
    if (next == "0" || next == "1" || next == "2") {
      *level = next[0] - '0';
      ++*i;
    }
  }
  return true;
}

}  // namespace mimbo_cli

namespace {

void PrintUsage(std::FILE* to) {
  auto commands = mimbo_cli::Registry();
  std::sort(commands.begin(), commands.end(),
            [](const auto& a, const auto& b) { return std::strcmp(a.name, b.name) < 0; });
  std::fprintf(to, "usage:\n");
  for (const auto& c : commands) std::fprintf(to, "  mimbo %s\n", c.usage);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "help")) {
    PrintUsage(argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  for (const auto& c : mimbo_cli::Registry()) {
    if (std::strcmp(c.name, argv[1]) == 0) {
      return c.run(std::vector<std::string>(argv + 2, argv + argc));
    }
  }
  std::fprintf(stderr, "mimbo: unknown command '%s'\n", argv[1]);
  PrintUsage(stderr);
  return 2;
}
