// Decimal texts of doubles: the fixed-point form of the runtime and the
// forms built on the platform's fcvt and ecvt.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "al_number.h"

namespace {

constexpr int kMaxCvtDigits = 40;

// The platform's standard library spells these two differently.
const char* crt_fcvt(double x, int digits, int* point, int* negative) {
#ifdef _WIN32
  return _fcvt(x, digits, point, negative);
#else
  return fcvt(x, digits, point, negative);
#endif
}

const char* crt_ecvt(double x, int digits, int* point, int* negative) {
#ifdef _WIN32
  return _ecvt(x, digits, point, negative);
#else
  return ecvt(x, digits, point, negative);
#endif
}

bool non_finite(char* buffer, double x, int* sign) {
  if (std::isfinite(x)) return false;
  *sign = std::isinf(x) && x < 0 ? 1 : 0;
  std::strcpy(buffer, std::isnan(x) ? "nan" : "inf");
  return true;
}

// Digit I of a cvt result of LEN digits, zeros outside it.
char digit_at(const char* digits, int len, int i) { return i >= 0 && i < len ? digits[i] : '0'; }

// Writes the exponent form of the N digits: one digit, the point and the
// rest, then "e", the sign and at least two exponent digits.
char* exponent_text(char* buffer, int n, double x, int* sign) {
  if (non_finite(buffer, x, sign)) return buffer;
  int point = 0;
  int negative = 0;
  const char* digits = crt_ecvt(x, n, &point, &negative);
  int len = digits ? static_cast<int>(std::strlen(digits)) : 0;
  char* w = buffer;
  bool zero = true;
  for (int i = 0; i < n; ++i) {
    char c = digit_at(digits, len, i);
    if (c != '0') zero = false;
    *w++ = c;
    if (i == 0 && n > 1) *w++ = '.';
  }
  int exponent = zero ? 0 : point - 1;
  std::snprintf(w, static_cast<size_t>(DOUBLE_TEXT_MAX - (w - buffer)), "e%c%02d",
                exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
  *sign = zero ? 0 : (negative != 0);
  return buffer;
}

}  // namespace

char* double_format(char* buffer, int decimals, double x) {
  int d = decimals < 0 ? 6 : decimals;
  if (d > 6 || std::fabs(x) >= 1e9) {
    int digits = sig_digits(x);
    if (digits < 0) digits = 0;
    if (d > digits) d = digits;
  }
  // The nudge lifts values such as 2.675 (2.67499999...) over the half; with
  // more than 8 decimals it shrinks so that it never shows in the digits.
  double nudge = d > 8 ? 0.1 / pow10(d) : 1e-9;
  double v = std::isfinite(x) ? x + std::copysign(nudge, x) : x;
  std::snprintf(buffer, DOUBLE_TEXT_MAX, "%.*f", d, v);
  return buffer;
}

char* double_fcvt(char* buffer, int digits, double x, int* sign) {
  if (digits < 0) digits = 6;
  if (digits > kMaxCvtDigits) digits = kMaxCvtDigits;
  if (non_finite(buffer, x, sign)) return buffer;
  int point = 0;
  int negative = 0;
  const char* text = crt_fcvt(x, digits, &point, &negative);
  int len = text ? static_cast<int>(std::strlen(text)) : 0;
  char* w = buffer;
  bool zero = true;
  auto put = [&](char c) {
    if (c != '0') zero = false;
    *w++ = c;
  };
  if (point <= 0) {
    put('0');
  } else {
    for (int i = 0; i < point; ++i) put(digit_at(text, len, i));
  }
  if (digits > 0) {
    *w++ = '.';
    for (int i = 0; i < digits; ++i) put(digit_at(text, len, point + i));
  }
  *w = 0;
  *sign = zero ? 0 : (negative != 0);
  return buffer;
}

char* double_ecvt(char* buffer, int digits, double x, int* sign) {
  if (digits < 0) digits = 6;
  if (digits > kMaxCvtDigits - 1) digits = kMaxCvtDigits - 1;
  return exponent_text(buffer, digits + 1, x, sign);
}

char* double_ecvt_digits(char* buffer, int digits, double x, int* sign) {
  if (digits < 0) digits = 6;
  if (digits < 1) digits = 1;
  if (digits > kMaxCvtDigits) digits = kMaxCvtDigits;
  return exponent_text(buffer, digits, x, sign);
}
