// Message reporter: the one sink for errors, warnings and information of
// the runtime and the programs built on it.
#pragma once

#include <cstdarg>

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
int log_mesg(const char* file, int line, const char* function, int keyword, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
int log_vmesg(const char* file, int line, const char* function, int keyword, const char* format,
              va_list args);

// Reports a fatal error and calls the fatal hook; does not end the process.
void Fatal(const char* file, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));

// The program name announced to the reporter ("UNKNOWN" before).
const char* log_get_progname();
