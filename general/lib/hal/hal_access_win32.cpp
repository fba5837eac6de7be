// Access checks on Windows: the run-time library's, and one that opens the
// object so that directories and access rights are honoured.
#include <windows.h>

#include <io.h>

#include <cerrno>

#include "al_errtext.h"
#include "hal_int.h"

int hal_crt_access(const char* path, int mode) { return _access(path, mode); }

int hal_native_access(const char* path, int mode) {
  DWORD access = 0;
  if (mode & 2) access |= GENERIC_WRITE;
  if (mode & 4) access |= GENERIC_READ;
  HANDLE handle = CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    errno = al_errno_of_syserr(error);
    SetLastError(error);
    return -1;
  }
  CloseHandle(handle);
  return 0;
}
