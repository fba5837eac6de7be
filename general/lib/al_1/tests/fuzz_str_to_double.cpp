// Any text gives a finite number within 10^307 (give or take the rounding
// of the last digits).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "al_number.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char> text(data, data + size);
  text.push_back(0);
  double d = str_to_double(text.data());
  if (!std::isfinite(d) || std::fabs(d) > 1e307 * (1 + 1e-11)) std::abort();
  return 0;
}
