// Process CPU times and the tick count; the system's calendar time and its
// broken-down forms (the library start, the time zones and the reporter's
// clock take them from here).
#include <windows.h>

#include <climits>
#include <ctime>

#include "al_init_int.h"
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

int64_t al_sys_time() {
  __time64_t now = _time64(nullptr);
  return now == static_cast<__time64_t>(-1) ? -1 : static_cast<int64_t>(now);
}

bool al_sys_break_down(int64_t t, bool utc, std::tm* out) {
  __time64_t value = static_cast<__time64_t>(t);
  return (utc ? _gmtime64_s(out, &value) : _localtime64_s(out, &value)) == 0;
}
