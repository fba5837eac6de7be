// Texts of error numbers: the system's error numbers (the Windows last-error
// value) and the C runtime's errno numbers. Both keep errno and the
// last-error value unchanged.
#pragma once

#include <cstddef>

// The system's text of error NUMBER in BUFFER (SIZE bytes), without its
// final line end; with a null BUFFER a static 512-byte buffer. When the
// system has no text: "Retrieving system error message for error number
// '%lu' failed (system error code: %lu)."
const char* al_syserr_text(unsigned long number, char* buffer, std::size_t size);

// The C runtime's text of errno NUMBER in BUFFER (SIZE bytes; null: a static
// 512-byte buffer); when there is none: "Failure getting error text of
// error %d".
const char* al_errno_text(int number, char* buffer, std::size_t size);

// Windows: the errno value that stands for system error NUMBER of a file operation
// (EINVAL for the ones without a counterpart), so that errno and its text
// agree with what failed.
int al_errno_of_syserr(unsigned long number);

// The Windows last-error value of the calling thread, and setting it. Where
// the platform has none, one process-wide value that only these two touch.
unsigned long al_get_last_error();
void al_set_last_error(unsigned long value);

// Keeps errno and the last-error value of the scope's start and puts them
// back when the scope ends, whatever ran in between.
class AlErrorKeeper {
 public:
  AlErrorKeeper();
  ~AlErrorKeeper();
  AlErrorKeeper(const AlErrorKeeper&) = delete;
  AlErrorKeeper& operator=(const AlErrorKeeper&) = delete;
  int saved_errno() const { return errno_; }
  unsigned long saved_last_error() const { return last_error_; }
  // Puts the saved values back now (the scope's end does it again).
  void restore() const;

 private:
  int errno_;
  unsigned long last_error_;
};

// The database error texts: "" for 0, "database error %d" (the number less
// 1000) above 1000, the table's text, else "bdb_errno %d"; into BUFFER
// (SIZE bytes; null: a static one).
const char* al_db_error_text_of(int number, char* buffer, unsigned long size);
