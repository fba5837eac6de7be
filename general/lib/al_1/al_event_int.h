// What the event module's portable part asks of the platform.
#pragma once

// Hands TEXT of event TYPE (1 error, 2 warning, 4 information) for PROGRAM
// to the message-catalog library (loaded on first use, kept), or, when it
// cannot be loaded, to ev_deliver_event_log with category 124. Returns the
// reporting function's result (0 when the library lacks it).
int ev_sys_deliver(const char* program, int type, const char* text);
// Forgets the loaded library (tests).
void ev_sys_forget_library();
// The delivery to the system's event log itself.
int ev_sys_event_log(const char* source, int type, int category, unsigned long id,
                     const char* text);

// The fallback delivery: to the test sink when one is set, else to the
// system's event log. Returns non-zero on success.
int ev_deliver_event_log(const char* source, int type, int category, unsigned long id,
                         const char* text);

// The fixed values of the fallback.
constexpr const char* kEvFallbackSource = "Tarvex Halvane";
constexpr unsigned long kEvFallbackId = 1000;
constexpr int kEvFallbackCategory = 124;
