// The channel layer's platform steps on Windows.
#include <windows.h>

#include <io.h>
#include <sys/stat.h>

#include <cstring>

#include "ipc_sys.h"

int ipc_sys_pid() { return static_cast<int>(GetCurrentProcessId()); }

bool ipc_sys_path_exists(const char* path) { return path && *path && _access(path, 0) == 0; }

void ipc_sys_clear_umask() { _umask(0); }
