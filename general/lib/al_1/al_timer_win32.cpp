// The clocks on Windows: the system time and the performance counter.
#include <windows.h>

#include "al_timer_int.h"

namespace {

// 100-ns intervals from 1601 to 1970.
constexpr std::int64_t kEpochOffset = 116444736000000000LL;

}  // namespace

void al_system_wall_clock(AlTimeSpec* now) {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  std::int64_t t =
      (static_cast<std::int64_t>(ft.dwHighDateTime) << 32 | ft.dwLowDateTime) - kEpochOffset;
  now->tv_sec = t / 10000000;
  now->tv_nsec = t % 10000000 * 100;
}

bool al_perf_frequency(std::int64_t* ticks_per_second) {
  LARGE_INTEGER f;
  if (!QueryPerformanceFrequency(&f) || f.QuadPart <= 0) return false;
  *ticks_per_second = f.QuadPart;
  return true;
}

bool al_perf_counter(std::int64_t* ticks) {
  LARGE_INTEGER c;
  if (!QueryPerformanceCounter(&c)) return false;
  *ticks = c.QuadPart;
  return true;
}
