// 64-bit integers to and from decimal text.
#include <cctype>
#include <cerrno>
#include <climits>

#include "al_misc.h"

// Produces the digits lowest first in a local array and copies them out backwards. BUFFER needs 21
// bytes for the smallest value: 20 characters and the NUL.
char* al_lltoa(char* buffer, long long value) {
  char digits[AL_LLTOA_SIZE];
  int n = 0;
  // Through the unsigned magnitude, so that the smallest value works too.
  unsigned long long m = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                   : static_cast<unsigned long long>(value);
  // The test comes last so that 0 still gives one digit.
  do {
    digits[n++] = static_cast<char>('0' + m % 10);
    m /= 10;
  } while (m);
  char* out = buffer;
  if (value < 0) *out++ = '-';
  while (n) *out++ = digits[--n];
  *out = 0;
  return buffer;
}

long long al_atoll(const char* text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (std::isspace(*p)) ++p;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  const unsigned long long limit = negative ? static_cast<unsigned long long>(LLONG_MAX) + 1
                                            : static_cast<unsigned long long>(LLONG_MAX);
  unsigned long long v = 0;
  bool overflow = false;
  for (; *p >= '0' && *p <= '9'; ++p) {
    unsigned d = *p - '0';
    // Tests before multiplying, so v never wraps: with v at 922337203685477580 and a positive
    // limit, a 7 still fits and an 8 overflows.
    if (overflow || v > (limit - d) / 10) {
      overflow = true;
      continue;
    }
    v = v * 10 + d;
  }
  if (overflow) {
    errno = ERANGE;
    return negative ? LLONG_MIN : LLONG_MAX;
  }
  // The magnitude of LLONG_MIN does not fit a long long, so it is not negated.
  if (negative) return v == limit ? LLONG_MIN : -static_cast<long long>(v);
  return static_cast<long long>(v);
}
