// Error texts from the system's message table and the C runtime.
#include "al_errtext.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
// Separate buffers, so a system text and an errno text fetched with null buffers can be used side
// by side. A second call of the same function overwrites its earlier text.
char g_syserr_buffer[512];
char g_errno_buffer[512];
}  // namespace

const char* al_syserr_text(unsigned long number, char* buffer, std::size_t size) {
  // Restores both error values on each return path, after the calls below have changed them.
  AlErrorKeeper keep;
  if (!buffer) {
    buffer = g_syserr_buffer;
    size = sizeof g_syserr_buffer;
  }
  if (size == 0) return buffer;
  // No arguments are passed, so inserts such as %1 must be left unexpanded. The size is capped at
  // 0xFFFF to stay within what the call accepts.
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           number, LANG_USER_DEFAULT, buffer,
                           static_cast<DWORD>(size > 0xFFFF ? 0xFFFF : size), nullptr);
  // Read at once, before the formatting below can replace the value.
  DWORD failure = GetLastError();
  // This also covers a BUFFER too small for the message, since the call then fails instead of
  // cutting the text.
  if (n == 0) {
    std::snprintf(buffer, size,
                  "Retrieving system error message for error number '%lu' failed (system error "
                  "code: %lu).",
                  number, static_cast<unsigned long>(failure));
    return buffer;
  }
  buffer[n < size ? n : size - 1] = '\0';
  std::size_t len = std::strlen(buffer);
  // System messages normally end in CR LF; one such pair is removed so the text can be placed
  // within a line.
  if (len >= 2 && buffer[len - 2] == '\r' && buffer[len - 1] == '\n') buffer[len - 2] = '\0';
  return buffer;
}

const char* al_errno_text(int number, char* buffer, std::size_t size) {
  AlErrorKeeper keep;
  if (!buffer) {
    buffer = g_errno_buffer;
    size = sizeof g_errno_buffer;
  }
  if (size == 0) return buffer;
  if (strerror_s(buffer, size, number) != 0 || buffer[0] == '\0')
    std::snprintf(buffer, size, "Failure getting error text of error %d", number);
  return buffer;
}

unsigned long al_get_last_error() { return GetLastError(); }
void al_set_last_error(unsigned long value) { SetLastError(value); }

// Several system errors share one errno value, so the mapping cannot be reversed: a sharing
// violation and a denied access both give EACCES.
int al_errno_of_syserr(unsigned long number) {
  switch (number) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_NO_MORE_FILES:
    case ERROR_INVALID_DRIVE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_DISK_FULL:
      return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    default:
      return EINVAL;
  }
}
