// mimbo bench: the search over a fixed seeded set of boards. The first line
// (stdout) is a signature of every chosen move, so any change in what the
// engine plays shows at once; the time goes to stderr.
#include <cstdio>

#include "engine/bench_boards.h"
#include "engine/engine.h"
#include "tools/mimbo/command.h"

namespace {

const char kUsage[] = "bench [--count N] [--lookahead [2]]  (default 1000 boards)";

int RunBenchCommand(const std::vector<std::string>& args) {
  int count = kBenchBoardCount;
  int lookAhead = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--count" && i + 1 < args.size() && mimbo_cli::ParseInt(args[i + 1], &count) &&
        count >= 1 && count <= 1000000) {
      ++i;
    } else if (mimbo_cli::ParseLookAhead(args, &i, &lookAhead)) {
    } else {
      std::fprintf(stderr, "usage: mimbo %s\n", kUsage);
      return 2;
    }
  }
  const std::vector<BoardText> boards = BenchBoards(count);
  const BenchOutcome outcome = RunBench(boards, lookAhead);
  std::printf("signature %016llx\n", static_cast<unsigned long long>(outcome.signature));
  std::fflush(stdout);
  std::fprintf(stderr, "%d boards in %.3f s, %.3f ms per board\n", count, outcome.seconds,
               1000.0 * outcome.seconds / count);
  return 0;
}

const mimbo_cli::Register kBench({"bench", kUsage, RunBenchCommand});

}  // namespace
