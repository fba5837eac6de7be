#include <windows.h>

#include "qpack_sys.h"

// The runtime's status knows no links on Windows; the name's own
// attributes tell a reparse point (a symbolic link or a junction).
int qpack_is_link(const char* path) {
  DWORD a = GetFileAttributesA(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT) ? 1 : 0;
}

char qpack_separator() { return '\\'; }
unsigned long qpack_pid() { return GetCurrentProcessId(); }
