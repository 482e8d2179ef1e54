// mimbo ocr: reads a line of digits out of a .bmp as the game screen reads
// the final score.
#include <cstdio>

#include "imaging/analysis.h"
#include "imaging/glyph_table.h"
#include "imaging/text_recog.h"
#include "tools/mimbo/command.h"

namespace {

constexpr const char* kUsage =
    "ocr FILE.bmp L T R B   read digits in the inclusive rectangle (picture coordinates) "
    "as the final score is read; prints \"TEXT NUMBER\" (TEXT '-' when empty); exit 2 on bad "
    "arguments or an unreadable file";

int RunOcr(const std::vector<std::string>& args) {
  int rect[4] = {0, 0, 0, 0};
  bool ok = args.size() == 5;
  for (int i = 0; ok && i < 4; ++i) ok = mimbo_cli::ParseInt(args[1 + i], &rect[i]);
  if (!ok) {
    std::fprintf(stderr, "usage: mimbo %s\n", kUsage);
    return 2;
  }
  const auto [l, t, r, b] = rect;
  if (r < l || b < t) {
    std::fprintf(stderr, "mimbo ocr: empty rectangle %d %d %d %d\n", l, t, r, b);
    return 2;
  }
  auto picture = std::make_unique<CxImage>();
  if (!picture->ReadBmp(args[0])) {
    std::fprintf(stderr, "mimbo ocr: %s: %s\n", args[0].c_str(), picture->LastError());
    return 2;
  }
  // Window 0 reads from the snapshot, so no desktop is needed.
  GameSnapshot = std::move(picture);
  TextRecog recog;
  recog.Init(0, kFontSetScore);
  const std::string text =
      recog.ReadText(l, t, r, b, MakeColor(255, 255, 255), MakeColor(0, 0, 0), 25, 1, true);
  GameSnapshot.reset();
  std::printf("%s %d\n", text.empty() ? "-" : text.c_str(), TextRecog::ToNumber(text));
  return 0;
}

const mimbo_cli::Register kOcr({"ocr", kUsage, RunOcr});

}  // namespace
