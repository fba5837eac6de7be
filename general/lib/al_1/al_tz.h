// Time zones: per-user zones that need not be the host's, from TZif files
// (versions 1 to 4) under lib/zoneinfo and POSIX TZ rule strings, and the
// chooser between this zone code and the platform's own local time.
//
// Times are 64-bit seconds since 1970. Broken-down times are std::tm with
// the usual fields (tm_year from 1900, tm_mon from 0).
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

// ---- one zone ---------------------------------------------------------------------------
constexpr int kTzMaxTimes = 2000;
constexpr int kTzMaxTypes = 256;
constexpr int kTzMaxChars = 256;
constexpr int kTzMaxLeaps = 50;
constexpr size_t kTzMaxFileSize = 39416;

struct TzType {
  int32_t utoff;  // seconds east of UTC
  bool isdst;
  uint16_t abbr;  // index into TzState::chars
};

// A POSIX rule: standard time, and optionally daylight time with the two
// dates it starts and ends on.
struct TzRuleDate {
  char kind;     // 'J' (1-365, no leap day), 'D' (0-365), 'M' (month.week.day)
  int day;       // J/D: the day; M: day of week 0-6
  int week;      // M: 1-5 (5 = the last)
  int month;     // M: 1-12
  int32_t time;  // seconds after local midnight, -167h..167h
};
struct TzRule {
  char std_name[17];
  char dst_name[17];
  int32_t std_utoff;  // seconds east of UTC
  int32_t dst_utoff;
  bool has_dst;
  TzRuleDate start;  // in standard time
  TzRuleDate end;    // in daylight time
};

struct TzState {
  int timecnt, typecnt, charcnt, leapcnt;
  int64_t ats[kTzMaxTimes];
  uint8_t types[kTzMaxTimes];
  TzType ttis[kTzMaxTypes];
  char chars[kTzMaxChars];
  int64_t leap_at[kTzMaxLeaps];
  int64_t leap_corr[kTzMaxLeaps];
  bool has_rule;  // the rule applies after the last transition (or always)
  TzRule rule;
};

// The result of a conversion beside its std::tm: the offset and the
// abbreviation in force.
struct TzInfo {
  int32_t utoff;
  bool isdst;
  char abbr[64];
};

// Reads a TZif image (at most kTzMaxFileSize bytes) into STATE. A damaged
// image (counts beyond its size, unordered transitions, an index past the
// type table, an abbreviation past its block, a bad footer) is refused:
// false with STATE unusable.
bool tz_parse_tzif(const unsigned char* data, size_t size, TzState* state);
// Parses a POSIX TZ rule string ("EST5EDT,M3.2.0,M11.1.0") into STATE.
// A rule without dates takes those of DEFAULT_RULE_STATE when given (the
// zone file "posixrules"), else ",M4.1.0,M10.5.0".
bool tz_parse_rule(const char* text, TzState* state, const TzState* default_rule_state);
// Local time of T in STATE; false when it does not fit a std::tm.
bool tz_state_localtime(const TzState* state, int64_t t, std::tm* out, TzInfo* info);
// The time whose local time in STATE is TM (normalising its fields, which
// are written back); tm_isdst picks between the two times of an hour that
// repeats (-1: either). -1 on overflow.
int64_t tz_state_mktime(const TzState* state, std::tm* tm);
// UTC broken-down time; false when it does not fit.
bool tz_break_down_utc(int64_t t, std::tm* out);

// ---- the process zone ------------------------------------------------------------------
// Zone names hold at most 50 characters: a longer one is refused with a
// report (the zone stays as it was; tz_test_zone answers 1).
void tz_set_zone_name(const char* name);
// The user's zone: also marks that a zone was set for the user.
void tz_set_user_zone(const char* name);
int tz_zone_set();
void tz_get_zone_name(char* buffer, size_t length);
const char* tz_zone_name();
// 1 when conversions go through the zone code (by the chooser), else 0.
int tz_uses_zone_code();
// Loads the process zone when its name changed (without a name and user
// zone, "localtime" once); a zone that cannot be loaded leaves GMT.
void tz_set();
void tz_tzset();
// Whether NAME loads as a zone file or parses as a rule: 0, else 1.
int tz_test_zone(const char* name);
int tz_test_zone_into(const char* name, TzState* state);
// Loads NAME into STATE by the zone-name rules: false when it is no zone.
bool tz_load(const char* name, TzState* state);

// The conversions on the process zone (or GMT).
bool tz_localtime(int64_t t, std::tm* out);
std::tm* tz_localtime_static(int64_t t);
bool tz_gmtime(int64_t t, std::tm* out);
std::tm* tz_gmtime_static(int64_t t);
int64_t tz_mktime(std::tm* tm);
// asctime text of TM into BUFFER (at least 26 bytes; 32 for wide years).
char* tz_asctime(const std::tm* tm, char* buffer, size_t size);
const char* tz_ctime(int64_t t);
// "%Y" of TM into BUFFER (13 bytes).
char* tz_strftime_year(char* buffer, const std::tm* tm);
// strftime with %Z as the process zone's abbreviation; with the variable
// CHECK_STRFTIME_FORMATS_FOR_TWO_DIGIT_YEARS set, a format that yields only
// two digits of year is reported on standard error.
size_t tz_strftime(char* buffer, size_t size, const char* format, const std::tm* tm);
// The process-wide names of standard and daylight time and the offset
// (seconds west of UTC, as the C library keeps it), after tz_set.
const char* tz_std_name();
const char* tz_dst_name();
long tz_timezone();

// ---- the platform's own functions ------------------------------------------------------
bool c_localtime(int64_t t, std::tm* out);
bool c_gmtime(int64_t t, std::tm* out);
int64_t c_mktime(std::tm* tm);
const char* c_ctime(int64_t t);

// ---- the chooser forms the runtime uses -----------------------------------------------
// The platform's functions when embedded in the client, or when the
// local-time callback answers 1, or 0 with no user zone; else the zone code.
bool al_localtime(int64_t t, std::tm* out);
bool al_gmtime(int64_t t, std::tm* out);
// ctime text ("Sun Sep 16 01:03:52 1973\n").
const char* al_ctime_text(int64_t t);
// -1 for a time before 1970 (and, with 32-bit times, past 2038).
int64_t al_mktime(std::tm* tm);
// Limits al_mktime's zone code to 32-bit times (off at start).
void al_set_mktime_32bit(bool on);
