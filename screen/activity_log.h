// The assistant's own record of what it did: one line per change of the
// status, move played, game counted, auto-play start and stop, zoom reset and
// page resize. The file is off unless one is given; what a user attaches to a
// bug report, and what a test compares with the game's own log. The last
// lines are kept in memory either way, for a crash report.
#pragma once

#include <array>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

class ActivityLog {
 public:
  ActivityLog() = default;
  ActivityLog(const ActivityLog&) = delete;
  ActivityLog& operator=(const ActivityLog&) = delete;
  ~ActivityLog();

  static constexpr std::size_t kRecentLines = 200;

  // Appends to path (UTF-8, any characters); false (and no log) when it
  // cannot be opened.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return file_ != nullptr; }

  // One line: the local time to the millisecond, then the event text. A line
  // break inside the text would forge a line, so it is written as a space.
  // A failed write turns the log off rather than ever holding up play.
  // The line also goes to the memory ring, open file or not.
  void Write(const std::string& event);

  // The last kRecentLines lines, oldest first. Safe from another thread; a
  // crash report calls it while the writer may be stopped mid-line, so it
  // gives up waiting for the lock after a moment and reads as things are.
  std::vector<std::string> RecentLines() const;
  // The same lines into out[0, capacity), each ending in '\n', without
  // allocating (for a crash report while the heap may be locked); lines that
  // do not fit are left out. Returns the length.
  std::size_t CopyRecentLines(char* out, std::size_t capacity) const;

 private:
  std::FILE* file_ = nullptr;
  mutable std::timed_mutex ringLock_;
  std::array<std::string, kRecentLines> ring_;
  std::size_t ringNext_ = 0;
  std::size_t ringCount_ = 0;
};

// The process's log; closed unless the program was started with one.
ActivityLog& Activity();

// Shorthands; with the file closed they only feed the memory ring.
void LogStatus(const std::string& pane0Text);
void LogMove(int from, int to);
// The drag of the move line before it was released when the user's own hand
// pressed the button: not played.
void LogDragInterrupted(int from, int to);
void LogClick(int item);
void LogGameCounted(int games, int score, int tokens);
void LogAutoPlay(bool on);
void LogZoomReset();
void LogPageResize(int width, int height);
// One Ctrl+plus (in) or Ctrl+minus press at the page scale measured before it.
void LogZoomStep(bool in, int percent);
// Stepping ended: the page's scale after the zoom reset and now.
void LogZoomSet(int fromPercent, int toPercent, int presses);
// The zoom put back where the last stepping set it: steps Ctrl+plus presses
// (negative: Ctrl+minus) after the reset.
void LogZoomRestored(int steps);
void LogPageCannotFit(int percent, int needWidth, int needHeight, int workWidth, int workHeight);
// The page's scale as measured, in whole per cent of a device pixel per page pixel.
void LogPageScale(int percent);
