// Any bytes given to the decoder end in 0 or 1 without reading or writing
// out of bounds; the output buffers are exactly as large as promised.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ds_gif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const long len = static_cast<long>(size);
  int colours = 0, w = 0, h = 0;
  int info = DsGifInfo(data, len, &colours, &w, &h);
  // Keep the pixel buffer small: it follows the image's size when that is
  // modest, else a fixed amount (decoding then stops when it is full).
  long want = info ? static_cast<long>(w) * h : 64;
  if (want > (1 << 20)) want = 1 << 20;
  std::vector<unsigned char> pixels(static_cast<size_t>(want));
  std::vector<uint32_t> table(static_cast<size_t>(size % 257));
  int tr = 0;
  int r = DsDecodeGif(data, len, 0, table.data(), static_cast<int>(table.size()), pixels.data(),
                      want, &tr);
  if (r != 0 && r != 1) std::abort();
  if (r == 1 && (tr < -1 || tr > 255)) std::abort();
  return 0;
}
