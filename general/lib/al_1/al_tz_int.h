// Inside the zone code: the platform's parts and the test hooks.
#pragma once

#include <cstdint>
#include <ctime>

#include "al_tz.h"

// The zone file posixrules; false when there is none.
bool tz_load_posixrules(TzState* state);
// Forgets the process zone (tests).
void tz_reset_for_tests();
// The platform's mktime and tzset, the current time.
int64_t al_sys_mktime(std::tm* tm);
void al_sys_tzset();
int64_t al_sys_time_now();
// Whether the process runs embedded in the client program.
bool tz_embedded_mode();
