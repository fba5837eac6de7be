// Reports of the IPC layer.
#include "ipc_report.h"

#include <cstdio>

#include "al_log.h"
#include "nw_ipc.h"

void ipc_report(const char* source, int line, const char* keyword, int flags, const char* format,
                ...) {
  // A longer text is cut to 2047 characters and still ends with a NUL.
  char text[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // The finished text goes through "%s", so a percent sign inside it is not taken as a format
  // again.
  log_mesg(source, line, keyword, flags, "%s", text);
}

void ipc_report_message(const char* source, int line, const char* keyword, int message_class,
                        const char* format, ...) {
  char text[IPC_MESSAGE_SIZE];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  log_mesg(source, line, keyword, 0, "%s", text);
  ipc_set_message(message_class, "%s", text);
}
