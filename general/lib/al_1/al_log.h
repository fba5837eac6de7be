// Message reporter: the one sink for errors, warnings and information of
// the runtime and the programs built on it.
//
// A message goes, as its keyword flags and the enabled mask say, to standard
// error, standard output, the host callback, the message hook, the host
// message window (client-embedded mode), the error-hook command and the log.
// The log is either shared log files under the log directory (log-file
// mode, when USE_LOGFILE holds a non-zero number at log_set_progname) or
// events (event mode). Every function here leaves errno and the last-error
// value as they were on entry.
#pragma once

#include <cstdarg>
#include <cstddef>

// Keyword flags of log_mesg.
enum : int {
  LOG_KW_LOG = 0x001,      // the log (log record or event)
  LOG_KW_STDERR = 0x002,   // standard error
  LOG_KW_STDOUT = 0x004,   // standard output
  LOG_KW_ERRNO = 0x020,    // append errno and its text
  LOG_KW_HOST = 0x040,     // the host callback
  LOG_KW_WARNING = 0x080,  // a warning
  LOG_KW_INFO = 0x100,     // information (neither: an error)
};

// Reports one message; errno and the last-error value are as on entry.
// The caller's bits 0x1E0 always hold; its sink bits are reduced to the
// enabled mask, and a message without sink bits goes to every sink of the
// mask. The text is cut at 16383 characters and loses one trailing newline.
int log_mesg(const char* file, int line, const char* function, int keyword, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
int log_vmesg(const char* file, int line, const char* function, int keyword, const char* format,
              va_list args);

// Reports a fatal error and calls the fatal hook; does not end the process.
void Fatal(const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// The function Fatal calls with (file, line, text) after reporting.
void al_set_fatal_hook(void (*hook)(const char* file, int line, const char* text));

// The program name announced to the reporter ("UNKNOWN" before).
const char* log_get_progname();
// The user-and-host text of this process.
const char* log_get_user_host();

// Announces the program: sets the enabled mask, chooses log-file or event
// mode from USE_LOGFILE, starts the runtime for the program and loads the
// user environment; text mode 1 or 2 sets the XCS text mode. With text mode
// 0 (outside client-embedded mode) a missing user name ends the process.
void log_set_progname(const char* name, int mask, int start_flags, int text_mode);
void log_init(const char* name, int mask, int start_flags);  // text mode 1
void log_init_default(const char* name, int mask);           // start flags 2, text mode 1
void log_init_program(const char* name, int mask);           // start flags 2, text mode 0
// The client's start of the reporter: the runtime started for PROGRAM
// (start flags 2), the reporter's exit callback registered in the
// emergency slots unless it is there already, the reporter marked as
// started.
void log_reset_state(const char* program);
bool log_started();
// The client's user: the operating-system user name is read; unless the
// runtime is embedded or FLAGS holds LOG_USER_KEEP_ENV, the user
// environment is loaded and its user name copied into the reporter's user
// field, cut to 8 characters (never inside one). False when the
// operating-system user or the environment's user name is missing.
constexpr int LOG_USER_KEEP_ENV = 0x2;
bool log_init_user(int flags);
// The reporter's user field ("" before log_init_user).
const char* log_get_user();
// With TOLM_DISPLAY_ALLOC_SYMBOLS "1": the allocator's entry points to standard error.
void log_display_alloc_symbols();

// The enabled mask: set (returning the previous one) or read.
int log_set_mask(int mask);
int log_get_mask();

// One record of several texts. log_begin_record returns the descriptors of
// the log file and the lock file (-1 when not open); the texts go to the
// sinks of the record's flags; log_end_record closes the record.
struct LogRecord {
  int log_fd;
  int lock_fd;
};
LogRecord log_begin_record(int keyword, int line, const char* file, const char* function);
void log_block_printf(LogRecord record, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
void log_block_vprintf(LogRecord record, const char* format, va_list args);
void log_end_record(LogRecord record);

// Silence that nests: while any log_suppress_begin is open, nothing is
// reported.
void log_suppress_begin();
void log_suppress_end();

// The log directory into BUFFER (1024 bytes); null when there is none.
char* log_dir(char* buffer);

// Formats at most 511 characters to the debugger output.
void log_debug_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Callbacks of the host program.
using LogMessageHook = int (*)(const char* file, int line, const char* function, int keyword,
                               const char* text);
using LogStderrCallback = void (*)(const char* line);
using LogExtraInfoCallback = void (*)(char* buffer);  // fills up to 1024 bytes
using LogRecordStart = void (*)(const char* prefix);
using LogRecordText = void (*)(const char* text, int length);
using LogRecordEnd = void (*)();
using LogWindowCreate = void (*)(const char* title);
using LogWindowExists = int (*)();
using LogWindowAppend = void (*)(const char* line);

void log_set_message_hook(LogMessageHook hook);        // every message (not client-embedded)
void log_set_host_callback(LogMessageHook callback);   // messages with LOG_KW_HOST
void log_set_stderr_callback(LogStderrCallback copy);  // every standard-error line
void log_set_extra_info_callback(LogExtraInfoCallback callback);
void log_set_window_callbacks(LogWindowCreate create, LogWindowExists exists,
                              LogWindowAppend append);
void log_set_record_callbacks(LogRecordEnd end, LogRecordStart start, LogRecordText text);
