// The graphics device behind the colour table, the display record, fonts,
// images and cursors: the calls the toolkit makes on the screen's device
// context, gathered in one interface so that the palette logic can run on
// a device of a test's own (the Windows screens of today are true colour).
// The process uses the platform's device unless a test installs another.
#pragma once

#include <cstdint>

// One logical palette entry: red, green, blue and the flag byte (1 marks an
// animation cell).
struct TsPaletteEntry {
  std::uint8_t red, green, blue, flags;
};

// What the screen's device context reports.
struct TsDisplayMetrics {
  int width, height;      // pixels
  int widthMM, heightMM;  // millimetres
  int bitsPerPixel, planes;
  int numColors;  // -1 for more than 256 colours
};

// The Windows system colours the display reads.
enum TsSystemColor : int {
  kTsColorButtonFace = 15,
  kTsColorButtonShadow = 16,
  kTsColorButtonText = 18,
  kTsColorButtonHighlight = 20,
};

class TsGraphicsDevice {
 public:
  virtual ~TsGraphicsDevice() = default;
  // -1 when no screen device context can be made, 1 when its raster
  // capabilities include a palette, 0 for a static-colour device.
  virtual int paletteCapability() = 0;
  // The screen's metrics; false when no device context can be made.
  virtual bool readMetrics(TsDisplayMetrics* out) = 0;
  // Palette size (0 when the device reports none) and reserved entries;
  // false when no device context can be made.
  virtual bool paletteGeometry(int* size, int* reserved) = 0;
  // The first COUNT entries of the system palette.
  virtual void systemPaletteEntries(TsPaletteEntry* entries, int count) = 0;
  // A logical palette of COUNT entries (version 0x300), or null.
  virtual void* createPalette(const TsPaletteEntry* entries, int count) = 0;
  virtual void deletePalette(void* palette) = 0;
  virtual void setPaletteEntry(void* palette, int index, const TsPaletteEntry& entry) = 0;
  // The entry nearest to COLOR (0x00BBGGRR), or -1 when the device has none.
  virtual int nearestPaletteIndex(void* palette, std::uint32_t color) = 0;
  // On the screen's device context with the palette as a background
  // palette: animates entry INDEX, realises, restores the previous palette.
  virtual void animateEntry(void* palette, int index, const TsPaletteEntry& entry) = 0;
  // Realises the palette in WINDOW's client device context (as a background
  // palette when BACKGROUND) and answers the number of entries changed.
  virtual int realizeInWindow(void* palette, void* window, bool background) = 0;
  // Selects the palette (foreground) into DC and, when REALIZE, realises it.
  virtual void selectForDrawing(void* palette, void* dc, bool realize) = 0;
  // The current value (0x00BBGGRR) of a Windows system colour.
  virtual std::uint32_t systemColor(int index) = 0;
  // The colour dialog initialised with COLOR (0x00BBGGRR); false on Cancel.
  virtual bool chooseColor(std::uint32_t color, std::uint32_t* chosen) = 0;
};

// The device in use: the one installed, else the platform's.
TsGraphicsDevice& tsGraphicsDevice();
// Installs DEVICE (not owned; null: the platform's again). Install before
// the colour table and the display are first used, or reset them.
void tsSetGraphicsDevice(TsGraphicsDevice* device);
// The platform's device (GDI on Windows; natively a screen that is absent).
TsGraphicsDevice& tsPlatformGraphicsDevice();
