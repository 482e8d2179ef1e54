// The in-memory raster image: one packed device-independent bitmap.
//
// The block is laid out exactly as Windows expects a packed DIB (40-byte info
// header, colour table for 1-, 4- and 8-bit images, bottom-up rows padded to
// 4 bytes), so the win32 side can hand Block() straight to GetDIBits or
// CreateDIBSection. Anything deeper than 8 bits per pixel is held as 24-bit
// blue-green-red.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/color.h"

// One colour-table entry or one pixel as read back: the order Windows stores.
struct RgbQuad {
  std::uint8_t blue = 0;
  std::uint8_t green = 0;
  std::uint8_t red = 0;
  std::uint8_t reserved = 0;
  friend bool operator==(const RgbQuad&, const RgbQuad&) = default;
};

// BITMAPINFOHEADER, field for field.
struct BitmapInfoHeader {
  std::uint32_t biSize = 0;
  std::int32_t biWidth = 0;
  std::int32_t biHeight = 0;
  std::uint16_t biPlanes = 0;
  std::uint16_t biBitCount = 0;
  std::uint32_t biCompression = 0;
  std::uint32_t biSizeImage = 0;
  std::int32_t biXPelsPerMeter = 0;
  std::int32_t biYPelsPerMeter = 0;
  std::uint32_t biClrUsed = 0;
  std::uint32_t biClrImportant = 0;
};

class CxImage {
 public:
  static constexpr std::size_t kHeaderSize = 40;
  // 96 dots per inch.
  static constexpr std::int32_t kPelsPerMeter = 3780;
  // Far beyond any screen; keeps a lying file or a wild rectangle from asking
  // for gigabytes. Larger requests fail like an allocation failure.
  static constexpr std::int32_t kMaxDimension = 32768;
  static constexpr std::size_t kMaxBlockBytes = std::size_t{256} << 20;

  CxImage();
  virtual ~CxImage();
  CxImage(const CxImage&) = default;
  CxImage& operator=(const CxImage&) = default;
  CxImage(CxImage&&) noexcept = default;
  CxImage& operator=(CxImage&&) noexcept = default;

  // Requested depth maps to 1, 4, 8 or 24 bits. Pixel rows are zero-filled
  // (the allocator gives us that for free; callers must not rely on it).
  bool Create(std::int32_t width, std::int32_t height, int bitsPerPixel);
  // As Create, but the pixels are left as the allocator gives them (header,
  // palette and row padding are set): for a caller that writes every pixel,
  // a capture of a large screen need not be cleared first.
  bool CreateForOverwrite(std::int32_t width, std::int32_t height, int bitsPerPixel);
  bool Clear();

  bool IsValid() const { return !block_.empty(); }
  std::int32_t Width() const { return head_.biWidth; }
  std::int32_t Height() const { return head_.biHeight; }
  int BitsPerPixel() const { return head_.biBitCount; }
  std::uint32_t RowStride() const { return stride_; }
  bool IsPaletted() const { return head_.biClrUsed != 0; }
  const BitmapInfoHeader& Header() const { return head_; }

  // First stored row, which is the bottom row of the picture; null when empty.
  std::uint8_t* PixelRows();
  const std::uint8_t* PixelRows() const;
  // Row y counted from the top of the picture; null outside.
  std::uint8_t* RowFromTop(std::int32_t y);
  const std::uint8_t* RowFromTop(std::int32_t y) const;

  // The whole packed bitmap: header, colour table, rows.
  std::uint8_t* Block() { return block_.empty() ? nullptr : block_.data(); }
  const std::uint8_t* Block() const { return block_.empty() ? nullptr : block_.data(); }
  std::size_t BlockSize() const { return block_.size(); }

  // Colour table (biClrUsed entries), empty for 24-bit images.
  std::uint32_t PaletteSize() const { return head_.biClrUsed; }
  RgbQuad PaletteColor(std::uint32_t index) const;
  void SetPaletteColor(std::uint32_t index, RgbQuad color);

  // y counts from the bottom (stored row order).
  RgbQuad ReadPixel(std::int32_t x, std::int32_t y) const;
  void WritePixel(std::int32_t x, std::int32_t y, Color color);
  // Colour-table index of a palette pixel; 0 outside or for 24-bit images.
  std::uint8_t PixelIndex(std::int32_t x, std::int32_t y) const;
  void SetPixelIndex(std::int32_t x, std::int32_t y, std::uint8_t index);

  // .bmp files: file header followed by the packed bitmap. Reading accepts
  // bottom-up and top-down rows, 1/4/8-bit palettes, 16, 24 and 32 bits;
  // 16 and 32 bits become 24-bit images.
  bool DecodeBmp(std::span<const std::uint8_t> file);
  std::vector<std::uint8_t> EncodeBmp() const;
  bool ReadBmp(const std::string& path);
  bool WriteBmp(const std::string& path) const;

  int BackgroundIndex() const { return backgroundIndex_; }
  const char* LastError() const { return lastError_.data(); }

 private:
  void SetError(const char* text) const;
  std::size_t PaletteOffset() const { return kHeaderSize; }
  std::size_t RowsOffset() const { return kHeaderSize + 4 * std::size_t{head_.biClrUsed}; }
  std::size_t ByteOffset(std::int32_t x, std::int32_t y) const;

  // An allocator that leaves bytes it is not given a value for unset.
  template <class T>
  struct Unset : std::allocator<T> {
    template <class U>
    struct rebind {
      using other = Unset<U>;
    };
    Unset() noexcept = default;
    template <class U>
    Unset(const Unset<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
      ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
      ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
  };
  bool Allocate(std::int32_t width, std::int32_t height, int bitsPerPixel, bool cleared);

  std::vector<std::uint8_t, Unset<std::uint8_t>> block_;
  BitmapInfoHeader head_;
  std::uint32_t stride_ = 0;
  int backgroundIndex_ = -1;
  mutable std::array<char, 256> lastError_{};
};

// Empties a picture on every way out of a scope but the one that calls
// Keep(): a capture made into a picture leaves nothing half made on failure.
class EmptiedUnlessKept {
 public:
  explicit EmptiedUnlessKept(CxImage& image) : image_(image) {}
  ~EmptiedUnlessKept() {
    if (!kept_) image_.Clear();
  }
  EmptiedUnlessKept(const EmptiedUnlessKept&) = delete;
  EmptiedUnlessKept& operator=(const EmptiedUnlessKept&) = delete;
  void Keep() { kept_ = true; }

 private:
  CxImage& image_;
  bool kept_ = false;
};

// Packed-bitmap arithmetic, shared with the file reader.
int MapBitsPerPixel(int requested);
std::uint64_t RowStrideFor(std::int64_t width, int bitsPerPixel);
