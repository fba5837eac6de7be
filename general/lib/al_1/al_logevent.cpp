// Event mode's hand-over to the event module: the record's texts become
// the text parameters of an event without a code, reported at the record's
// level.
#include <cerrno>

#include "al_event.h"
#include "al_log_internal.h"
#include "al_porting.h"

void log_event_deliver(const LogEvent* record) {
  if (!record) return;
  msgvar_set_context(record->file, record->line, errno, record->level, 0, record->function, 0);
  aEvent* event = ev_new(0L, static_cast<EvParam*>(nullptr));
  // All events in use: the marker is reported, whose text says so.
  if (event->kind == EV_KIND_USED)
    for (int i = 0; i < record->count && i < kLogEventParams; ++i)
      if (EvParam* p = ev_param(EV_PT_TEXT, record->params[i])) ev_add_param(event, p);
  ev_report(record->level, event, nullptr);
}

// The reporter reaches the events only through this hand-over, installed
// before main; the runtime's link keeps this file in every program
// (al_keep_event_delivery), as the reporter's direct call did.
namespace {
[[maybe_unused]] const bool g_delivery_installed = (log_set_event_delivery(log_event_deliver), true);
}  // namespace
extern "C" void al_keep_event_delivery() {}
