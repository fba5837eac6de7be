// The event module without Windows: no message-catalog library and no event
// log; an event goes to standard error with the fallback's source and id.
#include <cstdio>

#include "al_event_int.h"

int ev_sys_deliver(const char*, int type, const char* text) {
  return ev_deliver_event_log(kEvFallbackSource, type, kEvFallbackCategory, kEvFallbackId, text);
}

void ev_sys_forget_library() {}

int ev_sys_event_log(const char* source, int type, int category, unsigned long id,
                     const char* text) {
  std::fprintf(stderr, "%s[%lu] type %d category %d: %s\n", source, id, type, category, text);
  return 1;
}
