// The formatted escapes of arbitrary input in the three encodings: no
// crash, the output stays within its capacity, and the needed length is
// the length of the full rendering.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "utf_format.h"

namespace {

template <typename Fn, typename Unit>
void check(Fn fn, const Unit* in, int units, unsigned flags, int small) {
  // The longest rendering of a unit is 22 bytes (a six-byte UTF-8 character
  // renders in 22 bytes, 3.7 per unit; UTF-16 10 per unit; XCS 6 per unit).
  const int full = units * 10 + 16;
  std::unique_ptr<char[]> out(new char[static_cast<std::size_t>(full)]);
  MbxlateControl a{units, -1, full, flags, 0, 0};
  int r = fn(in, out.get(), &a);
  if (r >= 0 && r != a.capacity) std::abort();
  if (r == -2) std::abort();
  std::unique_ptr<char[]> cut(new char[static_cast<std::size_t>(small) + 1]);
  MbxlateControl b{units, -1, small, flags, 0, 0};
  int s = fn(in, cut.get(), &b);
  if (b.capacity != a.capacity || b.consumed != a.consumed) std::abort();
  if (r >= 0 && (s == -2) != (a.capacity > small)) std::abort();
  if (r >= 0 && s >= 0 && std::memcmp(cut.get(), out.get(), static_cast<std::size_t>(s)))
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const unsigned flags = data[0] & (MBXLATE_STOP_AT_NUL | MBXLATE_MODIFIED_UTF8);
  const int small = data[1];
  const int n = static_cast<int>(size - 2);
  std::vector<unsigned char> bytes(data + 2, data + size);
  check(
      [](const unsigned char* in, char* out, MbxlateControl* c) {
        return FormatUtf8Characters(reinterpret_cast<const char*>(in), out, c);
      },
      bytes.data(), n, flags, small);
  check(
      [](const unsigned char* in, char* out, MbxlateControl* c) {
        return FormatXcsCharacters(reinterpret_cast<const char*>(in), out, c);
      },
      bytes.data(), n, flags & MBXLATE_STOP_AT_NUL, small);
  std::vector<unsigned short> units(static_cast<std::size_t>(n / 2));
  for (int i = 0; i < n / 2; ++i)
    units[i] = static_cast<unsigned short>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  check(FormatUtf16Characters, units.data(), n / 2, flags & MBXLATE_STOP_AT_NUL, small);
  return 0;
}
