// Local and universal time of day numbers (see dateconv.h).
#include <ctime>

#include "al_tz.h"
#include "dateconv.h"

namespace {

constexpr int64_t kDay = 86400;
// Seconds of 1 January 10000 since 1970.
constexpr int64_t kEnd = (int64_t{DATE_LAST_DAY} + 1 - DATE_DAY_1970) * kDay;

// Second 86400 is refused; it is second 0 of the next day.
bool day_seconds(int day, int seconds) {
  return day >= 1 && day <= DATE_LAST_DAY && seconds >= 0 && seconds < kDay;
}

}  // namespace

// Breaks the local day and seconds into calendar fields, lets al_mktime apply the zone and splits
// the result into days and seconds again. On a result of 1 the outputs stay untouched.
int date_local_to_utc(int local_day, int local_seconds, int* utc_day, int* utc_seconds) {
  if (!day_seconds(local_day, local_seconds)) return 1;
  int y, m, d;
  date_from_day_number(local_day, &y, &m, &d);
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = m - 1;
  t.tm_mday = d;
  t.tm_hour = local_seconds / 3600;
  t.tm_min = local_seconds / 60 % 60;
  t.tm_sec = local_seconds % 60;
  t.tm_isdst = -1;  // the zone decides
  int64_t s = al_mktime(&t);
  // A valid local time can still leave the range once converted: one hour east of Greenwich, 0:30
  // on 1 January 1970 falls in 1969.
  if (s < 0 || s >= kEnd) return 1;
  *utc_day = static_cast<int>(DATE_DAY_1970 + s / kDay);
  *utc_seconds = static_cast<int>(s % kDay);
  return 0;
}

int date_utc_to_local(int utc_day, int utc_seconds, int* local_day, int* local_seconds) {
  if (!day_seconds(utc_day, utc_seconds)) return 1;
  // Widened before the multiplication, since the seconds of later days exceed 32 bits.
  int64_t s = (int64_t{utc_day} - DATE_DAY_1970) * kDay + utc_seconds;
  std::tm t{};
  if (s < 0 || !al_localtime(s, &t)) return 1;
  int n = date_to_day_number(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  // Near the end of 9999 the local date can pass the calendar although the universal day does not.
  if (n < 0) return 1;
  *local_day = n;
  *local_seconds = t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec;
  return 0;
}

int utc_seconds_from_fields(int month, int year, int day, int hour, int minute, int second,
                            int64_t* out) {
  // The day is checked against 31 whatever the month, so 31 April passes and comes out as 1 May.
  if (year < 1970 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 ||
      hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
    return -1;
  // A day past the month's end runs on into the next month, as the C
  // library's conversion does.
  int64_t days = int64_t{date_to_day_number(year, month, 1)} - 1 + day - DATE_DAY_1970;
  *out = days * kDay + hour * 3600 + minute * 60 + second;
  return 0;
}

int utc_fields_from_seconds(int64_t t, int* year, int* month, int* day, int* hour, int* minute,
                            int* second) {
  if (t < 0 || t >= kEnd) return -1;
  // The check above keeps this at or below DATE_LAST_DAY, so the narrowing loses nothing.
  int n = static_cast<int>(DATE_DAY_1970 + t / kDay);
  date_from_day_number(n, year, month, day);
  int s = static_cast<int>(t % kDay);
  *hour = s / 3600;
  *minute = s / 60 % 60;
  *second = s % 60;
  return 0;
}
