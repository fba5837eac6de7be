// Events: in event mode every logged message becomes an event, a code and up
// to 16 typed parameters, whose text comes from the message catalog of the
// user's language and goes to the message-catalog library Tolmmsg.dll, or,
// without that library, to the Windows event log. Also the event
// configuration (lib/evconf.ini): per level, program, user and event code,
// the destinations of an event.
//
// Events and parameters come from process-wide pools (16 events, 256
// parameters) without locks; one report runs at a time.
#pragma once

#include <cstddef>
#include <vector>

// ---- Event codes ---------------------------------------------------------------------
// Three letters ("@" or "A" to "Z") and four digits, as the number
// ((l1 - 64) * 1024 + (l2 - 64) * 32 + (l3 - 64)) * 10000 + digits.
// The number of TEXT, or -1 when it is no event code (exactly seven
// characters).
long ev_code_value(const char* text);
// The code as three letters and "%04d" into BUFFER (at least 8 bytes).
char* ev_code_text(long code, char* buffer, std::size_t size);
// The number of a category (three letters), or -1.
long ev_category_value(const char* text);

// ---- Events and parameters -------------------------------------------------------------
enum : int {
  EV_PT_FREE = 0,
  EV_PT_POINTER = 1,
  EV_PT_DOUBLE = 2,
  EV_PT_LONG = 3,
  EV_PT_ULONG = 4,
  EV_PT_INT = 5,
  EV_PT_UINT = 6,
  EV_PT_TEXT = 7,
  EV_PT_DATA = 8,
  EV_PT_EVENT = 9,
  EV_PT_EVENT2 = 10,
};
enum : int { EV_KIND_FREE = 0, EV_KIND_USED = 9, EV_KIND_NO_FREE = 10 };
constexpr int EV_MAX_PARAMS = 16;
constexpr int EV_POOL_EVENTS = 16;
constexpr int EV_POOL_PARAMS = 256;
constexpr std::size_t EV_TEXT_AREA = 40960;

struct EvParam;
struct aEvent {
  int kind;
  long code;
  int count;
  EvParam* params[EV_MAX_PARAMS];
  bool used[EV_MAX_PARAMS];  // referred to by the message text
};

// A free event with CODE and the parameters that follow (ended by a null
// parameter; at most 16 are attached, a null one in between ends the
// list); the no-free-event marker (kind 10) when all 16 are in use.
aEvent* ev_new(long code, ...);
// A free parameter of TYPE with the value that follows (of the type's C
// type: void*, double, long, unsigned long, int, unsigned, const char*
// (kept, not copied), const void*, aEvent*); null when all 256 are in use
// or TYPE is unknown.
EvParam* ev_param(int type, ...);
// A text parameter holding the formatted text, stored in the report's
// text area (cut to what is left of it); null when no parameter is free.
EvParam* ev_param_text(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Attaches PARAM to EVENT (in use, fewer than 16 attached): 0, else -1.
int ev_add_param(aEvent* event, EvParam* param);
// Releases EVENT and its parameters (an attached event too).
void ev_free(aEvent* event);
// The event's text (valid until the next text is built); the event is
// released. Errors give their texts: "NULL aEvent", "Event already free",
// "No free aEvent (16 used)", "Invalid aEvent type %d".
const char* ev_text(aEvent* event);
// The event's text into BUFFER, writing at most POSITION bytes with the
// terminating NUL (so at most POSITION - 1 characters); the event and the
// text area are released. Returns BUFFER.
char* ev_text_copy(std::size_t position, char* buffer, aEvent* event);
// Reports EVENT at LEVEL (0 and 1 information, 2 warning, else error) and
// releases it: the event's text to Tolmmsg.dll's TolmMsgReportEvent with
// the program's category, else to the Windows event log (source "Tarvex
// Halvane", id 1000, category 124). A report while another runs only
// releases the event. OUT (may be null) and the result: the reporting
// function's result, 0 when nothing was reported.
int ev_report(int level, aEvent* event, int* out);
// Starts the module for PROGRAM: the runtime's start, one emergency hook
// (unless ev_no_exit_hook was called) and empty pools.
void ev_start(const char* program);
void ev_no_exit_hook();

// In event mode: reports LIB9999 with "(default mail message)" at level 4.
void log_mail_default();
// The exit hook of log-file mode: log_mail_default when the reporter is
// then in event mode and log_mark_mail_done was not called.
void log_mail_at_exit(long argument);
void log_mark_mail_done();

// Pool use (tests): events and parameters in use.
int ev_events_in_use();
int ev_params_in_use();

// ---- Seams (tests) -------------------------------------------------------------------------
// The message of CODE instead of the language text files (null: back to
// them). The function returns null when it has no message.
using EvMessageSource = const char* (*)(long code);
void ev_seam_set_messages(EvMessageSource source);
// Every delivery to the Windows event log goes to SINK instead (null: to
// the event log).
using EvEventLogSink = void (*)(const char* source, int type, int category, unsigned long id,
                                const char* text);
void ev_seam_set_event_log(EvEventLogSink sink);
// Forgets the loaded message-catalog library so that the next report loads
// it again (tests switch between with and without it).
void ev_seam_reload_library();

// ---- Event configuration ---------------------------------------------------------------------
enum : int { EV_LEVEL_DEBUG, EV_LEVEL_INFO, EV_LEVEL_WARNING, EV_LEVEL_ERROR, EV_LEVEL_FATAL };
// "DEBUG", "INFO", "WARNING", "ERROR", "FATAL"; null outside 0 to 4.
const char* evcnf_level_name(int level);
// A level setting: a number limited to 0 to 4, or a name the level's name
// starts with (any case); FALLBACK for anything else.
int evcnf_parse_level(const char* text, int fallback);
enum : int {
  EV_DEST_NULL,
  EV_DEST_DEFAULT,
  EV_DEST_DEFSCREEN,
  EV_DEST_DEFLOG,
  EV_DEST_LOG,
  EV_DEST_SCREEN,
  EV_DEST_FILE,
  EV_DEST_COMMAND,
};
// The destination id of NAME (any case), or -1.
int evcnf_dest_id(const char* name);
const char* evcnf_dest_name(int id);

constexpr int EVCNF_MAX_FILTERS = 99;
constexpr int EVCNF_MAX_DESTS = 8;
constexpr int EVCNF_MAX_RECORDS = 9;
struct EvCnfRange {
  long from, to;
};
struct EvCnfDest {
  int id;
  char name[16];
};
struct EvCnfFilter {
  char section[64];
  int level;
  bool include;
  int range_count;
  std::vector<EvCnfRange> ranges;  // as many as the file lists
  int dest_count;
  EvCnfDest dests[EVCNF_MAX_DESTS];
  unsigned dest_bits;
  int record_count;
  char records[EVCNF_MAX_RECORDS][256];
};

// Reads the default filter: its level from the setting "level" of the
// "defaults" class (above 2 counts as 2; also the configuration's default
// level), every event, destination "default", record texts of the section
// "defaults".
void evcnf_init();
// Reads the [OUTPUT] filters that apply to the current program and user.
void evcnf_read_output();
// Selects the filters for an event of LEVEL and CODE; the number selected
// (0 when a selected filter sends to "null" alone).
int EvCnfCheck(int level, long code);
// Prints the selected filters' destinations after TEXT.
void evcnf_print(const char* text);
// The destination mode (1 to 3; other values are ignored); 0 until set.
// The reporter keeps it (log_set_mask switches it in event mode).
void evcnf_set_mode(int mode);
int evcnf_mode();
using EvCnfHook = void (*)(const EvCnfFilter* filter);
void evcnf_set_hook(EvCnfHook hook);
// The configuration as read (tests): the default filter, the [OUTPUT]
// filters, the filters the last EvCnfCheck selected.
const EvCnfFilter* evcnf_default_filter();
int evcnf_filter_count();
const EvCnfFilter* evcnf_filter(int index);
int evcnf_selected_count();
const EvCnfFilter* evcnf_selected(int index);
int evcnf_default_level();

// Seams (tests): settings come from READER instead of evconf.ini (null:
// back to the file); the program and user names the filters match.
using EvCnfReader = void (*)(const char* section, const char* key, char* out, std::size_t size);
void evcnf_seam_set_reader(EvCnfReader reader);
void evcnf_seam_set_names(const char* program, const char* user);
// The configuration's messages go to PRINTER instead of standard output.
using EvCnfPrinter = void (*)(const char* text);
void evcnf_seam_set_printer(EvCnfPrinter printer);
