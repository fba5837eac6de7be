// The graphics device of Windows: the screen's device context through GDI.
#include <windows.h>

#include <commdlg.h>

#include <vector>

#include "ts_device.h"
#include "ts_screendc_win32.h"

namespace {
// Carries out the device calls with GDI. Screen queries open a TsScreenDc for the length of the
// call and give a failure or empty answer without one, while window and drawing calls use the
// handle passed in. Palettes travel as void pointers holding HPALETTE handles, from createPalette
// until deletePalette. Entries pass through toWindows on their way to GDI, with the flag byte
// unchanged.
PALETTEENTRY toWindows(const TsPaletteEntry& e) {
  return PALETTEENTRY{e.red, e.green, e.blue, e.flags};
}

class GdiDevice final : public TsGraphicsDevice {
 public:
  int paletteCapability() override {
    TsScreenDc dc;
    if (!dc.get()) return -1;
    return (GetDeviceCaps(dc.get(), RASTERCAPS) & RC_PALETTE) ? 1 : 0;
  }
  // On failure the output is left untouched.
  bool readMetrics(TsDisplayMetrics* out) override {
    TsScreenDc dc;
    if (!dc.get()) return false;
    out->width = GetDeviceCaps(dc.get(), HORZRES);
    out->height = GetDeviceCaps(dc.get(), VERTRES);
    out->widthMM = GetDeviceCaps(dc.get(), HORZSIZE);
    out->heightMM = GetDeviceCaps(dc.get(), VERTSIZE);
    out->bitsPerPixel = GetDeviceCaps(dc.get(), BITSPIXEL);
    out->planes = GetDeviceCaps(dc.get(), PLANES);
    out->numColors = GetDeviceCaps(dc.get(), NUMCOLORS);
    return true;
  }
  bool paletteGeometry(int* size, int* reserved) override {
    TsScreenDc dc;
    if (!dc.get()) return false;
    *size = GetDeviceCaps(dc.get(), SIZEPALETTE);
    *reserved = GetDeviceCaps(dc.get(), NUMRESERVED);
    return true;
  }
  void systemPaletteEntries(TsPaletteEntry* entries, int count) override {
    TsScreenDc dc;
    std::vector<PALETTEENTRY> system(static_cast<std::size_t>(count));
    UINT got = dc.get()
                   ? GetSystemPaletteEntries(dc.get(), 0, static_cast<UINT>(count), system.data())
                   : 0;
    // Entries beyond the number GDI returned keep the caller's contents, so without a device
    // context nothing is written.
    for (UINT i = 0; i < got && i < static_cast<UINT>(count); ++i)
      entries[i] = TsPaletteEntry{system[i].peRed, system[i].peGreen, system[i].peBlue, 0};
  }
  void* createPalette(const TsPaletteEntry* entries, int count) override {
    // LOGPALETTE already includes one entry, so the block has room for one more than needed: 256
    // entries take 8 + 1024 bytes. The count must fit a WORD.
    std::vector<unsigned char> block(sizeof(LOGPALETTE) +
                                     sizeof(PALETTEENTRY) * static_cast<std::size_t>(count));
    auto* palette = reinterpret_cast<LOGPALETTE*>(block.data());
    palette->palVersion = 0x300;
    palette->palNumEntries = static_cast<WORD>(count);
    for (int i = 0; i < count; ++i) palette->palPalEntry[i] = toWindows(entries[i]);
    return CreatePalette(palette);
  }
  void deletePalette(void* palette) override { DeleteObject(static_cast<HPALETTE>(palette)); }
  void setPaletteEntry(void* palette, int index, const TsPaletteEntry& entry) override {
    PALETTEENTRY e = toWindows(entry);
    SetPaletteEntries(static_cast<HPALETTE>(palette), static_cast<UINT>(index), 1, &e);
  }
  int nearestPaletteIndex(void* palette, std::uint32_t color) override {
    UINT index = GetNearestPaletteIndex(static_cast<HPALETTE>(palette), color);
    return index == CLR_INVALID ? -1 : static_cast<int>(index);
  }
  void animateEntry(void* palette, int index, const TsPaletteEntry& entry) override {
    TsScreenDc dc;
    if (!dc.get()) return;
    // The palette has to be selected for the animation to reach the screen, and the old one goes
    // back before the context is given up. GDI animates just those entries whose flag is
    // PC_RESERVED, 1.
    HPALETTE old = SelectPalette(dc.get(), static_cast<HPALETTE>(palette), TRUE);
    PALETTEENTRY e = toWindows(entry);
    AnimatePalette(static_cast<HPALETTE>(palette), static_cast<UINT>(index), 1, &e);
    RealizePalette(dc.get());
    SelectPalette(dc.get(), old, TRUE);
  }
  int realizeInWindow(void* palette, void* window, bool background) override {
    HWND hwnd = static_cast<HWND>(window);
    HDC dc = GetDC(hwnd);
    // Nothing has been selected or acquired yet, so there is nothing to undo.
    if (!dc) return 0;
    HPALETTE old = SelectPalette(dc, static_cast<HPALETTE>(palette), background ? TRUE : FALSE);
    UINT changed = RealizePalette(dc);
    SelectPalette(dc, old, TRUE);
    ReleaseDC(hwnd, dc);
    // Failure and "no entries changed" both answer 0.
    return changed == GDI_ERROR ? 0 : static_cast<int>(changed);
  }
  // The palette stays selected in the caller's context, so the caller must select another before
  // deleting it.
  void selectForDrawing(void* palette, void* dc, bool realize) override {
    SelectPalette(static_cast<HDC>(dc), static_cast<HPALETTE>(palette), FALSE);
    if (realize) RealizePalette(static_cast<HDC>(dc));
  }
  std::uint32_t systemColor(int index) override { return GetSysColor(index); }
  bool chooseColor(std::uint32_t color, std::uint32_t* chosen) override {
    // The dialog requires sixteen custom colours; being static, those the user defines last for
    // the process.
    static COLORREF custom[16] = {};
    CHOOSECOLORW choose{};
    choose.lStructSize = sizeof choose;
    choose.rgbResult = color;
    choose.lpCustColors = custom;
    // Without CC_RGBINIT the dialog would ignore the initial colour in rgbResult.
    choose.Flags = CC_RGBINIT;
    if (!ChooseColorW(&choose)) return false;
    *chosen = choose.rgbResult;
    return true;
  }
};
}  // namespace

TsGraphicsDevice& tsPlatformGraphicsDevice() {
  static GdiDevice device;
  return device;
}
