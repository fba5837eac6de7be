#include <direct.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "qpack_sys.h"

int qpack_is_link(const char* path) {
  DWORD a = GetFileAttributesA(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT) ? 1 : 0;
}

bool qpack_getcwd(char* buffer, int size) { return _getcwd(buffer, size) != nullptr; }

char qpack_separator() { return '\\'; }
unsigned long qpack_pid() { return GetCurrentProcessId(); }
