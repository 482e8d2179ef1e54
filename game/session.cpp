#include "game/session.h"

#include <algorithm>
#include <cmath>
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

// The pace of a casual browser game, in milliseconds at normal speed: a move
// with one clear takes about 0.85 s, each cascade step 0.59 s more, the end
// panel 1.5 s until its numbers stand.
constexpr int kSettleMs = 80;
constexpr int kFlashMs = 190;
constexpr int kPopMs = 150;
constexpr int kFallMs = 250;
constexpr int kDropInMs = 180;
constexpr int kSlideBackMs = 200;
constexpr int kFloaterMs = 700;
constexpr int kScoreTailMs = 250;
constexpr int kPanelDimMs = 250;
constexpr int kPanelFadeFromMs = 150;
constexpr int kPanelFadeToMs = 500;
constexpr int kPanelStandsMs = 1500;
// The glow comes up once the pointer has rested this long; not scaled.
constexpr int kGlowAfterMs = 300;
// One frame of the presenters' redraw.
constexpr std::uint64_t kFrameMs = 16;
// Browser drag code takes a press as a drag once the pointer has moved this
// far (page pixels); the lifted stack rides this much above the pointer.
constexpr int kDragThreshold = 4;
constexpr float kLift = 6;

using Cells = std::array<Piece, kColumns * kRows>;

Cells CellsOf(const Game& g) {
  Cells cells{};
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c)
      cells[static_cast<std::size_t>(r * kColumns + c)] = g.At(c, r);
  }
  return cells;
}

Piece& At(Cells& cells, int col, int row) {
  return cells[static_cast<std::size_t>(row * kColumns + col)];
}
Piece At(const Cells& cells, int col, int row) {
  return cells[static_cast<std::size_t>(row * kColumns + col)];
}

// Where a piece of cell (col, row) is drawn: its reference pixel in the page.
float CellX(int col) { return static_cast<float>(CellPoint(col, 0).x - kPageOrigin.x); }
float CellY(int row) { return static_cast<float>(CellPoint(0, row).y - kPageOrigin.y); }

struct Group {
  std::vector<int> cells;  // board positions
  int points = 0;
};

void Flood(const Cells& b, int col, int row, int kind, std::vector<int>* out,
           std::array<bool, kColumns * kRows>* seen) {
  if (col < 0 || col >= kColumns || row < 0 || row >= kRows) return;
  const std::size_t i = static_cast<std::size_t>(row * kColumns + col);
  if ((*seen)[i] || b[i].kind != kind) return;
  (*seen)[i] = true;
  out->push_back(static_cast<int>(i));
  Flood(b, col - 1, row, kind, out, seen);
  Flood(b, col, row - 1, kind, out, seen);
  Flood(b, col + 1, row, kind, out, seen);
  Flood(b, col, row + 1, kind, out, seen);
}

// The groups one pass of the game's clearing takes, scanned in its order
// (each taken off before the scan goes on), so the picture tells the
// clearing in the steps the game resolves it in.
std::vector<Group> TakeGroups(Cells& b) {
  std::vector<Group> groups;
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      const Piece p = At(b, c, r);
      if (!p.Plain()) continue;
      std::array<bool, kColumns * kRows> seen{};
      Group g;
      Flood(b, c, r, p.kind, &g.cells, &seen);
      if (g.cells.size() < 5) continue;
      bool doubled = false;
      for (int i : g.cells) doubled = doubled || b[static_cast<std::size_t>(i)].mark != Mark::None;
      const int n = static_cast<int>(g.cells.size());
      g.points = (doubled ? 2 * n : n) + (p.kind == kSpecialKind ? 500 : 0);
      for (int i : g.cells) b[static_cast<std::size_t>(i)] = Piece{};
      groups.push_back(std::move(g));
    }
  }
  return groups;
}

std::string PlusPoints(int points) {
  std::string text = std::to_string(points);
  text.insert(text.begin(), '+');
  return text;
}

float EaseOut(float u) { return 1 - (1 - u) * (1 - u); }
float EaseIn(float u) { return u * u; }

}  // namespace

bool ParseAnimSpeed(std::string_view text, AnimSpeed* out) {
  for (AnimSpeed s : {AnimSpeed::None, AnimSpeed::Normal, AnimSpeed::Slow}) {
    if (text == AnimSpeedName(s)) {
      *out = s;
      return true;
    }
  }
  return false;
}

std::string AnimSpeedName(AnimSpeed speed) {
  switch (speed) {
    case AnimSpeed::None:
      return "none";
    case AnimSpeed::Normal:
      return "normal";
    case AnimSpeed::Slow:
      return "slow";
  }
  return "none";
}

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
  ShowScreen(screen, variant, homeIcon);
  ClearTimeline();
  // A panel put up from outside comes in as after a game.
  if (Animated() && (screen == Screen::PanelA || screen == Screen::PanelB)) LayOutPanel(now_);
}

void Session::ShowScreen(Screen screen, int variant, bool homeIcon) {
  view_.screen = screen;
  view_.variant = variant ? 1 : 0;
  view_.homeIcon = homeIcon;
  Note("screen " + ScreenName(screen) + (view_.variant ? " 2" : "") + (homeIcon ? "" : " no-home"));
  Changed();
}

void Session::SetGame(const Game& game) {
  game_ = game;
  ClearTimeline();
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

// --- the timeline ------------------------------------------------------------

std::uint64_t Session::Ms(int normalMs) const {
  return static_cast<std::uint64_t>(normalMs) * (options_.anim == AnimSpeed::Slow ? 2 : 1);
}

void Session::SetTime(std::uint64_t ms) {
  if (ms <= now_) return;
  now_ = ms;
  if (!Animated()) return;
  FlushMarks(now_);
  if (now_ / kFrameMs != frame_) {
    frame_ = now_ / kFrameMs;
    Changed();
  }
}

void Session::Mark(std::uint64_t at, const std::string& name, const char* edge) {
  marks_.push_back({at, name + " " + edge});
  if (at <= now_) FlushMarks(now_);
}

void Session::FlushMarks(std::uint64_t upTo) {
  std::stable_sort(marks_.begin(), marks_.end(),
                   [](const PendingMark& a, const PendingMark& b) { return a.at < b.at; });
  std::size_t n = 0;
  for (; n < marks_.size() && marks_[n].at <= upTo; ++n) {
    Note("anim " + marks_[n].line + " " + std::to_string(marks_[n].at));
  }
  marks_.erase(marks_.begin(), marks_.begin() + static_cast<std::ptrdiff_t>(n));
}

void Session::ClearTimeline() {
  // Whatever was still to come ends now: the picture shows the new state.
  for (PendingMark& m : marks_) m.at = std::min(m.at, now_);
  FlushMarks(now_);
  transitions_.clear();
  floaters_.clear();
  scoreEnd_ = 0;
  panelLaidOut_ = false;
  lifted_ = false;
  busyUntil_ = std::min(busyUntil_, now_);
}

bool Session::LiftedStack(int* col, int* row) const {
  const int a = CellAt(pressAt_);
  if (a < 0 || game_.At(a % kColumns, a / kColumns).Empty()) return false;
  *col = a % kColumns;
  *row = a / kColumns;
  return true;
}

void Session::PointerMove(Point window) {
  if (!Animated()) return;
  pointer_ = ToDefaultWindow(view_, window);
  pointerKnown_ = true;
  pointerMovedAt_ = now_;
  int col = 0, row = 0;
  if (pressed_ && !lifted_ && view_.screen == Screen::Board && LiftedStack(&col, &row) &&
      std::max(std::abs(pointer_.x - pressAt_.x), std::abs(pointer_.y - pressAt_.y)) >
          kDragThreshold) {
    lifted_ = true;
    Mark(now_, "drag", "start");
  }
  Changed();
}

void Session::PointerLeave() {
  if (!Animated() || !pointerKnown_) return;
  pointerKnown_ = false;
  Changed();
}

void Session::LayOutSlideBack(float dx, float dy) {
  int col = 0, row = 0;
  if (!LiftedStack(&col, &row)) return;
  Transition t;
  t.kind = Transition::Kind::SlideBack;
  t.start = now_;
  t.end = now_ + Ms(kSlideBackMs);
  t.rest = CellsOf(game_);
  for (int r = row; r >= 0; --r) {
    const Piece p = At(t.rest, col, r);
    if (p.Empty()) continue;
    At(t.rest, col, r) = Piece{};
    t.glides.push_back({p, CellX(col) + dx, CellY(r) + dy - kLift, CellX(col), CellY(r)});
  }
  transitions_.clear();
  floaters_.clear();
  busyUntil_ = t.end;
  Mark(t.start, "slide-back", "start");
  Mark(t.end, "slide-back", "end");
  transitions_.push_back(std::move(t));
}

void Session::LayOutMove(const Game& before, int fromCol, int fromRow, int toCol, float dx,
                         float dy) {
  transitions_.clear();
  floaters_.clear();
  const std::uint64_t start = now_;
  std::uint64_t t = now_;
  auto add = [&](Transition tr, const char* name, std::uint64_t length) {
    tr.start = t;
    tr.end = t + length;
    t = tr.end;
    Mark(tr.start, name, "start");
    Mark(tr.end, name, "end");
    transitions_.push_back(std::move(tr));
  };
  Mark(start, "move", "start");

  // The stack glides from where the pointer let it go onto its column.
  Cells b = CellsOf(before);
  Transition settle;
  settle.kind = Transition::Kind::Settle;
  const int landing = before.LandingRow(toCol);
  int placed = 0;
  std::vector<std::pair<int, Piece>> stack;
  for (int r = fromRow; r >= 0; --r) {
    const Piece p = At(b, fromCol, r);
    if (p.Empty()) continue;
    At(b, fromCol, r) = Piece{};
    const int to = landing - placed++;
    settle.glides.push_back(
        {p, CellX(fromCol) + dx, CellY(r) + dy - kLift, CellX(toCol), CellY(to)});
    stack.push_back({to, p});
  }
  settle.rest = b;
  for (const auto& [row, p] : stack) At(b, toCol, row) = p;
  add(std::move(settle), "settle", Ms(kSettleMs));

  // Each pass of the clearing: the groups flash, pop (their points float
  // up), and what stood on them falls.
  Game check = Game::Empty();
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) check.Set(c, r, At(b, c, r));
  }
  check.Resolve();
  const std::size_t settled = transitions_.size();
  std::uint64_t firstPop = 0, lastPop = 0;
  for (;;) {
    Cells after = b;
    const std::vector<Group> groups = TakeGroups(after);
    if (!groups.empty()) {
      Transition flash;
      flash.kind = Transition::Kind::Flash;
      flash.rest = after;
      for (const Group& g : groups) {
        float sx = 0, sy = 0;
        for (int i : g.cells) {
          const int c = i % kColumns, r = i / kColumns;
          flash.glides.push_back({At(b, c, r), CellX(c), CellY(r), CellX(c), CellY(r)});
          sx += CellX(c);
          sy += CellY(r);
        }
        const float n = static_cast<float>(g.cells.size());
        floaters_.push_back({PlusPoints(g.points), sx / n, sy / n + 12, t, t + Ms(kFloaterMs)});
      }
      Transition pop = flash;
      pop.kind = Transition::Kind::Pop;
      add(std::move(flash), "flash", Ms(kFlashMs));
      if (firstPop == 0) firstPop = t;
      add(std::move(pop), "pop", Ms(kPopMs));
      lastPop = t;
    }
    // Gravity, column by column.
    Transition fall;
    fall.kind = Transition::Kind::Fall;
    fall.rest = Cells{};
    bool moved = false;
    Cells fallen{};
    for (int c = 0; c < kColumns; ++c) {
      int write = kRows - 1;
      for (int r = kRows - 1; r >= 0; --r) {
        const Piece p = At(after, c, r);
        if (p.Empty()) continue;
        At(fallen, c, write) = p;
        if (write != r) {
          moved = true;
          fall.glides.push_back({p, CellX(c), CellY(r), CellX(c), CellY(write)});
        } else {
          At(fall.rest, c, r) = p;
        }
        --write;
      }
    }
    b = fallen;
    if (!moved) break;
    add(std::move(fall), "fall", Ms(kFallMs));
  }
  bool agrees = true;
  for (int r = 0; r < kRows && agrees; ++r) {
    for (int c = 0; c < kColumns && agrees; ++c) agrees = At(b, c, r) == check.At(c, r);
  }
  if (!agrees) {
    // Not the game's own clearing: no steps rather than wrong ones.
    const std::uint64_t settleEnd = transitions_[settled - 1].end;
    std::erase_if(marks_, [&](const PendingMark& m) { return m.at > settleEnd; });
    transitions_.resize(settled);
    floaters_.clear();
    t = transitions_.back().end;
    firstPop = lastPop = 0;
    b = CellsOf(check);
  }

  // The new pieces drop in from above the board: on every column that only
  // grew. A column the arrivals changed otherwise shows its end at once.
  const Cells end = CellsOf(game_);
  if (end != b) {
    Transition drop;
    drop.kind = Transition::Kind::DropIn;
    drop.rest = b;
    bool consistent = true;
    for (int c = 0; c < kColumns; ++c) {
      int lowestNew = -1;
      for (int r = kRows - 1; r >= 0; --r) {
        const Piece was = At(b, c, r), is = At(end, c, r);
        if (was == is) continue;
        if (!was.Empty()) {
          consistent = false;
          break;
        }
        if (lowestNew < 0) lowestNew = r;
        drop.glides.push_back({is, CellX(c), CellY(r - lowestNew - 1), CellX(c), CellY(r)});
      }
    }
    if (consistent) add(std::move(drop), "drop-in", Ms(kDropInMs));
  }

  // The score counts up from the first pop to a little after the last.
  scoreFrom_ = before.Score();
  scoreTo_ = game_.Score();
  scoreEnd_ = 0;
  if (scoreTo_ != scoreFrom_) {
    scoreStart_ = firstPop != 0 ? firstPop : t;
    scoreEnd_ = (lastPop != 0 ? lastPop : t) + Ms(kScoreTailMs);
    Mark(scoreStart_, "score", "start");
    Mark(scoreEnd_, "score", "end");
  }
  std::uint64_t moveEnd = std::max(t, scoreEnd_);
  for (const Floater& f : floaters_) moveEnd = std::max(moveEnd, f.end);
  busyUntil_ = moveEnd;
  Mark(moveEnd, "move", "end");
}

void Session::LayOutPanel(std::uint64_t start) {
  panelLaidOut_ = true;
  panelStart_ = start;
  panelAcceptsAt_ = start + Ms(kPanelFadeToMs);
  const std::uint64_t end = start + Ms(kPanelStandsMs);
  busyUntil_ = std::max(busyUntil_, end);
  Mark(start, "panel", "start");
  Mark(end, "panel", "end");
}

Motion Session::MotionAt(std::uint64_t t) const {
  Motion m;
  m.timeMs = static_cast<double>(t);
  if (view_.screen != Screen::Board && view_.screen != Screen::PanelA &&
      view_.screen != Screen::PanelB) {
    return m;
  }
  for (const Transition& tr : transitions_) {
    if (t < tr.start || t >= tr.end) continue;
    const float u = static_cast<float>(t - tr.start) / static_cast<float>(tr.end - tr.start);
    m.cellsGiven = true;
    m.cells = tr.rest;
    for (const Glide& g : tr.glides) {
      PieceSprite s;
      s.piece = g.piece;
      float e = u;
      switch (tr.kind) {
        case Transition::Kind::Settle:
          e = EaseOut(u);
          break;
        case Transition::Kind::SlideBack:
          e = EaseOut(u);
          s.lifted = true;
          break;
        case Transition::Kind::Flash:
          // Two blinks.
          s.flash = 0.5f - 0.5f * std::cos(4 * 3.14159265f * u);
          break;
        case Transition::Kind::Pop:
          s.pop = u;
          break;
        case Transition::Kind::Fall:
        case Transition::Kind::DropIn:
          e = EaseIn(u);
          break;
      }
      s.x = g.fromX + (g.toX - g.fromX) * e;
      s.y = g.fromY + (g.toY - g.fromY) * e;
      m.sprites.push_back(s);
    }
    break;
  }
  int col = 0, row = 0;
  if (lifted_ && !m.cellsGiven && LiftedStack(&col, &row)) {
    m.cellsGiven = true;
    m.cells = CellsOf(game_);
    const float dx = static_cast<float>(pointer_.x - pressAt_.x);
    const float dy = static_cast<float>(pointer_.y - pressAt_.y) - kLift;
    for (int r = row; r >= 0; --r) {
      const Piece p = At(m.cells, col, r);
      if (p.Empty()) continue;
      At(m.cells, col, r) = Piece{};
      PieceSprite s;
      s.piece = p;
      s.x = CellX(col) + dx;
      s.y = CellY(r) + dy;
      s.lifted = true;
      m.sprites.push_back(s);
    }
  }
  for (const Floater& f : floaters_) {
    if (t < f.start || t >= f.end) continue;
    const float u = static_cast<float>(t - f.start) / static_cast<float>(f.end - f.start);
    m.texts.push_back({f.text, f.x, f.y - 30 * EaseOut(u), u < 0.6f ? 1 : (1 - u) / 0.4f});
  }
  if (scoreEnd_ != 0 && t < scoreEnd_) {
    const float u = t < scoreStart_ ? 0
                                    : static_cast<float>(t - scoreStart_) /
                                          static_cast<float>(scoreEnd_ - scoreStart_);
    m.score = scoreFrom_ + static_cast<int>(std::floor((scoreTo_ - scoreFrom_) * u));
  }
  if (view_.screen == Screen::Board && !pressed_ && !lifted_ && pointerKnown_ && t >= busyUntil_ &&
      t >= pointerMovedAt_ + kGlowAfterMs) {
    const int cell = CellAt(pointer_);
    if (cell >= 0 && !game_.At(cell % kColumns, cell / kColumns).Empty()) {
      m.glowCell = cell;
      const float phase = static_cast<float>((t - pointerMovedAt_) % 1400) / 1400.0f;
      m.glow = 0.55f + 0.25f * std::sin(2 * 3.14159265f * phase);
    }
  }
  if (view_.screen != Screen::Board && panelLaidOut_) {
    const auto part = [&](int fromMs, int toMs) {
      if (t <= panelStart_ + Ms(fromMs)) return 0.0f;
      if (t >= panelStart_ + Ms(toMs)) return 1.0f;
      return static_cast<float>(t - panelStart_ - Ms(fromMs)) /
             static_cast<float>(Ms(toMs - fromMs));
    };
    m.dim = part(0, kPanelDimMs);
    m.panelAlpha = part(kPanelFadeFromMs, kPanelFadeToMs);
    const float count = EaseOut(part(kPanelFadeToMs, kPanelStandsMs));
    if (count < 1) {
      m.panelScore = static_cast<int>(std::floor(game_.Score() * count));
      m.panelTokens = static_cast<int>(std::floor(game_.Tokens() * count));
    }
  }
  return m;
}

Canvas Session::Render() const {
  if (!Animated()) return RenderWindow(game_, view_);
  return RenderAt(now_);
}

Canvas Session::RenderAt(std::uint64_t ms) const {
  if (!Animated()) return RenderWindow(game_, view_);
  return RenderWindow(game_, view_, MotionAt(ms));
}

// --- input -------------------------------------------------------------------

void Session::Press(Point window) {
  pressAt_ = ToDefaultWindow(view_, window);
  // The board takes no new drag while the last move plays out.
  busyPress_ = Animated() && view_.screen == Screen::Board && now_ < busyUntil_;
  pressed_ = !busyPress_;
  lifted_ = false;
  if (Animated()) {
    pointer_ = pressAt_;
    pointerKnown_ = true;
    pointerMovedAt_ = now_;
  }
}

void Session::Release(Point window) {
  if (busyPress_) {
    // Said in the log: a drag made on a board in motion, not taken.
    busyPress_ = false;
    Note("busy " + std::to_string(CellAt(pressAt_)) + " " +
         std::to_string(CellAt(ToDefaultWindow(view_, window))));
    return;
  }
  if (!pressed_) return;
  pressed_ = false;
  // Both ends as points of the page at 1:1, where the cells and buttons are;
  // the press is mapped when it happens, the scale it was made at.
  window = ToDefaultWindow(view_, window);
  const Point from = pressAt_;
  if (view_.screen == Screen::Board) {
    const bool wasLifted = lifted_;
    lifted_ = false;
    const float dx = static_cast<float>(window.x - from.x),
                dy = static_cast<float>(window.y - from.y);
    if (Animated()) {
      pointer_ = window;
      pointerMovedAt_ = now_;
      // Short of the drag threshold the press was a click.
      if (!wasLifted && std::max(std::abs(dx), std::abs(dy)) <= kDragThreshold) return;
      if (wasLifted) Mark(now_, "drag", "end");
    }
    const int a = CellAt(from), b = CellAt(window);
    // A click on a cell, or a drag within a column, is no move.
    if (a < 0 || b < 0 || a % kColumns == b % kColumns) {
      if (Animated()) {
        LayOutSlideBack(dx, dy);
        Changed();
      }
      return;
    }
    const Game before = game_;
    const MoveOutcome out = game_.Move(a, b);
    if (!out.legal) {
      events_.push_back({SessionEvent::Kind::IllegalMove, a, b});
      Note("refused " + std::to_string(a) + " " + std::to_string(b));
      if (Animated()) {
        LayOutSlideBack(dx, dy);
        Changed();
      }
      return;
    }
    events_.push_back({SessionEvent::Kind::Move, a, b});
    Note("move " + std::to_string(a) + " " + std::to_string(b) + " points " +
         std::to_string(out.points) + " score " + std::to_string(game_.Score()));
    if (Animated()) LayOutMove(before, a % kColumns, a / kColumns, b % kColumns, dx, dy);
    Changed();
    if (game_.Over()) {
      ++finished_;
      Note("game " + std::to_string(games_) + " over score " + std::to_string(game_.Score()) +
           " tokens " + std::to_string(game_.Tokens()));
      ShowScreen(finished_ % 2 ? Screen::PanelA : Screen::PanelB, 0, true);
      // The panel comes in once the last move has played out.
      if (Animated()) LayOutPanel(busyUntil_);
    }
    return;
  }
  // The panel's button takes clicks once the panel is there.
  if (Animated() && panelLaidOut_ && now_ < panelAcceptsAt_) return;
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
