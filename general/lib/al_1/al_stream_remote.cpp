// Remote file streams. The file-server client is a module of its own;
// until it is linked in, every remote open fails with ENOSYS and the
// callbacks refuse.
#include <cerrno>

#include "al_stream_int.h"

int stream_remote_open(STREAM* /*s*/, const char* /*full_name*/, const char* /*mode*/) {
  stream_set_errno(ENOSYS);
  return -1;
}

int stream_remote_fstat(STREAM* /*s*/, al_stat_t* /*st*/) {
  stream_set_errno(ENOSYS);
  return -1;
}

long stream_remote_read(std::intptr_t, void*, long) { return -1; }
long stream_remote_write(std::intptr_t, const void*, long) { return -1; }
long stream_remote_seek(std::intptr_t, long, int) { return -1; }
int stream_remote_close(std::intptr_t) { return 0; }
