// Walking any byte string character by character stays inside it, agrees
// with the character count, and every character found is valid; the byte
// budget for N characters never exceeds the budget.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "xcs.h"

namespace {
int quiet(int, const char*) { return 0; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  xcs_set_error_callback(quiet);
  std::vector<char> text(data, data + size);
  text.push_back(0);
  const char* s = text.data();
  const size_t len = std::strlen(s);

  int count = 0;
  bool truncated = false;
  for (const char* p = s; *p;) {
    XcsWChar value = XCSmbs2wc(p);
    const char* next = XCSnext(p);
    if (!next) {
      // Only an escape without three non-zero bytes stops the walk.
      if (static_cast<unsigned char>(*p) != XCS_ESCAPE || value != 0) std::abort();
      truncated = true;
      break;
    }
    if (!XCSvalid_wchar(value) || (next - p != 1 && next - p != 4) || next > s + len) std::abort();
    ++count;
    p = next;
  }
  if (len <= 32767 && XCSmblen_n(s) != count) std::abort();

  for (int n : {0, 1, 2, count, count + 3}) {
    for (int budget : {0, 1, 3, 4, static_cast<int>(len), static_cast<int>(len) + 8}) {
      int bytes = XCSbytes_for_chars(budget, s, n);
      if (n == 0 && bytes != 0) std::abort();
      if (bytes < -1 || bytes > budget) std::abort();
      // Enough room for every byte and every missing character: the exact size.
      if (!truncated && n <= count && budget >= static_cast<int>(len) && n > 0) {
        int chars = 0;
        int expected = XCSmbsize(s, budget, n, &chars);
        if (chars == n && bytes != expected) std::abort();
      }
    }
  }
  return 0;
}
