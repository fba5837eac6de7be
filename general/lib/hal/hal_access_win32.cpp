// Access checks on Windows: the run-time library's, and one that opens the
// object so that directories and access rights are honoured.
#include <windows.h>

#include <io.h>

#include <cerrno>

#include "hal_int.h"

namespace {
// The errno value for a Windows error of an open.
int errno_of(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_DRIVE:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    default:
      return EINVAL;
  }
}
}  // namespace

int hal_crt_access(const char* path, int mode) { return _access(path, mode); }

int hal_native_access(const char* path, int mode) {
  DWORD access = 0;
  if (mode & 2) access |= GENERIC_WRITE;
  if (mode & 4) access |= GENERIC_READ;
  HANDLE handle = CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    errno = errno_of(error);
    SetLastError(error);
    return -1;
  }
  CloseHandle(handle);
  return 0;
}
