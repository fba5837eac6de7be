// Error texts from the C library. The system's numbers here are errno
// numbers too, so both texts come from strerror_r; the last-error value is
// the runtime's own.
#include "al_errtext.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
char g_syserr_buffer[512];
char g_errno_buffer[512];
unsigned long g_last_error = 0;

// strerror_r exists in two forms (XSI returns int, GNU returns char*); both
// are handled by overloads on the result type.
[[maybe_unused]] bool take_text(int result, char*, std::size_t) { return result == 0; }
[[maybe_unused]] bool take_text(char* result, char* buffer, std::size_t size) {
  if (!result) return false;
  if (result != buffer) std::snprintf(buffer, size, "%s", result);
  return true;
}

bool errno_text(int number, char* buffer, std::size_t size) {
  buffer[0] = '\0';
  return take_text(strerror_r(number, buffer, size), buffer, size) && buffer[0] != '\0';
}
}  // namespace

const char* al_syserr_text(unsigned long number, char* buffer, std::size_t size) {
  AlErrorKeeper keep;
  if (!buffer) {
    buffer = g_syserr_buffer;
    size = sizeof g_syserr_buffer;
  }
  if (size == 0) return buffer;
  if (number > 0x7FFFFFFFul || !errno_text(static_cast<int>(number), buffer, size)) {
    std::snprintf(buffer, size,
                  "Retrieving system error message for error number '%lu' failed (system error "
                  "code: %lu).",
                  number, static_cast<unsigned long>(errno));
  }
  return buffer;
}

const char* al_errno_text(int number, char* buffer, std::size_t size) {
  AlErrorKeeper keep;
  if (!buffer) {
    buffer = g_errno_buffer;
    size = sizeof g_errno_buffer;
  }
  if (size == 0) return buffer;
  if (!errno_text(number, buffer, size))
    std::snprintf(buffer, size, "Failure getting error text of error %d", number);
  return buffer;
}

unsigned long al_get_last_error() { return g_last_error; }
void al_set_last_error(unsigned long value) { g_last_error = value; }
