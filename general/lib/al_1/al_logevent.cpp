// Event mode's hand-over to the event module. Until that module exists the
// finished event is dropped; the other sinks of a message still see it.
#include "al_log_internal.h"

void log_event_deliver(const LogEvent*) {}
