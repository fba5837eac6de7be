// The process-wide abort hooks.
#include <cstdlib>

#include "al_abort_quiet.h"
#include "al_system.h"
#include "al_amt.h"

namespace {

AlAbortHook g_abort_hook = nullptr;
AlAbortHook g_pre_abort_hook = nullptr;

// The crash abort hands the stop to the crash filter where there is one.
void crash_abort() { al_platform_crash_abort(); }
// Stand-in until the allocation trace is linked in: its closing takes the
// place here.
void trace_close() { amt_close(); }

}  // namespace

AlAbortHook al_set_abort_hook(AlAbortHook hook) {
  AlAbortHook previous = g_abort_hook;
  g_abort_hook = hook;
  return previous;
}

AlAbortHook al_set_pre_abort_hook(AlAbortHook hook) {
  AlAbortHook previous = g_pre_abort_hook;
  g_pre_abort_hook = hook;
  return previous;
}

void al_fatal_stop() {
  if (g_pre_abort_hook) g_pre_abort_hook();
  al_quiet_platform_abort();
  if (g_abort_hook) {
    g_abort_hook();
    return;
  }
  al_platform_abort();
}

void al_abort() {
  if (g_abort_hook) {
    g_abort_hook();
    return;
  }
  std::abort();
}

void al_use_crash_abort() { g_abort_hook = crash_abort; }

void al_use_trace_close_before_abort() { g_pre_abort_hook = trace_close; }
