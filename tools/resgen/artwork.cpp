#include "tools/resgen/artwork.h"

#include <cmath>
#include <functional>

#include "game/pieces.h"
#include "game/rules.h"

using quarro::Canvas;
using quarro::Mix;
using quarro::Rgb;

namespace {

constexpr Color kWhite = Rgb(0xFFFFFF);
constexpr Color kStone = Rgb(0x6E6A63);
constexpr Color kStoneLight = Rgb(0x8F8A80);
constexpr Color kStoneDark = Rgb(0x46423C);
constexpr Color kNight = Rgb(0x2A2368);

// Skin: the board display's well at the top, the counters plate, the button
// shelf and the status strip at the bottom (shown alone when collapsed).
Canvas Skin() {
  Canvas c(228, 330, kNight);
  c.VerticalGradient(0, 0, 228, 330, Rgb(0x5A4BB0), Rgb(0x2A2368));
  // Board display well: cells of 20 pixels from (14, 3).
  c.FillRoundRect(6, 1, 222, 209, 8, Rgb(0x7A4A22));
  c.FillRoundRect(8, 3, 220, 207, 6, Rgb(0x1B2540));
  for (int row = 0; row < 10; ++row) {
    for (int col = 0; col < 10; ++col) {
      const int x = 14 + 20 * col, y = 3 + 20 * row;
      c.FillRect(x + 1, y + 1, x + 19, y + 19, (row + col) % 2 ? Rgb(0x1F2B4D) : Rgb(0x243259));
    }
  }
  // Counters plate for the black status texts.
  c.FillRoundRect(6, 213, 222, 248, 6, Rgb(0xC9B48A));
  c.FillRoundRect(8, 215, 220, 246, 5, Rgb(0xF3E6C4));
  // Button shelf.
  c.FillRoundRect(4, 251, 224, 311, 8, kStoneDark);
  c.FillRoundRect(6, 253, 222, 309, 7, kStone);
  for (int i = 0; i < 9; ++i) {
    c.FillCircle(float(14 + 25 * i), float(258 + (i % 3) * 19), 2.5f, kStoneLight);
  }
  // Status strip.
  c.FillRect(0, 312, 228, 330, Rgb(0xF3E6C4));
  c.FillRect(0, 312, 228, 313, Rgb(0xC9B48A));
  c.FillRect(160, 314, 161, 330, Rgb(0xC9B48A));
  return c;
}

enum class Look { Normal, Hover, Pressed, Disabled };

Canvas Button(const char* word, Look look) {
  Canvas c(76, 24, kStoneDark);
  c.FillRoundRect(0, 0, 76, 24, 6, Rgb(0x2F2C28));
  const Color face = look == Look::Disabled ? Rgb(0x8A8780) : kStone;
  c.FillRoundRect(1, 1, 75, 23, 5, look == Look::Pressed ? kStoneDark : kStoneLight);
  c.FillRoundRect(2, 2, 74, 22, 4, face);
  const Color ink = look == Look::Normal    ? Rgb(0xFF9A1F)
                    : look == Look::Hover   ? Rgb(0xFFE14D)
                    : look == Look::Pressed ? Rgb(0xFF9A1F)
                                            : Rgb(0xC8C5BD);
  const int shift = look == Look::Pressed ? 1 : 0;
  const int size = Canvas::TextWidth(13, word) <= 68 ? 13 : 11;
  const int x = 38 + shift - Canvas::TextWidth(size, word) / 2;
  c.Text(x + 1, 17 + shift, size, word, Rgb(0x2F2C28));
  c.Text(x, 16 + shift, size, word, ink);
  return c;
}

// Every board code the display may meet, in the display's tile order.
quarro::Piece TilePiece(int tile) {
  using quarro::Mark;
  // kind, mark per code "0".."u"; "v" is no piece.
  static const struct {
    int kind;
    Mark mark;
  } kTiles[31] = {
      {0, Mark::None}, {1, Mark::None}, {2, Mark::None}, {3, Mark::None}, {4, Mark::None},
      {5, Mark::None}, {6, Mark::None}, {4, Mark::B},    {4, Mark::B},    {1, Mark::None},
      {2, Mark::None}, {1, Mark::B},    {4, Mark::None}, {3, Mark::None}, {2, Mark::None},
      {5, Mark::None}, {1, Mark::None}, {5, Mark::B},    {5, Mark::B},    {5, Mark::A},
      {0, Mark::B},    {3, Mark::B},    {3, Mark::B},    {2, Mark::B},    {2, Mark::B},
      {2, Mark::B},    {2, Mark::A},    {1, Mark::A},    {4, Mark::A},    {3, Mark::A},
      {0, Mark::A},
  };
  if (tile < 0 || tile >= 31) return {};
  return quarro::Piece{static_cast<std::int8_t>(kTiles[tile].kind), kTiles[tile].mark};
}

Canvas PieceSheet() {
  Canvas sheet(159, 80, kWhite);
  for (int t = 0; t < 32; ++t) {
    const quarro::Piece p = TilePiece(t);
    if (p.Empty()) continue;
    Canvas cell(45, 45, kWhite);
    quarro::DrawPiece(cell, 22, 18, p, false);
    const Canvas tile = cell.Shrunk(20, 20);
    // Pure white stays transparent; keep near-white edges off it.
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 20; ++x) {
        Color k = tile.Get(x, y);
        if (k != kWhite && RedOf(k) > 250 && GreenOf(k) > 250 && BlueOf(k) > 250) k = kWhite;
        sheet.Set(20 * (t % 8) + x, 20 * (t / 8) + y, k);
      }
    }
  }
  return sheet;
}

Canvas Arrow() {
  Canvas c(23, 23, kWhite);
  c.FillPolygon({3, 9, 20, 9, 11.5f, 21}, Rgb(0xE01010));
  c.FillRect(8, 1, 15, 10, Rgb(0xE01010));
  return c;
}

Canvas Frame() {
  Canvas c(20, 20, kWhite);
  c.FillRect(0, 0, 20, 20, Rgb(0xE01010));
  c.FillRect(2, 2, 18, 18, kWhite);
  return c;
}

}  // namespace

std::vector<ArtBitmap> ProgramArtwork() {
  std::vector<ArtBitmap> art;
  art.push_back({156, Skin()});
  struct Set {
    const char* word;
    int normal, hover, pressed, disabled;
  };
  for (const Set& s : {Set{"Autoplay", 150, 151, 152, 164}, Set{"Stop", 153, 154, 155, 159},
                       Set{"Show Hint", 147, 148, 149, 163}, Set{"Play Hint", 144, 145, 146, 162},
                       Set{"Collapse", 138, 139, 140, 160}, Set{"Expand", 141, 142, 143, 161}}) {
    art.push_back({s.normal, Button(s.word, Look::Normal)});
    art.push_back({s.hover, Button(s.word, Look::Hover)});
    art.push_back({s.pressed, Button(s.word, Look::Pressed)});
    art.push_back({s.disabled, Button(s.word, Look::Disabled)});
  }
  art.push_back({167, PieceSheet()});
  art.push_back({158, Arrow()});
  art.push_back({168, Frame()});
  return art;
}

namespace {

// Draws at 4x and averages down, with coverage kept as the icon's alpha.
void IconImage(ArtIcon* icon, int size, const std::function<void(Canvas&, float)>& draw) {
  const int big = size * 4;
  Canvas colour(big, big, Rgb(0x000000));
  draw(colour, big / 32.0f);
  // The same shapes in white on black give the coverage.
  Canvas mask(big, big, Rgb(0x000000));
  draw(mask, -big / 32.0f);
  const Canvas c = colour.Shrunk(size, size), m = mask.Shrunk(size, size);
  std::vector<std::uint8_t> alpha(std::size_t(size) * size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) alpha[std::size_t(y) * size + x] = RedOf(m.Get(x, y));
  }
  icon->images.push_back(c);
  icon->alpha.push_back(alpha);
}

// scale > 0 draws colours; scale < 0 draws the same shapes white (coverage).
Color Paint(float scale, Color c) { return scale < 0 ? kWhite : c; }

void AppIcon(Canvas& c, float s) {
  const float k = std::fabs(s);
  c.FillRoundRect(1 * k, 1 * k, 31 * k, 31 * k, 7 * k, Paint(s, Rgb(0x5A4BB0)));
  if (s < 0) return;
  c.FillCircle(16 * k, 18 * k, 11 * k, Rgb(0xC9EF46));
  for (float d : {-6.0f, 6.0f}) {
    c.FillCircle((16 + d) * k, 9 * k, 5 * k, Rgb(0xC9EF46));
    c.FillCircle((16 + d) * k, 9 * k, 3.2f * k, kWhite);
    c.FillCircle((16 + d) * k, 9.5f * k, 1.7f * k, Rgb(0x2E2420));
  }
  c.Arc(16 * k, 16 * k, 6.5f * k, 35, 145, 1.6f * k, Rgb(0x2F6B1F));
}

void PlayIcon(Canvas& c, float s) {
  const float k = std::fabs(s);
  c.FillCircle(16 * k, 16 * k, 14 * k, Paint(s, Rgb(0x2E9E4F)));
  if (s < 0) return;
  c.FillPolygon({12 * k, 9 * k, 12 * k, 23 * k, 24 * k, 16 * k}, kWhite);
}

void FolderIcon(Canvas& c, float s) {
  const float k = std::fabs(s);
  c.FillRoundRect(2 * k, 6 * k, 15 * k, 12 * k, 2 * k, Paint(s, Rgb(0xD99A2B)));
  c.FillRoundRect(2 * k, 9 * k, 30 * k, 27 * k, 3 * k, Paint(s, Rgb(0xF2B134)));
  if (s < 0) return;
  c.FillRect(int(2 * k), int(12 * k), int(30 * k), int(13 * k), Rgb(0xFFD66B));
}

}  // namespace

std::vector<ArtIcon> ProgramIcons() {
  std::vector<ArtIcon> icons(3);
  icons[0].id = 128;
  icons[1].id = 133;
  icons[2].id = 134;
  for (int size : {32, 16}) {
    IconImage(&icons[0], size, AppIcon);
    IconImage(&icons[1], size, PlayIcon);
    IconImage(&icons[2], size, FolderIcon);
  }
  return icons;
}

std::vector<std::uint8_t> EncodeIco(const ArtIcon& icon) {
  std::vector<std::uint8_t> out;
  auto put16 = [&out](unsigned v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
  };
  auto put32 = [&](unsigned v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  const std::size_t n = icon.images.size();
  put16(0);
  put16(1);
  put16(unsigned(n));
  std::size_t offset = 6 + 16 * n;
  std::vector<std::size_t> sizes;
  for (const Canvas& c : icon.images) {
    const std::size_t maskRow = ((c.Width() + 31) / 32) * 4;
    sizes.push_back(40 + std::size_t(c.Width()) * c.Height() * 4 + maskRow * c.Height());
  }
  for (std::size_t i = 0; i < n; ++i) {
    const Canvas& c = icon.images[i];
    out.push_back(std::uint8_t(c.Width()));
    out.push_back(std::uint8_t(c.Height()));
    out.push_back(0);
    out.push_back(0);
    put16(1);
    put16(32);
    put32(unsigned(sizes[i]));
    put32(unsigned(offset));
    offset += sizes[i];
  }
  for (std::size_t i = 0; i < n; ++i) {
    const Canvas& c = icon.images[i];
    const int w = c.Width(), h = c.Height();
    put32(40);
    put32(unsigned(w));
    put32(unsigned(2 * h));  // colour rows plus mask rows
    put16(1);
    put16(32);
    put32(0);
    put32(unsigned(sizes[i] - 40));
    put32(0);
    put32(0);
    put32(0);
    put32(0);
    for (int y = h - 1; y >= 0; --y) {
      for (int x = 0; x < w; ++x) {
        const Color k = c.Get(x, y);
        out.push_back(BlueOf(k));
        out.push_back(GreenOf(k));
        out.push_back(RedOf(k));
        out.push_back(icon.alpha[i][std::size_t(y) * w + x]);
      }
    }
    const std::size_t maskRow = ((w + 31) / 32) * 4;
    for (int y = h - 1; y >= 0; --y) {
      std::vector<std::uint8_t> row(maskRow, 0);
      for (int x = 0; x < w; ++x) {
        if (icon.alpha[i][std::size_t(y) * w + x] < 128) row[x / 8] |= std::uint8_t(0x80 >> (x % 8));
      }
      out.insert(out.end(), row.begin(), row.end());
    }
  }
  return out;
}
