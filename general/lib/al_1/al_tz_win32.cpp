// The platform's time functions on Windows: the 64-bit run-time forms.
#include <time.h>

#include "al_envpath.h"
#include "al_tz_int.h"

int64_t al_sys_mktime(std::tm* tm) { return static_cast<int64_t>(_mktime64(tm)); }
void al_sys_tzset() { _tzset(); }
int64_t al_sys_time_now() { return static_cast<int64_t>(_time64(nullptr)); }
bool tz_embedded_mode() { return al_embedded_mode() != 0; }
