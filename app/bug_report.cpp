/*
 * Turns a BugReportInfo into plain text and saves that text, with the last capture beside it when
 * there is one, in a folder created if needed. SaveBugReport writes exactly what BugReportText
 * returns for the same info. Trouble with the folder or either file comes back as false.
 */
#include "app/bug_report.h"

#include <filesystem>
#include <fstream>
#include <sstream>

std::string BugReportText(const BugReportInfo& info) {
  std::ostringstream out;
  out << "Quarro Mimbo " << info.version << " bug report\n";
  out << "ScreenState: " << info.screenState << "\n";
  out << "Anchor: " << info.anchor.x << "," << info.anchor.y << "\n";
  out << "Board: " << (info.boardText.empty() ? "(none read yet)" : info.boardText) << "\n";
  if (info.hasGameWindow) {
    out << "Game window class: " << info.gameClass << "\n";
    out << "Game window title: " << info.gameTitle << "\n";
    out << "Game window rect: " << info.gameRect.left << "," << info.gameRect.top << ","
        << info.gameRect.right << "," << info.gameRect.bottom << "\n";
  } else {
    out << "Game window: none found\n";
  }
  out << "Settings:\n" << info.settings;
  // Ends the settings block only when its text lacks a final newline, so that "Status:" starts its
  // own line. Empty settings need nothing, as the heading has already ended its line.
  if (!info.settings.empty() && info.settings.back() != '\n') out << "\n";
  out << "Status:\n";
  for (std::size_t i = 0; i < info.status.size(); ++i) {
    out << "  pane " << i << ": " << info.status[i] << "\n";
  }
  return out.str();
}

bool SaveBugReport(const std::string& folder, const BugReportInfo& info, const CxImage* snapshot) {
  namespace fs = std::filesystem;
  std::error_code error;
  // UTF-8, whatever the system's code page: the folder may be "C:\Users\Zoë".
  const fs::path dir(std::u8string(folder.begin(), folder.end()));
  fs::create_directories(dir, error);
  if (error || !fs::is_directory(dir, error)) return false;
  bool ok = true;
  if (snapshot != nullptr && snapshot->IsValid()) {
    const std::vector<std::uint8_t> bmp = snapshot->EncodeBmp();
    std::ofstream picture(dir / kBugReportSnapshot, std::ios::binary | std::ios::trunc);
    picture.write(reinterpret_cast<const char*>(bmp.data()), std::streamsize(bmp.size()));
    picture.close();
    // Asked only after close(), which flushes: a full disk may not show before then. A failed
    // picture makes the result false, but the text is still written.
    ok = !bmp.empty() && !picture.fail();
  }
  std::ofstream text(dir / kBugReportText, std::ios::binary | std::ios::trunc);
  text << BugReportText(info);
  text.close();
  return ok && !text.fail();
}
