// Texts as the wide window API speaks them, from and to the UTF-8 the rest
// of the program keeps.
#pragma once

#include <string>

namespace win32 {

// Text that is not UTF-8 is taken in the ANSI code page.
std::wstring Widen(const std::string& text);
std::string Narrow(const std::wstring& text);
// The first length characters of text (a negative length: up to its end).
std::string Narrow(const wchar_t* text, int length = -1);

}  // namespace win32
