// File status with exact times: the file's own times replace the run-time
// library's, which follow the local daylight saving rules.
#include <cerrno>
#include <cstring>

#include "al_stream_int.h"

std::int64_t al_filetime_to_unix(std::uint64_t filetime) {
  // 100-nanosecond intervals from 1601 to 1970.
  return (static_cast<std::int64_t>(filetime) - 116444736000000000LL) / 10000000LL;
}

int system_stat(const char* name, al_stat_t* st) {
  if (!name || !st) {
    stream_set_errno(EINVAL);
    return -1;
  }
  char path[1024];
  std::size_t n = al_strnlen(name, sizeof path);
  if (n >= sizeof path) {
    stream_set_errno(ENAMETOOLONG);
    return -1;
  }
  std::memcpy(path, name, n + 1);
  // One trailing separator goes, but a drive root such as "C:\" stays whole.
  bool drive_root = n == 3 && path[1] == ':';
  if (n > 1 && !drive_root && (path[n - 1] == '/' || path[n - 1] == '\\')) path[n - 1] = '\0';
  if (al_stat64(path, st) != 0) {
    stream_set_errno(errno);
    return -1;
  }
  return stream_correct_path_times(path, st);
}

int stream_fstat(STREAM* s, al_stat_t* st) {
  if (!s || (s->flags & (SF_CHANNEL | SF_MEMORY | SF_CUSTOM))) {
    stream_set_errno(EBADF);
    return -1;
  }
  if (s->flags & SF_REMOTE) return stream_remote_fstat(s, st);
  int fd = static_cast<int>(s->handle);
  if (al_fstat(fd, st) != 0) {
    stream_set_errno(errno);
    return -1;
  }
  return stream_correct_fd_times(fd, st);
}
