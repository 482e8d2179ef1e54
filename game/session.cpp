#include "game/session.h"

namespace quarro {

Session::Session(std::uint64_t seed, int zoomPercent) : seed_(seed), game_(seed) {
  view_.zoomPercent = zoomPercent;
  StartGame();
}

void Session::StartGame() {
  game_ = Game(seed_ + static_cast<std::uint64_t>(games_));
  ++games_;
  log_.push_back("game " + std::to_string(games_) + " start");
  Show(Screen::Board, 0, true);
}

void Session::Show(Screen screen, int variant, bool homeIcon) {
  view_.screen = screen;
  view_.variant = variant;
  view_.homeIcon = homeIcon;
  log_.push_back("screen " + ScreenName(screen) + (variant ? " 2" : "") +
                 (homeIcon ? "" : " no-home"));
}

void Session::Press(Point window) { pressed_ = window; }

void Session::Release(Point window) {
  const Point from = pressed_;
  pressed_ = {-1, -1};
  if (from.x < 0) return;
  const int zoom = view_.zoomPercent;
  if (view_.screen == Screen::Board) {
    const int a = CellAt(from, zoom), b = CellAt(window, zoom);
    if (a < 0 || b < 0) return;
    const MoveOutcome out = game_.Move(a, b);
    if (!out.legal) return;
    log_.push_back("move " + std::to_string(a) + " " + std::to_string(b) + " points " +
                   std::to_string(out.points) + " score " + std::to_string(game_.Score()));
    if (game_.Over()) {
      ++finished_;
      log_.push_back("game " + std::to_string(games_) + " over score " +
                     std::to_string(game_.Score()) + " tokens " + std::to_string(game_.Tokens()));
      Show(finished_ % 2 ? Screen::PanelA : Screen::PanelB, 0, true);
    }
    return;
  }
  if (!ButtonAt(view_.screen, from, zoom) || !ButtonAt(view_.screen, window, zoom)) return;
  if (view_.screen == Screen::PanelA || view_.screen == Screen::PanelB) {
    // Between games the portal shows one of its pages, in turn, in both
    // renderings, now and then without the home icon.
    const Screen pages[] = {Screen::Continue, Screen::ContinueGame, Screen::BackToGame};
    Show(pages[(finished_ - 1) % 3], ((finished_ - 1) / 3) % 2, finished_ % 4 != 0);
    return;
  }
  StartGame();
}

}  // namespace quarro
