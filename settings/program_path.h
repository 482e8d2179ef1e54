// Paths relative to the program's own folder, by the Windows rules, so that
// they behave the same whichever system builds and tests them.
#pragma once

#include <string>

// The executable's folder without a trailing separator; empty when unknown.
std::string GetProgramFolder();

// A path with a drive letter is returned as it is; any other path is taken
// relative to `folder` (whose "/" become "\" and whose doubled backslashes
// collapse). "Zendor.wav" in "C:\Games\Mimbo" gives "C:\Games\Mimbo\Zendor.wav".
std::string ResolveProgramPath(const std::string& folder, const std::string& path);

// The start-up sound as it would be played: SoundFile resolved against the
// program folder, or empty when SoundFile is empty (nothing to play).
std::string StartupSoundPath();

#ifdef _WIN32
// Plays a sound file asynchronously after resolving it like StartupSoundPath;
// a file that cannot be played gives the system's default sound.
void PlaySoundFile(const std::string& path);
// Plays SoundFile; does nothing when it is empty.
void PlayStartupSound();
#endif
