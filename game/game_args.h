// The command line of quarro-game.exe, the reference game's Windows program:
// portable, so it is tested natively.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/browser_family.h"
#include "game/render.h"
#include "game/rules.h"
#include "game/session.h"

namespace quarro {

struct GameArgs {
  std::uint64_t seed = 1;
  int zoomPercent = 100;
  // The page area at 100 %: the program scales it by the display scale.
  Size page = {kPageWidth, kPageHeight};
  Point position = {40, 30};  // the window's outer top-left on the screen
  std::string logPath;        // empty: no log
  bool shortGames = false;
  ArrivalRule arrivals = ArrivalRule::Reference;
  Screen screen = Screen::Board;
  BrowserFamily browser = BrowserFamily::Chrome;  // the browser it presents as
  // --zoom was given: it opens at zoomPercent whatever the profile says.
  bool zoomGiven = false;
  // What Ctrl+0 returns to: the browser's default zoom setting.
  int defaultZoom = 100;
  // The file the site's zoom is kept in across a close, as a browser profile
  // keeps it; empty: not kept.
  std::string profilePath;
  // How the game moves (--anim none|normal|slow).
  AnimSpeed anim = AnimSpeed::Normal;
};

// False with a one-line reason for anything it does not understand.
bool ParseGameArgs(const std::vector<std::string>& args, GameArgs* out, std::string* error);
std::string GameUsage();

}  // namespace quarro
