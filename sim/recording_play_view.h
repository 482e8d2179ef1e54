// A PlayView that keeps what the cycle showed, for tests and the headless
// runner. The cursor and the window-under-cursor test go to the fake desktop.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/play_view.h"
#include "platform/fake/fake_desktop.h"

class RecordingPlayView : public PlayView {
 public:
  explicit RecordingPlayView(FakeDesktop& desktop) : desktop_(desktop) {}

  void SetStatusPane(int pane, const std::string& text) override {
    if (pane >= 0 && pane < static_cast<int>(panes.size())) panes[pane] = text;
    paneWrites.push_back({pane, text});
    // Long runs write pane 0 every half second; keep the recent ones only.
    if (paneWrites.size() > 4096) paneWrites.erase(paneWrites.begin(), paneWrites.begin() + 2048);
  }
  void SetBoardText(const BoardText& text) override {
    board = text;
    ++boardWrites;
    if (onBoard) onBoard(text);
  }
  void SetHint(const MoveList& moves) override {
    hint = moves;
    ++hintWrites;
  }
  void ShowPlaying(bool playing) override { looks.push_back(playing); }
  void MoveCursor(Point screen) override {
    cursorMoves.push_back(screen);
    desktop_.UserMoveCursor(screen);
  }
  bool IsAutoPlayButtonAt(Point screen) override {
    return autoPlayButton != 0 && desktop_.WindowFromPoint(screen) == autoPlayButton;
  }

  // Each reading as it is shown, before anything is played on it.
  std::function<void(const BoardText&)> onBoard;

  struct PaneWrite {
    int pane;
    std::string text;
  };
  std::array<std::string, 5> panes;
  std::vector<PaneWrite> paneWrites;
  BoardText board;
  int boardWrites = 0;
  MoveList hint;
  int hintWrites = 0;
  std::vector<bool> looks;  // every ShowPlaying, in order
  std::vector<Point> cursorMoves;
  WindowHandle autoPlayButton = 0;

 private:
  FakeDesktop& desktop_;
};

// A button of our main window: a left click on it is its command, as
// BN_CLICKED comes on the release.
class FakeButtonWindow : public FakeWindow {
 public:
  explicit FakeButtonWindow(std::function<void()> onClick) : onClick_(std::move(onClick)) {}

 protected:
  void OnMouse(const FakeMouseEvent& event) override {
    if (event.kind == FakeMouseEvent::Kind::Release &&
        event.button == FakeMouseEvent::Button::Left && onClick_) {
      onClick_();
    }
  }

 private:
  std::function<void()> onClick_;
};
