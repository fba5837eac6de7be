// Font size conversions of the configuration file.
#include "qvc_font.h"

#include <cstdlib>
#include <limits>

int qvc_mul_div(int a, int b, int c) {
  if (c == 0) return -1;
  int64_t p = static_cast<int64_t>(a) * b;
  bool negative = (p < 0) != (c < 0);
  uint64_t up = p < 0 ? static_cast<uint64_t>(-p) : static_cast<uint64_t>(p);
  // Widened before the sign changes, because the lowest int has no positive counterpart in 32
  // bits.
  uint64_t uc = c < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(c)) : static_cast<uint64_t>(c);
  // Adding half the divisor to the magnitudes rounds half away from zero: 90000 * 96 / 720000
  // gives (8640000 + 360000) / 720000 = 12.
  uint64_t q = (up + uc / 2) / uc;
  if (q > static_cast<uint64_t>(std::numeric_limits<int>::max())) return -1;
  return negative ? -static_cast<int>(q) : static_cast<int>(q);
}

int64_t qvc_size_from_height(int height, int ppi) {
  if (ppi <= 0) return 0;
  int64_t p = static_cast<int64_t>(height) * -720000;
  if (p < std::numeric_limits<int32_t>::min() || p > std::numeric_limits<int32_t>::max()) return 0;
  return p / ppi;  // truncates toward zero, as 32-bit integer division does
}

bool qvc_parse_int(std::string_view text, int64_t* out) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  size_t start = i;
  int64_t v = 0;
  // Digits stop counting once the value reaches 2^40, so a long number cannot overflow and still
  // ends at the 32-bit limit.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    if (v < (int64_t{1} << 40)) v = v * 10 + (text[i] - '0');
  if (i == start) return false;
  if (negative) v = -v;
  if (v > std::numeric_limits<int32_t>::max()) v = std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) v = std::numeric_limits<int32_t>::min();
  *out = v;
  return true;
}

int64_t qvc_size_from_height_text(std::string_view text, int ppi, int64_t fallback) {
  int64_t h = 0;
  if (!qvc_parse_int(text, &h) || h == 0 || h > 16384 || h < -16384) return fallback;
  // The default "11" becomes -11 and gives 7920000 / 96 = 82500. Heights beyond 2982 pixels pass
  // the test above but overflow 32 bits, come back as 0 and give the fallback.
  int64_t size = qvc_size_from_height(static_cast<int>(h > 0 ? -h : h), ppi);
  return size > 0 ? size : fallback;
}

int qvc_height_from_size(int64_t size, int ppi) {
  if (size <= 0 || size > std::numeric_limits<int32_t>::max()) return -12;
  int h = qvc_mul_div(static_cast<int>(size), ppi, 720000);
  // Covers both a size that rounds to 0 and the -1 of a failed conversion.
  return h <= 0 ? -12 : -h;
}
