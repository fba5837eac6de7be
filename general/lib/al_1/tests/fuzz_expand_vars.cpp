// Reference expansion of any text stays within the output size and leaves
// a text without references as it is; the conversion check of language
// texts accepts any text for itself.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "al_envpath.h"
#include "al_textinf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = [] {
    setenv("FZ", "value", 1);
    setenv("FZ_LONG", std::string(300, 'v').c_str(), 1);
    return true;
  }();
  (void)once;
  if (size == 0) return 0;
  const size_t out_size = static_cast<size_t>(data[0]) + 1;  // 1 to 256 bytes
  std::vector<char> text(data + 1, data + size);
  text.push_back(0);
  const size_t length = std::strlen(text.data());
  std::vector<char> out(out_size);
  int n = al_expand_vars(text.data(), out.data(), out_size);
  if (n >= 0 &&
      (static_cast<size_t>(n) >= out_size || std::strlen(out.data()) != static_cast<size_t>(n)))
    std::abort();
  if (!std::strpbrk(text.data(), "$%")) {
    if ((n < 0) != (length >= out_size)) std::abort();
    if (n >= 0 && std::strcmp(out.data(), text.data()) != 0) std::abort();
  }
  if (textinf_same_conversions(text.data(), text.data()) != 1) std::abort();
  return 0;
}
