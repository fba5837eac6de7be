// Natively there are no system timers and no message loop to wake: tests
// install their own timer backend.
#include "ts_eventsrc.h"

namespace {
std::uintptr_t noTimer(unsigned long) { return 0; }
bool noStop(std::uintptr_t) { return false; }
const TsTimerBackend kNoTimers = {noTimer, noStop};
}  // namespace

const TsTimerBackend& tsPlatformTimerBackend() { return kNoTimers; }

void tsPostWakeUp(void*) {}
