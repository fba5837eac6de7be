// The bound on identical reports.
#include "al_logbound.h"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

// Equal pointers settle the case of two nulls; a null never matches a text.
bool same_text(const char* a, const char* b) { return a == b || (a && b && std::strcmp(a, b) == 0); }

LogBoundKind* bound_kind(LogBound* bound, const char* file, int line, const char* keyword,
                         unsigned long long now) {
  for (int i = 0; i < bound->used; ++i) {
    LogBoundKind& k = bound->kinds[i];
    if (k.line == line && same_text(k.file, file) && same_text(k.keyword, keyword)) return &k;
  }
  // Rows 0 to 15 fill first; then the 17th kind replaces row 0, the 18th row 1, and so on round.
  int at = bound->used < LOG_BOUND_KINDS ? bound->used++ : bound->next++ % LOG_BOUND_KINDS;
  bound->kinds[at] = LogBoundKind{file, line, keyword, now, 0, 0};
  return &bound->kinds[at];
}

}  // namespace

unsigned long long log_bound_steady_ms() {
  using namespace std::chrono;
  return static_cast<unsigned long long>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void log_bound_reset(LogBound* bound, LogBoundClock clock) {
  *bound = LogBound{{}, 0, 0, clock ? clock : log_bound_steady_ms};
}

bool log_bound_pass(LogBound* bound, const char* file, int line, const char* keyword, int* held) {
  *held = 0;
  // A zero-filled bound therefore works without log_bound_reset.
  if (!bound->clock) bound->clock = log_bound_steady_ms;
  const unsigned long long now = bound->clock();
  LogBoundKind* kind = bound_kind(bound, file, line, keyword, now);
  // A new kind starts at this same reading, so it skips this branch. Intervals begin with a
  // report, not on a fixed grid.
  if (now - kind->start >= LOG_BOUND_INTERVAL_MS) {
    *held = kind->held;
    kind->start = now;
    kind->passed = kind->held = 0;
  }
  // With 70 reports in one interval, 50 pass and 20 are held; the first one at 60000 ms or later
  // passes with *held set to 20.
  if (kind->passed < LOG_BOUND_BURST) {
    ++kind->passed;
    return true;
  }
  ++kind->held;
  return false;
}

void log_bound_held_text(char* out, unsigned long size, int held) {
  std::snprintf(out, size, "%d more reports like the next one were held back\n", held);
}
