// Rounding of doubles and floats to decimals. A binary double rarely holds
// the decimal it was written as (2.675 is 2.67499999...), so the cut-off
// fraction moves the result away from zero a little below one half; the
// fewer digits a value has to spare, the wider that margin.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "al_number.h"

namespace {

constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

// By digits to spare (significant digits minus decimals), 0 to 10.
constexpr double kThreshold[] = {0.49,     0.49,      0.499,      0.499,       0.4999,      0.49999,
                                 0.499999, 0.4999999, 0.49999999, 0.499999999, 0.4999999999};
constexpr int kMaxSpare = 10;

// Single precision, digits to spare 0 to 6, by mode.
constexpr float kFloatUp[] = {0.9f, 0.99f, 0.999f, 0.9999f, 0.99999f, 0.999999f, 0.9999999f};
constexpr float kFloatHalf[] = {0.49f, 0.49f, 0.499f, 0.499f, 0.4999f, 0.49999f, 0.499999f};
constexpr float kFloatAny[] = {0.01f, 0.01f, 0.001f, 0.0001f, 0.00001f, 0.000001f, 0.000001f};
constexpr int kFloatDigits = 6;

// Decimals of 10 or more scale by repeated factors 1e9 and a rest.
double scale_up(double v, int decimals) {
  for (; decimals > 9; decimals -= 9) v *= 1e9;
  return v * kPow10[decimals];
}

double scale_down(double v, int decimals) {
  for (; decimals > 9; decimals -= 9) v /= 1e9;
  return v / kPow10[decimals];
}

}  // namespace

int round_decimals(double* out, int decimals, double x) {
  if (out == nullptr) return -1;
  if (decimals < 0) decimals = 0;
  int digits = sig_digits(x);
  if (decimals > digits) return -1;
  int spare = digits - decimals;
  if (spare > kMaxSpare) spare = kMaxSpare;
  double scaled = scale_up(x, decimals);
  double whole = std::trunc(scaled);
  if (std::fabs(scaled - whole) >= kThreshold[spare]) whole += x < 0 ? -1.0 : 1.0;
  *out = scale_down(whole, decimals);
  return 0;
}

int round_decimals_float(float* out, int decimals, float x, int mode) {
  if (out == nullptr || !std::isfinite(x) || mode < 0 || mode > 2) return -1;
  if (decimals < 0) decimals = 0;
  float a = std::fabs(x);
  int spare = kFloatDigits - decimals;
  if (a >= 1.0f) spare -= static_cast<int>(std::ceil(std::log10(a)));
  if (spare > kFloatDigits) spare = kFloatDigits;
  if (spare < 0) return -1;
  // spare >= 0 keeps decimals within the table.
  const float factor = static_cast<float>(kPow10[decimals]);
  float scaled = x * factor;
  float whole = std::trunc(scaled);
  float fraction = std::fabs(scaled - whole);
  bool away = mode == 0   ? fraction > kFloatUp[spare]
              : mode == 1 ? fraction >= kFloatHalf[spare]
                          : fraction > kFloatAny[spare];
  if (away) whole += x < 0 ? -1.0f : 1.0f;
  *out = whole / factor;
  return 0;
}

double round_significant(double x, int digits) {
  if (x == 0.0 || !std::isfinite(x)) return x;
  if (digits < 1) digits = 1;
  if (digits > 17) digits = 17;
  // The decimal exponent form rounds on the exact binary value.
  char text[64];
  std::snprintf(text, sizeof text, "%.*e", digits - 1, x);
  return std::strtod(text, nullptr);
}
