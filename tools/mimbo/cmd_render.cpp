// mimbo render: one screen of the reference game, as the browser window shows
// it, written as a 24-bit .bmp; prints where its anchor is and the board text
// the assistant should read from it. With --anim the last move is played
// through the game's timeline and --at picks the moment drawn.
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "engine/engine.h"
#ifdef MIMBO_DISPLAY_PROFILE
#include "game/display_profile.h"
#endif
#include "game/render.h"
#include "game/session.h"
#include "game/window_image.h"
#include "tools/mimbo/command.h"

namespace {

// The assistant's own engine plays the moves, on the text a perfect reading
// of the board screen gives.
bool NextMove(const quarro::Game& game, int* from, int* to) {
  Engine::LoadBoard(game.BoardText());
  const Engine::Move m = Engine::FindBestMove();
  *from = m.from;
  *to = m.to;
  return m.from >= 0 && m.to >= 0;
}

int Run(const std::vector<std::string>& args) {
  int seed = 1, moves = 0, zoom = 100, variant = 0, at = 0;
  quarro::AnimSpeed anim = quarro::AnimSpeed::None;
  Size page{quarro::kPageWidth, quarro::kPageHeight};
  bool home = true, pageGiven = false;
  double scale = 1.0;
  quarro::Screen screen = quarro::Screen::Board;
  std::string out, icc;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    bool ok = true;
    if (a == "--seed" && hasValue) {
      ok = mimbo_cli::ParseInt(args[++i], &seed);
    } else if (a == "--moves" && hasValue) {
      ok = mimbo_cli::ParseInt(args[++i], &moves) && moves >= 0;
    } else if (a == "--zoom" && hasValue) {
      ok = mimbo_cli::ParseInt(args[++i], &zoom) && zoom >= 25 && zoom <= 500;
    } else if (a == "--scale" && hasValue) {
      // The monitor's scale: frame and page grow with it, as on a laptop at
      // 125 % or 150 %.
      try {
        std::size_t used = 0;
        scale = std::stod(args[++i], &used);
        ok = used == args[i].size() && scale >= 0.5 && scale <= 3;
      } catch (const std::exception&) {
        ok = false;
      }
    } else if (a == "--page" && hasValue) {
      pageGiven = true;
      // A page area of another size, as a resized browser window shows it.
      const std::string& v = args[++i];
      const std::size_t x = v.find('x');
      ok = x != std::string::npos && mimbo_cli::ParseInt(v.substr(0, x), &page.width) &&
           mimbo_cli::ParseInt(v.substr(x + 1), &page.height) && page.width >= 1 &&
           page.height >= 1 && page.width <= 8000 && page.height <= 8000;
    } else if (a == "--variant" && hasValue) {
      ok = mimbo_cli::ParseInt(args[++i], &variant) && (variant == 0 || variant == 1);
    } else if (a == "--screen" && hasValue) {
      ok = quarro::ParseScreen(args[++i], &screen);
    } else if (a == "--anim" && hasValue) {
      ok = quarro::ParseAnimSpeed(args[++i], &anim);
    } else if (a == "--at" && hasValue) {
      // A moment of the timeline: milliseconds after the last move's drop
      // (or the panel's coming up).
      ok = mimbo_cli::ParseInt(args[++i], &at) && at >= 0;
    } else if (a == "--icc" && hasValue) {
      icc = args[++i];
    } else if (a == "--no-home") {
      home = false;
    } else if (out.empty() && !a.empty() && a[0] != '-') {
      out = a;
    } else {
      ok = false;
    }
    if (!ok) {
      std::fprintf(stderr, "mimbo render: bad argument '%s'\n", a.c_str());
      return 2;
    }
  }
  if (out.empty()) {
    std::fprintf(stderr, "mimbo render: no output file\n");
    return 2;
  }
  bool atGiven = false;
  for (const std::string& a : args) atGiven = atGiven || a == "--at";
  if (atGiven && anim == quarro::AnimSpeed::None) {
    std::fprintf(stderr, "mimbo render: --at needs --anim normal or slow\n");
    return 2;
  }

  const bool animated = anim != quarro::AnimSpeed::None;
  quarro::Game game(static_cast<std::uint64_t>(seed));
  int from = 0, to = 0;
  // Animated, the last move is played through the game's timeline.
  const int instant = animated && screen == quarro::Screen::Board ? moves - 1 : moves;
  while (game.MovesPlayed() < instant && !game.Over() && NextMove(game, &from, &to)) {
    if (!game.Move(from, to).legal) break;
  }
  CxImage image;
  quarro::View view{screen, zoom, variant, home, page};
  view.displayScale = scale;
  // Without --page the page area shows the whole game at the page's scale.
  const double s = quarro::PageScale(view);
  if (scale != 1.0 && !pageGiven) {
    view.page = {static_cast<int>(std::lround(quarro::kPageWidth * s)),
                 static_cast<int>(std::lround(quarro::kPageHeight * s))};
  }
  std::uint64_t rests = 0;
  if (!animated) {
    if (!quarro::RenderWindowImage(game, view, &image)) {
      std::fprintf(stderr, "mimbo render: cannot render\n");
      return 1;
    }
  } else {
    quarro::Session session(quarro::SessionOptions{.seed = static_cast<std::uint64_t>(seed),
                                                   .zoomPercent = zoom,
                                                   .page = view.page,
                                                   .displayScale = scale,
                                                   .anim = anim});
    session.SetGame(game);
    if (screen != quarro::Screen::Board || variant != 0 || !home) {
      session.Show(screen, variant, home);
    }
    if (screen == quarro::Screen::Board && moves > 0 && !game.Over() &&
        NextMove(game, &from, &to)) {
      // The drag from the picked cell's centre to the target column's.
      const auto centre = [&](int pos) {
        const Point c = quarro::CellPoint(pos % quarro::kColumns, pos / quarro::kColumns);
        return quarro::ToWindowPoint(
            session.CurrentView(),
            {double(c.x - quarro::kPageOrigin.x), double(c.y + 4 - quarro::kPageOrigin.y)});
      };
      session.Press(centre(from));
      session.Release(centre(to));
    }
    game = session.CurrentGame();
    view.screen = session.CurrentView().screen;
    rests = session.RestsAt();
    if (!quarro::ToImage(session.RenderAt(static_cast<std::uint64_t>(at)), &image)) {
      std::fprintf(stderr, "mimbo render: cannot render\n");
      return 1;
    }
  }
  if (!icc.empty()) {
    // As the monitor is sent it: after the scale's stretch, through its profile.
#ifdef MIMBO_DISPLAY_PROFILE
    std::string error;
    const auto profile = quarro::DisplayProfile::FromArgument(icc, &error);
    if (profile == nullptr) {
      std::fprintf(stderr, "mimbo render: %s\n", error.c_str());
      return 2;
    }
    profile->Apply(image);
#else
    std::fprintf(stderr, "mimbo render: --icc needs a build with Little CMS\n");
    return 2;
#endif
  }
  if (!image.WriteBmp(out)) {
    std::fprintf(stderr, "mimbo render: cannot write %s\n", out.c_str());
    return 1;
  }
  // The home icon rides on the sidebar, which keeps to the page's right edge.
  const Size css = quarro::CssPageSize(view);
  Point anchor{quarro::kHomeIcon.x + css.width - quarro::kPageWidth, quarro::kHomeIcon.y};
  screen = view.screen;
  if (screen == quarro::Screen::Board) anchor = quarro::kBoardAnchor;
  if (screen == quarro::Screen::PanelA || screen == quarro::Screen::PanelB) {
    anchor = quarro::kPanelAnchor;
  }
  if (scale != 1.0) {
    // Where the picture shows it: the CSS page point through the scale.
    anchor = quarro::ToWindowPoint(
        view, {double(anchor.x - quarro::kPageOrigin.x), double(anchor.y - quarro::kPageOrigin.y)});
  }
  std::printf("anchor %d %d\n", anchor.x, anchor.y);
  std::printf("board %s\n", quarro::PerfectReading(game, screen).c_str());
  std::printf("moves %d score %d tokens %d%s\n", game.MovesPlayed(), game.Score(), game.Tokens(),
              game.Over() ? " over" : "");
  if (animated) {
    std::printf("anim %s at %d rests %llu%s\n", quarro::AnimSpeedName(anim).c_str(), at,
                static_cast<unsigned long long>(rests), std::uint64_t(at) < rests ? " moving" : "");
  }
  if (scale != 1.0) {
    std::printf("scale %.4g page %dx%d css %dx%d\n", s, view.page.width, view.page.height,
                css.width, css.height);
  } else if (zoom != 100) {
    std::printf("zoom %d %% (anchor as at 100 %%)\n", zoom);
  }
  return 0;
}

const mimbo_cli::Register kRender({
    "render",
    "render --seed N --screen board|panel-a|panel-b|continue|continue-game|back-to-game|lobby "
    "[--moves K] [--zoom P] [--scale F] [--page WxH] [--variant 0|1] [--no-home] "
    "[--icc FILE|tone:N] [--anim none|normal|slow [--at MS]] OUT.bmp",
    Run,
});

}  // namespace
