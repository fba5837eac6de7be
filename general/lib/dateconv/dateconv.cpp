// Day numbers, typed dates and weeks (see dateconv.h).
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "al_init.h"
#include "al_user.h"
#include "dateconv.h"
#include "dateconv_int.h"

namespace {

// Turns dates into day numbers and back, with 1 for 1 January of year 1, and bases typed input,
// masks and weeks on that scale. date_parse_input and date_parse_by_order fill fields that were
// not typed from today's date, then leave the conversion, and the refusal of impossible values, to
// date_to_day_number or dateconv_from_week. The week functions share g_offset and g_week_start,
// which have to change together. Among the text readers 0 stands for no date, and the two parsers
// use -1 for a wrong one.
constexpr int kBefore[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
};

// The first-weekday setting: the offset of weekdays given out and the code
// of the weekday weeks start on (1: Monday, the ISO rule).
int g_offset = 6;
int g_week_start = 1;
// Zero leaves today to the system clock; any other value replaces it in both date_today and
// date_today_utc.
int g_seam_today = 0;

// The remainder of a negative value is negative or zero in C++, hence the second step: -1 gives 6.
int mod7(int64_t v) { return static_cast<int>(((v % 7) + 7) % 7); }

int day_of_tm(const std::tm& t) {
  // al_getdate counts tm_mon from 1.
  return date_to_day_number(t.tm_year + 1900, t.tm_mon, t.tm_mday);
}

// A date as year, month and day, and today's.
struct Ymd {
  int year, month, day;
};
Ymd today_ymd() {
  Ymd t{};
  date_from_day_number(date_today(), &t.year, &t.month, &t.day);
  return t;
}

// The day number of 1 January of YEAR (1-9999).
int first_of_year(int year) { return static_cast<int>(date_days_before_year(year - 1)) + 1; }

// Reads up to COUNT digits at *P into *VALUE; false when fewer are there.
bool take_digits(const char** p, int count, int* value) {
  // Collected in a local, so a failure leaves both *P and *VALUE unchanged. A NUL counts as a
  // missing digit and stops the reading.
  int v = 0;
  for (int i = 0; i < count; ++i) {
    char c = (*p)[i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *p += count;
  *value = v;
  return true;
}

bool is_order_letter(char c) { return c == 'D' || c == 'M' || c == 'Y' || c == 'W'; }

// Week of day number N by the week-start setting, before the year ends
// are settled: the raw week (0..54), with YEAR and the end of its week 1.
struct RawWeek {
  int week, year, end_of_week1, day_of_year, k;
};
RawWeek raw_week(int n) {
  RawWeek r{};
  int y, m, d;
  date_from_day_number(n, &y, &m, &d);
  r.year = y;
  r.day_of_year = kBefore[date_is_leap(y)][m - 1] + d;
  r.end_of_week1 = date_week_one_end(y);
  // Shifts the day so that the last day of week 1 gets 13; k / 7 is then the week and k % 7 the
  // weekday, with Monday as 0. For 5 January 2026 week 1 ended on the 4th, so k = 5 + 13 - 4 = 14:
  // Monday of week 2.
  r.k = r.day_of_year + 13 - r.end_of_week1;
  r.week = r.k / 7;
  return r;
}

// Week 53 that belongs to the next year and week 0 that belongs to the
// previous one.
void settle_year_ends(int* week, int* year) {
  if (*week >= 53) {
    int e = date_week_one_end(*year);
    // 31 December on the same scale. A remainder below 3 means Monday to Wednesday, so most of
    // that week lies in the next year. 2024 has e = 7 and k = 366 + 13 - 7 = 372, remainder 1: its
    // week 53 becomes week 1 of 2025. For 2026 the remainder is 3 and week 53 stays.
    int k_dec31 = kBefore[date_is_leap(*year)][11] + 31 + 13 - e;
    if (mod7(k_dec31) < 3) {
      *week = 1;
      ++*year;
    }
  } else if (*week <= 0) {
    // 1 January 2027 has raw week 0, as week 1 ends on the 10th, and becomes week 53 of 2026.
    --*year;
    *week = *year >= 1 ? date_weeks_in_year(*year) : 0;
  }
}

}  // namespace

int date_is_leap(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 1 : 0;
}

int64_t date_days_before_year(int64_t n) {
  // A negative count is taken by its size; INT64_MIN has no positive counterpart and needs its own
  // case.
  if (n < 0) n = n == INT64_MIN ? INT64_MAX : -n;
  // Far beyond any calendar: keeps the arithmetic inside 64 bits.
  if (n > (int64_t{1} << 40)) n = int64_t{1} << 40;
  // N counts completed years: 1999 gives 729635 + 499 - 19 + 4 = 730119, so 1 January 2000 is day
  // 730120.
  return n * 365 + n / 4 - n / 100 + n / 400;
}

int date_days_in_month(int year, int month) {
  if (month < 1 || month > 12) return 0;
  int leap = date_is_leap(year);
  // Entry 12 is the length of the year, so December needs no special case. February 2024 is 60 -
  // 31 = 29.
  return kBefore[leap][month] - kBefore[leap][month - 1];
}

int date_to_day_number(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12) return -1;
  if (day < 1 || day > date_days_in_month(year, month)) return -1;
  return static_cast<int>(date_days_before_year(year - 1)) + kBefore[date_is_leap(year)][month - 1] +
         day;
}

int date_from_day_number(int n, int* year, int* month, int* day) {
  // Numbers outside the calendar still fill the outputs, with the day just before or after it, so
  // only the return value tells them apart.
  if (n <= 0) {
    *year = 0, *month = 12, *day = 31;
    return -1;
  }
  if (n > DATE_LAST_DAY) {
    *year = 10000, *month = 1, *day = 1;
    return -1;
  }
  // Leap days are ignored here, so the guess can be too late but never too early, and stepping
  // back is enough.
  int y = (n - 1) / 365 + 1;
  while (date_days_before_year(y - 1) >= n) --y;
  int doy = n - static_cast<int>(date_days_before_year(y - 1));  // 1-based
  // Day 60 of an ordinary year starts the search at month 1, passes 31 and 59, and stops at month
  // 3 with day 1.
  const int* before = kBefore[date_is_leap(y)];
  int m = doy / 31;  // never past the month that holds the day
  while (m < 12 && before[m] < doy) ++m;
  *year = y;
  *month = m;
  *day = doy - before[m - 1];
  return 0;
}

void date_seam_set_today(int day_number) { g_seam_today = day_number; }

int date_today() {
  if (g_seam_today) return g_seam_today;
  return day_of_tm(al_getdate());
}

int date_today_utc() {
  if (g_seam_today) return g_seam_today;
  return day_of_tm(al_getdate_utc());
}

// ---- field orders -----------------------------------------------------------------------

bool dateconv_parse_reference(const char* mask, char tag, int max_tail, DateconvReference* ref) {
  *ref = DateconvReference{};
  // True only says that the mask is a reference with this tag. A malformed one returns true as
  // well, with VALID false, so callers have to check both.
  if (mask[0] != '%' || mask[1] != tag) return false;
  const char* p = mask + 2;
  int n = 0;
  while (n < 3 && ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z'))) ref->key[n++] = *p++;
  ref->key[n] = '\0';
  if (*p >= '0' && *p <= '9') ref->digit = *p++ - '0';
  if (*p == ',') {
    ++p;
    n = 0;
    while (n < max_tail && *p) ref->tail[n++] = *p++;
    ref->tail[n] = '\0';
  }
  // Anything left over, such as a fourth letter, makes the reference invalid.
  ref->valid = *p == '\0';
  return true;
}

const char* date_order_from_mask(const char* mask, char* out, size_t out_size, int company) {
  if (!mask) return nullptr;
  DateconvReference ref;
  // A mask that is no reference is taken as the order itself and comes back as the caller's own
  // pointer, with OUT unused.
  if (!dateconv_parse_reference(mask, 'D', 1, &ref)) return mask;
  if (!ref.valid || !out || out_size == 0) return nullptr;
  char format[AL_FORMAT_FIELD_MAX], key[AL_FORMAT_FIELD_MAX];
  if (get_date_format(company, 0, ref.key[0] ? ref.key : nullptr, format, key) != 0) return nullptr;
  size_t length = std::strlen(format);
  if (length >= out_size) return nullptr;
  std::memcpy(out, format, length + 1);
  return out;
}

// The order of MASK when it is three order letters, else null.
static const char* usable_order(const char* mask, char* buffer, size_t size, int company) {
  const char* order = date_order_from_mask(mask, buffer, size, company);
  if (!order || std::strlen(order) != 3) return nullptr;
  for (int i = 0; i < 3; ++i)
    if (!is_order_letter(order[i])) return nullptr;
  return order;
}

// ---- typed dates ----------------------------------------------------------------------

int date_parse_input(const char* text, const char* mask) {
  if (!text) return 0;
  while (*text == ' ') ++text;
  // The relative form needs no mask and so comes before the order is looked up. A sign without
  // digits means today.
  if (*text == '+' || *text == '-') {
    bool minus = *text == '-';
    int64_t days = 0;
    for (const char* p = text + 1; *p >= '0' && *p <= '9'; ++p) {
      days = days * 10 + (*p - '0');
      if (days > DATE_LAST_DAY) return -1;  // no day of the calendar is that far
    }
    int64_t n = date_today() + (minus ? -days : days);
    return n >= 1 && n <= DATE_LAST_DAY ? static_cast<int>(n) : -1;
  }
  char buffer[AL_FORMAT_FIELD_MAX];
  const char* order = usable_order(mask, buffer, sizeof buffer, 0);
  // Without a usable order the answer is 0, not -1, even for text that is no number.
  if (*text == '\0' || std::strcmp(text, "0") == 0 || !order) return 0;
  size_t length = 0;
  for (const char* p = text; *p; ++p, ++length)
    if (*p < '0' || *p > '9') return -1;
  bool weeks = std::strchr(order, 'W') != nullptr;
  // Which fields the length types, and the digits of the year.
  bool day = false, month = false, week = false, year = false;
  int year_digits = 2;
  // The length alone decides which fields were typed. A weekday takes one digit, so in week orders
  // the odd lengths include it: five digits are week, two-digit year and weekday.
  if (weeks) {
    switch (length) {
      case 1: day = true; break;
      case 2: week = true; break;
      case 3: week = day = true; break;
      case 4: week = year = true; break;
      case 5: week = year = day = true; break;
      case 6: week = year = true, year_digits = 4; break;
      case 7: week = year = day = true, year_digits = 4; break;
      default: return -1;
    }
  } else {
    // Under DMY, 0503 is 5 March of the current year; the year letter is then passed over without
    // reading.
    switch (length) {
      case 2: day = true; break;
      case 4: day = month = true; break;
      case 6: day = month = year = true; break;
      case 8: day = month = year = true, year_digits = 4; break;
      default: return -1;
    }
  }
  int today = date_today();
  Ymd t = today_ymd();
  int d = t.day, m = t.month, y = t.year, w = 0;
  // In week orders D is a weekday and Y the year the week belongs to, which around New Year can
  // differ from the calendar year.
  if (weeks) date_week_of_day(today, &d, nullptr, &w, &y);
  const char* p = text;
  for (int i = 0; i < 3; ++i) {
    int v = 0;
    switch (order[i]) {
      case 'D':
        if (!day) break;
        take_digits(&p, weeks ? 1 : 2, &v);
        d = v;
        break;
      case 'M':
        if (!month) break;
        take_digits(&p, 2, &v);
        m = v;
        break;
      case 'W':
        if (!week) break;
        take_digits(&p, 2, &v);
        w = v;
        break;
      case 'Y':
        if (!year) break;
        take_digits(&p, year_digits, &v);
        // A typed 49 means 2049 and 50 means 1950.
        y = year_digits == 2 ? (v < 50 ? 2000 + v : 1900 + v) : v;
        break;
    }
  }
  if (*p) return -1;  // an order that types a field twice leaves digits over
  if (!weeks) return date_to_day_number(y, m, d);
  // The week is not compared with the number of weeks in the year, so a high one runs on into the
  // next year. A day past the calendar is refused here, while date_from_week cuts it to the last
  // day.
  int64_t n = dateconv_from_week(w, y, d);
  return n >= 1 && n <= DATE_LAST_DAY ? static_cast<int>(n) : -1;
}

int date_format_by_mask(const char* mask, int n, char* out, size_t out_size, int width,
                        int company) {
  if (!out || out_size == 0) return 0;
  out[0] = '\0';
  char buffer[AL_FORMAT_FIELD_MAX];
  const char* order = mask ? usable_order(mask, buffer, sizeof buffer, company) : nullptr;
  int y, m, d;
  if (!order || date_from_day_number(n, &y, &m, &d) != 0) return 0;
  bool weeks = std::strchr(order, 'W') != nullptr;
  int weekday = 0, week = 0, week_year = y;
  if (weeks) date_week_of_day(n, &weekday, nullptr, &week, &week_year);
  // Four year digits need 7 characters in a week order and 8 in a date order; a narrower field
  // gets two.
  bool four = width > (weeks ? 6 : 7);
  char text[16];
  int at = 0;
  for (int i = 0; i < 3; ++i) {
    switch (order[i]) {
      case 'D':
        at += weeks ? std::snprintf(text + at, 3, "%1d", weekday)
                    : std::snprintf(text + at, 3, "%02d", d);
        break;
      case 'M': at += std::snprintf(text + at, 3, "%02d", m); break;
      case 'W': at += std::snprintf(text + at, 3, "%02d", week); break;
      case 'Y': {
        int year = weeks ? week_year : y;
        at += four ? std::snprintf(text + at, 5, "%04d", year)
                   : std::snprintf(text + at, 3, "%02d", year % 100);
        break;
      }
    }
  }
  // AT does not count the NUL, so equality is already too long. Text that does not fit leaves OUT
  // empty rather than cut short.
  if (static_cast<size_t>(at) >= out_size) return 0;
  std::memcpy(out, text, static_cast<size_t>(at) + 1);
  return at;
}

int date_parse_by_order(const char* digits, const char* picture) {
  if (!digits || !*digits || std::strcmp(digits, "0") == 0) return 0;
  if (!picture) return -1;
  size_t length = std::strlen(digits);
  for (size_t i = 0; i < length; ++i)
    if (digits[i] < '0' || digits[i] > '9') return -1;
  Ymd t = today_ymd();
  int y = t.year, m = t.month, d = t.day;
  const char* p = digits;
  size_t left = length;
  for (const char* q = picture; q[0] && q[1]; q += 2) {
    if (q[0] != q[1]) return -1;
    // The tests run from left to right and stop at a NUL, so q[3] is not read beyond the end of
    // the picture.
    bool four = q[0] == 'Y' && q[2] == 'Y' && q[3] == 'Y';
    // Fields without digits keep today's value: 05 under DDMMYY is the 5th of this month. The loop
    // still goes on to check the remaining letter pairs.
    if (left == 0) {
      if (four) q += 2;
      continue;
    }
    // A field takes the digits that are there, at most its pair (two
    // pairs for a four-letter year).
    int want = four && length != 6 ? 4 : 2;
    int take = static_cast<int>(left < static_cast<size_t>(want) ? left : want);
    int v = 0;
    take_digits(&p, take, &v);
    left -= static_cast<size_t>(take);
    switch (q[0]) {
      case 'D': d = v; break;
      case 'M': m = v; break;
      // With six digits the year is 19xx even under a four-letter year: 010299 under DDMMYYYY is 1
      // February 1999. At other lengths the number is the year as it stands.
      case 'Y': y = want == 4 ? v : (length == 6 ? 1900 + v : v); break;
      default: return -1;
    }
    if (four) q += 2;
  }
  return date_to_day_number(y, m, d);
}

int date_format_day_number(int n, char* out, size_t out_size) {
  if (!out || out_size < 7) {
    if (out && out_size) out[0] = '\0';
    return 0;
  }
  int y, m, d;
  // Six blanks also return 6, so the length does not show whether the day was valid.
  if (date_from_day_number(n, &y, &m, &d) != 0) {
    std::memcpy(out, "      ", 7);
    return 6;
  }
  std::snprintf(out, out_size, "%02d%02d%02d", d, m, y % 100);
  return 6;
}

// ---- weeks -------------------------------------------------------------------------------

int date_week_one_end(int year) {
  if (year <= 0 || year > 9999) return -1;
  // Day 1 is a Monday, so this is the date of the first Sunday in January. If fewer than four days
  // lie up to it, week 1 is the week after, and results run from 4 to 10. 2026 starts on a
  // Thursday and gives 7 - 3 = 4; 2027 starts on a Friday and gives 3, hence 10.
  int end = 7 - mod7(first_of_year(year) - 1);
  return end < 4 ? end + 7 : end;
}

int date_weeks_in_year(int year) {
  int e = date_week_one_end(year);
  if (e < 0) return 52;
  // The days after week 1; a remainder of more than three makes one more week. 2026 has 365 - 4 =
  // 361 = 51 * 7 + 4, so 51 + 1 + 1 = 53 weeks.
  int v = date_is_leap(year) - e + 365;
  return v / 7 + 1 + (v % 7 > 3 ? 1 : 0);
}

int date_week_of_day(int n, int* weekday, int* day_of_year, int* week, int* week_year) {
  if (n < 1 || n > DATE_LAST_DAY) return -1;
  RawWeek r = raw_week(n);
  // With the default offset 6, Monday has k % 7 = 0 and becomes mod7(-6) + 1 = 2, and Sunday
  // becomes 1.
  if (weekday) *weekday = mod7(r.k - g_offset) + 1;
  if (day_of_year) *day_of_year = r.day_of_year;
  int w = r.week, y = r.year;
  if (g_week_start != 1) {
    int km = mod7(r.k);
    // H leads to a Monday, so the division below is exact: back to this week's for weekdays before
    // the week start, otherwise on to the next one. With weeks starting on Sunday (7), a Sunday
    // has km = 6 and h = 1 and counts into the following week, while a Saturday has h = -5.
    int h = 7 - km - (km + 1 < g_week_start ? 7 : 0);
    w = (r.k + h) / 7;
    if (week_year) {
      // The week belongs to the year of the day it ends on.
      int later = n + h <= DATE_LAST_DAY ? n + h : DATE_LAST_DAY;
      RawWeek l = raw_week(later);
      w = (l.day_of_year - l.end_of_week1 + 13) / 7;
      y = l.year;
    }
  }
  settle_year_ends(&w, &y);
  if (week) *week = w;
  if (week_year) *week_year = y;
  return 0;
}

int64_t dateconv_from_week(int week, int year, int weekday) {
  if (week <= 0 || year <= 0 || year > 9999 || weekday < 1 || weekday > 7) return -1;
  // Reverses the numbering of date_week_of_day: C is 1 for Monday to 7 for Sunday.
  int c = mod7(weekday - 1 + g_offset) + 1;
  // Days from the week start on lie in the Monday-based week before the one that carries their
  // number.
  int shift = g_week_start != 1 && c >= g_week_start ? 1 : 0;
  // With weeks starting on Sunday and offset 6, week 2 of 2026 and weekday 1 give c = 7 and shift
  // = 1, so 7 + 4 + 7 - 14 = 4: Sunday, 4 January.
  return (int64_t{week} - shift) * 7 + date_week_one_end(year) + c +
         date_days_before_year(year - 1) - 14;
}

int date_from_week(int week, int year, int weekday) {
  int64_t n = dateconv_from_week(week, year, weekday);
  if (n < 0) return -1;
  return n > DATE_LAST_DAY ? DATE_LAST_DAY : static_cast<int>(n);
}

int date_format_week(int year, int week, int weekday, char* out, size_t out_size) {
  // An impossible week arrives as -1 and is written as six blanks.
  return date_format_day_number(date_from_week(week, year, weekday), out, out_size);
}

int date_week_from_input(char* out, size_t out_size, const char* input, int* weekday,
                         int* day_of_year, int* week) {
  *weekday = *day_of_year = *week = 0;
  if (out && out_size) out[0] = '\0';
  if (!input) return 0;
  // Three numbers of up to two characters each, read as "%2d" reads them.
  int v[3] = {};
  const char* p = input;
  for (int i = 0; i < 3; ++i) {
    while (*p == ' ') ++p;
    // Numbers may run together or be parted by blanks; any other separator ends the reading with
    // 0.
    if (*p < '0' || *p > '9') return 0;
    v[i] = *p++ - '0';
    if (*p >= '0' && *p <= '9') v[i] = v[i] * 10 + (*p++ - '0');
  }
  // The century changes at 80 here, not at 50 as in date_parse_input.
  int d = v[0], m = v[1], y = v[2] < 80 ? 2000 + v[2] : 1900 + v[2];
  int n = date_to_day_number(y, m, d);
  if (n < 0) return 0;
  // Tested before the results are stored, so a short buffer leaves all three numbers at 0.
  if (!out || out_size < 7) return 0;
  int e = date_week_one_end(y);
  // Writes the last day of week 1 as day, month and year, 040126 for 2026. The week stored below
  // stays raw: 1 January 2027 gives 0, not week 53 of 2026.
  std::snprintf(out, out_size, "%02d01%02d", e, y % 100);
  *day_of_year = n - first_of_year(y) + 1;
  *week = (*day_of_year - e + 13) / 7;
  *weekday = mod7(*day_of_year + 13 - e - g_offset) + 1;
  return *weekday;
}

void date_set_first_weekday(int offset) {
  if (offset < 0 || offset > 6) return;
  // Makes weekday 1 the day on which weeks start: offset 6 numbers Sunday 1 and sets the week
  // start to 7.
  g_offset = offset;
  g_week_start = offset + 1 > 7 ? offset + 1 - 7 : offset + 1;
}

void dateconv_reset_first_weekday() {
  // Here weekday 1 is Sunday although weeks start on Monday, a pair that date_set_first_weekday
  // cannot produce.
  g_offset = 6;
  g_week_start = 1;
}
