// Process CPU times and the tick count.
#include <windows.h>

#include <climits>

#include "al_system.h"

namespace {

// FILETIME counts 100-nanosecond units.
int32_t to_ms(const FILETIME& t) {
  uint64_t units = (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  uint64_t ms = units / 10000;
  return ms > static_cast<uint64_t>(INT32_MAX) ? INT32_MIN : static_cast<int32_t>(ms);
}

}  // namespace

int64_t proc_times(ProcTimes* out) {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return -1;
  out->user_ms = to_ms(user);
  out->kernel_ms = to_ms(kernel);
  return static_cast<int64_t>(GetTickCount());
}
