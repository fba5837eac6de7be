// The decimal number parser, powers of ten and two, significant digits,
// tolerant comparison and counts of exact bits.
#include <cfloat>
#include <cmath>

#include "al_number.h"

namespace {

// Converts decimal text to doubles and supplies the power, comparison and bit-count arithmetic
// around that. str_to_double gathers digits into a mantissa, turns the exponent and the fraction
// length into one decimal scale, and applies it through pow10_compat, which asks the installed
// query on every call whether to use the table-based or the exponential form. The comparison by
// digits rests on sig_digits. The query pointer is the only state that changes, so the other
// helpers depend on their arguments alone.
constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6, 1e7,
                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14};
constexpr double kPow10Neg[] = {1e0,  1e-1, 1e-2,  1e-3,  1e-4,  1e-5,  1e-6, 1e-7,
                                1e-8, 1e-9, 1e-10, 1e-11, 1e-12, 1e-13, 1e-14};
constexpr int kTableMax = 14;
// Exponents beyond this are infinite or zero anyway.
constexpr int kExponentCap = 100000;
// str_to_double refuses numbers beyond 10^kMaxOrder.
constexpr int kMaxOrder = 307;

Pow10CompatQuery g_compat_query = nullptr;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int clamp_exponent(int n) {
  return n > kExponentCap ? kExponentCap : n < -kExponentCap ? -kExponentCap : n;
}

int sign_of(double d) { return d < 0 ? -1 : 1; }

}  // namespace

double pow10(int n) {
  // Clamping first also makes the negation below defined for the smallest int. Beyond the table,
  // 20 becomes the square of 10^10, and 31 the square of 10^15 times ten; an overflow gives
  // infinity, whose reciprocal is 0.
  n = clamp_exponent(n);
  if (n >= 0 && n <= kTableMax) return kPow10[n];
  if (n < 0 && n >= -kTableMax) return kPow10Neg[-n];
  if (n < 0) return 1.0 / pow10(-n);
  double half = pow10(n / 2);
  double r = half * half;
  return n % 2 ? r * 10.0 : r;
}

double pow10_exp(int n) {
  constexpr double kLn10 = 2.302585092994045684017991454684364208;
  return std::exp(static_cast<double>(n) * kLn10);
}

double pow10_compat(int n) {
  if (g_compat_query && g_compat_query() == 1) return pow10_exp(n);
  return pow10(n);
}

Pow10CompatQuery pow10_set_compat_query(Pow10CompatQuery query) {
  Pow10CompatQuery previous = g_compat_query;
  g_compat_query = query;
  return previous;
}

double pow10_wide(int n) {
  static constexpr struct {
    int exponent;
    double power;
  } kBinary[] = {{256, 1e256}, {128, 1e128}, {64, 1e64}, {32, 1e32}, {16, 1e16}};
  if (n > 308) n = 308;
  // The reciprocal of 1e308 would already be subnormal, hence the tighter lower limit.
  if (n < -307) n = -307;
  int m = n < 0 ? -n : n;
  double r = 1.0;
  for (const auto& b : kBinary) {
    if (m >= b.exponent) {
      r *= b.power;
      m -= b.exponent;
    }
  }
  // Up to 15 can remain here, one more than the table holds, so ten is split off: 15 becomes 1e10
  // * 1e5. In full, 308 is 256 + 32 + 16 + 4.
  if (m > 10) {
    r *= 1e10;
    m -= 10;
  }
  r *= kPow10[m];
  return n < 0 ? 1.0 / r : r;
}

double pow2(int n) { return std::ldexp(1.0, n); }

double str_to_double(const char* text) {
  const char* p = text;
  while (*p == ' ') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';

  // Digits go into the mantissa nine at a time, so that each step is exact.
  double mantissa = 0.0;
  int chunk = 0;
  int chunk_digits = 0;
  int fraction_digits = 0;
  auto flush = [&] {
    // With no digits pending this multiplies by 1 and adds 0, so the final flush is harmless after
    // exactly nine digits.
    mantissa = mantissa * kPow10[chunk_digits] + chunk;
    chunk = 0;
    chunk_digits = 0;
  };
  auto take = [&](char c) {
    chunk = chunk * 10 + (c - '0');
    if (++chunk_digits == 9) flush();
  };
  for (; is_digit(*p); ++p) take(*p);
  if (*p == '.' || *p == ',') {
    for (++p; is_digit(*p); ++p) {
      take(*p);
      if (fraction_digits < kExponentCap) ++fraction_digits;
    }
  }
  flush();

  int exponent = 0;
  if (*p == 'e' || *p == 'E') {
    ++p;
    bool exponent_negative = false;
    bool signed_exponent = *p == '+' || *p == '-';
    if (signed_exponent) exponent_negative = *p++ == '-';
    // A bare "e" without sign or digits passes as exponent 0, so "5e" reads as 5.
    if (signed_exponent && !is_digit(*p)) return 0.0;
    for (; is_digit(*p); ++p) {
      // The test precedes the multiplication, so the value stops growing at six digits, at most
      // 999999, and cannot overflow.
      if (exponent < kExponentCap) exponent = exponent * 10 + (*p - '0');
    }
    if (exponent_negative) exponent = -exponent;
  }
  while (*p == ' ') ++p;
  if (*p != 0) return 0.0;
  // Leaves before the logarithm of zero is taken; "-0" therefore loses its sign.
  if (mantissa == 0.0) return 0.0;

  // "1.25e3" has mantissa 125, two fraction digits and exponent 3, so the scale is 1 and the
  // result 1250.
  int scale = exponent - fraction_digits;
  // The limit is judged on the decimal order, not on the product: the
  // product carries the rounding of the power (and of wider registers on
  // some processors), which would refuse 1e307 itself.
  constexpr double kOrderSlack = 1e-12;
  if (std::log10(mantissa) + scale > kMaxOrder + kOrderSlack) return 0.0;
  // Dividing by an exact power keeps short decimals such as 1.5 exact.
  double r = scale >= 0 ? mantissa * pow10_compat(scale) : mantissa / pow10_compat(-scale);
  if (!std::isfinite(r)) return 0.0;
  return negative ? -r : r;
}

int sig_digits(double x) {
  double a = std::fabs(x);
  if (!std::isfinite(a)) a = DBL_MAX;
  if (a < 1.0) return 14;
  // For 12345 the logarithm is about 4.09, giving 10 digits; from about 1e15 upward the count
  // turns negative.
  return static_cast<int>(std::floor(14.45 - std::log10(a)));
}

int double_cmp_tolerant(double x, double y, double epsilon) {
  double d = x - y;
  // A NaN difference fails this test and is then reported as 1.
  if (std::fabs(d) <= 0.9999 * epsilon) return 0;
  return sign_of(d);
}

int double_cmp_digits(double x, double y) {
  static constexpr double kTolerance[] = {0.01,    0.01,     0.001,     0.0001,
                                          0.00001, 0.000001, 0.0000001, 0.00000001};
  int dx = sig_digits(x);
  int dy = sig_digits(y);
  int d = dx < dy ? dx : dy;
  // Keeps the index inside the table; negative counts of huge values also take the tightest
  // tolerance. For two values near 1e12 the count is 2, so differences below 0.001 are equal.
  if (d > 7 || d < 0) d = 7;
  double diff = x - y;
  if (dx != dy && std::fabs(diff) > 1.0) return sign_of(diff);
  if (std::fabs(diff) < kTolerance[d]) return 0;
  return sign_of(diff);
}

int double_exact_bits(double x) {
  if (x == 0.0) return 1074;
  if (!std::isfinite(x)) return -972;
  int e = std::ilogb(x);
  if (e < -1022) return 1074;
  // 8.0 has binary exponent 3, which leaves 49 of the 52 fraction bits below the point.
  return 52 - e;
}

int float_exact_bits(float x) {
  if (x == 0.0f) return 149;
  if (!std::isfinite(x)) return -105;
  int e = std::ilogb(x);
  if (e < -126) return 149;
  if (e > 128) return -105;
  return 23 - e;
}

int log2_floor(double x) {
  double a = std::fabs(x);
  if (a == 0.0) return -1022;
  if (!std::isfinite(a)) return 1024;
  int e = std::ilogb(a);
  return e < -1022 ? -1022 : e;
}

int log2_ceil(double x) {
  double a = std::fabs(x);
  if (a == 0.0) return -1022;
  if (!std::isfinite(a)) return 1024;
  int e = std::ilogb(a);
  // Only exact powers of two keep the floor: 8 gives 3, while 5 has floor 2 and gives 3.
  if (a != std::ldexp(1.0, e)) ++e;
  return e < -1022 ? -1022 : e > 1024 ? 1024 : e;
}

int64_t int_pow(int64_t base, int exponent) {
  if (exponent < 0) return -1;
  // Unsigned, so that overflow wraps instead of being undefined.
  uint64_t result = 1;
  uint64_t b = static_cast<uint64_t>(base);
  // Each set bit of the exponent multiplies in the current square: 3^5 takes 3 and 81 for bits 0
  // and 2, giving 243. Exponent 0 gives 1.
  for (unsigned e = static_cast<unsigned>(exponent); e; e >>= 1) {
    if (e & 1) result *= b;
    b *= b;
  }
  return static_cast<int64_t>(result);
}
