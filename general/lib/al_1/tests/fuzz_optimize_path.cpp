// Normalising any path stays within the output size, is idempotent, and
// gives the same in place.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "al_path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t out_size = data[0];  // 0 to 255 bytes of output
  std::vector<char> text(data + 1, data + size);
  text.push_back(0);
  std::vector<char> out(out_size);
  int n = al_optimize_path(text.data(), out.data(), out_size);
  // In place gives the same.
  std::vector<char> in_place(text);
  if (in_place.size() < out_size) in_place.resize(out_size);
  int m = al_optimize_path(in_place.data(), in_place.data(), out_size);
  if (m != n ||
      (n >= 0 && std::memcmp(in_place.data(), out.data(), static_cast<size_t>(n) + 1) != 0))
    std::abort();
  if (n < 0) return 0;
  if (static_cast<size_t>(n) >= out_size || std::strlen(out.data()) != static_cast<size_t>(n))
    std::abort();
  std::vector<char> again(out_size);
  if (al_optimize_path(out.data(), again.data(), out_size) != n ||
      std::memcmp(out.data(), again.data(), static_cast<size_t>(n) + 1) != 0)
    std::abort();
  return 0;
}
