// Reading the header of a packed bitmap.
#include "qv_dib.h"

#include "qv_dibbytes.h"

// Decodes the header into a local copy and hands it to the caller only after every check has
// passed, so a failed call leaves *info untouched. Each length test stands before the reads that
// depend on it.
bool qvDibReadHeader(const void* dib, std::size_t length, QvDibInfo* info) {
  if (!dib || !info || length < 4) return false;
  const auto* p = static_cast<const unsigned char*>(dib);
  QvDibInfo h{};
  h.headerSize = qvdib::u32(p);
  if (h.headerSize == 12) {
    if (length < 12) return false;
    h.core = true;
    h.width = qvdib::u16(p + 4);
    h.height = qvdib::u16(p + 6);
    h.bitCount = qvdib::u16(p + 10);
  } else if (h.headerSize >= 40) {
    if (length < h.headerSize) return false;
    h.width = static_cast<std::int32_t>(qvdib::u32(p + 4));
    h.height = static_cast<std::int32_t>(qvdib::u32(p + 8));
    h.bitCount = qvdib::u16(p + 14);
  } else {
    return false;
  }
  const std::uint32_t used = h.core ? 0 : qvdib::u32(p + 32);
  // A used count above 0x7FFFFFFF is clamped to fit a 32-bit long. The shift stops at 24 because a
  // larger depth could exceed the width of a long.
  h.colorCount = used ? static_cast<long>(used > 0x7FFFFFFFu ? 0x7FFFFFFFu : used)
                      : 1L << (h.bitCount > 24 ? 24 : h.bitCount);
  const std::size_t entry = h.core ? 3 : 4;
  if (used) {
    // Checked: a lying count cannot wrap the size.
    const std::uint64_t bytes = static_cast<std::uint64_t>(used) * 4;
    if (bytes > length) return false;
    h.colorTableSize = static_cast<std::size_t>(bytes);
  } else if (h.bitCount == 1 || h.bitCount == 4 || h.bitCount == 8) {
    h.colorTableSize = entry * (std::size_t{1} << h.bitCount);
  }
  // An 8-bit info bitmap without a used count gives 40 + 1024 = 1064, so a block of 1063 bytes
  // fails.
  h.pixelOffset = h.headerSize + (h.bitCount <= 8 ? h.colorTableSize : 0);
  if (h.pixelOffset > length) return false;
  *info = h;
  return true;
}
