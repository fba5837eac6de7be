// Any text handed to the block decoder ends in a result code or a plain
// text within the output buffer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tolm_crypt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int out_size = data[0];  // small buffers too
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string out(static_cast<size_t>(out_size) + 1, '\x7f');
  int r = tolm_decrypt(text.c_str(), out.data(), out_size, data[0] % 6);
  // A result counts bytes in front of a terminating NUL inside the buffer.
  if (r >= 0 && (r >= out_size || out[static_cast<size_t>(r)] != '\0')) std::abort();
  if (out[static_cast<size_t>(out_size)] != '\x7f') std::abort();  // nothing past the buffer
  return 0;
}
