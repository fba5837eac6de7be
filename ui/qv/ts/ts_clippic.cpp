// The clipboard object's portable picture logic: a device-independent
// picture's rows as one colour index per pixel with its colours, the 8-bit
// palette compacted to the colours used, and the GIF buffer's size. Every
// size comes from another program's data, so each is checked in 64 bits
// before anything is read or allocated.
#include <cstdint>

#include "ts_appobj.h"

int tsPictureDepth(int planes, int bitsPerPixel) {
  const long long bits = static_cast<long long>(planes) * bitsPerPixel;
  if (bits <= 1) return 1;
  if (bits <= 4) return 4;
  if (bits <= 8) return 8;
  return 24;
}

namespace {

std::uint32_t tableColour(const std::uint8_t* table, int index) {
  const std::uint8_t* e = table + 4 * index;
  return (std::uint32_t(e[2]) << 16) | (std::uint32_t(e[1]) << 8) | e[0];
}

}  // namespace

int tsDibToIndexed(const std::uint8_t* bits, std::size_t bitsLength, int width, int height,
                   int depth, int compression, const std::uint8_t* table, int tableCount,
                   TsIndexedPicture* out, std::uint64_t maxPixels) {
  *out = TsIndexedPicture();
  if (compression != 0) return kTsClipNoFormat;
  if (depth != 1 && depth != 4 && depth != 8) return kTsClipBadDepth;
  const bool topDown = height < 0;
  const std::uint64_t w = width > 0 ? std::uint64_t(width) : 0;
  const std::uint64_t h = topDown ? std::uint64_t(-static_cast<long long>(height))
                                  : std::uint64_t(height > 0 ? height : 0);
  if (w == 0 || h == 0 || !bits) return kTsClipNoFormat;
  const std::uint64_t stride = ((w * std::uint64_t(depth) + 31) / 32) * 4;
  if (w * h > maxPixels || stride * h > bitsLength) return kTsClipNoFormat;
  const int entries = 1 << depth;
  if (!table || tableCount < 0) tableCount = 0;
  out->width = int(w);
  out->height = int(h);
  out->pixels.resize(std::size_t(w * h));
  // Table entries the picture lacks read as black.
  auto colourAt = [&](int index) { return index < tableCount ? tableColour(table, index) : 0u; };
  std::uint8_t map[256] = {};
  bool used[256] = {};
  for (std::uint64_t row = 0; row < h; ++row) {
    const std::uint8_t* src = bits + std::size_t(stride * (topDown ? row : h - 1 - row));
    std::uint8_t* dst = out->pixels.data() + std::size_t(row * w);
    for (std::uint64_t x = 0; x < w; ++x) {
      std::uint8_t v;
      if (depth == 1) {
        v = (src[x / 8] >> (7 - x % 8)) & 1;
      } else if (depth == 4) {
        v = (x % 2) ? (src[x / 2] & 0x0F) : (src[x / 2] >> 4);
      } else {
        v = src[x];
        if (!used[v]) {
          used[v] = true;
          map[v] = std::uint8_t(out->colours.size());
          out->colours.push_back(colourAt(v));
        }
        v = map[v];
      }
      dst[x] = v;
    }
  }
  if (depth != 8) {
    for (int i = 0; i < entries; ++i) out->colours.push_back(colourAt(i));
  }
  return kTsClipOk;
}

bool tsGifBufferSize(std::uint64_t pixels, std::uint64_t colours, std::uint64_t maxBytes,
                     std::size_t* bytes) {
  const std::uint64_t limit = (~std::uint64_t(0) - kTsGifFixedBytes) / 3;
  if (pixels > limit || colours > limit - pixels) return false;
  const std::uint64_t total = 3 * (pixels + colours) + kTsGifFixedBytes;
  if (total > maxBytes || total > std::uint64_t(SIZE_MAX)) return false;
  *bytes = std::size_t(total);
  return true;
}
