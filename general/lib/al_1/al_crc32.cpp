// CRC-32 of IEEE 802.3, table-driven, the table built at compile time.
#include <array>

#include "al_misc.h"

namespace {

// Computes a reflected CRC bytewise: the register's low eight bits, mixed with the next byte,
// select the table entry for each step.
constexpr std::array<uint32_t, 256> make_table() {
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[i] = c;
  }
  return t;
}

constexpr std::array<uint32_t, 256> kTable = make_table();

}  // namespace

uint32_t al_crc32(const void* data, size_t len) {
  const auto* p = static_cast<const unsigned char*>(data);
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < len; ++i) c = kTable[(c ^ p[i]) & 0xFF] ^ (c >> 8);
  // With the all-ones start, this inversion gives 0 for empty input.
  return c ^ 0xFFFFFFFFu;
}
