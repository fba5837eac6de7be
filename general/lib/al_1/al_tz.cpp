// The process zone and the chooser between the zone code and the
// platform's own local time.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "al_envpath.h"
#include "al_init_int.h"
#include "al_log.h"
#include "al_number.h"
#include "al_porting.h"
#include "al_stream.h"
#include "al_tz.h"
#include "al_tz_int.h"

namespace {

// The name asked for and the zone in use are held apart: setters write only name, while tz_set
// compares it with loaded and rebuilds state when they differ. Keeping everything in one struct
// lets tz_reset_for_tests restore it with a single assignment.
struct ProcessZone {
  char name[51] = "";
  bool user_zone = false;
  char loaded[256] = "";
  bool loaded_once = false;
  // Selects gmt instead of state; true until a load succeeds.
  bool on_gmt = true;
  TzState state{};
  TzState gmt{};
  bool gmt_loaded = false;
  // Target of tz_test_zone, so that probing a name leaves the zone in use untouched.
  TzState scratch{};
  char std_name[17] = "GMT";
  char dst_name[17] = "GMT";
  long timezone = 0;
  bool mktime_32bit = false;
};
ProcessZone g;

// A name used as a file path as it is: "/...", "\...", or a drive path.
bool is_path(const char* name) {
  // The tests run left to right, so a short name is not read past its terminator: name[2] is
  // looked at only after a letter and a colon.
  return name[0] == '/' || name[0] == '\\' ||
         (std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':' &&
          (name[2] == '/' || name[2] == '\\'));
}

// The bytes of the zone file NAME (at most kTzMaxFileSize); -1 when it
// cannot be read.
long read_zone_file(const char* name, unsigned char* buf) {
  STREAM* s =
      is_path(name) ? sopen(name, "rb", 0) : open_qor_file_mode("lib/zoneinfo/%s", "rb", 0, name);
  if (!s) return -1;
  long n = sread(buf, static_cast<long>(kTzMaxFileSize), s);
  sclose(s);
  return n;
}

void load_gmt() {
  if (g.gmt_loaded) return;
  // The built-in rule stands in when no GMT zone file loads, so the fallback zone does not depend
  // on installed files.
  if (!tz_load("GMT", &g.gmt)) tz_parse_rule("GMT0", &g.gmt, nullptr);
  g.gmt_loaded = true;
}

void update_names() {
  const TzState& s = g.on_gmt ? g.gmt : g.state;
  TzInfo info{};
  std::tm tm{};
  tz_state_localtime(&s, al_sys_time_now(), &tm, &info);
  // A rule gives both names whatever the season. Without one, both names become the abbreviation
  // in force at the current time, and the offset is the current one too.
  if (s.has_rule) {
    std::snprintf(g.std_name, sizeof g.std_name, "%s", s.rule.std_name);
    std::snprintf(g.dst_name, sizeof g.dst_name, "%s",
                  s.rule.has_dst ? s.rule.dst_name : s.rule.std_name);
    // The sign flips because utoff counts east and the C library's timezone counts west: five
    // hours west is -18000 here and becomes 18000.
    g.timezone = -s.rule.std_utoff;
  } else {
    std::snprintf(g.std_name, sizeof g.std_name, "%s", info.abbr);
    std::snprintf(g.dst_name, sizeof g.dst_name, "%s", info.abbr);
    g.timezone = -info.utoff;
  }
}

const TzState& zone() {
  // Checking on each use is what makes a new zone name take effect at the next conversion.
  tz_set();
  return g.on_gmt ? g.gmt : g.state;
}

// Whether the chooser takes the platform's functions.
bool use_platform() {
  if (tz_embedded_mode()) return true;
  int answer = ps_localtime_answer();
  if (answer == 1) return true;
  if (answer == 0) return !g.user_zone;
  return false;
}

}  // namespace

bool tz_load(const char* name, TzState* state) {
  if (!name || !*name) name = "localtime";
  if (*name == ':') ++name;
  // A drive path such as "C:/x" counts as a path and passes; "C:x" has no separator after the
  // colon and is refused.
  if (!is_path(name) && std::strchr(name, ':')) return false;  // refused
  // Two dots matter only at the start of a path component: "../x" and "a/../x" are refused, "a..b"
  // is not.
  if (!is_path(name)) {
    // A relative name never leaves lib/zoneinfo.
    for (const char* p = name; *p; ++p)
      if (p[0] == '.' && p[1] == '.' && (p == name || p[-1] == '/' || p[-1] == '\\')) return false;
  }
  // One buffer serves all calls, so loads must not overlap. tz_load_posixrules has its own and can
  // run from here.
  static unsigned char buf[kTzMaxFileSize];
  long n = read_zone_file(name, buf);
  if (n > 0 && tz_parse_tzif(buf, static_cast<size_t>(n), state)) return true;
  // A file with the TZif signature that does not parse ends the search with a report; otherwise
  // its name would go on to be tried as a rule. Other unparsable content falls through to that
  // attempt.
  if (n > 0 && std::memcmp(buf, "TZif", 4) == 0) {
    log_mesg(__FILE__, __LINE__, "tz", LOG_KW_WARNING, "The zone file %s is damaged", name);
    return false;
  }
  if (is_path(name)) return false;
  // Not a file: a rule, dated from posixrules when it has no dates.
  static TzState posixrules;
  bool have_rules = tz_load_posixrules(&posixrules);
  return tz_parse_rule(name, state, have_rules ? &posixrules : nullptr);
}

bool tz_load_posixrules(TzState* state) {
  static unsigned char buf[kTzMaxFileSize];
  long n = read_zone_file("posixrules", buf);
  return n > 0 && tz_parse_tzif(buf, static_cast<size_t>(n), state);
}

namespace {
// A zone name longer than the process zone holds would be cut to another
// name (and most likely fall back to GMT): it is refused with a report.
bool name_fits(const char* name) {
  // The array's size includes the terminator, so 50 characters pass and 51 are refused. Null
  // passes because the setters store it as an empty name.
  if (!name || std::strlen(name) < sizeof g.name) return true;
  log_mesg(__FILE__, __LINE__, "tz", LOG_KW_WARNING,
           "The time zone name '%.60s...' is longer than %d characters", name,
           static_cast<int>(sizeof g.name - 1));
  return false;
}
}  // namespace

void tz_set_zone_name(const char* name) {
  if (!name_fits(name)) return;
  std::snprintf(g.name, sizeof g.name, "%s", name ? name : "");
}

void tz_set_user_zone(const char* name) {
  // Tested here as well as in tz_set_zone_name, because a refused name must not set user_zone,
  // which changes what use_platform answers.
  if (!name_fits(name)) return;
  tz_set_zone_name(name);
  g.user_zone = true;
}

int tz_zone_set() { return g.user_zone ? 1 : 0; }
void tz_get_zone_name(char* buffer, size_t length) {
  if (length) std::snprintf(buffer, length, "%s", g.name);
}
const char* tz_zone_name() { return g.name; }
int tz_uses_zone_code() { return use_platform() ? 0 : 1; }

void tz_set() {
  const char* name = g.name[0] ? g.name : nullptr;
  if (!name && !g.user_zone) {
    if (g.loaded_once) return;
    name = "localtime";
  } else if (name && g.loaded_once && std::strcmp(name, g.loaded) == 0) {
    return;
  }
  // Recorded before the load and whatever its outcome, so a name that fails is not tried again on
  // every conversion; GMT stays in use until the name changes.
  std::snprintf(g.loaded, sizeof g.loaded, "%s", name ? name : "");
  g.loaded_once = true;
  // A failed load may leave g.state unusable, so on_gmt must turn readers away from it. load_gmt
  // has to come before update_names, which then reads g.gmt.
  g.on_gmt = !tz_load(name, &g.state);
  if (g.on_gmt) load_gmt();
  update_names();
}

void tz_tzset() {
  if (tz_uses_zone_code())
    tz_set();
  else
    al_sys_tzset();
}

int tz_test_zone_into(const char* name, TzState* state) { return tz_load(name, state) ? 0 : 1; }
int tz_test_zone(const char* name) {
  // Applies the process zone's length limit, so a name reported as good here can also be set;
  // tz_test_zone_into has no such limit.
  if (!name_fits(name)) return 1;
  return tz_test_zone_into(name, &g.scratch);
}

bool tz_localtime(int64_t t, std::tm* out) { return tz_state_localtime(&zone(), t, out, nullptr); }
std::tm* tz_localtime_static(int64_t t) {
  // Each call overwrites the previous result; tz_gmtime_static keeps a separate one.
  static std::tm tm;
  return tz_localtime(t, &tm) ? &tm : nullptr;
}
bool tz_gmtime(int64_t t, std::tm* out) { return tz_break_down_utc(t, out); }
std::tm* tz_gmtime_static(int64_t t) {
  static std::tm tm;
  return tz_gmtime(t, &tm) ? &tm : nullptr;
}
int64_t tz_mktime(std::tm* tm) { return tz_state_mktime(&zone(), tm); }

char* tz_strftime_year(char* buffer, const std::tm* tm) {
  // Widened before the addition, so a tm_year near the int limit does not overflow. The longest
  // result, "-2147481748", takes 12 bytes with its terminator.
  std::snprintf(buffer, 13, "%lld", static_cast<long long>(tm->tm_year) + 1900);
  return buffer;
}

char* tz_asctime(const std::tm* tm, char* buffer, size_t size) {
  static const char kDays[] = "SunMonTueWedThuFriSat";
  static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  // Both fields index the tables below, so they are checked first. A null TM is how the ctime
  // functions pass on a failed conversion.
  if (!tm || tm->tm_wday < 0 || tm->tm_wday > 6 || tm->tm_mon < 0 || tm->tm_mon > 11) {
    std::snprintf(buffer, size, "??? ??? ?? ??:??:?? ????\n");
    return buffer;
  }
  char year[13];
  tz_strftime_year(year, tm);
  const char* format = std::strlen(year) <= 4 ? "%.3s %.3s%3d %02.2d:%02.2d:%02.2d %-4s\n"
                                              : "%.3s %.3s%3d %02.2d:%02.2d:%02.2d     %s\n";
  // Each name takes three letters: weekday 2 starts at offset 6, "Tue", and the format's precision
  // stops it there.
  std::snprintf(buffer, size, format, kDays + 3 * tm->tm_wday, kMonths + 3 * tm->tm_mon,
                tm->tm_mday, tm->tm_hour, tm->tm_min, tm->tm_sec, year);
  return buffer;
}

const char* tz_ctime(int64_t t) {
  static char text[64];
  std::tm tm{};
  return tz_asctime(tz_localtime(t, &tm) ? &tm : nullptr, text, sizeof text);
}

size_t tz_strftime(char* buffer, size_t size, const char* format, const std::tm* tm) {
  if (!buffer || !size || !format || !tm) return 0;
  // %Z is the process zone's abbreviation; the platform's strftime writes
  // the rest.
  char expanded[1024];
  size_t n = 0;
  // Only a format with a two-digit year and no four-digit one is reported: "%y" alone is, "%y %Y"
  // is not.
  bool two_digit_year = false, four_digit_year = false;
  for (const char* p = format; *p && n + 1 < sizeof expanded; ++p) {
    if (p[0] == '%' && p[1]) {
      char c = p[1];
      if (c == 'y' || c == 'C' || c == 'g') two_digit_year = true;
      if (c == 'Y' || c == 'G' || c == 'c' || c == 'x' || c == 'D')
        four_digit_year |= c == 'Y' || c == 'G';
      if (c == 'Z') {
        // A negative tm_isdst (unknown) counts as standard time.
        const char* abbr = tm->tm_isdst > 0 ? tz_dst_name() : tz_std_name();
        for (const char* a = abbr; *a && n + 2 < sizeof expanded; ++a) {
          // Doubled so that strftime prints the sign instead of reading it as a conversion.
          if (*a == '%') expanded[n++] = '%';
          expanded[n++] = *a;
        }
        ++p;
        continue;
      }
      // The percent sign and the character after it are copied as a pair, so in "%%Z" the Z
      // remains plain text.
      expanded[n++] = *p++;
    }
    expanded[n++] = *p;
  }
  expanded[n] = '\0';
  if (two_digit_year && !four_digit_year &&
      al_getenv("CHECK_STRFTIME_FORMATS_FOR_TWO_DIGIT_YEARS")) {
    std::fprintf(stderr, "\n");
    std::fprintf(stderr, "strftime format \"%s\" ", format);
    std::fprintf(stderr, "yields only two digits of years in ");
    std::fprintf(stderr, "%s", "all locales");
    std::fprintf(stderr, "\n");
  }
  return std::strftime(buffer, size, expanded, tm);
}

const char* tz_std_name() {
  tz_set();
  return g.std_name;
}
const char* tz_dst_name() {
  tz_set();
  return g.dst_name;
}
long tz_timezone() {
  tz_set();
  return g.timezone;
}

// ---- the platform's functions ------------------------------------------------------------

bool c_localtime(int64_t t, std::tm* out) { return al_sys_break_down(t, false, out); }
bool c_gmtime(int64_t t, std::tm* out) { return al_sys_break_down(t, true, out); }
int64_t c_mktime(std::tm* tm) { return al_sys_mktime(tm); }
const char* c_ctime(int64_t t) {
  static char text[64];
  std::tm tm{};
  // Shares tz_asctime with tz_ctime, so both sides of the chooser produce the same layout.
  return tz_asctime(c_localtime(t, &tm) ? &tm : nullptr, text, sizeof text);
}

// ---- the chooser -------------------------------------------------------------------------

bool al_localtime(int64_t t, std::tm* out) {
  return use_platform() ? c_localtime(t, out) : tz_localtime(t, out);
}

bool al_gmtime(int64_t t, std::tm* out) {
  return use_platform() ? c_gmtime(t, out) : tz_gmtime(t, out);
}

const char* al_ctime_text(int64_t t) { return use_platform() ? c_ctime(t) : tz_ctime(t); }

void al_set_mktime_32bit(bool on) { g.mktime_32bit = on; }

int64_t al_mktime(std::tm* tm) {
  if (use_platform()) {
    int64_t t = c_mktime(tm);
    // The platform side is held to 0 through INT32_MAX regardless of mktime_32bit; 2147483648
    // gives -1 here but passes through the zone code while that switch is off.
    return (t < 0 || t > INT32_MAX) ? -1 : t;
  }
  int64_t t = tz_mktime(tm);
  // Also catches the -1 that tz_mktime returns on overflow.
  if (t < 0) return -1;
  if (g.mktime_32bit && t > INT32_MAX) return -1;
  return t;
}

void tz_reset_for_tests() { g = ProcessZone{}; }
