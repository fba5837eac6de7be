// Record locks on POSIX systems: fcntl locks on the descriptor itself. The
// handle is the descriptor plus one, so that descriptor 0 is a handle too.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "al_lock.h"

namespace {

std::intptr_t handle_of(int fd) {
  // The flag read only probes the descriptor: it fails when the descriptor is not open, and 0 then
  // means no handle. Open descriptor 0 gives handle 1.
  if (fcntl(fd, F_GETFD) == -1) return 0;
  return static_cast<std::intptr_t>(fd) + 1;
}

int set_lock(std::intptr_t handle, short type, std::uint64_t start, std::uint64_t length, bool wait,
             unsigned long* error) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(start);
  // A length of 0 needs no conversion: to fcntl it means up to the end of the file, however far it
  // grows.
  fl.l_len = static_cast<off_t>(length);
  int fd = static_cast<int>(handle - 1);
  int r;
  // A signal can interrupt a waiting lock, so EINTR repeats the same request; any other failure
  // goes to the caller.
  do {
    r = fcntl(fd, wait ? F_SETLKW : F_SETLK, &fl);
  } while (r == -1 && errno == EINTR);
  if (r == 0) return 0;
  *error = static_cast<unsigned long>(errno);
  return -1;
}

int lock_range(std::intptr_t handle, std::uint64_t start, std::uint64_t length, bool wait,
               unsigned long* error, bool* violation) {
  // POSIX allows either EAGAIN or EACCES for a conflicting lock, so both count as a violation. On
  // success neither output is written.
  if (set_lock(handle, F_WRLCK, start, length, wait, error) == 0) return 0;
  *violation = *error == EAGAIN || *error == EACCES;
  return -1;
}

int unlock_range(std::intptr_t handle, std::uint64_t start, std::uint64_t length,
                 unsigned long* error) {
  return set_lock(handle, F_UNLCK, start, length, false, error);
}

std::int64_t position(int fd) { return lseek(fd, 0, SEEK_CUR); }

std::int64_t file_size(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return -1;
  return st.st_size;
}

// Closing any descriptor of a file drops all fcntl locks this process holds on it.
int close_fd(int fd) { return close(fd); }

constexpr AlLockBackend kBackend = {handle_of, lock_range, unlock_range,
                                    position,  file_size,  close_fd};

}  // namespace

const AlLockBackend* al_lock_platform_backend() { return &kBackend; }
