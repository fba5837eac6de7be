// The runtime's debug trace: texts that a bit of the debug mask switches
// on, to an installable sink.
#pragma once

// Formats at most 2047 characters to the trace sink (standard error without
// one) when every bit of MASK is in the debug mask (a MASK of 0 always
// passes); errno is kept.
void al_debug_trace(unsigned long mask, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// The sink of the trace (null: standard error); returns the previous one.
using AlTraceSink = void (*)(const char* text);
AlTraceSink al_set_debug_trace_sink(AlTraceSink sink);
// The debug mask: read or set.
unsigned long al_debug_mask();
void al_set_debug_mask(unsigned long mask);
