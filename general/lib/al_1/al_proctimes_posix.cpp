// Process CPU times and a millisecond tick count from the monotonic clock;
// the system's calendar time and its broken-down forms (the library start,
// the time zones and the reporter's clock take them from here).
#include <sys/resource.h>
#include <time.h>

#include <climits>
#include <ctime>

#include "al_init_int.h"
#include "al_system.h"

namespace {

int32_t to_ms(const timeval& t) {
  int64_t ms = static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_usec / 1000;
  return ms > INT32_MAX || ms < 0 ? INT32_MIN : static_cast<int32_t>(ms);
}

}  // namespace

int64_t proc_times(ProcTimes* out) {
  rusage usage;
  timespec now;
  if (getrusage(RUSAGE_SELF, &usage) != 0 || clock_gettime(CLOCK_MONOTONIC, &now) != 0) return -1;
  out->user_ms = to_ms(usage.ru_utime);
  out->kernel_ms = to_ms(usage.ru_stime);
  uint64_t ticks =
      static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
  return static_cast<int64_t>(ticks & 0xFFFFFFFFu);
}

int64_t al_sys_time() {
  std::time_t now = std::time(nullptr);
  return now == static_cast<std::time_t>(-1) ? -1 : static_cast<int64_t>(now);
}

bool al_sys_break_down(int64_t t, bool utc, std::tm* out) {
  std::time_t value = static_cast<std::time_t>(t);
  return (utc ? gmtime_r(&value, out) : localtime_r(&value, out)) != nullptr;
}
