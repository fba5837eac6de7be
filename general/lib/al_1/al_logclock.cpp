// The reporter's clock: the local time of its record prefix, by the zone
// chooser (the user's zone or the platform's local time).
#include <ctime>

#include "al_init_int.h"
#include "al_log_internal.h"
#include "al_logsys.h"
#include "al_tz.h"

void log_sys_local_time(LogClock* clock) {
  int64_t now = al_sys_time();
  std::tm local{}, utc{};
  al_localtime(now, &local);
  al_gmtime(now, &utc);
  clock->year = local.tm_year + 1900;
  clock->month = local.tm_mon + 1;
  clock->day = local.tm_mday;
  clock->hour = local.tm_hour;
  clock->minute = local.tm_min;
  clock->second = local.tm_sec;
  // The offset from the two broken-down forms of one instant; they differ
  // by less than a day.
  int days = local.tm_yday - utc.tm_yday;
  if (days > 1) days = -1;
  if (days < -1) days = 1;
  clock->utc_offset_minutes =
      days * 24 * 60 + (local.tm_hour - utc.tm_hour) * 60 + (local.tm_min - utc.tm_min);
}

// Installed in the reporter before main; the runtime's link keeps this file
// in every program (al_keep_local_time).
namespace {
[[maybe_unused]] const bool g_clock_installed = (log_set_local_time(log_sys_local_time), true);
}  // namespace
extern "C" void al_keep_local_time() {}
