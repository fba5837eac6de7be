// The zone code: TZif images, POSIX TZ rules, and local time from them, in
// 64-bit seconds with the proleptic Gregorian calendar.
#include <climits>
#include <cstring>
#include <initializer_list>

#include "al_tz.h"

namespace {

// Turns instants into local time and back from a TzState, which holds the contents of a TZif image
// or a single POSIX TZ rule. tz_parse_tzif or tz_parse_rule must have filled the state
// successfully before tz_state_localtime or tz_state_mktime reads it. Both directions get the
// offset in force from info_at, which takes it from the transition table or, when that does not
// decide, from the rule. The calendar helpers count whole days since 1970 and round downwards, so
// times before 1970 take the same path as later ones.
constexpr int64_t kDay = 86400;

// Division rounded towards minus infinity, for a positive B: -1 / 86400 gives -1, where plain
// division gives 0. Without it every time before 1970 would land on the wrong day.
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days since 1970-01-01 of a civil date (month 1-12).
int64_t days_from_civil(int64_t y, int m, int d) {
  // The year is counted from March, so the leap day is its last day and the month lengths before
  // it never shift. 1970-01-01 becomes year 1969, day 306, in era 4, and the sum 584388 + 135080 -
  // 719468 is 0.
  y -= m <= 2;
  int64_t era = floor_div(y, 400);
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The inverse of days_from_civil: the day is split into 400-year eras of 146097 days, then into
// the year and day of a calendar that starts in March. Months 10 and 11 of that calendar are
// January and February, which belong to the next civil year.
void civil_from_days(int64_t z, int64_t* y, int* m, int* d) {
  z += 719468;
  int64_t era = floor_div(z, 146097);
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = yoe + era * 400 + (*m <= 2);
}

bool is_leap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// M must be 1 to 12, as it indexes the table unchecked.
int month_length(int64_t y, int m) {
  static constexpr int kLen[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return kLen[m - 1] + (m == 2 && is_leap(y));
}

// LOCAL seconds (UTC plus the offset) broken down.
bool break_down(int64_t local, std::tm* out) {
  int64_t days = floor_div(local, kDay);
  int64_t secs = local - days * kDay;
  int64_t y;
  int m, d;
  civil_from_days(days, &y, &m, &d);
  // tm_year is an int, so a year it cannot hold is refused before OUT is touched.
  if (y - 1900 > INT_MAX || y - 1900 < INT_MIN) return false;
  std::memset(out, 0, sizeof *out);
  out->tm_year = static_cast<int>(y - 1900);
  out->tm_mon = m - 1;
  out->tm_mday = d;
  out->tm_hour = static_cast<int>(secs / 3600);
  out->tm_min = static_cast<int>(secs / 60 % 60);
  out->tm_sec = static_cast<int>(secs % 60);
  // Day 0 was a Thursday, hence the 4; the floor keeps the result in 0 to 6 for days before 1970
  // too.
  out->tm_wday = static_cast<int>(floor_div(days + 4, 7) * -7 + days + 4);
  out->tm_yday = static_cast<int>(days - days_from_civil(y, 1, 1));
  return true;
}

// Each byte is widened to unsigned first, since shifting a promoted int by 24 could run into its
// sign bit.
uint32_t be32(const unsigned char* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}
int64_t be64(const unsigned char* p) {
  return static_cast<int64_t>((static_cast<uint64_t>(be32(p)) << 32) | be32(p + 4));
}

// ---- POSIX rules ------------------------------------------------------------------------

// NAME: three or more letters, or "<...>" with letters, digits, "+" and "-".
const char* parse_name(const char* p, char* out, size_t size) {
  // N counts the whole name even when OUT is full, so a long name is cut to fit but still parsed
  // to its end.
  size_t n = 0;
  if (*p == '<') {
    ++p;
    while (*p && *p != '>') {
      char c = *p;
      bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                c == '+' || c == '-';
      if (!ok) return nullptr;
      if (n + 1 < size) out[n] = c;
      ++n, ++p;
    }
    if (*p != '>') return nullptr;
    ++p;
  } else {
    while ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')) {
      if (n + 1 < size) out[n] = *p;
      ++n, ++p;
    }
  }
  if (n < 3) return nullptr;
  out[n < size ? n : size - 1] = '\0';
  return p;
}

// Reads digits into OUT and returns the place after them, or null when there is no digit or the
// value is outside LOW to HIGH. Checking HIGH after each digit also keeps a long run of digits
// from overflowing.
const char* parse_number(const char* p, int low, int high, int* out) {
  if (*p < '0' || *p > '9') return nullptr;
  int v = 0;
  while (*p >= '0' && *p <= '9') {
    v = v * 10 + (*p++ - '0');
    if (v > high) return nullptr;
  }
  if (v < low) return nullptr;
  *out = v;
  return p;
}

// [+-]hh[:mm[:ss]] as seconds, hours up to MAX_HOURS.
const char* parse_hms(const char* p, int max_hours, int32_t* out) {
  int sign = 1;
  // The sign covers the whole value, so "-1:30" is -5400 and not -3600 plus 1800.
  if (*p == '+' || *p == '-') sign = *p++ == '-' ? -1 : 1;
  int h = 0, m = 0, s = 0;
  if (!(p = parse_number(p, 0, max_hours, &h))) return nullptr;
  if (*p == ':') {
    if (!(p = parse_number(p + 1, 0, 59, &m))) return nullptr;
    if (*p == ':' && !(p = parse_number(p + 1, 0, 59, &s))) return nullptr;
  }
  *out = sign * (h * 3600 + m * 60 + s);
  return p;
}

// Accepts the three POSIX forms: Jn (1 to 365, leap day not counted), Mm.w.d, and plain n (0 to
// 365, leap day counted). The change happens at 02:00 unless "/time" follows; that time may be
// negative or run to 167 hours, so it can fall on another day than the date.
const char* parse_date(const char* p, TzRuleDate* date) {
  date->time = 2 * 3600;
  if (*p == 'J') {
    date->kind = 'J';
    p = parse_number(p + 1, 1, 365, &date->day);
  } else if (*p == 'M') {
    date->kind = 'M';
    if (!(p = parse_number(p + 1, 1, 12, &date->month)) || *p != '.') return nullptr;
    if (!(p = parse_number(p + 1, 1, 5, &date->week)) || *p != '.') return nullptr;
    p = parse_number(p + 1, 0, 6, &date->day);
  } else {
    date->kind = 'D';
    p = parse_number(p, 0, 365, &date->day);
  }
  if (p && *p == '/') p = parse_hms(p + 1, 167, &date->time);
  return p;
}

// Parses a whole TZ text; anything left over after the second date makes it fail. DATES_FROM may
// be null and matters only when the text names a summer time without dates. On failure RULE is
// left partly filled.
bool parse_rule_text(const char* text, TzRule* rule, const TzRule* dates_from) {
  std::memset(rule, 0, sizeof *rule);
  const char* p = parse_name(text, rule->std_name, sizeof rule->std_name);
  int32_t offset = 0;
  if (!p || !(p = parse_hms(p, 24, &offset))) return false;
  // POSIX writes offsets as positive west of Greenwich, the reverse of what is stored: "EST5EDT"
  // gives a std_utoff of -18000 and a dst_utoff of -14400.
  rule->std_utoff = -offset;
  if (!*p) return true;
  if (!(p = parse_name(p, rule->dst_name, sizeof rule->dst_name))) return false;
  rule->has_dst = true;
  rule->dst_utoff = rule->std_utoff + 3600;
  if (*p && *p != ',') {
    if (!(p = parse_hms(p, 24, &offset))) return false;
    rule->dst_utoff = -offset;
  }
  if (!*p) {
    // Without dates the change days come from DATES_FROM, or else from the first Sunday of April
    // and the last Sunday of October.
    if (dates_from && dates_from->has_dst) {
      rule->start = dates_from->start;
      rule->end = dates_from->end;
    } else {
      parse_date("M4.1.0", &rule->start);
      parse_date("M10.5.0", &rule->end);
    }
    return true;
  }
  if (*p != ',' || !(p = parse_date(p + 1, &rule->start))) return false;
  if (*p != ',' || !(p = parse_date(p + 1, &rule->end))) return false;
  return *p == '\0';
}

// The day (since 1970) a rule date falls on in year Y.
int64_t rule_day(const TzRuleDate& d, int64_t y) {
  int64_t jan1 = days_from_civil(y, 1, 1);
  switch (d.kind) {
    case 'J':
      // Jn never counts 29 February, so from day 60 on a leap year needs one day more: J60 is 1
      // March in every year.
      return jan1 + d.day - 1 + (is_leap(y) && d.day >= 60 ? 1 : 0);
    case 'D':
      return jan1 + d.day;
    default: {
      int64_t first = days_from_civil(y, d.month, 1);
      int wday = static_cast<int>(first + 4 - floor_div(first + 4, 7) * 7);
      // The first such weekday of the month, moved on by whole weeks. Week 5 means the last one,
      // so a day past the month's end goes back a week: for M10.5.0 in 2024 this gives 3 November,
      // which becomes 27 October.
      int64_t day = first + ((d.day - wday + 7) % 7) + (d.week - 1) * 7;
      while (day >= first + month_length(y, d.month)) day -= 7;
      return day;
    }
  }
}

// Offset and kind of time of T under RULE.
void rule_info(const TzRule& rule, int64_t t, int32_t* utoff, bool* isdst) {
  *isdst = false;
  *utoff = rule.std_utoff;
  if (!rule.has_dst) return;
  int64_t y;
  int m, d;
  civil_from_days(floor_div(t, kDay), &y, &m, &d);  // the year of T in UTC
  // Each change time is on the clock in use just before it, so the start is taken with the
  // standard offset and the end with the summer offset. For "EST5EDT" both changes at 02:00 local
  // become 07:00 and 06:00 UTC.
  int64_t start = rule_day(rule.start, y) * kDay + rule.start.time - rule.std_utoff;
  int64_t end = rule_day(rule.end, y) * kDay + rule.end.time - rule.dst_utoff;
  // A start later than the end means that summer time runs across the new year, as in the southern
  // hemisphere. The start itself is summer time, the end no longer is.
  bool dst = start > end ? (t < end || t >= start) : (t >= start && t < end);
  if (dst) {
    *isdst = true;
    *utoff = rule.dst_utoff;
  }
}

// Cuts an abbreviation to 16 characters and turns characters outside the allowed set into "_". The
// one longer text let through is the placeholder that zic writes for an unset zone.
void copy_abbr(const char* text, char* out, size_t size) {
  static const char kAllowed[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 :+-._";
  static const char kUnset[] = "Local time zone must be set--see zic manual page";
  size_t limit = std::strcmp(text, kUnset) == 0 ? size - 1 : 16;
  size_t n = 0;
  for (; text[n] && n < limit && n + 1 < size; ++n)
    out[n] = std::strchr(kAllowed, text[n]) ? text[n] : '_';
  out[n] = '\0';
}

// The type in force at T, or -1 when the rule decides.
int type_at(const TzState* s, int64_t t) {
  // With no transitions the state comes from a bare rule or a fixed zone; type 0 also covers the
  // time before the first transition.
  if (s->timecnt == 0) return s->has_rule ? -1 : 0;
  if (t < s->ats[0]) return 0;
  if (t >= s->ats[s->timecnt - 1] && s->has_rule) return -1;
  int lo = 0, hi = s->timecnt;  // the last transition at or before T
  // ats[lo] <= t holds throughout, and ats[hi] > t whenever hi is a real index, so lo ends on the
  // transition wanted. This relies on the strictly rising order that tz_parse_tzif enforces.
  while (hi - lo > 1) {
    int mid = (lo + hi) / 2;
    if (s->ats[mid] <= t)
      lo = mid;
    else
      hi = mid;
  }
  return s->types[lo];
}

void info_at(const TzState* s, int64_t t, TzInfo* info) {
  int type = type_at(s, t);
  if (type < 0) {
    rule_info(s->rule, t, &info->utoff, &info->isdst);
    copy_abbr(info->isdst ? s->rule.dst_name : s->rule.std_name, info->abbr, sizeof info->abbr);
    return;
  }
  const TzType& tt = s->ttis[type];
  info->utoff = tt.utoff;
  info->isdst = tt.isdst;
  copy_abbr(s->chars + tt.abbr, info->abbr, sizeof info->abbr);
}

// The leap-second correction in force at T and how many inserted seconds
// T is into (1 at the inserted second itself, so that it reads :60).
void leap_at(const TzState* s, int64_t t, int64_t* corr, int* hit) {
  *corr = 0;
  *hit = 0;
  // Searches back from the last entry. When T is before all of them, or there are none, the
  // correction stays 0.
  int i = s->leapcnt;
  do {
    if (i-- == 0) return;
  } while (t < s->leap_at[i]);
  *corr = s->leap_corr[i];
  // Only a correction that grows marks an inserted second; a removed one has no second to show.
  // The loop below counts insertions that follow one another directly, so the second of two reads
  // :61.
  if (t == s->leap_at[i] && s->leap_corr[i] > (i == 0 ? 0 : s->leap_corr[i - 1])) {
    *hit = 1;
    while (i > 0 && s->leap_at[i] == s->leap_at[i - 1] + 1 &&
           s->leap_corr[i] == s->leap_corr[i - 1] + 1) {
      ++*hit;
      --i;
    }
  }
}

// T, a time that counts no leap seconds, in the time scale of the zone
// file: with the leap seconds inserted up to it.
int64_t counted(const TzState* s, int64_t t) {
  if (s->leapcnt == 0) return t;
  int64_t corr = 0;
  int hit = 0;
  // The correction depends on the corrected time itself, so it is looked up again until it no
  // longer changes, with four rounds as the bound.
  for (int round = 0; round < 4; ++round) {
    int64_t next = 0;
    leap_at(s, t + corr, &next, &hit);
    if (next == corr) break;
    corr = next;
  }
  return t + corr;
}

}  // namespace

// Plain UTC without leap seconds; tm_isdst is 0.
bool tz_break_down_utc(int64_t t, std::tm* out) { return break_down(t, out); }

// ---- TZif images ------------------------------------------------------------------------

bool tz_parse_tzif(const unsigned char* data, size_t size, TzState* s) {
  // Cleared before the first check, so a refused image leaves no data of an earlier zone behind. A
  // later failure can still leave S partly filled, and it must not be used then.
  std::memset(s, 0, sizeof *s);
  if (!data || size < 44 || size > kTzMaxFileSize || std::memcmp(data, "TZif", 4) != 0)
    return false;
  char version = static_cast<char>(data[4]);
  if (version != 0 && (version < '2' || version > '4')) return false;
  const unsigned char* p = data;
  const unsigned char* end = data + size;
  int time_size = 4;
  for (int pass = 0;; ++pass) {
    if (end - p < 44 || std::memcmp(p, "TZif", 4) != 0) return false;
    uint64_t isut = be32(p + 20), isstd = be32(p + 24), leaps = be32(p + 28), times = be32(p + 32),
             types = be32(p + 36), chars = be32(p + 40);
    // The size of the data block after the header. The counts are 32-bit values widened to 64, so
    // the sum cannot wrap. With 8-byte times, 2 transitions, 2 types and 8 characters it is 16 + 2
    // + 12 + 8 = 38 bytes.
    uint64_t block =
        times * time_size + times + types * 6 + chars + leaps * (time_size + 4) + isstd + isut;
    p += 44;
    if (block > static_cast<uint64_t>(end - p)) return false;  // counts beyond the file
    if (pass == 0 && version != 0) {  // the 32-bit block is skipped for the 64-bit one
      p += block;
      time_size = 8;
      continue;
    }
    // The counts are checked against the fixed arrays of TzState before anything is copied into
    // them. At least one type must exist, because type_at falls back on type 0.
    if (times > kTzMaxTimes || types < 1 || types > kTzMaxTypes || chars > kTzMaxChars ||
        chars < 1 || leaps > kTzMaxLeaps || (isstd && isstd != types) || (isut && isut != types))
      return false;
    s->timecnt = static_cast<int>(times);
    s->typecnt = static_cast<int>(types);
    s->charcnt = static_cast<int>(chars);
    s->leapcnt = static_cast<int>(leaps);
    for (uint64_t i = 0; i < times; ++i, p += time_size) {
      s->ats[i] = time_size == 8 ? be64(p) : static_cast<int32_t>(be32(p));
      if (i > 0 && s->ats[i] <= s->ats[i - 1]) return false;  // out of order
    }
    for (uint64_t i = 0; i < times; ++i, ++p) {
      if (*p >= types) return false;  // past the type table
      s->types[i] = *p;
    }
    for (uint64_t i = 0; i < types; ++i, p += 6) {
      int32_t utoff = static_cast<int32_t>(be32(p));
      // The abbreviation index must lie inside the character block; with the closing zero checked
      // below, every name read from that index ends within the block.
      if (utoff == INT32_MIN || p[4] > 1 || p[5] >= chars) return false;
      s->ttis[i] = TzType{utoff, p[4] == 1, p[5]};
    }
    std::memcpy(s->chars, p, chars);
    if (s->chars[chars - 1] != '\0') return false;  // each abbreviation ends in the block
    p += chars;
    for (uint64_t i = 0; i < leaps; ++i, p += time_size + 4) {
      s->leap_at[i] = time_size == 8 ? be64(p) : static_cast<int32_t>(be32(p));
      s->leap_corr[i] = static_cast<int32_t>(be32(p + time_size));
      if (i > 0 && s->leap_at[i] <= s->leap_at[i - 1]) return false;  // out of order
    }
    // The standard/wall and UT/local indicators are flags.
    for (uint64_t i = 0; i < isstd + isut; ++i, ++p)
      if (*p > 1) return false;
    break;
  }
  if (version != 0) {
    // The footer: "\n", a rule (maybe empty), "\n".
    if (p >= end || *p != '\n') return false;
    const unsigned char* close = static_cast<const unsigned char*>(
        std::memchr(p + 1, '\n', static_cast<size_t>(end - p - 1)));
    if (!close) return false;
    size_t n = static_cast<size_t>(close - p - 1);
    if (n > 0) {
      char text[256];
      if (n >= sizeof text) return false;
      std::memcpy(text, p + 1, n);
      text[n] = '\0';
      // A zero byte inside the footer would end the text early and hide what follows it, so it is
      // refused.
      if (std::memchr(text, '\0', n) || !parse_rule_text(text, &s->rule, nullptr)) return false;
      s->has_rule = true;
    }
  }
  return true;
}

// Fills S with a rule alone: no transitions, so type_at leaves every instant to the rule.
// DEFAULT_RULE_STATE may be null; it must be another object than S, which is cleared first.
bool tz_parse_rule(const char* text, TzState* s, const TzState* default_rule_state) {
  std::memset(s, 0, sizeof *s);
  if (!text) return false;
  const TzRule* dates =
      default_rule_state && default_rule_state->has_rule ? &default_rule_state->rule : nullptr;
  if (!parse_rule_text(text, &s->rule, dates)) return false;
  s->has_rule = true;
  s->typecnt = 0;
  return true;
}

bool tz_state_localtime(const TzState* s, int64_t t, std::tm* out, TzInfo* info) {
  TzInfo local{};
  info_at(s, t, &local);
  // Times this close to the ends of the 64-bit range are refused, with OUT and INFO left as they
  // were.
  if (t > INT64_MAX - 200000 || t < INT64_MIN + 200000) return false;
  // Zone files with leap seconds count them in T: the correction comes
  // off, and an inserted second shows as second 60.
  int64_t corr = 0;
  int hit = 0;
  leap_at(s, t, &corr, &hit);
  int64_t shown = 0;
  if (__builtin_add_overflow(t, local.utoff - corr, &shown) || !break_down(shown, out))
    return false;
  // At an inserted second the correction already includes it, so SHOWN falls on :59 and the hit
  // makes it :60.
  out->tm_sec += hit;
  out->tm_isdst = local.isdst ? 1 : 0;
  if (info) *info = local;
  return true;
}

// Finds the instant whose local time is TM, tries the offsets in force nearby and rewrites TM in
// normal form. Fields may be out of range: month -1 is December of the year before. Returns -1 on
// failure with TM unchanged, which is also the value of the second before 1970.
int64_t tz_state_mktime(const TzState* s, std::tm* tm) {
  // The local seconds of the fields, normalised through the day count.
  int64_t mon = tm->tm_mon;
  int64_t year = static_cast<int64_t>(tm->tm_year) + 1900 + floor_div(mon, 12);
  mon -= floor_div(mon, 12) * 12;
  if (year > 100000000 || year < -100000000) return -1;
  int64_t local = (days_from_civil(year, static_cast<int>(mon) + 1, 1) + tm->tm_mday - 1) * kDay +
                  static_cast<int64_t>(tm->tm_hour) * 3600 + static_cast<int64_t>(tm->tm_min) * 60 +
                  tm->tm_sec;
  // The offsets in force around that instant; each that reproduces itself
  // is a time whose local time is LOCAL.
  int32_t offsets[3];
  int n = 0;
  // Two days to each side reach past any usual offset, so a change close to LOCAL shows up as a
  // second offset.
  for (int64_t probe : {local - 2 * kDay, local, local + 2 * kDay}) {
    TzInfo info{};
    info_at(s, counted(s, probe), &info);
    bool seen = false;
    for (int i = 0; i < n; ++i) seen |= offsets[i] == info.utoff;
    if (!seen) offsets[n++] = info.utoff;
  }
  int64_t found = 0;
  bool have = false, have_isdst = false;
  for (int i = 0; i < n; ++i) {
    int64_t t = local - offsets[i];
    TzInfo info{};
    info_at(s, counted(s, t), &info);
    if (info.utoff != offsets[i]) continue;
    bool isdst_match = tm->tm_isdst < 0 || (tm->tm_isdst > 0) == info.isdst;
    // When two instants fit, one agreeing with tm_isdst wins, then the earlier. For "EST5EDT",
    // 01:30 on the autumn change day is 05:30 or 06:30 UTC: a negative tm_isdst picks 05:30, zero
    // picks 06:30.
    if (!have || (isdst_match && !have_isdst) || (isdst_match == have_isdst && t < found)) {
      found = t, have = true, have_isdst = isdst_match;
    }
  }
  if (!have) {
    // A time in a gap: taken with the offset before the gap.
    TzInfo before{};
    // offsets[0] comes from the earliest probe, and a day is taken off to stay before the change.
    // In the "EST5EDT" spring gap, 02:30 becomes 07:30 UTC and reads back as 03:30.
    info_at(s, counted(s, local - offsets[0] - kDay), &before);
    found = local - before.utoff;
  }
  // The search ran without leap seconds, so they are added before the result is broken down and
  // returned.
  found = counted(s, found);
  std::tm back{};
  if (!tz_state_localtime(s, found, &back, nullptr)) return -1;
  *tm = back;
  return found;
}
