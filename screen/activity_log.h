// The assistant's own record of what it did: one line per change of the
// status, move played, game counted, auto-play start and stop, zoom reset and
// page resize. Off unless a file is given; what a user attaches to a bug
// report, and what a test compares with the game's own log.
#pragma once

#include <cstdio>
#include <string>

class ActivityLog {
 public:
  ActivityLog() = default;
  ActivityLog(const ActivityLog&) = delete;
  ActivityLog& operator=(const ActivityLog&) = delete;
  ~ActivityLog();

  // Appends to path; false (and no log) when it cannot be opened.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return file_ != nullptr; }

  // One line: the local time to the millisecond, then the event text. A line
  // break inside the text would forge a line, so it is written as a space.
  // A failed write turns the log off rather than ever holding up play.
  void Write(const std::string& event);

 private:
  std::FILE* file_ = nullptr;
};

// The process's log; closed unless the program was started with one.
ActivityLog& Activity();

// Shorthands that do nothing while the log is closed.
void LogStatus(const std::string& pane0Text);
void LogMove(int from, int to);
void LogClick(int item);
void LogGameCounted(int games, int score, int tokens);
void LogAutoPlay(bool on);
void LogZoomReset();
void LogPageResize(int width, int height);
