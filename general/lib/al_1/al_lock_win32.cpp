// Record locks on Windows: LockFileEx and UnlockFile on the descriptor's
// file handle.
#include <io.h>
#include <windows.h>

#include "al_lock.h"

namespace {

// LockFileEx knows no "to the end of the file": such a range reaches to
// the end of the 64-bit offset space.
ULARGE_INTEGER span(std::uint64_t start, std::uint64_t length) {
  ULARGE_INTEGER n;
  n.QuadPart = length != 0 ? length : (start == 0 ? UINT64_MAX : (UINT64_MAX - start) + 1);
  return n;
}

std::intptr_t handle_of(int fd) {
  intptr_t h = _get_osfhandle(fd);
  return h == -1 ? 0 : static_cast<std::intptr_t>(h);
}

int lock_range(std::intptr_t handle, std::uint64_t start, std::uint64_t length, bool wait,
               unsigned long* error, bool* violation) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(start);
  at.OffsetHigh = static_cast<DWORD>(start >> 32);
  ULARGE_INTEGER n = span(start, length);
  DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
  if (LockFileEx(reinterpret_cast<HANDLE>(handle), flags, 0, n.LowPart, n.HighPart, &at)) return 0;
  *error = GetLastError();
  *violation = *error == ERROR_LOCK_VIOLATION;
  return -1;
}

int unlock_range(std::intptr_t handle, std::uint64_t start, std::uint64_t length,
                 unsigned long* error) {
  ULARGE_INTEGER n = span(start, length);
  if (UnlockFile(reinterpret_cast<HANDLE>(handle), static_cast<DWORD>(start),
                 static_cast<DWORD>(start >> 32), n.LowPart, n.HighPart))
    return 0;
  *error = GetLastError();
  return -1;
}

std::int64_t position(int fd) { return _lseeki64(fd, 0, SEEK_CUR); }

std::int64_t file_size(int fd) {
  // _filelengthi64 keeps the file position.
  return _filelengthi64(fd);
}

int close_fd(int fd) { return _close(fd); }

constexpr AlLockBackend kBackend = {handle_of, lock_range, unlock_range,
                                    position,  file_size,  close_fd};

}  // namespace

const AlLockBackend* al_lock_platform_backend() { return &kBackend; }
