// Images: indexed-colour pictures made from server data, kept as a
// device-independent bitmap (rows bottom-up, each padded to 4 bytes) with a
// colour table of quads (static-colour displays) or palette indices
// (palette displays), drawn opaque or with one colour transparent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ts_types.h"

// The 40-byte header of a device-independent bitmap.
struct TsBitmapInfoHeader {
  std::uint32_t size;
  std::int32_t width, height;
  std::uint16_t planes, bitCount;
  std::uint32_t compression, sizeImage;
  std::int32_t xPelsPerMeter, yPelsPerMeter;
  std::uint32_t clrUsed, clrImportant;
};
static_assert(sizeof(TsBitmapInfoHeader) == 40);

inline constexpr int kTsNoTransparency = -1;
inline constexpr int kTsAutomaticTransparency = -2;

class TsImageRec {
 public:
  // WIDTH x HEIGHT pixels of BITS bits from SOURCE (SOURCE_SIZE bytes, rows
  // top first, each SOURCE_SIZE / HEIGHT bytes), COLORS pixels for the
  // colour table (at most 2^BITS are taken), TRANSPARENT: -1 none, -2 the
  // corners' most frequent index, else a table index.
  TsImageRec(int width, int height, int bits, const unsigned char* source, std::size_t sourceSize,
             const TsPixel* colors, int colorCount, int transparent);
  virtual ~TsImageRec();
  TsImageRec(const TsImageRec&) = delete;
  TsImageRec& operator=(const TsImageRec&) = delete;

  // Writes the table index of PIXEL at (X, Y), rows counted from the top;
  // a colour not in the table is added while there is room, else nothing
  // changes. Outside the image nothing changes.
  virtual void setPixel(int x, int y, TsPixel pixel);
  // The pixel of table entry INDEX (0 outside the table).
  virtual TsPixel colorOfIndex(int index) const;
  // The pixel at (X, Y), or 0 outside the image.
  virtual TsPixel getPixel(int x, int y) const;

  // Puts BACKGROUND in the transparent entry (explicit or automatic); on a
  // static-colour display a background with red and green below 64 inverts
  // every other entry's source colour.
  void substituteBackground(TsPixel background);

  // A device-dependent bitmap (the caller owns it), with the background
  // substituted first when one is given; null on failure (reported).
  void* createBitmap(const TsPixel* background);
  // Frees a bitmap of createBitmap (null: nothing).
  static void destroyBitmap(void* bitmap);
  // Draws into DC at (X, Y), WIDTH x HEIGHT (stretched when that differs):
  // with an explicit transparent index the transparent pixels keep the
  // target's; otherwise opaque with the background substituted.
  void draw(void* dc, int x, int y, int width, int height, TsPixel background);

  bool empty() const { return bits_.empty(); }
  int width() const { return width_; }
  int height() const { return height_; }
  bool staticColors() const { return static_; }
  const TsBitmapInfoHeader& header() const;
  // The header followed by the colour table, as Windows takes it.
  const void* info() const { return info_.data(); }
  int tableSize() const { return tableSize_; }
  // Table entry INDEX: a quad as 0x00RRGGBB (static) or a palette index.
  std::uint32_t tableEntry(int index) const;
  const std::vector<unsigned char>& pixels() const { return bits_; }
  std::size_t rowBytes() const { return rowBytes_; }
  int transparentIndex() const { return transparent_; }
  int automaticIndex() const { return automatic_; }
  // The index the background goes into, or -1.
  int backgroundIndex() const;

 private:
  void setQuad(int index, std::uint32_t bgr);
  std::uint32_t quadColor(int index) const;  // 0x00BBGGRR
  void setPaletteIndex(int index, std::uint16_t value);
  std::uint16_t paletteIndex(int index) const;
  unsigned char* table();
  const unsigned char* table() const;
  // The byte of (X, Y), or null outside the image or for other depths.
  std::size_t pixelOffset(int x, int y, bool* inside) const;

  int width_ = 0, height_ = 0, bitCount_ = 0;
  int transparent_ = kTsNoTransparency, automatic_ = -1;
  int tableSize_ = 0;
  bool static_ = true;
  std::size_t rowBytes_ = 0;
  std::vector<unsigned char> info_;
  std::vector<unsigned char> bits_;
  std::vector<std::uint32_t> source_;  // static: the colours as given
  void* mask_ = nullptr;               // the transparency mask (Windows)
};
