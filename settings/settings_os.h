// The few things the settings need from the operating system; one small
// implementation per platform (settings_os_posix.cpp, win32/). Paths are
// UTF-8.
#pragma once

#include <cstdio>
#include <string>

// Full path of the running executable; empty when it cannot be had in full.
std::string ExecutablePath();

// The file opened for reading in binary mode, or null (errno set).
std::FILE* OpenForReading(const std::string& path);

// Replaces the file at `path` with `content` so that readers see either the
// old file or the new one, never a part: the text goes to a new file in the
// same folder, which then takes the old one's place. On failure the old file
// is untouched and no temporary is left behind.
bool WriteFileAtomically(const std::string& path, const std::string& content);
