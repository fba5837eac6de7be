// The bound on identical reports: a reporter that can be flooded (for
// example by a peer that keeps sending faulty frames) passes at most
// LOG_BOUND_BURST reports of one kind (same source, line and keyword) per
// LOG_BOUND_INTERVAL_MS on to its log, counts the rest, and announces the
// count before the first report of the kind after the interval, so that
// the flood cannot rotate the log history away.
#pragma once

constexpr int LOG_BOUND_BURST = 50;
constexpr unsigned long long LOG_BOUND_INTERVAL_MS = 60 * 1000;
constexpr int LOG_BOUND_KINDS = 16;

// Milliseconds of a monotonic clock.
using LogBoundClock = unsigned long long (*)();

struct LogBoundKind {
  const char* file;  // as given by the callers: constant texts
  int line;
  const char* keyword;
  unsigned long long start;  // when its interval began
  int passed;                // reports that went on in the interval
  int held;                  // reports held back in the interval
};

// One bound: the kinds seen last (a new kind takes the oldest row once all
// are used) and the clock it reads.
struct LogBound {
  LogBoundKind kinds[LOG_BOUND_KINDS];
  int used;
  int next;
  LogBoundClock clock;
};

// The steady clock's milliseconds.
unsigned long long log_bound_steady_ms();
// Starts BOUND afresh with CLOCK (null: the steady clock).
void log_bound_reset(LogBound* bound, LogBoundClock clock);
// Decides on one report of the kind (FILE, LINE, KEYWORD): true when it
// goes on. *HELD receives the number of reports of the kind held back in
// the interval that has just ended (0 when none), to be announced before it.
bool log_bound_pass(LogBound* bound, const char* file, int line, const char* keyword, int* held);
// The announcement of HELD held-back reports, with its newline, into OUT.
void log_bound_held_text(char* out, unsigned long size, int held);
