#include "imaging/cximage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <new>

namespace {

void Put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint16_t Get16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t Get32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}

void WriteHeader(std::uint8_t* p, const BitmapInfoHeader& h) {
  Put32(p + 0, h.biSize);
  Put32(p + 4, static_cast<std::uint32_t>(h.biWidth));
  Put32(p + 8, static_cast<std::uint32_t>(h.biHeight));
  Put16(p + 12, h.biPlanes);
  Put16(p + 14, h.biBitCount);
  Put32(p + 16, h.biCompression);
  Put32(p + 20, h.biSizeImage);
  Put32(p + 24, static_cast<std::uint32_t>(h.biXPelsPerMeter));
  Put32(p + 28, static_cast<std::uint32_t>(h.biYPelsPerMeter));
  Put32(p + 32, h.biClrUsed);
  Put32(p + 36, h.biClrImportant);
}

constexpr std::size_t kFileHeaderSize = 14;

}  // namespace

int MapBitsPerPixel(int requested) {
  if (requested <= 1) return 1;
  if (requested <= 4) return 4;
  if (requested <= 8) return 8;
  return 24;
}

std::uint64_t RowStrideFor(std::int64_t width, int bitsPerPixel) {
  return ((static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(bitsPerPixel) + 31) /
          32) *
         4;
}

CxImage::CxImage() = default;
CxImage::~CxImage() = default;

void CxImage::SetError(const char* text) const {
  std::snprintf(lastError_.data(), lastError_.size(), "%s", text);
}

bool CxImage::Create(std::int32_t width, std::int32_t height, int bitsPerPixel) {
  return Allocate(width, height, bitsPerPixel, true);
}

bool CxImage::CreateForOverwrite(std::int32_t width, std::int32_t height, int bitsPerPixel) {
  return Allocate(width, height, bitsPerPixel, false);
}

bool CxImage::Allocate(std::int32_t width, std::int32_t height, int bitsPerPixel, bool cleared) {
  // The block is kept for a picture of about its size (below): a capture
  // made into last cycle's picture then costs no fresh pages of memory.
  block_.clear();
  head_ = BitmapInfoHeader{};
  stride_ = 0;
  if (width <= 0 || height <= 0) {
    Clear();
    SetError("CxImage::Create : width and height must be greater than zero");
    return false;
  }
  const int bpp = MapBitsPerPixel(bitsPerPixel);
  const std::uint32_t colors = bpp == 24 ? 0 : (1u << bpp);
  const std::uint64_t stride = RowStrideFor(width, bpp);
  const std::uint64_t total = kHeaderSize + 4ull * colors + stride * std::uint64_t(height);
  if (width > kMaxDimension || height > kMaxDimension || total > kMaxBlockBytes) {
    Clear();
    SetError("CxImage::Create can't allocate memory");
    return false;
  }
  try {
    if (block_.capacity() / 2 > total) block_.shrink_to_fit();
    if (cleared) {
      block_.assign(static_cast<std::size_t>(total), 0);
    } else {
      block_.resize(static_cast<std::size_t>(total));
      const std::size_t rows = kHeaderSize + 4ull * colors;
      std::memset(block_.data(), 0, rows);
      const std::size_t used = (static_cast<std::size_t>(width) * bpp + 7) / 8;
      if (used < stride) {
        for (std::int32_t y = 0; y < height; ++y) {
          std::memset(block_.data() + rows + y * stride + used, 0, stride - used);
        }
      }
    }
  } catch (const std::bad_alloc&) {
    block_.clear();
    SetError("CxImage::Create can't allocate memory");
    return false;
  }
  head_.biSize = kHeaderSize;
  head_.biWidth = width;
  head_.biHeight = height;
  head_.biPlanes = 1;
  head_.biBitCount = static_cast<std::uint16_t>(bpp);
  head_.biCompression = 0;
  head_.biSizeImage = static_cast<std::uint32_t>(stride * std::uint64_t(height));
  head_.biXPelsPerMeter = kPelsPerMeter;
  head_.biYPelsPerMeter = kPelsPerMeter;
  head_.biClrUsed = colors;
  head_.biClrImportant = 0;
  stride_ = static_cast<std::uint32_t>(stride);
  WriteHeader(block_.data(), head_);
  return true;
}

bool CxImage::Clear() {
  block_.clear();
  block_.shrink_to_fit();
  head_ = BitmapInfoHeader{};
  stride_ = 0;
  return true;
}

std::uint8_t* CxImage::PixelRows() {
  return block_.empty() ? nullptr : block_.data() + RowsOffset();
}
const std::uint8_t* CxImage::PixelRows() const {
  return block_.empty() ? nullptr : block_.data() + RowsOffset();
}

std::uint8_t* CxImage::RowFromTop(std::int32_t y) {
  if (block_.empty() || y < 0 || y >= head_.biHeight) return nullptr;
  return PixelRows() + std::size_t(head_.biHeight - 1 - y) * stride_;
}
const std::uint8_t* CxImage::RowFromTop(std::int32_t y) const {
  if (block_.empty() || y < 0 || y >= head_.biHeight) return nullptr;
  return PixelRows() + std::size_t(head_.biHeight - 1 - y) * stride_;
}

RgbQuad CxImage::PaletteColor(std::uint32_t index) const {
  if (index >= head_.biClrUsed) return {};
  const std::uint8_t* p = block_.data() + PaletteOffset() + 4 * std::size_t{index};
  return {p[0], p[1], p[2], p[3]};
}

void CxImage::SetPaletteColor(std::uint32_t index, RgbQuad color) {
  if (index >= head_.biClrUsed) return;
  std::uint8_t* p = block_.data() + PaletteOffset() + 4 * std::size_t{index};
  p[0] = color.blue;
  p[1] = color.green;
  p[2] = color.red;
  p[3] = color.reserved;
}

std::size_t CxImage::ByteOffset(std::int32_t x, std::int32_t y) const {
  return RowsOffset() + std::size_t(y) * stride_ + std::size_t(x) * head_.biBitCount / 8;
}

std::uint8_t CxImage::PixelIndex(std::int32_t x, std::int32_t y) const {
  if (block_.empty() || !IsPaletted() || x < 0 || y < 0 || x >= head_.biWidth ||
      y >= head_.biHeight) {
    return 0;
  }
  const std::uint8_t byte = block_[ByteOffset(x, y)];
  switch (head_.biBitCount) {
    case 8:
      return byte;
    case 4:
      return (x & 1) ? (byte & 0x0F) : (byte >> 4);
    default:
      return (byte >> (7 - (x & 7))) & 1;
  }
}

void CxImage::SetPixelIndex(std::int32_t x, std::int32_t y, std::uint8_t index) {
  if (block_.empty() || !IsPaletted() || x < 0 || y < 0 || x >= head_.biWidth ||
      y >= head_.biHeight) {
    return;
  }
  std::uint8_t& byte = block_[ByteOffset(x, y)];
  switch (head_.biBitCount) {
    case 8:
      byte = index;
      break;
    case 4:
      if (x & 1) {
        byte = static_cast<std::uint8_t>((byte & 0xF0) | (index & 0x0F));
      } else {
        byte = static_cast<std::uint8_t>((byte & 0x0F) | ((index & 0x0F) << 4));
      }
      break;
    default: {
      const int shift = 7 - (x & 7);
      byte = static_cast<std::uint8_t>((byte & ~(1 << shift)) | ((index & 1) << shift));
      break;
    }
  }
}

RgbQuad CxImage::ReadPixel(std::int32_t x, std::int32_t y) const {
  if (block_.empty()) return {};
  if (x < 0 || y < 0 || x >= head_.biWidth || y >= head_.biHeight) {
    // No background colour is ever chosen, so outside reads as the first
    // stored pixel.
    x = 0;
    y = 0;
  }
  if (IsPaletted()) return PaletteColor(PixelIndex(x, y));
  const std::uint8_t* p = block_.data() + ByteOffset(x, y);
  return {p[0], p[1], p[2], 0};
}

void CxImage::WritePixel(std::int32_t x, std::int32_t y, Color color) {
  if (block_.empty() || x < 0 || y < 0 || x >= head_.biWidth || y >= head_.biHeight) return;
  const int r = RedOf(color), g = GreenOf(color), b = BlueOf(color);
  if (!IsPaletted()) {
    std::uint8_t* p = block_.data() + ByteOffset(x, y);
    p[0] = static_cast<std::uint8_t>(b);
    p[1] = static_cast<std::uint8_t>(g);
    p[2] = static_cast<std::uint8_t>(r);
    return;
  }
  std::uint32_t best = 0;
  long bestDistance = std::numeric_limits<long>::max();
  for (std::uint32_t i = 0; i < head_.biClrUsed; ++i) {
    const RgbQuad c = PaletteColor(i);
    const long db = c.blue - b, dg = c.green - g, dr = c.red - r;
    const long distance = db * db + dg * dg + dr * dr;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
      if (distance == 0) break;
    }
  }
  SetPixelIndex(x, y, static_cast<std::uint8_t>(best));
}

// --- .bmp files ---

bool CxImage::DecodeBmp(std::span<const std::uint8_t> file) {
  Clear();
  const std::uint8_t* f = file.data();
  const std::size_t size = file.size();
  if (size < kFileHeaderSize + 12 || f[0] != 'B' || f[1] != 'M') {
    SetError("CxImage::DecodeBmp : not a BMP file");
    return false;
  }
  const std::uint32_t offBits = Get32(f + 10);
  const std::uint32_t headerSize = Get32(f + kFileHeaderSize);
  const std::uint8_t* h = f + kFileHeaderSize;
  std::int64_t width = 0, height = 0;
  int bpp = 0;
  std::uint32_t compression = 0, clrUsed = 0;
  std::size_t paletteEntrySize = 4;
  if (headerSize == 12) {
    // The old OS/2 core header: 16-bit sizes, 3-byte colour-table entries.
    width = Get16(h + 4);
    height = Get16(h + 6);
    bpp = Get16(h + 10);
    paletteEntrySize = 3;
  } else if (headerSize >= 40 && headerSize <= 1024) {
    if (size < kFileHeaderSize + headerSize) {
      SetError("CxImage::DecodeBmp : truncated header");
      return false;
    }
    width = static_cast<std::int32_t>(Get32(h + 4));
    height = static_cast<std::int32_t>(Get32(h + 8));
    bpp = Get16(h + 14);
    compression = Get32(h + 16);
    clrUsed = Get32(h + 32);
  } else {
    SetError("CxImage::DecodeBmp : unsupported header");
    return false;
  }
  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (width <= 0 || height <= 0) {
    SetError("CxImage::DecodeBmp : width and height must be greater than zero");
    return false;
  }
  if (width > kMaxDimension || height > kMaxDimension) {
    SetError("CxImage::DecodeBmp : picture too large");
    return false;
  }
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
    SetError("CxImage::DecodeBmp : unsupported bit depth");
    return false;
  }
  // Channel masks for 16 and 32 bits: the defaults unless the file gives its own.
  std::uint32_t masks[3] = {0, 0, 0};
  if (bpp == 16) {
    masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  } else if (bpp == 32) {
    masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
  }
  std::size_t paletteStart = kFileHeaderSize + headerSize;
  if (compression == 3 && (bpp == 16 || bpp == 32)) {
    const std::size_t maskAt = kFileHeaderSize + 40;
    if (size < maskAt + 12) {
      SetError("CxImage::DecodeBmp : truncated header");
      return false;
    }
    for (int i = 0; i < 3; ++i) masks[i] = Get32(f + maskAt + 4 * i);
    if (headerSize == 40) paletteStart += 12;
  } else if (compression != 0) {
    SetError("CxImage::DecodeBmp : unsupported compression");
    return false;
  }
  std::uint32_t colors = 0;
  if (bpp <= 8) {
    const std::uint32_t maxColors = 1u << bpp;
    colors = clrUsed == 0 ? maxColors : clrUsed;
    if (colors > maxColors) {
      SetError("CxImage::DecodeBmp : bad colour-table size");
      return false;
    }
    if (size < paletteStart + paletteEntrySize * colors) {
      SetError("CxImage::DecodeBmp : truncated colour table");
      return false;
    }
  }
  const std::uint64_t fileStride = RowStrideFor(width, bpp);
  if (offBits > size || (size - offBits) / fileStride < std::uint64_t(height)) {
    SetError("CxImage::DecodeBmp : truncated pixel data");
    return false;
  }
  if (!Create(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), bpp)) {
    return false;
  }
  for (std::uint32_t i = 0; i < colors; ++i) {
    const std::uint8_t* e = f + paletteStart + paletteEntrySize * i;
    SetPaletteColor(i, {e[0], e[1], e[2], 0});
  }
  // Where a mask sits and how wide it is, to scale each channel to 8 bits.
  int shift[3] = {0, 0, 0}, bits[3] = {0, 0, 0};
  for (int c = 0; c < 3; ++c) {
    std::uint32_t m = masks[c];
    if (m == 0) continue;
    while (!(m & 1)) m >>= 1, ++shift[c];
    while (m & 1) m >>= 1, ++bits[c];
  }
  auto channel = [&](std::uint32_t v, int c) -> std::uint8_t {
    if (bits[c] == 0) return 0;
    const std::uint32_t raw = (v & masks[c]) >> shift[c];
    const std::uint32_t max = bits[c] >= 32 ? 0xFFFFFFFFu : ((1u << bits[c]) - 1);
    return static_cast<std::uint8_t>((std::uint64_t{raw} * 255 + max / 2) / max);
  };
  for (std::int64_t row = 0; row < height; ++row) {
    const std::uint8_t* src = f + offBits + std::size_t(row) * fileStride;
    // Stored row `row` of the file is picture row `row` from the top when
    // the file is top-down, from the bottom otherwise.
    const std::int32_t fromBottom =
        topDown ? static_cast<std::int32_t>(height - 1 - row) : static_cast<std::int32_t>(row);
    std::uint8_t* dst = PixelRows() + std::size_t(fromBottom) * stride_;
    if (bpp <= 8 || bpp == 24) {
      std::memcpy(dst, src, stride_);
    } else {
      for (std::int64_t x = 0; x < width; ++x) {
        std::uint32_t v = bpp == 16 ? Get16(src + 2 * x) : Get32(src + 4 * x);
        dst[3 * x + 0] = channel(v, 2);
        dst[3 * x + 1] = channel(v, 1);
        dst[3 * x + 2] = channel(v, 0);
      }
    }
  }
  return true;
}

std::vector<std::uint8_t> CxImage::EncodeBmp() const {
  if (block_.empty()) return {};
  std::vector<std::uint8_t> out(kFileHeaderSize + block_.size());
  out[0] = 'B';
  out[1] = 'M';
  Put32(out.data() + 2, static_cast<std::uint32_t>(out.size()));
  Put32(out.data() + 10, static_cast<std::uint32_t>(kFileHeaderSize + RowsOffset()));
  std::memcpy(out.data() + kFileHeaderSize, block_.data(), block_.size());
  return out;
}

bool CxImage::ReadBmp(const std::string& path) {
  Clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    SetError("CxImage::ReadBmp : can't open the file");
    return false;
  }
  in.seekg(0, std::ios::end);
  const std::streamoff length = in.tellg();
  in.seekg(0, std::ios::beg);
  // The largest picture we accept plus any header fits well inside this.
  if (length < 0 || std::uint64_t(length) > kMaxBlockBytes + (std::size_t{1} << 20)) {
    SetError("CxImage::ReadBmp : file too large");
    return false;
  }
  std::vector<std::uint8_t> data(static_cast<std::size_t>(length));
  if (!in.read(reinterpret_cast<char*>(data.data()), length)) {
    SetError("CxImage::ReadBmp : can't read the file");
    return false;
  }
  return DecodeBmp(data);
}

bool CxImage::WriteBmp(const std::string& path) const {
  const std::vector<std::uint8_t> data = EncodeBmp();
  if (data.empty()) {
    SetError("CxImage::WriteBmp : the image is empty");
    return false;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
  if (!out) {
    SetError("CxImage::WriteBmp : can't write the file");
    return false;
  }
  return true;
}
