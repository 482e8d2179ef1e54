#include "game/session.h"

#include <algorithm>
#include <iterator>
#include <span>

namespace quarro {

namespace {

constexpr int kChromeZoomSteps[] = {25,  33,  50,  67,  75,  80,  90,  100, 110,
                                    125, 150, 175, 200, 250, 300, 400, 500};
constexpr int kFirefoxZoomSteps[] = {30,  50,  67,  80,  90,  100, 110,
                                     120, 133, 150, 170, 200, 240, 300};

std::span<const int> ZoomSteps(BrowserFamily family) {
  if (family == BrowserFamily::Firefox) return kFirefoxZoomSteps;
  return kChromeZoomSteps;
}

}  // namespace

int MinZoom(BrowserFamily family) { return ZoomSteps(family).front(); }
int MaxZoom(BrowserFamily family) { return ZoomSteps(family).back(); }

int NextZoomStep(int percent, int direction, BrowserFamily family) {
  const std::span<const int> steps = ZoomSteps(family);
  if (direction > 0) {
    for (int z : steps) {
      if (z > percent) return z;
    }
    return std::max(percent, steps.back());
  }
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
    if (*it < percent) return *it;
  }
  return std::min(percent, steps.front());
}

Session::Session(const SessionOptions& options) : options_(options), game_(options.seed) {
  const BrowserFamily f = options.family;
  options_.defaultZoom = std::clamp(options.defaultZoom, MinZoom(f), MaxZoom(f));
  view_.zoomPercent = std::clamp(options.zoomPercent, MinZoom(f), MaxZoom(f));
  view_.page = {std::max(1, options.page.width), std::max(1, options.page.height)};
  view_.frameTop = std::max(0, options.frameTop);
  view_.displayScale = std::clamp(options.displayScale, 0.5, 4.0);
  view_.sixtieths = f == BrowserFamily::Firefox;
  StartGame();
}

Session::Session(std::uint64_t seed, int zoomPercent)
    : Session(SessionOptions{.seed = seed, .zoomPercent = zoomPercent}) {}

void Session::Note(std::string line) { log_.push_back(std::move(line)); }

void Session::StartGame() {
  const std::uint64_t seed = options_.seed + static_cast<std::uint64_t>(games_);
  game_ =
      options_.shortGames ? Game::Short(seed, options_.arrivals) : Game(seed, options_.arrivals);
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
  SetZoom(options_.defaultZoom);
}

void Session::StepZoom(int direction) {
  SetZoom(NextZoomStep(view_.zoomPercent, direction, options_.family));
}

void Session::SetZoom(int percent) {
  percent = std::clamp(percent, MinZoom(options_.family), MaxZoom(options_.family));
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
  pressAt_ = ToDefaultWindow(view_, window);
}

void Session::Release(Point window) {
  if (!pressed_) return;
  pressed_ = false;
  // Both ends as points of the page at 1:1, where the cells and buttons are;
  // the press is mapped when it happens, the scale it was made at.
  window = ToDefaultWindow(view_, window);
  const Point from = pressAt_;
  if (view_.screen == Screen::Board) {
    const int a = CellAt(from), b = CellAt(window);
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
  if (!ButtonAt(view_.screen, from) || !ButtonAt(view_.screen, window)) return;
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
