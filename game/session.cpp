#include "game/session.h"

#include <algorithm>
#include <iterator>

namespace quarro {

namespace {

constexpr int kZoomSteps[] = {25, 33, 50, 67, 75, 80, 90, 100, 110, 125, 150, 175, 200, 250, 300};
constexpr int kMinZoom = kZoomSteps[0];
constexpr int kMaxZoom = kZoomSteps[std::size(kZoomSteps) - 1];

}  // namespace

int NextZoomStep(int percent, int direction) {
  if (direction > 0) {
    for (int z : kZoomSteps) {
      if (z > percent) return z;
    }
    return std::max(percent, kMaxZoom);
  }
  for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it) {
    if (*it < percent) return *it;
  }
  return std::min(percent, kMinZoom);
}

Session::Session(const SessionOptions& options) : options_(options), game_(options.seed) {
  view_.zoomPercent = std::clamp(options.zoomPercent, kMinZoom, kMaxZoom);
  view_.page = {std::max(1, options.page.width), std::max(1, options.page.height)};
  view_.frameTop = std::max(0, options.frameTop);
  StartGame();
}

Session::Session(std::uint64_t seed, int zoomPercent)
    : Session(SessionOptions{.seed = seed, .zoomPercent = zoomPercent}) {}

void Session::Note(std::string line) { log_.push_back(std::move(line)); }

void Session::StartGame() {
  const std::uint64_t seed = options_.seed + static_cast<std::uint64_t>(games_);
  game_ = options_.shortGames ? Game::Short(seed) : Game(seed);
  ++games_;
  Note("game " + std::to_string(games_) + " start seed " + std::to_string(seed));
  Show(Screen::Board, 0, true);
}

void Session::Show(Screen screen, int variant, bool homeIcon) {
  view_.screen = screen;
  view_.variant = variant ? 1 : 0;
  view_.homeIcon = homeIcon;
  Note("screen " + ScreenName(screen) + (view_.variant ? " 2" : "") + (homeIcon ? "" : " no-home"));
  Changed();
}

void Session::SetGame(const Game& game) {
  game_ = game;
  Changed();
}

void Session::ResetZoom() {
  events_.push_back({SessionEvent::Kind::ZoomReset});
  SetZoom(100);
}

void Session::StepZoom(int direction) { SetZoom(NextZoomStep(view_.zoomPercent, direction)); }

void Session::SetZoom(int percent) {
  percent = std::clamp(percent, kMinZoom, kMaxZoom);
  if (percent == view_.zoomPercent) return;
  view_.zoomPercent = percent;
  events_.push_back({SessionEvent::Kind::Zoom});
  Note("zoom " + std::to_string(percent));
  Changed();
}

void Session::SetPageSize(Size page) {
  page = {std::max(1, page.width), std::max(1, page.height)};
  if (page == view_.page) return;
  view_.page = page;
  events_.push_back({SessionEvent::Kind::PageSize});
  Note("page " + std::to_string(page.width) + "x" + std::to_string(page.height));
  Changed();
}

void Session::Press(Point window) {
  pressed_ = true;
  pressAt_ = ToDefaultFrame(window, view_.frameTop);
}

void Session::Release(Point window) {
  if (!pressed_) return;
  pressed_ = false;
  window = ToDefaultFrame(window, view_.frameTop);
  const Point from = pressAt_;
  const int zoom = view_.zoomPercent;
  if (view_.screen == Screen::Board) {
    const int a = CellAt(from, zoom), b = CellAt(window, zoom);
    // A click on a cell, or a drag within a column, is no move.
    if (a < 0 || b < 0 || a % kColumns == b % kColumns) return;
    const MoveOutcome out = game_.Move(a, b);
    if (!out.legal) {
      events_.push_back({SessionEvent::Kind::IllegalMove, a, b});
      Note("refused " + std::to_string(a) + " " + std::to_string(b));
      return;
    }
    events_.push_back({SessionEvent::Kind::Move, a, b});
    Note("move " + std::to_string(a) + " " + std::to_string(b) + " points " +
         std::to_string(out.points) + " score " + std::to_string(game_.Score()));
    Changed();
    if (game_.Over()) {
      ++finished_;
      Note("game " + std::to_string(games_) + " over score " + std::to_string(game_.Score()) +
           " tokens " + std::to_string(game_.Tokens()));
      Show(finished_ % 2 ? Screen::PanelA : Screen::PanelB, 0, true);
    }
    return;
  }
  if (!ButtonAt(view_.screen, from, zoom) || !ButtonAt(view_.screen, window, zoom)) return;
  if (view_.screen == Screen::PanelA || view_.screen == Screen::PanelB) {
    events_.push_back({SessionEvent::Kind::PlayAgain});
    // Between games the portal shows one of its interstitials, in turn and in
    // both renderings.
    const Screen pages[] = {Screen::Continue, Screen::ContinueGame, Screen::BackToGame};
    const int n = std::max(0, finished_ - 1);
    Show(pages[n % 3], (n / 3) % 2, false);
    return;
  }
  GoOn();
}

void Session::GoOn() {
  if (game_.Over()) {
    events_.push_back({SessionEvent::Kind::Continue});
    StartGame();
  } else {
    events_.push_back({SessionEvent::Kind::Resume});
    Show(Screen::Board, 0, true);
  }
}

}  // namespace quarro
