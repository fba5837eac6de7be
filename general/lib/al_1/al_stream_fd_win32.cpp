// Descriptor streams on Windows: the run-time library's descriptor calls,
// opening a path shared with all and not inherited, and the plain status
// calls.
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <sys/utime.h>

#include <cerrno>

#include "al_errtext.h"
#include "al_lock.h"
#include "al_stream_int.h"

// Carries the stream callbacks over to the C run-time's descriptors, with the descriptor number
// held in the handle. A failed read, write or seek copies errno into the last-error value, while a
// failed open sets both errno and that value.
long stream_fd_read(std::intptr_t handle, void* buffer, long length) {
  int n = ::_read(static_cast<int>(handle), buffer, static_cast<unsigned>(length));
  if (n < 0) al_set_last_error(static_cast<unsigned long>(errno));
  return n;
}

long stream_fd_write(std::intptr_t handle, const void* buffer, long length) {
  int n = ::_write(static_cast<int>(handle), buffer, static_cast<unsigned>(length));
  if (n < 0) al_set_last_error(static_cast<unsigned long>(errno));
  return n;
}

long stream_fd_seek(std::intptr_t handle, long offset, int whence) {
  long r = ::_lseek(static_cast<int>(handle), offset, whence);
  if (r < 0) al_set_last_error(static_cast<unsigned long>(errno));
  return r;
}

int stream_fd_close(std::intptr_t handle) { return al_close(static_cast<int>(handle)); }

int stream_crt_flags(int f) {
  int r = 0;
  if (f & SO_APPEND) r |= _O_APPEND;
  if (f & SO_WRONLY) r |= _O_WRONLY;
  if (f & SO_RDWR) r |= _O_RDWR;
  if (f & SO_CREAT) r |= _O_CREAT;
  if (f & SO_TRUNC) r |= _O_TRUNC;
  if (f & SO_EXCL) r |= _O_EXCL;
  // Without SO_BINARY or SO_TEXT the run-time's default mode decides whether line ends are
  // translated. In text mode a read count is taken after CR LF has become LF.
  if (f & SO_BINARY) r |= _O_BINARY;
  if (f & SO_TEXT) r |= _O_TEXT;
  return r;
}

int stream_open_path(const char* path, int open_flags) {
  // The permission bits count only when a file is created; without _S_IWRITE the new file would be
  // read-only.
  int fd =
      ::_sopen(path, stream_crt_flags(open_flags) | _O_NOINHERIT, _SH_DENYNO, _S_IREAD | _S_IWRITE);
  if (fd < 0) stream_set_errno(errno);
  return fd;
}

// These hand back the run-time's result, with a failure's reason in errno alone.
int al_stat64(const char* name, al_stat_t* st) { return ::_stat64(name, st); }
int al_fstat(int fd, al_stat_t* st) { return ::_fstat64(fd, st); }
int al_utime(const char* name, struct utimbuf* times) { return ::utime(name, times); }
