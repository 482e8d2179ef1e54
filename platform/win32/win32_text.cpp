#include "platform/win32/win32_text.h"

#include <cwchar>

#include "platform/win32/win32_api.h"

namespace win32 {

std::wstring Widen(const std::string& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // Bytes that are not UTF-8 come from an older settings file, written in
  // the ANSI code page as the profile service writes: read them that way.
  UINT codePage = CP_UTF8;
  DWORD flags = MB_ERR_INVALID_CHARS;
  int n = MultiByteToWideChar(codePage, flags, text.data(), size, nullptr, 0);
  if (n <= 0) {
    codePage = CP_ACP;
    flags = 0;
    n = MultiByteToWideChar(codePage, flags, text.data(), size, nullptr, 0);
  }
  if (n <= 0) return {};
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(codePage, flags, text.data(), size, out.data(), n);
  return out;
}

std::string Narrow(const wchar_t* text, int length) {
  if (text == nullptr) return {};
  if (length < 0) length = static_cast<int>(std::wcslen(text));
  if (length == 0) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), n, nullptr, nullptr);
  return out;
}

std::string Narrow(const std::wstring& text) {
  return Narrow(text.data(), static_cast<int>(text.size()));
}

}  // namespace win32
