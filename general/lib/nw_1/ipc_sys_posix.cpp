// The channel layer's platform steps on POSIX systems.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "ipc_sys.h"

int ipc_sys_pid() { return static_cast<int>(getpid()); }

bool ipc_sys_path_exists(const char* path) { return path && *path && access(path, F_OK) == 0; }

void ipc_sys_clear_umask() { umask(0); }
