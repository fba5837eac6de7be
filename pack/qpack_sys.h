// What qpack needs of the platform beyond the runtime.
#pragma once

// 1 when PATH is a symbolic link (never on Windows, whose walk shows none).
int qpack_is_link(const char* path);
// The working directory into BUFFER (SIZE bytes); false when unknown or too long.
bool qpack_getcwd(char* buffer, int size);
// The separator of paths written to the file system.
char qpack_separator();
// This process's id, for names of temporary files.
unsigned long qpack_pid();
