// mimbo read: reads a picture as if it were the capture of the game window.
// The anchors are searched over the whole picture at once (the program looks
// at one part per cycle), then the picture is read as the program reads it.
// Prints "state S anchor X Y" and the 114-character board text.
#include <cstdio>
#include <memory>
#include <string>

#include "imaging/analysis.h"
#include "screen/game_screen.h"
#include "tools/mimbo/command.h"

namespace {

int Run(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: mimbo read FILE.bmp\n");
    return 2;
  }
  auto picture = std::make_unique<CxImage>();
  if (!picture->ReadBmp(args[0])) {
    std::fprintf(stderr, "mimbo read: cannot read %s: %s\n", args[0].c_str(), picture->LastError());
    return 1;
  }
  const int w = picture->Width(), h = picture->Height();
  GameSnapshot = std::move(picture);

  // Window 0: every region is cut from GameSnapshot, never from a screen.
  GameScreen screen(0);
  ScreenState = FindAnchor(0, {0, 0, w - 1, h - 1}, &screen.anchor);
  if (ScreenState == 0) {
    // A portal page: the home icon stands in for the anchor, as in a sized
    // browser window.
    if (FindHomeIcon(0, w, &screen.anchor)) ScreenState = 8;
  }
  MatchTolerance = kDefaultMatchTolerance;
  BoardText text(kBoardTextLength, '.');
  if (ScreenState != 0) {
    screen.SetItemRects();
    text = screen.ReadCapture();
  }
  std::printf("state %d anchor %d %d\n%s\n", ScreenState, screen.anchor.x, screen.anchor.y,
              text.c_str());
  return 0;
}

const mimbo_cli::Register kRead{{"read", "read FILE.bmp", Run}};

}  // namespace
