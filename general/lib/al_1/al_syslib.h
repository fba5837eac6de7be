// The system library path: the process variable PATH, through which the
// system finds a loaded library's own dependencies.
#pragma once

#include <cstddef>

enum : int {
  SYSLIB_PATH_PREPEND = 1,  // the directory goes in front (else at the end)
  SYSLIB_PATH_REPLACE = 2,  // PATH becomes the directory alone
};
// The longest PATH value setSystemLibPath sets.
constexpr int SYSLIB_PATH_MAX = 4096;

// Puts DIRECTORY into PATH as FLAGS say. Nothing for an empty directory, or
// when PATH already holds it as a whole element (compared without case).
// Every "/" becomes "\". A value longer than SYSLIB_PATH_MAX characters is
// cut, set and reported.
void setSystemLibPath(const char* directory, int flags);

// The new PATH value for setSystemLibPath from OLD_PATH (null: unset) into
// OUT (SIZE bytes, cut to fit): 0 unchanged (OUT empty), 1 a new value.
int al_syslib_path_value(const char* old_path, const char* directory, int flags, char* out,
                         std::size_t size);
