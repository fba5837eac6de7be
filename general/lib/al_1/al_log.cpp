// Placeholder reporter: formats to standard error until the full reporter
// lands. Keeps errno.
#include "al_log.h"

#include <cerrno>
#include <cstdio>

int log_vmesg(const char*, int, const char*, int, const char* format, va_list args) {
  int saved = errno;
  char text[16384];
  std::vsnprintf(text, sizeof text, format, args);
  std::fprintf(stderr, "%s\n", text);
  errno = saved;
  return 0;
}

int log_mesg(const char* file, int line, const char* function, int keyword, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int r = log_vmesg(file, line, function, keyword, format, ap);
  va_end(ap);
  return r;
}

void Fatal(const char* file, int line, const char* format, ...) {
  char text[1024];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  log_mesg(file, line, "Fatal", 0, "%s", text);
}

const char* log_get_progname() { return "UNKNOWN"; }
