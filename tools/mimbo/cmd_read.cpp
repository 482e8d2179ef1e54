// mimbo read: reads a picture as if it were the capture of the game window.
// The anchors are searched over the whole picture at once (the program looks
// at one part per cycle), then the picture is read as the program reads it.
// Prints "state S anchor X Y" and the 114-character board text, and on an
// end panel a third line "score S tokens T".
//
// A picture of the page at another scale (a display scale, a page zoom) is
// measured and read in page pixels; the anchor is still given in the
// picture's own pixels.
//
// A picture under a display's colour profile (a colour-managed browser) is
// read through the colours learned from it; a third line says so, or that the
// colours were not understood (state 0, nothing read).
//
// A picture without an anchor is read as a sized browser window shows it:
// state 7 (nothing read) while the home icon is in sight; without the icon,
// state 8 around the icon point the program remembers from earlier cycles,
// which --home X,Y gives.
#include <cstdio>
#include <memory>
#include <string>

#include "imaging/analysis.h"
#include "screen/display_colors.h"
#include "screen/game_screen.h"
#include "screen/page_scale_finder.h"
#include "tools/mimbo/command.h"

namespace {

bool ParsePoint(const std::string& text, Point* out) {
  const std::size_t comma = text.find(',');
  if (comma == std::string::npos) return false;
  int x = 0, y = 0;
  if (!mimbo_cli::ParseInt(text.substr(0, comma), &x) ||
      !mimbo_cli::ParseInt(text.substr(comma + 1), &y) || x <= 0 || y <= 0) {
    return false;
  }
  *out = {x, y};
  return true;
}

int Run(const std::vector<std::string>& args) {
  std::string file;
  Point remembered{0, 0};
  bool ok = true;
  for (std::size_t i = 0; i < args.size() && ok; ++i) {
    if (args[i] == "--home" && i + 1 < args.size()) {
      ok = ParsePoint(args[++i], &remembered);
    } else if (file.empty() && !args[i].empty() && args[i][0] != '-') {
      file = args[i];
    } else {
      ok = false;
    }
  }
  if (!ok || file.empty()) {
    std::fprintf(stderr, "usage: mimbo read [--home X,Y] FILE.bmp\n");
    return 2;
  }
  auto picture = std::make_unique<CxImage>();
  if (!picture->ReadBmp(file)) {
    std::fprintf(stderr, "mimbo read: cannot read %s: %s\n", file.c_str(), picture->LastError());
    return 1;
  }
  int w = picture->Width(), h = picture->Height();
  // Window 0: every region is cut from GameSnapshot, never from a screen.
  GameScreen screen(0);
  // At 1:1 first, as the program looks; else the scale is measured and the
  // picture read in page pixels, the picture itself kept as the program keeps
  // its capture (the digits are made back from it).
  const CxImage taken = *picture;
  GameSnapshot = std::move(picture);
  ScreenState = FindAnchor(0, {0, 0, w - 1, h - 1}, &screen.anchor);
  Point icon;
  if (ScreenState == 0 && !FindHomeIcon(0, w, &icon)) {
    ScaleFinding finding;
    if (MeasurePageScale(*GameSnapshot, nullptr, {0, 0, w - 1, h - 1}, true, &finding)) {
      PageScale = finding.mapping;
      DeviceSnapshot = std::move(GameSnapshot);
      GameSnapshot = UnstretchPage(*DeviceSnapshot, PageScale);
      w = BitmapSize(GameSnapshot.get()).width;
      h = BitmapSize(GameSnapshot.get()).height;
      ScreenState = FindAnchor(0, {0, 0, w - 1, h - 1}, &screen.anchor);
    }
  }
  std::string colors;
  // An anchor found as it is may still sit among colours that moved.
  if (ScreenState != 0 && !DisplayColorsFit(PageScale.IsIdentity() ? taken : *DeviceSnapshot,
                                            PageScale, ScreenState, screen.anchor)) {
    ScreenState = 0;
  }
  if (ScreenState == 0) {
    ColorFinding finding;
    switch (LearnDisplayColors(taken, nullptr, &finding)) {
      case ColorLearning::NoAnchor:
        break;
      case ColorLearning::NotUnderstood:
        colors = kColorsNotUnderstood;
        break;
      case ColorLearning::Learned: {
        DisplayColors = finding.model;
        CxImage corrected = taken;
        DisplayColors.Apply(corrected);
        PageScale = finding.mapping;
        DeviceSnapshot.reset();
        if (PageScale.IsIdentity()) {
          GameSnapshot = std::make_unique<CxImage>(std::move(corrected));
        } else {
          DeviceSnapshot = std::make_unique<CxImage>(std::move(corrected));
          GameSnapshot = UnstretchPage(*DeviceSnapshot, PageScale);
        }
        w = BitmapSize(GameSnapshot.get()).width;
        h = BitmapSize(GameSnapshot.get()).height;
        ScreenState = FindAnchor(0, {0, 0, w - 1, h - 1}, &screen.anchor);
        colors = "colours learned, worst " + std::to_string(DisplayColors.MaxError()) + " levels";
        break;
      }
    }
  }
  if (ScreenState == 0 && colors != kColorsNotUnderstood) {
    // No anchor: the home icon point stands in for it, as in a sized browser
    // window; a page that shows the icon is one to wait on.
    if (FindHomeIcon(0, w, &screen.anchor)) {
      ScreenState = 7;
    } else if (remembered.x != 0) {
      // Given in the picture's pixels, like the anchor printed.
      screen.anchor = PageScale.IsIdentity() ? remembered : PageScale.ToPage(remembered);
      ScreenState = 8;
    }
  }
  MatchTolerance = kDefaultMatchTolerance;
  BoardText text(kBoardTextLength, '.');
  if (ScreenState != 0) {
    screen.SetItemRects();
    text = screen.ReadCapture();
  }
  const Point shown = PageToDevice(screen.anchor);
  std::printf("state %d anchor %d %d\n%s\n", ScreenState, ScreenState != 0 ? shown.x : 0,
              ScreenState != 0 ? shown.y : 0, text.c_str());
  if (text[104] == 'X') {
    std::printf("score %d tokens %d\n", screen.ReadFinalScore(), screen.ReadTokens());
  }
  if (!colors.empty()) std::printf("%s\n", colors.c_str());
  return 0;
}

const mimbo_cli::Register kRead{{"read", "read [--home X,Y] FILE.bmp", Run}};

}  // namespace
