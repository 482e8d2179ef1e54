// QuarroMimbo.exe: the desktop the play cycle talks to, then the main window.
#include "app/win32/main_dialog.h"
#include "app/win32/startup.h"
#include "platform/win32/win32_desktop.h"

// After <windows.h>, which the headers above bring in.
#include <commctrl.h>

namespace {
CBaseTemplateApp theApp;
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  StartProgram();
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  const std::unique_ptr<Desktop> desktop = CreateWin32Desktop();
  InstallDesktop(desktop.get());
  theApp.InitInstance();
  InstallDesktop(nullptr);
  return 0;
}
