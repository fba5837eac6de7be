// Big-endian integers in byte arrays: the byte order of the runtime's
// streams, the wire and the XCS characters.
#pragma once

#include <cstdint>

// The WIDTH bytes (1 to 8) at P as one unsigned number, first byte highest.
constexpr std::uint64_t al_load_be(const unsigned char* p, int width) {
  std::uint64_t v = 0;
  for (int i = 0; i < width; ++i) v = v << 8 | p[i];
  return v;
}
constexpr std::uint32_t al_load_be32(const unsigned char* p) {
  return static_cast<std::uint32_t>(al_load_be(p, 4));
}
constexpr std::uint16_t al_load_be16(const unsigned char* p) {
  return static_cast<std::uint16_t>(al_load_be(p, 2));
}
// Stores the low WIDTH bytes (1 to 8) of VALUE at P, highest first.
constexpr void al_store_be(unsigned char* p, std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i) p[i] = static_cast<unsigned char>(value >> (8 * (width - 1 - i)));
}
