// Image data as the server sends it: sizes, depth, pixel bytes, colour
// counts and transparent indexes, then pixel access and the background,
// on a static-colour and on a palette screen.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "al_log.h"
#include "ts_fake_device.h"
#include "ts_image.h"

namespace {
int quiet(const char*, int, const char*, int, const char*) { return 0; }

std::int32_t take(const std::uint8_t*& data, std::size_t& size) {
  std::int32_t v = 0;
  if (size >= 4) {
    std::memcpy(&v, data, 4);
    data += 4;
    size -= 4;
  }
  return v;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FakeDevice staticDevice, paletteDevice;
  static bool once = [] {
    log_set_mask(0);
    log_set_message_hook(quiet);
    staticDevice.capability = 0;
    return true;
  }();
  (void)once;
  if (size < 1) return 0;
  FakeScreen screen(data[0] & 1 ? paletteDevice : staticDevice);
  ++data;
  --size;
  // Small sizes mostly, any value sometimes.
  std::int32_t width = take(data, size), height = take(data, size);
  if (!(width & 0x40000000)) width &= 0x3F;
  if (!(height & 0x40000000)) height &= 0x3F;
  int bits = take(data, size) & 0x3F;
  int colorCount = take(data, size);
  int transparent = take(data, size);
  std::vector<TsPixel> colors(static_cast<std::size_t>(data && size ? data[0] : 0));
  for (TsPixel& c : colors) c = static_cast<TsPixel>(take(data, size));
  TsImageRec image(width, height, bits, data, size, colors.data(),
                   colorCount % (static_cast<int>(colors.size()) + 1), transparent);
  for (int i = 0; i < 4; ++i) {
    int x = take(data, size) % 80, y = take(data, size) % 80;
    image.setPixel(x, y, static_cast<TsPixel>(take(data, size)));
    (void)image.getPixel(x, y);
  }
  image.substituteBackground(static_cast<TsPixel>(take(data, size)));
  (void)image.colorOfIndex(transparent);
  (void)image.createBitmap(nullptr);
  return 0;
}
