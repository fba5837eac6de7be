// Bitmaps from the program's resources.
#include "qv_bitmap.h"

QvCDib::QvCDib() : logPalette_{0x300, 0, {}} {}

bool QvCDib::Load(const wchar_t* name) {
  if (loaded()) return false;
  HMODULE module = fw::resourceHandle();
  HRSRC found = FindResourceW(module, name, MAKEINTRESOURCEW(2) /* RT_BITMAP */);
  if (!found) return false;
  HGLOBAL handle = LoadResource(module, found);
  const auto* block = handle ? static_cast<const unsigned char*>(LockResource(handle)) : nullptr;
  const std::size_t length = SizeofResource(module, found);
  QvDibInfo info{};
  if (!block || !qvDibReadHeader(block, length, &info)) return false;
  resource_ = block;
  info_ = info;
  if (info.bitCount > 8) return true;

  // One entry per colour of the table, never more than the palette holds
  // nor more than the table in the resource gives.
  const std::size_t entry = info.core ? 3 : 4;
  std::size_t count = static_cast<std::size_t>(info.colorCount);
  if (count > 256) count = 256;
  const std::size_t present = (length - info.headerSize) / entry;
  if (count > present) count = present;
  const unsigned char* table = block + info.headerSize;
  logPalette_.palNumEntries = static_cast<WORD>(count);
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char* c = table + entry * i;  // blue, green, red
    logPalette_.palPalEntry[i] = PALETTEENTRY{c[2], c[1], c[0], 0};
  }
  palette_.create(logPalette());
  return true;
}

void QvCDib::Free() {
  if (!loaded()) return;
  resource_ = nullptr;
  info_ = QvDibInfo{};
  palette_.reset();
  logPalette_.palNumEntries = 0;
}

int QvCDib::Draw(HDC dc, const RECT& destination, const RECT& source) {
  if (!loaded()) return 0;
  HPALETTE previous = nullptr;
  if (palette_) previous = SelectPalette(dc, palette_.handle(), FALSE);
  SetStretchBltMode(dc, COLORONCOLOR);
  const int width = destination.right - destination.left;
  const int height = destination.bottom - destination.top;
  const int sourceWidth = source.right - source.left;
  const int sourceHeight = source.bottom - source.top;
  int result;
  if (width == sourceWidth && height == sourceHeight) {
    // Rows are stored bottom-up: the source's lowest row is counted from
    // the bitmap's bottom.
    result =
        SetDIBitsToDevice(dc, destination.left, destination.top, static_cast<DWORD>(width),
                          static_cast<DWORD>(height), source.left, info_.height - source.bottom, 0,
                          static_cast<UINT>(info_.height), PixelStart(), Info(), DIB_RGB_COLORS);
  } else {
    // Counted from the bottom too: the stretch takes the source rectangle
    // of a bottom-up bitmap from its lower left corner.
    result = StretchDIBits(dc, destination.left, destination.top, width, height, source.left,
                           info_.height - source.bottom, sourceWidth, sourceHeight, PixelStart(),
                           Info(), DIB_RGB_COLORS, SRCCOPY);
  }
  if (previous) SelectPalette(dc, previous, TRUE);
  return result;
}

bool QvCDib::CopyPalette(fw::Palette& target) const {
  if (!loaded() || !palette_) return false;
  return target.create(logPalette());
}
