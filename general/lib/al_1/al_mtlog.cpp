// The reporter's calls under the process-wide lock (the database error
// texts are in al_errtext.cpp).
#include "al_mtlog.h"

#include <cstdarg>
#include <cstdio>

#include "al_log.h"
#include "al_mt.h"


int mt_lock(int value) {
  if (mt_enabled()) {
    mt_lock_get();
    mt_nesting_raise();
  }
  return value;
}

int mt_log_mesg(const char* file, int line, const char* function, int keyword, const char* format,
                ...) {
  va_list ap;
  va_start(ap, format);
  int r = mt_locked([&] { return log_vmesg(file, line, function, keyword, format, ap); });
  va_end(ap);
  return r;
}

void mt_log_set_progname(const char* name, int mask, int start_flags, int text_mode) {
  mt_locked([&] { log_set_progname(name, mask, start_flags, text_mode); });
}
