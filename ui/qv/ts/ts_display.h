// The colour table (one logical palette for the client, pixel encodings,
// shades, animation cells) and the display record (the screen's metrics,
// the 23 display resources, the two fixed font sets of the character
// windows).
//
// A TsPixel is 0x00BBGGRR on a static-colour display, 0x01000000 + index on
// a palette display, and 0x02000000 + 0x00BBGGRR when the palette is full
// and the device knows no nearest entry. Interfaces that take or give plain
// colours use 0xRRGGBB.
#pragma once

#include <cstdint>
#include <vector>

#include "ts_device.h"
#include "ts_quark.h"
#include "ts_types.h"

struct TsFontSetRec;

inline constexpr TsPixel kTsIndexedPixel = 0x01000000;
inline constexpr TsPixel kTsPaletteRelativePixel = 0x02000000;
// 0xRRGGBB <-> 0x00BBGGRR.
constexpr std::uint32_t tsSwapRedBlue(std::uint32_t c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
constexpr bool tsIsIndexedPixel(TsPixel p) { return (p & kTsIndexedPixel) != 0; }

// The shade arithmetic on 0x00BBGGRR colours (the colour table allocates
// the results). NUM_COLORS is the device's reported number of colours.
std::uint32_t tsBrighterColor(std::uint32_t color);
std::uint32_t tsDarkerColor(std::uint32_t color, int numColors);

class TsColorTable {
 public:
  // The process's table, set up over the device in use on first use.
  static TsColorTable& instance();
  // Deletes the process's table; the next use sets one up again (tests).
  static void resetInstance();

  // A table over DEVICE, set up at once (static: nothing kept).
  explicit TsColorTable(TsGraphicsDevice& device);
  virtual ~TsColorTable();
  TsColorTable(const TsColorTable&) = delete;
  TsColorTable& operator=(const TsColorTable&) = delete;

  virtual TsPixel allocColor(std::uint32_t rgb);
  virtual std::uint32_t queryColor(TsPixel pixel);
  virtual TsPixel brighterPixel(TsPixel pixel);
  virtual TsPixel darkerPixel(TsPixel pixel);
  virtual bool allocColorCell(TsPixel* pixel);
  virtual void freeColorCell(TsPixel pixel);
  virtual void storeColor(TsPixel pixel, std::uint32_t rgb);
  virtual std::uint32_t chooseColor(std::uint32_t rgb);

  // 0x00BBGGRR -> pixel, allocating a palette entry when there is room.
  TsPixel allocPixel(std::uint32_t color);
  // Pixel -> 0x00BBGGRR.
  std::uint32_t getColor(TsPixel pixel);
  // The pixel of a Windows system colour's current value.
  TsPixel systemColorPixel(int index);
  // Realises the palette in WINDOW; the number of entries changed.
  int realize(void* window, bool background);
  // Before drawing into DC: selects the palette, realising it when changed.
  void selectForDrawing(void* dc);

  bool isStatic() const { return static_; }
  bool changed() const { return changed_; }
  int limit() const { return limit_; }
  int used() const { return used_; }
  int cells() const { return cells_; }
  int paletteSize() const { return static_cast<int>(entries_.size()); }
  const TsPaletteEntry& entry(int index) const { return entries_[static_cast<std::size_t>(index)]; }
  void* palette() const { return palette_; }

 private:
  // The palette index of an indexed pixel, or -1 when outside the palette.
  int indexOf(TsPixel pixel) const;
  void setEntry(int index, std::uint32_t color, std::uint8_t flags);

  TsGraphicsDevice& device_;
  void* palette_ = nullptr;
  int limit_ = 0, used_ = 0, cells_ = 0;
  std::vector<TsPaletteEntry> entries_;
  std::vector<std::uint32_t> colors_;
  bool static_ = false;
  bool changed_ = false;
};

// The fields the toolkit can hand out as one copy, in this order.
struct TsDisplayValues {
  std::int32_t maxGeometry;
  std::int32_t width, height, widthMM, heightMM;
  std::int32_t bitsPerPixel, planes, numColors;
  std::int32_t monochrome;  // the flag in a word of its own
  TsPixel whitePixel, blackPixel;
  TsPixel background, foreground, topShadowColor, bottomShadowColor;
  TsPixel black, red, green, yellow, blue, magenta, cyan, white, gray;
  const char* fontHeight80;
  const char* fontHeight132;
  const char* fontItalic80;
  const char* fontItalic132;
  const char* fontName80;
  const char* fontName132;
  const char* fontWeight80;
  const char* fontWeight132;
  const char* fontWidth80;
  const char* fontWidth132;
  TsFontSetRec* fixedFontSet80;
  TsFontSetRec* fixedFontSet132;
  std::int32_t constant128;
  void* extra;  // null; freed with the display
};
#if defined(_WIN32) && !defined(_WIN64)
// The copy the toolkit hands out is 38 words on the 32-bit target.
static_assert(sizeof(TsDisplayValues) == 38 * 4);
#endif

class TsDisplay {
 public:
  static TsDisplay& instance();
  // Deletes the process's display record (tests); the next use makes one.
  static void resetInstance();
  ~TsDisplay();

  // Reads the metrics, the 23 resources, builds the two fixed font sets
  // and takes four colours from the system; once.
  void initialize();
  bool initialized() const { return initialized_; }
  // Reads the screen's metrics and the four colours from the system again
  // (a later locale step); initialises first when that has not run.
  void refresh();
  // Whether the screen has no palette; computed once (a failure to make a
  // device context is reported and counts as "not static").
  bool isStaticColor();

  const TsDisplayValues& values() const { return values_; }
  // The pixel of colour name INDEX in the order of the converter's names.
  TsPixel namedPixel(int index) const;
  // The pixel of colour NUMBER modulo 9 (black, red, ... gray); a negative
  // number counts from the end.
  TsPixel colorByNumber(int number) const;

 private:
  TsDisplay();
  void readDevice();
  void readSystemColors();
  TsDisplayValues values_{};
  int staticState_ = -1;  // -1 unknown, 0 palette device, 1 static
  bool initialized_ = false;
};

// Installs the display's answers to the Color and FontSet converters.
void tsInstallDisplayHooks();
