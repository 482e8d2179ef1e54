// Reading the board, the status markers and the game's buttons out of the
// capture the locator made in the same cycle.
#include "screen/game_screen.h"
#include "screen/page_scale_finder.h"

namespace {

// The one reading kept between calls. ReadCapture rewrites it in place, and ReadScreen hands it
// out again in cycles that take no new reading.
BoardText& ReadingText() {
  static BoardText text(kBoardTextLength, '.');
  return text;
}

BoardText BlankText() { return BoardText(kBoardTextLength, '.'); }

// A colour counts as present once at least `minimum` pixels of the sampled box match it within
// `tolerance`.
struct KindColor {
  Color color;
  int tolerance;
  int minimum;
};

// `colorCount` must equal the number of colours filled in: an unfilled entry is zeroed, and its
// minimum of 0 would be reached by any cell.
struct Kind {
  KindColor colors[3];
  int colorCount;
  char plain, markA, markB;  // markA 0: the kind carries no marks
};

// Splits 0xRRGGBB by shifting and keeping the low byte: 0xC9EF46 gives 0xC9, 0xEF and 0x46.
constexpr Color Hex(std::uint32_t rgb) {
  return MakeColor(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                   static_cast<std::uint8_t>(rgb));
}

// Walked in this order; the first colour that reaches its minimum decides, so
// the order matters more than which colour has the larger count.
constexpr Kind kKinds[] = {
    {{{Hex(0xC9EF46), 5, 5}, {Hex(0x8DD032), 5, 3}}, 2, '1', 'r', 'b'},
    {{{Hex(0xD99740), 5, 5}}, 1, '4', 's', '7'},
    {{{Hex(0xFEEEB2), 5, 5}, {Hex(0xF4D2A4), 5, 3}, {Hex(0xFFE0AE), 5, 5}}, 3, '0', 'u', 'k'},
    {{{Hex(0xE8B728), 5, 5}, {Hex(0xECB425), 5, 5}}, 2, '2', 'q', 'n'},
    {{{Hex(0xFE5E5F), 7, 3}}, 1, '3', 't', 'l'},
    {{{Hex(0x979B9C), 5, 5}}, 1, '5', 'j', 'h'},
    {{{Hex(0xFFF564), 5, 5}}, 1, '6', 0, 0},
};

constexpr Color kMarkA = Hex(0x66D6EC);
constexpr Color kMarkB = Hex(0xFFFD05);
constexpr Color kWarningRed = Hex(0xFF0000);

}  // namespace

// Drops the kept reading, so that a rested cycle after a reset returns blanks and not the previous
// board.
void ResetReaderState() { ReadingText() = BlankText(); }

// LocateGame comes first because the later steps rely on what it finds. When it fails the caller
// gets a blank text, while the kept reading stays as it was. With the primary button down or the
// cycle rested, the last reading is returned unchanged.
BoardText GameScreen::ReadScreen() {
  if (!LocateGame()) return BlankText();
  if (IsPrimaryButtonDown() || LocateCycleRested()) return ReadingText();
  return ReadCapture();
}

// Works from the ScreenState, anchor and item rectangles already set, so it can also be called
// without ReadScreen. Slots that the current state doesn't read stay '.'.
BoardText GameScreen::ReadCapture() {
  BoardText& text = ReadingText();
  text = BlankText();
  // Cleared on each reading, or the final score would be looked for at a panel seen earlier.
  panelAnchor = {};
  switch (ScreenState) {
    case 8:
      text[101] = DetectContinue();
      text[103] = DetectContinueGame();
      if (text[101] == 'X' || text[103] == 'X') NotePortalPageInSight(gameWindow);
      break;
    case 1:
    case 2:
      panelAnchor = anchor;
      // The button is searched for in slot 102 but reported in slot 104, and CaptureItemImages
      // cuts the picture from the rectangle of the slot that holds the 'X'.
      itemRects[104] = itemRects[102];
      text[104] = DetectPlayAgain();
      break;
    case 3: {
      // The end panel can rise over a board that is still found by its anchor.
      MatchTolerance = 35;
      Point p;
      const int l = anchor.x - 75, t = anchor.y - 96, r = anchor.x + 127, b = anchor.y + 87;
      if (LocateResourceLoose(gameWindow, 186, &p, l, t, r, b, false, false, 10) ||
          LocateResourceLoose(gameWindow, 183, &p, l, t, r, b, false, false, 10)) {
        // Slot 102 has to be set before DetectPlayAgain, which searches it. `anchor` itself stays
        // on the board, since ReadGrid still measures from it; only panelAnchor moves to the
        // panel.
        itemRects[102] = itemRects[104] = ItemRect{p.x + 191, p.y - 40, p.x + 346, p.y + 25};
        text[104] = DetectPlayAgain();
        panelAnchor = p;
      }
      // DetectPlayAgain restores the default too, but it runs only when the panel was found.
      MatchTolerance = kDefaultMatchTolerance;
      text[110] = DetectSecondMarker();
      text[111] = DetectWarningMarker();
      ReadGrid(text);
      break;
    }
    default:
      break;
  }
  CaptureItemImages(text);
  return text;
}

// Cells lie 45 pixels apart and are stored row by row. With the anchor at (100, 400), row 2,
// column 3 has x = 359 and y = 106, goes to slot 23 and is sampled from (350, 101) to (364, 120).
void GameScreen::ReadGrid(BoardText& text) {
  for (int row = 0; row < 10; ++row) {
    for (int col = 0; col < 10; ++col) {
      const int x = anchor.x + 124 + 45 * col;
      const int y = anchor.y - 384 + 45 * row;
      itemRects[10 * row + col] = ItemRect{x - 6, y - 5, x + 1, y + 2};
      text[10 * row + col] = ClassifyCell(x - 9, y - 5, x + 5, y + 14);
    }
  }
}

// Marks are looked for only after a kind is found, in boxes shifted from the cell's own: A to the
// lower right, B to the upper left. A is tested first and wins if both show. A cell where no kind
// reaches a minimum is '.'.
char GameScreen::ClassifyCell(int l, int t, int r, int b) const {
  for (const Kind& kind : kKinds) {
    bool found = false;
    for (int i = 0; i < kind.colorCount && !found; ++i) {
      const KindColor& c = kind.colors[i];
      // Counts of different colours are not added up: for '1', 4 pixels of the first and 2 of the
      // second find nothing, while 3 of the second are enough.
      found = CaptureAndCount(gameWindow, c.color, l, t, r, b, c.tolerance) >= c.minimum;
    }
    if (!found) continue;
    if (kind.markA == 0) return kind.plain;
    if (CaptureAndCount(gameWindow, kMarkA, l + 13, t + 17, r + 13, b + 12, 10) >= 5) {
      return kind.markA;
    }
    if (CaptureAndCount(gameWindow, kMarkB, l - 14, t - 12, r - 14, b - 17, 15) >= 1) {
      return kind.markB;
    }
    return kind.plain;
  }
  return '.';
}

// itemRects[101] is the search area going in and, after a hit, the 140 by 30 button box around the
// point found. MatchTolerance is shared, so it is put back before either return.
char GameScreen::DetectContinue() {
  MatchTolerance = 55;
  const ItemRect area = itemRects[101];
  Point p;
  bool found = false;
  for (int id : {987, 986}) {
    if (LocateResourceLoose(gameWindow, id, &p, area.left, area.top, area.right, area.bottom, false,
                            false, 20)) {
      found = true;
      break;
    }
  }
  MatchTolerance = kDefaultMatchTolerance;
  if (!found) return '.';
  itemRects[101] = ItemRect{p.x - 70, p.y - 15, p.x + 70, p.y + 15};
  // CaptureItemImages skips a slot that already has a picture, so the old one must go for the
  // moved box to be captured.
  SpecialRegionImages[101].reset();
  return 'X';
}

// The first picture found decides, and its offset sets the left edge of the 140-wide box: a hit at
// x = 300 gives 210 to 350 for 991, but 230 to 370 for 989.
char GameScreen::DetectContinueGame() {
  MatchTolerance = 55;
  const ItemRect area = itemRects[103];
  static constexpr struct {
    int id;
    int offset;
  } kButtons[] = {{991, -90}, {992, -90}, {989, -70}, {990, -70}};
  for (const auto& button : kButtons) {
    Point p;
    if (LocateResourceLoose(gameWindow, button.id, &p, area.left, area.top, area.right, area.bottom,
                            false, false, 20)) {
      MatchTolerance = kDefaultMatchTolerance;
      itemRects[103] = ItemRect{p.x + button.offset, p.y - 15, p.x + button.offset + 140, p.y + 15};
      SpecialRegionImages[103].reset();
      return 'X';
    }
  }
  MatchTolerance = kDefaultMatchTolerance;
  return '.';
}

// Leaves itemRects[102] as it is; the caller must have it on the current panel beforehand.
char GameScreen::DetectPlayAgain() {
  MatchTolerance = 35;
  const ItemRect area = itemRects[102];
  Point p;
  const bool found = LocateResourceLoose(gameWindow, 184, &p, area.left, area.top, area.right,
                                         area.bottom, false, false, 10) ||
                     LocateResourceLoose(gameWindow, 185, &p, area.left, area.top, area.right,
                                         area.bottom, false, false, 10);
  MatchTolerance = kDefaultMatchTolerance;
  return found ? 'X' : '.';
}

char GameScreen::DetectSecondMarker() {
  MatchTolerance = 35;
  const ItemRect area = itemRects[110];
  Point p;
  const bool found = LocateResource(gameWindow, 187, &p, area.left, area.top, area.right,
                                    area.bottom, false, false);
  MatchTolerance = kDefaultMatchTolerance;
  return found ? 'X' : '.';
}

char GameScreen::DetectWarningMarker() {
  const ItemRect area = itemRects[111];
  const int count =
      CaptureAndCount(gameWindow, kWarningRed, area.left, area.top, area.right, area.bottom, 35);
  // Both ends count: 1 and 80 matching pixels give 'X', 0 and 81 give '.'.
  return count >= 1 && count <= 80 ? 'X' : '.';
}

// Runs after the detectors, which may move the rectangles. Board cells never hold 'X', so only
// marker and button slots are captured.
void GameScreen::CaptureItemImages(const BoardText& text) {
  for (int i = 0; i < kBoardTextLength; ++i) {
    if (BoardTextAt(text, i) != 'X' || SpecialRegionImages[i] != nullptr) continue;
    const ItemRect r = itemRects[i];
    CaptureRegion(gameWindow, r.left, r.top, r.right, r.bottom, &SpecialRegionImages[i], false);
  }
}

namespace {

int ReadNumber(GameScreen& screen, int l, int t, int r, int b) {
  screen.recog.Init(screen.gameWindow, 2001);
  const Color ink = Hex(0xFFFFFF), ground = Hex(0x000000);
  // Without a device capture to rebuild from, a scaled page is read directly, with the wider
  // tolerance of 48.
  if (PageScale.IsIdentity() || DeviceSnapshot == nullptr) {
    const int tolerance = PageScale.IsIdentity() ? 25 : 48;
    return TextRecog::ToNumber(screen.recog.ReadText(l, t, r, b, ink, ground, tolerance, 1, true));
  }
  // At a scale the digits are made back from the capture at the phase their
  // own box is drawn at: real Chromium draws the end panel off the phase
  // measured on its anchor, and there the strokes smear into each other or
  // break (141 read as 11, 20 as 0). Made back, they still keep some of the
  // stretch's rounding at their edges (up to some 30 levels): at 25 an edge
  // of the first digit fell out and 78 read as 8.
  const Bitmap box = UnstretchTwoColors(*DeviceSnapshot, PageScale, l, t, r, b, ink, ground);
  // A box that can't be rebuilt reads as 0, the same as a real score of 0.
  if (box == nullptr) return 0;
  return TextRecog::ToNumber(screen.recog.ReadPicture(*box, ink, ground, 48, 1, true));
}

}  // namespace

// A panelAnchor of (0, 0) means no panel was noted, and the plain anchor is used. From (400, 300)
// the score box runs from (214, 127) to (293, 153).
int GameScreen::ReadFinalScore() {
  const Point a = panelAnchor.x != 0 || panelAnchor.y != 0 ? panelAnchor : anchor;
  return ReadNumber(*this, a.x - 186, a.y - 173, a.x - 107, a.y - 147);
}

// The token box starts at the height where the score box ends, so a change to one offset of 147
// needs the other checked.
int GameScreen::ReadTokens() {
  const Point a = panelAnchor.x != 0 || panelAnchor.y != 0 ? panelAnchor : anchor;
  return ReadNumber(*this, a.x - 184, a.y - 147, a.x - 107, a.y - 124);
}
