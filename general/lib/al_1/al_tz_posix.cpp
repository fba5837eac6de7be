// The platform's time functions on POSIX systems.
#include <time.h>

#include "al_envpath.h"
#include "al_tz_int.h"

int64_t al_sys_mktime(std::tm* tm) {
  time_t t = mktime(tm);
  return static_cast<int64_t>(t);
}
void al_sys_tzset() { tzset(); }
int64_t al_sys_time_now() { return static_cast<int64_t>(time(nullptr)); }
bool tz_embedded_mode() { return al_embedded_mode() != 0; }
