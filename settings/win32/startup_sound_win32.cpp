#include "platform/win32/win32_api.h"

// mmsystem.h needs the declarations of windows.h before it.
#include <mmsystem.h>

#include "platform/win32/win32_text.h"
#include "settings/program_path.h"
#include "settings/settings.h"

void PlaySoundFile(const std::string& path) {
  if (path.empty()) return;
  const std::string resolved = ResolveProgramPath(GetProgramFolder(), path);
  // Asynchronous only: without SND_NODEFAULT a missing file gives the
  // system's default sound, which tells the user the path is wrong.
  sndPlaySoundW(win32::Widen(resolved).c_str(), SND_ASYNC);
}

void PlayStartupSound() { PlaySoundFile(SoundFile); }
