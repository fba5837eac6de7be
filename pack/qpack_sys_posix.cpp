#include <unistd.h>

#include "al_stream.h"
#include "qpack_sys.h"

int qpack_is_link(const char* path) {
  // The runtime's status of the name itself, not of what it points to.
  al_stat_t st;
  return stream_stat(path, &st, 1) == 0 && S_ISLNK(st.st_mode) ? 1 : 0;
}

char qpack_separator() { return '/'; }
unsigned long qpack_pid() { return static_cast<unsigned long>(::getpid()); }
