// Windows' side of the event sources: one-shot time-outs over timers
// without a window, delivered by the GUI thread's message loop, and the
// wake-up message to the main window.
#include <windows.h>

#include "ts_eventsrc.h"

namespace {
void CALLBACK timerProc(HWND, UINT, UINT_PTR timer, DWORD) { tsTimeOutExpired(timer); }

std::uintptr_t startTimer(unsigned long interval) {
  return SetTimer(nullptr, 0, static_cast<UINT>(interval), timerProc);
}
bool stopTimer(std::uintptr_t timer) { return KillTimer(nullptr, timer) != 0; }

const TsTimerBackend kSystemTimers = {startTimer, stopTimer};
}  // namespace

const TsTimerBackend& tsPlatformTimerBackend() { return kSystemTimers; }

void tsPostWakeUp(void* window) {
  if (window) PostMessageW(static_cast<HWND>(window), kTsWakeUpMessage, 0, 0);
}
