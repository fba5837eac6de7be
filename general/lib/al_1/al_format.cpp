// Formatting helpers and error output of the runtime.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "al_errtext.h"
#include "al_format.h"

int al_vsnprintf(char* buffer, std::size_t size, const char* format, va_list args) {
  if (size == 0) {
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    return n;
  }
  int n = std::vsnprintf(buffer, size, format, args);
  buffer[size - 1] = '\0';
  if (n < 0) buffer[0] = '\0';
  return n;
}

int al_snprintf(char* buffer, std::size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = al_vsnprintf(buffer, size, format, args);
  va_end(args);
  return n;
}

std::size_t al_strnlen(const char* text, std::size_t max) {
  std::size_t n = 0;
  while (n < max && text[n]) ++n;
  return n;
}

void al_perror(const char* text) {
  int err = errno;
  std::fflush(stderr);
  errno = err;
  al_set_last_error(static_cast<unsigned long>(err));
  std::perror(text);
}
