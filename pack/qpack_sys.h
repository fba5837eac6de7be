// What qpack needs of the platform beyond the runtime.
#pragma once

// 1 when PATH is a symbolic link (on Windows a reparse point).
int qpack_is_link(const char* path);
// The separator of paths written to the file system.
char qpack_separator();
// This process's id, for names of temporary files.
unsigned long qpack_pid();
