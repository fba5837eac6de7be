// The date value over the variant-time conversions.
#include "fw_date.h"

#include <oleauto.h>

#include <cmath>

namespace fw {

namespace {
// Half a second as a fraction of a day, about 5.8e-6, because a whole day counts as 1.0 in a
// variant date.
constexpr double kHalfSecond = 0.5 / 86400.0;
}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(year);
  st.wMonth = static_cast<WORD>(month);
  st.wDay = static_cast<WORD>(day);
  st.wHour = static_cast<WORD>(hour);
  st.wMinute = static_cast<WORD>(minute);
  st.wSecond = static_cast<WORD>(second);
  // The ranges are tested on the int arguments, not on the WORD fields: a month of 65537 narrows
  // to 1 and would pass for January.
  bool fields = year >= 100 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
                day <= 31 && hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 &&
                second >= 0 && second <= 59;
  *this = fields ? fromSystemTime(st) : DateTime(0, invalid);
}

DateTime DateTime::fromSystemTime(const SYSTEMTIME& given) {
  SYSTEMTIME st = given;
  st.wMilliseconds = 0;
  double d = 0;
  if (!SystemTimeToVariantTime(&st, &d)) return DateTime(0, invalid);
  // The system rolls impossible days over into the next month: refuse them.
  SYSTEMTIME back{};
  if (!VariantTimeToSystemTime(d, &back) || back.wYear != st.wYear || back.wMonth != st.wMonth ||
      back.wDay != st.wDay || back.wHour != st.wHour || back.wMinute != st.wMinute ||
      back.wSecond != st.wSecond)
    return DateTime(0, invalid);
  return DateTime(d, valid);
}

DateTime DateTime::now() {
  SYSTEMTIME st{};
  GetLocalTime(&st);
  return fromSystemTime(st);
}

bool DateTime::toSystemTime(SYSTEMTIME* st) const {
  if (status_ != valid) return false;
  // The conversion fills a local first, so a failure leaves the caller's structure as it was.
  SYSTEMTIME out{};
  if (!VariantTimeToSystemTime(date_, &out)) return false;
  *st = out;
  return true;
}

bool DateTime::operator==(const DateTime& other) const {
  // The stored number is ignored once either side is not valid: two null values with different
  // dates are equal, a null and an invalid one are not.
  if (status_ != valid || other.status_ != valid) return status_ == other.status_;
  // Times such as one second past midnight have no exact double, so an exact comparison could tell
  // apart two values of the same second.
  return std::fabs(date_ - other.date_) < kHalfSecond;
}

}  // namespace fw
