// Rounding to decimals, checked against an exact decimal reference, and the
// decimal texts of doubles.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "al_number.h"

namespace {

// Powers of ten up to 10^27 are exact in the 64-bit mantissa of long double,
// and so is the product of a double with one of them up to the last few of
// its 64 bits: far finer than any threshold below.
long double exact_power(int n) {
  // Zero or a negative n skips the loop and gives 1.
  long double r = 1;
  while (n-- > 0) r *= 10;
  return r;
}

// The thresholds by digits to spare, written out independently.
constexpr long double kThreshold[] = {0.49L,       0.49L,        0.499L,       0.499L,
                                      0.4999L,     0.49999L,     0.499999L,    0.4999999L,
                                      0.49999999L, 0.499999999L, 0.4999999999L};

// Scales x, cuts off the fraction and steps one away from zero if the fraction reaches the
// threshold. For 2.675 to 2 decimals the double lies just below the tie, the scaled value is about
// 267.49999999999998, and its fraction passes 0.4999999999, so the result is 268 / 100 = 2.68.
double reference_round(double x, int decimals) {
  long double a = std::fabs(static_cast<long double>(x));
  // Significant decimals available: 14 below 1, then fewer as the number grows. For 1234.5 the
  // logarithm is about 3.09, so 14.45 - 3.09 = 11.36 gives 11.
  int digits = a < 1 ? 14 : static_cast<int>(std::floor(14.45L - std::log10(a)));
  int spare = digits - decimals;
  // The table ends at 10, and more digits to spare use its last entry. There is no lower clamp:
  // decimals must not exceed digits, or the index would be negative.
  if (spare > 10) spare = 10;
  long double scaled = static_cast<long double>(x) * exact_power(decimals);
  long double whole = std::trunc(scaled);
  // trunc goes toward zero, so the step follows the sign of x and negative numbers mirror positive
  // ones.
  if (std::fabs(scaled - whole) >= kThreshold[spare]) whole += x < 0 ? -1 : 1;
  return static_cast<double>(whole / exact_power(decimals));
}

TEST(RoundDecimals, ThresholdsByDigitsToSpare) {
  // Values below 1 have 14 significant digits, so DECIMALS = 14 - spare.
  const long double whole = 1234;
  for (int spare = 0; spare <= 10; ++spare) {
    const int decimals = 14 - spare;
    // Half the gap between threshold and tie. With 0 to spare that is 0.005, so 0.485 must stay
    // and 0.495 must go up; with 10 to spare it is 5e-11, still well above the roughly 1e-13 lost
    // when the scaled value is held in a double.
    const long double margin = (0.5L - kThreshold[spare]) / 2;
    struct {
      long double fraction;
      bool away;
    } cases[] = {
        {kThreshold[spare] - margin, false},
        {kThreshold[spare] + margin, true},
        {0.5L, true},
        {0.25L, false},
        {0.75L, true},
        {0.0L, false},
    };
    for (const auto& c : cases) {
      for (int sign : {1, -1}) {
        double x = static_cast<double>(sign * (whole + c.fraction) / exact_power(decimals));
        // A value no case expects, so a call that returns 0 without storing a result is noticed.
        double result = 12345.0;
        ASSERT_EQ(round_decimals(&result, decimals, x), 0);
        double expected =
            static_cast<double>(sign * (whole + (c.away ? 1 : 0)) / exact_power(decimals));
        EXPECT_DOUBLE_EQ(result, expected) << "spare " << spare << " fraction "
                                           << static_cast<double>(c.fraction) << " sign " << sign;
        // The line before uses the spare digits set by the loop; the reference works them out
        // again from x, which tests that derivation too.
        EXPECT_DOUBLE_EQ(result, reference_round(x, decimals)) << "spare " << spare;
      }
    }
  }
}

TEST(RoundDecimals, DecimalsThatBinaryCannotHold) {
  // 2.675 and 1.005 are stored slightly below the tie yet must round up, 0.125 is an exact tie and
  // goes away from zero, and 99.995 carries into a new digit. Negative decimals count as 0, so 2.5
  // to -3 gives 3.
  struct {
    double x;
    int decimals;
    double result;
  } cases[] = {
      {2.675, 2, 2.68},   {-2.675, 2, -2.68},
      {1.005, 2, 1.01},   {0.125, 2, 0.13},
      {1.2345, 3, 1.235}, {1.2344, 3, 1.234},
      {0.49, 0, 0.0},     {1234.5, 0, 1235.0},
      {-0.5, 0, -1.0},    {2.5, -3, 3.0},
      {0.0, 5, 0.0},      {0.123456789012345, 12, 0.123456789012},  // scaled by 1e9 and 1e3
      {99.995, 2, 100.0},
  };
  for (const auto& c : cases) {
    double result = 12345.0;
    ASSERT_EQ(round_decimals(&result, c.decimals, c.x), 0) << c.x;
    EXPECT_DOUBLE_EQ(result, c.result) << c.x << " to " << c.decimals;
    EXPECT_DOUBLE_EQ(result, reference_round(c.x, c.decimals < 0 ? 0 : c.decimals)) << c.x;
  }
}

// Refused are a null result, more decimals than the number has digits for, and values that are not
// finite.
TEST(RoundDecimals, RefusesWithoutResult) {
  double result = 7.0;
  EXPECT_EQ(round_decimals(nullptr, 2, 1.5), -1);
  EXPECT_EQ(round_decimals(&result, 2, 1e13), -1);  // 1 significant digit
  EXPECT_EQ(round_decimals(&result, 15, 0.5), -1);
  EXPECT_EQ(round_decimals(&result, 0, std::numeric_limits<double>::infinity()), -1);
  EXPECT_EQ(round_decimals(&result, 0, std::numeric_limits<double>::quiet_NaN()), -1);
  // None of the refusals above may have touched the result.
  EXPECT_EQ(result, 7.0);
  // The limit itself is allowed: 1e13 has one digit, and one decimal leaves 0 to spare.
  EXPECT_EQ(round_decimals(&result, 1, 1e13), 0);
}

// Mode 1 rounds to nearest with ties away from zero, 0 cuts toward zero and 2 goes away from zero.
// Cutting still forgives float error: 2.9999995 becomes 3, while 2.999995 becomes 2.
TEST(RoundDecimalsFloat, ModesAndLimits) {
  struct {
    float x;
    int decimals;
    int mode;
    float result;
  } cases[] = {
      {2.5f, 0, 1, 3.0f},         {2.4f, 0, 1, 2.0f},      {1.25f, 1, 1, 1.3f},
      {0.25f, 1, 1, 0.3f},        {-2.5f, 0, 1, -3.0f},    {0.5f, 6, 1, 0.5f},
      {1.95f, 1, 0, 1.9f},        {2.7f, 0, 0, 2.0f},      {2.9999995f, 0, 0, 3.0f},
      {-2.9999995f, 0, 0, -3.0f}, {2.999995f, 0, 0, 2.0f}, {1.21f, 1, 2, 1.3f},
      {1.5f, 1, 2, 1.5f},         {2.0f, 0, 2, 2.0f},      {-1.21f, 1, 2, -1.3f},
  };
  for (const auto& c : cases) {
    float result = 12345.0f;
    ASSERT_EQ(round_decimals_float(&result, c.decimals, c.x, c.mode), 0) << c.x;
    EXPECT_FLOAT_EQ(result, c.result) << c.x << " to " << c.decimals << " mode " << c.mode;
  }
  float result = 7.0f;
  EXPECT_EQ(round_decimals_float(&result, 1, 1e6f, 1), -1);  // 6 - 1 - 6 digits
  // Below 1 a float has 6 decimals; the table accepts 6 for 0.5, and 7 is refused.
  EXPECT_EQ(round_decimals_float(&result, 7, 0.5f, 1), -1);
  EXPECT_EQ(round_decimals_float(nullptr, 1, 1.5f, 1), -1);
  EXPECT_EQ(round_decimals_float(&result, 1, 1.5f, 3), -1);
  EXPECT_EQ(round_decimals_float(&result, 1, std::numeric_limits<float>::quiet_NaN(), 1), -1);
  EXPECT_EQ(result, 7.0f);
}

// The result is returned directly. -9.96 to 2 digits carries to -10, zero stays zero although it
// has no logarithm, and 0 digits acts like 1, turning 1.5 into 2.
TEST(RoundSignificant, KeepsTheDigits) {
  struct {
    double x;
    int digits;
    double result;
  } cases[] = {
      {123456.0, 2, 120000.0}, {0.0012345, 3, 0.00123}, {-9.96, 2, -10.0},
      {0.0, 3, 0.0},           {1.5, 0, 2.0},           {1e300 / 3, 4, 3.333e299},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(round_significant(c.x, c.digits), c.result) << c.x;
}

TEST(DoubleFormat, FixedPointWithTheNudge) {
  // Negative decimals select 6. Decimals the number cannot support are dropped: 1e13 keeps one of
  // the 3 asked for, and 1e15 keeps none, not even the point.
  struct {
    double x;
    int decimals;
    const char* text;
  } cases[] = {
      {3.14159, 2, "3.14"},
      {2.675, 2, "2.68"},
      {-2.675, 2, "-2.68"},
      {1.5, -1, "1.500000"},
      {0.125, 2, "0.13"},
      {0.0, 2, "0.00"},
      {1.0, 10, "1.0000000000"},
      {1.0 / 3, 20, "0.33333333333333"},  // limited to 14 digits, the nudge unseen
      {1234567890.123, 2, "1234567890.12"},
      {1e13, 3, "10000000000000.0"},
      {1e15, 2, "1000000000000000"},
  };
  for (const auto& c : cases) {
    char buffer[DOUBLE_TEXT_MAX];
    EXPECT_STREQ(double_format(buffer, c.decimals, c.x), c.text) << c.x;
  }
}

// The text never carries a minus; sign holds 1 for negative and 0 otherwise. What digits counts
// depends on the function under test.
struct CvtCase {
  double x;
  int digits;
  const char* text;
  int sign;
};

void check_cvt(char* (*cvt)(char*, int, double, int*), const CvtCase& c) {
  char buffer[DOUBLE_TEXT_MAX];
  // Neither 0 nor 1, so a function that leaves the sign unset fails.
  int sign = 7;
  EXPECT_STREQ(cvt(buffer, c.digits, c.x, &sign), c.text) << c.x << " digits " << c.digits;
  EXPECT_EQ(sign, c.sign) << c.x;
}

// Only values whose rounding is not a tie: the C libraries may break ties
// differently.
TEST(DoubleCvt, FixedPoint) {
  // A negative number whose text is all zeros loses its sign: -0.0001 to 2 decimals gives "0.00"
  // with sign 0, as does -0.0 with its own digits. Negative infinity keeps its sign.
  const CvtCase cases[] = {
      {12.5, 2, "12.50", 0},
      {-12.5, 2, "12.50", 1},
      {0.5, -1, "0.500000", 0},
      {0.001234, 3, "0.001", 0},
      {2.3456, 2, "2.35", 0},
      {123.0, 0, "123", 0},
      {0.0, 2, "0.00", 0},
      {-0.0001, 2, "0.00", 0},
      {-0.0, 3, "0.000", 0},
      {1e20, 1, "100000000000000000000.0", 0},
      {-std::numeric_limits<double>::infinity(), 2, "inf", 1},
  };
  for (const auto& c : cases) check_cvt(double_fcvt, c);
}

TEST(DoubleCvt, ExponentForms) {
  // Here digits counts the decimals after the point, so 2 gives 1.23e+03 with three digits in all.
  // Exponents have at least two digits and grow to three for 1e100.
  const CvtCase ecvt[] = {
      {1234.5, 2, "1.23e+03", 0},   {-0.000123456, 3, "1.235e-04", 1}, {1.5, -1, "1.500000e+00", 0},
      {0.0, -1, "0.000000e+00", 0}, {-0.0, 1, "0.0e+00", 0},           {1e100, 1, "1.0e+100", 0},
      {7.0, 0, "7e+00", 0},
  };
  for (const auto& c : ecvt) check_cvt(double_ecvt, c);
  // Here digits counts all significant digits, so the same 1.23e+03 takes 3, and the default for
  // -1 is six digits, one decimal fewer than in the form above.
  const CvtCase digits[] = {
      {1234.5, 3, "1.23e+03", 0},  {7.0, 1, "7e+00", 0},
      {2.0, -1, "2.00000e+00", 0}, {-98765.4, 2, "9.9e+04", 1},
      {0.0, 2, "0.0e+00", 0},      {std::numeric_limits<double>::quiet_NaN(), 3, "nan", 0},
  };
  for (const auto& c : digits) check_cvt(double_ecvt_digits, c);
}

}  // namespace
