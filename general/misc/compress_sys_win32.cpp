#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "compress_sys.h"

// The run-time library's stat always answers one link; the file system
// knows better.
unsigned long long compress_link_count(const char* name) {
  HANDLE h = CreateFileA(name, FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 1;
  BY_HANDLE_FILE_INFORMATION info;
  BOOL ok = GetFileInformationByHandle(h, &info);
  CloseHandle(h);
  return ok && info.nNumberOfLinks > 0 ? info.nNumberOfLinks : 1;
}

int compress_stdin_is_tty() { return _isatty(0) ? 1 : 0; }

void compress_binary_std() {
  _setmode(0, _O_BINARY);
  _setmode(1, _O_BINARY);
}

char compress_separator() { return '\\'; }
