// What a bug report holds, and how it is written: the last capture of the
// game as a BMP (so a misread can be replayed offline with `mimbo read`) and
// a text with everything else the program knew at the time.
#pragma once

#include <array>
#include <string>

#include "imaging/cximage.h"
#include "platform/desktop.h"

inline constexpr const char* kProgramVersion = "4.3";

struct BugReportInfo {
  std::string version = kProgramVersion;
  int screenState = 0;
  Point anchor;
  std::string boardText;
  std::string gameClass;
  std::string gameTitle;
  Rect gameRect;
  bool hasGameWindow = false;
  std::string settings;  // SettingsAsText()
  std::array<std::string, 5> status;
};

// The report's text, as shown before saving and written to report.txt.
std::string BugReportText(const BugReportInfo& info);

// Creates folder (and its parents) and writes report.txt and, when there is
// a capture, snapshot.bmp into it. False when anything could not be written.
bool SaveBugReport(const std::string& folder, const BugReportInfo& info, const CxImage* snapshot);

inline constexpr const char* kBugReportText = "report.txt";
inline constexpr const char* kBugReportSnapshot = "snapshot.bmp";
