// Converting any wide array within a byte limit never writes past the
// limit, stops only before a character that does not fit, and what it
// writes converts back to the same characters.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "xcs.h"

namespace {
int quiet(int, const char*) { return 0; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  xcs_set_error_callback(quiet);
  const int limit = data[0] % 64;
  std::vector<XcsWChar> wide;
  for (size_t i = 1; i + 4 <= size; i += 4) {
    XcsWChar v = (XcsWChar{data[i]} << 24) | (XcsWChar{data[i + 1]} << 16) |
                 (XcsWChar{data[i + 2]} << 8) | data[i + 3];
    if (v == 0) break;
    wide.push_back(v);
  }
  wide.push_back(0);

  // Exactly LIMIT bytes, so that any byte written past them is caught.
  std::vector<char> out(static_cast<size_t>(limit) + (limit == 0 ? 1 : 0));
  int n = XCSwcstombs_n(out.data(), wide.data(), limit);
  if (n < 0 || n > limit) std::abort();

  int expected = 0, chars = 0;
  for (; wide[static_cast<size_t>(chars)]; ++chars) {
    int need = wide[static_cast<size_t>(chars)] < 256 ? 1 : 4;
    if (expected + need > limit) break;
    expected += need;
  }
  if (n != expected) std::abort();
  if (n < limit && out[static_cast<size_t>(n)] != 0) std::abort();

  // Valid characters come back unchanged.
  bool all_valid = true;
  for (int i = 0; i < chars; ++i) all_valid &= XCSvalid_wchar(wide[static_cast<size_t>(i)]) != 0;
  if (all_valid) {
    std::vector<char> text(out.begin(), out.begin() + n);
    text.push_back(0);
    std::vector<XcsWChar> back(static_cast<size_t>(chars) + 1);
    if (XCSmbstowcs_n(text.data(), back.data(), chars + 1) != chars) std::abort();
    if (std::memcmp(back.data(), wide.data(), sizeof(XcsWChar) * static_cast<size_t>(chars)) != 0)
      std::abort();
  }
  return 0;
}
