#include "screen/activity_log.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

ActivityLog::~ActivityLog() { Close(); }

bool ActivityLog::Open(const std::string& path) {
  Close();
  if (path.empty()) return false;
#ifdef _WIN32
  // The narrow fopen speaks the ANSI code page, not UTF-8.
  const std::filesystem::path wide(std::u8string(path.begin(), path.end()));
  file_ = _wfopen(wide.c_str(), L"ab");
#else
  file_ = std::fopen(path.c_str(), "ab");
#endif
  return file_ != nullptr;
}

void ActivityLog::Close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

void ActivityLog::Write(const std::string& event) {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const int ms = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &seconds);
#else
  localtime_r(&seconds, &local);
#endif
  char stamp[32];
  const std::size_t n = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  std::string line(stamp, n);
  char frac[8];
  std::snprintf(frac, sizeof frac, ".%03d ", ms);
  line += frac;
  for (char c : event) line += (c == '\n' || c == '\r') ? ' ' : c;
  {
    const std::unique_lock<std::timed_mutex> hold(ringLock_);
    ring_[ringNext_] = line;
    ringNext_ = (ringNext_ + 1) % kRecentLines;
    if (ringCount_ < kRecentLines) ++ringCount_;
  }
  if (file_ == nullptr) return;
  line += '\n';
  if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fflush(file_) != 0) {
    Close();
  }
}

std::vector<std::string> ActivityLog::RecentLines() const {
  std::unique_lock<std::timed_mutex> hold(ringLock_, std::defer_lock);
  // The writer may be the thread that died holding the lock.
  (void)hold.try_lock_for(std::chrono::milliseconds(200));
  std::vector<std::string> lines;
  lines.reserve(ringCount_);
  const std::size_t first = (ringNext_ + kRecentLines - ringCount_) % kRecentLines;
  for (std::size_t i = 0; i < ringCount_; ++i) lines.push_back(ring_[(first + i) % kRecentLines]);
  return lines;
}

std::size_t ActivityLog::CopyRecentLines(char* out, std::size_t capacity) const {
  std::unique_lock<std::timed_mutex> hold(ringLock_, std::defer_lock);
  (void)hold.try_lock_for(std::chrono::milliseconds(200));
  // The newest lines matter most: the oldest are the ones left out.
  const std::size_t first = (ringNext_ + kRecentLines - ringCount_) % kRecentLines;
  std::size_t skip = ringCount_, need = 0;
  while (skip > 0) {
    const std::size_t length = ring_[(first + skip - 1) % kRecentLines].size() + 1;
    if (need + length > capacity) break;
    need += length;
    --skip;
  }
  std::size_t size = 0;
  for (std::size_t i = skip; i < ringCount_; ++i) {
    const std::string& line = ring_[(first + i) % kRecentLines];
    std::memcpy(out + size, line.data(), line.size());
    size += line.size();
    out[size++] = '\n';
  }
  return size;
}

ActivityLog& Activity() {
  static ActivityLog log;
  return log;
}

namespace {

void Log(const std::string& event) { Activity().Write(event); }

}  // namespace

void LogStatus(const std::string& pane0Text) {
  // The monitor writes the status twice a second; the log wants its changes.
  static std::string last;
  if (pane0Text == last) return;
  last = pane0Text;
  Log("status " + pane0Text);
}
void LogMove(int from, int to) { Log("move " + std::to_string(from) + " " + std::to_string(to)); }
void LogDragInterrupted(int from, int to) {
  Log("drag-interrupted " + std::to_string(from) + " " + std::to_string(to));
}
void LogClick(int item) { Log("click " + std::to_string(item)); }
void LogGameCounted(int games, int score, int tokens) {
  Log("game " + std::to_string(games) + " score " + std::to_string(score) + " tokens " +
      std::to_string(tokens));
}
void LogAutoPlay(bool on) { Log(on ? "autoplay on" : "autoplay off"); }
void LogZoomReset() { Log("zoom-reset"); }
void LogPageScale(int percent) { Log("page-scale " + std::to_string(percent)); }
void LogZoomStep(bool in, int percent) {
  Log(std::string(in ? "zoom-in" : "zoom-out") + " page-scale " + std::to_string(percent));
}
void LogZoomSet(int fromPercent, int toPercent, int presses) {
  Log("zoom-set page at " + std::to_string(fromPercent) + " %, " + std::to_string(presses) +
      (presses == 1 ? " step" : " steps") + ", now at " + std::to_string(toPercent) + " %");
}
void LogZoomRestored(int steps) {
  const int n = std::abs(steps);
  Log("zoom-restored " + std::to_string(n) + (n == 1 ? " step " : " steps ") +
      (steps > 0 ? "in" : "out") + ", where it was set before");
}
void LogPageCannotFit(int percent, int needWidth, int needHeight, int workWidth, int workHeight) {
  Log("page-cannot-fit page at " + std::to_string(percent) + " % needs " +
      std::to_string(needWidth) + " x " + std::to_string(needHeight) + ", screen has " +
      std::to_string(workWidth) + " x " + std::to_string(workHeight));
}
void LogPageResize(int width, int height) {
  Log("resize " + std::to_string(width) + " " + std::to_string(height));
}
