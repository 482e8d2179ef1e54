#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/win32/win32_api.h"
#include "platform/win32/win32_text.h"
#include "settings/settings_os.h"

// Paths are UTF-8 in the program and wide at the system: the ANSI calls
// cannot name a folder such as "C:\Users\Zoë" on every code page, nor one with
// East Asian characters on any Western one.

std::string ExecutablePath() {
  std::wstring buffer(32768, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  // A full buffer means the path was cut; a cut path names another folder.
  if (n == 0 || n >= buffer.size()) return {};
  return win32::Narrow(buffer.data(), static_cast<int>(n));
}

std::FILE* OpenForReading(const std::string& path) {
  return _wfopen(win32::Widen(path).c_str(), L"rb");
}

namespace {

bool WriteAll(HANDLE file, const std::string& content) {
  std::size_t done = 0;
  while (done < content.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size() - done, 1u << 20));
    DWORD written = 0;
    if (!WriteFile(file, content.data() + done, chunk, &written, nullptr) || written == 0) {
      return false;
    }
    done += written;
  }
  return true;
}

// A path the wide calls take at any length: a temporary name beside a file
// whose own path just fits MAX_PATH does not.
std::wstring AnyLength(const std::wstring& path) {
  if (path.size() < MAX_PATH || path.rfind(L"\\\\?\\", 0) == 0) return path;
  const DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return path;
  std::wstring full(n, L'\0');
  const DWORD m = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
  if (m == 0 || m >= n) return path;
  full.resize(m);
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, const std::string& content) {
  if (path.empty()) return false;
  const std::wstring target = AnyLength(win32::Widen(path));
  if (target.empty()) return false;
  // Windows will not replace a read-only file; Wine might, so ask first.
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return false;
  }
  std::wstring temp;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (unsigned attempt = 0; attempt < 16 && file == INVALID_HANDLE_VALUE; ++attempt) {
    wchar_t suffix[40];
    std::swprintf(suffix, 40, L".%08lx%02x.tmp",
                  static_cast<unsigned long>(GetCurrentProcessId() ^ GetTickCount()), attempt);
    temp = AnyLength(win32::Widen(path) + suffix);
    file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  if (file == INVALID_HANDLE_VALUE) return false;

  bool ok = WriteAll(file, content) && FlushFileBuffers(file);
  ok = CloseHandle(file) && ok;
  ok = ok && MoveFileExW(temp.c_str(), target.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) DeleteFileW(temp.c_str());
  return ok;
}
