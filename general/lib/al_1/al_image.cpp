// Reading the machine type out of a PE image.
#include "al_image.h"

#include <cstdint>
#include <cstring>

namespace {
std::uint32_t read16(const unsigned char* p) { return p[0] | (p[1] << 8); }
std::uint32_t read32(const unsigned char* p) {
  return read16(p) | (static_cast<std::uint32_t>(read16(p + 2)) << 16);
}
}  // namespace

int al_pe_machine(const unsigned char* data, std::size_t size) {
  // DOS header: "MZ", the PE header offset at 0x3C.
  if (!data || size < 64 || data[0] != 'M' || data[1] != 'Z') return -1;
  std::uint32_t offset = read32(data + 0x3C);
  // The signature, the file header (20 bytes) and the optional header's
  // magic must all lie inside the data.
  if (offset < 64 || offset >= size || size - offset < 4 + 20 + 2) return -1;
  const unsigned char* pe = data + offset;
  if (std::memcmp(pe, "PE\0\0", 4) != 0) return -1;
  std::uint32_t magic = read16(pe + 24);
  if (magic != 0x10B && magic != 0x20B) return -1;
  return static_cast<int>(read16(pe + 4));
}
