// The reporter under the process-wide lock: in multi-thread mode each call
// gets the lock and raises the nesting counter before, and lowers the
// counter and releases the lock after; otherwise it calls straight through.
#pragma once

#include "al_errtext.h"

// Gets the lock (in multi-thread mode) and returns VALUE; mt_unlock
// (al_mt.h) is its other half.
int mt_lock(int value);
int mt_log_mesg(const char* file, int line, const char* function, int keyword, const char* format,
                ...) __attribute__((format(printf, 5, 6)));
void mt_log_set_progname(const char* name, int mask, int start_flags, int text_mode);

// al_db_error_text_of, the database error texts, is in al_errtext.h.
