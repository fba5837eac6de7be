// The message reporter: formatting, the effective flags, standard error and
// output, the host callbacks and message window, the error hook, the
// program announcement and the reporter's switches.
#include "al_log.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "al_alloc.h"
#include "al_errtext.h"
#include "al_event.h"
#include "al_init.h"
#include "al_log_internal.h"
#include "al_logenv.h"
#include "al_loghook.h"
#include "al_mt.h"

namespace {

LogState g_state;
void (*g_fatal_hook)(const char*, int, const char*) = nullptr;
void (*g_clock_seam)(LogClock*) = nullptr;
// The local time of the record prefix and the process identity: the zone
// chooser and the library start install them before main.
void (*g_local_time)(LogClock*) = nullptr;
const char* (*g_identity)() = nullptr;
char g_user_seam[256];
bool g_user_seam_set = false;

// "%s: %s" with the log prefix, then the errno text or a newline; one write
// of at most 16383 characters.
int write_std_line(FILE* stream, bool with_copy, const char* text, int flags, int error_number) {
  char line[kLogTextMax + 1];
  int n = std::snprintf(line, sizeof line, "%s: %s", g_state.prefix, text);
  if (n < 0) n = 0;
  char tail[640];
  if ((flags & LOG_KW_ERRNO) && error_number != 0) {
    char errtext[512];
    std::snprintf(tail, sizeof tail, " - error %d (%s)\n", error_number,
                  al_errno_text(error_number, errtext, sizeof errtext));
  } else {
    std::strcpy(tail, "\n");
  }
  std::size_t tail_len = std::strlen(tail);
  std::size_t len = static_cast<std::size_t>(n);
  if (len > kLogTextMax - tail_len) len = kLogTextMax - tail_len;
  std::memcpy(line + len, tail, tail_len + 1);
  len += tail_len;
  int written = static_cast<int>(std::fwrite(line, 1, len, stream));
  if (with_copy && g_state.stderr_copy) g_state.stderr_copy(line);
  std::fflush(stream);
  return written;
}

// The host message window of client-embedded mode.
void window_line(const char* text) {
  if (g_state.window_create_first || !g_state.window_exists()) {
    g_state.window_create_first = false;
    char title[1100];
    std::snprintf(title, sizeof title, "%s Messages", log_get_progname());
    g_state.window_create(title);
  }
  if (g_state.window_exists()) {
    static char line[kLogTextMax + 16];
    std::snprintf(line, sizeof line, "%3d : %s", ++g_state.window_line, text);
    g_state.window_append(line);
  }
}

}  // namespace

LogState& log_state() { return g_state; }

int log_effective_flags(int given, int mask) {
  constexpr int kKept = 0x1E0;
  int sinks = given & ~kKept;
  return (given & kKept) | (sinks ? (sinks & mask) : mask);
}

int log_format_text(char* out, const char* format, va_list args) {
  static char protect_buffer[kLogTextMax + 1];
  const char* f = xcs_protect_percent(format, protect_buffer, sizeof protect_buffer);
  char raw[kLogTextMax + 1];
  // Numbers and texts are formatted in the "C" character-type locale.
  char saved_locale[128];
  bool switched = false;
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  if (current && std::strcmp(current, "C") != 0 && std::strlen(current) < sizeof saved_locale) {
    std::strcpy(saved_locale, current);
    switched = std::setlocale(LC_CTYPE, "C") != nullptr;
  }
  int n = std::vsnprintf(raw, sizeof raw, f, args);
  if (n < 0) raw[0] = '\0';
  if (switched) std::setlocale(LC_CTYPE, saved_locale);
  xcs_unprotect_percent(raw);
  std::size_t len = std::strlen(raw);
  if (len > 0 && raw[len - 1] == '\n') raw[len - 1] = '\0';
  return xcs_log_output_text(raw, out, kLogTextMax + 1);
}

const char* log_record_prefix(int flags, char* buffer) {
  LogClock c{};
  if (g_clock_seam)
    g_clock_seam(&c);
  else if (g_local_time)
    g_local_time(&c);
  char kind = (flags & LOG_KW_WARNING) ? 'W' : (flags & LOG_KW_INFO) ? 'I' : 'E';
  const char* user = log_user_name();
  int offset = c.utc_offset_minutes;
  std::snprintf(buffer, 64, "%04d-%02d-%02d[%02d:%02d:%02d(UTC%+03d:%02d)]:%c:%s: ", c.year,
                c.month, c.day, c.hour, c.minute, c.second, offset / 60,
                (offset < 0 ? -offset : offset) % 60, kind, user ? user : "");
  return buffer;
}

const char* log_user_name() {
  if (g_user_seam_set) return g_user_seam;
  return al_user_env()->user_name;
}

void log_write_stderr(const char* line, std::size_t length) {
  std::fwrite(line, 1, length, stderr);
  if (g_state.stderr_copy) g_state.stderr_copy(line);
  std::fflush(stderr);
}

namespace {

// One message to every sink; HOOK_PROBLEM receives why the error hook did
// not run for it.
int report_message(const char* file, int line, const char* function, int keyword,
                   const char* format, va_list args, AlErrorKeeper& keep, char* hook_problem) {
  LogBusyScope busy;
  int flags = log_effective_flags(keyword, g_state.mask);
  char text[kLogTextMax + 1];
  int length = log_format_text(text, format, args);
  int result = 0;

  if (al_embedded_mode()) {
    if ((flags & (LOG_KW_STDERR | LOG_KW_STDOUT)) && g_state.window_create &&
        g_state.window_exists && g_state.window_append)
      window_line(text);
  } else {
    const char* hook = al_setting_text("log_errorhook");
    if (hook && *hook)
      log_run_error_hook(hook, file, line, function, keep.saved_errno(), text, hook_problem);
    if ((flags & LOG_KW_HOST) && g_state.host_callback)
      result = g_state.host_callback(file, line, function, flags, text);
    if (g_state.message_hook) result = g_state.message_hook(file, line, function, flags, text);
    if (flags & LOG_KW_STDERR)
      result = write_std_line(stderr, true, text, flags, keep.saved_errno());
    if (flags & LOG_KW_STDOUT)
      result = write_std_line(stdout, false, text, flags, keep.saved_errno());
  }

  if (flags & LOG_KW_LOG) {
    keep.restore();
    LogRecord record = log_begin_record(keyword, line, file, function);
    if (g_state.file_mode) {
      if (record.log_fd >= 0 && (g_state.flags & LOG_KW_LOG)) {
        // The "Log_mesg: " line: prefix, the text as its continuation, and
        // the newline kept even when the text is cut. Every further line of
        // the text starts with a tab, so that none can pass for a record
        // header (which starts with the date) whatever the text holds.
        static char out[64 + 16 + 2 * kLogTextMax + 2];
        char prefix[64];
        int n = std::snprintf(out, sizeof out,
                              "%sLog_mesg: ", log_record_prefix(g_state.flags, prefix));
        std::size_t body = static_cast<std::size_t>(length);
        if (body > kLogTextMax - 1) body = kLogTextMax - 1;
        std::size_t total = static_cast<std::size_t>(n);
        for (std::size_t i = 0; i < body; ++i) {
          out[total++] = text[i];
          bool line_end = text[i] == '\n' || (text[i] == '\r' && text[i + 1] != '\n');
          if (line_end && i + 1 < body) out[total++] = '\t';
        }
        if (body == 0 || text[body - 1] != '\n') out[total++] = '\n';
        result = log_sys_write(record.log_fd, out, total);
      }
    } else {
      log_event_add_text(text);
    }
    if (g_state.record_text) g_state.record_text(text, length);
    log_end_record(record);
  }
  return result;
}

}  // namespace

int log_vmesg(const char* file, int line, const char* function, int keyword, const char* format,
              va_list args) {
  AlErrorKeeper keep;
  if (g_state.suppress == 1 || g_state.busy) return 0;
  char hook_problem[kLogHookProblemMax];
  hook_problem[0] = '\0';
  int result = report_message(file, line, function, keyword, format, args, keep, hook_problem);
  // Reported as a message of its own once this one is done (and no longer
  // busy), without the hook.
  if (hook_problem[0]) log_report_hook_problem(hook_problem);
  return result;
}

int log_mesg(const char* file, int line, const char* function, int keyword, const char* format,
             ...) {
  va_list ap;
  va_start(ap, format);
  int r = log_vmesg(file, line, function, keyword, format, ap);
  va_end(ap);
  return r;
}

namespace {

// The allocator sits below the reporter: it reports through this record,
// installed before main in every program that links the reporter.
void alloc_fatal(const char* file, int line, const char* text) { Fatal(file, line, "%s", text); }
void alloc_notice(const char* file, int line, const char* function, const char* text) {
  log_mesg(file, line, function, LOG_KW_INFO, "%s", text);
}
constexpr MalReporter kAllocReporter = {alloc_fatal, alloc_notice, log_get_progname};

bool install_alloc_reporter() {
  mal_set_reporter(&kAllocReporter);
  // The emergency exit is the allocator's exit hook unless one is set.
  if (MalStopHook set = mal_set_exit_hook(do_emergency)) mal_set_exit_hook(set);
  return true;
}
[[maybe_unused]] const bool g_alloc_reporter_installed = install_alloc_reporter();

}  // namespace

void al_set_fatal_hook(void (*hook)(const char*, int, const char*)) { g_fatal_hook = hook; }

void Fatal(const char* file, int line, const char* format, ...) {
  AlErrorKeeper keep;
  char text[1024];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  keep.restore();
  log_mesg(file, line, "Fatal", 0, "%s", text);
  if (g_fatal_hook) g_fatal_hook(file, line, text);
}

const char* log_get_progname() { return g_state.prefix; }
const char* log_get_user_host() { return g_identity ? g_identity() : ""; }
void log_set_local_time(void (*clock)(LogClock*)) { g_local_time = clock; }
void log_set_identity(const char* (*identity)()) { g_identity = identity; }
bool log_started() { return g_state.started; }

const char* log_get_user() { return g_state.user; }

int log_set_mask(int mask) {
  int previous = g_state.mask;
  g_state.mask = mask;
  // In event mode the low bits are the events' destination mode.
  if (!g_state.file_mode) evcnf_set_mode(mask & 0x3);
  return previous;
}

// The events' destination mode is kept here, beside the mask that switches
// it, so that the reporter reaches nothing of the events to set it.
namespace {
int g_event_mode = 0;
}  // namespace
void evcnf_set_mode(int mode) {
  if (mode >= 1 && mode <= 3) g_event_mode = mode;
}
int evcnf_mode() { return g_event_mode; }

int log_get_mask() { return g_state.mask; }

void log_suppress_begin() {
  ++g_state.suppress_depth;
  if (g_state.suppress != -1) g_state.suppress = 1;
}

void log_suppress_end() {
  if (g_state.suppress_depth > 0) --g_state.suppress_depth;
  if (g_state.suppress_depth == 0 && g_state.suppress != -1) g_state.suppress = 0;
}

void log_debug_printf(const char* format, ...) {
  AlErrorKeeper keep;
  char text[512];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  log_sys_debug_output(text);
}

void log_set_message_hook(LogMessageHook hook) { g_state.message_hook = hook; }
void log_set_host_callback(LogMessageHook callback) { g_state.host_callback = callback; }
void log_set_stderr_callback(LogStderrCallback copy) { g_state.stderr_copy = copy; }
void log_set_extra_info_callback(LogExtraInfoCallback callback) { g_state.extra_info = callback; }

void log_set_window_callbacks(LogWindowCreate create, LogWindowExists exists,
                              LogWindowAppend append) {
  g_state.window_create = create;
  g_state.window_exists = exists;
  g_state.window_append = append;
}

void log_set_record_callbacks(LogRecordEnd end, LogRecordStart start, LogRecordText text) {
  g_state.record_end = end;
  g_state.record_start = start;
  g_state.record_text = text;
}

void log_seam_set_clock(void (*clock)(LogClock*)) { g_clock_seam = clock; }

void log_seam_set_user_name(const char* name) {
  g_user_seam_set = name != nullptr;
  if (name) std::snprintf(g_user_seam, sizeof g_user_seam, "%s", name);
}

void log_seam_reset() {
  g_state = LogState{};
  g_fatal_hook = nullptr;
  g_clock_seam = nullptr;
  g_user_seam_set = false;
  log_seam_set_event_sink(nullptr);
  log_hook_forget_problems();
}
