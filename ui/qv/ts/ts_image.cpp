// Images: the bitmap description, bottom-up padded rows, the colour table,
// automatic transparency, background substitution and pixel access. The
// Windows bitmaps and drawing are in the platform's file.
#include <algorithm>
#include <cstring>

#include "ts_display.h"
#include "ts_image.h"

namespace {
// Larger pictures are refused (left empty) rather than allocated.
constexpr std::uint64_t kMaxImageBytes = 64u << 20;
}  // namespace

// The table size, the transparent index and a zeroed info_ buffer are set up before the arguments
// are checked, so header() and tableEntry() can be used on a refused image too. An early return
// leaves bits_ empty, which is what empty() reports.
TsImageRec::TsImageRec(int width, int height, int bits, const unsigned char* source,
                       std::size_t sourceSize, const TsPixel* colors, int colorCount,
                       int transparent)
    : width_(width), height_(height), bitCount_(bits), transparent_(transparent) {
  TsDisplay& display = TsDisplay::instance();
  static_ = display.isStaticColor();
  // Four bits give 16 entries, eight give 256. Deeper images have no table, so no colours are
  // taken and an explicit transparent index is dropped below.
  tableSize_ = bits >= 1 && bits <= 8 ? 1 << bits : 0;
  // Only as many colours as the table holds, and a transparent index that
  // names an entry of it.
  int used = std::clamp(colors ? colorCount : 0, 0, tableSize_);
  if (transparent_ >= tableSize_ || transparent_ < kTsAutomaticTransparency)
    transparent_ = kTsNoTransparency;
  // Four bytes are reserved for each entry even when it holds a 2-byte palette index, so either
  // form of the table fits.
  info_.assign(sizeof(TsBitmapInfoHeader) + 4 * static_cast<std::size_t>(tableSize_), 0);
  if (!source || height <= 0 || width <= 0 || bits <= 0 || bits > 32) return;
  // Rounds a row up to whole 4-byte words: 10 pixels of 8 bits are 80 bits, (80 + 31) / 32 = 3
  // words, 12 bytes. The 64-bit type keeps a large width from overflowing before the limit is
  // tested.
  std::uint64_t row =
      (static_cast<std::uint64_t>(width) * static_cast<unsigned>(bits) + 31) / 32 * 4;
  if (row * static_cast<std::uint64_t>(height) > kMaxImageBytes) return;
  rowBytes_ = static_cast<std::size_t>(row);

  TsBitmapInfoHeader h{};
  h.size = sizeof h;
  h.width = width;
  h.height = height;
  h.planes = 1;
  h.bitCount = static_cast<std::uint16_t>(bits);
  h.compression = 0;
  h.sizeImage = static_cast<std::uint32_t>(std::min<std::size_t>(sourceSize, UINT32_MAX));
  const TsDisplayValues& v = display.values();
  // Converts the screen's size into pixels per metre: 1920 pixels over 480 mm give 4000. An
  // unknown size in millimetres leaves 0 instead of dividing by it.
  h.xPelsPerMeter =
      v.widthMM > 0
          ? static_cast<std::int32_t>(static_cast<std::int64_t>(v.width) * 1000 / v.widthMM)
          : 0;
  h.yPelsPerMeter =
      v.heightMM > 0
          ? static_cast<std::int32_t>(static_cast<std::int64_t>(v.height) * 1000 / v.heightMM)
          : 0;
  h.clrUsed = h.clrImportant = static_cast<std::uint32_t>(used);
  std::memcpy(info_.data(), &h, sizeof h);

  for (int i = 0; i < used; ++i) {
    // source_ grows in step with the used quads, because substituteBackground needs the colours as
    // they were given.
    if (static_) {
      setQuad(i, colors[i] & 0xFFFFFF);
      source_.push_back(colors[i] & 0xFFFFFF);
    } else {
      setPaletteIndex(i, static_cast<std::uint16_t>(colors[i] & 0xFFFF));
    }
  }

  bits_.assign(rowBytes_ * static_cast<std::size_t>(height), 0);
  // The source has its own row length, which may differ from the padded one. With 100 bytes for 10
  // rows and 12-byte target rows, 10 bytes are copied and the last 2 stay zero. Row r lands at
  // height - 1 - r, which turns the picture bottom-up.
  std::size_t sourceRow = sourceSize / static_cast<std::size_t>(height);
  std::size_t copy = std::min(sourceRow, rowBytes_);
  for (int r = 0; r < height; ++r)
    std::memcpy(&bits_[rowBytes_ * static_cast<std::size_t>(height - 1 - r)],
                source + sourceRow * static_cast<std::size_t>(r), copy);

  // The corners' most frequent value, the smallest on a tie; the corners
  // are single bytes only in 8-bit images.
  if (transparent_ == kTsAutomaticTransparency && bits == 8) {
    std::size_t last = rowBytes_ * static_cast<std::size_t>(height - 1);
    std::size_t w = static_cast<std::size_t>(width - 1);
    unsigned char corners[4] = {bits_[0], bits_[w], bits_[last], bits_[last + w]};
    int best = -1, bestCount = 0;
    for (unsigned char c : corners) {
      // Corners 5, 5, 2, 2 count two each: 5 is taken first, then 2 replaces it as the smaller
      // value.
      int count = static_cast<int>(std::count(corners, corners + 4, c));
      if (count > bestCount || (count == bestCount && c < best)) {
        best = c;
        bestCount = count;
      }
    }
    automatic_ = best < tableSize_ ? best : -1;
  }
}

const TsBitmapInfoHeader& TsImageRec::header() const {
  return *reinterpret_cast<const TsBitmapInfoHeader*>(info_.data());
}

unsigned char* TsImageRec::table() { return info_.data() + sizeof(TsBitmapInfoHeader); }
const unsigned char* TsImageRec::table() const { return info_.data() + sizeof(TsBitmapInfoHeader); }

// The colour comes with red in its low byte but is stored blue first: 0x0000FF, pure red, becomes
// the bytes 0, 0, 255, 0.
void TsImageRec::setQuad(int index, std::uint32_t bgr) {
  unsigned char* q = table() + 4 * index;
  q[0] = static_cast<unsigned char>(bgr >> 16);  // blue
  q[1] = static_cast<unsigned char>(bgr >> 8);   // green
  q[2] = static_cast<unsigned char>(bgr);        // red
  q[3] = 0;
}

std::uint32_t TsImageRec::quadColor(int index) const {
  const unsigned char* q = table() + 4 * index;
  return static_cast<std::uint32_t>(q[2]) | static_cast<std::uint32_t>(q[1]) << 8 |
         static_cast<std::uint32_t>(q[0]) << 16;
}

void TsImageRec::setPaletteIndex(int index, std::uint16_t value) {
  // Palette indices lie 2 bytes apart, not 4 like the quads, as Windows reads them with
  // DIB_PAL_COLORS.
  std::memcpy(table() + 2 * index, &value, 2);
}

std::uint16_t TsImageRec::paletteIndex(int index) const {
  std::uint16_t value;
  std::memcpy(&value, table() + 2 * index, 2);
  return value;
}

std::uint32_t TsImageRec::tableEntry(int index) const {
  if (index < 0 || index >= tableSize_) return 0;
  return static_ ? tsSwapRedBlue(quadColor(index)) : paletteIndex(index);
}

int TsImageRec::backgroundIndex() const {
  int index = transparent_ == kTsAutomaticTransparency ? automatic_ : transparent_;
  return index >= 0 && index < tableSize_ ? index : -1;
}

// Edits just the colour table; the pixel bytes keep their indices, so a later call can put another
// background in the same entry.
void TsImageRec::substituteBackground(TsPixel background) {
  int index = backgroundIndex();
  if (index < 0 || empty()) return;
  if (!static_) {
    setPaletteIndex(index, static_cast<std::uint16_t>(background & 0xFFFF));
    return;
  }
  std::uint32_t color = background & 0xFFFFFF;
  // Blue does not count in the darkness test below, so pure blue, 0xFF0000, is dark. The inverses
  // come from source_ and not from the table, so a second dark background does not flip the
  // colours back.
  setQuad(index, color);
  // A dark background: the other colours turn to their inverse to stay
  // visible on it.
  if ((color & 0xFF) < 64 && ((color >> 8) & 0xFF) < 64)
    for (int i = 0; i < static_cast<int>(source_.size()); ++i)
      if (i != index) setQuad(i, ~source_[static_cast<std::size_t>(i)] & 0xFFFFFF);
}

// An offset of 0 is also the bottom-left pixel, so callers must test inside. With height 10 and
// 12-byte rows, (3, 2) lies at 12 * 7 + 3 = 87.
std::size_t TsImageRec::pixelOffset(int x, int y, bool* inside) const {
  *inside = !empty() && bitCount_ == 8 && x >= 0 && y >= 0 && x < width_ && y < height_;
  if (!*inside) return 0;
  return rowBytes_ * static_cast<std::size_t>(height_ - 1 - y) + static_cast<std::size_t>(x);
}

void TsImageRec::setPixel(int x, int y, TsPixel pixel) {
  bool inside;
  std::size_t at = pixelOffset(x, y, &inside);
  if (!inside) return;
  TsBitmapInfoHeader h = header();
  int used = static_cast<int>(h.clrUsed);
  int found = -1;
  // Just the used entries are searched; the zeroed rest of the table would otherwise match black
  // or index 0.
  for (int i = 0; i < used && found < 0; ++i)
    if (static_ ? quadColor(i) == (pixel & 0xFFFFFF) : paletteIndex(i) == (pixel & 0xFFFF))
      found = i;
  if (found < 0) {
    if (used >= tableSize_) return;
    found = used;
    if (static_) {
      setQuad(found, pixel & 0xFFFFFF);
      source_.push_back(pixel & 0xFFFFFF);
    } else {
      setPaletteIndex(found, static_cast<std::uint16_t>(pixel & 0xFFFF));
    }
    // The count must grow with the table, since it bounds the next search and says where the next
    // new colour goes.
    h.clrUsed = h.clrImportant = static_cast<std::uint32_t>(used + 1);
    std::memcpy(info_.data(), &h, sizeof h);
  }
  bits_[at] = static_cast<unsigned char>(found);
}

TsPixel TsImageRec::colorOfIndex(int index) const {
  if (index < 0 || index >= tableSize_) return 0;
  // The added kTsIndexedPixel marks a palette index; setPixel and substituteBackground take the
  // low 16 bits of a pixel on such displays.
  return static_ ? quadColor(index) : kTsIndexedPixel + paletteIndex(index);
}

TsPixel TsImageRec::getPixel(int x, int y) const {
  bool inside;
  std::size_t at = pixelOffset(x, y, &inside);
  return inside ? colorOfIndex(bits_[at]) : 0;
}
