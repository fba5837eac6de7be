// Number helpers of the runtime: the decimal number parser, powers of ten
// with the legacy-compatible form, rounding of doubles to decimals, tolerant
// comparison, counts of exact bits and the decimal text forms of doubles.
#pragma once

#include <cstdint>

// Reads a decimal number: leading spaces, an optional sign, digits, an
// optional decimal point "." or ",", digits, an optional exponent "e" or "E"
// with sign and digits, trailing spaces. Any other character, an exponent
// sign without digits, or a result beyond 10^307 gives 0.0. The exponent is
// applied with pow10_compat.
double str_to_double(const char* text);

// 10^N: exact from a table for |N| <= 14, else by squaring smaller powers.
double pow10(int n);
// exp(N * ln 10), the form older releases computed.
double pow10_exp(int n);
// pow10_exp when the process asks for the legacy compatibility (the
// local-time query answers 1), else pow10.
double pow10_compat(int n);
// Sets the query that pow10_compat asks (null: no query, never legacy);
// returns the previous one. The porting set installs its local-time
// callback here.
using Pow10CompatQuery = int (*)();
Pow10CompatQuery pow10_set_compat_query(Pow10CompatQuery query);
// 10^N with N limited to -307..308, from powers up to 10^10 and binary
// powers of ten; a negative N as the reciprocal.
double pow10_wide(int n);
// 2^N.
double pow2(int n);

// Significant digits of X: floor(14.45 - max(0, log10 |X|)), 14 for
// |X| < 1 (infinities and NaN count as the largest double).
int sig_digits(double x);

// Rounds X to DECIMALS decimals (a negative count as 0) into *OUT with the
// runtime's thresholds; 0, or -1 without a result when OUT is null or
// DECIMALS exceed the significant digits of X.
int round_decimals(double* out, int decimals, double x);
// The same on single precision with 6 significant digits; MODE 0 rounds away
// from zero only above 0.9.., 1 at or above 0.49.., 2 above 0.01.. (the
// threshold chosen by the digits to spare). -1 when OUT is null, X is not
// finite or the digits do not suffice.
int round_decimals_float(float* out, int decimals, float x, int mode);
// X rounded to DIGITS significant digits (1 to 17).
double round_significant(double x, int digits);

// 0 when |X - Y| is within 0.9999 * EPSILON, else -1 (X below) or 1.
int double_cmp_tolerant(double x, double y, double epsilon);
// Compares with a tolerance chosen by the smaller significant-digit count of
// the two: 0, -1 or 1.
int double_cmp_digits(double x, double y);

// Bits below the binary point that X can hold exactly: 1074 for 0 and
// subnormals, -972 for infinities and NaN, else 52 - the binary exponent.
int double_exact_bits(double x);
// The same for floats: 149, -105, 23 - the binary exponent.
int float_exact_bits(float x);
// Floor and ceiling of log2 |X|, limited to -1022 (also for 0) and 1024.
int log2_floor(double x);
int log2_ceil(double x);
// BASE^EXPONENT in 64 bits by squaring (wrapping on overflow); -1 for a
// negative exponent.
int64_t int_pow(int64_t base, int exponent);

// Room for any text the formatting functions below write, NUL included.
constexpr int DOUBLE_TEXT_MAX = 400;

// Fixed-point text of X with DECIMALS decimals into BUFFER
// (DOUBLE_TEXT_MAX bytes): -1 means 6; more than 6, and any count for
// |X| >= 10^9, are limited by the significant digits. X is moved away from
// zero by 1e-9 before rounding (by a tenth of the last decimal's unit when
// that is smaller, so the move never shows). Returns BUFFER.
char* double_format(char* buffer, int decimals, double x);
// Texts built on the platform's fcvt and ecvt, without the sign, which goes
// to *SIGN (1 negative, 0 otherwise; cleared when the digits are all
// zeros). DIGITS -1 means 6. BUFFER holds DOUBLE_TEXT_MAX bytes.
//   double_fcvt: fixed point, DIGITS (at most 40) after the point: "12.50".
//   double_ecvt: one digit, the point, DIGITS more (at most 39), then the
//     exponent: "1.250000e+01".
//   double_ecvt_digits: DIGITS significant digits (1 to 40) in the same
//     shape: "1.25e+01".
// Infinities and NaN give "inf" and "nan". Return BUFFER.
char* double_fcvt(char* buffer, int digits, double x, int* sign);
char* double_ecvt(char* buffer, int digits, double x, int* sign);
char* double_ecvt_digits(char* buffer, int digits, double x, int* sign);
