// Reads the lines of digits the game draws (final score, tokens).
//
// The line is cut into glyphs at blank columns, each glyph reduced to the run
// lengths of its rows and compared, with a little slack, against GlyphTable.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/analysis.h"

class TextRecog {
 public:
  TextRecog();
  virtual ~TextRecog();

  // Reads come through window (CaptureRegion rules) and match font set
  // fontSet. An id the table does not hold reads every glyph as '.'.
  void Init(WindowHandle window, int fontSet);

  // The inclusive rectangle (l, t, r, b) in window coordinates, text colour a
  // on background b. Unknown glyphs appear as '.'; no glyph gives "".
  std::string ReadText(int l, int t, int r, int b, Color a, Color background, int tolerance,
                       int gap, bool trim);
  // The same over a picture that is the rectangle's pixels already (page
  // pixels made from a capture at a scale), glyphs cut from it.
  std::string ReadPicture(const CxImage& picture, Color a, Color background, int tolerance, int gap,
                          bool trim);

  // Digits in order, everything else skipped; a leading '-' negates. Values
  // beyond the 32-bit range stick at its limit.
  static int ToNumber(const std::string& text);

  // Column (relative to l) just before the first glyph at or after column x
  // that follows a blank column; -1 when there is none.
  int FindGlyphStart(const CxImage* filtered, int l, int t, int r, int b, int x, Color a) const;
  // First blank column at or after x; -1 when there is none.
  int FindGlyphEnd(const CxImage* filtered, int l, int t, int r, int b, int x, Color a) const;
  // The character whose signature matches the glyph picture, '.' when none.
  char RecognizeGlyph(const CxImage* glyph, Color a, Color background, int tolerance) const;

  // Rows of run lengths, each ended by 0, then -1.
  static std::vector<std::int32_t> Signature(const CxImage& picture, Color background);

  WindowHandle Window() const { return window_; }
  int FontSet() const { return fontSet_; }

 private:
  // A glyph rectangle's pixels (in the reading's coordinates) into *glyph.
  using GlyphSource = void (*)(const void* from, int l, int t, int r, int b, Bitmap* glyph);
  std::string Read(const CxImage* picture, int l, int t, int r, int b, Color a, Color background,
                   int tolerance, int gap, bool trim, GlyphSource source, const void* from);

  WindowHandle window_ = 0;
  int fontSet_ = 0;
};
