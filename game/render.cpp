#include "game/render.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/digits.h"
#include "game/pieces.h"

namespace quarro {

namespace {

// Page coordinates of the fixed elements (window coordinates minus the page
// origin).
constexpr int kAnchorX = kBoardAnchor.x - kFrameSide;
constexpr int kAnchorY = kBoardAnchor.y - kFrameTop;
constexpr int kPanelX = kPanelAnchor.x - kFrameSide;
constexpr int kPanelY = kPanelAnchor.y - kFrameTop;
constexpr int kGameAreaWidth = 800;  // the portal's sidebar takes the rest

constexpr Color kWhite = Rgb(0xFFFFFF);
constexpr Color kGold = Rgb(0xFFD66B);
constexpr Color kPlaque = Rgb(0x241D55);
constexpr Color kPlaqueEdge = Rgb(0xF2B134);
constexpr Color kPortalBlue = Rgb(0x1E63C6);

Point PageCell(int col, int row) {
  const Point p = CellPoint(col, row);
  return {p.x - kFrameSide, p.y - kFrameTop};
}

void ShadowedText(Canvas& c, int x, int y, int size, const std::string& text, Color color,
                  Color shadow) {
  const int left = x - Canvas::TextWidth(size, text) / 2;
  c.Text(left + 1, y + 2, size, text, shadow);
  c.Text(left, y, size, text, color);
}

void Plaque(Canvas& c, float l, float t, float r, float b) {
  c.FillRoundRect(l, t, r, b, 12, kPlaqueEdge);
  c.FillRoundRect(l + 2, t + 2, r - 2, b - 2, 10, kPlaque);
}

// --- browser frame ---------------------------------------------------------

// The toolbar's right-hand items keep their distance from the window's right
// edge, as a browser's do when the window is resized. A lower frame squeezes
// the toolbar row; a taller one adds a command bar under it.
void DrawFrame(Canvas& w, int frameTop) {
  const int width = w.Width();
  const Color chrome = Rgb(0xDEE1E6);
  w.FillRect(0, 0, width, w.Height(), chrome);
  // Active tab.
  w.FillRoundRect(16, 8, 256, 48, 8, kWhite);
  w.FillRoundRect(28, 17, 44, 33, 3, Rgb(0x4CAF50));
  w.FillCircle(36, 25, 4, Rgb(0xFFF564));
  w.Text(52, 30, 13, "Quarro - Puzzle Portal", Rgb(0x3C4043));
  w.Line(236, 20, 244, 28, 1.5f, Rgb(0x5F6368));
  w.Line(244, 20, 236, 28, 1.5f, Rgb(0x5F6368));
  w.Text(266, 30, 16, "+", Rgb(0x5F6368));
  // Caption buttons.
  const int bx = width - 138;
  w.Line(bx + 18, 20, bx + 28, 20, 1, Rgb(0x3C4043));
  w.FillRect(bx + 64, 14, bx + 74, 15, Rgb(0x3C4043));
  w.FillRect(bx + 64, 24, bx + 74, 25, Rgb(0x3C4043));
  w.FillRect(bx + 64, 14, bx + 65, 25, Rgb(0x3C4043));
  w.FillRect(bx + 73, 14, bx + 74, 25, Rgb(0x3C4043));
  w.Line(bx + 110, 14, bx + 120, 24, 1.2f, Rgb(0x3C4043));
  w.Line(bx + 120, 14, bx + 110, 24, 1.2f, Rgb(0x3C4043));
  // Toolbar, its row centred at y.
  const int toolbarBottom = std::min(frameTop, kFrameTop);
  const int y = 62 - (kFrameTop - toolbarBottom) / 2;
  w.FillRect(kFrameSide, 40, width - kFrameSide, frameTop, kWhite);
  const Color icon = Rgb(0x5F6368);
  w.Line(22, y, 34, y, 2, icon);
  w.Line(22, y, 27, y - 5, 2, icon);
  w.Line(22, y, 27, y + 5, 2, icon);
  w.Line(50, y, 62, y, 2, Rgb(0xBDC1C6));
  w.Line(62, y, 57, y - 5, 2, Rgb(0xBDC1C6));
  w.Line(62, y, 57, y + 5, 2, Rgb(0xBDC1C6));
  w.Arc(88, y, 6, -60, 240, 2, icon);
  w.FillPolygon({91, y - 9.0f, 96, y - 5.0f, 90, y - 3.0f}, icon);
  w.FillRoundRect(112, y - 15, std::max(160, width - 84), y + 15, 15, Rgb(0xF1F3F4));
  w.FillRoundRect(128, y - 5, 136, y + 5, 2, icon);
  w.Arc(132, y - 5, 3, 180, 360, 1.5f, icon);
  w.Text(146, y + 5, 13, "puzzleportal.example/games/quarro", Rgb(0x202124));
  w.Star(width - 100, y, 7, 3, Rgb(0xBDC1C6));
  for (int i = 0; i < 3; ++i) w.FillCircle(width - 24, y - 7 + 7 * i, 1.8f, icon);
  if (frameTop > kFrameTop) {
    const int cy = (kFrameTop + frameTop) / 2;
    w.FillRect(kFrameSide, kFrameTop, width - kFrameSide, frameTop, Rgb(0xF7F8FA));
    w.FillRect(kFrameSide, kFrameTop, width - kFrameSide, kFrameTop + 1, Rgb(0xE8EAED));
    w.FillCircle(24, cy, 3, Rgb(0xF2B134));
    w.Text(32, cy + 4, 11, "Favorites", Rgb(0x3C4043));
    w.Text(102, cy + 4, 11, "Puzzle Portal", Rgb(0x3C4043));
  }
  w.FillRect(kFrameSide, frameTop - 1, width - kFrameSide, frameTop, Rgb(0xDADCE0));
}

// --- portal sidebar --------------------------------------------------------

constexpr Color kSidebarColor = Rgb(0x34373C);

void DrawSidebar(Canvas& p, bool homeIcon) {
  const Color bar = kSidebarColor, iconInk = Rgb(0xBFC3C9);
  p.FillRect(kGameAreaWidth, 0, kPageWidth, kPageHeight, bar);
  const int hx = kHomeIcon.x - kFrameSide, hy = kHomeIcon.y - kFrameTop;
  if (homeIcon) {
    p.FillRect(hx - 11, hy - 11, hx + 12, hy + 12, Rgb(0x4A4D54));
    p.FillPolygon({hx + 0.5f, hy - 8.0f, hx - 8.5f, hy + 0.5f, hx + 9.5f, hy + 0.5f}, kWhite);
    p.FillRect(hx - 6, hy, hx + 7, hy + 9, kWhite);
    p.FillRect(hx - 2, hy + 3, hx + 3, hy + 9, Rgb(0x4A4D54));
    p.FillRect(hx + 4, hy - 8, hx + 7, hy - 3, kWhite);
  }
  // Trophy, chat, star and gear: the portal's other corners.
  int y = 72;
  p.FillEllipse(hx + 0.5f, y - 3, 8, 6, iconInk);
  p.FillRect(hx - 1, y, hx + 2, y + 7, iconInk);
  p.FillRect(hx - 6, y + 7, hx + 7, y + 10, iconInk);
  p.Arc(hx - 7.5f, y - 3, 4, 90, 270, 2, iconInk);
  y = 118;
  p.FillRoundRect(hx - 10, y - 8, hx + 11, y + 6, 4, iconInk);
  p.FillPolygon({hx - 5.0f, y + 5.0f, hx - 5.0f, y + 11.0f, hx + 1.0f, y + 5.0f}, iconInk);
  for (int i = -1; i <= 1; ++i) p.FillCircle(hx + 0.5f + 6 * i, y - 1, 1.6f, bar);
  p.Star(hx + 0.5f, 164, 10, 4.2f, iconInk);
  p.FillRing(hx + 0.5f, 210, 9, 4, iconInk);
  for (int i = 0; i < 8; ++i) {
    const float a = i * 3.14159265f / 4;
    p.Line(hx + 0.5f + 7 * std::cos(a), 210 + 7 * std::sin(a), hx + 0.5f + 11 * std::cos(a),
           210 + 11 * std::sin(a), 3, iconInk);
  }
}

// --- board screen ----------------------------------------------------------

constexpr float kPi = 3.14159265f;

// The pieces a moment of the game shows at rest: the game's, or the motion's.
struct ShownBoard {
  const Game& game;
  const Motion* motion;
  Piece At(int col, int row) const {
    if (motion == nullptr || !motion->cellsGiven) return game.At(col, row);
    return motion->cells[static_cast<std::size_t>(row * kColumns + col)];
  }
  bool ColumnFull(int col) const {
    for (int r = 0; r < kRows; ++r) {
      if (At(col, r).Empty()) return false;
    }
    return true;
  }
  bool SpecialShown() const {
    if (motion == nullptr || !motion->cellsGiven) return game.SecondMarkerShown();
    for (const Piece& q : motion->cells) {
      if (q.kind == kSpecialKind) return true;
    }
    for (const PieceSprite& s : motion->sprites) {
      if (s.piece.kind == kSpecialKind && s.pop < 0) return true;
    }
    return false;
  }
  bool AnyColumnFull() const {
    if (motion == nullptr || !motion->cellsGiven) return game.AnyColumnFull();
    for (int c = 0; c < kColumns; ++c) {
      if (!At(c, 0).Empty()) return true;
    }
    return false;
  }
};

void DrawBackdrop(Canvas& p, const Motion* motion) {
  p.VerticalGradient(0, 0, kGameAreaWidth, kPageHeight, Rgb(0x5A4BB0), Rgb(0x2A2368));
  const float bubbles[][3] = {{40, 560, 26}, {120, 420, 14}, {770, 90, 20}, {760, 560, 34},
                              {30, 250, 10}, {255, 575, 12}, {780, 330, 9}};
  int i = 0;
  for (const auto& b : bubbles) {
    float x = b[0], y = b[1];
    if (motion != nullptr) {
      // Each bubble sways on its own slow period, a few pixels each way.
      const float t = static_cast<float>(std::fmod(motion->timeMs, 840000.0) / 1000.0);
      x += 5 * std::sin(2 * kPi * t / (7.0f + i) + i);
      y += 7 * std::sin(2 * kPi * t / (9.0f + 1.5f * i) + 2.0f * i);
    }
    ++i;
    const int sx = std::clamp(int(x), 0, kGameAreaWidth - 1),
              sy = std::clamp(int(y), 0, kPageHeight - 1);
    p.FillCircle(x, y, b[2], Mix(Rgb(0x8C7FE0), p.Get(sx, sy), 0.35f));
  }
}

void DrawLeftColumn(Canvas& p, const Game& game, const Motion* motion) {
  const ShownBoard shown{game, motion};
  const int score = motion != nullptr && motion->score >= 0 ? motion->score : game.Score();
  ShadowedText(p, 135, 48, 28, "Quarro", kWhite, Rgb(0x1B1545));
  p.TextCentered(135, 66, 11, "animal stacks", kGold);

  Plaque(p, 28, 82, 242, 150);
  p.TextCentered(135, 102, 13, "SCORE", kGold);
  p.TextCentered(135, 138, 28, std::to_string(score), kWhite);
  Plaque(p, 28, 160, 242, 216);
  p.TextCentered(135, 178, 11, "MOVES", kGold);
  p.TextCentered(135, 205, 20, std::to_string(game.MovesPlayed()), kWhite);

  // Lamps: the bonus lamp is lit while a special piece is on the board, the
  // warning lamp while a column is full.
  Plaque(p, 28, 266, 242, 334);
  p.Text(46, 295, 13, "BONUS", kGold);
  p.Text(46, 318, 13, "TOO HIGH", kGold);
  const int mx = kAnchorX + 20, my = kAnchorY - 180;
  p.FillRoundRect(mx - 9.5f, my - 9.5f, mx + 10.5f, my + 10.5f, 4, Rgb(0x120E33));
  if (shown.SpecialShown()) {
    p.FillRect(mx - 5, my - 5, mx + 6, my + 6, Rgb(0xFF8C1A));
    p.Line(mx - 4, my - 4, mx + 5, my + 5, 2.2f, Rgb(0x3A2410));
  } else {
    p.FillRect(mx - 5, my - 5, mx + 6, my + 6, Rgb(0x5E5648));
    p.Line(mx - 4, my - 4, mx + 5, my + 5, 2.2f, Rgb(0x4A4238));
  }
  const float wx = kAnchorX + 20.5f, wy = kAnchorY - 157.5f;
  p.FillCircle(wx, wy, 6.5f, Rgb(0x120E33));
  if (shown.AnyColumnFull()) {
    p.FillCircle(wx, wy, 4.2f, Rgb(0xFF1111));
    p.FillCircle(wx - 1.3f, wy - 1.3f, 1.1f, Rgb(0xFFC0C0));
  } else {
    p.FillCircle(wx, wy, 4.2f, Rgb(0x5A2323));
  }

  // The big red round button the board is anchored to.
  const float bx = kAnchorX + 10.5f, by = kAnchorY + 10.5f;
  p.FillCircle(bx + 2, by + 4, 35, Rgb(0x1A1444));
  p.FillCircle(bx, by, 35, Rgb(0x9E1B1B));
  p.FillCircle(bx, by, 32, Rgb(0xD92B2B));
  p.FillCircle(bx - 3, by - 4, 27, Rgb(0xEE4A3F));
  p.FillEllipse(bx - 11, by - 14, 10, 6, Rgb(0xFFB3A8));
  p.FillPolygon({bx - 9, by + 1, bx + 9, by + 1, bx, by + 14}, kWhite);
  p.FillRect(int(bx) - 3, int(by) - 12, int(bx) + 4, int(by) + 2, kWhite);
  p.TextCentered(int(bx), int(by) + 56, 13, "DROP", kGold);
}

void DrawSprite(Canvas& p, const PieceSprite& s) {
  const int x = static_cast<int>(std::lround(s.x)), y = static_cast<int>(std::lround(s.y));
  if (s.pop >= 0) {
    // The face is gone: a ring of its colour widens and fades.
    const float t = std::clamp(s.pop, 0.0f, 1.0f);
    const float cx = x + 0.5f, cy = y + 4.5f;
    const Color ink = Mix(KindColor(s.piece.kind), p.Get(x, y + 4), 1 - t);
    p.FillRing(cx, cy, 9 + 13 * t, 1 + 5 * (1 - t), ink);
    if (t < 0.5f) p.FillCircle(cx, cy, 7 * (1 - 2 * t), Mix(kWhite, p.Get(x, y + 4), 1 - 2 * t));
    return;
  }
  if (s.lifted) p.FillEllipse(x + 5.5f, y + 13.5f, 19, 17, Rgb(0x0E0A2A));
  DrawPiece(p, x, y, s.piece, !s.lifted);
  if (s.flash > 0) {
    const float a = std::clamp(s.flash, 0.0f, 1.0f) * 0.75f;
    const float cx = x + 0.5f, cy = y + 4.5f;
    for (int py = y - 16; py <= y + 25; ++py) {
      for (int px = x - 20; px <= x + 21; ++px) {
        const float dx = px + 0.5f - cx, dy = py + 0.5f - cy;
        if (dx * dx + dy * dy <= 19.0f * 19.0f) p.Blend(px, py, kWhite, a);
      }
    }
  }
}

void DrawFloatingText(Canvas& p, const FloatingText& t) {
  const float a = std::clamp(t.alpha, 0.0f, 1.0f);
  if (a <= 0) return;
  const int x = static_cast<int>(std::lround(t.x)), y = static_cast<int>(std::lround(t.y));
  const int left = x - Canvas::TextWidth(20, t.text) / 2;
  const Color under = p.Get(std::clamp(x, 0, p.Width() - 1), std::clamp(y - 8, 0, p.Height() - 1));
  p.Text(left + 1, y + 2, 20, t.text, Mix(Rgb(0x1B1545), under, a));
  p.Text(left, y, 20, t.text, Mix(kGold, under, a));
}

// The board's frame; its inside (dark ground, tiles and the pieces at rest)
// lies within BoardInside().
struct BoardBox {
  float l, t, r, b;
};
BoardBox TheBoardBox() {
  const Point first = PageCell(0, 0), last = PageCell(kColumns - 1, kRows - 1);
  return {first.x - 22.0f - 14, first.y - 18.0f - 14, last.x + 23.0f + 14, last.y + 27.0f + 14};
}

void DrawBoardGround(Canvas& p) {
  const BoardBox box = TheBoardBox();
  const float l = box.l, t = box.t, r = box.r, b = box.b;
  p.FillRoundRect(l + 3, t + 5, r + 3, b + 5, 18, Rgb(0x1A1444));
  p.FillRoundRect(l, t, r, b, 18, Rgb(0x7A4A22));
  p.FillRoundRect(l + 3, t + 3, r - 3, b - 3, 16, Rgb(0xA8723C));
}

// The inside is opaque over the frame's face, so it is the same picture on
// any page: drawn once, and again only when its pieces change (a moving
// game draws it every frame otherwise).
struct Inside {
  std::array<Piece, kColumns * kRows> cells{};
  int glowCell = -1;
  int glowLevel = 0;
  Canvas picture;
};

void DrawInside(Canvas& p, const Inside& in) {
  const BoardBox box = TheBoardBox();
  p.FillRoundRect(box.l + 8, box.t + 8, box.r - 8, box.b - 8, 10, Rgb(0x1B2540));
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kColumns; ++col) {
      const Point c = PageCell(col, row);
      const Color tile = (row + col) % 2 ? Rgb(0x1F2B4D) : Rgb(0x243259);
      p.FillRoundRect(c.x - 21, c.y - 17, c.x + 22, c.y + 26, 5, tile);
    }
  }
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kColumns; ++col) {
      const Point c = PageCell(col, row);
      if (in.glowCell == row * kColumns + col && in.glowLevel > 0) {
        // A soft halo on the tile, around the face rather than on it.
        const Color tile = (row + col) % 2 ? Rgb(0x1F2B4D) : Rgb(0x243259);
        p.FillRing(c.x + 0.5f, c.y + 4.5f, 21.5f, 3,
                   Mix(Rgb(0xFFE89A), tile, in.glowLevel / 16.0f));
      }
      DrawPiece(p, c.x, c.y, in.cells[static_cast<std::size_t>(row * kColumns + col)]);
    }
  }
}

const Canvas& BoardInside(const ShownBoard& shown, const Motion* motion) {
  Inside want;
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kColumns; ++col) {
      want.cells[static_cast<std::size_t>(row * kColumns + col)] = shown.At(col, row);
    }
  }
  if (motion != nullptr && motion->glowCell >= 0 && motion->glow > 0) {
    want.glowCell = motion->glowCell;
    want.glowLevel = std::clamp(static_cast<int>(std::lround(motion->glow * 16)), 0, 16);
  }
  thread_local Inside last;
  if (last.picture.Width() > 0 && last.cells == want.cells && last.glowCell == want.glowCell &&
      last.glowLevel == want.glowLevel) {
    return last.picture;
  }
  const BoardBox box = TheBoardBox();
  Canvas page(kPageWidth, kPageHeight, 0);
  DrawBoardGround(page);
  DrawInside(page, want);
  want.picture =
      page.Crop(static_cast<int>(box.l) + 8, static_cast<int>(box.t) + 8,
                static_cast<int>(box.r - box.l) - 16, static_cast<int>(box.b - box.t) - 16);
  last = std::move(want);
  return last.picture;
}

void DrawBoard(Canvas& p, const Game& game, const Motion* motion) {
  const ShownBoard shown{game, motion};
  const BoardBox box = TheBoardBox();
  DrawBoardGround(p);
  p.Blit(BoardInside(shown, motion), static_cast<int>(box.l) + 8, static_cast<int>(box.t) + 8);
  for (int col = 0; col < kColumns; ++col) {
    if (!shown.ColumnFull(col)) continue;
    const Point c = PageCell(col, 0);
    p.FillRoundRect(c.x - 18, box.t + 2, c.x + 19, box.t + 6, 2, Rgb(0xFF5A36));
  }
  if (motion == nullptr) return;
  for (const PieceSprite& s : motion->sprites) DrawSprite(p, s);
  for (const FloatingText& t : motion->texts) DrawFloatingText(p, t);
}

void DrawBoardPage(Canvas& p, const Game& game, const Motion* motion = nullptr) {
  DrawBackdrop(p, motion);
  DrawLeftColumn(p, game, motion);
  DrawBoard(p, game, motion);
}

// --- end-of-game panel -------------------------------------------------------

void Darken(Canvas& p, int right, float keep) {
  for (int y = 0; y < p.Height(); ++y) {
    for (int x = 0; x < right; ++x) p.Set(x, y, Mix(p.Get(x, y), Rgb(0x0B0820), keep));
  }
}

void DrawMascot(Canvas& p, bool variantB) {
  const Color face = variantB ? Rgb(0xEC6FA8) : Rgb(0xF7A8C8);
  const Color snout = variantB ? Rgb(0xD24F8C) : Rgb(0xE98AB4);
  const Color cap = variantB ? Rgb(0x2E7D32) : Rgb(0x4CB050);
  const Color capDark = variantB ? Rgb(0x1B5E20) : Rgb(0x2F8A3A);
  const float cx = kPanelX + 0.5f, cy = kPanelY + 38.5f;
  for (float s : {-1.0f, 1.0f}) {
    p.FillPolygon({cx + s * 24, cy - 24, cx + s * 42, cy - 40, cx + s * 38, cy - 12}, face);
  }
  p.FillCircle(cx, cy, 40, face);
  // The leafy cap sits on the head; its brim runs just below the anchor
  // point, so the anchor picture is cap above and face below.
  const float brim = kPanelY + 1.5f;
  p.FillShape(
      cx - 36, brim - 24, cx + 36, brim + 5,
      [=](float x, float y) {
        const float dx = (x - cx) / 34, dy = (y - brim) / 22;
        if (dx * dx > 1) return false;
        return y <= brim + 3 * (1 - dx * dx) && (y >= brim || dx * dx + dy * dy <= 1);
      },
      cap);
  p.Line(cx - 22, brim - 6, cx + 20, brim - 13, 2, capDark);
  p.Line(cx, brim - 21, cx + 3, brim - 31, 3, capDark);
  p.FillEllipse(cx + 12, brim - 31, 10, 4.5f, cap);
  p.FillCircle(cx + 4, brim - 5, 3.2f, Rgb(0xFFDD55));
  p.FillCircle(cx - 6, brim - 8, 2.2f, Rgb(0xFFFFFF));
  for (float s : {-1.0f, 1.0f}) {
    p.FillCircle(cx + s * 15, cy - 10, 4.5f, Rgb(0x2E2420));
    p.FillCircle(cx + s * 15 - 1.5f, cy - 11.5f, 1.5f, kWhite);
    p.FillEllipse(cx + s * 26, cy + 6, 6, 4, snout);
  }
  p.FillEllipse(cx, cy + 8, 14, 10, snout);
  for (float s : {-1.0f, 1.0f}) p.FillEllipse(cx + s * 5, cy + 8, 2.5f, 3.5f, Rgb(0x8C2F5C));
  p.Arc(cx, cy + 17, 8, 30, 150, 2, Rgb(0x8C2F5C));
}

void DrawPanelPage(Canvas& p, const Game& game, bool variantB, const Motion* motion = nullptr) {
  DrawBoardPage(p, game, motion);
  Darken(p, kGameAreaWidth, 0.45f);
  const Color purple = Rgb(0x5B3FA8);
  p.FillRoundRect(63, 135, 723, 545, 24, Rgb(0x0B0820));
  p.FillRoundRect(60, 130, 720, 540, 24, purple);
  p.FillRoundRect(65, 135, 715, 535, 20, Rgb(0xFFF6E5));
  p.FillRoundRect(200, 108, 580, 164, 16, Rgb(0x3E2A80));
  p.FillRoundRect(202, 110, 578, 160, 14, Rgb(0x6C4BC9));
  ShadowedText(p, 390, 146, 28, variantB ? "GREAT GAME!" : "GAME OVER", kWhite, Rgb(0x3E2A80));
  for (float s : {-1.0f, 1.0f}) p.Star(390 + s * 220, 136, 13, 5.5f, Rgb(0xFFC83D));

  p.Text(84, 234, 13, "YOUR RESULT", purple);
  p.FillRoundRect(84, 244, 256, 318, 8, Rgb(0x000000));
  p.Star(95.5f, 270.5f, 7.5f, 3.2f, Rgb(0xFFC83D));
  p.FillCircle(95.5f, 295.5f, 6.5f, Rgb(0xD98A12));
  p.FillCircle(95.5f, 295.5f, 4.5f, Rgb(0xFFD45C));
  p.Text(192, 276, 11, "POINTS", Rgb(0xFFC83D));
  p.Text(192, 301, 11, "TOKENS", Rgb(0xFFC83D));
  // Both numbers in the game's own digit faces, white on the black board.
  const bool counting = motion != nullptr;
  DrawNumber(p, 107, 261, counting && motion->panelScore >= 0 ? motion->panelScore : game.Score(),
             DigitFace::Large, kWhite);
  DrawNumber(p, 109, 288,
             counting && motion->panelTokens >= 0 ? motion->panelTokens : game.Tokens(),
             DigitFace::Small, kWhite);

  // The cast of the game, waiting for the next round.
  p.FillRoundRect(318, 232, 692, 312, 16, Rgb(0xF3E6FF));
  for (int k = 0; k < kKinds; ++k) {
    DrawPiece(p, 345 + 53 * k, 260, Piece{static_cast<std::int8_t>(k)}, false);
  }
  p.TextCentered(505, 336, 13, "Every stack of five clears the way", purple);

  p.TextCentered(170, 350, 13, "Moves played", purple);
  p.TextCentered(170, 376, 20, std::to_string(game.MovesPlayed()), Rgb(0x3E2A80));

  DrawMascot(p, variantB);

  const Color top = variantB ? Rgb(0x5DB8E8) : Rgb(0xA8E4FB);
  const Color bottom = variantB ? Rgb(0x3E9FD6) : Rgb(0x7CCDF2);
  const Color edge = variantB ? Rgb(0x1F6FA3) : Rgb(0x3A9CCB);
  const float bl = kPanelX + 210, bt = kPanelY - 26, br = bl + 162, bb = bt + 46;
  // The halo is part of the button: the assistant clicks anywhere in a
  // rectangle that reaches past the plate's top-left corner.
  const PanelButtonArea halo = kPlayAgainArea;
  p.FillRoundRect(halo.left - kFrameSide, halo.top - kFrameTop, halo.right - kFrameSide,
                  halo.bottom - kFrameTop, 18, Rgb(0xFFE3A3));
  p.FillRoundRect(bl + 2, bt + 4, br + 2, bb + 4, 12, Rgb(0xD9C8B0));
  p.FillRoundRect(bl, bt, br, bb, 12, edge);
  p.FillRoundRect(bl + 2, bt + 2, br - 2, bb - 2, 10, bottom);
  p.FillRoundRect(bl + 2, bt + 2, br - 2, bt + 24, 10, top);
  p.FillRect(int(bl) + 4, int(bt) + 16, int(br) - 4, int(bt) + 24, top);
  ShadowedText(p, int(bl + br) / 2, int(bt) + 30, 16, "PLAY AGAIN", kWhite, edge);
  p.TextCentered(int(bl + br) / 2, int(bb) + 30, 13, "Beat your best score!", purple);
}

// --- portal pages ----------------------------------------------------------

void DrawPortalChrome(Canvas& p, const std::string& heading, const std::string& line, int lineY) {
  p.FillRect(0, 0, kGameAreaWidth, kPageHeight, Rgb(0xEEF2F9));
  p.FillRect(0, 0, kGameAreaWidth, 56, kPortalBlue);
  p.Text(22, 37, 20, "PuzzlePortal", kWhite);
  int x = 420;
  for (const char* item : {"Games", "Puzzles", "Cards", "Word"}) {
    x += p.Text(x, 34, 13, item, Rgb(0xCFE0FA)) + 26;
  }
  p.FillRoundRect(122, 84, 742, 566, 14, Rgb(0xD5DCEA));
  p.FillRoundRect(120, 80, 740, 562, 14, kWhite);
  p.TextCentered(430, 112, 20, heading, Rgb(0x22325A));
  p.TextCentered(430, lineY, 13, line, Rgb(0x6B7590));
}

void DrawPromo(Canvas& p, int top) {
  p.FillRoundRect(200, top, 660, top + 150, 12, Rgb(0xFFB74D));
  p.FillRoundRect(200, top + 100, 660, top + 150, 12, Rgb(0xF57C00));
  p.FillRect(200, top + 100, 660, top + 112, Rgb(0xF57C00));
  p.Text(226, top + 44, 20, "Daily Challenge", kWhite);
  p.Text(226, top + 70, 13, "New puzzles every morning", Rgb(0x5D3A00));
  p.Text(226, top + 132, 13, "Play free today", kWhite);
  for (int i = 0; i < 3; ++i) {
    DrawPiece(p, 520 + 42 * i, top + 40, Piece{static_cast<std::int8_t>(i * 2 + 1)}, false);
  }
}

void Button(Canvas& p, int cx, int cy, int variant) {
  const Color face = variant ? Rgb(0x2F80ED) : kPortalBlue;
  p.FillRoundRect(cx - 70 + 1, cy - 15 + 2, cx + 71 + 1, cy + 16 + 2, 7, Rgb(0xB8C4DA));
  p.FillRoundRect(cx - 70, cy - 15, cx + 71, cy + 16, 7, face);
}

void DrawContinuePage(Canvas& p, int variant) {
  DrawPortalChrome(p, "Thanks for playing Quarro!", "Your next game is one click away.", 140);
  DrawPromo(p, 222);
  const int cx = kContinueWord.x - kFrameSide, cy = kContinueWord.y - kFrameTop;
  Button(p, cx, cy, variant);
  if (variant == 0) {
    p.TextCentered(cx, cy + 6, 13, "CONTINUE", kWhite);
  } else {
    p.TextCentered(cx, cy + 6, 13, "CONTINUE", kWhite, 2);
  }
}

void DrawResumePage(Canvas& p, bool continueGame, int variant) {
  if (continueGame) {
    DrawPortalChrome(p, "Welcome back!", "Pick up right where you left off.", 196);
  } else {
    DrawPortalChrome(p, "Your game is waiting", "You left the game; it is still open.", 196);
  }
  const Point b = continueGame ? kContinueGameButton : kBackToGameButton;
  const int cx = b.x - kFrameSide, cy = b.y - kFrameTop;
  Button(p, cx, cy, variant);
  const int spacing = variant;
  if (continueGame) {
    p.FillPolygon({cx - 60.0f, cy - 6.0f, cx - 60.0f, cy + 7.0f, cx - 50.0f, cy + 0.5f}, kWhite);
    p.TextCentered(cx + 8, cy + 5, 11, "CONTINUE GAME", kWhite, spacing);
  } else {
    p.TextCentered(cx, cy + 5, 11, "BACK TO GAME", kWhite, spacing);
  }
  DrawPromo(p, 300);
}

// The portal's front page: game tiles and no button to go on with. Only the
// Quarro tile takes clicks.
void DrawLobbyPage(Canvas& p) {
  DrawPortalChrome(p, "Your games", "Pick up a favourite or try something new.", 150);
  const struct {
    const char* name;
    Color face;
  } tiles[] = {
      {"Quarro", Rgb(0x43A047)}, {"Word Rush", Rgb(0x8E24AA)}, {"Card Stack", Rgb(0xE65100)}};
  const int top = kLobbyTile.top - kFrameTop, bottom = kLobbyTile.bottom - kFrameTop + 1;
  for (int i = 0; i < 3; ++i) {
    const int left = kLobbyTile.left - kFrameSide + 180 * i;
    const int right = left + (kLobbyTile.right - kLobbyTile.left + 1);
    p.FillRoundRect(left + 2, top + 3, right + 2, bottom + 3, 12, Rgb(0xC9D1E3));
    p.FillRoundRect(left, top, right, bottom, 12, tiles[i].face);
    p.FillRoundRect(left + 10, bottom - 52, right - 10, bottom - 10, 8, kWhite);
    p.TextCentered((left + right) / 2, bottom - 25, 16, tiles[i].name, Rgb(0x22325A));
  }
  for (int i = 0; i < 3; ++i) {
    DrawPiece(p, kLobbyTile.left - kFrameSide + 40 + 40 * i, top + 60,
              Piece{static_cast<std::int8_t>(2 * i)}, false);
  }
  p.Star(kLobbyTile.left - kFrameSide + 270, top + 70, 26, 11, Rgb(0xFFD54F));
  p.FillRoundRect(kLobbyTile.left - kFrameSide + 410, top + 40, kLobbyTile.left - kFrameSide + 470,
                  top + 110, 6, kWhite);
}

}  // namespace

namespace {

// A 1:1 window point (default frame, display scale 1) at a zoom, as the point
// of the page at 100 %.
Point Unzoomed(Point window, int zoomPercent) {
  if (zoomPercent <= 0 || zoomPercent == 100) return window;
  View view;
  view.zoomPercent = zoomPercent;
  return ToDefaultWindow(view, window);
}

bool Inside(Point p, int l, int t, int r, int b) {
  return p.x >= l && p.x <= r && p.y >= t && p.y <= b;
}

}  // namespace

int CellAt(Point window, int zoomPercent) {
  const Point p = Unzoomed(window, zoomPercent);
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kColumns; ++col) {
      const Point c = CellPoint(col, row);
      if (Inside(p, c.x - 22, c.y - 18, c.x + 22, c.y + 26)) return row * kColumns + col;
    }
  }
  return -1;
}

bool ButtonAt(Screen screen, Point window, int zoomPercent) {
  const Point p = Unzoomed(window, zoomPercent);
  switch (screen) {
    case Screen::Board:
      return false;
    case Screen::PanelA:
    case Screen::PanelB: {
      const PanelButtonArea b = kPlayAgainArea;
      return Inside(p, b.left, b.top, b.right, b.bottom);
    }
    case Screen::Continue:
    case Screen::ContinueGame:
    case Screen::BackToGame: {
      // Like a page's button, the plate takes clicks a few pixels around its
      // drawn edge; the assistant's click box is centred on a loose match.
      const Point b = screen == Screen::Continue       ? kContinueWord
                      : screen == Screen::ContinueGame ? kContinueGameButton
                                                       : kBackToGameButton;
      return Inside(p, b.x - 73, b.y - 18, b.x + 74, b.y + 19);
    }
    case Screen::Lobby:
      return Inside(p, kLobbyTile.left, kLobbyTile.top, kLobbyTile.right, kLobbyTile.bottom);
  }
  return false;
}

int CellAt(const View& view, Point window) { return CellAt(ToDefaultWindow(view, window)); }

bool ButtonAt(const View& view, Point window) {
  return ButtonAt(view.screen, ToDefaultWindow(view, window));
}

double ZoomFactor(int zoomPercent) {
  switch (zoomPercent) {
    case 33:
      return 1.0 / 3;
    case 67:
      return 2.0 / 3;
    case 133:
      return 4.0 / 3;
    default:
      return zoomPercent / 100.0;
  }
}

double PageScale(const View& view) {
  const double s = std::max(0.01, view.displayScale) * ZoomFactor(std::max(1, view.zoomPercent));
  if (!view.sixtieths) return s;
  return 60.0 / std::max(1.0, std::round(60.0 / s));
}

int DeviceFrameSide(const View& view) {
  return static_cast<int>(std::lround(kFrameSide * view.displayScale));
}

int DeviceFrameTop(const View& view) {
  return static_cast<int>(std::lround(view.frameTop * view.displayScale));
}

Point PageOriginOf(const View& view) { return {DeviceFrameSide(view), DeviceFrameTop(view)}; }

Size WindowSizeOf(const View& view) {
  const int side = DeviceFrameSide(view);
  return {std::max(1, view.page.width) + 2 * side,
          std::max(1, view.page.height) + DeviceFrameTop(view) + side};
}

Size CssPageSize(const View& view) {
  // At display scale 1 the page is laid out once in device pixels and a zoom
  // magnifies that picture from its top-left, as the game's page does by
  // default (one canvas pixel per device pixel, taken when it opened); on a
  // scaled display it is laid out in CSS pixels, the way a canvas game of the
  // page's CSS size is.
  if (view.displayScale == 1.0) {
    return {std::max(1, view.page.width), std::max(1, view.page.height)};
  }
  const double s = PageScale(view);
  return {std::max(1, static_cast<int>(std::lround(std::max(1, view.page.width) / s))),
          std::max(1, static_cast<int>(std::lround(std::max(1, view.page.height) / s)))};
}

PagePoint ToPagePoint(const View& view, Point window) {
  const double s = PageScale(view);
  const Point o = PageOriginOf(view);
  return {(window.x - o.x + 0.5) / s - 0.5, (window.y - o.y + 0.5) / s - 0.5};
}

Point ToWindowPoint(const View& view, PagePoint page) {
  const double s = PageScale(view);
  const Point o = PageOriginOf(view);
  return {o.x + static_cast<int>(std::floor((page.x + 0.5) * s)),
          o.y + static_cast<int>(std::floor((page.y + 0.5) * s))};
}

Point ToDefaultWindow(const View& view, Point window) {
  const PagePoint p = ToPagePoint(view, window);
  return {kPageOrigin.x + static_cast<int>(std::floor(p.x + 0.5)),
          kPageOrigin.y + static_cast<int>(std::floor(p.y + 0.5))};
}

std::string ScreenName(Screen s) {
  switch (s) {
    case Screen::Board:
      return "board";
    case Screen::PanelA:
      return "panel-a";
    case Screen::PanelB:
      return "panel-b";
    case Screen::Continue:
      return "continue";
    case Screen::ContinueGame:
      return "continue-game";
    case Screen::BackToGame:
      return "back-to-game";
    case Screen::Lobby:
      return "lobby";
  }
  return "board";
}

namespace {
constexpr Screen kScreens[] = {Screen::Board,    Screen::PanelA,       Screen::PanelB,
                               Screen::Continue, Screen::ContinueGame, Screen::BackToGame,
                               Screen::Lobby};
}  // namespace

bool ParseScreen(const std::string& name, Screen* out) {
  for (Screen s : kScreens) {
    if (ScreenName(s) == name) {
      *out = s;
      return true;
    }
  }
  return false;
}

std::string ScreenNames() {
  std::string names;
  for (Screen s : kScreens) names += (names.empty() ? "" : "|") + ScreenName(s);
  return names;
}

std::string PerfectReading(const Game& game, Screen screen) {
  std::string text(kBoardTextLength, '.');
  switch (screen) {
    case Screen::Board:
      return game.BoardText();
    case Screen::PanelA:
    case Screen::PanelB:
      text[104] = 'X';
      break;
    case Screen::Continue:
      text[101] = 'X';
      break;
    case Screen::ContinueGame:
    case Screen::BackToGame:
      text[103] = 'X';
      break;
    case Screen::Lobby:
      break;
  }
  return text;
}

namespace {

// The end panel as it comes in over the board: the board dims, then the
// panel fades in over it.
void DrawPanelEntrance(Canvas& content, const Game& game, bool variantB, const Motion& m) {
  if (m.panelAlpha >= 1) {
    DrawPanelPage(content, game, variantB, &m);
    return;
  }
  DrawBoardPage(content, game, &m);
  const float dim = std::clamp(m.dim, 0.0f, 1.0f);
  if (dim > 0) Darken(content, kGameAreaWidth, 1 - 0.55f * dim);
  if (m.panelAlpha <= 0) return;
  Canvas panel(kPageWidth, kPageHeight, kWhite);
  DrawPanelPage(panel, game, variantB, &m);
  for (int y = 0; y < kPageHeight; ++y) {
    for (int x = 0; x < kGameAreaWidth; ++x) {
      content.Set(x, y, Mix(panel.Get(x, y), content.Get(x, y), m.panelAlpha));
    }
  }
}

// The page as drawn at its CSS size, set into the browser's frame at the
// view's scale.
Canvas Compose(Canvas content, const View& view);

}  // namespace

Canvas RenderWindow(const Game& game, const View& view, const Motion& motion) {
  Canvas content(kPageWidth, kPageHeight, kWhite);
  switch (view.screen) {
    case Screen::Board:
      DrawBoardPage(content, game, &motion);
      break;
    case Screen::PanelA:
    case Screen::PanelB:
      DrawPanelEntrance(content, game, view.screen == Screen::PanelB, motion);
      break;
    default:
      return RenderWindow(game, view);
  }
  DrawSidebar(content, view.homeIcon);
  return Compose(std::move(content), view);
}

Canvas RenderWindow(const Game& game, const View& view) {
  Canvas content(kPageWidth, kPageHeight, kWhite);
  switch (view.screen) {
    case Screen::Board:
      DrawBoardPage(content, game);
      break;
    case Screen::PanelA:
      DrawPanelPage(content, game, false);
      break;
    case Screen::PanelB:
      DrawPanelPage(content, game, true);
      break;
    case Screen::Continue:
      DrawContinuePage(content, view.variant);
      break;
    case Screen::ContinueGame:
      DrawResumePage(content, true, view.variant);
      break;
    case Screen::BackToGame:
      DrawResumePage(content, false, view.variant);
      break;
    case Screen::Lobby:
      DrawLobbyPage(content);
      break;
  }
  DrawSidebar(content, view.homeIcon);
  return Compose(std::move(content), view);
}

namespace {

Canvas Compose(Canvas content, const View& view) {
  const Size css = CssPageSize(view);
  const int w = css.width, h = css.height;
  Canvas page;
  if (w == kPageWidth && h == kPageHeight) {
    page = std::move(content);
  } else {
    // The game area at the top-left, the sidebar along the right edge over
    // whatever the page is too narrow for, white elsewhere.
    const int sidebar = kPageWidth - kGameAreaWidth;
    page = Canvas(w, h, kWhite);
    page.Blit(content.Crop(0, 0, kGameAreaWidth, kPageHeight), 0, 0);
    page.FillRect(w - sidebar, 0, w, h, kSidebarColor);
    page.Blit(content.Crop(kGameAreaWidth, 0, sidebar, kPageHeight), w - sidebar, 0);
  }
  const Size outer = WindowSizeOf(view);
  const Size device = {std::max(1, view.page.width), std::max(1, view.page.height)};
  // The browser's frame stays as it is while the page moves: kept from the
  // last picture of the same size.
  struct Frame {
    Size outer;
    int frameTop = 0;
    double scale = 0;
    Canvas picture;
  };
  thread_local Frame kept;
  const double ds = view.displayScale;
  if (kept.picture.Width() == 0 || kept.outer != outer || kept.frameTop != view.frameTop ||
      kept.scale != ds) {
    kept = {outer, view.frameTop, ds, Canvas()};
    if (ds == 1.0) {
      kept.picture = Canvas(outer.width, outer.height, 0);
      DrawFrame(kept.picture, view.frameTop);
    } else {
      // The frame is drawn at 100 % and stretched, as a browser's own user
      // interface grows with the display scale.
      Canvas frame(static_cast<int>(std::ceil(outer.width / ds)),
                   static_cast<int>(std::ceil(outer.height / ds)), 0);
      DrawFrame(frame, view.frameTop);
      kept.picture = frame.Scaled(ds, outer.width, outer.height);
    }
  }
  Canvas window = kept.picture;
  const Point origin = PageOriginOf(view);
  window.Blit(page.Scaled(PageScale(view), device.width, device.height), origin.x, origin.y);
  return window;
}

}  // namespace

const std::vector<TemplateCut>& ReferenceTemplates() {
  static const std::vector<TemplateCut> cuts = {
      {157, Screen::Board, 0, kBoardAnchor, 19, 19},
      {187, Screen::Board, 0, {kBoardAnchor.x + 20, kBoardAnchor.y - 180}, 11, 11},
      {988, Screen::Board, 0, kHomeIcon, 23, 23},
      {186, Screen::PanelA, 0, kPanelAnchor, 19, 19},
      {183, Screen::PanelB, 0, kPanelAnchor, 19, 19},
      {184, Screen::PanelA, 0, {kPanelAnchor.x + 217, kPanelAnchor.y - 17}, 20, 24},
      {185, Screen::PanelB, 0, {kPanelAnchor.x + 217, kPanelAnchor.y - 17}, 20, 24},
      {987, Screen::Continue, 0, kContinueWord, 76, 14},
      {986, Screen::Continue, 1, kContinueWord, 85, 8},
      {991, Screen::ContinueGame, 0, {kContinueGameButton.x + 20, kContinueGameButton.y}, 78, 9},
      {992, Screen::ContinueGame, 1, {kContinueGameButton.x + 20, kContinueGameButton.y}, 83, 8},
      {989, Screen::BackToGame, 0, kBackToGameButton, 82, 9},
      {990, Screen::BackToGame, 1, kBackToGameButton, 83, 9},
  };
  return cuts;
}

Game TemplateGame() {
  Game g(20240601);
  // The bonus lamp must be lit for its template: put a special piece in.
  if (!g.SecondMarkerShown()) g.Set(4, kRows - 1 - g.ColumnHeight(4), Piece{kSpecialKind});
  return g;
}

}  // namespace quarro
