// The ".Z" expander on arbitrary input; and, for the same bytes taken as
// plain data, a compression that must expand to them again.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "lzw_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<unsigned char> in(data, data + size);
  std::vector<unsigned char> out;
  // An input of a few bytes can stand for a huge output; the sink stops it.
  mem_expand(in, &out, nullptr, 1 << 24);
  if (size > 0) {
    int bits = 9 + data[0] % 8;
    bool block = (data[0] & 0x80) == 0;
    std::vector<unsigned char> z, back;
    if (mem_compress(in, bits, block, &z) != LZW_OK) std::abort();
    if (mem_expand(z, &back) != LZW_OK || back != in) std::abort();
  }
  return 0;
}
