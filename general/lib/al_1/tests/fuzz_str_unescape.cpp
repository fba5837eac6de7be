// Decoding any text stays within the text's length; encoding then decoding
// gives the text back.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "al_str.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char> text(data, data + size);
  text.push_back(0);
  const size_t len = std::strlen(text.data());
  std::vector<char> out(len + 1);
  for (int keep : {0, 1}) {
    int n = str_unescape(text.data(), out.data(), keep);
    if (n < 0 || static_cast<size_t>(n) > len || out[static_cast<size_t>(n)] != 0) std::abort();
  }
  const char* cursor = text.data();
  while (*cursor) {
    const char* before = cursor;
    str_unescape_char(&cursor);
    if (cursor <= before || cursor > text.data() + len) std::abort();
  }

  // Every byte but the four-byte lead survives a round trip, when it fits.
  if (len * 5 < STR_ESCAPE_MAX && std::memchr(text.data(), 0x9B, len) == nullptr) {
    std::vector<char> encoded(STR_ESCAPE_MAX);
    for (int mode : {8, 10, 16, 108, 110, 310}) {
      int e = str_escape(text.data(), encoded.data(), mode);
      if (e < 0 || e >= STR_ESCAPE_MAX) std::abort();
      std::vector<char> decoded(static_cast<size_t>(e) + 1);
      int d = str_unescape(encoded.data(), decoded.data(), 0);
      if (static_cast<size_t>(d) != len || std::memcmp(decoded.data(), text.data(), len) != 0)
        std::abort();
    }
  }
  return 0;
}
