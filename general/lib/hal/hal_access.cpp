// The access check's choice of method.
#include <cerrno>

#include "al_log.h"
#include "hal_fileio.h"
#include "hal_int.h"

// Passes the check to the method compat names, keeping only bits 2 and 4 of mode, so 5 checks as
// 4.
int HAL_access_ex(const char* path, int mode, int compat) {
  if (!path) {
    errno = EINVAL;
    return -1;
  }
  switch (compat) {
    case HAL_COMPAT_CRT:
      return hal_crt_access(path, mode & HAL_ACCESS_READ_WRITE);
    case HAL_COMPAT_NATIVE:
      return hal_native_access(path, mode & HAL_ACCESS_READ_WRITE);
    default:
      log_mesg(__FILE__, __LINE__, "HAL_access_ex", 0, "No valid HAL compat flag specified.");
      // Set after the logging call, which could otherwise overwrite errno.
      errno = EINVAL;
      return -1;
  }
}
