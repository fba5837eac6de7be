// Descriptor streams on POSIX systems: the descriptor callbacks, opening a
// path and the plain status calls.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cerrno>

#include "al_errtext.h"
#include "al_lock.h"
#include "al_stream_int.h"

// Carries the stream callbacks over to POSIX descriptors, with the descriptor number held in the
// handle. A failed read, write or seek copies errno into the last-error value and returns a
// negative result; a short count is passed on as it is.
long stream_fd_read(std::intptr_t handle, void* buffer, long length) {
  ssize_t n = ::read(static_cast<int>(handle), buffer, static_cast<size_t>(length));
  if (n < 0) al_set_last_error(static_cast<unsigned long>(errno));
  return static_cast<long>(n);
}

long stream_fd_write(std::intptr_t handle, const void* buffer, long length) {
  ssize_t n = ::write(static_cast<int>(handle), buffer, static_cast<size_t>(length));
  if (n < 0) al_set_last_error(static_cast<unsigned long>(errno));
  return static_cast<long>(n);
}

long stream_fd_seek(std::intptr_t handle, long offset, int whence) {
  off_t r = ::lseek(static_cast<int>(handle), offset, whence);
  if (r < 0) al_set_last_error(static_cast<unsigned long>(errno));
  return static_cast<long>(r);
}

int stream_fd_close(std::intptr_t handle) { return al_close(static_cast<int>(handle)); }

int stream_crt_flags(int f) {
  int r = 0;
  if (f & SO_APPEND) r |= O_APPEND;
  // With neither SO_WRONLY nor SO_RDWR the access mode stays 0, which is O_RDONLY.
  if (f & SO_WRONLY) r |= O_WRONLY;
  if (f & SO_RDWR) r |= O_RDWR;
  if (f & SO_CREAT) r |= O_CREAT;
  if (f & SO_TRUNC) r |= O_TRUNC;
  if (f & SO_EXCL) r |= O_EXCL;
  return r;  // binary and text are the same here
}

int stream_open_path(const char* path, int open_flags) {
  // O_CLOEXEC takes effect with the open itself, so a fork and exec in another thread cannot
  // inherit the descriptor. 0666 matters only on creation and is cut by the umask: 022 leaves
  // 0644.
  int fd = ::open(path, stream_crt_flags(open_flags) | O_CLOEXEC, 0666);
  if (fd < 0) stream_set_errno(errno);
  return fd;
}

int al_stat64(const char* name, al_stat_t* st) { return ::stat(name, st); }
int al_fstat(int fd, al_stat_t* st) { return ::fstat(fd, st); }
int al_utime(const char* name, struct utimbuf* times) { return ::utime(name, times); }
