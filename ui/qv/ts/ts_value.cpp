// Storing and reading resource fields by their size.
#include <cstdint>
#include <cstring>

#include "ts_types.h"

// Copies resource fields to and from memory by their size. Narrowing to an integer of the field's
// size first picks the low bytes in either byte order: 0x12345 at size 2 stores 0x2345.
void tsStoreValue(void* field, std::size_t size, TsArgVal value) {
  switch (size) {
    case 1: {
      auto v = static_cast<std::uint8_t>(value);
      std::memcpy(field, &v, 1);
      return;
    }
    case 2: {
      auto v = static_cast<std::uint16_t>(value);
      std::memcpy(field, &v, 2);
      return;
    }
    case 4: {
      auto v = static_cast<std::uint32_t>(value);
      std::memcpy(field, &v, 4);
      return;
    }
    default:
      break;
  }
  if (size == sizeof(TsArgVal)) {
    // Reached with an 8-byte word; a 4-byte one was handled above.
    std::memcpy(field, &value, size);
  } else if (value) {
    std::memcpy(field, reinterpret_cast<const void*>(value), size);
  } else {
    std::memset(field, 0, size);
  }
}

void tsFetchValue(const void* field, std::size_t size, void* out) {
  if (out) std::memcpy(out, field, size);
}
