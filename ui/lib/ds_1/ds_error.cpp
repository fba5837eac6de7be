#include "ds_error.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "al_log.h"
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

unsigned long long steady_ms() {
  using namespace std::chrono;
  return static_cast<unsigned long long>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The bound on identical reports (same source, line and keyword) that go
// on to the error hook, that is to the runtime's log files and the error
// hook program: at most kBurst of a kind per kIntervalMs, the rest counted;
// the first report of the kind after the interval is preceded by one line
// that says how many were held back. A shell that floods the client with
// faulty frames then cannot rotate the log history away. The sink still
// gets every report: in the process it is cheap, and the client's sink
// marks the request as failed on a fatal one.
constexpr int kBurst = 50;
constexpr unsigned long long kIntervalMs = 60 * 1000;
constexpr int kKinds = 16;

struct ReportKind {
  const char* file;  // as given by the callers: constant texts
  int line;
  const char* keyword;
  unsigned long long start;  // when its interval began
  int passed;                // reports that went on in the interval
  int held;                  // reports held back in the interval
};

struct ReportBound {
  ReportKind kinds[kKinds];
  int used;
  int next;  // the row a new kind takes once all are used
  DsReportClock clock;
};
ReportBound g_bound = {{}, 0, 0, steady_ms};

bool same_text(const char* a, const char* b) {
  return a == b || (a && b && std::strcmp(a, b) == 0);
}

ReportKind* report_kind(const char* file, int line, const char* keyword, unsigned long long now) {
  for (int i = 0; i < g_bound.used; ++i) {
    ReportKind& k = g_bound.kinds[i];
    if (k.line == line && same_text(k.file, file) && same_text(k.keyword, keyword)) return &k;
  }
  int at = g_bound.used < kKinds ? g_bound.used++ : g_bound.next++ % kKinds;
  g_bound.kinds[at] = ReportKind{file, line, keyword, now, 0, 0};
  return &g_bound.kinds[at];
}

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
  g_bound = ReportBound{{}, 0, 0, clock ? clock : steady_ms};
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
    const unsigned long long now = g_bound.clock();
    ReportKind* kind = report_kind(file, line, keyword, now);
    if (now - kind->start >= kIntervalMs) {
      if (kind->held > 0) {
        char held[96];
        std::snprintf(held, sizeof held, "%d more reports like the next one were held back\n",
                      kind->held);
        g_error_hook(file, line, keyword, 0, held);
      }
      kind->start = now;
      kind->passed = kind->held = 0;
    }
    if (kind->passed < kBurst) {
      ++kind->passed;
      g_error_hook(file, line, keyword, 0, message);
    } else {
      ++kind->held;
    }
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
