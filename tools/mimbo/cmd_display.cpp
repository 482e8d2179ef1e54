// mimbo display: paints the board display as the main window would show it
// and writes the last picture as a 24-bit .bmp. No item pictures exist here,
// so a status item shows as the bare background.
#include <cstdio>
#include <string>

#include "settings/settings.h"
#include "tools/mimbo/command.h"
#include "ui/mimbo_display.h"

namespace {

constexpr const char* kUsage =
    "display [--size WxH] [--hint P[,P...]] [--always-hint 0|1] [--paints N] BOARDTEXT OUT.bmp";

// Splits at the first 'x', so "220x180" gives 220 and 180; each side must lie in 1 to 4096. Width
// may already be changed when the result is false.
bool ParseSize(const std::string& text, int* width, int* height) {
  const std::size_t x = text.find('x');
  if (x == std::string::npos) return false;
  return mimbo_cli::ParseInt(text.substr(0, x), width) &&
         mimbo_cli::ParseInt(text.substr(x + 1), height) && *width > 0 && *height > 0 &&
         *width <= 4096 && *height <= 4096;
}

// Appends to moves, so the caller clears the list first. "12,5" adds 12 and then 5; for the last
// item there is no comma, and the huge length simply takes the rest of the text.
bool ParseHint(const std::string& text, MoveList* moves) {
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    int p = 0;
    if (!mimbo_cli::ParseInt(text.substr(start, comma - start), &p)) return false;
    moves->push_back(p);
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

int Usage(const std::string& why) {
  std::fprintf(stderr, "mimbo display: %s\nusage: mimbo %s\n", why.c_str(), kUsage);
  return 2;
}

int Run(const std::vector<std::string>& args) {
  // always-hint starts from the current setting, so leaving the option out changes nothing.
  int width = 220, height = 180, paints = 1, alwaysHint = AlwaysHint ? 1 : 0;
  bool hasHint = false;
  MoveList hint;
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    bool ok = true;
    if (a == "--size" && hasValue) {
      ok = ParseSize(args[++i], &width, &height);
    } else if (a == "--hint" && hasValue) {
      hasHint = true;
      // A repeated --hint replaces the earlier one instead of adding to it.
      hint.clear();
      ok = ParseHint(args[++i], &hint);
    } else if (a == "--always-hint" && hasValue) {
      ok = mimbo_cli::ParseInt(args[++i], &alwaysHint) && (alwaysHint == 0 || alwaysHint == 1);
    } else if (a == "--paints" && hasValue) {
      ok = mimbo_cli::ParseInt(args[++i], &paints) && paints >= 1 && paints <= 100000;
    } else if (a.rfind("--", 0) == 0) {
      // Catches misspelt options and ones lacking their value, which would otherwise be taken for
      // the board text or output name.
      ok = false;
    } else {
      positional.push_back(a);
    }
    if (!ok) return Usage("bad argument '" + a + "'");
  }
  if (positional.size() != 2) return Usage("needs BOARDTEXT and OUT.bmp");

  // A program-wide setting, put in place before the display is created and painted.
  AlwaysHint = alwaysHint == 1;
  MimboDisplay display;
  display.SetBoardText(positional[0]);
  if (hasHint) display.SetHint(hint);
  std::unique_ptr<CxImage> picture;
  // Every paint uses the same display, so state it keeps carries over; only the last picture is
  // written.
  for (int n = 0; n < paints; ++n) picture = display.Paint(width, height);
  if (!picture || !picture->WriteBmp(positional[1])) {
    std::fprintf(stderr, "mimbo display: cannot write %s\n", positional[1].c_str());
    return 1;
  }
  return 0;
}

const mimbo_cli::Register kDisplay{{"display", kUsage, Run}};

}  // namespace
