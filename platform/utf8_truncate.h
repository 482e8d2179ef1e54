// Titles and class names cut to a length, for the desktops whose text is
// UTF-8 (X11, Wayland).
#pragma once

#include <cstddef>
#include <string>

// At most maxChars bytes, never ending inside a UTF-8 sequence.
inline std::string TruncateUtf8(std::string text, std::size_t maxChars) {
  if (text.size() <= maxChars) return text;
  std::size_t cut = maxChars;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
  return text;
}
