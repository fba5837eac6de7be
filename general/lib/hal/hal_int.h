// The platform halves of the file system helpers.
#pragma once

// The run-time library's access check of MODE (bits 2 and 4).
int hal_crt_access(const char* path, int mode);
// Opens PATH (a directory too) for the access MODE names and closes it
// again: 0, or -1 with errno set.
int hal_native_access(const char* path, int mode);
