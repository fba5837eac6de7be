// File system helpers of the runtime: access checks that also work on
// directories and honour access rights.
#pragma once

// Access modes.
enum : int {
  HAL_ACCESS_EXISTS = 0,
  HAL_ACCESS_WRITE = 2,
  HAL_ACCESS_READ = 4,
  HAL_ACCESS_READ_WRITE = 6,
};
// Compatibility flags of HAL_access_ex.
enum : int {
  HAL_COMPAT_NATIVE = 1,  // opens the object for the access the mode names
  HAL_COMPAT_CRT = 2,     // the run-time library's access check
};

// 0 when PATH (a file or a directory) allows MODE, else -1 with errno set.
// Any compatibility but 1 or 2 is reported and gives -1.
int HAL_access_ex(const char* path, int mode, int compat);
