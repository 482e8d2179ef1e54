// QuarroMimbo.exe on a display of more logical pixels per inch than 96 (ctest
// runs this in a Wine prefix of its own at MIMBO_DPI), checked from outside:
// whatever the caption, menu and frame take, the client shows the whole skin
// with the status texts on its boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "imaging/analysis.h"
#include "res/resource_ids.h"
#include "tests/win32_support/win32_support.h"
#include "ui/main_layout.h"
#include "ui/skin_layout.h"

namespace {

using win32_test::ClientRectOf;
using win32_test::ExeFolder;
using win32_test::Widen;

constexpr int kSkinId = 156;
constexpr wchar_t kMetricsKey[] = L"Control Panel\\Desktop\\WindowMetrics";

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

bool Contains(const RECT& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Where hwnd's client differs from the skin shown from row topRow on, outside
// its visible controls and the status boxes laid out for the skin: its last
// row and column carry on beyond it. Empty when nowhere; a status text laid
// out for a client taller than the skin lands on the boxes' edges.
std::string SkinDifferences(HWND hwnd, const CxImage& skin, int topRow) {
  RECT client{};
  GetClientRect(hwnd, &client);
  std::vector<RECT> covered;
  for (const int id : {IDC_DISPLAY, IDC_AUTOPLAY, IDC_SHOWHINT, IDC_PLAYHINT, IDC_COLLAPSE}) {
    const HWND control = GetDlgItem(hwnd, id);
    if (IsWindowVisible(control)) covered.push_back(ClientRectOf(hwnd, control));
  }
  const int width = static_cast<int>(skin.Width()), height = static_cast<int>(skin.Height());
  for (const Rect& pane : StatusPaneRects(width, height - topRow)) {
    covered.push_back(RECT{pane.left, pane.top, pane.right, pane.bottom});
  }
  const auto shown = win32_test::CaptureClient(hwnd, 0, 0, client.right, client.bottom);
  if (!shown) return "no capture";
  int wrong = 0, firstX = -1, firstY = -1;
  for (int y = 0; y < client.bottom; ++y) {
    for (int x = 0; x < client.right; ++x) {
      bool skip = false;
      for (const RECT& r : covered) skip = skip || Contains(r, x, y);
      if (skip) continue;
      const Color want =
          win32_test::PixelAt(skin, std::min(x, width - 1), std::min(y + topRow, height - 1));
      if (win32_test::PixelAt(*shown, x, y) == want) continue;
      if (wrong++ == 0) firstX = x, firstY = y;
    }
  }
  if (wrong == 0) return "";
  return std::to_string(wrong) + " pixels, the first at " + std::to_string(firstX) + "," +
         std::to_string(firstY);
}

// Caption and menu heights (in 96-DPI pixels) for the programs started while
// this lives, the prefix's own values back when it goes.
class WindowMetrics {
 public:
  WindowMetrics(int captionHeight, int menuHeight) {
    Set(L"CaptionHeight", captionHeight);
    Set(L"MenuHeight", menuHeight);
  }
  ~WindowMetrics() {
    for (const auto& [name, value] : saved_) {
      RegSetKeyValueW(HKEY_CURRENT_USER, kMetricsKey, name.c_str(), REG_SZ, value.c_str(),
                      static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    }
  }
  WindowMetrics(const WindowMetrics&) = delete;
  WindowMetrics& operator=(const WindowMetrics&) = delete;

 private:
  void Set(const std::wstring& name, int pixels) {
    if (pixels == 0) return;
    wchar_t old[64] = {};
    DWORD size = sizeof old;
    if (RegGetValueW(HKEY_CURRENT_USER, kMetricsKey, name.c_str(), RRF_RT_REG_SZ, nullptr, old,
                     &size) == ERROR_SUCCESS) {
      saved_.emplace_back(name, old);
    }
    const std::wstring value = std::to_wstring(pixels);
    RegSetKeyValueW(HKEY_CURRENT_USER, kMetricsKey, name.c_str(), REG_SZ, value.c_str(),
                    static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  }
  std::vector<std::pair<std::wstring, std::wstring>> saved_;
};

struct Frame {
  const char* name;
  int captionHeight, menuHeight;  // 0: the prefix's own
};

// Wine's own frame leaves the high-DPI window's client taller than the skin;
// a taller caption and menu (a larger title font) leave it shorter.
const Frame kFrames[] = {
    {"Wine's own caption and menu", 0, 0},
    {"a caption of 24 and a menu of 22", 24, 22},
};

TEST(MainWindowAtHighDpi, ClientShowsTheWholeSkinWithTheStatusTextsOnIt) {
  const char* wanted = std::getenv("MIMBO_DPI");
  ASSERT_NE(wanted, nullptr) << "run by ctest, in a prefix at that DPI";
  const HDC screen = GetDC(nullptr);
  const int dpiX = GetDeviceCaps(screen, LOGPIXELSX), dpiY = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // At 96 the window is never resized and all of this holds anyway.
  ASSERT_EQ(dpiY, std::atoi(wanted));
  const Bitmap skinPicture = LoadBitmapResource(kSkinId);
  ASSERT_TRUE(skinPicture);
  const Size skin = BitmapSize(skinPicture.get());
  const DpiResize floor = HighDpiResize(dpiX + dpiY, skin.width, skin.height);
  ASSERT_TRUE(floor.resize);

  // A folder of its own: the program writes its settings beside itself.
  const std::wstring folder = ExeFolder() + L"dpi" + Widen(wanted) + L"\\";
  CreateDirectoryW(folder.c_str(), nullptr);
  ASSERT_TRUE(CopyFileW((ExeFolder() + L"QuarroMimbo.exe").c_str(),
                        (folder + L"QuarroMimbo.exe").c_str(), FALSE));

  std::vector<int> frameHeights;
  for (const Frame& frame : kFrames) {
    SCOPED_TRACE(frame.name);
    const WindowMetrics metrics(frame.captionHeight, frame.menuHeight);
    win32_test::Process mimbo;
    ASSERT_TRUE(mimbo.Start(L"\"" + folder + L"QuarroMimbo.exe\"", folder));
    const HWND hwnd =
        win32_test::FindProcessWindow(mimbo.Id(), nullptr, win32_test::kMainCaption, 15000);
    ASSERT_NE(hwnd, nullptr);
    win32_test::PumpFor(1000);

    RECT window{}, client{};
    GetWindowRect(hwnd, &window);
    GetClientRect(hwnd, &client);
    const int windowWidth = window.right - window.left, windowHeight = window.bottom - window.top;
    frameHeights.push_back(windowHeight - client.bottom);
    const std::string sizes = "client " + std::to_string(client.right) + " x " +
                              std::to_string(client.bottom) + ", window " +
                              std::to_string(windowWidth) + " x " + std::to_string(windowHeight);
    std::printf("%s at %d DPI: %s\n", frame.name, dpiY, sizes.c_str());
    // The high-DPI size stays the least the window gets.
    EXPECT_GE(windowWidth, floor.width) << sizes;
    EXPECT_GE(windowHeight, floor.height) << sizes;
    EXPECT_GE(client.right, skin.width) << sizes;
    EXPECT_GE(client.bottom, skin.height) << sizes;

    // The status text's corner control and the others, whole.
    for (const int id :
         {IDC_CORNER, IDC_DISPLAY, IDC_AUTOPLAY, IDC_SHOWHINT, IDC_PLAYHINT, IDC_COLLAPSE}) {
      const RECT r = ClientRectOf(hwnd, GetDlgItem(hwnd, id));
      EXPECT_TRUE(Inside(r, client)) << id << ": " << r.left << "," << r.top << " - " << r.right
                                     << "," << r.bottom << "; " << sizes;
    }
    // All ten rows of 20-pixel cells fit on the board display.
    const RECT display = ClientRectOf(hwnd, GetDlgItem(hwnd, IDC_DISPLAY));
    EXPECT_GE(display.bottom - display.top, 10 * 20) << sizes;
    EXPECT_EQ(SkinDifferences(hwnd, *skinPicture, 0), "") << sizes;
    // Collapsed, the skin from the collapse step down; the panes go along.
    PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDC_COLLAPSE, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(hwnd, IDC_COLLAPSE)));
    ASSERT_TRUE(
        win32_test::PumpUntil([&] { return !IsWindowVisible(GetDlgItem(hwnd, IDC_DISPLAY)); }));
    win32_test::PumpFor(500);
    EXPECT_EQ(SkinDifferences(hwnd, *skinPicture, kCollapseStep), "") << "collapsed; " << sizes;
    mimbo.Stop();
  }
  // The second frame is the taller one, or the table proves nothing.
  ASSERT_EQ(frameHeights.size(), 2u);
  EXPECT_GT(frameHeights[1], frameHeights[0]);
}

}  // namespace
