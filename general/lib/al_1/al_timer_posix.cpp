// The clocks on POSIX systems: the real-time clock, and the monotonic clock
// in nanosecond ticks as the performance counter.
#include <time.h>

#include "al_timer_int.h"

void al_system_wall_clock(AlTimeSpec* now) {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  now->tv_sec = ts.tv_sec;
  now->tv_nsec = ts.tv_nsec;
}

bool al_perf_frequency(std::int64_t* ticks_per_second) {
  *ticks_per_second = 1000000000;
  return true;
}

bool al_perf_counter(std::int64_t* ticks) {
  timespec ts;
  if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return false;
  *ticks = static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
  return true;
}
