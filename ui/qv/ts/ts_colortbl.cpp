// The colour table: one logical palette for the whole client on palette
// displays, the pixel encodings, shades and animation cells.
#include <algorithm>

#include "ts_display.h"
#include "ts_error.h"

namespace {
// Built by the first instance() call and deleted by resetInstance(), after which references handed
// out earlier are dangling.
TsColorTable* g_table = nullptr;

// Colours in this table keep red in the low byte, so 0x0000FF is pure red. The functions that take
// or return rgb swap red and blue on the way.
std::uint8_t redOf(std::uint32_t c) { return static_cast<std::uint8_t>(c & 0xFF); }
std::uint8_t greenOf(std::uint32_t c) { return static_cast<std::uint8_t>((c >> 8) & 0xFF); }
std::uint8_t blueOf(std::uint32_t c) { return static_cast<std::uint8_t>((c >> 16) & 0xFF); }
std::uint32_t colorOf(unsigned r, unsigned g, unsigned b) {
  return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}

void reportColor(int line, const char* text) {
  tsReport(0, "TsMSShadowedPalette", "getColor(TsPixel)", "colortbl", line, text);
}
}  // namespace

// Up to a maximum of 170 each part grows by half, and 170 gives exactly 255, so nothing overflows.
// Above that a grey turns white, and other colours close two thirds of the gap to their largest
// part: 80 beside 200 becomes 200 - 40 = 160. Black stays black.
std::uint32_t tsBrighterColor(std::uint32_t color) {
  unsigned c[3] = {redOf(color), greenOf(color), blueOf(color)};
  unsigned max = std::max({c[0], c[1], c[2]});
  unsigned min = std::min({c[0], c[1], c[2]});
  for (unsigned& v : c) {
    if (max <= 170)
      v = v + v / 2;
    else if (max == min)
      v = 255;
    else
      v = max - (max - v) / 3;
  }
  return colorOf(c[0], c[1], c[2]);
}

// With more than 16 colours a part loses a third, 200 becoming 134; otherwise it drops to a
// quarter, 50.
std::uint32_t tsDarkerColor(std::uint32_t color, int numColors) {
  unsigned c[3] = {redOf(color), greenOf(color), blueOf(color)};
  for (unsigned& v : c) v = numColors > 16 ? v - v / 3 : v / 4;
  return colorOf(c[0], c[1], c[2]);
}

TsColorTable& TsColorTable::instance() {
  if (!g_table) {
    // The table is stored before the hooks are installed, so an instance() call made during the
    // installation finds it instead of building another.
    g_table = new TsColorTable(tsGraphicsDevice());
    tsInstallDisplayHooks();
  }
  return *g_table;
}

void TsColorTable::resetInstance() {
  delete g_table;
  g_table = nullptr;
}

TsColorTable::TsColorTable(TsGraphicsDevice& device) : device_(device) {
  // The process's device answers the static test once, through the display.
  bool isStatic = &device == &tsGraphicsDevice() ? TsDisplay::instance().isStaticColor()
                                                 : device.paletteCapability() == 0;
  if (isStatic) {
    static_ = true;
    return;
  }
  int size = 0, reserved = 0;
  // Without a device context there is no palette: every colour then takes
  // the palette-relative form.
  if (!device_.paletteGeometry(&size, &reserved)) return;
  if (size <= 0) size = 256;
  // Shared entries are handed out upwards from 0 and animation cells downwards from this limit.
  // With 256 entries and 20 reserved it starts at 236.
  limit_ = std::clamp(size - reserved, 0, size);
  entries_.assign(static_cast<std::size_t>(size), TsPaletteEntry{});
  colors_.assign(static_cast<std::size_t>(size), 0);
  device_.systemPaletteEntries(entries_.data(), size);
  palette_ = device_.createPalette(entries_.data(), size);
}

TsColorTable::~TsColorTable() {
  if (palette_) device_.deletePalette(palette_);
}

// Gives -1 for a pixel that is not indexed or lies past the palette, so callers can test once
// before touching entries_.
int TsColorTable::indexOf(TsPixel pixel) const {
  if (!tsIsIndexedPixel(pixel)) return -1;
  int index = static_cast<int>(pixel & 0xFFFF);
  return index < paletteSize() ? index : -1;
}

// The index is not checked and must lie inside entries_. The changed_ flag tells the next
// selectForDrawing that the palette differs.
void TsColorTable::setEntry(int index, std::uint32_t color, std::uint8_t flags) {
  TsPaletteEntry& e = entries_[static_cast<std::size_t>(index)];
  e = TsPaletteEntry{redOf(color), greenOf(color), blueOf(color), flags};
  if (palette_) device_.setPaletteEntry(palette_, index, e);
  changed_ = true;
}

TsPixel TsColorTable::allocPixel(std::uint32_t color) {
  color &= 0xFFFFFF;
  if (static_) return color;
  // Only entries below used_ are compared, so an equal colour in an animation cell, which may
  // change at any time, is not shared.
  for (int i = used_ - 1; i >= 0; --i)
    if (colors_[static_cast<std::size_t>(i)] == color)
      return kTsIndexedPixel + static_cast<TsPixel>(i);
  if (used_ >= limit_) {
    // When the table is full the nearest entry stands in, so getColor on the returned pixel may
    // give a colour other than the one asked for.
    int nearest = palette_ ? device_.nearestPaletteIndex(palette_, color) : -1;
    if (nearest >= 0 && nearest < paletteSize())
      return kTsIndexedPixel + static_cast<TsPixel>(nearest);
    return kTsPaletteRelativePixel + color;
  }
  setEntry(used_, color, 0);
  colors_[static_cast<std::size_t>(used_)] = color;
  return kTsIndexedPixel + static_cast<TsPixel>(used_++);
}

std::uint32_t TsColorTable::getColor(TsPixel pixel) {
  if (!tsIsIndexedPixel(pixel)) return pixel & 0xFFFFFF;
  if (static_) {
    reportColor(__LINE__, "Output device is not a raster device, but pixel is indexed");
    return pixel & 0xFFFFFF;
  }
  int index = indexOf(pixel);
  if (index < 0) {
    // A pixel from outside (a server value) may name no entry of ours.
    reportColor(__LINE__, "Pixel index is outside the palette");
    return 0;
  }
  // The logical palette's entry: the recorded colour of an allocated
  // entry, and also right for the system entries that nearest look-ups
  // hand out and for animation cells.
  const TsPaletteEntry& e = entries_[static_cast<std::size_t>(index)];
  return colorOf(e.red, e.green, e.blue);
}

TsPixel TsColorTable::allocColor(std::uint32_t rgb) { return allocPixel(tsSwapRedBlue(rgb)); }

std::uint32_t TsColorTable::queryColor(TsPixel pixel) { return tsSwapRedBlue(getColor(pixel)); }

TsPixel TsColorTable::brighterPixel(TsPixel pixel) {
  return allocPixel(tsBrighterColor(getColor(pixel)));
}

TsPixel TsColorTable::darkerPixel(TsPixel pixel) {
  return allocPixel(tsDarkerColor(getColor(pixel), TsDisplay::instance().values().numColors));
}

// Takes the entry just below the limit: at 236 the cell is 235 and the limit becomes 235. It fails
// once the shared entries have reached the limit. The cell keeps its present colour until
// storeColor.
bool TsColorTable::allocColorCell(TsPixel* pixel) {
  if (used_ >= limit_) return false;
  --limit_;
  TsPaletteEntry& e = entries_[static_cast<std::size_t>(limit_)];
  e.flags = 1;
  if (palette_) device_.setPaletteEntry(palette_, limit_, e);
  changed_ = true;
  ++cells_;
  *pixel = kTsIndexedPixel + static_cast<TsPixel>(limit_);
  return true;
}

void TsColorTable::freeColorCell(TsPixel pixel) {
  int index = indexOf(pixel);
  if (cells_ == 0 || index < 0) return;
  TsPaletteEntry& e = entries_[static_cast<std::size_t>(index)];
  if (e.flags == 1) {
    e.flags = 0;
    if (palette_) device_.setPaletteEntry(palette_, index, e);
    changed_ = true;
  }
  // The limit only rises over freed cells next to it. With cells 234 and 235, freeing 235 alone
  // moves nothing; freeing 234 afterwards gives both back and the limit returns to 236. The cells_
  // test also stops the loop from running past the last cell.
  while (cells_ > 0 && entries_[static_cast<std::size_t>(limit_)].flags != 1) {
    ++limit_;
    --cells_;
  }
}

// Only an entry marked as a cell may change, since pixels of shared entries are held by others who
// expect a fixed colour.
void TsColorTable::storeColor(TsPixel pixel, std::uint32_t rgb) {
  int index = indexOf(pixel);
  if (cells_ == 0 || index < 0 || entries_[static_cast<std::size_t>(index)].flags != 1) return;
  std::uint32_t color = tsSwapRedBlue(rgb);
  TsPaletteEntry& e = entries_[static_cast<std::size_t>(index)];
  // The flag has to stay 1, or freeColorCell and later stores would no longer take the entry for a
  // cell.
  e = TsPaletteEntry{redOf(color), greenOf(color), blueOf(color), 1};
  if (palette_) device_.animateEntry(palette_, index, e);
}

std::uint32_t TsColorTable::chooseColor(std::uint32_t rgb) {
  std::uint32_t chosen = 0;
  // When no colour is chosen, the caller gets its own value back unchanged.
  return device_.chooseColor(tsSwapRedBlue(rgb), &chosen) ? tsSwapRedBlue(chosen) : rgb;
}

TsPixel TsColorTable::systemColorPixel(int index) { return allocPixel(device_.systemColor(index)); }

int TsColorTable::realize(void* window, bool background) {
  if (static_ || !palette_) return 0;
  return device_.realizeInWindow(palette_, window, background);
}

void TsColorTable::selectForDrawing(void* dc) {
  if (static_ || !palette_) return;
  // The device learns of pending entry changes once, with the first selection after them.
  device_.selectForDrawing(palette_, dc, changed_);
  changed_ = false;
}
