// Reporter state shared by the reporter's sources, and the seams tests use.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "al_log.h"
#include "al_logsys.h"

// Texts of messages are at most this many characters.
constexpr int kLogTextMax = 16383;

struct LogState {
  int mask = 0;            // the enabled mask
  bool file_mode = false;  // log-file mode, else event mode
  char prefix[1024] = "UNKNOWN";
  int raw_flags = 0;  // flags of the record in progress
  int flags = 0;      // its effective flags
  bool busy = false;  // a message is being reported
  int suppress = 0;   // 0 normal, 1 suppressed, -1 suppression switched off
  int suppress_depth = 0;
  int file_number = -1;  // cached log file number, -1 not read yet
  bool window_create_first = true;
  int window_line = 0;
  LogMessageHook message_hook = nullptr;
  LogMessageHook host_callback = nullptr;
  LogStderrCallback stderr_copy = nullptr;
  LogExtraInfoCallback extra_info = nullptr;
  LogRecordStart record_start = nullptr;
  LogRecordText record_text = nullptr;
  LogRecordEnd record_end = nullptr;
  LogWindowCreate window_create = nullptr;
  LogWindowExists window_exists = nullptr;
  LogWindowAppend window_append = nullptr;
  // The client's start: the user field (at most 8 characters of XCS text,
  // an escaped character taking 4 bytes) and the started mark.
  char user[8 * 4 + 1] = "";
  bool started = false;
};

LogState& log_state();

// Marks the reporter busy for the scope, so that a message reported from a
// callback is dropped.
class LogBusyScope {
 public:
  LogBusyScope() : previous_(log_state().busy) { log_state().busy = true; }
  ~LogBusyScope() { log_state().busy = previous_; }
  LogBusyScope(const LogBusyScope&) = delete;
  LogBusyScope& operator=(const LogBusyScope&) = delete;

 private:
  bool previous_;
};

// The effective flags of GIVEN under MASK: 0x1E0 always kept, the other bits
// reduced to the mask; none of them given: the whole mask.
int log_effective_flags(int given, int mask);

// Formats a message text as the reporter does ("%" protection, the "C"
// character-type locale, at most 16383 characters), removes one trailing
// newline and converts it for output into OUT (16384 bytes). Returns the
// length of OUT.
int log_format_text(char* out, const char* format, va_list args);

// The record prefix of FLAGS (kind letter) into BUFFER (64 bytes).
const char* log_record_prefix(int flags, char* buffer);
// The user name of the user environment (null when none).
const char* log_user_name();

// Writes a text of the open record: kinds 1 and 2 go to the record text
// callback; kinds 0 and 1 to the log file, line by line, each line with the
// record prefix when PREFIXED.
void log_record_text(int fd, int kind, const char* text, int length, bool prefixed);

// Standard error with its copy: one line, flushed.
void log_write_stderr(const char* line, std::size_t length);

// Event mode: the finished event of one record, handed to the event module
// by log_event_deliver.
constexpr int kLogEventParams = 16;
struct LogEvent {
  int level;  // 1 information, 2 warning, 3 error
  int count;  // parameters in use
  const char* params[kLogEventParams];
  const char* program;
  const char* file;
  int line;
  const char* function;
};
// Adds a text parameter to the current event (dropped past 16).
void log_event_add_text(const char* text);
// Hands one finished event to the event module (al_logevent.cpp holds the
// interim body, which drops it).
void log_event_deliver(const LogEvent* event);
// What modules above the reporter install in it before main: the hand-over
// of event mode (the events), the local time of the record prefix (the
// zone chooser) and the process identity (the library start).
void log_set_event_delivery(void (*deliver)(const LogEvent*));
void log_set_local_time(void (*clock)(LogClock*));
void log_set_identity(const char* (*identity)());

// Seams for tests: the clock and the user name of the record prefix (null
// restores the real ones), and the reporter back to its state at start.
void log_seam_set_clock(void (*clock)(LogClock*));
void log_seam_set_user_name(const char* name);
void log_seam_reset();
// Events of event mode go to SINK instead of the event module (null: back
// to the event module).
void log_seam_set_event_sink(void (*sink)(const LogEvent*));
