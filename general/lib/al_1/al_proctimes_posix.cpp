// Process CPU times and a millisecond tick count from the monotonic clock.
#include <sys/resource.h>
#include <time.h>

#include <climits>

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
