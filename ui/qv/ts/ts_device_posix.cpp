// The graphics device where there is no Windows screen: no device context
// can be made, so the display reports it and keeps zero metrics.
#include "ts_device.h"

namespace {
class NoScreen final : public TsGraphicsDevice {
 public:
  int paletteCapability() override { return -1; }
  bool readMetrics(TsDisplayMetrics*) override { return false; }
  bool paletteGeometry(int*, int*) override { return false; }
  void systemPaletteEntries(TsPaletteEntry*, int) override {}
  void* createPalette(const TsPaletteEntry*, int) override { return nullptr; }
  void deletePalette(void*) override {}
  void setPaletteEntry(void*, int, const TsPaletteEntry&) override {}
  int nearestPaletteIndex(void*, std::uint32_t) override { return -1; }
  void animateEntry(void*, int, const TsPaletteEntry&) override {}
  int realizeInWindow(void*, void*, bool) override { return 0; }
  void selectForDrawing(void*, void*, bool) override {}
  std::uint32_t systemColor(int) override { return 0; }
  bool chooseColor(std::uint32_t, std::uint32_t*) override { return false; }
};
}  // namespace

TsGraphicsDevice& tsPlatformGraphicsDevice() {
  static NoScreen device;
  return device;
}
