// The decimal parser, powers, significant digits, comparison and exact bits.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "al_number.h"

namespace {

// The reference for the power tests: strtod reads the power from decimal text, so the expected
// value doesn't depend on the functions under test.
double decimal_power(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "1e%d", n);
  return std::strtod(text, nullptr);
}

// Comma and point both serve as the decimal sign, and a bare "1e" counts as exponent 0. The limit
// applies to the value, not to the written exponent: "0.01e309" is accepted because it equals
// 1e307.
TEST(StrToDouble, ReadsTheDecimalForms) {
  struct {
    const char* text;
    double value;
  } cases[] = {
      {" -1,5e2 ", -150.0},
      {"1.5", 1.5},
      {"+2", 2.0},
      {"  42  ", 42.0},
      {",5", 0.5},
      {"1.5E-3", 0.0015},
      {"0.1", 0.1},
      {"1e", 1.0},
      {"007", 7.0},
      {"1e307", 1e307},
      {"-1e307", -1e307},
      {"10e306", 1e307},
      {"0.01e309", 1e307},
      {"0.000001", 1e-6},
      {"123456789012345678", 123456789012345678.0},
      {"3.14159265358979", 3.14159265358979},
      {"1e-300", 1e-300},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(str_to_double(c.text), c.value) << c.text;
  // Short decimals are exact.
  EXPECT_EQ(str_to_double("0.1"), 0.1);
  EXPECT_EQ(str_to_double(" -1,5e2 "), -150.0);
}

// A refusal returns 0.0, which a caller can't tell from a parsed zero. Magnitudes above 1e307 are
// refused although a double could hold "2e307". A sign after the e needs digits, unlike the bare
// "1e", and a leading tab is refused where spaces are not.
TEST(StrToDouble, RefusedFormsGiveZero) {
  for (const char* text : {"1e400", "2e307", "-1e308", "1.0001e307", "100e306", "12abc", "1e+",
                           "1e-", "", "-", ".", "1 2", "\t1", "1..2", "1e5x", "--1",
                           "99999999999999999999e300", "1e99999999999999999999"}) {
    EXPECT_EQ(str_to_double(text), 0.0) << text;
  }
  // Zero is also the nearest double here, as 1e-400 lies far below the smallest denormal, about
  // 4.9e-324.
  EXPECT_EQ(str_to_double("1e-400"), 0.0);
}

int answer_legacy() { return 1; }
int answer_modern() { return -1; }

TEST(Pow10, CompatFormFollowsTheQuery) {
  // The query is shared state that outlives this test, so the previous one is kept and put back at
  // the end.
  Pow10CompatQuery saved = pow10_set_compat_query(answer_legacy);
  EXPECT_EQ(pow10_compat(5), pow10_exp(5));
  // The parser scales through the compat form: "1.5e2" becomes the digits 15 times ten to the
  // power 2 - 1 = 1, so the chosen query affects parsed numbers too.
  EXPECT_EQ(str_to_double("1.5e2"), 15.0 * pow10_exp(1));
  pow10_set_compat_query(answer_modern);
  EXPECT_EQ(pow10_compat(5), 1e5);
  EXPECT_EQ(str_to_double("1.5e2"), 150.0);
  EXPECT_EQ(pow10_set_compat_query(saved), answer_modern);
  EXPECT_EQ(pow10_compat(-3), pow10(-3));
}

TEST(Pow10, TableIsExactAndLargerPowersClose) {
  for (int n = -14; n <= 14; ++n) EXPECT_EQ(pow10(n), decimal_power(n)) << n;
  // Squaring loses a few units in the last place at most.
  for (int n = 15; n <= 308; ++n) EXPECT_NEAR(pow10(n) / decimal_power(n), 1.0, 1e-14) << n;
  // Stopping at -300 keeps the reference a normal double; below about 2.2e-308 denormals lose
  // precision and a ratio test would say little.
  for (int n = -300; n < -14; ++n) EXPECT_NEAR(pow10(n) / decimal_power(n), 1.0, 1e-14) << n;
  EXPECT_TRUE(std::isinf(pow10(309)));
  EXPECT_EQ(pow10(-400), 0.0);
  EXPECT_TRUE(std::isinf(pow10(std::numeric_limits<int>::max())));
  // The smallest int has no positive counterpart, so an implementation can't simply negate the
  // exponent.
  EXPECT_EQ(pow10(std::numeric_limits<int>::min()), 0.0);
  EXPECT_NEAR(pow10_exp(3), 1000.0, 1e-9);
}

TEST(Pow10, WideFormIsLimited) {
  for (int n = -307; n <= 308; ++n) EXPECT_NEAR(pow10_wide(n) / decimal_power(n), 1.0, 1e-14) << n;
  for (int n = 0; n <= 10; ++n) EXPECT_EQ(pow10_wide(n), decimal_power(n)) << n;
  // Exponents are clamped to -307..308, so 400 gives the finite 1e308 where pow10 would give
  // infinity.
  EXPECT_EQ(pow10_wide(400), pow10_wide(308));
  EXPECT_EQ(pow10_wide(-400), pow10_wide(-307));
  EXPECT_EQ(pow2(10), 1024.0);
  EXPECT_EQ(pow2(-1), 0.5);
}

// The count falls by one per factor of ten, but the step lies between 2.8 and 2.9 rather than at a
// power of ten: 10.0 still gives 13 and 28.2 already 12. Magnitudes below 1 stay at 14, and
// infinity and NaN share the result of DBL_MAX.
TEST(SigDigits, FollowsTheFormula) {
  struct {
    double x;
    int digits;
  } cases[] = {
      {0.0, 14},
      {0.5, 14},
      {-0.999, 14},
      {1.0, 14},
      {2.8, 14},
      {2.9, 13},
      {-3.0, 13},
      {10.0, 13},
      {28.2, 12},
      {1e9, 5},
      {1e14, 0},
      {1e15, -1},
      {DBL_MAX, -294},
      {std::numeric_limits<double>::infinity(), -294},
      {std::numeric_limits<double>::quiet_NaN(), -294},
  };
  for (const auto& c : cases) EXPECT_EQ(sig_digits(c.x), c.digits) << c.x;
}

TEST(DoubleCompare, Tolerant) {
  EXPECT_EQ(double_cmp_tolerant(1.0, 1.00009, 1e-4), 0);
  EXPECT_EQ(double_cmp_tolerant(1.0, 1.0001, 1e-4), -1);  // beyond 0.9999 of epsilon
  EXPECT_EQ(double_cmp_tolerant(2.0, 1.0, 0.5), 1);
  EXPECT_EQ(double_cmp_tolerant(1.0, 1.0, 0.0), 0);
}

TEST(DoubleCompare, ByDigits) {
  struct {
    double x, y;
    int result;
  } cases[] = {
      {1.0, 1.0 + 5e-9, 0},     {1.0, 1.0 + 2e-8, -1},
      {1.0 + 2e-8, 1.0, 1},     {1e12, 1e12 + 0.0005, 0},
      {1e12, 1e12 + 0.002, -1},                           // d = 2: 0.001
      {1e13, 1e13 + 0.005, 0},  {1e13, 1e13 + 0.02, -1},  // d = 1: 0.01
      {1e15, 1e15 + 0.125, -1},                           // d negative counts as 7
      {2.5, 4.0, -1},           {5.0, 3.0, 1},            // counts differ
      {123.456, 123.456, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(double_cmp_digits(c.x, c.y), c.result) << c.x << " " << c.y;
}

// For normal numbers the result is the stored mantissa width minus the binary exponent: 0.5 gives
// 52 + 1 = 53 and 0.25f gives 23 + 2 = 25. Zero and denormals share the value of the smallest
// normal number; infinity and NaN come out one below the largest finite one.
TEST(ExactBits, DoubleAndFloat) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct {
    double x;
    int bits;
  } doubles[] = {
      {0.0, 1074},
      {1.0, 52},
      {0.5, 53},
      {2.0, 51},
      {-3.0, 51},
      {DBL_MAX, -971},
      {inf, -972},
      {nan, -972},
      {DBL_MIN, 1074},
      {std::ldexp(1.0, -1021), 1073},
      {std::numeric_limits<double>::denorm_min(), 1074},
  };
  for (const auto& c : doubles) EXPECT_EQ(double_exact_bits(c.x), c.bits) << c.x;
  struct {
    float x;
    int bits;
  } floats[] = {
      {0.0f, 149},     {1.0f, 23},
      {FLT_MAX, -104}, {std::numeric_limits<float>::infinity(), -105},
      {FLT_MIN, 149},  {std::numeric_limits<float>::denorm_min(), 149},
      {0.25f, 25},
  };
  for (const auto& c : floats) EXPECT_EQ(float_exact_bits(c.x), c.bits) << c.x;
}

// The sign is ignored, so -8.0 gives 3. Zero and denormals stop at -1022, and DBL_MAX, just under
// 2^1024, has floor 1023 and ceiling 1024.
TEST(Log2, FloorAndCeilingWithLimits) {
  struct {
    double x;
    int floor, ceil;
  } cases[] = {
      {1.0, 0, 0},
      {3.0, 1, 2},
      {4.0, 2, 2},
      {-8.0, 3, 3},
      {0.75, -1, 0},
      {0.0, -1022, -1022},
      {DBL_MAX, 1023, 1024},
      {std::numeric_limits<double>::infinity(), 1024, 1024},
      {std::numeric_limits<double>::denorm_min(), -1022, -1022},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(log2_floor(c.x), c.floor) << c.x;
    EXPECT_EQ(log2_ceil(c.x), c.ceil) << c.x;
  }
}

// A negative exponent gives -1 instead of a fraction, and 0^0 counts as 1. 2^63 is one more than
// int64_t can hold and must wrap to the minimum; signed overflow would be undefined, so the
// multiplication can't rely on it.
TEST(IntPow, BySquaring) {
  struct {
    int64_t base;
    int exponent;
    int64_t result;
  } cases[] = {
      {2, 10, 1024},
      {-3, 3, -27},
      {7, 0, 1},
      {0, 0, 1},
      {10, 18, 1000000000000000000LL},
      {2, -1, -1},
      {2, 63, std::numeric_limits<int64_t>::min()},  // wraps, defined
  };
  for (const auto& c : cases)
    EXPECT_EQ(int_pow(c.base, c.exponent), c.result) << c.base << "^" << c.exponent;
}

}  // namespace
