#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "qpack_sys.h"

int qpack_is_link(const char* path) {
  struct stat st;
  return ::lstat(path, &st) == 0 && S_ISLNK(st.st_mode) ? 1 : 0;
}

bool qpack_getcwd(char* buffer, int size) {
  return ::getcwd(buffer, static_cast<size_t>(size)) != nullptr;
}

char qpack_separator() { return '/'; }
unsigned long qpack_pid() { return static_cast<unsigned long>(::getpid()); }
