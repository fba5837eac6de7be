/*
 * Keeps the trace switches as plain ints, builds time stamps and prints numbered debug lines.
 * Setters go through one helper and hand back the old value, while toggles yield the new one. A
 * time stamp takes its figures from the installed clock function and passes them to the formatter.
 * Nothing here locks, so the switches, the line counter and the static stamp buffer need callers
 * on one thread.
 */
#include "ds_trace.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "ds_error.h"

namespace {

int g_request_trace = 0;
int g_event_trace = 0;
int g_timestamp_trace = 0;
int g_sync_mode = 0;
int g_flush_after_reply = 0;
int g_debug_count = 0;

// ON is stored as given, so a getter may return a value other than 0 or 1; toggling any non-zero
// value gives 0.
int set_switch(int* sw, int on) {
  int old = *sw;
  *sw = on;
  return old;
}

void system_clock(DsLocalTime* now, unsigned long long* uptime_ms) {
  using namespace std::chrono;
  // Name lookup before :: ignores functions, so this means the chrono clock and not the enclosing
  // function.
  auto wall = system_clock::now();
  std::time_t secs = system_clock::to_time_t(wall);
  std::tm tm{};
#ifdef _WIN32
  localtime_s(&tm, &secs);
#else
  localtime_r(&secs, &tm);
#endif
  now->year = tm.tm_year + 1900;
  now->month = tm.tm_mon + 1;
  now->day = tm.tm_mday;
  now->hour = tm.tm_hour;
  now->minute = tm.tm_min;
  now->second = tm.tm_sec;
  now->millisecond =
      static_cast<int>(duration_cast<milliseconds>(wall.time_since_epoch()).count() % 1000);
  *uptime_ms = static_cast<unsigned long long>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

DsClock g_clock = system_clock;

}  // namespace

int DsGetRequestTrace() { return g_request_trace; }
int DsSetRequestTrace(int on) { return set_switch(&g_request_trace, on); }
int DsToggleRequestTrace() { return g_request_trace = !g_request_trace; }
int DsGetEventTrace() { return g_event_trace; }
int DsSetEventTrace(int on) { return set_switch(&g_event_trace, on); }
int DsToggleEventTrace() { return g_event_trace = !g_event_trace; }
int DsGetTimeStampTrace() { return g_timestamp_trace; }
int DsSetTimeStampTrace(int on) { return set_switch(&g_timestamp_trace, on); }
int DsToggleTimeStampTrace() { return g_timestamp_trace = !g_timestamp_trace; }
int DsGetSyncMode() { return g_sync_mode; }
int DsSetSyncMode(int on) { return set_switch(&g_sync_mode, on); }
int DsGetFlushAfterReply() { return g_flush_after_reply; }
int DsSetFlushAfterReply(int on) { return set_switch(&g_flush_after_reply, on); }

void DsSetClock(DsClock clock) { g_clock = clock ? clock : system_clock; }

char* DsFormatTimeStamp(char* buffer, const DsLocalTime* t, unsigned long long uptime_ms) {
  // For example 90061001 ms splits into 90061 s and 1 ms, printed as U+1d+01:01:01.001.
  const unsigned long long ms = uptime_ms % 1000, total_s = uptime_ms / 1000;
  std::snprintf(buffer, 64, "%04d/%02d/%02d %02d:%02d:%02d.%03d (U+%dd+%02d:%02d:%02d.%03d)",
                t->year, t->month, t->day, t->hour, t->minute, t->second, t->millisecond,
                static_cast<int>(total_s / 86400), static_cast<int>(total_s / 3600 % 24),
                static_cast<int>(total_s / 60 % 60), static_cast<int>(total_s % 60),
                static_cast<int>(ms));
  return buffer;
}

const char* DsTimeStamp() {
  static char buffer[64];
  DsLocalTime now{};
  unsigned long long uptime = 0;
  g_clock(&now, &uptime);
  return DsFormatTimeStamp(buffer, &now, uptime);
}

void DsPrintSyncMode() { DsTrace(g_sync_mode ? "Synchronize on\n" : "Synchronize off\n"); }

void DsDebugPrint(const char* tag, const char* format, ...) {
  // The counter rises before printing, and one sequence serves all tags.
  std::fprintf(stderr, "(%4d)%s:\t", ++g_debug_count, tag ? tag : "");
  va_list ap;
  va_start(ap, format);
  std::vfprintf(stderr, format, ap);
  va_end(ap);
  std::fflush(stderr);
}
