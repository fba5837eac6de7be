// A graphics device of the tests' own: a palette screen (256 entries, 20
// reserved, system entries of its own) or a static-colour one, with
// metrics and system colours chosen by the test, recording what the colour
// table asks of it. FakeScreen installs one for a test and resets the
// display and the colour table around it.
#pragma once

#include <cstdint>
#include <vector>

#include "ts_device.h"
#include "ts_display.h"

class FakeDevice : public TsGraphicsDevice {
 public:
  int capability = 1;  // 1 palette, 0 static, -1 no device context
  int size = 256, reserved = 20;
  bool nearestKnown = true;
  TsDisplayMetrics metrics{1024, 768, 320, 240, 8, 1, 256};
  std::uint32_t sysColors[32] = {};
  std::vector<TsPaletteEntry> logical;  // the palette as the device holds it
  int paletteCalls = 0, sets = 0, animated = -1, realizeCount = 7, selects = 0, realizes = 0;
  std::uint32_t chosen = 0;
  bool chooseOk = false;

  FakeDevice() {
    sysColors[kTsColorButtonFace] = 0x00C8D0D4;
    sysColors[kTsColorButtonText] = 0x00000001;
    sysColors[kTsColorButtonHighlight] = 0x00FEFEFE;
    sysColors[kTsColorButtonShadow] = 0x00707070;
  }
  // The system palette: entry i is grey i (a colour the tests can aim at).
  static TsPaletteEntry systemEntry(int i) {
    auto v = static_cast<std::uint8_t>(i);
    return TsPaletteEntry{v, v, v, 0};
  }

  int paletteCapability() override {
    ++paletteCalls;
    return capability;
  }
  bool readMetrics(TsDisplayMetrics* out) override {
    if (capability < 0) return false;
    *out = metrics;
    return true;
  }
  bool paletteGeometry(int* s, int* r) override {
    if (capability < 0) return false;
    *s = size;
    *r = reserved;
    return true;
  }
  void systemPaletteEntries(TsPaletteEntry* entries, int count) override {
    for (int i = 0; i < count; ++i) entries[i] = systemEntry(i);
  }
  void* createPalette(const TsPaletteEntry* entries, int count) override {
    logical.assign(entries, entries + count);
    return this;
  }
  void deletePalette(void*) override {}
  void setPaletteEntry(void*, int index, const TsPaletteEntry& e) override {
    ++sets;
    logical[static_cast<std::size_t>(index)] = e;
  }
  int nearestPaletteIndex(void*, std::uint32_t c) override {
    if (!nearestKnown) return -1;
    int best = -1;
    long bestDistance = 0;
    for (int i = 0; i < static_cast<int>(logical.size()); ++i) {
      const TsPaletteEntry& e = logical[static_cast<std::size_t>(i)];
      long dr = e.red - static_cast<long>(c & 0xFF),
           dg = e.green - static_cast<long>((c >> 8) & 0xFF),
           db = e.blue - static_cast<long>((c >> 16) & 0xFF);
      long d = dr * dr + dg * dg + db * db;
      if (best < 0 || d < bestDistance) {
        best = i;
        bestDistance = d;
      }
    }
    return best;
  }
  void animateEntry(void*, int index, const TsPaletteEntry& e) override {
    animated = index;
    logical[static_cast<std::size_t>(index)] = e;
  }
  int realizeInWindow(void*, void*, bool) override { return realizeCount; }
  void selectForDrawing(void*, void*, bool realize) override {
    ++selects;
    realizes += realize;
  }
  std::uint32_t systemColor(int index) override {
    return index >= 0 && index < 32 ? sysColors[index] : 0;
  }
  bool chooseColor(std::uint32_t, std::uint32_t* out) override {
    *out = chosen;
    return chooseOk;
  }
};

// Installs DEVICE for the scope; the display and colour table are made
// afresh over it and dropped at the end.
class FakeScreen {
 public:
  explicit FakeScreen(FakeDevice& device) {
    reset();
    tsSetGraphicsDevice(&device);
  }
  ~FakeScreen() {
    reset();
    tsSetGraphicsDevice(nullptr);
  }
  FakeScreen(const FakeScreen&) = delete;
  FakeScreen& operator=(const FakeScreen&) = delete;

 private:
  static void reset() {
    TsColorTable::resetInstance();
    TsDisplay::resetInstance();
  }
};
