// The runtime's debug trace with its mask and sink.
#include "al_trace.h"

#include <cstdarg>
#include <cstdio>

#include "al_errtext.h"
#include "al_format.h"

namespace {
unsigned long g_debug_mask = 0;  // the runtime's trace mask
AlTraceSink g_trace_sink = nullptr;
}  // namespace

unsigned long al_debug_mask() { return g_debug_mask; }
void al_set_debug_mask(unsigned long mask) { g_debug_mask = mask; }

AlTraceSink al_set_debug_trace_sink(AlTraceSink sink) {
  AlTraceSink old = g_trace_sink;
  g_trace_sink = sink;
  return old;
}

void al_debug_trace(unsigned long mask, const char* format, ...) {
  if ((g_debug_mask & mask) != mask) return;
  // Taken before formatting and released at return, so the saved error state also spans the sink
  // call or the write below.
  AlErrorKeeper keep;
  char text[2048];
  va_list args;
  va_start(args, format);
  al_vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (g_trace_sink) {
    // The sink gets a pointer into this stack buffer, valid only during the call; one that keeps
    // the text must copy it.
    g_trace_sink(text);
  } else if (stderr && fileno(stderr) >= 0) {
    std::fputs(text, stderr);
  }
}
