// What the clocks need of the platform.
#pragma once

#include <cstdint>

#include "al_timer.h"

// The system's wall clock, to the millisecond at least.
void al_system_wall_clock(AlTimeSpec* now);
// The performance counter's ticks per second, and its reading; false when
// the machine cannot answer.
bool al_perf_frequency(std::int64_t* ticks_per_second);
bool al_perf_counter(std::int64_t* ticks);
