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
  ScreenState = 0;
  MatchTolerance = 25;
  static constexpr struct {
    int id;
    int state;
  } kAnchors[] = {{186, 1}, {183, 2}, {157, 3}};
  for (const auto& a : kAnchors) {
    Point p;
    if (LocateResource(0, a.id, &p, 0, 0, w - 1, h - 1, false, false)) {
      screen.anchor = p;
      ScreenState = a.state;
      break;
    }
  }
  if (ScreenState == 0) {
    // A portal page: the home icon stands in for the anchor, as in a sized
    // browser window.
    MatchTolerance = 45;
    Point p;
    if (LocateResourceLoose(0, 988, &p, w - 60, 70, w, 375, false, false, 15)) {
      screen.anchor = p;
      ScreenState = 8;
    }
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
