// The legacy decoder on any 32 bytes stays within its buffer, and what it
// returns, encoded again, decodes to the same text.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tolm_crypt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char text[33];
  if (size != 32 || std::memchr(data, 0, 32)) return 0;
  std::memcpy(text, data, 32);
  text[32] = '\0';
  char out[33], again[33], back[33];
  int n = crypt_legacy_decode(text, out, sizeof out);
  if (n < 0) return 0;
  if (n > 31 || std::strlen(out) > static_cast<size_t>(n)) std::abort();
  if (std::strlen(out) == static_cast<size_t>(n) &&
      crypt_legacy_encode_seeded(out, again, 7) == 32) {
    if (crypt_legacy_decode(again, back, sizeof back) != n || std::strcmp(back, out) != 0)
      std::abort();
  }
  return 0;
}
