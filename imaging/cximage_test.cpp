/*
 * Pins down what CxImage promises its callers: the exact bytes of the packed bitmap, the pixel and
 * palette access rules, and the .bmp reader and writer. Most tests run a table of cases, building
 * an image for each row and comparing the result with literal numbers. The file tests draw on two
 * sources: random images that CxImage encodes itself, and byte arrays that MakeBmp assembles
 * independently, so a mistake shared by the reader and the writer can still show. Failure tests
 * start from a valid picture and check that it ends up empty with a matching error text.
 */
#include "imaging/cximage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

namespace {

// Builds the value byte by byte, lowest first, so the check depends neither on the host's byte
// order nor on the alignment of p. Each byte is widened to 32 bits before its shift; otherwise a
// top byte of 0x80 or more would be shifted into the sign bit of an int. Four bytes must be
// readable at p.
std::uint32_t Get32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}

TEST(CxImageCreate, HeaderFollowsThePackedBitmapLayout) {
  struct Case {
    int w, h, requested, bpp, stride, colors;
  };
  // Columns are width, height, requested depth, then the depth, row stride and colour count
  // expected. Strides round up to whole 4-byte units: 5 pixels at 24 bits take 15 bytes and get
  // 16, while 33 pixels at 1 bit take 5 bytes and get 8. Depths that do not exist move up to the
  // next one held, so 0 becomes 1, 2 becomes 4 and 5 becomes 8, but 16 and 32 both become 24.
  const Case cases[] = {
      {1, 1, 24, 24, 4, 0}, {5, 2, 24, 24, 16, 0}, {7, 3, 32, 24, 24, 0}, {7, 3, 16, 24, 24, 0},
      {3, 2, 8, 8, 4, 256}, {5, 1, 8, 8, 8, 256},  {9, 2, 4, 4, 8, 16},   {33, 2, 1, 1, 8, 2},
      {1, 1, 0, 1, 4, 2},   {4, 1, 2, 4, 4, 16},   {4, 1, 5, 8, 4, 256},  {32, 1, 1, 1, 4, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.requested);
    CxImage img;
    ASSERT_TRUE(img.Create(c.w, c.h, c.requested));
    EXPECT_EQ(img.BitsPerPixel(), c.bpp);
    EXPECT_EQ(img.RowStride(), std::uint32_t(c.stride));
    EXPECT_EQ(img.IsPaletted(), c.colors != 0);
    EXPECT_EQ(img.PaletteSize(), std::uint32_t(c.colors));
    const std::uint8_t* b = img.Block();
    ASSERT_NE(b, nullptr);
    // Header, 4 bytes per colour, then the padded rows: 9 x 2 at 4 bits gives 40 + 64 + 16 = 120
    // bytes.
    EXPECT_EQ(img.BlockSize(), 40u + 4u * c.colors + std::size_t(c.stride) * c.h);
    EXPECT_EQ(Get32(b + 0), 40u);
    EXPECT_EQ(Get32(b + 4), std::uint32_t(c.w));
    EXPECT_EQ(Get32(b + 8), std::uint32_t(c.h));
    EXPECT_EQ(b[12] | (b[13] << 8), 1);
    EXPECT_EQ(b[14] | (b[15] << 8), c.bpp);
    EXPECT_EQ(Get32(b + 16), 0u);
    // The image size field counts the rows with their padding, but neither the header nor the
    // colour table.
    EXPECT_EQ(Get32(b + 20), std::uint32_t(c.stride * c.h));
    EXPECT_EQ(Get32(b + 24), 3780u);
    EXPECT_EQ(Get32(b + 28), 3780u);
    EXPECT_EQ(Get32(b + 32), std::uint32_t(c.colors));
    EXPECT_EQ(Get32(b + 36), 0u);
    EXPECT_EQ(img.PixelRows(), b + 40 + 4 * c.colors);
    for (int i = 0; i < c.colors; ++i) EXPECT_EQ(img.PaletteColor(i), RgbQuad{});
    EXPECT_EQ(img.BackgroundIndex(), -1);

    // Made for overwriting over memory left dirty, then every pixel written:
    // the same block, padding and palette included.
    const std::size_t used = (std::size_t(c.w) * c.bpp + 7) / 8;
    // Fills just the bytes that hold pixels and leaves the row padding alone. At 33 pixels and 1
    // bit that is 5 bytes of an 8-byte row, so the 3 left over show whatever the create call put
    // there.
    auto written = [&](CxImage& image) {
      for (int y = 0; y < c.h; ++y) std::memset(image.RowFromTop(y), 0x5A, used);
    };
    // Stale 0xFF bytes make an unset palette entry or padding byte visible if the allocator hands
    // the same memory out again. That reuse is likely but not guaranteed.
    std::fill(img.Block(), img.Block() + img.BlockSize(), std::uint8_t{0xFF});
    img.Clear();
    CxImage reused;
    ASSERT_TRUE(reused.CreateForOverwrite(c.w, c.h, c.requested));
    written(reused);
    CxImage cleared;
    ASSERT_TRUE(cleared.Create(c.w, c.h, c.requested));
    written(cleared);
    ASSERT_EQ(reused.BlockSize(), cleared.BlockSize());
    EXPECT_TRUE(std::equal(reused.Block(), reused.Block() + reused.BlockSize(), cleared.Block()));
  }
}

TEST(CxImageCreate, RefusesEmptyNegativeAndAbsurdSizes) {
  struct Case {
    int w, h, bpp;
    const char* error;
  };
  const char* kZero = "CxImage::Create : width and height must be greater than zero";
  const char* kMemory = "CxImage::Create can't allocate memory";
  // Both limits are probed apart. A side of 40000 breaks kMaxDimension although the block would be
  // small, while 20000 x 20000 respects it but needs about 1.2 billion bytes, over kMaxBlockBytes.
  // The last row would overflow a size computed in 32 bits.
  const Case cases[] = {
      {0, 5, 24, kZero},           {5, 0, 24, kZero},
      {-3, 5, 24, kZero},          {5, -1, 8, kZero},
      {40000, 1, 24, kMemory},     {1, 40000, 1, kMemory},
      {20000, 20000, 24, kMemory}, {2147483647, 2147483647, 24, kMemory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    CxImage img;
    // A good picture comes first, so the checks below show that a refused Create discards the old
    // contents instead of leaving them in place.
    ASSERT_TRUE(img.Create(2, 2, 24));
    EXPECT_FALSE(img.Create(c.w, c.h, c.bpp));
    EXPECT_STREQ(img.LastError(), c.error);
    EXPECT_FALSE(img.IsValid());
    EXPECT_EQ(img.PixelRows(), nullptr);
    EXPECT_EQ(img.Width(), 0);
  }
}

TEST(CxImagePixels, RowsAreStoredBottomUp) {
  CxImage img;
  ASSERT_TRUE(img.Create(3, 4, 24));
  img.WritePixel(0, 3, MakeColor(0x11, 0x22, 0x33));  // top-left
  img.WritePixel(2, 0, MakeColor(0x44, 0x55, 0x66));  // bottom-right
  const std::uint8_t* rows = img.PixelRows();
  // Top-left by top-down coordinates lives in the last stored row.
  EXPECT_EQ(img.RowFromTop(0), rows + 3 * img.RowStride());
  // WritePixel takes y from the bottom, so y = 3 of 4 rows is the last stored row, and each pixel
  // is laid down blue, green, red.
  EXPECT_EQ(rows[3 * img.RowStride() + 0], 0x33);
  EXPECT_EQ(rows[3 * img.RowStride() + 1], 0x22);
  EXPECT_EQ(rows[3 * img.RowStride() + 2], 0x11);
  // Pixel x = 2 starts at byte 2 * 3 = 6 of the first stored row: blue is at 6 and red at 8.
  EXPECT_EQ(rows[6], 0x66);
  EXPECT_EQ(rows[8], 0x44);
  EXPECT_EQ(img.ReadPixel(0, 3), (RgbQuad{0x33, 0x22, 0x11, 0}));
  EXPECT_EQ(img.RowFromTop(4), nullptr);
  EXPECT_EQ(img.RowFromTop(-1), nullptr);
}

TEST(CxImagePixels, OutsideReadsTheFirstStoredPixelAndWritesAreIgnored) {
  CxImage img;
  ASSERT_TRUE(img.Create(2, 2, 24));
  img.WritePixel(0, 0, MakeColor(1, 2, 3));
  img.WritePixel(1, 1, MakeColor(9, 9, 9));
  // The copy spans the whole block, so a stray write into the header or the row padding would be
  // caught as well as one into a pixel.
  const std::vector<std::uint8_t> before(img.Block(), img.Block() + img.BlockSize());
  // One step past each of the four edges, then a point far off in both directions.
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {2, 0}, {0, 2}, {-100000, 100000}}) {
    // Pixel (0, 0) is the bottom-left one. It was written as red 1, green 2, blue 3 and reads back
    // in stored order as 3, 2, 1.
    EXPECT_EQ(img.ReadPixel(x, y), (RgbQuad{3, 2, 1, 0}));
    img.WritePixel(x, y, MakeColor(200, 200, 200));
  }
  EXPECT_EQ(std::vector<std::uint8_t>(img.Block(), img.Block() + img.BlockSize()), before);
  CxImage empty;
  // With no first pixel to fall back on, an empty image answers with an all-zero colour.
  EXPECT_EQ(empty.ReadPixel(0, 0), RgbQuad{});
  empty.WritePixel(0, 0, 0);  // must not crash
}

TEST(CxImagePixels, PaletteWritesPickTheNearestEntryLowerIndexOnTies) {
  CxImage img;
  ASSERT_TRUE(img.Create(4, 1, 4));
  // Entries 1 and 2 are equally far from grey 100; entries 3 and 5 equal.
  img.SetPaletteColor(0, {0, 0, 0, 0});
  img.SetPaletteColor(1, {90, 90, 90, 0});
  img.SetPaletteColor(2, {110, 110, 110, 0});
  img.SetPaletteColor(3, {0, 0, 255, 0});
  img.SetPaletteColor(5, {0, 0, 255, 0});
  // Entries 6..15 stay black: an exact black match is entry 0.
  struct Case {
    Color color;
    int index;
  };
  // Grey 100 is 10 away from both entry 1 (90) and entry 2 (110), so the lower index wins. Grey
  // 109 is 19 from the one and 1 from the other, which picks entry 2. Grey 10 is nearer to black
  // than to 90.
  const Case cases[] = {
      {MakeColor(100, 100, 100), 1}, {MakeColor(109, 109, 109), 2}, {MakeColor(255, 0, 0), 3},
      {MakeColor(250, 5, 5), 3},     {MakeColor(0, 0, 0), 0},       {MakeColor(10, 10, 10), 0},
  };
  for (const Case& c : cases) {
    // The index is checked, not the colour read back, because entries 3 and 5 hold the same red
    // and ReadPixel could not tell them apart.
    img.WritePixel(1, 0, c.color);
    EXPECT_EQ(img.PixelIndex(1, 0), c.index) << std::hex << c.color;
  }
}

TEST(CxImagePixels, PackedIndicesUseTheHighNibbleAndTheTopBitFirst) {
  CxImage four;
  ASSERT_TRUE(four.Create(3, 1, 4));
  four.SetPixelIndex(0, 0, 0xA);
  four.SetPixelIndex(1, 0, 0x5);
  four.SetPixelIndex(2, 0, 0xF);
  // Pixel 0 fills the high half of the byte and pixel 1 the low half, so 0xA and 0x5 make 0xA5.
  // The third pixel opens a new byte whose low half stays zero.
  EXPECT_EQ(four.PixelRows()[0], 0xA5);
  EXPECT_EQ(four.PixelRows()[1], 0xF0);
  four.SetPaletteColor(5, {1, 2, 3, 0});
  EXPECT_EQ(four.ReadPixel(1, 0), (RgbQuad{1, 2, 3, 0}));

  CxImage one;
  ASSERT_TRUE(one.Create(10, 1, 1));
  one.SetPixelIndex(0, 0, 1);
  one.SetPixelIndex(7, 0, 1);
  one.SetPixelIndex(8, 0, 1);
  // Pixel 0 is bit 0x80 and pixel 7 is bit 0x01, together 0x81; pixel 8 is the top bit of the next
  // byte.
  EXPECT_EQ(one.PixelRows()[0], 0x81);
  EXPECT_EQ(one.PixelRows()[1], 0x80);
  EXPECT_EQ(one.PixelIndex(7, 0), 1);
  EXPECT_EQ(one.PixelIndex(6, 0), 0);
}

// --- .bmp files ---

CxImage RandomImage(std::mt19937& rng, int w, int h, int bpp) {
  CxImage img;
  // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and cannot be
  // used in a function that returns an image.
  EXPECT_TRUE(img.Create(w, h, bpp));
  for (std::uint32_t i = 0; i < img.PaletteSize(); ++i) {
    // Values in a braced list are evaluated left to right, so a given seed yields the same colours
    // with any compiler. The same calls as function arguments would lose that order.
    img.SetPaletteColor(i, {std::uint8_t(rng()), std::uint8_t(rng()), std::uint8_t(rng()), 0});
  }
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (img.IsPaletted()) {
        // The remainder keeps the index inside the colour table, whatever the depth.
        img.SetPixelIndex(x, y, std::uint8_t(rng() % img.PaletteSize()));
      } else {
        img.WritePixel(x, y, rng() & 0xFFFFFF);
      }
    }
  }
  return img;
}

// Compares colours, not depth, palette order or padding. The sizes must match first: ReadPixel
// answers an outside position with the first stored pixel instead of failing, so a size mismatch
// could otherwise pass unnoticed.
bool SamePixels(const CxImage& a, const CxImage& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (!(a.ReadPixel(x, y) == b.ReadPixel(x, y))) return false;
  return true;
}

TEST(CxImageBmp, WrittenFilesReadBackUnchanged) {
  // A fixed seed makes a failure repeatable.
  std::mt19937 rng(7);
  const auto dir = std::filesystem::temp_directory_path();
  for (int bpp : {1, 4, 8, 24}) {
    for (auto [w, h] : {std::pair{1, 1}, {5, 3}, {13, 7}, {32, 2}}) {
      SCOPED_TRACE(testing::Message() << w << "x" << h << "x" << bpp);
      const CxImage img = RandomImage(rng, w, h, bpp);
      const std::vector<std::uint8_t> file = img.EncodeBmp();
      ASSERT_EQ(file.size(), 14 + img.BlockSize());
      EXPECT_EQ(file[0], 'B');
      EXPECT_EQ(file[1], 'M');
      EXPECT_EQ(Get32(file.data() + 2), file.size());
      // Offset 10 of the file says where the pixels start. For an 8-bit image that is 14 + 40 + 4
      // * 256 = 1078.
      EXPECT_EQ(Get32(file.data() + 10), 14 + 40 + 4 * img.PaletteSize());
      CxImage back;
      ASSERT_TRUE(back.DecodeBmp(file)) << back.LastError();
      EXPECT_EQ(back.BitsPerPixel(), bpp);
      EXPECT_TRUE(SamePixels(img, back));

      const std::string path = (dir / "mimbo_cximage_roundtrip.bmp").string();
      ASSERT_TRUE(img.WriteBmp(path));
      CxImage fromFile;
      ASSERT_TRUE(fromFile.ReadBmp(path)) << fromFile.LastError();
      EXPECT_TRUE(SamePixels(img, fromFile));
      std::remove(path.c_str());
    }
  }
}

// A .bmp as other programs write it, with the knobs we need to vary.
struct BmpLayout {
  // The case tables fill this struct by position, so a new field belongs at the end; one inserted
  // earlier would shift the values after it.
  int width = 3, height = 2;  // negative height: top-down
  int bpp = 24;
  std::uint32_t compression = 0;
  // 12 selects the short core header with 16-bit sizes; sizes above 40 are filled up with zero
  // bytes.
  std::uint32_t headerSize = 40;
  // Zero stands for the full table of the depth, for example 256 colours at 8 bits.
  std::uint32_t clrUsed = 0;
  std::vector<RgbQuad> palette;
  std::vector<std::uint32_t> masks;  // BI_BITFIELDS
  // Raw pixel values row by row in file order, already packed to bpp.
  std::vector<std::vector<std::uint8_t>> rows;
};

void Put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(std::uint8_t(x >> (8 * i)));
}
void Put16(std::vector<std::uint8_t>& v, std::uint16_t x) {
  v.push_back(std::uint8_t(x));
  v.push_back(std::uint8_t(x >> 8));
}

// Assembles the header with its tables, then the pixels, and only then the 14-byte file header,
// whose size and pixel offset depend on the lengths of both. Nothing is validated, so a test can
// describe a contradictory file.
std::vector<std::uint8_t> MakeBmp(const BmpLayout& s) {
  std::vector<std::uint8_t> info;
  Put32(info, s.headerSize);
  if (s.headerSize == 12) {
    Put16(info, std::uint16_t(s.width));
    Put16(info, std::uint16_t(s.height));
    Put16(info, 1);
    Put16(info, std::uint16_t(s.bpp));
  } else {
    Put32(info, std::uint32_t(s.width));
    Put32(info, std::uint32_t(s.height));
    Put16(info, 1);
    Put16(info, std::uint16_t(s.bpp));
    Put32(info, s.compression);
    Put32(info, 0);
    Put32(info, 2835);
    Put32(info, 2835);
    Put32(info, s.clrUsed);
    Put32(info, 0);
    while (info.size() < s.headerSize) info.push_back(0);
  }
  // The masks follow the header directly and precede any colour table, which is where a 40-byte
  // header with bitfield compression expects them.
  for (std::uint32_t m : s.masks) Put32(info, m);
  for (const RgbQuad& q : s.palette) {
    info.push_back(q.blue);
    info.push_back(q.green);
    info.push_back(q.red);
    // Core-header tables hold 3 bytes per colour; the other headers use 4.
    if (s.headerSize != 12) info.push_back(0);
  }
  // Rounds the row's bits up to whole 32-bit units: 3 pixels at 24 bits are 72 bits, which becomes
  // 3 units or 12 bytes.
  const std::size_t stride = ((std::size_t(std::abs(s.width)) * s.bpp + 31) / 32) * 4;
  std::vector<std::uint8_t> pixels;
  for (const auto& row : s.rows) {
    std::vector<std::uint8_t> r = row;
    r.resize(stride, 0);
    pixels.insert(pixels.end(), r.begin(), r.end());
  }
  std::vector<std::uint8_t> file = {'B', 'M'};
  Put32(file, std::uint32_t(14 + info.size() + pixels.size()));
  Put32(file, 0);
  Put32(file, std::uint32_t(14 + info.size()));
  file.insert(file.end(), info.begin(), info.end());
  file.insert(file.end(), pixels.begin(), pixels.end());
  return file;
}

// Expected pixels as #RRGGBB, top row first.
void ExpectPicture(const CxImage& img, const std::vector<std::vector<Color>>& rows) {
  // Checked before the loop, because rows[y] would run past the list if the image were taller than
  // expected.
  ASSERT_EQ(img.Height(), int(rows.size()));
  for (int y = 0; y < img.Height(); ++y) {
    ASSERT_EQ(img.Width(), int(rows[y].size()));
    for (int x = 0; x < img.Width(); ++x) {
      // Turns the top-first row of the expectation into ReadPixel's bottom-first y: in a picture 2
      // high, row 0 is y = 1.
      const RgbQuad q = img.ReadPixel(x, img.Height() - 1 - y);
      const Color got = MakeColor(q.red, q.green, q.blue);
      EXPECT_EQ(got, rows[y][x]) << "at " << x << "," << y;
    }
  }
}

constexpr Color kRed = MakeColor(255, 0, 0), kGreen = MakeColor(0, 255, 0),
                kBlue = MakeColor(0, 0, 255), kWhite = MakeColor(255, 255, 255), kBlack = 0;

TEST(CxImageBmp, ForeignLayoutsLoad) {
  struct Case {
    const char* name;
    BmpLayout layout;
    int bpp;
    std::vector<std::vector<Color>> picture;
  };
  // Written blue, green, red, so indices 0 to 3 mean red, green, blue and white.
  const std::vector<RgbQuad> rgbw = {
      {0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}, {255, 255, 255, 0}};
  // Rows are given in file order, pictures top row first, so bottom-up cases list them in opposite
  // order. In the 4-bit case bytes 0x01 0x20 hold indices 0, 1, 2 (red, green, blue) and form the
  // lower row. In the 1-bit case 0x81 0x40 sets pixels 0, 7 and 9. In the 5-5-5 case bytes 0x00
  // 0x7C form 0x7C00, a full red field, which must widen to 255 and not stop at 248.
  std::vector<Case> cases = {
      {"24-bit bottom-up",
       {3,
        2,
        24,
        0,
        40,
        0,
        {},
        {},
        {{255, 0, 0, 0, 255, 0, 0, 0, 255}, {0, 0, 0, 0, 0, 0, 255, 255, 255}}},
       24,
       {{kBlack, kBlack, kWhite}, {kBlue, kGreen, kRed}}},
      {"24-bit top-down",
       {3,
        -2,
        24,
        0,
        40,
        0,
        {},
        {},
        {{255, 0, 0, 0, 255, 0, 0, 0, 255}, {0, 0, 0, 0, 0, 0, 255, 255, 255}}},
       24,
       {{kBlue, kGreen, kRed}, {kBlack, kBlack, kWhite}}},
      {"8-bit with a short colour table, top-down",
       {3, -1, 8, 0, 40, 4, rgbw, {}, {{3, 0, 2}}},
       8,
       {{kWhite, kRed, kBlue}}},
      {"4-bit, bottom-up",
       {3, 2, 4, 0, 40, 4, rgbw, {}, {{0x01, 0x20}, {0x33, 0x10}}},
       4,
       {{kWhite, kWhite, kGreen}, {kRed, kGreen, kBlue}}},
      {"1-bit, full table",
       {10, 1, 1, 0, 40, 0, {{0, 0, 0, 0}, {255, 255, 255, 0}}, {}, {{0x81, 0x40}}},
       1,
       {{kWhite, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kWhite, kBlack, kWhite}}},
      {"32-bit BGRX",
       {2, 1, 32, 0, 40, 0, {}, {}, {{0, 0, 255, 77, 255, 255, 255, 0}}},
       24,
       {{kRed, kWhite}}},
      {"32-bit bitfields, RGBX order",
       {2,
        1,
        32,
        3,
        40,
        0,
        {},
        {0x000000FF, 0x0000FF00, 0x00FF0000},
        {{255, 0, 0, 0, 0, 0, 255, 0}}},
       24,
       {{kRed, kBlue}}},
      {"16-bit 5-5-5",
       {2, 1, 16, 0, 40, 0, {}, {}, {{0x00, 0x7C, 0x1F, 0x00}}},
       24,
       {{kRed, kBlue}}},
      {"16-bit 5-6-5 bitfields",
       {2, 1, 16, 3, 40, 0, {}, {0xF800, 0x07E0, 0x001F}, {{0xE0, 0x07, 0xFF, 0xFF}}},
       24,
       {{kGreen, kWhite}}},
      {"V5 header, 24-bit", {1, 1, 24, 0, 124, 0, {}, {}, {{0, 255, 0}}}, 24, {{kGreen}}},
      {"OS/2 core header, 8-bit", {2, 1, 8, 0, 12, 0, {}, {}, {{1, 0}}}, 8, {{kGreen, kRed}}},
  };
  // The core header has no colour count: a full 256-entry table follows it.
  cases.back().layout.palette = rgbw;
  // The core-header case has to stay last in the list, since back() is what gets patched here.
  // Entries 4 to 255 become black.
  cases.back().layout.palette.resize(256);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CxImage img;
    ASSERT_TRUE(img.DecodeBmp(MakeBmp(c.layout))) << img.LastError();
    EXPECT_EQ(img.BitsPerPixel(), c.bpp);
    // A top-down file has a negative height, yet the loaded image must report a positive one.
    EXPECT_GT(img.Height(), 0);
    ExpectPicture(img, c.picture);
  }
}

TEST(CxImageBmp, BrokenFilesFailCleanly) {
  const BmpLayout good = {4, 2, 24, 0, 40, 0, {}, {}, {{1, 2, 3}, {4, 5, 6}}};
  // Changes the description and builds a new file from it, so the sizes and offsets agree with the
  // change. The patched helper below instead overwrites 4 bytes of the finished file and leaves
  // the rest contradicting them.
  auto with = [&](auto change) {
    BmpLayout s = good;
    change(s);
    return MakeBmp(s);
  };
  std::vector<std::uint8_t> valid = MakeBmp(good);
  auto truncated = [&](std::size_t n) {
    return std::vector<std::uint8_t>(valid.begin(), valid.begin() + n);
  };
  // Positions count from the start of the file: 10 is the pixel offset, 14 the header size, 18 the
  // width and 22 the height.
  auto patched = [&](std::size_t at, std::uint32_t value) {
    std::vector<std::uint8_t> v = valid;
    for (int i = 0; i < 4; ++i) v[at + i] = std::uint8_t(value >> (8 * i));
    return v;
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
    const char* error;
  };
  // Some rows exist to reach one particular check. Height 30000 is below kMaxDimension, so the
  // file must fail because 30000 rows of 12 bytes are claimed and only 24 bytes are there. Height
  // 0x80000000 is the one negative value whose sign cannot be flipped in 32 bits. The wrong magic
  // holds the right letters one byte too late.
  const Case cases[] = {
      {"empty", {}, "not a BMP file"},
      {"magic only", {'B', 'M'}, "not a BMP file"},
      {"wrong magic", patched(0, 0x4D42 << 8), "not a BMP file"},
      {"header cut short", truncated(30), "truncated header"},
      {"last row cut short", truncated(valid.size() - 1), "truncated pixel data"},
      {"pixel offset past the end", patched(10, 0xFFFFFFF0u), "truncated pixel data"},
      {"zero width", with([](BmpLayout& s) { s.width = 0; }), "greater than zero"},
      {"zero height", with([](BmpLayout& s) {
         s.height = 0;
         s.rows.clear();
       }),
       "greater than zero"},
      {"huge height, little data", patched(22, 30000), "truncated pixel data"},
      {"beyond every screen", patched(18, 1000000), "too large"},
      {"most negative height", patched(22, 0x80000000u), "too large"},
      {"run-length compression", with([](BmpLayout& s) { s.compression = 1; }), "compression"},
      {"bitfields on 24 bits", with([](BmpLayout& s) { s.compression = 3; }), "compression"},
      {"seven bits per pixel", with([](BmpLayout& s) { s.bpp = 7; }), "bit depth"},
      {"zero header size", patched(14, 0), "unsupported header"},
      {"header larger than the file", patched(14, 1000), "truncated header"},
      {"colour count beyond the depth", with([](BmpLayout& s) {
         s.bpp = 8;
         s.clrUsed = 300;
         // All 300 entries are really present, so the count itself must be refused and not a lack
         // of data.
         s.palette.resize(300);
       }),
       "colour-table size"},
      {"colour table cut short", with([](BmpLayout& s) {
         s.bpp = 8;
         s.clrUsed = 0;
         s.palette.resize(3);
         s.rows.clear();
       }),
       "truncated"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CxImage img;
    ASSERT_TRUE(img.Create(1, 1, 24));
    EXPECT_FALSE(img.DecodeBmp(c.file));
    EXPECT_FALSE(img.IsValid());
    // Looks for a fragment, so the wording around it may change without breaking the test.
    EXPECT_NE(std::strstr(img.LastError(), c.error), nullptr) << img.LastError();
  }
  CxImage missing;
  EXPECT_FALSE(missing.ReadBmp("/nonexistent/dir/picture.bmp"));
  EXPECT_STRNE(missing.LastError(), "");
  EXPECT_FALSE(CxImage().WriteBmp((std::filesystem::temp_directory_path() / "x.bmp").string()));
}

}  // namespace
