// The variables that event messages may contain, and the event codes.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "al_envpath.h"
#include "al_errtext.h"
#include "al_log.h"
#include "al_logenv.h"
#include "al_porting.h"
#include "al_porting_int.h"
#include "al_sbrk.h"
#include "al_tz.h"

namespace {

// Turns variable names in event messages into text and packs event numbers into letter codes.
// msgvar_expand splits "name:format", finds the name in kVars and passes its index to
// msgvar_value, whose switch goes by that index; a name not in the table is looked up in the
// environment. msgvar_set_context has to run first, because the variables about the event, its
// source, its errno and its time read the g_ctx it fills. Formats come from the message text, so
// put_text and put_number use one only after safe_format has accepted it.
struct Var {
  const char* name;
  int scope;
};
// The position is the variable's id and also its case number in msgvar_value: "pid" is entry 19
// and case 19. An entry put in anywhere but at the end shifts the cases after it.
constexpr Var kVars[] = {
    {"win", 0},      {"winnt", 0},     {"prog", 0},     {"portset", 0},  {"portno", 0},
    {"portdate", 0}, {"machineid", 0}, {"osrel", 0},    {"dbmsrel", 0},  {"session", 1},
    {"keyword", 1},  {"source", 1},    {"line", 1},     {"level", 1},    {"event", 1},
    {"category", 1}, {"evnum", 1},     {"date", 1},     {"time", 1},     {"pid", 1},
    {"user", 1},     {"utype", 1},     {"lang", 1},     {"tty", 1},      {"locale", 1},
    {"xcs", 1},      {"nls", 1},       {"uid", 1},      {"euid", 1},     {"gid", 1},
    {"egid", 1},     {"errno", 1},     {"errnostr", 1}, {"bdberror", 1}, {"bdberrstr", 1},
    {"winerror", 1}, {"wsaerror", 1},  {"msg", 1},      {"data", 1},     {"stacktrace", 1},
    {"cwd", 1},      {"filter", 2},    {"file", 2},     {"oldfile", 2},
};
constexpr int kVarCount = sizeof kVars / sizeof kVars[0];
static_assert(kVarCount == 44);

struct Context {
  // Held as the caller's pointer, like keyword, not as a copy: the text must live as long as
  // msgvar_value may read it.
  const char* source = nullptr;
  int line = 0;
  int err = 0;
  int level = 0;
  long event = 0;
  const char* keyword = nullptr;
  int keyword_code = 0;
  std::tm when{};
};
Context g_ctx;
MsgvarSessionFn g_session = nullptr;

// A printf format for one value: "%", flags "-0 +#", a width and a
// precision of at most three digits each, one conversion of CONVERSIONS.
// Anything else (several conversions, "*", huge widths) is no format.
bool safe_format(const char* f, const char* conversions) {
  if (!f || f[0] != '%') return false;
  const char* p = f + 1;
  while (*p && std::strchr("-0 +#", *p)) ++p;
  // "%-10.3s" passes for the conversions "s", while "%1000s" stops at its fourth digit.
  for (int n = 0; *p >= '0' && *p <= '9'; ++p)
    if (++n > 3) return false;
  if (*p == '.') {
    ++p;
    for (int n = 0; *p >= '0' && *p <= '9'; ++p)
      if (++n > 3) return false;
  }
  // strchr also finds the terminating NUL, so *p is tested first; otherwise a bare "%" would pass.
  // The test of p[1] refuses any text after the conversion, as in "%s%s".
  return *p && std::strchr(conversions, *p) && p[1] == '\0';
}

void put_text(char* out, size_t size, const char* format, const char* text) {
  if (safe_format(format, "s"))
    std::snprintf(out, size, format, text ? text : "");
  else
    std::snprintf(out, size, "%s", text ? text : "");
}

void put_number(char* out, size_t size, const char* format, long value) {
  char f[32];
  if (safe_format(format, "dixXo")) {
    // The value is a long: the conversion gets its "l".
    size_t n = std::strlen(format);
    // Puts the "l" in front of the last character: "%05d" has n = 4, so "%05", "l" and "d" make
    // "%05ld".
    std::snprintf(f, sizeof f, "%.*sl%c", static_cast<int>(n - 1), format, format[n - 1]);
    std::snprintf(out, size, f, value);
  } else {
    std::snprintf(out, size, "%ld", value);
  }
}

// Writes n / 10000 as three base-32 digits, each added to 0x40, so 0 gives "@" and 1 gives "A".
// For 10910042 the quotients 1, 34 and 1091 leave 1, 2 and 3 modulo 32, hence "ABC". N must not be
// negative, and OUT needs 4 bytes.
void letters(char* out, long n) {
  out[0] = static_cast<char>((n / 10240000) % 32 + 0x40);
  out[1] = static_cast<char>((n / 320000) % 32 + 0x40);
  out[2] = static_cast<char>((n / 10000) % 32 + 0x40);
  out[3] = '\0';
}

const char* level_name(int level) {
  static constexpr const char* kNames[] = {"DEBUG", "INFO", "WARNING", "ERROR", "FATAL"};
  return level >= 0 && level <= 4 ? kNames[level] : "<Unknown>";
}

}  // namespace

int msgvar_count() { return kVarCount; }
const char* msgvar_name(int id) { return id >= 0 && id < kVarCount ? kVars[id].name : nullptr; }
int msgvar_scope(int id) { return id >= 0 && id < kVarCount ? kVars[id].scope : -1; }

// Three letters for the event divided by 10000, then its last four digits: 10910042 gives
// "ABC0042". The sign is dropped.
char* msgvar_event_code(char* buffer, size_t size, long event) {
  char l[4];
  letters(l, event < 0 ? -event : event);
  std::snprintf(buffer, size, "%s%04ld", l, (event < 0 ? -event : event) % 10000);
  return buffer;
}

char* msgvar_category_code(char* buffer, size_t size, long category) {
  char l[4];
  // Scaled up because letters divides by 10000 again: category 1091 becomes 10910000 and gives
  // "ABC", the same letters as its events.
  letters(l, (category < 0 ? -category : category) * 10000);
  std::snprintf(buffer, size, "%s", l);
  return buffer;
}

void msgvar_set_context(const char* source, int line, int err, int level, long event,
                        const char* keyword, int keyword_code) {
  g_ctx.source = source;
  g_ctx.line = line;
  g_ctx.err = err;
  g_ctx.level = level;
  g_ctx.event = event;
  g_ctx.keyword = keyword;
  g_ctx.keyword_code = keyword_code;
  // The time is fixed here, so "date" and "time" tell when the context was set, not when a message
  // is expanded.
  std::time_t now = std::time(nullptr);
  if (!al_localtime(static_cast<int64_t>(now), &g_ctx.when))
    std::memset(&g_ctx.when, 0, sizeof g_ctx.when);
}

void msgvar_set_session_callback(MsgvarSessionFn fn) { g_session = fn; }

char* msgvar_value(char* buffer, size_t size, const char* format, int id) {
  if (!buffer || !size) return buffer;
  buffer[0] = '\0';
  if (id < 0 || id >= kVarCount) {
    std::snprintf(buffer, size, "Unknown varId %d", id);
    return buffer;
  }
  const AlUserEnv* user = al_user_env();
  char tmp[512];
  switch (id) {
    // Known names with no value here: the buffer keeps the empty text set above.
    case 0:
    case 1:
    case 37:
    case 38:
    case 39:
      break;
    case 2:
      put_text(buffer, size, format, log_get_progname());
      break;
    case 3:
      put_text(buffer, size, format, "9.1a.01");
      break;
    case 4:
      put_text(buffer, size, format, ps_identity(2));
      break;
    case 5:
      put_text(buffer, size, format, ps_identity(3));
      break;
    case 6:
      put_text(buffer, size, format, "Intel");
      break;
    case 7:
      put_text(buffer, size, format, ps_identity(6));
      break;
    case 8:
      put_text(buffer, size, format, ps_identity(8));
      break;
    case 9:
      // The callback gets the format itself, so its result is copied as plain text, with no format
      // applied again. Without a callback the value is empty.
      if (g_session) put_text(buffer, size, nullptr, g_session(format));
      break;
    case 10:
      put_text(buffer, size, format,
               g_ctx.keyword_code == -1 && g_ctx.keyword ? g_ctx.keyword : "<Unknown>");
      break;
    case 11:
      put_text(buffer, size, format, g_ctx.source ? g_ctx.source : "<Unknown>");
      break;
    case 12:
      put_number(buffer, size, format, g_ctx.line);
      break;
    case 13: {
      // The last character of the format picks the form: level 3 gives "E" for "%c", 3 for "%d"
      // and "ERROR" otherwise.
      size_t n = format ? std::strlen(format) : 0;
      const char* name = level_name(g_ctx.level);
      if (n && format[n - 1] == 'c')
        std::snprintf(buffer, size, "%c", name[0]);
      else if (n && format[n - 1] == 'd')
        put_number(buffer, size, format, g_ctx.level);
      else
        put_text(buffer, size, format, name);
      break;
    }
    case 14:
      put_text(buffer, size, format, msgvar_event_code(tmp, sizeof tmp, g_ctx.event));
      break;
    case 15:
      put_text(buffer, size, format, msgvar_category_code(tmp, sizeof tmp, g_ctx.event / 10000));
      break;
    case 16:
      // Always four digits, whatever the format, to match the end of the event code.
      std::snprintf(buffer, size, "%04ld", (g_ctx.event < 0 ? -g_ctx.event : g_ctx.event) % 10000);
      break;
    case 17:
    case 18: {
      // This is a strftime pattern, not a printf format, so safe_format does not apply; a missing
      // or empty one gets the default.
      const char* f = format && *format ? format : (id == 17 ? "%y-%m-%d" : "%H:%M:%S");
      if (tz_strftime(buffer, size, f, &g_ctx.when) == 0) buffer[0] = '\0';
      break;
    }
    case 19:
      put_number(buffer, size, format, static_cast<long>(al_vm_pid()));
      break;
    case 20:
      put_text(buffer, size, format, user && user->user_name ? user->user_name : "");
      break;
    case 21:
      // A blank stands in for a missing type, as a NUL written by "%c" would cut the text short.
      std::snprintf(buffer, size, "%c", user && user->user_type ? user->user_type : ' ');
      break;
    case 22:
      std::snprintf(buffer, size, "%c", user && user->language ? user->language : ' ');
      break;
    case 23:
      put_text(buffer, size, format, "");
      break;
    case 24:
      std::snprintf(tmp, sizeof tmp, "%s/%s", user && user->locale ? user->locale : "",
                    user && user->data_locale ? user->data_locale : "");
      put_text(buffer, size, format, tmp);
      break;
    case 25:
      put_text(buffer, size, format, user && user->locale ? user->locale : "");
      break;
    case 26:
      put_text(buffer, size, format, user && user->data_locale ? user->data_locale : "");
      break;
    case 27:
    case 28:
    case 29:
    case 30:
      // The value is text, so a format such as "%d" is refused by put_text and the "0" is written
      // plainly.
      put_text(buffer, size, format, "0");
      break;
    case 31:
      put_number(buffer, size, format, g_ctx.err);
      break;
    case 32:
      if (g_ctx.err)
        std::snprintf(buffer, size, "Errno %d (%s)", g_ctx.err, std::strerror(g_ctx.err));
      else
        std::snprintf(buffer, size, "Errno %d", g_ctx.err);
      break;
    case 33:
      put_number(buffer, size, format, al_db_errno());
      break;
    case 34:
      if (al_db_errno())
        std::snprintf(buffer, size, "bdb_errno %d (%s)", al_db_errno(), al_db_error_text());
      else
        std::snprintf(buffer, size, "bdb_errno %d", 0);
      break;
    case 35:
      put_number(buffer, size, format, al_last_system_error());
      break;
    case 36:
      put_number(buffer, size, format, al_last_socket_error());
      break;
    case 40:
      put_text(buffer, size, format, al_current_directory(tmp, sizeof tmp));
      break;
    default:
      // Reached by the entries of scope 2, which have no case: "file" gives "${file: invalid
      // scope}".
      std::snprintf(buffer, size, "${%s: invalid scope}", kVars[id].name);
      break;
  }
  return buffer;
}

char* msgvar_expand(char* buffer, size_t size, const char* spec) {
  if (!buffer || !size) return buffer;
  buffer[0] = '\0';
  if (!spec) return buffer;
  char name[64];
  // Only the first colon separates, so "time:%H:%M" keeps "%H:%M" as its format.
  const char* colon = std::strchr(spec, ':');
  size_t n = colon ? static_cast<size_t>(colon - spec) : std::strlen(spec);
  // A longer name is cut to 63 characters, and the lookups below use the cut name.
  if (n >= sizeof name) n = sizeof name - 1;
  std::memcpy(name, spec, n);
  name[n] = '\0';
  const char* format = colon ? colon + 1 : nullptr;
  for (int id = 0; id < kVarCount; ++id)
    if (std::strcmp(kVars[id].name, name) == 0) return msgvar_value(buffer, size, format, id);
  // Reached only when the table has no such name, so a table entry hides an environment variable
  // of the same name. The format is ignored here, and an unset variable gives empty text.
  const char* value = al_getenv(name);
  std::snprintf(buffer, size, "%s", value ? value : "");
  return buffer;
}

const char* msgvar_expand_global(const char* spec) {
  // One buffer for all callers: the next call overwrites the text returned by the last.
  static char shared[4096];
  return msgvar_expand(shared, sizeof shared, spec);
}
