// Run-length signatures of the digits the game draws.
//
// The table is a sequence of font sets. A font set is its id, maxRunDiff and
// maxRowDiff, then its glyphs, then kFontSetEnd. A glyph is its rows from the
// top, each the lengths of its alternating background and ink runs followed
// by 0, then its end code: -9999 for '0', -1..-9 for '1'..'9', -N for the
// character with code N.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::int32_t kFontSetEnd = 2000;
constexpr std::int32_t kFontSetScore = 2001;  // final score and tokens
constexpr std::int32_t kFontSetEmpty = 2002;  // no glyphs
constexpr std::int32_t kFontSetLarge = 2003;  // larger digits, unused

extern const std::int32_t GlyphTable[];
extern const std::size_t GlyphTableSize;
