#include "ds_error.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "al_log.h"
#include "al_logbound.h"
#include "xcs.h"

namespace {

constexpr size_t kFormatted = 256;
constexpr size_t kReport = 513;
constexpr const char* kNoKeyword = "DS_NOKEYWORD";

char g_formatted[kFormatted];
const char* g_last_keyword = nullptr;

void default_error_sink(int, const char*, const char* report) {
  std::fputs(report, stderr);
  std::fflush(stderr);
}

void default_output_sink(const char* text) {
  std::fputs(text, stderr);
  std::fflush(stderr);
}

// Hands a report to the runtime's message reporter; the message is data,
// never a format.
void runtime_reporter_hook(const char* file, int line, const char* keyword, int zero,
                           const char* message) {
  log_mesg(file, line, keyword, zero, "%s", message);
}

// Identical reports (same source, line and keyword) go on to the error
// hook, that is to the runtime's log files and the error hook program,
// through the runtime reporter's bound. A shell that floods the client with
// faulty frames then cannot rotate the log history away. The sink still
// gets every report: in the process it is cheap, and the client's sink
// marks the request as failed on a fatal one.
LogBound g_bound = {{}, 0, 0, log_bound_steady_ms};

DsErrorSink g_error_sink = default_error_sink;
DsOutputSink g_output_sink = default_output_sink;
DsErrorHook g_error_hook = runtime_reporter_hook;

// The catalog row whose current text is FORMAT itself, or null.
const char* keyword_of(const char* format) {
  for (const DsCatalogRow* row = ds_catalog; row->keyword; ++row)
    if (row->current == format) return row->keyword;
  return nullptr;
}

// Formats into BUF with the "%" bytes inside four-byte XCS characters of
// FORMAT protected, so that only the format's own directives are expanded.
// A text without the XCS escape byte holds no four-byte character, and
// the protection leaves it as it is: most formats and reports skip it.
void format_into(char* buf, size_t size, const char* format, va_list args) {
  char small[1024];
  std::string large;
  size_t length = std::strlen(format);
  const char* protected_format = format;
  if (std::memchr(format, XCS_ESCAPE, length)) {
    char* copy = small;
    if (length >= sizeof small) {
      large.resize(length + 1);
      copy = large.data();
    }
    XCSprotect_percent(copy, format, static_cast<int>(length + 1), 1);
    protected_format = copy;
  }
  std::vsnprintf(buf, size, protected_format, args);
  const size_t written = std::strlen(buf);
  if (std::memchr(buf, XCS_ESCAPE, written))
    XCSprotect_percent(buf, buf, static_cast<int>(written + 1), 0);
}

void format_report(char* buf, size_t size, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  format_into(buf, size, format, ap);
  va_end(ap);
}

}  // namespace

DsErrorSink DsSetErrorSink(DsErrorSink sink) {
  DsErrorSink old = g_error_sink;
  g_error_sink = sink ? sink : default_error_sink;
  return old;
}

DsOutputSink DsSetOutputSink(DsOutputSink sink) {
  DsOutputSink old = g_output_sink;
  g_output_sink = sink ? sink : default_output_sink;
  return old;
}

DsReportClock DsSetReportClock(DsReportClock clock) {
  DsReportClock old = g_bound.clock;
  log_bound_reset(&g_bound, clock);
  return old;
}

DsErrorHook DsSetErrorHook(DsErrorHook hook) {
  DsErrorHook old = g_error_hook;
  g_error_hook = hook;
  return old;
}

const char* DsCatalogText(int index) {
  if (index < 0 || index >= DS_CATALOG_SIZE) return ds_catalog[DS_INTERR].current;
  return ds_catalog[index].current;
}

const char* DsVFormatMessage(const char* format, va_list args) {
  format_into(g_formatted, sizeof g_formatted, format, args);
  g_last_keyword = keyword_of(format);
  return g_formatted;
}

const char* DsFormatMessage(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  const char* text = DsVFormatMessage(format, ap);
  va_end(ap);
  return text;
}

void DsReportError(const char* file, int line, const char* function, int severity,
                   const char* keyword, const char* message) {
  if (!keyword) keyword = kNoKeyword;
  if (!message) message = "";
  if (g_error_hook) {
    int held = 0;
    const bool pass = log_bound_pass(&g_bound, file, line, keyword, &held);
    if (held > 0) {
      char text[96];
      log_bound_held_text(text, sizeof text, held);
      g_error_hook(file, line, keyword, 0, text);
    }
    if (pass) g_error_hook(file, line, keyword, 0, message);
  }
  char report[kReport];
  format_report(report, sizeof report, ds_catalog[DS_ERRORIN].current, function ? function : "");
  size_t used = std::strlen(report);
  format_report(report + used, sizeof report - used, ds_catalog[DS_KEYWORDDEBUGMESS].current,
                std::strcmp(keyword, kNoKeyword) == 0 ? "" : keyword, file ? file : "", line,
                message);
  g_error_sink(severity, message, report);
}

void DsError(const char* file, int line, const char* function, const char* message) {
  const char* keyword = message == g_formatted ? g_last_keyword : keyword_of(message);
  DsReportError(file, line, function, DS_SEVERITY_ERROR, keyword, message);
}

void ds_report(const char* source, int line, const char* function, int severity, int index, ...) {
  va_list ap;
  va_start(ap, index);
  const char* text = DsVFormatMessage(DsCatalogText(index), ap);
  va_end(ap);
  DsReportError(source, line, function, severity, ds_catalog[index].keyword, text);
}

void DsTrace(const char* format, ...) {
  char text[kFormatted];
  va_list ap;
  va_start(ap, format);
  format_into(text, sizeof text, format, ap);
  va_end(ap);
  g_output_sink(text);
}
