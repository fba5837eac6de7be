// Looking records up in any text never reads outside it nor writes outside
// the caller's buffer; the cursor walk ends.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "al_str.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t buffer_size = data[0] % 32;
  // Exactly sized copies, so that the sanitizer sees any stray access.
  std::vector<char> text(data + 1, data + size);
  std::vector<char> storage(buffer_size);
  char* buffer = buffer_size ? storage.data() : nullptr;  // none: nothing is copied
  for (const char* name : {"a", "name", "<END>", ""}) {
    int length = -1;
    const char* value = rec_find(name, text.data(), text.size(), &length, buffer, buffer_size);
    if (value == nullptr) {
      if (length != 0) std::abort();
      continue;
    }
    if (length <= 0) std::abort();
    if (value < text.data() || value + length > text.data() + text.size()) std::abort();
    if (buffer && (static_cast<size_t>(length) > buffer_size ||
                   std::memcmp(value, buffer, static_cast<size_t>(length)) != 0))
      std::abort();
  }
  rec_reset();
  char name[8];
  int length = 0;
  size_t steps = 0;
  while (rec_next(text.data(), text.size(), name, sizeof name, &length)) {
    if (++steps > text.size()) std::abort();
  }
  rec_reset();
  return 0;
}
