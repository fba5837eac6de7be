// Little-endian fields of packed bitmaps, read and written byte by byte.
#pragma once

#include <cstdint>

namespace qvdib {
inline std::uint32_t u16(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8;
}
inline std::uint32_t u32(const unsigned char* p) { return u16(p) | u16(p + 2) << 16; }
inline void put16(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
inline void put32(unsigned char* p, std::uint32_t v) {
  put16(p, v);
  put16(p + 2, v >> 16);
}
}  // namespace qvdib
