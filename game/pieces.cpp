#include "game/pieces.h"

#include <cmath>

namespace quarro {

namespace {

constexpr Color kInk = Rgb(0x2E2420);
constexpr Color kWhite = Rgb(0xFFFFFF);
constexpr Color kShadow = Rgb(0x141C33);

// Face colours: the first of each kind is the key colour the game is known by.
constexpr Color kSheepFace = Rgb(0xFEEEB2), kSheepEar = Rgb(0xF4D2A4), kWool = Rgb(0xFFFBF0);
constexpr Color kFrog = Rgb(0xC9EF46), kFrogShade = Rgb(0x8DD032), kFrogMouth = Rgb(0x2F6B1F);
constexpr Color kLion = Rgb(0xE8B728), kMane = Rgb(0xC46F1E), kMuzzle = Rgb(0xFFF1C9);
constexpr Color kPanda = Rgb(0xFE5E5F), kPandaEar = Rgb(0x7A2E1F);
constexpr Color kMonkey = Rgb(0xD99740), kMonkeyMask = Rgb(0xF7DDB8);
constexpr Color kElephant = Rgb(0x979B9C), kElephantEar = Rgb(0x868B8C), kEarInside = Rgb(0xE7A1B0);
constexpr Color kChick = Rgb(0xFFF564), kChickGlow = Rgb(0xFFF8C4), kBeak = Rgb(0xFF9933),
                kCrown = Rgb(0xFFB300);
constexpr Color kCheek = Rgb(0xF7A7BE);
constexpr Color kGem = Rgb(0x66D6EC), kGemEdge = Rgb(0x1E5F7A);
constexpr Color kStar = Rgb(0xFFFD05), kStarEdge = Rgb(0xB86E00);

void Eyes(Canvas& c, float cx, float cy, float dx, float r) {
  for (float s : {-1.0f, 1.0f}) {
    c.FillCircle(cx + s * dx, cy, r, kInk);
    c.FillCircle(cx + s * dx - r * 0.35f, cy - r * 0.4f, r * 0.4f, kWhite);
  }
}

void Smile(Canvas& c, float cx, float cy, float r, Color ink) {
  c.Arc(cx, cy, r, 30, 150, 1.4f, ink);
}

void Sheep(Canvas& c, float cx, float cy) {
  for (float s : {-1.0f, 1.0f}) c.FillEllipse(cx + s * 15, cy - 2, 6, 3.6f, kSheepEar);
  for (int i = 0; i < 7; ++i) {
    const float a = -170 + i * 26.6f;
    const float rad = a * 3.14159265f / 180;
    c.FillCircle(cx + 12.5f * std::cos(rad), cy - 1 + 12.5f * std::sin(rad), 6, kWool);
  }
  c.FillEllipse(cx, cy + 2, 13, 14, kSheepFace);
  c.FillEllipse(cx, cy - 10, 9, 4.5f, kWool);
  Eyes(c, cx, cy, 5.5f, 2.5f);
  c.FillEllipse(cx, cy + 7, 3, 2, Rgb(0xD98C8C));
  Smile(c, cx, cy + 7, 4, kInk);
}

void Frog(Canvas& c, float cx, float cy) {
  for (float s : {-1.0f, 1.0f}) c.FillCircle(cx + s * 8.5f, cy - 9, 6.5f, kFrog);
  c.FillEllipse(cx, cy + 2, 17, 13.5f, kFrog);
  c.FillEllipse(cx, cy + 10, 11, 4.5f, kFrogShade);
  c.FillEllipse(cx, cy + 9, 10, 3.5f, kFrog);
  for (float s : {-1.0f, 1.0f}) {
    c.FillCircle(cx + s * 8.5f, cy - 9, 4.6f, kWhite);
    c.FillCircle(cx + s * 8.5f + 0.8f, cy - 8.5f, 2.4f, kInk);
    c.FillEllipse(cx + s * 11, cy + 4, 3, 2, kCheek);
  }
  c.Arc(cx, cy - 2, 10, 35, 145, 1.6f, kFrogMouth);
}

void Lion(Canvas& c, float cx, float cy) {
  c.Star(cx, cy, 20, 15.5f, kMane);
  c.FillCircle(cx, cy, 17, kMane);
  for (float s : {-1.0f, 1.0f}) {
    c.FillCircle(cx + s * 10, cy - 10, 4.5f, kLion);
    c.FillCircle(cx + s * 10, cy - 10, 2.2f, kMane);
  }
  c.FillCircle(cx, cy + 1, 13.5f, kLion);
  Eyes(c, cx, cy - 2, 5.5f, 2.3f);
  for (float s : {-1.0f, 1.0f}) c.FillEllipse(cx + s * 3.6f, cy + 7, 4.4f, 3.6f, kMuzzle);
  c.FillPolygon({cx - 3, cy + 3, cx + 3, cy + 3, cx, cy + 6.5f}, Rgb(0x6B3A1A));
}

void RedPanda(Canvas& c, float cx, float cy) {
  for (float s : {-1.0f, 1.0f}) {
    c.FillCircle(cx + s * 12, cy - 11, 5.5f, kPandaEar);
    c.FillCircle(cx + s * 12, cy - 10, 2.6f, kWhite);
  }
  c.FillEllipse(cx, cy + 1, 16, 14.5f, kPanda);
  for (float s : {-1.0f, 1.0f}) {
    c.FillEllipse(cx + s * 6, cy - 6, 3, 1.8f, kWhite);
    c.FillEllipse(cx + s * 9, cy + 7, 4, 3, kWhite);
  }
  c.FillEllipse(cx, cy + 8, 5.5f, 4, kWhite);
  Eyes(c, cx, cy - 1, 6, 2.3f);
  c.FillEllipse(cx, cy + 5.5f, 2.2f, 1.6f, kInk);
  Smile(c, cx, cy + 6.5f, 3, kInk);
}

void Monkey(Canvas& c, float cx, float cy) {
  for (float s : {-1.0f, 1.0f}) {
    c.FillCircle(cx + s * 15, cy, 5.5f, kMonkey);
    c.FillCircle(cx + s * 15, cy, 3, kMonkeyMask);
  }
  c.FillCircle(cx, cy - 1, 15, kMonkey);
  for (float s : {-1.0f, 1.0f}) c.FillCircle(cx + s * 5, cy - 2, 5.2f, kMonkeyMask);
  c.FillEllipse(cx, cy + 6, 9.5f, 6.5f, kMonkeyMask);
  Eyes(c, cx, cy - 2, 5, 2.2f);
  for (float s : {-1.0f, 1.0f}) c.FillCircle(cx + s * 1.8f, cy + 4, 0.9f, kInk);
  Smile(c, cx, cy + 5, 4, kInk);
}

void Elephant(Canvas& c, float cx, float cy) {
  for (float s : {-1.0f, 1.0f}) {
    c.FillEllipse(cx + s * 13.5f, cy, 7.5f, 10.5f, kElephantEar);
    c.FillEllipse(cx + s * 14, cy + 1, 4.5f, 6.5f, kEarInside);
  }
  c.FillCircle(cx, cy - 1, 13.5f, kElephant);
  c.Line(cx, cy + 4, cx, cy + 14, 6, kElephant);
  c.Arc(cx + 3, cy + 14, 3, 0, 180, 3.5f, kElephant);
  Eyes(c, cx, cy - 3, 5.5f, 2.2f);
  for (float s : {-1.0f, 1.0f}) c.FillEllipse(cx + s * 9, cy + 3, 2.5f, 1.6f, kCheek);
}

void Chick(Canvas& c, float cx, float cy) {
  c.FillCircle(cx, cy, 20, kChickGlow);
  for (float s : {-1.0f, 0.0f, 1.0f}) c.FillEllipse(cx + s * 3, cy - 15, 2, 4, kChick);
  c.FillCircle(cx, cy + 1, 15, kChick);
  c.FillPolygon({cx - 6, cy - 12, cx - 6, cy - 19, cx - 3, cy - 15, cx, cy - 20, cx + 3, cy - 15,
                 cx + 6, cy - 19, cx + 6, cy - 12},
                kCrown);
  Eyes(c, cx, cy - 1, 5.5f, 2.3f);
  c.FillPolygon({cx - 4, cy + 4, cx + 4, cy + 4, cx, cy + 9}, kBeak);
  for (float s : {-1.0f, 1.0f}) c.FillEllipse(cx + s * 9, cy + 5, 2.8f, 1.8f, kCheek);
  c.Star(cx + 15, cy - 14, 4, 1.5f, kWhite);
}

}  // namespace

Color KindColor(int kind) {
  constexpr Color kKeys[kKinds] = {kSheepFace, kFrog, kLion, kPanda, kMonkey, kElephant, kChick};
  return kind >= 0 && kind < kKinds ? kKeys[kind] : 0;
}

void DrawPiece(Canvas& canvas, int x, int y, Piece p, bool shadow) {
  if (p.Empty()) return;
  // Shape space: pixel (x, y) covers [x, x + 1), so its centre is x + 0.5.
  const float cx = x + 0.5f, cy = y + 4.5f;
  if (shadow) canvas.FillEllipse(cx + 1, cy + 3, 18, 17, kShadow);
  switch (p.kind) {
    case 0: Sheep(canvas, cx, cy); break;
    case 1: Frog(canvas, cx, cy); break;
    case 2: Lion(canvas, cx, cy); break;
    case 3: RedPanda(canvas, cx, cy); break;
    case 4: Monkey(canvas, cx, cy); break;
    case 5: Elephant(canvas, cx, cy); break;
    default: Chick(canvas, cx, cy); return;  // the special kind wears no mark
  }
  if (p.mark == Mark::A) {
    const float gx = x + 12.5f, gy = y + 19.5f;
    canvas.FillCircle(gx, gy, 6.5f, kGemEdge);
    canvas.FillCircle(gx, gy, 5.2f, kGem);
    canvas.FillCircle(gx - 1.8f, gy - 1.8f, 1.5f, kWhite);
  } else if (p.mark == Mark::B) {
    const float sx = x - 15.0f, sy = y - 10.0f;
    canvas.Star(sx, sy, 8.5f, 4.0f, kStarEdge);
    canvas.Star(sx, sy + 0.3f, 6.8f, 3.1f, kStar);
  }
}

}  // namespace quarro
